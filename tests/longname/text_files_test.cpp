// Text files bound through the layer: opened by long names for input,
// output and append with the layer's sharing, the empty name on the
// standard handles, and the fallback to the plain services; record files
// closed without ever closing a standard handle.
#include "program/longname/text_files.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "layer_fixture.h"
#include "program/runtime/file_io.h"

namespace {

class LayerTextFiles : public LayerTest {
 protected:
  TextFileRecord BoundText(const std::string& name) {
    TextFileRecord record;
    // The fill makes a field that binding fails to set show up as AAh bytes instead of passing for
    // zero by luck.
    std::memset(&record, 0xAA, sizeof record);
    BindTextName(record, Text(name));
    return record;
  }
  // A whole cycle of bind, open, write and close. A failed ASSERT here leaves this helper but not
  // the calling test, which goes on to its next statement.
  void Write(const std::string& name, uint16_t mode, const std::string& line) {
    TextFileRecord record = BoundText(name);
    OpenText(record, mode);
    ASSERT_EQ(0, TakeIoResult()) << name;
    WriteTextLine(record, Text(line));
    CloseText(record);
    ASSERT_EQ(0, TakeIoResult()) << name;
  }
};

TEST_F(LayerTextFiles, BindingInstallsTheLayersOpenAndClose) {
  TextFileRecord record = BoundText("My Notes.txt");
  EXPECT_EQ(0, record.handle);
  EXPECT_EQ(ModeClosed, record.mode);
  EXPECT_EQ(128, record.buffer_size);
  EXPECT_EQ(0, record.reserved);
  EXPECT_EQ(0, record.buffer_position);
  EXPECT_EQ(0, record.buffer_end);
  EXPECT_EQ(RoutineWord(longname::TextOpen), record.open_routine);
  // The transfer and flush routines depend on the mode, so they stay zero until the open fills
  // them in.
  EXPECT_EQ(0u, record.transfer_routine);
  EXPECT_EQ(0u, record.flush_routine);
  EXPECT_EQ(RoutineWord(TextClose), record.close_routine);
  for (uint8_t b : record.user_area) EXPECT_EQ(0, b);
  EXPECT_STREQ("My Notes.txt", record.name);
  EXPECT_EQ(0, TakeIoResult());

  // One character more than the name field takes: the first 79 are kept with their ending zero,
  // and the cut is reported as an I/O error while the record is still bound.
  const std::string long_name(80, 'n');
  record = BoundText(long_name);
  EXPECT_EQ(long_name.substr(0, 79), record.name);
  EXPECT_EQ(kNameTooLong, TakeIoResult());

  // A zero-terminated name, as the bind call's flag says.
  BindTextName(record, "Zero Ended.txt", NameForm::ZeroTerminated);
  EXPECT_STREQ("Zero Ended.txt", record.name);
  EXPECT_EQ(RoutineWord(longname::TextOpen), record.open_routine);
}

// One open mode with the request it must send to the host and the state it must leave in the
// record. mode_after is separate because append is asked for as ModeInOut but ends as ModeOutput.
struct OpenCase {
  const char* what;
  uint16_t mode;
  uint16_t open_flags;
  uint16_t action;
  TextRoutine transfer;
  bool erased_first;
  bool sought_to_end;
  uint16_t mode_after;
};

TEST_F(LayerTextFiles, EachModeOpensWithItsFlagsActionAndRoutines) {
  const OpenCase cases[] = {
      {"input", ModeInput, 0x0020, 0x0001, TextRead, false, false, ModeInput},
      {"output", ModeOutput, 0x0031, 0x0010, TextWrite, true, false, ModeOutput},
      {"append", ModeInOut, 0x0031, 0x0001, TextWrite, false, true, ModeOutput},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each mode, because the output case before leaves the file empty.
    WriteHostFile("Long Text File.txt", "old\r\n");
    TextFileRecord record = BoundText("Long Text File.txt");
    // Drops the calls made so far, so the counts below belong to the open alone.
    log_.calls.clear();
    OpenText(record, c.mode);
    ASSERT_EQ(0, TakeIoResult());
    // The access and sharing bits of the request must not stay behind in the caller's setting,
    // which is 2 again after the open.
    EXPECT_EQ(2, FileModeSetting);
    const auto opens = log_.Dos(0x716C);
    ASSERT_EQ(1u, opens.size());
    EXPECT_EQ(c.open_flags, opens[0].in.bx);
    EXPECT_EQ(c.action, opens[0].in.dx);
    EXPECT_EQ(opens[0].out.ax, record.handle);
    // Output replaces a file in two steps, an erase and then an open whose action creates a new
    // one. The other two modes must not send the erase.
    EXPECT_EQ(c.erased_first, log_.Dos(0x7141).size() == 1);
    EXPECT_EQ(c.sought_to_end, log_.Dos(0x4202).size() == 1);
    EXPECT_EQ(c.mode_after, record.mode);
    EXPECT_EQ(RoutineWord(c.transfer), record.transfer_routine);
    EXPECT_EQ(0u, record.flush_routine);
    CloseText(record);
    EXPECT_EQ(0, TakeIoResult());
    // Nothing was written between open and close, so an empty file proves that the old text went
    // with the open itself.
    if (c.erased_first) {
      EXPECT_EQ("", ReadHostFile("Long Text File.txt"));
    }
  }
}

TEST_F(LayerTextFiles, TheCallersSharingBitsAreReplacedAndTheOthersPassThrough) {
  WriteHostFile("In.txt", "x");
  TextFileRecord record = BoundText("In.txt");
  FileModeSetting = 0x86;  // read and write, no sharing, bits 2 and 7 set
  OpenText(record, ModeInput);
  ASSERT_EQ(0, TakeIoResult());
  // 86h loses its two access bits and becomes 84h, input adds access 0, and the layer's sharing
  // adds 20h, which gives A4h. Bits 2 and 7 come through.
  EXPECT_EQ(0x00A4, log_.Dos(0x716C).at(0).in.bx);
  EXPECT_EQ(0x86, FileModeSetting);
  CloseText(record);
}

TEST_F(LayerTextFiles, WrittenAppendedAndReadBackByLongNames) {
  Write("My Long Notes.txt", ModeOutput, "first");
  // Puts an end mark behind the first line from outside, so that the append meets a file that
  // already has one.
  WriteHostFile("My Long Notes.txt", ReadHostFile("My Long Notes.txt") + "\x1A");
  Write("My Long Notes.txt", ModeInOut, "second");
  // The end mark stays: new text goes after it.
  EXPECT_EQ("first\r\n\x1Asecond\r\n", ReadHostFile("My Long Notes.txt"));

  // Another spelling of upper and lower case must find the same file.
  TextFileRecord record = BoundText("my long notes.TXT");
  OpenText(record, ModeInput);
  ASSERT_EQ(0, TakeIoResult());
  CountedString line{};
  ReadTextLine(record, line);
  EXPECT_EQ("first", Str(line));
  // Reading stops at the 1Ah mark, so the second line is in the file but is not reached as text.
  EXPECT_TRUE(TextAtEnd(record));
  CloseText(record);
  EXPECT_EQ(0, TakeIoResult());
}

TEST_F(LayerTextFiles, FailedOpensReportTheirCodeAndLeaveTheFileAlone) {
  // The text has to be in place before the next lines take away the right to write it.
  WriteHostFile("Read Only.txt", "keep");
  std::filesystem::permissions(host_dir() / "Read Only.txt", std::filesystem::perms::owner_read);
  FileRecord attributes = Bound("Read Only.txt");
  SetAttributes(attributes, 0x21);
  struct Case {
    const char* name;
    uint16_t mode;
    uint16_t code;
  } cases[] = {
      {"Read Only.txt", ModeOutput, 5},    // the erase fails with 5, the create with 80
      {"Missing File.txt", ModeInOut, 2},  // append creates nothing
      {"Missing File.txt", ModeInput, 2},
      {"No Dir\\New.txt", ModeOutput, 3},  // the erase's 3 ends it
  };
  for (const Case& c : cases) {
    TextFileRecord record = BoundText(c.name);
    OpenText(record, c.mode);
    EXPECT_EQ(c.code, TakeIoResult()) << c.name;
    // After a failed open the record must still read as closed, and the caller's file mode must be
    // back.
    EXPECT_EQ(ModeClosed, record.mode) << c.name;
    EXPECT_EQ(2, FileModeSetting) << c.name;
  }
  ASSERT_FALSE(log_.Dos(0x716C).empty());
  // The erase fails with 5, yet the create is still tried and fails with 80 because the file is
  // there. The caller gets the erase's code, which tells the real reason.
  EXPECT_EQ(80, log_.Dos(0x716C)[0].out.ax) << "the read-only file's create, reported as 5";
  EXPECT_EQ("keep", ReadHostFile("Read Only.txt"));
  EXPECT_FALSE(HostExists("Missing File.txt"));
}

TEST_F(LayerTextFiles, AnEmptyNameIsStandardOutputWrittenAtEveryCall) {
  TextFileRecord record = BoundText("");
  OpenText(record, ModeOutput);
  ASSERT_EQ(0, TakeIoResult());
  // No file is opened for the empty name: the record gets handle 1 for output, and the host is
  // asked once about that handle.
  EXPECT_EQ(1, record.handle);
  EXPECT_EQ(ModeOutput, record.mode);
  EXPECT_EQ(RoutineWord(TextDeviceWrite), record.transfer_routine);
  // With the same routine for transfer and flush, text goes out at the end of each write call
  // instead of waiting for a full buffer.
  EXPECT_EQ(RoutineWord(TextDeviceWrite), record.flush_routine);
  EXPECT_EQ(1u, log_.Dos(0x4400).size());
  EXPECT_EQ(0u, log_.LongNameCalls());

  log_.calls.clear();
  WriteText(record, Text("ab"));
  WriteText(record, Text("c"));
  const auto writes = log_.DosAh(0x40);
  // Two writes of 2 and 1 bytes; a buffered file would have sent 3 bytes in one.
  ASSERT_EQ(2u, writes.size());
  EXPECT_EQ(1, writes[0].in.bx);
  EXPECT_EQ(2, writes[0].in.cx);
  EXPECT_EQ(1, writes[1].in.cx);
  CloseText(record);
  EXPECT_EQ(0, TakeIoResult());
  // The handle belongs to the whole program, so closing the record sends no close to the host.
  EXPECT_TRUE(log_.DosAh(0x3E).empty());

  // Opened for input afterwards, it is standard input again, as binding
  // left it: handle 0 and no flush routine.
  OpenText(record, ModeInput);
  // The record was not bound again, so the open itself must change handle 1 back to 0 and remove
  // the flush routine that output had set.
  ASSERT_EQ(0, TakeIoResult());
  EXPECT_EQ(0, record.handle);
  EXPECT_EQ(ModeInput, record.mode);
  EXPECT_EQ(RoutineWord(TextRead), record.transfer_routine);
  EXPECT_EQ(0u, record.flush_routine);
}

TEST_F(LayerTextFiles, WithoutTheLongNameOpenSlotEightFallsBackAndTheOpenCompletesPlainly) {
  StartLayer([](pcsim::MachineSettings& s) { s.unsupported_services = {0x716C}; });
  WriteHostFile("OLD.TXT", "old\r\n");
  // Bound while the layer still handles binding, so this record carries the layer's open routine
  // through the fallback below.
  TextFileRecord early = BoundText("OLD.TXT");
  OpenText(early, ModeOutput);
  ASSERT_EQ(0, TakeIoResult());
  // The first refused open is what gives up the binding slot, and the same call goes on to finish
  // with the plain create.
  EXPECT_FALSE(Redirected(RuntimeSlot::BindTextName));
  EXPECT_EQ(1u, log_.Dos(0x716C).size());
  ASSERT_EQ(1u, log_.DosAh(0x3C).size());
  // The long-name request would have carried 31h; without the sharing bits 01h is left.
  EXPECT_EQ(0x3C01, log_.DosAh(0x3C)[0].in.ax);  // the access bits alone
  EXPECT_EQ(ModeOutput, early.mode);
  EXPECT_EQ(RoutineWord(longname::TextOpen), early.open_routine);
  EXPECT_EQ(RoutineWord(TextWrite), early.transfer_routine);
  EXPECT_EQ(2, FileModeSetting);
  WriteTextLine(early, Text("new"));
  CloseText(early);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ("new\r\n", ReadHostFile("OLD.TXT"));

  // Bound from now on: the run-time's own binding. The early record keeps
  // the layer's open, which asks the host once more and then appends plainly.
  EXPECT_EQ(RoutineWord(OwnTextOpen), BoundText("OLD.TXT").open_routine);
  log_.calls.clear();
  OpenText(early, ModeInOut);
  ASSERT_EQ(0, TakeIoResult());
  // The refusal is not remembered for a record bound earlier: each open of it asks once before it
  // takes the plain way, here an open for writing and a seek to the end.
  EXPECT_EQ(1u, log_.Dos(0x716C).size());
  EXPECT_EQ(1u, log_.Dos(0x3D01).size());
  EXPECT_EQ(1u, log_.Dos(0x4202).size());
  EXPECT_EQ(ModeOutput, early.mode);
  WriteTextLine(early, Text("more"));
  CloseText(early);
  EXPECT_EQ("new\r\nmore\r\n", ReadHostFile("OLD.TXT"));
}

// Takes the handle away behind the program's back as soon as the
// long-name open has given it, so that the seek to the end fails.
class HandleThief : public pcsim::MachineObserver {
 public:
  explicit HandleThief(pcsim::Machine& machine) : machine_(machine) {}
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t) override {
    // A set carry flag means the open failed and AX holds an error code, not a handle. The close
    // sent below has 3E00h in AX, so if it is reported here as well, this test ends it without
    // recursion.
    if (number != 0x21 || in.ax != 0x716C || (out.flags & kCarryFlag) != 0) return;
    ServiceRegisters close{};
    close.ax = 0x3E00;
    close.bx = out.ax;
    machine_.Interrupt(0x21, close);
  }

 private:
  // Not owned; the machine has to outlive this observer.
  pcsim::Machine& machine_;
};

TEST_F(LayerTextFiles, AnAppendWhoseSeekFailsGivesTheSeeksCodeAndLeavesNoHandleOpen) {
  WriteHostFile("Append Me.txt", "old");
  TextFileRecord record = BoundText("Append Me.txt");
  HandleThief thief(machine());
  machine().AddObserver(&thief);
  OpenText(record, ModeInOut);
  // The thief is a local object, so it is taken off the machine before a failing ASSERT can end
  // the test and leave a dangling pointer.
  machine().RemoveObserver(&thief);
  EXPECT_EQ(6, TakeIoResult());  // invalid handle, from the seek
  EXPECT_EQ(ModeClosed, record.mode);
  // After the failed seek the layer closes the handle it was given.
  const int seek = [&] {
    // The search is for the seek because the thief's own close is a 3E00h call too, made before
    // it. The call that counts is the one right after the seek.
    for (size_t i = 0; i < log_.calls.size(); ++i) {
      if (log_.calls[i].in.ax == 0x4202) return static_cast<int>(i);
    }
    return -1;
  }();
  // Without a seek the index is -1; this check and the next keep the lookups below inside the
  // list.
  ASSERT_GE(seek, 0);
  ASSERT_LT(static_cast<size_t>(seek) + 1, log_.calls.size());
  EXPECT_EQ(0x3E00, log_.calls[seek + 1].in.ax);
  EXPECT_EQ(record.handle, log_.calls[seek + 1].in.bx);
  EXPECT_EQ(2, FileModeSetting);
}

TEST_F(LayerTextFiles, CloseFileNeverClosesAStandardHandleAndEndsClosedEvenWhenItFails) {
  WriteHostFile("Record File.dat", "x");
  for (uint16_t handle = 0; handle <= 4; ++handle) {
    FileRecord record = Bound("Record File.dat");
    // The record is made to look open on a standard handle without any open, so CloseFile has just
    // the handle number to decide by.
    record.handle = handle;
    record.mode = ModeInOut;
    log_.calls.clear();
    CloseFile(record);
    EXPECT_EQ(0, TakeIoResult()) << handle;
    EXPECT_EQ(ModeClosed, record.mode) << handle;
    EXPECT_TRUE(log_.DosAh(0x3E).empty()) << handle;
  }
  FileRecord opened = Bound("Record File.dat");
  OpenFile(opened, 1);
  ASSERT_EQ(0, TakeIoResult());
  // A handle that came from a real open does go back to the host, which the next close proves by
  // failing.
  CloseFile(opened);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(ModeClosed, opened.mode);
  // Setting the mode by hand gets CloseFile past its check for an open file, so the error 6 comes
  // from the host. The record must end closed all the same.
  opened.mode = ModeInOut;  // its handle is closed now: the close fails
  CloseFile(opened);
  EXPECT_EQ(6, TakeIoResult());
  EXPECT_EQ(ModeClosed, opened.mode);

  FileRecord never_opened = Bound("Record File.dat");
  CloseFile(never_opened);
  // A record that was never opened is told apart by its mode and gets the run-time's own code
  // instead of the host's 6.
  EXPECT_EQ(kFileNotOpen, TakeIoResult());
  EXPECT_EQ(ModeClosed, never_opened.mode);
}

}  // namespace
