// The viewer's file on hosts with and without long names: which services
// mark and open it, and the fallback of the open within the run.
#include "program/entry/program.h"
#include "viewer_run.h"

namespace viewer_test {
namespace {

using LongNamesTest = ViewerRunTest;

// Matches on the function number 71h alone, so it covers the whole long-name family. IsDos
// compares all of AX and so tells 7143h from 716Ch.
bool IsLongNameCall(const LoggedEvent& e) { return e.IsInt(0x21, 0x71); }
bool IsDos(const LoggedEvent& e, uint16_t ax) {
  return e.kind == LoggedEvent::Kind::Interrupt && e.number == 0x21 && e.in.ax == ax;
}

TEST_F(LongNamesTest, TheFileIsMarkedAndOpenedByItsLongName) {
  WriteFile("Quarterly-Report.text", "Q1 up");
  RunResult run = Run({.tail = " Quarterly-Report.text f", .keys = "SPACE"});
  EXPECT_EQ(run.exit_code, 0) << run.reason;
  EXPECT_EQ(run.waits.at(0).Row(1), "Q1 up");
  const int mark = run.Find([](const LoggedEvent& e) { return IsDos(e, 0x7143); });
  const int open = run.Find([](const LoggedEvent& e) { return IsDos(e, 0x716C); });
  ASSERT_GE(mark, 0);
  // The attributes have to change first, because a read-only file would refuse the read-write
  // open. A search that finds nothing gives -1, which fails here too.
  ASSERT_GT(open, mark);
  EXPECT_EQ(LowByte(run.events[mark].in.bx), 1);  // write attributes
  EXPECT_EQ(run.events[mark].in.cx, 0x20);        // archive only
  EXPECT_EQ(run.events[open].in.bx, 0x0012);      // read and write, deny both
  EXPECT_EQ(run.events[open].in.dx, 0x0001);      // open an existing file
  // DOS reports success by a clear carry flag.
  EXPECT_EQ(run.events[open].out.flags & kCarryFlag, 0);
  // Neither the plain open (3Dh) nor the plain attribute call (43h) may be used when the long-name
  // services answer.
  EXPECT_TRUE(run.Interrupts(0x21, 0x3D).empty());
  EXPECT_TRUE(run.Interrupts(0x21, 0x43).empty());
}

TEST_F(LongNamesTest, AnOpenThatIsNotSupportedCompletesThroughThePlainOpen) {
  WriteFile("NOTES.TXT", "plain");
  RunResult run = Run({.tail = " notes.txt f", .keys = "SPACE", .unsupported = {0x716C}});
  EXPECT_EQ(run.exit_code, 0) << run.reason;
  EXPECT_EQ(run.waits.at(0).Row(1), "plain");
  const int open = run.Find([](const LoggedEvent& e) { return IsDos(e, 0x716C); });
  // Function 3Dh with access mode 2 in AL: the fallback asks for reading and writing, as the
  // long-name open did.
  const int plain = run.Find([](const LoggedEvent& e) { return IsDos(e, 0x3D02); });
  ASSERT_GE(open, 0);
  ASSERT_GT(plain, open);
  // AX = 7100h is the answer for a long-name function that is not supported, as opposed to a real
  // file error.
  EXPECT_EQ(run.events[open].out.ax, 0x7100);
  EXPECT_EQ(run.events[plain].out.flags & kCarryFlag, 0);
  // The refused open is tried once; a retry would make this three.
  EXPECT_EQ(run.Interrupts(0x21, 0x71).size(), 2u) << "7143h and the one 716Ch";
}

TEST_F(LongNamesTest, APlainHostIsNeverAskedForALongNameService) {
  WriteFile("NOTES.TXT", "plain");
  RunResult run = Run({.tail = " notes.txt f", .keys = "SPACE", .host = pcsim::HostKind::PlainDos});
  EXPECT_EQ(run.exit_code, 0) << run.reason;
  EXPECT_EQ(run.waits.at(0).Row(1), "plain");
  EXPECT_EQ(run.Find(IsLongNameCall), -1);
  // On this host the same two steps, marking and opening, go through the plain services.
  EXPECT_GE(run.Find([](const LoggedEvent& e) { return IsDos(e, 0x4301); }), 0);
  EXPECT_GE(run.Find([](const LoggedEvent& e) { return IsDos(e, 0x3D02); }), 0);
}

TEST_F(LongNamesTest, AMissingLongNamedFileShowsTheMessage) {
  RunResult run = Run({.tail = " Missing-Report.text", .keys = ""});
  // No keys are supplied, so the program has to show the message and end without waiting for one.
  EXPECT_EQ(run.exit_code, kOpenFailedExitCode);
  EXPECT_EQ(run.final_screen.Row(2), "Error accessing specified file!");
  const int open = run.Find([](const LoggedEvent& e) { return IsDos(e, 0x716C); });
  ASSERT_GE(open, 0);
  // DOS error 2 means file not found, a true failure and not the 7100h of an unsupported call.
  EXPECT_EQ(run.events[open].out.ax, 2);
}

}  // namespace
}  // namespace viewer_test
