#include "frontend/linux/launcher/file_argument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/launcher/wide_text.h"
#include "frontend/linux/recordings/output_file.h"
#include "frontend/linux/recordings/pseudo_file_system.h"
#include "machine/pcsim/dos/alias_table.h"
#include "machine/pcsim/dos/cp437_decoder.h"
#include "machine/pcsim/dos/drives.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/dos/long_paths.h"
#include "machine/pcsim/dos/names.h"
#include "machine/pcsim/dos/text_view.h"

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

// Whether every component that the argument names (walked from
// `start_dir`, where a relative FILE starts, or from "/") is an entry that `reaches` judges the
// kernel to find by that name.
template <typename Reaches>
bool EveryComponentReached(const std::string& host_argument, const std::string& start_dir,
                           pcsim::dos::DirectoryTables& tables, Reaches reaches) {
  const fs::path argument(host_argument);
  fs::path directory = argument.is_absolute() ? fs::path("/") : fs::path(start_dir);
  for (const fs::path& component : argument) {
    const std::string name = component.string();
    if (name.empty() || name == "/" || name == ".") continue;
    if (name == "..") {
      directory = directory.parent_path();
      continue;
    }
    const pcsim::dos::AliasTable* table = tables.TableFor(directory.string(), name);
    if (table == nullptr) return false;
    const pcsim::dos::DirectoryEntry* entry = table->FindByHostName(name);
    if (entry == nullptr || entry->host_name != name || !reaches(*table, *entry)) return false;
    directory /= name;
  }
  return true;
}

// An 8.3 name reaches the entry whose own short name it is; another entry
// whose name differs only in case has an alias instead.
bool ReachedByShortNames(const std::string& host_argument, const std::string& start_dir,
                         pcsim::dos::DirectoryTables& tables) {
  return EveryComponentReached(
      host_argument, start_dir, tables,
      [](const pcsim::dos::AliasTable&, const pcsim::dos::DirectoryEntry& e) {
        return e.short_name == pcsim::dos::UpperAscii(e.host_name);
      });
}

// A long name reaches the entry when no character of it is one a long name
// cannot hold and no other name of its directory differs from it only in
// case.
bool ReachedByLongNames(const std::string& host_argument, const std::string& start_dir,
                        pcsim::dos::DirectoryTables& tables) {
  return EveryComponentReached(
      host_argument, start_dir, tables,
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

std::optional<std::string> ShortHostPath(const std::string& absolute_host_path,
                                         pcsim::dos::DirectoryTables* tables,
                                         bool through_unlisted) {
  pcsim::dos::DirectoryTables own_tables;
  return pcsim::dos::DosPathOfHostPath(tables != nullptr ? *tables : own_tables, absolute_host_path,
                                       through_unlisted);
}

namespace {

// The drive a path names (by its letter, the host root's drive for an
// absolute host path, else the current drive), with the letter taken off
// `path`; null when no drive has that letter.
const pcsim::DriveMapping* DriveOfPath(std::string& path,
                                       const std::vector<pcsim::DriveMapping>& drives,
                                       char current_drive) {
  char letter = current_drive;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path.erase(0, 2);
  } else if (!path.empty() && path[0] == '/') {
    // An absolute host path goes to the drive of the host root.
    for (const pcsim::DriveMapping& drive : drives) {
      if (drive.host_dir == "/") letter = drive.letter;
    }
  }
  const pcsim::DriveMapping* drive = nullptr;
  for (const pcsim::DriveMapping& mapping : drives) {
    if (mapping.letter == letter) drive = &mapping;
  }
  return drive;
}

// The components below the drive's root, lexically as DOS takes them:
// "." stays, ".." climbs one level, "..." two, never above the root.
std::vector<std::string> ComponentsBelowRoot(const pcsim::DriveMapping& drive,
                                             const std::string& path) {
  const bool from_root = !path.empty() && path[0] == '/';
  std::vector<std::string> components;
  auto add = [&components](const std::string& part) {
    if (part.empty()) return;
    if (part.find_first_not_of('.') == std::string::npos) {
      for (size_t up = 1; up < part.size() && !components.empty(); ++up) components.pop_back();
      return;
    }
    components.push_back(part);
  };
  auto add_all = [&add](const std::string& text, char separator) {
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = std::min(text.find(separator, start), text.size());
      add(text.substr(start, end - start));
      start = end + 1;
    }
  };
  if (!from_root) add_all(drive.current_dir, '\\');
  add_all(path, '/');
  return components;
}

// Each component by the name the host has for it: as typed when that
// exists, else the entry whose long name (in any case) or short name it
// is, as the simulated DOS finds it.
fs::path HostNamesOfComponents(const std::string& host_dir,
                               const std::vector<std::string>& components,
                               pcsim::dos::DirectoryTables* tables) {
  pcsim::dos::DirectoryTables own_tables;
  if (tables == nullptr) tables = &own_tables;
  fs::path host = host_dir;
  for (const std::string& component : components) {
    std::error_code ec;
    std::string name = component;
    if (!fs::exists(fs::symlink_status(host / component, ec))) {
      if (const pcsim::dos::AliasTable* table = tables->TableFor(host.string(), component)) {
        const pcsim::dos::DirectoryEntry* entry = table->FindByHostName(component);
        if (entry == nullptr) entry = table->FindByShortName(component);
        if (entry != nullptr) name = entry->host_name;
      }
    }
    host /= name;
  }
  return host;
}

}  // namespace

std::string HostPathOfFile(const std::string& host_argument,
                           const std::vector<pcsim::DriveMapping>& drives, char current_drive,
                           pcsim::dos::DirectoryTables* tables) {
  // DOS reads both slashes as separators.
  std::string path = host_argument;
  std::replace(path.begin(), path.end(), '\\', '/');
  const pcsim::DriveMapping* drive = DriveOfPath(path, drives, current_drive);
  if (drive == nullptr) return "";
  const std::vector<std::string> components = ComponentsBelowRoot(*drive, path);
  return HostNamesOfComponents(drive->host_dir, components, tables).lexically_normal().string();
}

std::string KernelResolvedFile(const std::string& host_argument, const std::string& start_dir) {
  if (host_argument.size() >= 2 && host_argument[1] == ':') return "";  // a DOS drive
  const fs::path argument(host_argument);
  bool climbs = false;
  for (const fs::path& component : argument) climbs = climbs || component == "..";
  if (!climbs) return "";
  const fs::path full = argument.is_absolute() ? argument : fs::path(start_dir) / argument;
  std::error_code ec;
  fs::path resolved = fs::canonical(full, ec);
  if (ec) {
    // Not there (yet): its directory as the kernel finds it.
    const fs::path name = full.filename();
    if (name.empty() || name == "." || name == "..") return "";
    resolved = fs::canonical(full.parent_path(), ec) / name;
    if (ec) return "";
  }
  const fs::path lexical = full.lexically_normal();
  fs::path lexical_resolved = fs::canonical(lexical, ec);
  if (ec) lexical_resolved = fs::weakly_canonical(lexical, ec);
  return !ec && lexical_resolved == resolved ? "" : resolved.string();
}

FileArgument PlaceFileArgument(const std::string& host_argument, const std::string& host_path,
                               const std::string& start_dir, char root_drive,
                               const std::vector<pcsim::DriveMapping>& drives, FileNaming naming,
                               pcsim::dos::DirectoryTables* tables) {
  FileArgument typed{DosArgument(host_argument, true, root_drive), std::nullopt};
  if (root_drive == 0 || host_argument.empty() || host_path.empty()) return typed;
  pcsim::dos::DirectoryTables own_tables;
  if (tables == nullptr) tables = &own_tables;

  const fs::path absolute = fs::path(host_path).lexically_normal();
  std::error_code ec;
  if (!fs::is_regular_file(absolute, ec)) return typed;
  // With long names the argument as typed reaches a file in a directory
  // that cannot be listed; plain DOS needs its short path.
  const std::optional<std::string> short_path =
      ShortHostPath(absolute.string(), tables, naming == FileNaming::ShortNames);
  if (!short_path) return typed;

  // A path with a space goes quoted; the program drops the quotes.
  const bool quoted = !typed.dos_text.empty() && typed.dos_text.front() == '"';
  const bool typed_fits = typed.dos_text.size() - (quoted ? 2 : 0) <= kMaxDosPathLength;
  if (naming == FileNaming::LongNames && typed_fits &&
      ReachedByLongNames(host_argument, start_dir, *tables)) {
    return typed;
  }
  const std::string on_root_drive = std::string(1, root_drive) + ":" + *short_path;
  if (on_root_drive.size() <= kMaxDosPathLength) {
    if (IsPlainDosPath(host_argument) && typed_fits &&
        ReachedByShortNames(host_argument, start_dir, *tables)) {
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

std::string DeviceNamed(const std::string& dos_text) {
  std::string name = dos_text;
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  const size_t last = name.find_last_of("\\/:");
  if (last != std::string::npos) name.erase(0, last + 1);
  name = pcsim::dos::UpperAscii(name);
  return pcsim::dos::IsDeviceName(name) ? name.substr(0, name.find('.')) : "";
}

namespace {

// The first 64 KiB as the NUL check reads them: the raw bytes, or for an
// encoding whose text holds NUL bytes by nature (UTF-16, UTF-32) the text.
std::vector<uint8_t> FirstBytes(int fd, const std::string& encoding) {
  std::vector<uint8_t> head(kBinaryCheckBytes);
  if (pcsim::dos::Cp437Decoder::UnitBytes(encoding) > 1) {
    const std::unique_ptr<pcsim::dos::TextView> view = pcsim::dos::TextView::Open(fd, encoding);
    if (view == nullptr) return {};
    const ssize_t n = view->Read(0, head.data(), head.size());
    head.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
  } else {
    size_t have = 0;
    while (have < head.size()) {
      const ssize_t n = pread(fd, head.data() + have, head.size() - have, static_cast<off_t>(have));
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    head.resize(have);
  }
  return head;
}

}  // namespace

CheckedFile OpenCheckedFile(const std::string& shown_argument, const std::string& host_path,
                            const std::string& encoding) {
  if (host_path.empty()) return CheckedFile(nullptr);
  // A pseudo-file system's file is looked at by its file system alone,
  // before anything opens it: a read there may consume what it returns
  // (the kernel's log queue), and its size says nothing.
  const std::string copy_first =
      ", which is no file to type (a read there may consume what it "
      "gives); copy it to a file first (cat it into one) and type that";
  if (const std::string system = PseudoFileSystemAt(host_path); !system.empty()) {
    return Error{shown_argument + " lies on " + system + ", a pseudo-file system of the kernel" +
                 copy_first};
  }
  // O_PATH opens nothing: no device acts, no FIFO waits, no terminal is
  // taken. A final link is followed the same way.
  int entry = open(host_path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (entry >= 0 && fstat(entry, &info) == 0 && S_ISLNK(info.st_mode)) {
    close(entry);
    entry = open(host_path.c_str(), O_PATH | O_CLOEXEC);
  }
  if (entry < 0 || fstat(entry, &info) != 0) {
    if (entry >= 0) close(entry);
    return CheckedFile(nullptr);
  }
  const pcsim::HostDescriptor entry_owner(entry);
  if (!S_ISREG(info.st_mode)) {
    return Error{shown_argument + " is " + KindOfFile(info.st_mode) +
                 ", not a regular file; Tickwave types text files"};
  }
  if (const std::string system = PseudoFileSystemOf(entry); !system.empty()) {
    return Error{shown_argument + " lies on " + system + ", a pseudo-file system of the kernel" +
                 copy_first};
  }
  // The regular file itself, opened from its descriptor.
  const int fd = open(("/proc/self/fd/" + std::to_string(entry)).c_str(),
                      O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return CheckedFile(nullptr);  // not readable: the program reports it
  auto descriptor = std::make_shared<const pcsim::HostDescriptor>(fd);
  if (Status text = BinaryRefusal(shown_argument, fd, encoding); !text) return text.error();
  return descriptor;
}

Status BinaryRefusal(const std::string& shown_argument, int fd, const std::string& encoding) {
  // Typed byte by byte, a binary file is a long run of clicks, bells and
  // beeps over garbage.
  const std::vector<uint8_t> head = FirstBytes(fd, encoding);
  if (std::find(head.begin(), head.end(), 0) == head.end()) return {};
  if (const std::string wide =
          encoding.empty() ? WideTextEncoding(std::vector<char>(head.begin(), head.end())) : "";
      !wide.empty()) {
    return Error{shown_argument +
                 " is not a text file as it is (it holds NUL bytes); it looks like " + wide +
                 " text, which --encoding=" + wide + " reads"};
  }
  return Error{shown_argument +
               " is not a text file (it holds NUL bytes); Tickwave types text files"};
}

Status FileRefusal(const std::string& shown_argument, const std::string& host_path,
                   const std::string& encoding) {
  const CheckedFile checked = OpenCheckedFile(shown_argument, host_path, encoding);
  if (!checked) return checked.error();
  return {};
}

}  // namespace host
