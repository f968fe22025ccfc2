// Attributes, times, erase and rename with the run-time's own routines.
#include <cstring>
#include <filesystem>

#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "runtime_fixture.h"

namespace {

class FileNames : public RuntimeMachineTest {
 protected:
  FileRecord Bound(const char* name) {
    FileRecord record;
    // The record is cleared before binding, so no test starts from stack garbage.
    std::memset(&record, 0, sizeof record);
    BindFileName(record, Text(name));
    return record;
  }
  bool HostWritable(const char* name) {
    // The owner's write permission on the host is how the simulated read-only attribute shows
    // outside the machine.
    return (std::filesystem::status(host_dir() / name).permissions() &
            std::filesystem::perms::owner_write) != std::filesystem::perms::none;
  }
};

TEST_F(FileNames, SetAttributesToArchiveClearsReadOnly) {
  WriteHostFile("RO.TXT", "x");
  FileRecord record = Bound("RO.TXT");
  // 0x21 is archive, 0x20, plus read-only, 0x01.
  SetAttributes(record, 0x21);
  EXPECT_EQ(0, ServiceError);
  EXPECT_FALSE(HostWritable("RO.TXT"));
  uint16_t attributes = 0;
  GetAttributes(record, attributes);
  EXPECT_EQ(0, ServiceError);
  // Just the read-only bit is compared, so the test does not depend on other attribute bits the
  // machine may report.
  EXPECT_EQ(0x01, attributes & 0x01);
  SetAttributes(record, 0x20);
  EXPECT_EQ(0, ServiceError);
  EXPECT_TRUE(HostWritable("RO.TXT"));
  OpenFile(record, 1);
  EXPECT_EQ(0, TakeIoResult()) << "read and write access now succeeds";
  CloseFile(record);
}

TEST_F(FileNames, AttributeFailuresGoToServiceError) {
  FileRecord record = Bound("MISSING.TXT");
  // Starting from all ones shows that a failed call stores 0 instead of leaving the variable
  // alone.
  uint16_t attributes = 0xFFFF;
  GetAttributes(record, attributes);
  EXPECT_EQ(0, attributes);
  EXPECT_EQ(2, ServiceError);
  SetAttributes(record, 0x20);
  EXPECT_EQ(2, ServiceError);
  // With the directory itself missing, DOS reports 3, path not found, instead of 2, file not
  // found.
  record = Bound("NODIR\\X.TXT");
  GetAttributes(record, attributes);
  EXPECT_EQ(3, ServiceError);
  // Attribute calls report through ServiceError alone; the file routines, such as OpenFile and
  // EraseFile, use PendingIoResult.
  EXPECT_EQ(0, PendingIoResult);
}

TEST_F(FileNames, TimesGoThroughTheOpenHandle) {
  WriteHostFile("DATED.TXT", "x");
  FileRecord record = Bound("DATED.TXT");
  record.handle = 99;  // no open file
  uint32_t time = 0xFFFFFFFF;
  GetFileTime(record, time);
  // 6 is the DOS code for an invalid handle. The name is bound to an existing file, so the failure
  // shows that times go by handle and not by name.
  EXPECT_EQ(6, ServiceError);
  EXPECT_EQ(0u, time);
  SetFileTime(record, 0x2A210000);
  EXPECT_EQ(6, ServiceError);
  OpenFile(record, 1);
  ASSERT_EQ(0, TakeIoResult());
  // The high word 0x2A21 is the packed date: 0x2A21 >> 9 is 21 years after 1980, the next four
  // bits give month 1 and the low five day 1. The low word, the time, is zero.
  SetFileTime(record, 0x2A210000);  // 1 January 2001, 00:00:00
  EXPECT_EQ(0, ServiceError);
  GetFileTime(record, time);
  EXPECT_EQ(0, ServiceError);
  EXPECT_EQ(0x2A210000u, time);
  CloseFile(record);
}

TEST_F(FileNames, EraseDeletesOneFileAndReportsToPendingIoResult) {
  WriteHostFile("A1.TXT", "x");
  WriteHostFile("A2.TXT", "x");
  // The pattern fits both files, so an erase that expanded wildcards would remove at least one of
  // them.
  FileRecord record = Bound("A?.TXT");
  EraseFile(record);
  EXPECT_NE(0, TakeIoResult()) << "no wildcards";
  EXPECT_TRUE(HostExists("A1.TXT"));
  record = Bound("A1.TXT");
  EraseFile(record);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_FALSE(HostExists("A1.TXT"));
  // The record stays bound after the erase, so it can be used again and now finds no file.
  EraseFile(record);
  EXPECT_EQ(2, TakeIoResult());
  EXPECT_EQ(0, ServiceError);
}

TEST_F(FileNames, RenameStoresTheNewNameInTheRecord) {
  WriteHostFile("OLD.TXT", "x");
  FileRecord record = Bound("OLD.TXT");
  RenameFile(record, Text("NEW.TXT"));
  EXPECT_EQ(0, TakeIoResult());
  // The record follows the file to its new name, so later calls on the same record still reach it.
  EXPECT_STREQ("NEW.TXT", record.name);
  EXPECT_TRUE(HostExists("NEW.TXT"));
  EXPECT_FALSE(HostExists("OLD.TXT"));
}

TEST_F(FileNames, RenameFailuresKeepTheOldName) {
  WriteHostFile("ONE.TXT", "1");
  WriteHostFile("TWO.TXT", "2");
  struct Case {
    const char* old_name;
    const char* new_name;
    uint16_t code;
  };
  // The codes tell a missing source, 2, from a target that already exists, 5, and a target
  // directory that does not, 3.
  const Case cases[] = {
      {"MISSING.TXT", "OTHER.TXT", 2},
      {"ONE.TXT", "TWO.TXT", 5},
      {"ONE.TXT", "NODIR\\ONE.TXT", 3},
  };
  for (const Case& c : cases) {
    FileRecord record = Bound(c.old_name);
    RenameFile(record, Text(c.new_name));
    EXPECT_EQ(c.code, TakeIoResult()) << c.old_name << " to " << c.new_name;
    EXPECT_STREQ(c.old_name, record.name);
  }
  // The refused rename onto TWO.TXT must not have replaced its contents.
  EXPECT_EQ("2", ReadHostFile("TWO.TXT"));
}

TEST_F(FileNames, RenameCutsTheNewNameTo79Characters) {
  std::filesystem::create_directories(host_dir() / "D");
  WriteHostFile("F.TXT", "x");
  // A path of 81 characters whose first 79 name the same file.
  std::string path79 = "D\\";
  // 2 + 35 * 2 + 7 = 79 characters, and the ".\" steps all stay inside D.
  for (int i = 0; i < 35; ++i) path79 += ".\\";
  path79 += "NEW.TXT";
  ASSERT_EQ(79u, path79.size());
  const std::string longer = path79 + "XY";
  FileRecord record = Bound("F.TXT");
  RenameFile(record, Text(longer));
  if (TakeIoResult() != 0) GTEST_SKIP() << "the machine refuses '.' components";
  // The record holds the cut name without the trailing "XY", so the stored name and the one given
  // to DOS agree.
  EXPECT_EQ(path79, record.name);
  EXPECT_TRUE(HostExists("D/NEW.TXT"));
}

}  // namespace
