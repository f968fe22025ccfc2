#include "frontend/linux/live/terminal_capability.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// The compiled entry: a header of six 16-bit little-endian words (the
// magic, the size of the names, the counts of booleans, numbers and
// strings, the size of the string table), the names, the booleans, a pad
// byte to an even offset, the numbers (16 bits each, or 32 in the newer
// format), then one 16-bit offset per string, negative for one it lacks.
constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;
constexpr size_t kCursorAddressIndex = 10;  // `cup` among the strings

int Word(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                    << 8);
}

bool ReadFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  contents = text.str();
  return true;
}

}  // namespace

std::vector<std::string> TerminfoDirectories() {
  std::vector<std::string> directories;
  if (const char* own = std::getenv("TERMINFO")) directories.emplace_back(own);
  if (const char* home = std::getenv("HOME"))
    directories.push_back(std::string(home) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    std::stringstream dirs(list);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      if (!dir.empty()) directories.push_back(dir);
    }
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    directories.emplace_back(dir);
  }
  return directories;
}

bool TerminfoEntryMovesCursor(const std::string& entry) {
  if (entry.size() < 12) return true;
  const int magic = Word(entry, 0);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return true;
  const int names = Word(entry, 2), booleans = Word(entry, 4), numbers = Word(entry, 6),
            strings = Word(entry, 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return true;
  size_t at = 12 + static_cast<size_t>(names) + static_cast<size_t>(booleans);
  at += at % 2;
  at += static_cast<size_t>(numbers) * (magic == kWideNumbersMagic ? 4 : 2);
  if (static_cast<size_t>(strings) <= kCursorAddressIndex) return false;
  at += kCursorAddressIndex * 2;
  if (at + 2 > entry.size()) return true;
  return Word(entry, at) >= 0;
}

bool TerminalMovesCursor(const std::string& term, const std::vector<std::string>& directories) {
  if (term == "dumb") return false;
  // A name that could leave the database is not looked up.
  if (term.empty() || term.find('/') != std::string::npos || term[0] == '.') return true;
  char hex_dir[4];
  std::snprintf(hex_dir, sizeof hex_dir, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& dir : directories) {
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex_dir)}) {
      std::string entry;
      if (ReadFile(dir + "/" + sub + "/" + term, entry)) return TerminfoEntryMovesCursor(entry);
    }
  }
  return true;
}

}  // namespace host
