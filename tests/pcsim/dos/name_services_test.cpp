// Services on names: create, open, extended open, delete, attributes and
// rename, against a temporary host directory.
#include <filesystem>

#include "dos_fixture.h"

namespace pcsim::dos {
namespace {

using NameServices = DosTest;

struct OpenCase {
  const char* what;
  const char* name;
  // The access lies in bits 0 to 2 and the sharing mode in bits 4 to 6, so 0x50 asks for sharing
  // mode 5 with read access. Bit 3 belongs to neither and must be clear.
  uint8_t mode;
  Answer answer;  // AX = 5 for success: the lowest free handle
};

// A long host name answers only to its alias: six letters without the spaces, then ~1. The full
// name is cut instead, so "Read Me Now.txt" becomes READMENO.TXT, which is not README~1.TXT, and
// the answer is 2. The same mismatch in a directory component answers 3, as the path itself fails.
TEST_F(NameServices, OpenAnswersAsDos) {
  MakeFile("readme.txt", "hello");
  MakeFile("Read Me Now.txt", "long");
  MakeFile("locked.txt");
  MakeReadOnly("locked.txt");
  MakeDir("Long Directory");
  MakeFile("Long Directory/inner.txt");
  MakeDir("sub");
  const OpenCase cases[] = {
      {"8.3 host name, any case", "README.TXT", 0, {false, 5}},
      {"lower case", "readme.txt", 2, {false, 5}},
      {"long name by its alias", "README~1.TXT", 0, {false, 5}},
      {"spaces skipped, cut to 8.3, then matching nothing", "Read Me Now.txt", 0, Error(2)},
      {"long name without spaces, cut", "ReadMeNow.txt", 0, Error(2)},
      {"a long directory component matches nothing", "Long Directory\\inner.txt", 0, Error(3)},
      {"the directory by its alias", "LONGDI~1\\INNER.TXT", 0, {false, 5}},
      {"forward slashes and dots", "sub/../LONGDI~1/./inner.txt", 0, {false, 5}},
      {"missing file", "missing.txt", 0, Error(2)},
      {"missing directory", "nodir\\readme.txt", 0, Error(3)},
      {"a directory is no file", "sub", 0, Error(5)},
      {"read-only for reading", "locked.txt", 0, {false, 5}},
      {"read-only for writing", "locked.txt", 1, Error(5)},
      {"read-only for both", "locked.txt", 2, Error(5)},
      {"access 3 is invalid", "readme.txt", 3, Error(12)},
      {"access 4 reads", "readme.txt", 4, {false, 5}},
      {"bit 3 is invalid", "readme.txt", 8, Error(12)},
      {"sharing 5 is invalid", "readme.txt", 0x50, Error(12)},
      {"unknown drive", "Q:\\readme.txt", 0, Error(3)},
      {"empty name", "", 0, Error(2)},
      {"a second dot in the file name", "a.b.c", 0, Error(2)},
      {"a second dot in a directory name", "a.b.c\\x", 0, Error(3)},
      {"wildcards name no file", "*.txt", 0, Error(2)},
      {"drive-relative", "c:readme.txt", 0, {false, 5}},
  };
  for (const OpenCase& c : cases) {
    const Answer answer = Open(c.name, c.mode);
    EXPECT_EQ(answer, c.answer) << c.what;
    // The table expects handle 5 from each successful open, so the handle must be free again
    // before the next case; left open, it would make the next success answer 6.
    if (!answer.carry) Close(answer.ax);
  }
}

struct ExtendedOpenCase {
  const char* name;
  // The low digit says what to do with an existing file (1 opens, 2 truncates, 0 fails) and the
  // high digit whether a missing one is created (1) or not (0). So 0x12 truncates OLD.TXT, 0x10
  // refuses it with 80 because it exists, and 0x00 asks for nothing and is an invalid function.
  uint8_t action;
  Answer answer;
  // 1 means opened, 2 created and 3 truncated. The zeros in the failing rows are not compared.
  uint16_t status;  // CX on success
  // Null skips the check, for the cases after which no file should be there to read.
  const char* content_after;
};

TEST_F(NameServices, ExtendedOpenOpensCreatesOrTruncatesByItsAction) {
  const ExtendedOpenCase cases[] = {
      {"old.txt", 0x01, {false, 5}, 1, "old"}, {"old.txt", 0x12, {false, 5}, 3, ""},
      {"old.txt", 0x10, Error(80), 0, "old"},  {"new.txt", 0x10, {false, 5}, 2, ""},
      {"new.txt", 0x01, Error(2), 0, nullptr}, {"nodir\\new.txt", 0x11, Error(3), 0, nullptr},
      {"old.txt", 0x00, Error(1), 0, "old"},
  };
  for (const ExtendedOpenCase& c : cases) {
    // An earlier case may have created the file, and then opening new.txt with action 0x01 would
    // succeed instead of answering 2. The upper-case name is the one under which the service
    // stores it.
    std::filesystem::remove(Host("NEW.TXT"));
    // Action 0x12 leaves the file empty, so its contents are put back before each case.
    MakeFile("old.txt", "old");
    const FarPointer name = Text(c.name);
    ServiceRegisters r{};
    r.ax = 0x6C00;
    r.bx = 0x0002;
    r.dx = c.action;
    // Function 6Ch takes the name at DS:SI, with the access mode in BX and the action in DX,
    // unlike 3Dh, which has the name at DS:DX and the mode in AL.
    r.ds = name.segment;
    r.si = name.offset;
    r = Int21(r);
    EXPECT_EQ(AnswerOf(r), c.answer) << c.name << " " << int(c.action);
    if (!(r.flags & kCarryFlag)) {
      EXPECT_EQ(r.cx, c.status) << c.name << " " << int(c.action);
      Close(r.ax);
    }
    if (c.content_after) {
      // The first letter tells the two files apart: old.txt keeps the host name it was made with,
      // while a created file is found under its upper-case name.
      EXPECT_EQ(Content(c.name[0] == 'o' ? "old.txt" : "NEW.TXT"), c.content_after);
    }
  }
}

TEST_F(NameServices, CreateStoresNewFilesUnderTheirUpperCaseShortName) {
  // The extension is cut to three letters, so "text" becomes TEX; the seven letters of the base
  // name fit as they are.
  EXPECT_EQ(Create("newfile.text"), (Answer{false, 5}));
  EXPECT_TRUE(Exists("NEWFILE.TEX"));
  EXPECT_EQ(Write(5, "abc"), (Answer{false, 3}));
  Close(5);
  EXPECT_EQ(Content("NEWFILE.TEX"), "abc");
}

// Truncation must reach the host file behind the alias. Had the service created a file from the
// name it was given, ALONGF~1.TXT would appear on the host and the long-named file would keep its
// contents.
TEST_F(NameServices, CreateTruncatesAnExistingFileFoundByItsAlias) {
  MakeFile("A long file name.txt", "old contents");
  EXPECT_EQ(Create("ALONGF~1.TXT"), (Answer{false, 5}));
  Close(5);
  EXPECT_EQ(Content("A long file name.txt"), "");
  EXPECT_FALSE(Exists("ALONGF~1.TXT"));
}

TEST_F(NameServices, CreateErrors) {
  MakeFile("locked.txt", "keep");
  MakeReadOnly("locked.txt");
  MakeDir("sub");
  EXPECT_EQ(Create("locked.txt"), Error(5));
  // The refusal has to come before the truncation, or the call would fail and still empty the
  // file.
  EXPECT_EQ(Content("locked.txt"), "keep");
  EXPECT_EQ(Create("sub"), Error(5));
  EXPECT_EQ(Create("nodir\\x.txt"), Error(3));
  // Attribute 0x10 is the directory bit, which a create call cannot give to a file.
  EXPECT_EQ(Create("x.txt", 0x10), Error(5));
}

// The read-only attribute governs later opens, not the handle that the create itself returns. The
// host's write permission is therefore checked only after the data has been written and the handle
// closed.
TEST_F(NameServices, CreateReadOnlyKeepsTheHandleWritable) {
  ASSERT_EQ(Create("ro.txt", 0x01), (Answer{false, 5}));
  EXPECT_EQ(Write(5, "data"), (Answer{false, 4}));
  Close(5);
  EXPECT_FALSE(HostWritable("RO.TXT"));
  EXPECT_EQ(Content("RO.TXT"), "data");
}

// Both bytes are open modes: the high digit is the sharing mode (0 compatibility, 1 deny all, 2
// deny write, 3 deny read, 4 deny none), the low digit the access (0 read, 1 write, 2 both). The
// clash works both ways: 0x42 then 0x20 fails because the new open denies the writing that the
// first handle already has.
struct SharingCase {
  uint8_t first;
  uint8_t second;
  bool allowed;
};

TEST_F(NameServices, SharingModesClashAsShareAnswers) {
  MakeFile("a.txt");
  const SharingCase cases[] = {
      {0x02, 0x02, true},                        // compatibility beside compatibility
      {0x02, 0x40, false},                       // compatibility beside a sharing mode
      {0x40, 0x00, false}, {0x12, 0x40, false},  // deny all
      {0x20, 0x40, true},                        // deny write, then a reader
      {0x20, 0x41, false},                       // deny write, then a writer
      {0x30, 0x40, false},                       // deny read, then a reader
      {0x30, 0x41, true},                        // deny read, then a writer
      {0x42, 0x42, true},                        // deny none beside deny none
      {0x42, 0x20, false},                       // a new deny write beside an existing writer
      {0x40, 0x20, true},                        // a new deny write beside an existing reader
  };
  for (const SharingCase& c : cases) {
    const Answer first = Open("a.txt", c.first);
    ASSERT_FALSE(first.carry);
    const Answer second = Open("a.txt", c.second);
    // The first open still holds handle 5, so an allowed second one gets 6; a refused one answers
    // 32, the sharing violation.
    EXPECT_EQ(second, (c.allowed ? Answer{false, 6} : Error(32)))
        << std::hex << int(c.first) << " then " << int(c.second);
    if (!second.carry) Close(second.ax);
    // A handle left open would take part in the next pair's sharing check and change its answer.
    Close(first.ax);
  }
}

// The names DOS reserves for its devices name the device in every
// directory and with any extension; no host file of that name is made,
// opened or erased, on a writable drive either.
TEST_F(NameServices, DeviceNamesNameTheDevicesOfDos) {
  MakeDir("sub");
  // Function 4400h returns the device information word in DX; bit 7 is set for a character device
  // and clear for a file.
  auto device_information = [&](uint16_t handle) {
    ServiceRegisters r{};
    r.ax = 0x4400;
    r.bx = handle;
    return Int21(r).dx;
  };
  for (const char* device : {"CON", "AUX", "PRN", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4",
                             "LPT1", "LPT2", "LPT3"}) {
    for (const std::string& name :
         {std::string(device), std::string(device) + ".TXT", "SUB\\" + std::string(device) + ".X",
          "sub\\" + std::string(device)}) {
      const Answer create = Create(name);
      ASSERT_FALSE(create.carry) << name;
      EXPECT_NE(device_information(create.ax) & 0x80, 0) << name;  // a character device
      Close(create.ax);
      const Answer open = Open(name, 0x02);
      ASSERT_FALSE(open.carry) << name;
      Close(open.ax);
      EXPECT_EQ(NameCall(0x4100, name), Error(5)) << name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(Host("sub")));
  // The one entry allowed in the root is the directory sub, so a host file made for a device name
  // would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_),
                          std::filesystem::directory_iterator()),
            1);
  // The long-name services reserve them too.
  host_ = HostKind::WindowsDosBox;
  StartMachine();
  for (const char* name : {"clock$", "sub\\Clock$.log", "com4.txt", "LPT3"}) {
    const FarPointer p = Text(name);
    ServiceRegisters r{};
    // 716Ch is the long-name form of the extended open and takes the same registers as 6C00h.
    r.ax = 0x716C;
    r.bx = 0x0002;
    r.dx = 0x12;  // create or truncate
    r.ds = p.segment;
    r.si = p.offset;
    r = Int21(r);
    ASSERT_EQ(r.flags & kCarryFlag, 0) << name;
    EXPECT_NE(device_information(r.ax) & 0x80, 0) << name;
    Close(r.ax);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Host("sub")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_),
                          std::filesystem::directory_iterator()),
            1);
  // Names that only begin like a device are files.
  for (const char* name : {"COM5", "LPT4", "CLOCK", "CONSOLE", "NULL.TXT"}) {
    // These calls do create host files, so they have to follow the checks that count the entries
    // of the root.
    const Answer create = Create(name);
    ASSERT_FALSE(create.carry) << name;
    EXPECT_EQ(device_information(create.ax) & 0x80, 0) << name;
    Close(create.ax);
  }
}

TEST_F(NameServices, DeleteAnswersAsDos) {
  MakeFile("a.txt");
  MakeFile("locked.txt");
  MakeReadOnly("locked.txt");
  MakeDir("sub");
  EXPECT_EQ(NameCall(0x4100, "A.TXT").carry, false);
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_EQ(NameCall(0x4100, "a.txt"), Error(2));
  EXPECT_EQ(NameCall(0x4100, "nodir\\a.txt"), Error(3));
  EXPECT_EQ(NameCall(0x4100, "locked.txt"), Error(5));
  EXPECT_EQ(NameCall(0x4100, "sub"), Error(5));
  // Delete does not expand wildcards: locked.txt would match the pattern, yet the answer is 2
  // (file not found) and not 5.
  EXPECT_EQ(NameCall(0x4100, "*.txt"), Error(2));
  EXPECT_TRUE(Exists("locked.txt"));
}

TEST_F(NameServices, AttributesMapReadOnlyToTheHostsWritePermission) {
  MakeFile("a.txt");
  MakeDir("sub");
  auto get = [&](const std::string& name) {
    const ServiceRegisters r = CallWithName(0x4300, name);
    // The attributes come back in CX but an error code in AX; folding both into an Answer lets one
    // comparison cover either outcome.
    return r.flags & kCarryFlag ? Error(r.ax) : Answer{false, r.cx};
  };
  EXPECT_EQ(get("a.txt"), (Answer{false, 0x20}));
  EXPECT_EQ(get("sub"), (Answer{false, 0x10}));
  EXPECT_EQ(get("missing"), Error(2));
  EXPECT_EQ(get("nodir\\a.txt"), Error(3));
  // 0x27 is 0x01 + 0x02 + 0x04 + 0x20. Only read-only has a counterpart in the host's permissions,
  // so 0x21 is read back.
  EXPECT_FALSE(NameCall(0x4301, "a.txt", 0x27).carry);  // read-only, hidden, system, archive
  EXPECT_FALSE(HostWritable("a.txt"));
  EXPECT_EQ(get("a.txt"), (Answer{false, 0x21}));  // hidden and system are not kept
  EXPECT_EQ(Open("a.txt", 2), Error(5));
  EXPECT_FALSE(NameCall(0x4301, "a.txt", 0x20).carry);
  EXPECT_TRUE(HostWritable("a.txt"));
  EXPECT_EQ(Open("a.txt", 2), (Answer{false, 5}));
  EXPECT_EQ(NameCall(0x4301, "a.txt", 0x10), Error(5));
  EXPECT_EQ(NameCall(0x4301, "missing", 0x20), Error(2));
  // Subfunction 02h neither gets nor sets attributes, hence 1, invalid function.
  EXPECT_EQ(NameCall(0x4302, "a.txt"), Error(1));
}

struct RenameCase {
  const char* what;
  const char* from;
  const char* to;
  Answer answer;
  // For a refused rename this names a file that must still be there, mostly the untouched source.
  const char* host_result;  // what exists on the host afterwards
};

TEST_F(NameServices, RenameAnswersAsDos) {
  const RenameCase cases[] = {
      {"within a directory", "a.txt", "b.txt", {false, 0}, "B.TXT"},
      {"a long new name loses its spaces and is cut to 8.3",
       "a.txt",
       "A Longer Name.text",
       {false, 0},
       "ALONGERN.TEX"},
      {"a long new name without spaces", "a.txt", "LongerName.text", {false, 0}, "LONGERNA.TEX"},
      {"into another directory", "a.txt", "sub\\moved.txt", {false, 0}, "sub/MOVED.TXT"},
      {"a long host name by its alias", "LONGHO~1.TXT", "short.txt", {false, 0}, "SHORT.TXT"},
      {"the target exists", "a.txt", "other.txt", Error(5), "other.txt"},
      {"the target exists, checked before the source", "missing.txt", "other.txt", Error(5),
       "a.txt"},
      {"a device", "a.txt", "NUL", Error(2), "a.txt"},
      {"the source is missing", "missing.txt", "c.txt", Error(2), "a.txt"},
      {"the source directory is missing", "nodir\\a.txt", "c.txt", Error(3), "a.txt"},
      {"the target directory is missing", "a.txt", "nodir\\c.txt", Error(3), "a.txt"},
      {"another drive", "a.txt", "Q:\\c.txt", Error(3), "a.txt"},
      {"a directory", "sub", "newsub", {false, 0}, "NEWSUB"},
  };
  for (const RenameCase& c : cases) {
    // The drive's root stays the directory the run started with.
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      // Each case needs the whole tree anew, since a successful rename takes away the source or
      // the directory sub that other cases use.
      std::filesystem::remove_all(entry.path());
    }
    std::filesystem::create_directories(root_ + "/sub");
    MakeFile("a.txt");
    MakeFile("other.txt");
    MakeFile("Long host name.txt");
    const FarPointer to = Text(c.to);
    ServiceRegisters r = [&] {
      const FarPointer from = Text(c.from);
      ServiceRegisters regs{};
      regs.ax = 0x5600;
      regs.ds = from.segment;
      regs.dx = from.offset;
      // The new name goes in ES:DI, beside the old one in DS:DX.
      regs.es = to.segment;
      regs.di = to.offset;
      return Int21(regs);
    }();
    const Answer answer = AnswerOf(r);
    EXPECT_EQ(answer.carry, c.answer.carry) << c.what;
    // AX is compared only for errors; the 0 in the successful rows is a filler.
    if (c.answer.carry) {
      EXPECT_EQ(answer.ax, c.answer.ax) << c.what;
    }
    EXPECT_TRUE(Exists(c.host_result)) << c.what;
  }
}

TEST_F(NameServices, RenameAcrossDrivesIsRefused) {
  const test_support::TempDirectory drive_d("tw_dos_test_d_");
  // The drive list has to be set before the machine starts. With D: mapped, the answer is 17 (not
  // the same device), whereas the unmapped Q: in the table above answers 3.
  extra_drives_ = {{'D', drive_d.path(), ""}};
  StartMachine();
  MakeFile("a.txt");
  const FarPointer from = Text("C:\\a.txt");
  const FarPointer to = Text("D:\\a.txt");
  ServiceRegisters r{};
  r.ax = 0x5600;
  r.ds = from.segment;
  r.dx = from.offset;
  r.es = to.segment;
  r.di = to.offset;
  EXPECT_EQ(AnswerOf(Int21(r)), Error(17));
}

}  // namespace
}  // namespace pcsim::dos
