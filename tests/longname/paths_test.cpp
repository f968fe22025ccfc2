// Path expansion, splitting and search on a long-name host, and their
// plain ways once the host answers that a service is not supported.
#include "program/longname/paths.h"

#include <filesystem>
#include <string>

#include "layer_fixture.h"
#include "program/longname/path_names.h"

namespace {

using longname::CapabilityMask;
using longname::ExpandPath;
using longname::SplitPath;

class LayerPaths : public LayerTest {
 protected:
  void MakeHostDir(const std::string& name) {
    std::filesystem::create_directories(host_dir() / name);
  }
  std::string Expanded(const std::string& name) { return Str(ExpandPath(Text(name))); }
  std::string Found(const std::string& name, const std::string& list) {
    return Str(::SearchPath(Text(name), Text(list)));
  }
};

struct SplitCase {
  std::string path, dir, name, ext;
};

TEST_F(LayerPaths, SplitPathKnowsNoShortNameLimits) {
  const SplitCase cases[] = {
      {"C:\\My.Dir\\Read.Me.Later", "C:\\My.Dir\\", "Read.Me", ".Later"},
      {"C:\\My.Dir\\README", "C:\\My.Dir\\", "README", ""},
      {".profile", "", "", ".profile"},
      {"C:", "C:", "", ""},
      {"C:\\Long Directory\\Read Me Now.txt", "C:\\Long Directory\\", "Read Me Now", ".txt"},
      {"D:name.", "D:", "name", "."},
      {"", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    CountedString dir{}, name{}, ext{};
    SplitPath(Text(c.path), dir, name, ext);
    EXPECT_EQ(c.dir, Str(dir)) << c.path;
    EXPECT_EQ(c.name, Str(name)) << c.path;
    EXPECT_EQ(c.ext, Str(ext)) << c.path;
  }
  // The path may also be one of the outputs.
  CountedString path = Text("C:\\Dir\\a.b"), name{}, ext{};
  SplitPath(path, path, name, ext);
  EXPECT_EQ("C:\\Dir\\", Str(path));
  EXPECT_EQ("a", Str(name));
}

TEST_F(LayerPaths, WithoutTheLayerSplitPathIsTheRunTimesCutTo8And3) {
  Restart({});  // a plain host: the layer is not installed
  longname::LayerStartup();
  CountedString dir{}, name{}, ext{};
  SplitPath(Text("C:\\My.Dir\\Read Me Now.Later"), dir, name, ext);
  EXPECT_EQ("C:\\My.Dir\\", Str(dir));
  EXPECT_EQ("Read Me ", Str(name));
  EXPECT_EQ(".Lat", Str(ext));
}

TEST_F(LayerPaths, ExpandPathTakesTheDirectoryFromTheLongNameServices) {
  MakeHostDir("Long Directory");
  EXPECT_EQ("C:\\Read Me.txt", Expanded("Read Me.txt"));  // one backslash at the root
  ChangeDir(Text("C:\\Long Directory"));
  ASSERT_EQ(0, TakeIoResult());
  EXPECT_EQ("C:\\Long Directory\\Read Me.txt", Expanded("Read Me.txt"));
  EXPECT_EQ("C:\\Long Directory\\", Expanded(""));
  // A name with a directory part: the host's full path of that part (as
  // the host spells it), a backslash, then the name part as written.
  log_.calls.clear();
  EXPECT_EQ("C:\\LONGDI~1\\FILE", Expanded("C:FILE"));
  ASSERT_EQ(1u, log_.Dos(0x7160).size());
  EXPECT_EQ(0, log_.Dos(0x7160)[0].in.cx);
  EXPECT_EQ("C:\\LONG DIRECTORY\\..", Expanded("C:\\Long Directory\\.."));
  // A directory part the host cannot expand is used as written.
  EXPECT_EQ("Q:\\Nowhere\\x.txt", Expanded("Q:\\Nowhere\\x.txt"));
  EXPECT_NE(0, ServiceError);
  EXPECT_EQ(longname::CapExpandPath, CapabilityMask & longname::CapExpandPath);
}

TEST_F(LayerPaths, ExpandPathIsPlainForGoodOnceTheCurrentDirectoryIsNotSupported) {
  MakeHostDir("Long Directory");
  StartLayer([](pcsim::MachineSettings& s) {
    s.unsupported_services = {0x7147};
    s.drives[0].current_dir = "LONGDI~1";
  });
  EXPECT_EQ("C:\\LONGDI~1\\READ ME.TXT", Expanded("Read Me.txt"));
  EXPECT_EQ(0, CapabilityMask & longname::CapExpandPath);
  EXPECT_EQ(longname::CapFullName, CapabilityMask & longname::CapFullName);
  log_.calls.clear();
  EXPECT_EQ("C:\\LONGDI~1\\X", Expanded("C:x"));
  EXPECT_EQ(0u, log_.LongNameCalls());
}

// The full-name service's "not supported" is read as it comes, before the
// fallback's own calls: the first expansion with a directory part gives up
// the layer's way and is the run-time's, with the drive and directory.
TEST_F(LayerPaths, WithoutTheFullNameServiceTheExpansionStillGivesTheFullPath) {
  MakeHostDir("Sub Directory");
  struct Case {
    std::string name, expanded;
    bool layer_keeps_expanding;
  } cases[] = {
      {"..\\Top Level Name.txt", "C:\\TOP LEVEL NAME.TXT", false},
      {"C:Relative Name.txt", "C:\\SUBDIR~1\\RELATIVE NAME.TXT", false},
      {"Plain Name.txt", "C:\\Sub Directory\\Plain Name.txt", true},  // no 7160h asked
  };
  for (const Case& c : cases) {
    StartLayer([](pcsim::MachineSettings& s) {
      s.unsupported_services = {0x7160};
      s.drives[0].current_dir = "SUBDIR~1";
    });
    EXPECT_EQ(c.expanded, Expanded(c.name)) << c.name;
    const uint16_t lost =
        c.layer_keeps_expanding ? 0 : longname::CapExpandPath | longname::CapFullName;
    EXPECT_EQ(0x00FF & ~lost, CapabilityMask) << c.name;
  }
  // With the long path of parameter 0 gone too, the mask is 002Fh.
  Expanded("..\\x");
  ::ArgString(0);
  EXPECT_EQ(0x002F, CapabilityMask);

  // The full-name service given up before (by a direct FullPathName): the
  // expansion keeps the layer's way, the directory part found by entering it.
  StartLayer([](pcsim::MachineSettings& s) {
    s.unsupported_services = {0x7160};
    s.drives[0].current_dir = "SUBDIR~1";
  });
  longname::FullPathName(Text("x"));
  EXPECT_EQ("C:\\Top Level Name.txt", Expanded("..\\Top Level Name.txt"));
  EXPECT_EQ("C:\\Sub Directory\\Relative Name.txt", Expanded("C:Relative Name.txt"));
  EXPECT_EQ(longname::CapExpandPath, CapabilityMask & longname::CapExpandPath);
}

TEST_F(LayerPaths, SearchPathTriesTheNameAloneThenEachListEntry) {
  MakeHostDir("Long Directory");
  MakeHostDir("Bin");
  MakeHostDir("Work");
  WriteHostFile("Long Directory/Read Me.txt", "x");
  WriteHostFile("Bin/tool.com", "x");
  WriteHostFile("root only.txt", "x");
  WriteHostFile("Work/here.txt", "x");
  MakeHostDir("Work/Bin");  // a directory of the name is no match
  ChangeDir(Text("C:\\Work"));
  ASSERT_EQ(0, TakeIoResult());
  struct Case {
    std::string name, list, found;
  } cases[] = {
      {"here.txt", "C:\\Bin", "here.txt"},
      {"root only.txt", ";C:\\Bin", "\\root only.txt"},
      {"tool.com", ";C:\\Bin", "C:\\Bin\\tool.com"},
      {"tool.com", "C:\\Bin\\", "C:\\Bin\\tool.com"},
      {"tool.com", "C:\\Nothing;;C:\\Bin;", "C:\\Bin\\tool.com"},
      {"Read Me.txt", "C:\\Bin;C:\\Long Directory", "C:\\Long Directory\\Read Me.txt"},
      {"here.txt", "C:", "here.txt"},
      {"Bin", "C:\\;C:", ""},
      {"missing.txt", ";C:\\Bin", ""},
  };
  for (const Case& c : cases) {
    ServiceError = 7;
    EXPECT_EQ(c.found, Found(c.name, c.list)) << c.name << " in " << c.list;
    EXPECT_EQ(0, ServiceError) << c.name;
  }
  EXPECT_TRUE(Redirected(RuntimeSlot::SearchPath));
}

TEST_F(LayerPaths, AListEntryEndingInAColonGetsNoBackslash) {
  MakeHostDir("Drive D");
  WriteHostFile("Drive D/On D.txt", "x");
  StartLayer([this](pcsim::MachineSettings& s) {
    s.drives.push_back({'D', (host_dir() / "Drive D").string(), ""});
  });
  EXPECT_EQ("D:On D.txt", Found("On D.txt", "C:\\;D:"));
}

// A host that hands 7143h back unchanged (AX still 7143h) for a candidate
// that is a directory cannot tell a match from none: the search is the
// run-time's, within the same call.
TEST_F(LayerPaths, AnAttributeRequestHandedBackUnchangedMakesTheSearchTheRunTimes) {
  MakeHostDir("Bin");
  WriteHostFile("Bin/tool.com", "x");
  int handed_back = 0;
  machine().SetInterruptStandIn([&](uint8_t number, ServiceRegisters& regs) {
    if (number != 0x21 || regs.ax != 0x7143 || handed_back > 0) return false;
    ++handed_back;
    regs.cx = 0x10;  // a directory, the request left in AX
    return true;
  });
  EXPECT_EQ("C:\\BIN\\tool.com", Found("tool.com", "C:\\BIN"));
  machine().SetInterruptStandIn({});
  EXPECT_EQ(1, handed_back);
  EXPECT_FALSE(Redirected(RuntimeSlot::SearchPath));
  EXPECT_FALSE(log_.Dos(0x4300).empty());
}

TEST_F(LayerPaths, WithoutTheAttributeServiceTheSearchIsTheRunTimesWithinTheSameCall) {
  StartLayer([](pcsim::MachineSettings& s) { s.unsupported_services = {0x7143}; });
  MakeHostDir("Bin");
  WriteHostFile("Bin/tool.com", "x");
  EXPECT_EQ("C:\\BIN\\tool.com", Found("tool.com", "C:\\BIN"));
  EXPECT_FALSE(Redirected(RuntimeSlot::SearchPath));
  EXPECT_EQ(1u, log_.Dos(0x7143).size());
  EXPECT_FALSE(log_.Dos(0x4300).empty());
  log_.calls.clear();
  EXPECT_EQ("", Found("missing.com", "C:\\BIN"));
  EXPECT_EQ(0u, log_.LongNameCalls());
}

}  // namespace
