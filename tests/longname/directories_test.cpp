// Making, removing, entering and reporting directories by long names.
#include <filesystem>
#include <string>

#include "layer_fixture.h"
#include "program/runtime/drives_and_handles.h"

namespace {

class Directories : public LayerTest {
 protected:
  void SetUp() override {
    // LayerTest's own SetUp is passed over so that the layer starts once, with drive D already
    // among the settings. The folder behind D is made before that start.
    RuntimeMachineTest::SetUp();
    std::filesystem::create_directories(host_dir() / "d");
    StartLayer([this](pcsim::MachineSettings& s) {
      s.drives.push_back({'D', (host_dir() / "d").string(), ""});
    });
  }
  // The result starts as "unchanged", so a call that writes nothing can be told from one that
  // reports an empty path. Drive 0 is the current drive, 1 is A, 3 is C.
  std::string CurrentDir(uint8_t drive = 0, uint16_t capacity = 255) {
    CountedString result = Text("unchanged");
    GetCurrentDir(drive, result, capacity);
    return Str(result);
  }
  // The zero-terminated name the last call of `service` was handed in DS:DX.
  std::string NameGivenTo(uint16_t service) {
    // The log keeps registers, not the text, so the name is read from the machine's memory after
    // the call has returned. It must be asked for before another operation can reuse that memory.
    const auto calls = log_.Dos(service);
    if (calls.empty()) return "(no call)";
    std::string name;
    // There is no bound here: the loop relies on the name being zero-terminated.
    for (uint16_t i = 0;; ++i) {
      const char c = static_cast<char>(
          machine::ReadFar8(calls.back().in.ds, static_cast<uint16_t>(calls.back().in.dx + i)));
      if (c == 0) return name;
      name += c;
    }
  }
};

TEST_F(Directories, MakeEnterReportAndRemoveALongNamedDirectory) {
  MakeDir(Text("Quarterly Reports"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_TRUE(std::filesystem::is_directory(host_dir() / "Quarterly Reports"));
  // Entered in lower case, yet reported below in the spelling the directory was made with.
  ChangeDir(Text("quarterly reports"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ("C:\\Quarterly Reports", CurrentDir());
  MakeDir(Text("Year 2001"));
  ChangeDir(Text("Year 2001"));
  EXPECT_EQ("C:\\Quarterly Reports\\Year 2001", CurrentDir());
  EXPECT_EQ("C:\\Quarterly Reports\\Year 2001", CurrentDir(3)) << "drive 3 is C";
  // The capacity counts the drive and the backslash too: 5 characters of "C:\Quarterly Reports"
  // are "C:\Qu".
  EXPECT_EQ("C:\\Qu", CurrentDir(0, 5));
  // Back to the root before removing, so that neither directory is the current one. The inner one
  // goes first, since a directory that is not empty is refused with 5.
  ChangeDir(Text("\\"));
  EXPECT_EQ("C:\\", CurrentDir());
  RemoveDir(Text("Quarterly Reports\\Year 2001"));
  RemoveDir(Text("Quarterly Reports"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_FALSE(HostExists("Quarterly Reports"));
  for (uint8_t slot = 0; slot < 4; ++slot) EXPECT_TRUE(Redirected(slot));
  // The older directory services, 39h, 3Ah, 3Bh and 47h, must not be called at all while the
  // long-name ones answer.
  EXPECT_EQ(0u, log_.DosAh(0x39).size() + log_.DosAh(0x3A).size() + log_.DosAh(0x3B).size() +
                    log_.DosAh(0x47).size());
}

TEST_F(Directories, TheServicesErrorsArePending) {
  WriteHostFile("Full Directory/file.txt", "x");
  WriteHostFile("a file.txt", "x");
  std::filesystem::create_directories(host_dir() / "Exists Already");
  struct ErrorCase {
    const char* what;
    // The three operations under test share this signature, so one table can hold them all.
    void (*operation)(const CountedString&);
    const char* name;
    uint16_t code;
  };
  const ErrorCase cases[] = {
      {"make an existing directory", MakeDir, "Exists Already", 5},
      {"make in a missing directory", MakeDir, "No Such\\Sub", 3},
      {"remove a missing directory", RemoveDir, "No Such", 3},
      {"remove a directory that is not empty", RemoveDir, "Full Directory", 5},
      {"enter a missing directory", ChangeDir, "No Such", 3},
      {"enter a file", ChangeDir, "a file.txt", 3},
      {"enter the empty name", ChangeDir, "", 3},
  };
  for (const ErrorCase& c : cases) {
    c.operation(Text(c.name));
    // Taking the code leaves nothing pending for the next row.
    EXPECT_EQ(c.code, TakeIoResult()) << c.what;
  }
  EXPECT_EQ("C:\\", CurrentDir());
  // An ordinary error is an answer, not a missing service: the slots stay redirected and the
  // failed changes above have left the root current.
  for (uint8_t slot = 0; slot < 4; ++slot) EXPECT_TRUE(Redirected(slot));
}

TEST_F(Directories, ADrivePrefixSelectsTheDriveFirst) {
  std::filesystem::create_directories(host_dir() / "d" / "Long Directory Name");
  ChangeDir(Text("D:"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ('D', CurrentDriveLetter());
  EXPECT_EQ(0u, log_.Dos(0x713B).size()) << "the prefix alone calls no directory service";

  ChangeDir(Text("Q:"));
  EXPECT_EQ(15, TakeIoResult());
  EXPECT_EQ('D', CurrentDriveLetter());

  // Back to C first, so that the prefix of the next call is what moves to D.
  ChangeDir(Text("c:"));
  ChangeDir(Text("d:Long Directory Name"));
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ('D', CurrentDriveLetter());
  EXPECT_EQ("d:Long Directory Name", NameGivenTo(0x713B)) << "the whole name, prefix included";
  EXPECT_EQ("D:\\Long Directory Name", CurrentDir());
  // Each drive keeps its own current directory: C is still at its root after the change on D.
  EXPECT_EQ("C:\\", CurrentDir(3));

  ChangeDir(Text("C:No Such"));
  EXPECT_EQ(3, TakeIoResult());
  EXPECT_EQ('C', CurrentDriveLetter()) << "the drive stays selected when the change fails";

  ChangeDir(Text("Q:\\Somewhere"));
  const uint16_t code = TakeIoResult();
  EXPECT_NE(0, code) << "the service's error replaces the 15";
  EXPECT_EQ('C', CurrentDriveLetter());
}

TEST_F(Directories, GetCurrentDirOfAMissingDriveLeavesTheResult) {
  // Drives count from A as 1, which makes Q the 17th.
  EXPECT_EQ("unchanged", CurrentDir(17));  // Q:
  EXPECT_EQ(15, TakeIoResult());
}

TEST_F(Directories, AFullLengthNameReachesTheServiceWhole) {
  const std::string name(255, 'n');
  MakeDir(Text(name));
  // The outcome is taken but not checked; what matters is the name handed over, not whether the
  // host accepts it.
  TakeIoResult();
  EXPECT_EQ(name, NameGivenTo(0x7139));
}

TEST_F(Directories, TheLongestCurrentDirectoryIsCutAt255Characters) {
  // Five levels of 60 characters: a path of 304 characters after "C:\".
  std::filesystem::path deep = host_dir();
  std::string expected = "C:";
  for (char c : {'a', 'b', 'c', 'd', 'e'}) {
    const std::string component(59, c);
    deep /= component;
    expected += "\\" + component;
  }
  std::filesystem::create_directories(deep);
  // The deep directory is given as the drive's current one at the start instead of being entered
  // step by step. The setting takes the path without its "C:\", hence substr(3).
  RuntimeMachineTest::Restart([&](pcsim::MachineSettings& s) {
    s.host = pcsim::HostKind::WindowsDosBox;
    s.drives[0].current_dir = expected.substr(3);
  });
  // This restart does not go through StartLayer, so the layer has to be started by hand before the
  // operation is called.
  longname::LayerStartup();
  const std::string got = CurrentDir();
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(expected.substr(0, 255), got);
}

}  // namespace
