// The run-time's own directory routines against a host directory.
#include <filesystem>

#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "runtime_fixture.h"

namespace {

class Directories : public RuntimeMachineTest {
 protected:
  std::string CurrentDir(uint8_t drive = 0, uint16_t capacity = 255) {
    // The result starts as "unchanged", so a call that stored nothing would show in the
    // comparison. Drive 0 means the current drive and 1 is A; the capacity cuts the text, as 5
    // turns "C:\GAMES" into "C:\GA".
    CountedString result = Text("unchanged");
    GetCurrentDir(drive, result, capacity);
    return Str(result);
  }
};

TEST_F(Directories, MakeAndRemoveADirectory) {
  MakeDir(Text("NEWDIR"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_TRUE(std::filesystem::is_directory(host_dir() / "NEWDIR"));
  // The lower-case name removes the upper-case directory, since DOS names ignore case.
  RemoveDir(Text("newdir"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_FALSE(HostExists("NEWDIR"));
}

struct DirectoryError {
  const char* what;
  // MakeDir, RemoveDir and ChangeDir share this signature, so one loop can run a mixed table.
  void (*operation)(const CountedString&);
  const char* name;
  uint16_t code;
};

TEST_F(Directories, NamesAreCutTo127Characters) {
  std::string name;
  // Each ".\" stays in the same directory, so the name grows without leading elsewhere: 61 * 2 + 5
  // = 127 characters that still name NEWDI in the root.
  for (int i = 0; i < 61; ++i) name += ".\\";
  name += "NEWDI";
  ASSERT_EQ(127u, name.size());
  // These 131 characters lose exactly "RXYZ". Without the cut the directory would not be called
  // NEWDI.
  MakeDir(Text(name + "RXYZ"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_TRUE(std::filesystem::is_directory(host_dir() / "NEWDI"));
  ChangeDir(Text(name + "RXYZ"));
  EXPECT_EQ(0, TakeIoResult());
  // The current directory is now NEWDI itself, so the path goes up first and names it from its
  // parent. 16 is the DOS code for this refusal.
  RemoveDir(Text("..\\NEWDI"));
  EXPECT_EQ(16, TakeIoResult()) << "the current directory cannot be removed";
}

TEST_F(Directories, FailuresLeaveTheDosCode) {
  WriteHostFile("FULL/FILE.TXT", "x");
  WriteHostFile("PLAIN.TXT", "x");
  std::filesystem::create_directories(host_dir() / "EXISTS");
  // 3 is the DOS code for a path not found and 5 the one for access denied.
  const DirectoryError cases[] = {
      {"make an existing directory", MakeDir, "EXISTS", 5},
      {"make in a missing directory", MakeDir, "NONE\\SUB", 3},
      {"remove a missing directory", RemoveDir, "NONE", 3},
      {"remove a directory that is not empty", RemoveDir, "FULL", 5},
      {"enter a missing directory", ChangeDir, "NONE", 3},
  };
  for (const DirectoryError& c : cases) {
    c.operation(Text(c.name));
    EXPECT_EQ(c.code, TakeIoResult()) << c.what;
  }
}

TEST_F(Directories, ChangeDirAndGetCurrentDir) {
  std::filesystem::create_directories(host_dir() / "GAMES" / "OLD");
  EXPECT_EQ("C:\\", CurrentDir());
  ChangeDir(Text("games"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ("C:\\GAMES", CurrentDir());
  EXPECT_EQ("C:\\GAMES", CurrentDir(3)) << "drive 3 is C";
  EXPECT_EQ("C:\\GA", CurrentDir(0, 5));
  // Without a backslash after the colon the name is relative to the current directory of C, so OLD
  // is looked for below GAMES.
  ChangeDir(Text("C:OLD"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ("C:\\GAMES\\OLD", CurrentDir());
  ChangeDir(Text("\\"));
  EXPECT_EQ("C:\\", CurrentDir());
}

TEST_F(Directories, AMissingDriveStopsWith15AndKeepsTheCurrentDrive) {
  std::filesystem::create_directories(host_dir() / "SUB");
  ChangeDir(Text("Q:\\SUB"));
  EXPECT_EQ(15, TakeIoResult());
  ChangeDir(Text("Q:"));
  EXPECT_EQ(15, TakeIoResult());
  ChangeDir(Text("1:"));
  EXPECT_EQ(15, TakeIoResult());
  // A relative name resolves on the current drive, so success here shows that none of the three
  // refused calls moved away from C.
  ChangeDir(Text("SUB"));
  EXPECT_EQ(0, TakeIoResult()) << "C stayed current";
  EXPECT_EQ("C:\\SUB", CurrentDir());
}

TEST_F(Directories, ADrivePrefixAloneSelectsTheDriveOnly) {
  const std::filesystem::path d_root = host_dir() / "d_drive";
  std::filesystem::create_directories(d_root / "WORK");
  // Restart builds a new machine over the same host directory; D is added beside C and already has
  // WORK as its current directory.
  Restart([&](pcsim::MachineSettings& s) { s.drives.push_back({'D', d_root.string(), "WORK"}); });
  ChangeDir(Text("d:"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ("D:\\WORK", CurrentDir());
  // Each drive keeps its own current directory, so C is still at its root after the switch to D.
  EXPECT_EQ("C:\\", CurrentDir(3));
}

TEST_F(Directories, GetCurrentDirOfAMissingDriveGivesThePrefixAloneAndNoError) {
  // Drive numbers count from A as 1, which makes 17 the letter Q.
  EXPECT_EQ("Q:\\", CurrentDir(17));
  EXPECT_EQ(0, TakeIoResult());
}

}  // namespace
