// The start-up: the file name, the attribute change before the open, and
// the message when the open fails.
#include <sys/stat.h>

#include "program/entry/program.h"
#include "viewer_run.h"

namespace viewer_test {
namespace {

using OpenTest = ViewerRunTest;

bool IsSetAttributes(const LoggedEvent& e) {
  return e.kind == LoggedEvent::Kind::Interrupt && e.number == 0x21 &&
         (e.in.ax == 0x4301 || e.in.ax == 0x7143);
}
bool IsOpen(const LoggedEvent& e) {
  return e.kind == LoggedEvent::Kind::Interrupt && e.number == 0x21 &&
         (e.ah() == 0x3D || e.in.ax == 0x716C);
}

TEST_F(OpenTest, FailedOpenShowsTheMessageOnRowTwoInTheStartUpMode) {
  // Parameter 1 is the file name even when it reads like a speed keyword.
  for (const char* tail : {" nofile.txt", " f", " nofile.txt s"}) {
    SCOPED_TRACE(tail);
    RunResult run = Run({.tail = tail, .keys = ""});
    EXPECT_EQ(run.exit_code, kOpenFailedExitCode);
    EXPECT_TRUE(run.reason.empty()) << run.reason;
    EXPECT_TRUE(run.waits.empty());
    EXPECT_TRUE(run.Interrupts(0x10, 0x00).empty()) << "no mode set before the message";
    const ScreenShot& screen = run.final_screen;
    EXPECT_EQ(screen.Row(1), "");
    EXPECT_EQ(screen.Row(2), "Error accessing specified file!");
    EXPECT_EQ(screen.AttrAt(2, 1), 0x0C);
    EXPECT_EQ(screen.AttrAt(2, 31), 0x0C);
    EXPECT_EQ(screen.Row(3), "");
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_col, 0);
    EXPECT_EQ(screen.rows, 25);
    EXPECT_TRUE(run.PortWrites(0x61).empty());
  }
}

TEST_F(OpenTest, FailedOpenMessageStaysInAMonochromeStartUpMode) {
  RunResult run = Run({.tail = " nofile.txt", .keys = "", .start_mode = 7});
  EXPECT_EQ(run.exit_code, kOpenFailedExitCode);
  EXPECT_TRUE(run.Interrupts(0x10, 0x00).empty());
  EXPECT_EQ(run.final_screen.mode, 7);
  EXPECT_EQ(run.final_screen.Row(2), "Error accessing specified file!");
  EXPECT_EQ(run.final_screen.AttrAt(2, 1), 0x0C);
}

TEST_F(OpenTest, AttributesBecomeArchiveOnlyBeforeTheOpen) {
  WriteFile("file.txt", "x");
  RunResult run = Run({.tail = " file.txt f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0);
  int attr = run.Find(IsSetAttributes);
  int open = run.Find(IsOpen);
  ASSERT_GE(attr, 0);
  ASSERT_GE(open, 0);
  EXPECT_LT(attr, open);
  EXPECT_EQ(run.events[attr].in.cx, 0x20);
  EXPECT_EQ(run.ByteReadClocks().size(), 1u);
}

// The program clears the read-only attribute before its read-write open: a
// writable drive gives the host file its write permission back, a
// protected one keeps the change for the run and leaves the host file be.
TEST_F(OpenTest, ReadOnlyFileIsTypedAndLosesItsWriteProtectionOnlyOnAWritableDrive) {
  for (const bool writable : {true, false}) {
    WriteFile("file.txt", "read me");
    ASSERT_EQ(chmod(Path("file.txt").c_str(), 0444), 0);
    RunResult run = Run({.tail = " file.txt f", .keys = "SPACE", .writable_drive = writable});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.waits.at(0).Row(1), "read me") << writable;
    struct stat st {};
    ASSERT_EQ(stat(Path("file.txt").c_str(), &st), 0);
    EXPECT_EQ((st.st_mode & 0777), writable ? 0644u : 0444u) << writable;
    EXPECT_EQ(st.st_size, 7);  // nothing written into it
    chmod(Path("file.txt").c_str(), 0644);
  }
}

}  // namespace
}  // namespace viewer_test
