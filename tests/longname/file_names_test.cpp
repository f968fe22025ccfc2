// Attributes, times, erase and rename of the file a record names, by its
// long name.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "layer_fixture.h"

namespace {

using FileNames = LayerTest;

TEST_F(FileNames, SettingArchiveOnlyMakesAReadOnlyFileWritable) {
  WriteHostFile("Read Only Notes.txt", "x");
  ASSERT_EQ(0, chmod((host_dir() / "Read Only Notes.txt").c_str(), 0444));
  FileRecord record = Bound("Read Only Notes.txt");
  uint16_t attributes = 0;
  GetAttributes(record, attributes);
  EXPECT_EQ(0, ServiceError);
  // Only the read-only bit is compared, as the file may carry others.
  EXPECT_EQ(0x01, attributes & 0x01);
  SetAttributes(record, 0x20);
  EXPECT_EQ(0, ServiceError);
  const auto calls = log_.Dos(0x7143);
  ASSERT_EQ(2u, calls.size());
  // BL chooses what service 0x7143 does: 0 reads the attributes and 1 sets them, with the new
  // value in CX.
  EXPECT_EQ(0, LowByte(calls[0].in.bx));
  EXPECT_EQ(1, LowByte(calls[1].in.bx));
  EXPECT_EQ(0x20, calls[1].in.cx);
  // Opening for writing shows that the file itself has changed, not just that the service reported
  // success.
  OpenFile(record, 1);  // read and write
  EXPECT_EQ(0, TakeIoResult());
  CloseFile(record);
}

TEST_F(FileNames, TheServicesErrorsGoToServiceErrorWithAZeroResult) {
  std::filesystem::create_directories(host_dir() / "A Directory");
  struct ErrorCase {
    const char* name;
    uint16_t code;
  };
  // The two codes differ in what is missing: 2 for the file, 3 for the directory on the way to it.
  for (ErrorCase c : {ErrorCase{"missing.txt", 2}, ErrorCase{"No Dir\\file.txt", 3}}) {
    SCOPED_TRACE(c.name);
    FileRecord record = Bound(c.name);
    // Starting from 0xFFFF shows that a failed call sets the result to 0 and does not leave it
    // alone.
    uint16_t attributes = 0xFFFF;
    GetAttributes(record, attributes);
    EXPECT_EQ(c.code, ServiceError);
    EXPECT_EQ(0, attributes);
    SetAttributes(record, 0x20);
    EXPECT_EQ(c.code, ServiceError);
    // The record has not been opened, so the time is set by name and fails with the same code as
    // the attributes.
    SetFileTime(record, 0x2A210000);
    EXPECT_EQ(c.code, ServiceError);
  }
  FileRecord directory = Bound("A Directory");
  uint16_t attributes = 0;
  GetAttributes(directory, attributes);
  // A success clears the code left by the failures above.
  EXPECT_EQ(0, ServiceError);
  EXPECT_EQ(0x10, attributes & 0x10);

  FileRecord unopened = Bound("missing.txt");  // handle 0 after binding
  // The time is read through the handle, not the name. That is why the error is 6, and not the 2
  // this missing file would give by name.
  unopened.handle = 99;
  uint32_t time = 0xFFFFFFFF;
  GetFileTime(unopened, time);
  EXPECT_EQ(6, ServiceError) << "invalid handle";
  EXPECT_EQ(0u, time);
  // Errors such as 2, 3 and 6 are the service's answers and restore no slot.
  for (uint8_t slot = 0; slot < kRuntimeSlotCount; ++slot) EXPECT_TRUE(Redirected(slot));
}

TEST_F(FileNames, ATimeSetByNameIsReadBackFromTheOpenFile) {
  WriteHostFile("Dated File.txt", "x");
  FileRecord record = Bound("Dated File.txt");
  SetFileTime(record, 0x2A210000);  // 1 January 2001, 00:00:00
  EXPECT_EQ(0, ServiceError);
  const auto set = log_.Dos(0x7143);
  ASSERT_EQ(1u, set.size());
  // Function 3 sets the time of the last write, with the date in DI and the time in CX. The high
  // word 0x2A21 is the date: year 21 after 1980, month 1, day 1; the low word 0 is midnight.
  EXPECT_EQ(3, LowByte(set[0].in.bx));
  EXPECT_EQ(0x2A21, set[0].in.di);
  EXPECT_EQ(0, set[0].in.cx);
  // Setting went by name, but reading needs an open handle.
  OpenFile(record, 1);
  ASSERT_EQ(0, TakeIoResult());
  uint32_t time = 0;
  GetFileTime(record, time);
  EXPECT_EQ(0, ServiceError);
  EXPECT_EQ(0x2A210000u, time);
  // Reading takes two calls: 0x71A6 gives the file's times by handle and 0x71A7 turns one into the
  // DOS form. The old time service 57h stays unused.
  EXPECT_EQ(1u, log_.Dos(0x71A6).size());
  EXPECT_EQ(1u, log_.Dos(0x71A7).size());
  EXPECT_EQ(0u, log_.DosAh(0x57).size());
  CloseFile(record);
}

TEST_F(FileNames, EraseRemovesOneFileByItsLongName) {
  WriteHostFile("First Draft.txt", "1");
  WriteHostFile("Second Draft.txt", "2");
  FileRecord record = Bound("*Draft.txt");
  EraseFile(record);
  EXPECT_NE(0, TakeIoResult()) << "wildcards are not expanded";
  EXPECT_TRUE(HostExists("First Draft.txt"));
  EXPECT_TRUE(HostExists("Second Draft.txt"));
  // SI of 0 tells the service to take the name literally; with wildcards allowed, both drafts
  // would match.
  EXPECT_EQ(0, log_.Dos(0x7141).at(0).in.si);
  record = Bound("first draft.TXT");
  EraseFile(record);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_FALSE(HostExists("First Draft.txt"));
  EXPECT_TRUE(HostExists("Second Draft.txt"));
  // The record still holds the name after the erase, so a second one looks for the same file and
  // gets 2.
  EraseFile(record);
  EXPECT_EQ(2, TakeIoResult());
}

TEST_F(FileNames, RenameToALongNameKeepsTheOldNameInTheRecord) {
  WriteHostFile("REPORT.TXT", "r");
  FileRecord record = Bound("REPORT.TXT");
  const std::string long_name = "The Quarterly Report of the Year 2001, Final Version.txt";
  RenameFile(record, Text(long_name));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_TRUE(HostExists(long_name));
  EXPECT_FALSE(HostExists("REPORT.TXT"));
  EXPECT_STREQ("REPORT.TXT", record.name);
  // The record still says REPORT.TXT, so this looks for a file that has been renamed away. To go
  // on with the renamed file, a caller has to bind its new name.
  RenameFile(record, Text("Other.txt"));
  EXPECT_EQ(2, TakeIoResult()) << "the old name is gone";
}

TEST_F(FileNames, RenameHandsAFullLengthNameToTheServiceWhole) {
  WriteHostFile("SHORT.TXT", "s");
  FileRecord record = Bound("SHORT.TXT");
  const std::string name(255, 'r');
  RenameFile(record, Text(name));
  // Only the name handed over matters here, so the outcome is taken and dropped.
  TakeIoResult();
  const auto calls = log_.Dos(0x7156);
  ASSERT_EQ(1u, calls.size());
  std::string given;
  // ES:DI points to the new name. The bound of 300 leaves room for 255 characters and the zero,
  // and ends the loop if the zero is missing.
  for (uint16_t i = 0; i < 300; ++i) {
    const char c = static_cast<char>(
        machine::ReadFar8(calls[0].in.es, static_cast<uint16_t>(calls[0].in.di + i)));
    if (c == 0) break;
    given += c;
  }
  EXPECT_EQ(name, given);
}

}  // namespace
