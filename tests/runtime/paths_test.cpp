// The run-time's path routines: FindFirstMatch, ProgramPath, the plain
// expansion and split, and its own SearchPath.
#include <filesystem>

#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "runtime_fixture.h"

namespace {

class Paths : public RuntimeMachineTest {};

TEST_F(Paths, FindFirstMatchGivesTheShortNameOrTheDosCode) {
  WriteHostFile("SUB/README.TXT", "x");
  WriteHostFile("Long File Name.text", "x");
  // 0x3F sets all six attribute bits, among them 0x10 for directories, so entries of every kind
  // can match.
  const CountedString found = FindFirstMatch(Text("SUB\\*.TXT"), 0x3F);
  EXPECT_EQ(0, ServiceError);
  EXPECT_EQ("README.TXT", Str(found));
  // The pattern is matched against the short name: the first six letters without the spaces, then
  // ~1, then the extension cut to three letters.
  EXPECT_EQ("LONGFI~1.TEX", Str(FindFirstMatch(Text("LongFi~?.tex"), 0x3F)));
  EXPECT_EQ("SUB", Str(FindFirstMatch(Text("S*"), 0x3F)));
  EXPECT_EQ("", Str(FindFirstMatch(Text("S*"), 0x00))) << "directories need their bit";
  EXPECT_NE(0, ServiceError);
  EXPECT_EQ("", Str(FindFirstMatch(Text("NONE\\*.*"), 0x3F)));
  EXPECT_EQ(3, ServiceError);
}

TEST_F(Paths, FindFirstMatchLeavesTheCommandTailAlone) {
  Restart([](pcsim::MachineSettings& s) { s.command_tail = " keep.txt s"; });
  WriteHostFile("A.TXT", "x");
  // By default DOS puts search results at offset 0x80 of the program prefix, where the command
  // tail also lies, so a search using that area would overwrite the parameters read below.
  FindFirstMatch(Text("*.TXT"), 0x3F);
  EXPECT_EQ("keep.txt", Str(ArgString(1)));
  EXPECT_EQ("s", Str(ArgString(2)));
}

struct ExpandCase {
  const char* name;
  const char* expanded;
};

TEST_F(Paths, PlainExpandPathInASubdirectory) {
  std::filesystem::create_directories(host_dir() / "WORK" / "DEEP");
  ChangeDir(Text("WORK"));
  ASSERT_EQ(0, TakeIoResult());
  // A ".." at the root has nothing left to remove: in "c:\a\..\..\b" the first one takes away a
  // and the second changes nothing, leaving "C:\B".
  const ExpandCase cases[] = {
      {"file.txt", "C:\\WORK\\FILE.TXT"},
      {"deep\\x.c", "C:\\WORK\\DEEP\\X.C"},
      {"\\top.txt", "C:\\TOP.TXT"},
      {"..\\up.txt", "C:\\UP.TXT"},
      {".\\same.txt", "C:\\WORK\\SAME.TXT"},
      {"c:\\a\\..\\..\\b", "C:\\B"},
      {"c:x", "C:\\WORK\\X"},
      {"c:\\", "C:\\"},
      {"c:\\..", "C:\\"},
      {"", "C:\\WORK\\"},
  };
  for (const ExpandCase& c : cases)
    EXPECT_EQ(c.expanded, Str(PlainExpandPath(Text(c.name)))) << c.name;
}

struct SplitCase {
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(PlainSplitPath, CutsTheShortNameLimits) {
  // The name is cut to 8 characters and the extension to 4 with its dot. The extension starts at
  // the first dot of the last component, so "a.b.c" gives "a" and ".b.c", and the dot in "My.Dir"
  // does not count.
  const SplitCase cases[] = {
      {"C:\\DIR\\NAME.EXT", "C:\\DIR\\", "NAME", ".EXT"},
      {"C:\\My.Dir\\README", "C:\\My.Dir\\", "README", ""},
      {"C:", "C:", "", ""},
      {"verylongname.text", "", "verylong", ".tex"},
      {"a.b.c", "", "a", ".b.c"},
      {".profile", "", "", ".pro"},
  };
  for (const SplitCase& c : cases) {
    CountedString dir{}, name{}, ext{};
    PlainSplitPath(ZeroToCounted(c.path), dir, name, ext);
    EXPECT_EQ(c.dir, std::string(dir.text, dir.length)) << c.path;
    EXPECT_EQ(c.name, std::string(name.text, name.length)) << c.path;
    EXPECT_EQ(c.ext, std::string(ext.text, ext.length)) << c.path;
  }
  CountedString dir{}, name{}, ext{};
  // The directory part is 3 + 80 + 1 = 84 characters long and is cut to 67.
  PlainSplitPath(ZeroToCounted(("C:\\" + std::string(80, 'd') + "\\f").c_str()), dir, name, ext);
  EXPECT_EQ(67, dir.length);
}

TEST_F(Paths, SearchPathTriesTheNameThenEachListEntry) {
  WriteHostFile("BIN/TOOL.EXE", "x");
  WriteHostFile("HERE.TXT", "x");
  WriteHostFile("ROOT.TXT", "x");
  std::filesystem::create_directories(host_dir() / "BIN" / "ADIR");
  std::filesystem::create_directories(host_dir() / "SUB");
  // Moving into SUB keeps the root files out of reach of a bare name, so ROOT.TXT has to be found
  // through the list.
  ChangeDir(Text("SUB"));
  struct Case {
    const char* name;
    const char* list;
    const char* found;
  };
  // The name is tried as given first, so "..\HERE.TXT" comes back unchanged. A backslash is added
  // to an entry that lacks one, the empty entry in "C:\BIN;;" leads to the root, and a directory
  // such as ADIR does not count as found.
  const Case cases[] = {
      {"TOOL.EXE", "C:\\NONE;C:\\BIN", "C:\\BIN\\TOOL.EXE"},
      {"TOOL.EXE", "C:\\BIN\\", "C:\\BIN\\TOOL.EXE"},
      {"TOOL.EXE", "C:\\NONE;", ""},
      {"..\\HERE.TXT", "C:\\BIN", "..\\HERE.TXT"},
      {"ROOT.TXT", "C:\\BIN;;", "\\ROOT.TXT"},
      {"ADIR", "C:\\BIN", ""},
      {"TOOL.EXE", "C:", ""},
  };
  for (const Case& c : cases) {
    // The word starts at 9, so the 0 below shows that SearchPath clears it, even when nothing is
    // found.
    ServiceError = 9;
    EXPECT_EQ(c.found, Str(SearchPath(Text(c.name), Text(c.list)))) << c.name << " in " << c.list;
    EXPECT_EQ(0, ServiceError);
  }
}

}  // namespace
