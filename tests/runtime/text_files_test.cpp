// Text files through the protocol and the run-time's own text routines: a
// file written, appended to (its 1Ah end mark cut) and read back line by
// line.
#include <cstring>
#include <string>
#include <vector>

#include "machine/pcsim/video.h"
#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "runtime_fixture.h"

namespace {

class TextFiles : public RuntimeMachineTest {
 protected:
  // The 0xAA fill makes a field that binding leaves unset show up as garbage instead of passing as
  // zero.
  TextFileRecord Bound(const char* name) {
    TextFileRecord record;
    std::memset(&record, 0xAA, sizeof record);
    BindTextName(record, Text(name));
    return record;
  }
  // ASSERT_EQ returns from the enclosing function, so it works only in a void one; ReadLines
  // returns a value and uses EXPECT_EQ. A failed assertion here ends the helper, not the test that
  // called it.
  void WriteLines(const char* name, uint16_t mode, const std::vector<std::string>& lines) {
    TextFileRecord record = Bound(name);
    OpenText(record, mode);
    ASSERT_EQ(0, TakeIoResult());
    // No check is needed after each line: an error stays pending until TakeIoResult fetches it,
    // here after the close.
    for (const std::string& line : lines) WriteTextLine(record, Text(line));
    CloseText(record);
    ASSERT_EQ(0, TakeIoResult());
  }
  std::vector<std::string> ReadLines(const char* name) {
    std::vector<std::string> lines;
    TextFileRecord record = Bound(name);
    OpenText(record, ModeInput);
    EXPECT_EQ(0, TakeIoResult());
    while (!TextAtEnd(record)) {
      CountedString line{};
      ReadTextLine(record, line);
      EXPECT_EQ(0, TakeIoResult());
      lines.push_back(Str(line));
    }
    CloseText(record);
    return lines;
  }
};

TEST_F(TextFiles, BindingFillsTheRecordForTheOwnOpen) {
  TextFileRecord record = Bound("NOTES.TXT");
  EXPECT_EQ(0, record.handle);
  EXPECT_EQ(ModeClosed, record.mode);
  EXPECT_EQ(128, record.buffer_size);
  EXPECT_EQ(0, record.reserved);
  EXPECT_EQ(0, record.buffer_position);
  EXPECT_EQ(0, record.buffer_end);
  // Binding sets the open routine alone. The other three words stay zero until the record is
  // opened.
  EXPECT_EQ(RoutineWord(OwnTextOpen), record.open_routine);
  EXPECT_EQ(0u, record.transfer_routine);
  EXPECT_EQ(0u, record.flush_routine);
  EXPECT_EQ(0u, record.close_routine);
  for (uint8_t b : record.user_area) EXPECT_EQ(0, b);
  EXPECT_STREQ("NOTES.TXT", record.name);
}

TEST_F(TextFiles, WrittenAppendedAndReadBackLineByLine) {
  // More than one buffer of text, so that transfers happen mid-line.
  const std::string long_line(200, 'L');
  // "first\r\n" takes 7 bytes of the 128-byte buffer, which leaves room for 121 of the 200 Ls; the
  // other 79 need a further buffer.
  WriteLines("NOTES.TXT", ModeOutput, {"first", long_line, ""});
  EXPECT_EQ("first\r\n" + long_line + "\r\n\r\n", ReadHostFile("NOTES.TXT"));
  WriteLines("NOTES.TXT", ModeInOut, {"appended"});
  // The inner parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // of the braced list.
  EXPECT_EQ((std::vector<std::string>{"first", long_line, "", "appended"}), ReadLines("NOTES.TXT"));
}

TEST_F(TextFiles, AppendCutsTheFileAtTheFirstEndMarkOfItsLastBlock) {
  // The text before the first 1Ah is 300 + 7 = 307 bytes and the whole file 313, so the mark lies
  // within the last 128 bytes. Both marks and the junk after them have to go.
  WriteHostFile("OLD.TXT", std::string(300, 'x') + "\r\nend\r\n\x1A\x1Ajunk");
  WriteLines("OLD.TXT", ModeInOut, {"new"});
  EXPECT_EQ(std::string(300, 'x') + "\r\nend\r\nnew\r\n", ReadHostFile("OLD.TXT"));
  // With no mark nothing is cut, and the new text continues the unfinished last line.
  WriteHostFile("PLAIN.TXT", "no mark");
  WriteLines("PLAIN.TXT", ModeInOut, {"!"});
  EXPECT_EQ("no mark!\r\n", ReadHostFile("PLAIN.TXT"));
}

TEST_F(TextFiles, ReadingEndsAtAnEndMarkAndTakesEveryLineEnd) {
  // CR LF must count as one line end, or an empty line would appear before "last". That line has
  // no end of its own: the mark finishes it.
  WriteHostFile("ENDS.TXT", "cr\rlf\ncrlf\r\nlast\x1Ahidden\r\n");
  EXPECT_EQ((std::vector<std::string>{"cr", "lf", "crlf", "last"}), ReadLines("ENDS.TXT"));
}

TEST_F(TextFiles, OutputTruncatesAnExistingFile) {
  WriteHostFile("OUT.TXT", "old old old");
  // The new content is 5 bytes against 11 old ones; without truncation the file would read
  // "new\r\nld old".
  WriteLines("OUT.TXT", ModeOutput, {"new"});
  EXPECT_EQ("new\r\n", ReadHostFile("OUT.TXT"));
}

TEST_F(TextFiles, OpenFailuresLeaveTheRecordClosed) {
  struct Case {
    const char* name;
    uint16_t mode;
    uint16_t code;
  };
  // Code 2 is DOS's "file not found", 3 its "path not found". Output would create a missing file,
  // so its failure needs a missing directory.
  const Case cases[] = {
      {"MISSING.TXT", ModeInput, 2},
      {"MISSING.TXT", ModeInOut, 2},
      {"NODIR\\NEW.TXT", ModeOutput, 3},
  };
  for (const Case& c : cases) {
    TextFileRecord record = Bound(c.name);
    OpenText(record, c.mode);
    EXPECT_EQ(c.code, TakeIoResult()) << c.name;
    EXPECT_EQ(ModeClosed, record.mode) << c.name;
  }
  EXPECT_FALSE(HostExists("MISSING.TXT")) << "an append creates nothing";
}

TEST_F(TextFiles, AnEmptyNameWritesToTheScreenAtEveryWriteCall) {
  TextFileRecord record = Bound("");
  OpenText(record, ModeOutput);
  ASSERT_EQ(0, TakeIoResult());
  EXPECT_EQ(1, record.handle);
  EXPECT_EQ(RoutineWord(TextDeviceWrite), record.flush_routine);
  WriteText(record, Text("Hey"));
  // The screen is read before the close, so the text must have got there during the write call
  // itself.
  EXPECT_EQ('H', machine().video().CharAt(0, 0));
  EXPECT_EQ('y', machine().video().CharAt(0, 2));
  CloseText(record);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(ModeClosed, record.mode);
  // The record is opened again without a new binding: closing keeps its name and open routine.
  OpenText(record, ModeInput);
  EXPECT_EQ(0, TakeIoResult());
  EXPECT_EQ(0, record.handle) << "input from an empty name is the standard input";
  EXPECT_EQ(0u, record.flush_routine) << "an input record has no flush routine";
  CloseText(record);
}

int flush_calls = 0;
uint16_t CountedFlush(TextFileRecord&) {
  ++flush_calls;
  return 0;
}
// A nonzero return from a transfer becomes the call's I/O result, which the checks for 29 below
// rely on.
uint16_t FailingTransfer(TextFileRecord& record) {
  record.buffer_position = 0;
  return 29;  // write fault
}

TEST_F(TextFiles, TheFlushRoutineFollowsEachErrorFreeReadLineOrWriteCall) {
  WriteHostFile("LINES.TXT", "one\r\ntwo\r\nthree\r\n");
  TextFileRecord record = Bound("LINES.TXT");
  OpenText(record, ModeInput);
  ASSERT_EQ(0, TakeIoResult());
  // Set after the open because opening fills in the flush word itself and would overwrite this
  // one.
  record.flush_routine = RoutineWord(CountedFlush);
  flush_calls = 0;
  CountedString line{};
  ReadTextLine(record, line);
  EXPECT_EQ(1, flush_calls);
  PendingIoResult = 5;  // left by an earlier operation: this call has no error of its own
  ReadTextLine(record, line);
  EXPECT_EQ("two", Str(line));
  EXPECT_EQ(2, flush_calls);
  EXPECT_EQ(5, TakeIoResult());
  record.buffer_end = record.buffer_position;  // used up: the next character needs a transfer
  record.transfer_routine = RoutineWord(FailingTransfer);
  ReadTextLine(record, line);
  EXPECT_EQ(29, TakeIoResult());
  EXPECT_EQ(2, flush_calls) << "no flush after a failed read";
  CloseText(record);

  TextFileRecord output = Bound("OUT.TXT");
  OpenText(output, ModeOutput);
  ASSERT_EQ(0, TakeIoResult());
  output.flush_routine = RoutineWord(CountedFlush);
  WriteText(output, Text("x"));
  EXPECT_EQ(3, flush_calls);
  output.transfer_routine = RoutineWord(FailingTransfer);
  // 200 characters exceed the 128-byte buffer, so the write has to call the failing transfer.
  WriteText(output, Text(std::string(200, 'y')));
  EXPECT_EQ(29, TakeIoResult());
  EXPECT_EQ(3, flush_calls) << "no flush after a failed write";
  // The real transfer goes back first, so that anything the close still has to write reaches the
  // file.
  output.transfer_routine = RoutineWord(TextWrite);
  CloseText(output);
}

TEST_F(TextFiles, ModesAreChecked) {
  TextFileRecord record = Bound("X.TXT");
  // A record that was bound but not opened gives 103 for closing, reading and writing alike.
  CloseText(record);
  EXPECT_EQ(103, TakeIoResult());
  CountedString line{};
  ReadTextLine(record, line);
  EXPECT_EQ(103, TakeIoResult());
  WriteText(record, Text("x"));
  EXPECT_EQ(103, TakeIoResult());
  // This is none of the four mode values, so the open stops with 102 before it creates a file.
  record.mode = 0x1234;
  OpenText(record, ModeOutput);
  EXPECT_EQ(102, TakeIoResult());
  EXPECT_FALSE(HostExists("X.TXT"));
}

TEST_F(TextFiles, ReopeningAnOpenRecordClosesItFirst) {
  WriteHostFile("RE.TXT", "one\r\ntwo\r\n");
  TextFileRecord record = Bound("RE.TXT");
  OpenText(record, ModeInput);
  CountedString line{};
  ReadTextLine(record, line);
  OpenText(record, ModeInput);
  ReadTextLine(record, line);
  // Reading starts over after the second open; a record left as it was would give "two".
  EXPECT_EQ("one", Str(line));
  EXPECT_EQ(0, TakeIoResult());
  CloseText(record);
}

}  // namespace
