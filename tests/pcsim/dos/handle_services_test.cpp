// Handle services against a temporary host directory.
#include <sys/stat.h>

#include <ctime>

#include "dos_fixture.h"
#include "platform/pcsim/keyboard.h"
#include "platform/pcsim/video.h"

namespace pcsim::dos {
namespace {

using FileServices = DosTest;

struct OpenCase {
  const char* what;
  const char* name;
  uint8_t mode;
  Answer answer;  // AX = 5 for success: the lowest free handle
};

TEST_F(FileServices, OpenAnswersAsDos) {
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
    if (!answer.carry) Close(answer.ax);
  }
}

struct ExtendedOpenCase {
  const char* name;
  uint8_t action;
  Answer answer;
  uint16_t status;  // CX on success
  const char* content_after;
};

TEST_F(FileServices, ExtendedOpenOpensCreatesOrTruncatesByItsAction) {
  const ExtendedOpenCase cases[] = {
      {"old.txt", 0x01, {false, 5}, 1, "old"},
      {"old.txt", 0x12, {false, 5}, 3, ""},
      {"old.txt", 0x10, Error(80), 0, "old"},
      {"new.txt", 0x10, {false, 5}, 2, ""},
      {"new.txt", 0x01, Error(2), 0, nullptr},
      {"nodir\\new.txt", 0x11, Error(3), 0, nullptr},
      {"old.txt", 0x00, Error(1), 0, "old"},
  };
  for (const ExtendedOpenCase& c : cases) {
    std::filesystem::remove(Host("NEW.TXT"));
    MakeFile("old.txt", "old");
    const FarPointer name = Text(c.name);
    ServiceRegisters r{};
    r.ax = 0x6C00;
    r.bx = 0x0002;
    r.dx = c.action;
    r.ds = name.segment;
    r.si = name.offset;
    r = Int21(r);
    EXPECT_EQ(AnswerOf(r), c.answer) << c.name << " " << int(c.action);
    if (!(r.flags & kCarryFlag)) {
      EXPECT_EQ(r.cx, c.status) << c.name << " " << int(c.action);
      Close(r.ax);
    }
    if (c.content_after) {
      EXPECT_EQ(Content(c.name[0] == 'o' ? "old.txt" : "NEW.TXT"), c.content_after);
    }
  }
}

TEST_F(FileServices, CreateStoresNewFilesUnderTheirUpperCaseShortName) {
  EXPECT_EQ(Create("newfile.text"), (Answer{false, 5}));
  EXPECT_TRUE(Exists("NEWFILE.TEX"));
  EXPECT_EQ(Write(5, "abc"), (Answer{false, 3}));
  Close(5);
  EXPECT_EQ(Content("NEWFILE.TEX"), "abc");
}

TEST_F(FileServices, CreateTruncatesAnExistingFileFoundByItsAlias) {
  MakeFile("A long file name.txt", "old contents");
  EXPECT_EQ(Create("ALONGF~1.TXT"), (Answer{false, 5}));
  Close(5);
  EXPECT_EQ(Content("A long file name.txt"), "");
  EXPECT_FALSE(Exists("ALONGF~1.TXT"));
}

TEST_F(FileServices, CreateErrors) {
  MakeFile("locked.txt", "keep");
  MakeReadOnly("locked.txt");
  MakeDir("sub");
  EXPECT_EQ(Create("locked.txt"), Error(5));
  EXPECT_EQ(Content("locked.txt"), "keep");
  EXPECT_EQ(Create("sub"), Error(5));
  EXPECT_EQ(Create("nodir\\x.txt"), Error(3));
  EXPECT_EQ(Create("x.txt", 0x10), Error(5));
}

TEST_F(FileServices, CreateReadOnlyKeepsTheHandleWritable) {
  ASSERT_EQ(Create("ro.txt", 0x01), (Answer{false, 5}));
  EXPECT_EQ(Write(5, "data"), (Answer{false, 4}));
  Close(5);
  EXPECT_FALSE(HostWritable("RO.TXT"));
  EXPECT_EQ(Content("RO.TXT"), "data");
}

TEST_F(FileServices, ReadWriteSeekAndTruncate) {
  ASSERT_EQ(Create("data.bin"), (Answer{false, 5}));
  EXPECT_EQ(Write(5, "0123456789"), (Answer{false, 10}));
  EXPECT_EQ(Seek(5, 0, 2), std::optional<uint32_t>(2));
  EXPECT_EQ(Read(5, 3), std::optional<std::string>("234"));
  EXPECT_EQ(Seek(5, 1, -1), std::optional<uint32_t>(4));
  EXPECT_EQ(Seek(5, 2, -2), std::optional<uint32_t>(8));
  EXPECT_EQ(Read(5, 100), std::optional<std::string>("89"));
  EXPECT_EQ(Read(5, 100), std::optional<std::string>(""));  // the end: 0 bytes, no error
  EXPECT_EQ(Seek(5, 0, 4), std::optional<uint32_t>(4));
  EXPECT_EQ(Write(5, ""), (Answer{false, 0}));  // CX = 0 cuts the file here
  EXPECT_EQ(Seek(5, 2, 0), std::optional<uint32_t>(4));
  EXPECT_EQ(Seek(5, 0, 6), std::optional<uint32_t>(6));
  EXPECT_EQ(Write(5, "X"), (Answer{false, 1}));  // past the end: the gap is filled
  Close(5);
  EXPECT_EQ(Content("DATA.BIN"), std::string("0123\0\0X", 7));
}

TEST_F(FileServices, SeekBeforeTheStartWrapsAndReadsNothing) {
  MakeFile("a.txt", "abc");
  ASSERT_EQ(Open("a.txt", 0), (Answer{false, 5}));
  EXPECT_EQ(Seek(5, 1, -1), std::optional<uint32_t>(0xFFFFFFFF));
  EXPECT_EQ(Read(5, 1), std::optional<std::string>(""));
  ServiceRegisters r{};
  r.ax = 0x4203;
  r.bx = 5;
  EXPECT_EQ(AnswerOf(Int21(r)), Error(1));
}

TEST_F(FileServices, AccessModesAndHandlesAreChecked) {
  MakeFile("a.txt", "abc");
  ASSERT_EQ(Open("a.txt", 0), (Answer{false, 5}));
  EXPECT_EQ(Write(5, "x"), Error(5));
  ASSERT_EQ(Open("a.txt", 1), (Answer{false, 6}));
  EXPECT_EQ(Read(6, 1), std::nullopt);
  EXPECT_EQ(Read(7, 1), std::nullopt);
  EXPECT_EQ(Close(7), Error(6));
  EXPECT_EQ(Close(200), Error(6));
  EXPECT_FALSE(Close(5).carry);
  EXPECT_EQ(Close(5), Error(6));
}

TEST_F(FileServices, NewHandlesTakeTheLowestFreeUpToTwenty) {
  MakeFile("a.txt");
  for (uint16_t expected = 5; expected < 20; ++expected) {
    ASSERT_EQ(Open("a.txt", 0), (Answer{false, expected}));
  }
  EXPECT_EQ(Open("a.txt", 0), Error(4));
  EXPECT_EQ(Create("b.txt"), Error(4));
  EXPECT_FALSE(Exists("B.TXT"));
  Close(9);
  Close(3);  // the standard handles can be closed and reused too
  EXPECT_EQ(Open("a.txt", 0), (Answer{false, 3}));
  EXPECT_EQ(Open("a.txt", 0), (Answer{false, 9}));
}

struct SharingCase {
  uint8_t first;
  uint8_t second;
  bool allowed;
};

TEST_F(FileServices, SharingModesClashAsShareAnswers) {
  MakeFile("a.txt");
  const SharingCase cases[] = {
      {0x02, 0x02, true},   // compatibility beside compatibility
      {0x02, 0x40, false},  // compatibility beside a sharing mode
      {0x40, 0x00, false},
      {0x12, 0x40, false},  // deny all
      {0x20, 0x40, true},   // deny write, then a reader
      {0x20, 0x41, false},  // deny write, then a writer
      {0x30, 0x40, false},  // deny read, then a reader
      {0x30, 0x41, true},   // deny read, then a writer
      {0x42, 0x42, true},   // deny none beside deny none
      {0x42, 0x20, false},  // a new deny write beside an existing writer
      {0x40, 0x20, true},   // a new deny write beside an existing reader
  };
  for (const SharingCase& c : cases) {
    const Answer first = Open("a.txt", c.first);
    ASSERT_FALSE(first.carry);
    const Answer second = Open("a.txt", c.second);
    EXPECT_EQ(second, (c.allowed ? Answer{false, 6} : Error(32)))
        << std::hex << int(c.first) << " then " << int(c.second);
    if (!second.carry) Close(second.ax);
    Close(first.ax);
  }
}

TEST_F(FileServices, DeleteAnswersAsDos) {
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
  EXPECT_EQ(NameCall(0x4100, "*.txt"), Error(2));
  EXPECT_TRUE(Exists("locked.txt"));
}

TEST_F(FileServices, DeviceInformation) {
  MakeFile("a.txt");
  auto info = [&](uint16_t handle) {
    ServiceRegisters r{};
    r.ax = 0x4400;
    r.bx = handle;
    r = Int21(r);
    return r.flags & kCarryFlag ? Answer{true, r.ax} : Answer{false, r.dx};
  };
  EXPECT_EQ(info(0), (Answer{false, 0x80D3}));
  EXPECT_EQ(info(1), (Answer{false, 0x80D3}));
  EXPECT_EQ(info(7), Error(6));
  machine_->keyboard().BufferPut(0x1E61);
  EXPECT_EQ(info(0), (Answer{false, 0x8093}));  // a key waits
  ASSERT_EQ(Open("a.txt", 2), (Answer{false, 5}));
  EXPECT_EQ(info(5), (Answer{false, 0x0042}));  // drive C (2), not written
  Write(5, "x");
  EXPECT_EQ(info(5), (Answer{false, 0x0002}));
  ASSERT_EQ(Open("NUL", 1), (Answer{false, 6}));
  EXPECT_EQ(info(6), (Answer{false, 0x8084}));
  EXPECT_EQ(Write(6, "gone"), (Answer{false, 4}));
}

TEST_F(FileServices, DateAndTimeByHandleUseTheHostTimeInLocalTime) {
  MakeFile("a.txt");
  ASSERT_EQ(Open("a.txt", 2), (Answer{false, 5}));
  ServiceRegisters set{};
  set.ax = 0x5701;
  set.bx = 5;
  set.cx = 0x0000;  // 00:00:00
  set.dx = 0x2A21;  // 1 January 2001
  EXPECT_FALSE(Int21(set).flags & kCarryFlag);
  Write(5, "later write");
  ServiceRegisters get{};
  get.ax = 0x5700;
  get.bx = 5;
  get = Int21(get);
  EXPECT_EQ(get.dx, 0x2A21);
  EXPECT_EQ(get.cx, 0x0000);
  Close(5);
  struct stat st {};
  stat(Host("a.txt").c_str(), &st);
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  EXPECT_EQ(local.tm_year, 101);
  EXPECT_EQ(local.tm_mon, 0);
  EXPECT_EQ(local.tm_mday, 1);
  EXPECT_EQ(local.tm_hour, 0);
  get.ax = 0x5700;
  EXPECT_EQ(AnswerOf(Int21(get)), Error(6));
  get.ax = 0x5709;
  EXPECT_EQ(AnswerOf(Int21(get)), Error(1));
}

TEST_F(FileServices, HandleOneWritesToTheScreenThroughTheBios) {
  EXPECT_EQ(Write(1, "Hi\tX\r\n"), (Answer{false, 6}));
  Video& video = machine_->video();
  EXPECT_EQ(video.CharAt(0, 0), 'H');
  EXPECT_EQ(video.CharAt(0, 1), 'i');
  EXPECT_EQ(video.CharAt(0, 8), 'X');  // the tab went to column 8
  EXPECT_EQ(video.cursor_row(), 1);
}

// As the DOS emulators read the console: key by key, not a line at a time.
TEST_F(FileServices, HandleZeroReadsTheKeyboardKeyByKeyWithEcho) {
  machine_->keyboard().Script({{0x1E61, std::nullopt}, {0x3062, std::nullopt},
                               {0x0E08, std::nullopt}, {0x2E63, std::nullopt},
                               {0x1C0D, std::nullopt}, {0x1C0D, std::nullopt},
                               {0x4800, std::nullopt}});
  EXPECT_EQ(Read(0, 1), std::optional<std::string>("a"));  // no Enter needed
  EXPECT_EQ(Read(0, 10), std::optional<std::string>("c\r\n"));  // b was taken back
  EXPECT_EQ(Read(0, 1), std::optional<std::string>("\r"));  // no room for the LF
  EXPECT_EQ(Read(0, 1), std::optional<std::string>(std::string(1, '\0')));  // up arrow
  EXPECT_EQ(Read(0, 1), std::optional<std::string>("H"));  // its scan code, 48h
  Video& video = machine_->video();
  EXPECT_EQ(video.CharAt(0, 0), 'a');
  EXPECT_EQ(video.CharAt(0, 1), 'c');
}

}  // namespace
}  // namespace pcsim::dos
