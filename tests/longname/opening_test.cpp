// Opening and creating record files through the long-name open: the open
// flags it sends, the erase before a create, the alias hint, the errors.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "layer_fixture.h"
#include "program/longname/file_opening.h"

namespace {

using Opening = LayerTest;

struct FlagsCase {
  uint8_t setting;
  uint16_t flags;  // what 716Ch receives in BX
};

TEST_F(Opening, TheSharingComesFromTheAccessAndTheSettingIsGivenBack) {
  WriteHostFile("DATA.TXT", "x");
  const FlagsCase cases[] = {
      {0x02, 0x0012},  // read and write: deny both (the default)
      {0x00, 0x0020},  // read: deny write
      {0x01, 0x0031},  // write: deny read
      {0x03, 0x0003},  // no sharing
      {0x40, 0x0020},  // the caller's "deny none" is replaced
      {0x82, 0x0092},  // not inherited: bit 7 passes through
      {0x0E, 0x001E},  // bits 2 and 3 pass through
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(int(c.setting));
    FileRecord record = Bound("DATA.TXT");
    FileModeSetting = c.setting;
    longname::ExtendedOpen(record, 1, longname::kOpenExisting);
    EXPECT_EQ(c.setting, FileModeSetting);
    const auto opens = log_.Dos(0x716C);
    ASSERT_EQ(1u, opens.size());
    EXPECT_EQ(c.flags, opens[0].in.bx);
    EXPECT_EQ(0x0001, opens[0].in.dx);
    EXPECT_EQ(0, opens[0].in.cx) << "no attributes for a new file";
    EXPECT_EQ(0, opens[0].in.di);
    EXPECT_EQ(0, opens[0].in.flags);
    log_.calls.clear();
    if (record.mode == ModeInOut) longname::RedirectTable.close_file(record);
    FileModeSetting = 2;
  }
}

TEST_F(Opening, OpenFileOpensAnExistingFileByItsLongName) {
  WriteHostFile("Quarterly-Report.text", "abc");
  FileRecord record = Bound("quarterly-report.TEXT");
  OpenFile(record, 1);
  ASSERT_EQ(0, TakeIoResult());
  EXPECT_EQ(ModeInOut, record.mode);
  EXPECT_GT(record.handle, 4);
  EXPECT_EQ(1, record.record_size);
  EXPECT_TRUE(Redirected(RuntimeSlot::OpenFile));
  EXPECT_EQ(0u, log_.DosAh(0x3D).size());
  CloseFile(record);
}

TEST_F(Opening, AFailedOpenLeavesTheDosErrorAndTheRecordAsItWas) {
  std::filesystem::create_directories(host_dir() / "A Directory");
  struct ErrorCase {
    const char* name;
    uint16_t code;
  };
  for (ErrorCase c : {ErrorCase{"missing.txt", 2}, ErrorCase{"no dir\\file.txt", 3},
                      ErrorCase{"A Directory", 5}, ErrorCase{"", 2}}) {
    SCOPED_TRACE(c.name);
    FileRecord record = Bound(c.name);
    const FileRecord before = record;
    OpenFile(record, 1);
    EXPECT_EQ(c.code, TakeIoResult());
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
  }
  EXPECT_TRUE(Redirected(RuntimeSlot::OpenFile));
}

// A record that was never bound: its name field holds no zero byte, so the
// service finds no name inside the buffer it was handed.
TEST_F(Opening, ANameFieldWithoutItsZeroByteIsAnErrorNotACrash) {
  FileRecord record;
  std::memset(&record, 'A', sizeof record);
  record.mode = ModeClosed;
  OpenFile(record, 1);
  EXPECT_EQ(3, TakeIoResult()) << "path not found";
  EXPECT_EQ(ModeClosed, record.mode);
  uint16_t attributes = 0xFFFF;
  GetAttributes(record, attributes);
  EXPECT_EQ(3, ServiceError);
  EXPECT_EQ(0, attributes);
  EraseFile(record);
  EXPECT_EQ(3, TakeIoResult());
  for (uint8_t slot = 0; slot < kRuntimeSlotCount; ++slot) EXPECT_TRUE(Redirected(slot));
}

TEST_F(Opening, CreateFileErasesFirst) {
  // An existing writable file: erased and created anew, empty.
  WriteHostFile("Old Contents.txt", "old");
  FileRecord record = Bound("Old Contents.txt");
  CreateFile(record, 1);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(ModeInOut, record.mode);
  EXPECT_EQ("", ReadHostFile("Old Contents.txt"));
  ASSERT_EQ(1u, log_.Dos(0x7141).size());
  EXPECT_EQ(0x7141, log_.calls.front().in.ax) << "the erase comes before the open";
  CloseFile(record);

  // A read-only file: the erase is refused (5), the create finds the file
  // there (80), and 5 is reported; the file is unchanged.
  WriteHostFile("Kept.txt", "kept");
  ASSERT_EQ(0, chmod((host_dir() / "Kept.txt").c_str(), 0444));
  record = Bound("Kept.txt");
  log_.calls.clear();
  CreateFile(record, 1);
  EXPECT_EQ(5, TakeIoResult());
  ASSERT_EQ(1u, log_.Dos(0x716C).size());
  EXPECT_EQ(80, log_.Dos(0x716C)[0].out.ax) << "the host's answer, reported as 5";
  EXPECT_EQ(ModeClosed, record.mode);
  EXPECT_EQ("kept", ReadHostFile("Kept.txt"));

  // A missing directory: the erase reports 3 and nothing is created.
  log_.calls.clear();
  record = Bound("No Such Dir\\New.txt");
  CreateFile(record, 1);
  EXPECT_EQ(3, TakeIoResult());
  EXPECT_EQ(0u, log_.Dos(0x716C).size());
  EXPECT_TRUE(Redirected(RuntimeSlot::CreateFile));
}

// The bound name of 80 characters is cut to 79 (201); the cut name is an
// existing file of 8.3 components, which either erase can remove. The
// run-time's erase leaves an earlier code pending when it succeeds.
TEST_F(Opening, ACreateAfterACutNameCreatesTheFileByTheCutName) {
  std::string directories;
  for (int i = 0; i < 8; ++i) directories += "DIR" + std::to_string(10000 + i) + "\\";
  ASSERT_EQ(72u, directories.size());
  std::string host_path = directories;
  std::replace(host_path.begin(), host_path.end(), '\\', '/');
  for (bool plain_erase : {false, true}) {
    SCOPED_TRACE(plain_erase ? "the run-time's erase" : "the layer's erase");
    StartLayer([&](pcsim::MachineSettings& s) {
      if (plain_erase) Unsupported(s, {0x7141});
    });
    if (plain_erase) {  // an erase that falls back: later erases are the run-time's
      FileRecord other = Bound("NONE.TXT");
      EraseFile(other);
      TakeIoResult();
      ASSERT_FALSE(Redirected(RuntimeSlot::EraseFile));
    }
    WriteHostFile(host_path + "FILE.TX", "old");
    FileRecord record = Bound(directories + "FILE.TXT");
    EXPECT_EQ(201, PendingIoResult);
    CreateFile(record, 1);
    EXPECT_EQ(0, TakeIoResult());
    EXPECT_EQ(ModeInOut, record.mode);
    EXPECT_TRUE(HostExists(host_path + "FILE.TX"));
    EXPECT_EQ("", ReadHostFile(host_path + "FILE.TX"));
    CloseFile(record);
  }
}

// On a host that offers 716Ch but not 7141h, the erase before a create is
// the run-time's (41h), which knows no long names: it finds no such file
// (2), the create-new action then finds it there (80, reported as 5), and
// the file is kept. An 8.3 name is erased and created anew.
TEST_F(Opening, WithoutTheLongEraseALongNamedFileIsNotCreatedAnew) {
  StartLayer([](pcsim::MachineSettings& s) { Unsupported(s, {0x7141}); });
  WriteHostFile("Long Named File.txt", "old");
  FileRecord record = Bound("Long Named File.txt");
  CreateFile(record, 1);
  EXPECT_EQ(5, TakeIoResult());
  ASSERT_EQ(1u, log_.DosAh(0x41).size());
  EXPECT_EQ(2, log_.DosAh(0x41)[0].out.ax);
  ASSERT_EQ(1u, log_.Dos(0x716C).size());
  EXPECT_EQ(80, log_.Dos(0x716C)[0].out.ax);
  EXPECT_EQ("old", ReadHostFile("Long Named File.txt"));

  WriteHostFile("SHORT.TXT", "old");
  record = Bound("SHORT.TXT");
  CreateFile(record, 1);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ("", ReadHostFile("SHORT.TXT"));
  CloseFile(record);
}

TEST_F(Opening, TheAliasHintServesOneOpen) {
  WriteHostFile("Kept.txt", "kept");
  ASSERT_EQ(0, chmod((host_dir() / "Kept.txt").c_str(), 0444));
  FileRecord record = Bound("Kept.txt");
  longname::AliasHint = 7;
  CreateFile(record, 1);
  EXPECT_EQ(5, TakeIoResult()) << "the create failed";
  EXPECT_EQ(0, longname::AliasHint);
  auto opens = log_.Dos(0x716C);
  ASSERT_EQ(1u, opens.size());
  EXPECT_EQ(0x0412, opens[0].in.bx);
  EXPECT_EQ(0x0010, opens[0].in.dx);
  EXPECT_EQ(7, opens[0].in.di);

  log_.calls.clear();
  OpenFile(record, 1);
  opens = log_.Dos(0x716C);
  ASSERT_EQ(1u, opens.size());
  EXPECT_EQ(0x0012, opens[0].in.bx) << "the next open asks for no alias";
  EXPECT_EQ(0, opens[0].in.di);
  CloseFile(record);
}

TEST_F(Opening, NotSupportedLeavesNoTraceAndTheOtherOpenStillTries) {
  StartLayer([](pcsim::MachineSettings& s) { Unsupported(s, {0x716C}); });
  WriteHostFile("DATA.TXT", "x");
  FileRecord record = Bound("DATA.TXT");
  const FileRecord before = record;
  longname::AliasHint = 3;
  FileModeSetting = 0x40;
  EXPECT_FALSE(longname::ExtendedOpen(record, 1, longname::kOpenExisting));
  EXPECT_EQ(0, PendingIoResult);
  EXPECT_EQ(0, longname::AliasHint);
  EXPECT_EQ(0x40, FileModeSetting);
  EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
  FileModeSetting = 2;

  OpenFile(record, 1);  // falls back: the run-time's 3Dh with AL = 2
  EXPECT_EQ(0, TakeIoResult());
  ASSERT_EQ(1u, log_.DosAh(0x3D).size());
  EXPECT_EQ(0x3D02, log_.DosAh(0x3D)[0].in.ax);
  longname::RedirectTable.close_file(record);
  log_.calls.clear();
  record = Bound("NEW.TXT");
  CreateFile(record, 1);  // still tries 716Ch once
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(1u, log_.Dos(0x716C).size());
  EXPECT_FALSE(Redirected(RuntimeSlot::CreateFile));
  EXPECT_TRUE(HostExists("NEW.TXT"));
}

}  // namespace
