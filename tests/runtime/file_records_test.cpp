// Binding, opening, creating, closing and reading record files with the
// run-time's own routines, against a host directory.
#include <cstring>
#include <filesystem>

#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "runtime_fixture.h"

namespace {

class FileRecords : public RuntimeMachineTest {
 protected:
  FileRecord Bound(const char* name) {
    FileRecord record;
    // The record is filled with garbage first, so each zero found after binding was written by
    // BindFileName.
    std::memset(&record, 0xAA, sizeof record);
    BindFileName(record, Text(name));
    return record;
  }
};

TEST_F(FileRecords, BindFillsTheRecordAndTouchesNothingOnDisk) {
  // A code is left pending on purpose: binding must neither clear it nor put its own in its place.
  PendingIoResult = 7;
  FileRecord record = Bound("DATA.TXT");
  EXPECT_EQ(7, TakeIoResult()) << "binding reports nothing";
  EXPECT_EQ(0, record.handle);
  EXPECT_EQ(ModeClosed, record.mode);
  EXPECT_EQ(0, record.record_size);
  for (uint8_t b : record.private_area) EXPECT_EQ(0, b);
  for (uint8_t b : record.user_area) EXPECT_EQ(0, b);
  EXPECT_STREQ("DATA.TXT", record.name);
  EXPECT_FALSE(HostExists("DATA.TXT"));
}

TEST_F(FileRecords, BindKeeps79CharactersAndStopsAtAZeroByte) {
  const std::string name79(79, 'n');
  FileRecord record = Bound(name79.c_str());
  EXPECT_EQ(name79, record.name);
  // 82 characters go in and the last three are dropped. The comparison reads the field as a C
  // string, so a terminating zero must follow the 79th.
  record = Bound((name79 + "xyz").c_str());
  EXPECT_EQ(name79, record.name);
  EXPECT_EQ(0, TakeIoResult());
  BindFileName(record, "ZERO.TXT", NameForm::ZeroTerminated);
  EXPECT_STREQ("ZERO.TXT", record.name);
  CountedString with_zero = Text("AB");
  // Index 1 is the second character, as the length is kept apart from the text. The length still
  // says 2, yet the name ends at the zero and becomes "A".
  with_zero.text[1] = 0;
  BindFileName(record, with_zero);
  EXPECT_STREQ("A", record.name);
}

TEST_F(FileRecords, OpenReadsRecordsToTheEnd) {
  WriteHostFile("ABC.TXT", "ABC");
  // The lower-case name opens ABC.TXT, since DOS names ignore case.
  FileRecord record = Bound("abc.txt");
  OpenFile(record, 1);
  ASSERT_EQ(0, TakeIoResult());
  EXPECT_EQ(ModeInOut, record.mode);
  // Handles 0 to 4 are the standard ones DOS gives a program, so a file opened by name gets a
  // higher one.
  EXPECT_GT(record.handle, 4);
  EXPECT_EQ(1, record.record_size);
  std::string read;
  while (!AtEndOfFile(record)) {
    uint8_t byte = 0;
    ReadRecord(record, &byte);
    ASSERT_EQ(0, TakeIoResult());
    read += static_cast<char>(byte);
  }
  EXPECT_EQ("ABC", read);
  // A known value goes in, so the check can tell that the failed read stored nothing.
  uint8_t byte = 'z';
  ReadRecord(record, &byte);
  EXPECT_EQ(100, TakeIoResult());
  EXPECT_EQ('z', byte) << "a short read leaves the destination";
  CloseFile(record);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(ModeClosed, record.mode);
}

TEST_F(FileRecords, AShortRecordLeavesTheDestinationAndAtEndDoesNotMove) {
  WriteHostFile("ODD.DAT", "12345");
  FileRecord record = Bound("ODD.DAT");
  // Five bytes in records of 2 make two full records, "12" and "34", and one byte over.
  OpenFile(record, 2);
  char pair[2] = {0, 0};
  EXPECT_FALSE(AtEndOfFile(record));
  ReadRecord(record, pair);
  // Were this test to move the position, the second read would not give "34".
  EXPECT_FALSE(AtEndOfFile(record));
  ReadRecord(record, pair);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ('3', pair[0]);
  EXPECT_EQ('4', pair[1]);
  EXPECT_FALSE(AtEndOfFile(record)) << "one byte is left";
  // The read fails with 100 and leaves the old "34" in place, but it does use up the last byte:
  // the file is at its end afterwards.
  ReadRecord(record, pair);
  EXPECT_EQ(100, TakeIoResult());
  EXPECT_EQ('3', pair[0]);
  EXPECT_TRUE(AtEndOfFile(record));
}

TEST_F(FileRecords, OpenAndCreateFailuresLeaveTheRecordClosed) {
  std::filesystem::create_directories(host_dir() / "ADIR");
  struct Case {
    const char* name;
    void (*operation)(FileRecord&, uint16_t);
    uint16_t code;
  };
  // OpenFile and CreateFile share a signature, so one loop checks that each failure leaves mode,
  // handle and record size as for a record that was bound and not opened.
  const Case cases[] = {
      {"MISSING.TXT", OpenFile, 2},
      {"NODIR\\FILE.TXT", OpenFile, 3},
      {"NODIR\\FILE.TXT", CreateFile, 3},
      {"ADIR", CreateFile, 5},
  };
  for (const Case& c : cases) {
    FileRecord record = Bound(c.name);
    c.operation(record, 1);
    EXPECT_EQ(c.code, TakeIoResult()) << c.name;
    EXPECT_EQ(ModeClosed, record.mode) << c.name;
    EXPECT_EQ(0, record.handle) << c.name;
    EXPECT_EQ(0, record.record_size) << c.name;
  }
}

TEST_F(FileRecords, OpenUsesFileModeSetting) {
  WriteHostFile("RO.TXT", "x");
  std::filesystem::permissions(host_dir() / "RO.TXT", std::filesystem::perms::owner_read);
  FileRecord record = Bound("RO.TXT");
  OpenFile(record, 1);
  EXPECT_EQ(5, TakeIoResult()) << "read and write access by default";
  // 0 asks DOS for reading alone. The record needs no new binding after the failed open, and its
  // mode becomes ModeInOut whichever access was asked for.
  FileModeSetting = 0;
  OpenFile(record, 1);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(ModeInOut, record.mode);
  // The setting is a global, so the default of 2, reading and writing, is put back for whatever
  // runs next.
  FileModeSetting = 2;
}

TEST_F(FileRecords, CreateEmptiesAnExistingFileAndWritesRecords) {
  WriteHostFile("OUT.DAT", "old contents");
  FileRecord record = Bound("OUT.DAT");
  CreateFile(record, 3);
  ASSERT_EQ(0, TakeIoResult());
  // The file is still open here, so it was emptied by the create and not by a later write or
  // close.
  EXPECT_EQ("", ReadHostFile("OUT.DAT"));
  // The record size of 3 decides how much is written, so the zero ending the literal stays out of
  // the file.
  WriteRecord(record, "abc");
  WriteRecord(record, "def");
  EXPECT_EQ(0, TakeIoResult());
  CloseFile(record);
  EXPECT_EQ("abcdef", ReadHostFile("OUT.DAT"));
}

TEST_F(FileRecords, AnEmptyNameTakesAStandardHandleWithoutAService) {
  FileRecord record = Bound("");
  OpenFile(record, 1);
  EXPECT_EQ(0, TakeIoResult());
  // Opening takes handle 0, standard input, and creating, further down, takes handle 1, standard
  // output.
  EXPECT_EQ(0, record.handle);
  EXPECT_EQ(ModeInOut, record.mode);
  CloseFile(record);
  EXPECT_EQ(0, TakeIoResult()) << "standard handles are not closed";
  EXPECT_EQ(ModeClosed, record.mode);
  CreateFile(record, 1);
  EXPECT_EQ(1, record.handle);
  CloseFile(record);
  EXPECT_EQ(0, TakeIoResult());
}

TEST_F(FileRecords, OpeningAnOpenRecordClosesItFirst) {
  WriteHostFile("TWICE.TXT", "xy");
  FileRecord record = Bound("TWICE.TXT");
  OpenFile(record, 1);
  uint8_t byte = 0;
  // This read moves past the x, so finding x again below shows that the second open started from
  // the beginning.
  ReadRecord(record, &byte);
  OpenFile(record, 1);
  EXPECT_EQ(0, TakeIoResult());
  ReadRecord(record, &byte);
  EXPECT_EQ('x', byte) << "the file starts again";
  const uint16_t handle = record.handle;
  // DOS hands out the lowest free handle, so getting the same number again means the old one was
  // closed before the new open.
  OpenFile(record, 1);
  EXPECT_EQ(handle, record.handle) << "the old handle was given back";
  CloseFile(record);
}

TEST_F(FileRecords, UnboundAndUnopenedRecordsAreRefused) {
  FileRecord record;
  std::memset(&record, 0, sizeof record);
  // This mode stands for a record that was never bound: opening or creating it gives 102, and the
  // routines that need an open file give 103.
  record.mode = 0x1234;
  OpenFile(record, 1);
  EXPECT_EQ(102, TakeIoResult());
  CreateFile(record, 1);
  EXPECT_EQ(102, TakeIoResult());
  CloseFile(record);
  EXPECT_EQ(103, TakeIoResult());
  EXPECT_EQ(0x1234, record.mode) << "a refused close leaves the record";
  uint8_t byte = 0;
  ReadRecord(record, &byte);
  EXPECT_EQ(103, TakeIoResult());
  WriteRecord(record, &byte);
  EXPECT_EQ(103, TakeIoResult());
  // A refused record counts as being at its end, so a loop that reads until the end stops instead
  // of running forever.
  EXPECT_TRUE(AtEndOfFile(record));
  EXPECT_EQ(103, TakeIoResult());
}

}  // namespace
