// Record layouts, the routine words of text records, CountedString and the
// redirect table: what needs no machine.
#include <gtest/gtest.h>

#include <cstddef>

#include "program/runtime/counted_string.h"
#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"

namespace {

// The fields in their order, at the offsets both machines share.
static_assert(offsetof(FileRecord, handle) == 0);
// Both kinds of record keep the handle at 0, the mode at 2, the user area at 32 and the name at
// 48, so code that touches only these fields can treat them alike.
static_assert(offsetof(FileRecord, mode) == 2);
static_assert(offsetof(FileRecord, record_size) == 4);
// From here to offset 32 are 26 bytes that a text record divides into its own buffer fields and
// routine words.
static_assert(offsetof(FileRecord, private_area) == 6);
static_assert(offsetof(FileRecord, user_area) == 32);
static_assert(offsetof(FileRecord, name) == 48);
static_assert(offsetof(TextFileRecord, handle) == 0);
static_assert(offsetof(TextFileRecord, mode) == 2);
static_assert(offsetof(TextFileRecord, buffer_size) == 4);
static_assert(offsetof(TextFileRecord, reserved) == 6);
static_assert(offsetof(TextFileRecord, buffer_position) == 8);
static_assert(offsetof(TextFileRecord, buffer_end) == 10);
static_assert(offsetof(TextFileRecord, buffer_address) == 12);
// Four routines fill offsets 16 to 32, so each has just 4 bytes. A 64-bit host pointer would not
// fit, which is why the record holds the words that RoutineWord gives out.
static_assert(offsetof(TextFileRecord, open_routine) == 16);
static_assert(offsetof(TextFileRecord, transfer_routine) == 20);
static_assert(offsetof(TextFileRecord, flush_routine) == 24);
static_assert(offsetof(TextFileRecord, close_routine) == 28);
static_assert(offsetof(TextFileRecord, user_area) == 32);
static_assert(offsetof(TextFileRecord, name) == 48);
// The name has the 80 bytes from 48 to 128, its zero byte included.
static_assert(offsetof(TextFileRecord, buffer) == 128);
static_assert(ModeClosed == 0xD7B0 && ModeInput == 0xD7B1 && ModeOutput == 0xD7B2 &&
              ModeInOut == 0xD7B3);

// The two return different values because a linker that folds identical functions could otherwise
// give both one address, and the test for unequal words would fail.
uint16_t SomeLayerRoutine(TextFileRecord&) { return 7; }
uint16_t OtherLayerRoutine(TextFileRecord&) { return 8; }

TEST(RoutineWord, NullIsZeroAndEveryRoutineComesBack) {
  EXPECT_EQ(0u, RoutineWord(nullptr));
  EXPECT_EQ(nullptr, RoutineFromWord(0));
  // A word that stands for no routine comes back as null, not as a wild pointer.
  EXPECT_EQ(nullptr, RoutineFromWord(0xFFFFFFFF));
  for (TextRoutine r : {OwnTextOpen, TextRead, TextWrite, TextDeviceWrite, TextClose,
                        SomeLayerRoutine, OtherLayerRoutine}) {
    const uint32_t word = RoutineWord(r);
    EXPECT_NE(0u, word);
    EXPECT_EQ(word, RoutineWord(r)) << "a routine keeps its word";
    EXPECT_EQ(r, RoutineFromWord(word));
  }
  EXPECT_NE(RoutineWord(SomeLayerRoutine), RoutineWord(OtherLayerRoutine));
}

TEST(CountedStringTest, ZeroToCountedEqualsAppend) {
  CountedString s = ZeroToCounted("abc");
  EXPECT_EQ(3, s.length);
  EXPECT_TRUE(s.Equals("abc"));
  EXPECT_FALSE(s.Equals("ab"));
  EXPECT_FALSE(s.Equals("abcd"));
  EXPECT_TRUE(s.Equals(ZeroToCounted("abc")));
  EXPECT_FALSE(s.Equals(ZeroToCounted("abd")));
  // Source and target are one object here, so the length to copy has to be fixed before the target
  // grows.
  s.Append(s);
  EXPECT_TRUE(s.Equals("abcabc")) << "appending a string to itself doubles it once";
  s.Append('!');
  EXPECT_TRUE(s.Equals("abcabc!"));
}

TEST(CountedStringTest, CutAt255Characters) {
  std::string long_text(300, 'x');
  CountedString s = ZeroToCounted(long_text.c_str());
  EXPECT_EQ(255, s.length);
  // Appending to a full string drops the new characters; the last place, index 254, still holds
  // the x.
  s.Append('y');
  s.Append(ZeroToCounted("zz"));
  EXPECT_EQ(255, s.length);
  EXPECT_EQ('x', s.text[254]);
  EXPECT_EQ(3, ZeroToCounted(long_text.c_str(), 3).length);
}

// A name made zero-terminated in its own 256 bytes: all 255 characters
// move one place down and the zero byte fits at the end.
TEST(CountedStringTest, CountedToZeroInPlaceKeepsAll255Characters) {
  // The last character differs from the rest, so losing it or shifting by one place too many would
  // show.
  std::string long_text(254, 'n');
  long_text += 'z';
  CountedString name = ZeroToCounted(long_text.c_str());
  char* bytes = reinterpret_cast<char*>(&name);
  EXPECT_EQ(255, CountedToZero(name, bytes));
  EXPECT_EQ(long_text, std::string(bytes));

  // The limit counts characters without the zero byte: 3 characters need 4 bytes.
  char cut[4];
  EXPECT_EQ(3, CountedToZero(ZeroToCounted("abcdef"), cut, 3));
  EXPECT_STREQ("abc", cut);
}

int fake_calls = 0;
void FakeMakeDir(const CountedString&) { ++fake_calls; }

TEST(RedirectTable, ARepointedSlotTakesTheCallsUntilReset) {
  // The table is shared by the whole process, so the test starts from the run-time's own routines
  // and puts them back at the end.
  ResetRuntimeTable();
  EXPECT_EQ(RuntimeOwnRoutines.make_dir, RuntimeTable.make_dir);
  RuntimeTable.make_dir = FakeMakeDir;
  MakeDir(ZeroToCounted("X"));
  EXPECT_EQ(1, fake_calls);
  ResetRuntimeTable();
  EXPECT_EQ(own::MakeDir, RuntimeTable.make_dir);
  EXPECT_EQ(own::SearchPath, RuntimeTable.search_path);
}

}  // namespace
