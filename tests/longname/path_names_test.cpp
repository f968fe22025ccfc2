// Long and short path names: the host's conversions by 7160h, and the
// fallbacks that rebuild a path from directory searches and changes.
#include "program/longname/path_names.h"

#include <filesystem>
#include <string>

#include "layer_fixture.h"

namespace {

using longname::CapabilityMask;

class LayerNames : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    // The worked example: a long directory holding a long file.
    std::filesystem::create_directories(host_dir() / "Long Directory");
    WriteHostFile("Long Directory/Read Me Now.txt", "x");
  }
  std::string Short(const std::string& path) {
    return Str(longname::ShortPathBySearch(Text(path)));
  }
  std::string CurrentDir(uint8_t drive) {
    CountedString result{};
    GetCurrentDir(drive, result, 255);
    return Str(result);
  }
};

TEST_F(LayerNames, TheHostGivesFullAndLongPaths) {
  ServiceError = 9;
  EXPECT_EQ("C:\\Long Directory\\Read Me Now.txt",
            Str(longname::LongPathName(Text("C:\\LONGDI~1\\README~1.TXT"))));
  EXPECT_EQ(0, ServiceError);
  ASSERT_EQ(1u, log_.Dos(0x7160).size());
  EXPECT_EQ(2, log_.Dos(0x7160)[0].in.cx);

  // A full path needs no existing entry.
  EXPECT_EQ("C:\\NEW FILE.TXT", Str(longname::FullPathName(Text("New File.txt"))));
  EXPECT_EQ(0, ServiceError);

  // Any other failure: the path unchanged and the host's code.
  EXPECT_EQ("C:\\Nowhere\\x.txt", Str(longname::LongPathName(Text("C:\\Nowhere\\x.txt"))));
  EXPECT_EQ(3, ServiceError);
  EXPECT_EQ(longname::CapLongName, CapabilityMask & longname::CapLongName);
}

TEST_F(LayerNames, LongComponentsAreFoundByTheirAliasPatterns) {
  ServiceError = 9;
  EXPECT_EQ("C:\\LONGDI~1\\README~1.TXT", Short("C:\\Long Directory\\Read Me Now.txt"));
  EXPECT_EQ(0, ServiceError);
  // The same, relative to the current directory, to the root and to a
  // drive's current directory; components of 8 characters or fewer are
  // taken as written.
  EXPECT_EQ("C:\\LONGDI~1\\README~1.TXT", Short("Long Directory\\Read Me Now.txt"));
  EXPECT_EQ("C:\\LONGDI~1\\README~1.TXT", Short("\\Long Directory\\Read Me Now.txt"));
  EXPECT_EQ("C:\\LONGDI~1\\README~1.TXT", Short("C:Long Directory\\Read Me Now.txt"));
  EXPECT_EQ("C:\\LONGDI~1\\README~1.TXT", Short("c:\\longdi~1\\readme~1.txt"));
}

struct MissingCase {
  std::string path;
  uint16_t code;
};

TEST_F(LayerNames, AnEntryThatIsNotFoundGivesTheEmptyText) {
  const MissingCase cases[] = {
      {"C:\\Missing Directory\\Read Me Now.txt", 3},  // a long component not found
      {"C:\\Long Directory\\Missing Name.txt", 2},    // 18, no more files, becomes 2
      {"C:\\Long Directory\\gone.txt", 2},
      {"C:\\NODIR\\gone.txt", 3},
  };
  for (const MissingCase& c : cases) {
    EXPECT_EQ("", Short(c.path)) << c.path;
    EXPECT_EQ(c.code, ServiceError) << c.path;
  }
}

TEST_F(LayerNames, TheSearchSeesShortExtensionsAndTakesTheFirstOfSharedPatterns) {
  WriteHostFile("Page Of Notes.html", "x");
  WriteHostFile("Report Alpha.txt", "x");
  WriteHostFile("Report Beta.txt", "x");
  std::filesystem::create_directories(host_dir() / "My Dir");
  WriteHostFile("My Dir/in.txt", "x");
  EXPECT_EQ("C:\\PAGEOF~1.HTM", Short("C:\\Page Of Notes.html"));
  // Both reports match Report~?.txt: the first entry the search reports
  // is taken, whichever long name it belongs to.
  EXPECT_EQ("C:\\REPORT~1.TXT", Short("C:\\Report Alpha.txt"));
  EXPECT_EQ("C:\\REPORT~1.TXT", Short("C:\\Report Beta.txt"));
  // A short component with a space loses it and is not looked up.
  EXPECT_EQ("", Short("C:\\My Dir\\in.txt"));
}

TEST_F(LayerNames, FullPathByDirChangeEntersTheDirectoryAndComesBack) {
  WriteHostFile("Root File Name.txt", "x");
  std::filesystem::create_directories(host_dir() / "Work");
  ChangeDir(Text("C:\\Work"));
  ASSERT_EQ(0, TakeIoResult());
  EXPECT_EQ("C:\\Long Directory\\README~1.TXT",
            Str(longname::FullPathByDirChange(Text("C:\\Long Directory\\Read Me Now.txt"))));
  EXPECT_EQ("C:\\ROOTFI~1.TXT", Str(longname::FullPathByDirChange(Text("\\Root File Name.txt"))));
  EXPECT_EQ("C:\\Work", CurrentDir(0));
  EXPECT_EQ(0, TakeIoResult());
}

// A directory part, as ExpandPath hands it over (ending in a backslash or a
// colon), is entered itself: its full path, not a search for an empty name.
TEST_F(LayerNames, FullPathByDirChangeOfADirectoryPartIsThatDirectorysFullPath) {
  ChangeDir(Text("C:\\Long Directory"));
  ASSERT_EQ(0, TakeIoResult());
  const std::pair<std::string, std::string> cases[] = {
      {"..\\", "C:\\"},
      {"C:", "C:\\Long Directory\\"},
      {"\\Long Directory\\", "C:\\Long Directory\\"},
      {"C:\\", "C:\\"},
  };
  for (const auto& [dir, full] : cases) {
    EXPECT_EQ(full, Str(longname::FullPathByDirChange(Text(dir)))) << dir;
    EXPECT_EQ("C:\\Long Directory", CurrentDir(0)) << dir;
  }
}

TEST_F(LayerNames, FullPathByDirChangePutsBackTheOtherDrivesDirectoryToo) {
  std::filesystem::create_directories(host_dir() / "Drive D/Other Place");
  std::filesystem::create_directories(host_dir() / "Drive D/Sub");
  WriteHostFile("Drive D/Other Place/Far Away File.txt", "x");
  StartLayer([this](pcsim::MachineSettings& s) {
    s.drives.push_back({'D', (host_dir() / "Drive D").string(), "SUB"});
  });
  EXPECT_EQ("D:\\Other Place\\FARAWA~1.TXT",
            Str(longname::FullPathByDirChange(Text("D:\\Other Place\\Far Away File.txt"))));
  EXPECT_EQ("C:\\", CurrentDir(0));
  EXPECT_EQ("D:\\Sub", CurrentDir(4));
  EXPECT_EQ(0, TakeIoResult());

  // A file that is not found: the empty directory text, a backslash and
  // the empty name.
  EXPECT_EQ("\\", Str(longname::FullPathByDirChange(Text("D:\\Nowhere\\x.txt"))));
  EXPECT_EQ("C:\\", CurrentDir(0));
  EXPECT_EQ("D:\\Sub", CurrentDir(4));
  // A directory of another drive that cannot be entered: its text as
  // written; the failed change had made D: current, and C: is again.
  EXPECT_EQ("D:\\NOWHERE\\", Str(longname::FullPathByDirChange(Text("D:\\Nowhere\\"))));
  EXPECT_EQ("C:\\", CurrentDir(0));
  EXPECT_EQ("D:\\Sub", CurrentDir(4));
}

TEST_F(LayerNames, EachConversionFallsBackOnItsOwnAnswer) {
  StartLayer([](pcsim::MachineSettings& s) { s.unsupported_services = {0x7160}; });
  EXPECT_EQ("C:\\LONGDI~1\\README~1.TXT",
            Str(longname::LongPathName(Text("C:\\Long Directory\\Read Me Now.txt"))));
  EXPECT_EQ(0, CapabilityMask & longname::CapLongName);
  EXPECT_EQ(longname::CapFullName, CapabilityMask & longname::CapFullName);
  EXPECT_EQ(1u, log_.Dos(0x7160).size());

  log_.calls.clear();
  EXPECT_EQ("C:\\LONGDI~1\\README~1.TXT",
            Str(longname::LongPathName(Text("Long Directory\\Read Me Now.txt"))));
  EXPECT_TRUE(log_.Dos(0x7160).empty());
  // FullPathName still asks, once, with CL = 0.
  EXPECT_EQ("C:\\Long Directory\\README~1.TXT",
            Str(longname::FullPathName(Text("C:\\Long Directory\\Read Me Now.txt"))));
  ASSERT_EQ(1u, log_.Dos(0x7160).size());
  EXPECT_EQ(0, log_.Dos(0x7160)[0].in.cx);
  EXPECT_EQ(0, CapabilityMask & longname::CapFullName);
  log_.calls.clear();
  longname::FullPathName(Text("x"));
  EXPECT_TRUE(log_.Dos(0x7160).empty());
}

TEST_F(LayerNames, ParameterZeroIsTheProgramsLongPath) {
  std::filesystem::create_directories(host_dir() / "Program Files");
  WriteHostFile("Program Files/TICKWAVE.EXE", "MZ");
  const auto program_in_program_files = [](pcsim::MachineSettings& s) {
    s.program_path = "C:\\PROGRA~1\\TICKWAVE.EXE";
  };
  StartLayer(program_in_program_files);
  EXPECT_EQ("C:\\Program Files\\TICKWAVE.EXE", Str(ArgString(0)));
  EXPECT_EQ(0, ServiceError);

  StartLayer([&](pcsim::MachineSettings& s) {
    program_in_program_files(s);
    s.unsupported_services = {0x7160};
  });
  EXPECT_EQ("C:\\PROGRA~1\\TICKWAVE.EXE", Str(ArgString(0)));
  EXPECT_EQ("C:\\PROGRA~1\\TICKWAVE.EXE", Str(ArgString(0)));
  EXPECT_EQ(1u, log_.Dos(0x7160).size());

  StartLayer([](pcsim::MachineSettings& s) { s.program_path = "C:\\GONE\\TICKWAVE.EXE"; });
  EXPECT_EQ("C:\\GONE\\TICKWAVE.EXE", Str(ArgString(0)));
  EXPECT_EQ(3, ServiceError);
}

TEST(AliasPattern, KeepsSixCharactersThenATildeAndAQuestionMark) {
  CountedString name = ZeroToCounted("LongDirectory");
  longname::AliasPattern(name);
  EXPECT_EQ("LongDi~?", std::string(name.text, name.length));
}

}  // namespace
