// The text routines of the layer's path operations.
#include "program/longname/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using longname::CopyWithoutSpaces;
using longname::DirPart;
using longname::NamePart;
using longname::NextComponent;
using longname::UpperText;
using longname::WithBackslash;

// Passes through a zero-terminated string, so a zero byte inside the text would cut it short.
CountedString Text(const std::string& text) { return ZeroToCounted(text.c_str()); }
std::string Str(const CountedString& text) { return std::string(text.text, text.length); }

struct PartsCase {
  std::string text, dir_part, name_part;
};

TEST(PathText, TheLastColonOrBackslashEndsTheDirectoryPart) {
  // The separator stays with the directory part, so the two parts joined give the input back. In
  // a\b:c the colon comes after the backslash and wins.
  const PartsCase cases[] = {
      {"C:\\Long Dir\\Read Me.txt", "C:\\Long Dir\\", "Read Me.txt"},
      {"C:name", "C:", "name"},
      {"a\\b:c", "a\\b:", "c"},
      {"C:\\", "C:\\", ""},
      {"plain.txt", "", "plain.txt"},
      {"", "", ""},
  };
  for (const PartsCase& c : cases) {
    EXPECT_EQ(c.dir_part, Str(DirPart(Text(c.text)))) << c.text;
    EXPECT_EQ(c.name_part, Str(NamePart(Text(c.text)))) << c.text;
  }
}

TEST(PathText, UpperTextRaisesOnlyAToZ) {
  // The brace is the character right after z and would show a range one too wide; E9h stands for
  // the codes above 7Fh.
  EXPECT_EQ("C:\\MY FILE~1.TXT\xE9{", Str(UpperText(Text("c:\\My File~1.txt\xE9{"))));
}

TEST(PathText, WithBackslashAddsOneUnlessThereOrNoRoomIsLeft) {
  EXPECT_EQ("\\", Str(WithBackslash(Text(""))));
  EXPECT_EQ("C:\\DIR\\", Str(WithBackslash(Text("C:\\DIR"))));
  EXPECT_EQ("C:\\", Str(WithBackslash(Text("C:\\"))));
  // 255 characters leave no room for one more, so the text comes back unchanged instead of losing
  // its last character.
  const std::string full(255, 'x');
  EXPECT_EQ(full, Str(WithBackslash(Text(full))));
}

TEST(PathText, CopyWithoutSpacesKeepsAtMostLimitCharacters) {
  // The limit counts characters kept, not characters read: nine are kept here after reading
  // twelve, three of them spaces.
  EXPECT_EQ("ReadMeNow", Str(CopyWithoutSpaces(Text(" Read Me Now.txt"), 9)));
  EXPECT_EQ(".txt", Str(CopyWithoutSpaces(Text(". t x t"), 4)));
  EXPECT_EQ("", Str(CopyWithoutSpaces(Text(""), 4)));
  EXPECT_EQ("", Str(CopyWithoutSpaces(Text("abc"), 0)));
  // A negative limit acts as zero and must not turn into a large unsigned count.
  EXPECT_EQ("", Str(CopyWithoutSpaces(Text("abc"), -1)));
  EXPECT_EQ(std::string(255, 'y'), Str(CopyWithoutSpaces(Text(std::string(255, 'y')), 255)));
}

TEST(PathText, NextComponentWalksAPathAndLeavesThePositionPastTheBackslash) {
  const CountedString path = Text("C:\\Long Dir\\\\x");
  // Positions count from 1. The path has 14 characters, and the calls move the position to 4, 13,
  // 14 and 16, as if a backslash also followed the x.
  uint16_t position = 1;
  std::string walked;
  while (position <= path.length) walked += "[" + Str(NextComponent(path, position)) + "]";
  EXPECT_EQ("[C:][Long Dir][][x]", walked);
  EXPECT_EQ(path.length + 2, position);

  position = 3;  // on a backslash: an empty component
  EXPECT_EQ("", Str(NextComponent(path, position)));
  EXPECT_EQ(4, position);
  // Even out here the position moves on by one, so a loop that tests it against the length still
  // ends.
  position = 40;  // past the end
  EXPECT_EQ("", Str(NextComponent(path, position)));
  EXPECT_EQ(41, position);
}

}  // namespace
