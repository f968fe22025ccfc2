#include "host/file_argument.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/launcher_options.h"
#include "platform/pcsim/dos/alias_table.h"
#include "platform/pcsim/dos/long_paths.h"
#include "platform/pcsim/dos/names.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Whether DOS takes the argument as typed: no space, and every component
// "." or ".." or a valid 8.3 name.
bool IsPlainDosPath(const std::string& host_argument) {
  if (host_argument.find(' ') != std::string::npos) return false;
  for (const fs::path& component : fs::path(host_argument)) {
    const std::string name = component.string();
    if (name.empty() || name == "/" || name == "." || name == "..") continue;
    if (!pcsim::dos::IsValidShortName(name)) return false;
  }
  return true;
}

// Whether every component that the argument names (walked from the host
// working directory, or from "/") is an entry that `reaches` judges the
// kernel to find by that name.
template <typename Reaches>
bool EveryComponentReached(const std::string& host_argument, const std::string& host_cwd,
                           Reaches reaches) {
  const fs::path argument(host_argument);
  fs::path directory = argument.is_absolute() ? fs::path("/") : fs::path(host_cwd);
  for (const fs::path& component : argument) {
    const std::string name = component.string();
    if (name.empty() || name == "/" || name == ".") continue;
    if (name == "..") {
      directory = directory.parent_path();
      continue;
    }
    pcsim::dos::AliasTable table;
    if (!table.Load(directory.string())) return false;
    const pcsim::dos::DirectoryEntry* entry = table.FindByHostName(name);
    if (entry == nullptr || entry->host_name != name || !reaches(table, *entry)) return false;
    directory /= name;
  }
  return true;
}

// An 8.3 name reaches the entry whose own short name it is; another entry
// whose name differs only in case has an alias instead.
bool ReachedByShortNames(const std::string& host_argument, const std::string& host_cwd) {
  return EveryComponentReached(
      host_argument, host_cwd,
      [](const pcsim::dos::AliasTable&, const pcsim::dos::DirectoryEntry& e) {
        return e.short_name == pcsim::dos::UpperAscii(e.host_name);
      });
}

// A long name reaches the entry when no character of it is one a long name
// cannot hold and no other name of its directory differs from it only in
// case.
bool ReachedByLongNames(const std::string& host_argument, const std::string& host_cwd) {
  return EveryComponentReached(
      host_argument, host_cwd,
      [](const pcsim::dos::AliasTable& table, const pcsim::dos::DirectoryEntry& e) {
        return pcsim::dos::LongNameOf(table, e) == e.host_name;
      });
}

char FreeDriveLetter(const std::vector<pcsim::DriveMapping>& drives) {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    bool taken = false;
    for (const pcsim::DriveMapping& drive : drives) taken = taken || drive.letter == letter;
    if (!taken) return letter;
  }
  return 0;
}

}  // namespace

std::optional<std::string> ShortHostPath(const std::string& absolute_host_path) {
  std::string dos_path;
  fs::path directory = "/";
  for (const fs::path& component : fs::path(absolute_host_path).lexically_normal()) {
    const std::string name = component.string();
    if (name.empty() || name == "/") continue;
    pcsim::dos::AliasTable table;
    if (!table.Load(directory.string())) return std::nullopt;
    const pcsim::dos::DirectoryEntry* entry = table.FindByHostName(name);
    if (entry == nullptr) return std::nullopt;
    dos_path += '\\';
    dos_path += entry->short_name;
    directory /= entry->host_name;
  }
  return dos_path.empty() ? "\\" : dos_path;
}

FileArgument PlaceFileArgument(const std::string& host_argument, const std::string& host_cwd,
                               char root_drive, const std::vector<pcsim::DriveMapping>& drives,
                               FileNaming naming) {
  FileArgument typed{DosArgument(host_argument, true, root_drive), std::nullopt};
  if (root_drive == 0 || host_argument.empty()) return typed;

  fs::path absolute(host_argument);
  if (absolute.is_relative()) absolute = fs::path(host_cwd) / absolute;
  absolute = absolute.lexically_normal();
  std::error_code ec;
  if (!fs::is_regular_file(absolute, ec)) return typed;
  const std::optional<std::string> short_path = ShortHostPath(absolute.string());
  if (!short_path) return typed;

  // A path with a space goes quoted; the program drops the quotes.
  const bool quoted = !typed.dos_text.empty() && typed.dos_text.front() == '"';
  const bool typed_fits = typed.dos_text.size() - (quoted ? 2 : 0) <= kMaxDosPathLength;
  if (naming == FileNaming::LongNames && typed_fits && ReachedByLongNames(host_argument, host_cwd)) {
    return typed;
  }
  const std::string on_root_drive = std::string(1, root_drive) + ":" + *short_path;
  if (on_root_drive.size() <= kMaxDosPathLength) {
    if (IsPlainDosPath(host_argument) && typed_fits &&
        ReachedByShortNames(host_argument, host_cwd)) {
      return typed;
    }
    return {on_root_drive, std::nullopt};
  }

  // Too deep for DOS: the file's directory becomes a drive of its own.
  const char letter = FreeDriveLetter(drives);
  if (letter == 0) return typed;
  const std::string name = short_path->substr(short_path->rfind('\\') + 1);
  return {std::string(1, letter) + ":" + name,
          pcsim::DriveMapping{letter, absolute.parent_path().string(), ""}};
}

bool LooksBinary(const std::string& host_argument, const std::string& host_cwd) {
  fs::path path(host_argument);
  if (path.is_relative()) path = fs::path(host_cwd) / path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> head(64 * 1024);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return std::find(head.begin(), head.end(), '\0') != head.end();
}

}  // namespace host
