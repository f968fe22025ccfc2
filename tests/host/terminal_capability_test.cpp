// Telling a terminal that cannot move its cursor, from TERM and compiled
// terminfo entries made here in both formats.
#include "frontend/linux/live/terminal_capability.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_directory.h"

namespace host {
namespace {

void PutWord(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// An entry named "t" with one boolean, one number and 11 strings, of
// which the last (`cup`) is `cup_offset` (-1: absent).
std::string Entry(int magic, int cup_offset) {
  const std::string names = "t|tes";  // with its NUL 6 bytes: a pad byte follows the boolean
  std::string bytes;
  for (int word : {magic, static_cast<int>(names.size() + 1), 1, 1, 11, 8}) PutWord(bytes, word);
  bytes += names + '\0';
  bytes += '\1';                                         // the boolean
  if (bytes.size() % 2 != 0) bytes += '\0';              // pad to an even offset
  bytes += std::string(magic == 01036 ? 4 : 2, '\x50');  // the number
  for (int i = 0; i < 10; ++i) PutWord(bytes, -1);
  PutWord(bytes, cup_offset);
  bytes += std::string("\x1b[%dH\0", 7);
  return bytes;
}

TEST(TerminalCapability, CompiledEntriesInBothFormats) {
  EXPECT_TRUE(TerminfoEntryMovesCursor(Entry(0432, 0)));
  EXPECT_FALSE(TerminfoEntryMovesCursor(Entry(0432, -1)));
  EXPECT_TRUE(TerminfoEntryMovesCursor(Entry(01036, 0)));
  EXPECT_FALSE(TerminfoEntryMovesCursor(Entry(01036, -2)));  // cancelled
  EXPECT_TRUE(TerminfoEntryMovesCursor("not an entry"));
  EXPECT_TRUE(TerminfoEntryMovesCursor(""));
}

TEST(TerminalCapability, TermIsLookedUpInTheDatabase) {
  const test_support::TempDirectory scratch("tw_terminfo_");
  const std::string& dir = scratch.path();
  std::filesystem::create_directories(dir + "/n");
  std::filesystem::create_directories(dir + "/63");  // 'c', as some systems store it
  std::ofstream(dir + "/n/nocup", std::ios::binary) << Entry(0432, -1);
  std::ofstream(dir + "/63/cupped", std::ios::binary) << Entry(0432, 0);
  const std::vector<std::string> dirs = {dir};
  EXPECT_FALSE(TerminalMovesCursor("dumb", dirs));
  EXPECT_FALSE(TerminalMovesCursor("nocup", dirs));
  EXPECT_TRUE(TerminalMovesCursor("cupped", dirs));
  EXPECT_TRUE(TerminalMovesCursor("unheard-of", dirs));  // not found: taken to be able
  EXPECT_TRUE(TerminalMovesCursor("", dirs));
  EXPECT_TRUE(TerminalMovesCursor("../n/nocup", dirs));  // never looked up outside
}

}  // namespace
}  // namespace host
