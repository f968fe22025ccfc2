// Binding a record file's name: the fields, the 79-character limit with
// its 201, and both forms of the name argument.
#include <cstring>
#include <string>

#include "layer_fixture.h"

namespace {

using Binding = LayerTest;

TEST_F(Binding, FillsTheRecordAndLeavesThePrivateAreaAndThePendingCode) {
  FileRecord record;
  // The 0xAA pattern tells written bytes from untouched ones: the user area must turn to 0 while
  // the private area keeps the pattern.
  std::memset(&record, 0xAA, sizeof record);
  // A code left by an earlier operation must outlive a binding that succeeds.
  PendingIoResult = 7;
  BindFileName(record, Text("Quarterly-Report.text"));
  EXPECT_EQ(7, TakeIoResult()) << "a name that fits reports nothing";
  EXPECT_EQ(0, record.handle);
  EXPECT_EQ(ModeClosed, record.mode);
  EXPECT_EQ(0, record.record_size);
  for (uint8_t b : record.user_area) EXPECT_EQ(0, b);
  for (uint8_t b : record.private_area) EXPECT_EQ(0xAA, b);
  EXPECT_STREQ("Quarterly-Report.text", record.name);
  EXPECT_FALSE(HostExists("Quarterly-Report.text"));
  EXPECT_EQ(0u, log_.calls.size()) << "binding calls no service";
}

// The lengths sit on both sides of the limit, 79 and 80, with the empty name and a 255-character
// one as the extremes.
struct NameCase {
  size_t length;
  uint16_t pending;
};

TEST_F(Binding, NamesOfUpTo79CharactersAreStoredWholeLongerOnesCutWith201) {
  for (NameForm form : {NameForm::Counted, NameForm::ZeroTerminated}) {
    for (NameCase c : {NameCase{0, 0}, NameCase{79, 0}, NameCase{80, 201}, NameCase{255, 201}}) {
      SCOPED_TRACE(std::to_string(c.length) + (form == NameForm::Counted ? " counted" : " zero"));
      std::string name;
      // Running letters show a cut in the wrong place or a shifted copy, which a name of one
      // repeated letter would hide.
      for (size_t i = 0; i < c.length; ++i) name += static_cast<char>('a' + i % 26);
      const CountedString counted = Text(name);
      FileRecord record;
      std::memset(&record, 0xAA, sizeof record);
      BindFileName(record,
                   form == NameForm::Counted ? static_cast<const void*>(&counted)
                                             : static_cast<const void*>(name.c_str()),
                   form);
      // Taking the code also clears it. Otherwise the 201 of the last counted row would still be
      // pending for the first zero-terminated one, which expects 0.
      EXPECT_EQ(c.pending, TakeIoResult());
      // For a name under the limit substr gives the whole name. The 0xAA filling means the
      // terminator must have been written by the binding.
      EXPECT_EQ(name.substr(0, 79), record.name);
    }
  }
}

TEST_F(Binding, AnOpenAfterACutNameClearsThe201AndOpensByTheCutName) {
  const std::string name79(79, 'x');
  FileRecord record = Bound(name79 + "yz");
  // Read directly, not taken, so that the 201 is still pending when the open starts.
  EXPECT_EQ(201, PendingIoResult);
  OpenFile(record, 1);  // no such file: the open's own outcome replaces 201
  EXPECT_EQ(2, TakeIoResult());
  const auto opens = log_.Dos(0x716C);
  ASSERT_EQ(1u, opens.size());
  std::string opened;
  // The bound ends the loop if no terminator was stored; 79 characters and their zero fit well
  // within 100.
  for (uint16_t i = 0; i < 100; ++i) {
    const char c = static_cast<char>(
        machine::ReadFar8(opens[0].in.ds, static_cast<uint16_t>(opens[0].in.si + i)));
    if (c == 0) break;
    opened += c;
  }
  EXPECT_EQ(name79, opened);
}

}  // namespace
