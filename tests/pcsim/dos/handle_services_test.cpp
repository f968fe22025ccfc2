// Handle services: read, write, seek, the handle table, device information
// and date and time, against a temporary host directory.
#include <sys/stat.h>

#include <ctime>

#include "dos_fixture.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/video.h"

namespace pcsim::dos {
namespace {

using HandleServices = DosTest;

TEST_F(HandleServices, ReadWriteSeekAndTruncate) {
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

// The launcher's file, whatever name opens it, reads as DOS text: the
// reads, the seeks from the end and the end itself agree with the view;
// it is not written through. Other files read as they are.
TEST_F(HandleServices, TheViewedFileReadsAsDosTextByEveryName) {
  MakeFile("Long Notes.txt", "caf\xC3\xA9\nend");  // seen as LONGNO~1.TXT
  MakeFile("other.txt", "x\ny");
  text_view_file_ = Host("Long Notes.txt");
  StartMachine();
  ASSERT_EQ(Open("LONGNO~1.TXT", 2), (Answer{false, 5}));
  EXPECT_EQ(Seek(5, 2, 0), std::optional<uint32_t>(9));
  EXPECT_EQ(Seek(5, 2, -5), std::optional<uint32_t>(4));
  EXPECT_EQ(Read(5, 100), std::optional<std::string>("\r\nend"));
  EXPECT_EQ(Read(5, 100), std::optional<std::string>(""));
  EXPECT_EQ(Seek(5, 0, 0), std::optional<uint32_t>(0));
  EXPECT_EQ(Read(5, 4), std::optional<std::string>("caf\x82"));
  EXPECT_EQ(Write(5, "x"), Error(5));
  EXPECT_EQ(Write(5, ""), Error(5));  // nor cut
  ASSERT_EQ(Open("OTHER.TXT", 0), (Answer{false, 6}));
  EXPECT_EQ(Read(6, 100), std::optional<std::string>("x\ny"));
  Close(5);
  EXPECT_EQ(Content("Long Notes.txt"), "caf\xC3\xA9\nend");
}

TEST_F(HandleServices, SeekBeforeTheStartWrapsAndReadsNothing) {
  MakeFile("a.txt", "abc");
  ASSERT_EQ(Open("a.txt", 0), (Answer{false, 5}));
  EXPECT_EQ(Seek(5, 1, -1), std::optional<uint32_t>(0xFFFFFFFF));
  EXPECT_EQ(Read(5, 1), std::optional<std::string>(""));
  ServiceRegisters r{};
  r.ax = 0x4203;
  r.bx = 5;
  EXPECT_EQ(AnswerOf(Int21(r)), Error(1));
}

TEST_F(HandleServices, AccessModesAndHandlesAreChecked) {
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

TEST_F(HandleServices, NewHandlesTakeTheLowestFreeUpToTwenty) {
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

TEST_F(HandleServices, DeviceInformation) {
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
  ServiceRegisters take{};
  take.ax = 0x0700;
  Int21(take);
  machine_->keyboard().BufferPut(0x4800);  // Up: 00h, then its scan code
  take.ax = 0x0700;
  ASSERT_EQ(Int21(take).ax & 0xFF, 0);
  EXPECT_EQ(info(0), (Answer{false, 0x8093}));  // the scan code waits
  take.ax = 0x0700;
  ASSERT_EQ(Int21(take).ax & 0xFF, 0x48);
  EXPECT_EQ(info(0), (Answer{false, 0x80D3}));
  ASSERT_EQ(Open("a.txt", 2), (Answer{false, 5}));
  EXPECT_EQ(info(5), (Answer{false, 0x0042}));  // drive C (2), not written
  Write(5, "x");
  EXPECT_EQ(info(5), (Answer{false, 0x0002}));
  ASSERT_EQ(Open("NUL", 1), (Answer{false, 6}));
  EXPECT_EQ(info(6), (Answer{false, 0x8084}));
  EXPECT_EQ(Write(6, "gone"), (Answer{false, 4}));
}

TEST_F(HandleServices, DateAndTimeByHandleUseTheHostTimeInLocalTime) {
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

TEST_F(HandleServices, HandleOneWritesToTheScreenThroughTheBios) {
  EXPECT_EQ(Write(1, "Hi\tX\r\n"), (Answer{false, 6}));
  Video& video = machine_->video();
  EXPECT_EQ(video.CharAt(0, 0), 'H');
  EXPECT_EQ(video.CharAt(0, 1), 'i');
  EXPECT_EQ(video.CharAt(0, 8), 'X');  // the tab went to column 8
  EXPECT_EQ(video.cursor_row(), 1);
}

// As the DOS emulators read the console: key by key, not a line at a time.
TEST_F(HandleServices, HandleZeroReadsTheKeyboardKeyByKeyWithEcho) {
  machine_->keyboard().Script({{0x1E61, std::nullopt},
                               {0x3062, std::nullopt},
                               {0x0E08, std::nullopt},
                               {0x2E63, std::nullopt},
                               {0x1C0D, std::nullopt},
                               {0x1C0D, std::nullopt},
                               {0x4800, std::nullopt}});
  EXPECT_EQ(Read(0, 1), std::optional<std::string>("a"));                   // no Enter needed
  EXPECT_EQ(Read(0, 10), std::optional<std::string>("c\r\n"));              // b was taken back
  EXPECT_EQ(Read(0, 1), std::optional<std::string>("\r"));                  // no room for the LF
  EXPECT_EQ(Read(0, 1), std::optional<std::string>(std::string(1, '\0')));  // up arrow
  EXPECT_EQ(Read(0, 1), std::optional<std::string>("H"));                   // its scan code, 48h
  Video& video = machine_->video();
  EXPECT_EQ(video.CharAt(0, 0), 'a');
  EXPECT_EQ(video.CharAt(0, 1), 'c');
}

}  // namespace
}  // namespace pcsim::dos
