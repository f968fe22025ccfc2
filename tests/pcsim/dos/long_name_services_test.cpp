// The long-name services (71xxh) of the Windows host kind, against a
// temporary host directory.
#include <sys/stat.h>

#include <cstring>

#include "dos_fixture.h"

namespace pcsim::dos {
namespace {

// Runs each test with a machine of the Windows host kind. The helpers load the registers of one
// service, call Int21 and hand back either all registers or the carry and AX as an Answer. A test
// that changes host_, unsupported_ or c_writable_ calls StartMachine again afterwards, so that a
// machine is started with the new setting.
class LongNames : public DosTest {
 protected:
  // The base set-up comes first because it prepares what StartMachine and the file helpers work
  // on; host_ has to be changed before the machine starts.
  void SetUp() override {
    DosTest::SetUp();
    host_ = HostKind::WindowsDosBox;
    StartMachine();
  }

  // 716Ch: BX open flags, DX action, CX attributes of a new file, DI alias hint.
  ServiceRegisters LongOpen(const std::string& name, uint16_t bx, uint16_t dx, uint16_t cx = 0,
                            uint16_t di = 0) {
    // This service takes its name in DS:SI, unlike most of the others here, which take it in
    // DS:DX; hence a helper apart from LongNameCall.
    const FarPointer p = Text(name);
    ServiceRegisters r{};
    r.ax = 0x716C;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.di = di;
    r.ds = p.segment;
    r.si = p.offset;
    return Int21(r);
  }
  // For tests that care about the answer and not the handle. The handle is closed at once, so
  // calls in a row can all expect 5, the lowest free one; a file that was created or cut stays so.
  // The answer comes from the registers saved before the close and still holds the handle number.
  Answer LongOpenAnswer(const std::string& name, uint16_t bx, uint16_t dx) {
    const ServiceRegisters r = LongOpen(name, bx, dx);
    if ((r.flags & kCarryFlag) == 0) Close(r.ax);
    return AnswerOf(r);
  }
  // AX = ax, BX = bx, CX = cx, DI = di, SI = si, DS:DX = the name.
  ServiceRegisters LongNameCall(uint16_t ax, const std::string& name, uint16_t bx = 0,
                                uint16_t cx = 0, uint16_t di = 0, uint16_t si = 0) {
    const FarPointer p = Text(name);
    ServiceRegisters r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.di = di;
    r.si = si;
    r.ds = p.segment;
    r.dx = p.offset;
    return Int21(r);
  }
  // Leaves DI and SI at 0 and drops the other result registers. Where a result comes back in CX,
  // DX or DI, call LongNameCall.
  Answer LongNameAnswer(uint16_t ax, const std::string& name, uint16_t bx = 0, uint16_t cx = 0) {
    return AnswerOf(LongNameCall(ax, name, bx, cx));
  }
  // 7160h with CL = form: the answer's text, or "error N" (and then the
  // buffer, filled with 'x' before the call, must be as it was).
  std::string PathName(const std::string& name, uint8_t form) {
    // Name and answer lie in separate guest buffers, so the answer cannot overwrite the name it is
    // made from.
    const FarPointer in = Text(name);
    FarPointer out;
    std::vector<char>& buffer = Buffer(261, out);
    std::memset(buffer.data(), 'x', buffer.size());
    ServiceRegisters r{};
    r.ax = 0x7160;
    // CL gets the form and CH becomes 0.
    r.cx = form;
    r.ds = in.segment;
    r.si = in.offset;
    r.es = out.segment;
    r.di = out.offset;
    r = Int21(r);
    if (r.flags & kCarryFlag) {
      // One changed byte is enough to add the suffix, so a test that expects plain "error 3" fails
      // if the service wrote part of a path before it gave up.
      const bool untouched =
          std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == 'x'; });
      return "error " + std::to_string(r.ax) + (untouched ? "" : " (buffer written)");
    }
    return std::string(buffer.data());
  }
  // Both names must stay in guest memory together: the old one goes in DS:DX, the new one in
  // ES:DI.
  Answer LongRename(const std::string& from, const std::string& to) {
    const FarPointer old_name = Text(from);
    const FarPointer new_name = Text(to);
    ServiceRegisters r{};
    r.ax = 0x7156;
    r.ds = old_name.segment;
    r.dx = old_name.offset;
    r.es = new_name.segment;
    r.di = new_name.offset;
    return AnswerOf(Int21(r));
  }
  // The same helper as for service 47h, with the long-name service and a larger buffer. Drive 0 is
  // the current drive and 3 is C; a failure comes back as the text "error N".
  std::string LongCurrentDir(uint8_t drive = 0) { return CurrentDir(drive, 0x7147, 261); }
};

// Carry with AX = 7100h tells a program that the service does not exist, so that it can fall back
// to the short-name call. An ordinary error such as 1 or 2 would say that the service ran and
// failed.
constexpr Answer kNotSupported = {true, 0x7100};

// Three ways to the same answer: a service that the Windows kind does not offer, one listed in
// unsupported_, and every long-name service tried on plain DOS.
TEST_F(LongNames, NotSupportedOnPlainDosForListedServicesAndForTheOthers) {
  MakeFile("Read Me Now.txt", "long");
  EXPECT_EQ(LongOpenAnswer("Read Me Now.txt", 0x0020, 0x0001), (Answer{false, 5}));
  EXPECT_EQ(LongNameAnswer(0x714E, "*.*"), kNotSupported);  // find first is not offered
  EXPECT_EQ(LongNameAnswer(0x71A0, "C:\\"), kNotSupported);
  EXPECT_EQ(LongNameAnswer(0x7100, ""), kNotSupported);

  // The entries are full AX values. A listed service is refused although the host kind offers it;
  // the file must outlive the refused delete.
  unsupported_ = {0x716C, 0x7141};
  StartMachine();
  EXPECT_EQ(LongOpenAnswer("Read Me Now.txt", 0x0020, 0x0001), kNotSupported);
  EXPECT_EQ(LongNameAnswer(0x7141, "Read Me Now.txt"), kNotSupported);
  EXPECT_TRUE(Exists("Read Me Now.txt"));
  EXPECT_EQ(LongNameAnswer(0x7143, "Read Me Now.txt", 0).carry, false);  // not listed

  // The list is emptied first, so that the refusals below can come only from the host kind.
  unsupported_ = {};
  host_ = HostKind::PlainDos;
  StartMachine();
  // One call shape serves for all of these, though 716Ch, for one, takes its name in DS:SI: the
  // refusal must not depend on the other registers.
  for (uint16_t ax :
       {0x7139, 0x713A, 0x713B, 0x7141, 0x7143, 0x7147, 0x7156, 0x7160, 0x716C, 0x71A6, 0x71A7}) {
    EXPECT_EQ(LongNameAnswer(ax, "Read Me Now.txt"), kNotSupported) << std::hex << ax;
  }
}

// One open and its expected result. Rows that expect an error carry 0 in action_taken, which is
// not compared.
struct LongOpenCase {
  const char* what;
  const char* name;
  uint16_t bx;
  uint16_t dx;
  Answer answer;          // AX = 5 for success: the lowest free handle
  uint16_t action_taken;  // CX on success
};

// The rows share one directory and run in order; the file made by "create new, missing" is looked
// for after the loop.
TEST_F(LongNames, ExtendedOpenByLongNameAnswersItsActions) {
  MakeFile("Read Me Now.txt", "long");
  MakeDir("Long Directory");
  MakeFile("Long Directory/Inner File.txt", "inner");
  MakeFile("locked file.txt");
  MakeReadOnly("locked file.txt");
  // In BX the low bits are the access (0 read, 2 both) and the next digit the sharing (1 deny all,
  // 2 deny write). In DX, 01h opens an existing file, 02h cuts it and 10h creates a missing one,
  // so 0011h opens or creates. CX answers 1 for opened, 2 for created, 3 for cut. The two rows on
  // the locked file fix the order of checks: "create new" finds the name taken (80) before write
  // access is considered (5).
  const LongOpenCase cases[] = {
      {"long name", "Read Me Now.txt", 0x0020, 0x0001, {false, 5}, 1},
      {"another case", "READ me now.TXT", 0x0012, 0x0001, {false, 5}, 1},
      {"its alias", "readme~1.txt", 0x0020, 0x0001, {false, 5}, 1},
      {"trailing spaces dropped", "Read Me Now.txt   ", 0x0020, 0x0001, {false, 5}, 1},
      {"long directory", "C:\\Long Directory\\Inner File.txt", 0x0020, 0x0001, {false, 5}, 1},
      {"alias hint accepted", "Read Me Now.txt", 0x0420, 0x0001, {false, 5}, 1},
      {"create new, existing", "Read Me Now.txt", 0x0012, 0x0010, Error(80), 0},
      {"create new, missing", "Brand New File.text", 0x0012, 0x0010, {false, 5}, 2},
      {"open, missing", "No Such File.txt", 0x0020, 0x0001, Error(2), 0},
      {"missing directory", "No Such Dir\\x.txt", 0x0012, 0x0011, Error(3), 0},
      {"a directory is no file", "Long Directory", 0x0020, 0x0001, Error(5), 0},
      {"read-only for writing", "locked file.txt", 0x0012, 0x0001, Error(5), 0},
      {"create new, existing read-only", "locked file.txt", 0x0012, 0x0010, Error(80), 0},
      {"wildcards name no file", "*.txt", 0x0020, 0x0001, Error(2), 0},
      {"a character no name holds", "a|b.txt", 0x0020, 0x0011, Error(3), 0},
      {"access 3 is invalid", "Read Me Now.txt", 0x0003, 0x0001, Error(12), 0},
      {"action 0 is invalid", "Read Me Now.txt", 0x0020, 0x0000, Error(1), 0},
      {"unknown drive", "Q:\\Read Me Now.txt", 0x0020, 0x0001, Error(3), 0},
  };
  for (const LongOpenCase& c : cases) {
    const ServiceRegisters r = LongOpen(c.name, c.bx, c.dx);
    EXPECT_EQ(AnswerOf(r), c.answer) << c.what;
    // CX holds the action only after success, and only then is there a handle to close. Left open,
    // it would make the next row answer 6.
    if ((r.flags & kCarryFlag) == 0) {
      EXPECT_EQ(r.cx, c.action_taken) << c.what;
      Close(r.ax);
    }
  }
  EXPECT_TRUE(Exists("Brand New File.text"));  // stored under the name as given
  // Action 0012h cuts an existing file or creates a missing one. CX = 3 and the empty content show
  // that the name in another case reached the existing file.
  const ServiceRegisters truncate = LongOpen("read me now.txt", 0x0012, 0x0012);
  EXPECT_EQ(truncate.cx, 3);
  Close(truncate.ax);
  EXPECT_EQ(Content("Read Me Now.txt"), "");
  EXPECT_EQ(LongOpenAnswer("Read Me Now.txt", 0x0012, 0x0010), Error(80));  // "create new" is 80
}

TEST_F(LongNames, ExtendedOpenReadsAndWritesThroughTheHandle) {
  MakeFile("Read Me Now.txt", "long");
  const ServiceRegisters r = LongOpen("read me now.txt", 0x0012, 0x0001);
  // The calls below use AX as a handle; after a failure it would be an error code.
  ASSERT_FALSE(r.flags & kCarryFlag);
  EXPECT_EQ(Read(r.ax, 10), "long");
  // The read asked for 10 bytes, got 4 and left the position at the end, so the write appends:
  // "long" becomes "longer".
  EXPECT_FALSE(Write(r.ax, "er").carry);
  Close(r.ax);
  EXPECT_EQ(Content("Read Me Now.txt"), "longer");
}

// The first handle stays open throughout, so its sharing mode is weighed against every later open
// until it is closed.
TEST_F(LongNames, ADenyWriteOpenRefusesASecondOpenForWriting) {
  MakeFile("Shared File.txt", "shared");
  const ServiceRegisters first = LongOpen("Shared File.txt", 0x0020, 0x0001);  // read, deny write
  ASSERT_FALSE(first.flags & kCarryFlag);
  // 0041h is deny none (40h) plus write (1). The second open forbids nothing itself; it fails
  // because the first one denies writing.
  EXPECT_EQ(LongOpenAnswer("Shared File.txt", 0x0041, 0x0001), Error(32));  // write, deny none
  EXPECT_EQ(LongOpenAnswer("Shared File.txt", 0x0042, 0x0001), Error(32));  // both
  // Reading is compatible with the first open. The handle is 6 because 5 is still held.
  EXPECT_EQ(LongOpenAnswer("Shared File.txt", 0x0040, 0x0001), (Answer{false, 6}));  // read
  EXPECT_EQ(Open("SHARED~1.TXT", 0x01), Error(32));  // the plain open sees the same file
  // Closing lifts the denial and frees handle 5, so the same write open now succeeds with that
  // number.
  Close(first.ax);
  EXPECT_EQ(LongOpenAnswer("Shared File.txt", 0x0041, 0x0001), (Answer{false, 5}));
}

// Needs a host file system that tells case apart and takes these characters in names. The long
// name fails in each case, but the alias still opens the file.
TEST_F(LongNames, HostNamesThatCannotBeLongNamesAreReachedByTheirAliasesOnly) {
  MakeFile("Report One.txt", "first");
  MakeFile("report one.txt", "second");  // differs only in case
  MakeFile("what?.txt", "question");
  MakeFile("a<b>.txt", "angles");
  MakeFile(std::string("bell\x07.txt"), "control");
  // Exact spelling does not help: with two names alike but for case, neither is chosen, and both
  // answer "not found". Creating the name answers 5 because it would clash with them.
  EXPECT_EQ(LongOpenAnswer("Report One.txt", 0x0020, 0x0001), Error(2));
  EXPECT_EQ(LongOpenAnswer("report one.txt", 0x0020, 0x0001), Error(2));
  // Neither may be made anew by that name either.
  EXPECT_EQ(LongOpenAnswer("REPORT ONE.TXT", 0x0012, 0x0010), Error(5));
  // A question mark is a wildcard and so names no file (2); angle brackets are characters no name
  // may hold (3).
  EXPECT_EQ(LongOpenAnswer("what?.txt", 0x0020, 0x0001), Error(2));
  EXPECT_EQ(LongOpenAnswer("a<b>.txt", 0x0020, 0x0001), Error(3));
  struct AliasCase {
    const char* alias;
    const char* content;
  };
  // The content proves which file an alias reached, above all for the twins, whose aliases differ
  // only in the number. Characters that a short name cannot hold are left out: "a<b>" gives AB~1.
  for (const AliasCase& c :
       {AliasCase{"REPORT~1.TXT", "first"}, AliasCase{"report~2.txt", "second"},
        AliasCase{"WHAT~1.TXT", "question"}, AliasCase{"AB~1.TXT", "angles"},
        AliasCase{"BELL~1.TXT", "control"}}) {
    const ServiceRegisters r = LongOpen(c.alias, 0x0020, 0x0001);
    ASSERT_FALSE(r.flags & kCarryFlag) << c.alias;
    EXPECT_EQ(Read(r.ax, 20), c.content) << c.alias;
    Close(r.ax);
  }
  // The long form has to be a path that opens the file again. The host name would not, so the
  // alias stands in for it.
  EXPECT_EQ(PathName("report~2.txt", 2), "C:\\REPORT~2.TXT");  // its long path is its alias
}

TEST_F(LongNames, AttributesAndWriteTimeByLongName) {
  MakeFile("Read Me Now.txt", "twelve bytes");
  MakeDir("Long Directory");
  // Attribute bits come back in CX: 20h archive, 10h directory, 01h read-only.
  EXPECT_EQ(LongNameCall(0x7143, "read me now.txt", 0).cx, 0x20);
  EXPECT_EQ(LongNameCall(0x7143, "Long Directory", 0).cx, 0x10);
  // 21h is archive plus read-only. Read-only must reach the host as a lost write permission, and
  // make the open for writing below fail with 5; setting 20h undoes both.
  EXPECT_FALSE(LongNameAnswer(0x7143, "Read Me Now.txt", 1, 0x21).carry);
  EXPECT_FALSE(HostWritable("Read Me Now.txt"));
  EXPECT_EQ(LongNameCall(0x7143, "Read Me Now.txt", 0).cx, 0x21);
  EXPECT_EQ(LongOpenAnswer("Read Me Now.txt", 0x0012, 0x0001), Error(5));
  EXPECT_FALSE(LongNameAnswer(0x7143, "Read Me Now.txt", 1, 0x20).carry);  // archive only
  EXPECT_TRUE(HostWritable("Read Me Now.txt"));
  EXPECT_EQ(LongOpenAnswer("Read Me Now.txt", 0x0012, 0x0001), (Answer{false, 5}));

  // BL 3 sets the last-write time: 1 January 2001, 00:00:00; BL 4 reads it.
  EXPECT_FALSE(AnswerOf(LongNameCall(0x7143, "Read Me Now.txt", 3, 0x0000, 0x2A21)).carry);
  // Read under another spelling, to show that the time belongs to the file and not to the name
  // used.
  const ServiceRegisters time = LongNameCall(0x7143, "READ ME NOW.TXT", 4);
  EXPECT_FALSE(time.flags & kCarryFlag);
  // The date packs years since 1980, month and day: 21 * 512 + 1 * 32 + 1 = 2A21h.
  EXPECT_EQ(time.di, 0x2A21);
  EXPECT_EQ(time.cx, 0);
  // BL 2 answers the size in DX:AX, the high word in DX; 12 bytes leave it 0.
  const ServiceRegisters size = LongNameCall(0x7143, "Read Me Now.txt", 2);
  EXPECT_EQ(size.ax, 12);
  EXPECT_EQ(size.dx, 0);

  struct ErrorCase {
    const char* name;
    uint8_t bl;
    Answer answer;
  };
  // CX is 10h for the BL 1 rows. The missing file still answers 2, so the file is looked up before
  // the attributes are judged; the existing file gets 5 for the directory bit.
  for (const ErrorCase& c :
       {ErrorCase{"No Such File.txt", 0, Error(2)}, ErrorCase{"No Such File.txt", 1, Error(2)},
        ErrorCase{"No Such File.txt", 3, Error(2)}, ErrorCase{"No Such File.txt", 4, Error(2)},
        ErrorCase{"No Such Dir\\x.txt", 0, Error(3)},
        ErrorCase{"Read Me Now.txt", 1, Error(5)},  // CX 10h: a directory bit
        ErrorCase{"Read Me Now.txt", 9, Error(1)}}) {
    EXPECT_EQ(LongNameAnswer(0x7143, c.name, c.bl, c.bl == 1 ? 0x10 : 0), c.answer)
        << c.name << " BL=" << int(c.bl);
  }
}

TEST_F(LongNames, DeleteByLongNameTakesOneFileAndNoPattern) {
  MakeFile("Read Me Now.txt");
  MakeFile("Read Me Later.txt");
  MakeFile("locked file.txt");
  MakeReadOnly("locked file.txt");
  MakeDir("Long Directory");
  // With SI = 0 wildcards are not expanded. Both patterns would match "Read Me Now.txt", which
  // must still be there afterwards.
  EXPECT_EQ(LongNameAnswer(0x7141, "*.txt"), Error(2));
  EXPECT_EQ(LongNameAnswer(0x7141, "Read Me ?ow.txt"), Error(2));
  EXPECT_TRUE(Exists("Read Me Now.txt"));
  EXPECT_FALSE(LongNameAnswer(0x7141, "READ ME NOW.TXT").carry);
  EXPECT_FALSE(Exists("Read Me Now.txt"));
  EXPECT_TRUE(Exists("Read Me Later.txt"));
  EXPECT_EQ(LongNameAnswer(0x7141, "Read Me Now.txt"), Error(2));
  EXPECT_EQ(LongNameAnswer(0x7141, "No Such Dir\\x.txt"), Error(3));
  EXPECT_EQ(LongNameAnswer(0x7141, "Long Directory"), Error(5));
  EXPECT_EQ(LongNameAnswer(0x7141, "locked file.txt"), Error(5));
  // SI = 1 asks for wildcard matching, which is refused as an invalid function even when the name
  // holds no wildcard.
  EXPECT_EQ(AnswerOf(LongNameCall(0x7141, "Read Me Later.txt", 0, 0, 0, 1)), Error(1));  // SI = 1
  EXPECT_TRUE(Exists("Read Me Later.txt"));
}

// Form 0 works on the text alone: it resolves dots, turns to upper case and needs no existing
// file. Forms 1 and 2 look the path up on the host, so they can fail with 2 or 3.
TEST_F(LongNames, PathNamesInFullShortAndLongForm) {
  MakeDir("Long Directory/Sub Dir");
  MakeFile("Long Directory/Inner File.txt");
  MakeFile("readme.txt");
  struct PathCase {
    const char* name;
    uint8_t form;
    const char* answer;
  };
  // All rows are resolved from the root. "No Dir\.." cancels out although no such directory
  // exists. In forms 1 and 2 a missing last part is error 2 and a missing directory before it
  // error 3. Form 2 gives the spelling stored on the host, so README.TXT becomes readme.txt.
  const PathCase from_root[] = {
      {"read me now.txt", 0, "C:\\READ ME NOW.TXT"},  // need not exist
      {"No Dir\\..\\Missing\\.\\New.txt", 0, "C:\\MISSING\\NEW.TXT"},
      {"c:/long directory/*.*", 0, "C:\\LONG DIRECTORY\\*.*"},
      {"Q:\\x", 0, "error 3"},
      {"a|b", 0, "error 3"},
      {"Long Directory\\Inner File.txt", 1, "C:\\LONGDI~1\\INNERF~1.TXT"},
      {"long directory\\sub dir", 1, "C:\\LONGDI~1\\SUBDIR~1"},
      {"longdi~1\\innerf~1.txt", 2, "C:\\Long Directory\\Inner File.txt"},
      {"LONG DIRECTORY\\SUB DIR\\", 2, "C:\\Long Directory\\Sub Dir"},
      {"README.TXT", 2, "C:\\readme.txt"},
      {"C:\\", 2, "C:\\"},
      {"Long Directory\\Missing.txt", 1, "error 2"},
      {"Long Directory\\Missing.txt", 2, "error 2"},
      {"Missing Dir\\x.txt", 2, "error 3"},
      {"Q:\\x", 2, "error 3"},
      {"Long Directory", 3, "error 1"},
      {"Long Directory", 0x80, "error 1"},
  };
  for (const PathCase& c : from_root) {
    EXPECT_EQ(PathName(c.name, c.form), c.answer) << c.name << " CL=" << int(c.form);
  }
  // From here on, relative names start two levels down.
  EXPECT_FALSE(LongNameAnswer(0x713B, "long directory\\sub dir").carry);
  // Form 0 mixes two sources: the current directory is held in short names, while the typed part
  // is only put in upper case and not shortened. One ".." takes SUBDIR~1 away.
  EXPECT_EQ(PathName("..\\Inner File.txt", 0), "C:\\LONGDI~1\\INNER FILE.TXT");
  EXPECT_EQ(PathName("New.txt", 0), "C:\\LONGDI~1\\SUBDIR~1\\NEW.TXT");
  EXPECT_EQ(PathName("..\\Inner File.txt", 2), "C:\\Long Directory\\Inner File.txt");
  EXPECT_EQ(PathName(".", 2), "C:\\Long Directory\\Sub Dir");
}

TEST_F(LongNames, DirectoriesByLongNameAndTheLongCurrentDirectory) {
  EXPECT_FALSE(LongNameAnswer(0x7139, "Long Directory").carry);
  // Checked on the host with the exact spelling: the name is stored as typed.
  EXPECT_TRUE(std::filesystem::is_directory(Host("Long Directory")));
  EXPECT_EQ(LongNameAnswer(0x7139, "LONG DIRECTORY"), Error(5));  // exists, in another case
  EXPECT_EQ(LongNameAnswer(0x7139, "No Dir\\x"), Error(3));
  // After the last backslash there is no name left to create, so this counts as a bad path.
  EXPECT_EQ(LongNameAnswer(0x7139, "Trailing\\"), Error(3));
  EXPECT_FALSE(LongNameAnswer(0x7139, "long directory\\Sub Dir").carry);

  // The root is the empty string; the answer has neither drive nor leading backslash.
  EXPECT_EQ(LongCurrentDir(), "");
  EXPECT_FALSE(LongNameAnswer(0x713B, "long directory\\sub dir").carry);
  // The stored spelling comes back, not the lower case typed in the change of directory.
  EXPECT_EQ(LongCurrentDir(), "Long Directory\\Sub Dir");
  EXPECT_EQ(LongCurrentDir(3), "Long Directory\\Sub Dir");  // DL = 3: drive C
  EXPECT_EQ(CurrentDir(), "LONGDI~1\\SUBDIR~1");            // 47h keeps short names
  // A drive number with no drive behind it is error 15, invalid drive.
  EXPECT_EQ(LongCurrentDir(17), "error 15");
  EXPECT_EQ(LongNameAnswer(0x713B, "Missing"), Error(3));
  EXPECT_EQ(LongNameAnswer(0x713A, "..\\Sub Dir"), Error(16));  // the current directory
  // The current directory cannot be removed, under whatever path it is named, so the test goes
  // back to the root before it tries again.
  EXPECT_FALSE(LongNameAnswer(0x713B, "\\").carry);
  EXPECT_EQ(LongCurrentDir(), "");
  EXPECT_FALSE(LongNameAnswer(0x713A, "Long Directory\\Sub Dir").carry);
  EXPECT_FALSE(std::filesystem::exists(Host("Long Directory/Sub Dir")));
  // A missing directory is a path error (3) here, not "file not found" (2).
  EXPECT_EQ(LongNameAnswer(0x713A, "Long Directory\\Sub Dir"), Error(3));
}

TEST_F(LongNames, RenameToAndFromLongNames) {
  MakeFile("README.TXT", "text");
  MakeFile("Taken Name.txt");
  MakeFile("Twin.txt");
  MakeFile("twin.TXT");
  MakeDir("Long Directory");
  // The source is found whatever its case, while the target is stored as typed.
  EXPECT_FALSE(LongRename("readme.txt", "A Much Longer Name.txt").carry);
  EXPECT_EQ(Content("A Much Longer Name.txt"), "text");
  EXPECT_FALSE(Exists("README.TXT"));
  // The target lies in another directory, so the rename moves the file.
  EXPECT_FALSE(LongRename("a much longer name.TXT", "Long Directory\\Moved Here.txt").carry);
  EXPECT_TRUE(Exists("Long Directory/Moved Here.txt"));
  // A target that exists in another case counts as taken; otherwise the host would end up with two
  // names that differ only in case.
  EXPECT_EQ(LongRename("Long Directory\\Moved Here.txt", "TAKEN NAME.TXT"), Error(5));
  EXPECT_EQ(LongRename("Long Directory\\Moved Here.txt", "TWIN.txt"),
            Error(5));  // two differ in case
  EXPECT_EQ(LongRename("No Such File.txt", "New Name.txt"), Error(2));
  EXPECT_EQ(LongRename("No Such Dir\\x.txt", "New Name.txt"), Error(3));
  // The four refused renames must have left the source where it was.
  EXPECT_TRUE(Exists("Long Directory/Moved Here.txt"));
}

TEST_F(LongNames, AReachableNameOfTheFullLongLength) {
  // 255 characters without drive and leading backslash: 2 directories of
  // 100 characters, a file name of 53 and two separators.
  const std::string a(100, 'a');
  const std::string b(100, 'b');
  const std::string c(53, 'c');
  MakeDir(a + "/" + b);
  MakeFile(a + "/" + b + "/" + c, "deep");
  // 100 + 1 + 100 + 1 + 53 = 255 characters, the longest path accepted.
  EXPECT_EQ(LongOpenAnswer(a + "\\" + b + "\\" + c, 0x0020, 0x0001), (Answer{false, 5}));
  // One character more makes 256; "C:\" is not counted. The action is open or create, so error 3
  // must come from the length and not from the file being missing.
  EXPECT_EQ(LongOpenAnswer("C:\\" + a + "\\" + b + "\\" + c + "d", 0x0012, 0x0011), Error(3));
}

// Reads little-endian, from the highest byte down. The cast keeps bytes of 80h and above from
// being sign-extended over the bits already gathered. Eight bytes must exist from at onwards.
uint64_t QwordAt(const std::vector<char>& bytes, size_t at) {
  uint64_t v = 0;
  for (size_t i = 8; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}
// Goes through QwordAt and so needs eight bytes from at, not four: offset 30h works in a 64-byte
// buffer but would run past the end of a 52-byte one.
uint32_t DwordAt(const std::vector<char>& bytes, size_t at) {
  return static_cast<uint32_t>(QwordAt(bytes, at) & 0xFFFFFFFF);
}

TEST_F(LongNames, FileInformationByHandleFillsFiftyTwoBytesAndItsTimeConverts) {
  MakeFile("Read Me Now.txt", "twelve bytes");
  const ServiceRegisters open = LongOpen("Read Me Now.txt", 0x0012, 0x0001);
  ASSERT_FALSE(open.flags & kCarryFlag);
  ServiceRegisters set_time{};  // 5701h: 1 January 2001, 00:00:02
  // DOS times count seconds in twos, so CX = 1 is 00:00:02.
  set_time.ax = 0x5701;
  set_time.bx = open.ax;
  set_time.cx = 1;
  set_time.dx = 0x2A21;
  Int21(set_time);

  FarPointer info;
  // Twelve bytes more than the record needs, filled with EEh, so that a write past byte 52 shows
  // up in the loop below.
  std::vector<char>& record = Buffer(64, info);
  std::memset(record.data(), 0xEE, record.size());
  ServiceRegisters r{};
  r.ax = 0x71A6;
  r.bx = open.ax;
  r.ds = info.segment;
  r.dx = info.offset;
  r = Int21(r);
  ASSERT_FALSE(r.flags & kCarryFlag);
  EXPECT_EQ(DwordAt(record, 0x00), 0x20u);  // archive
  EXPECT_EQ(DwordAt(record, 0x20), 0u);     // size, high
  EXPECT_EQ(DwordAt(record, 0x24), 12u);    // size, low
  EXPECT_EQ(DwordAt(record, 0x28), 1u);     // one link
  struct stat st {};
  stat(Host("Read Me Now.txt").c_str(), &st);
  // The low half of the file index is the low 32 bits of the host's inode number, which identifies
  // the file whatever name opened it.
  EXPECT_EQ(DwordAt(record, 0x30), static_cast<uint32_t>(st.st_ino));
  for (size_t i = 52; i < record.size(); ++i) EXPECT_EQ(record[i], char(0xEE)) << "byte " << i;

  // 71A7h BL 0 turns the last-write file time back into the DOS time set.
  ServiceRegisters convert{};
  convert.ax = 0x71A7;
  convert.bx = 0;
  convert.ds = info.segment;
  // The last-write time is the eight-byte field at 14h of the record.
  convert.si = static_cast<uint16_t>(info.offset + 0x14);
  convert = Int21(convert);
  ASSERT_FALSE(convert.flags & kCarryFlag);
  EXPECT_EQ(convert.dx, 0x2A21);
  EXPECT_EQ(convert.cx, 1);
  EXPECT_EQ(HighByte(convert.bx), 0);  // no odd second, no hundredths

  // BL 1 the other way, with 1.5 seconds more in BH: the file time, then back.
  FarPointer file_time;
  std::vector<char>& eight = Buffer(8, file_time);
  ServiceRegisters back{};
  back.ax = 0x71A7;
  // BH carries what a DOS time cannot: hundredths of a second past the even second, 0 to 199. 96h
  // is 150, or 1.5 seconds.
  back.bx = 0x9601;  // BH = 150
  back.cx = 1;
  back.dx = 0x2A21;
  back.es = file_time.segment;
  back.di = file_time.offset;
  ASSERT_FALSE(Int21(back).flags & kCarryFlag);
  // File times count units of 100 nanoseconds, so 1.5 seconds are 15,000,000 of them.
  EXPECT_EQ(QwordAt(eight, 0), QwordAt(record, 0x14) + 15'000'000);
  // Int21 returned its results in this same structure, so AX and BX must be loaded again before
  // each call.
  convert.ax = 0x71A7;
  convert.si = file_time.offset;
  convert.ds = file_time.segment;
  convert.bx = 0;
  convert = Int21(convert);
  EXPECT_EQ(convert.cx, 1);  // 00:00:02, and 150 hundredths past it
  EXPECT_EQ(HighByte(convert.bx), 150);
  convert.ax = 0x71A7;
  convert.bx = 2;
  EXPECT_EQ(AnswerOf(Int21(convert)), Error(1));

  r.ax = 0x71A6;
  // The console is open but is a device with no file behind it, so it gets the same error 6 as a
  // handle that is not open.
  r.bx = 0;  // the console
  EXPECT_EQ(AnswerOf(Int21(r)), Error(6));
  r.bx = 19;  // not open
  EXPECT_EQ(AnswerOf(Int21(r)), Error(6));
  Close(open.ax);
}

TEST_F(LongNames, PointersThatReachNoBufferAreError9) {
  MakeFile("Read Me Now.txt");
  // No guest buffer lies at this address. Each call below is valid but for its pointer, so error 9
  // can have no other cause.
  const FarPointer nowhere{0x0000, 0x9000};
  ServiceRegisters open{};
  open.ax = 0x716C;
  open.bx = 0x0020;
  open.dx = 0x0001;
  open.ds = nowhere.segment;
  open.si = nowhere.offset;
  EXPECT_EQ(AnswerOf(Int21(open)), Error(9));
  ServiceRegisters attributes{};
  attributes.ax = 0x7143;
  attributes.ds = nowhere.segment;
  attributes.dx = nowhere.offset;
  EXPECT_EQ(AnswerOf(Int21(attributes)), Error(9));

  const FarPointer name = Text("Read Me Now.txt");
  ServiceRegisters path{};
  path.ax = 0x7160;
  path.cx = 2;
  path.ds = name.segment;
  path.si = name.offset;
  path.es = nowhere.segment;
  path.di = nowhere.offset;
  // The name is good and the file exists; only the place for the answer is bad.
  EXPECT_EQ(AnswerOf(Int21(path)), Error(9));
  const ServiceRegisters handle = LongOpen("Read Me Now.txt", 0x0020, 0x0001);
  ServiceRegisters info{};
  info.ax = 0x71A6;
  info.bx = handle.ax;
  info.ds = nowhere.segment;
  info.dx = nowhere.offset;
  EXPECT_EQ(AnswerOf(Int21(info)), Error(9));
  FarPointer small;
  // The whole 52-byte record has to fit; a buffer that holds all but the last byte is refused too.
  Buffer(51, small);  // one byte short of the record
  info.ds = small.segment;
  info.dx = small.offset;
  EXPECT_EQ(AnswerOf(Int21(info)), Error(9));
}

// On a protected drive the long-name services answer as DOS would and
// change nothing on the host; what they set is kept for the run. (The other
// tests run on a writable drive, where the changes reach the host.)
TEST_F(LongNames, AProtectedDriveKeepsTheHostAsItWas) {
  // Set before the machine is started again below; the one from SetUp still has the drive
  // writable.
  c_writable_ = false;
  MakeFile("Read Me Now.txt", "long");
  MakeDir("Long Directory");
  StartMachine();
  // Taken before any service runs, for the comparison of write times at the end.
  struct stat before {};
  stat(Host("Read Me Now.txt").c_str(), &before);

  EXPECT_EQ(LongOpenAnswer("Brand New File.txt", 0x0012, 0x0010), Error(5));
  // Cutting changes the file during the open itself, so the open is refused. A plain open for
  // writing changes nothing yet and succeeds further down; there the first write gets the error.
  EXPECT_EQ(LongOpenAnswer("Read Me Now.txt", 0x0012, 0x0012), Error(5));  // truncate
  EXPECT_EQ(LongNameAnswer(0x7141, "Read Me Now.txt"), Error(5));
  EXPECT_EQ(LongNameAnswer(0x7139, "New Directory"), Error(5));
  EXPECT_EQ(LongNameAnswer(0x713A, "Long Directory"), Error(5));
  EXPECT_EQ(LongRename("Read Me Now.txt", "Other Name.txt"), Error(5));
  const ServiceRegisters open = LongOpen("Read Me Now.txt", 0x0012, 0x0001);
  ASSERT_FALSE(open.flags & kCarryFlag);  // opens for writing, as DOS would
  EXPECT_EQ(Read(open.ax, 10), "long");
  EXPECT_EQ(Write(open.ax, "x"), Error(5));  // the first write is refused

  // Unlike the calls above, setting attributes and time reports success. The values are kept by
  // the simulator and must come back from the services by name and by handle alike.
  EXPECT_FALSE(LongNameAnswer(0x7143, "read me now.txt", 1, 0x21).carry);
  EXPECT_EQ(LongNameCall(0x7143, "Read Me Now.txt", 0).cx, 0x21);
  EXPECT_FALSE(AnswerOf(LongNameCall(0x7143, "Read Me Now.txt", 3, 0x0000, 0x2A21)).carry);
  EXPECT_EQ(LongNameCall(0x7143, "Read Me Now.txt", 4).di, 0x2A21);
  FarPointer info;
  std::vector<char>& record = Buffer(52, info);
  ServiceRegisters r{};
  r.ax = 0x71A6;
  r.bx = open.ax;
  r.ds = info.segment;
  r.dx = info.offset;
  ASSERT_FALSE(Int21(r).flags & kCarryFlag);
  // The handle was opened before the attributes were set by name, yet it shows them: both ways
  // look at the same kept values.
  EXPECT_EQ(DwordAt(record, 0x00), 0x21u);  // the attributes set for the run
  ServiceRegisters convert{};
  convert.ax = 0x71A7;
  convert.ds = info.segment;
  convert.si = static_cast<uint16_t>(info.offset + 0x14);
  EXPECT_EQ(Int21(convert).dx, 0x2A21);  // and the time
  Close(open.ax);

  struct stat after {};
  stat(Host("Read Me Now.txt").c_str(), &after);
  EXPECT_EQ(Content("Read Me Now.txt"), "long");
  // 21h included read-only and the date was set to 2001, yet the host file keeps its write
  // permission and its time.
  EXPECT_TRUE(HostWritable("Read Me Now.txt"));
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_FALSE(Exists("Brand New File.txt"));
  EXPECT_TRUE(Exists("Long Directory"));
  EXPECT_FALSE(Exists("New Directory"));
}

}  // namespace
}  // namespace pcsim::dos
