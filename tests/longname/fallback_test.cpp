// The fallback: an operation whose long-name service answers "not
// supported" restores its own slot and completes the same call through the
// run-time's routine; later calls of it never reach the layer, while every
// other slot still tries its own service.
#include <filesystem>
#include <functional>
#include <string>

#include "layer_fixture.h"
#include "program/runtime/file_io.h"

namespace {

// The helpers go through RedirectTable, which reaches the run-time's routines directly. A
// preparation through the replaced operations would add calls to the log, or restore a slot the
// test expects to find redirected.
class Fallback : public LayerTest {
 protected:
  // A record bound and opened by the run-time's own routines, so that the
  // preparation reaches no replacement.
  FileRecord OpenedByRunTime(const std::string& name) {
    FileRecord record = BoundByRunTime(name);
    longname::RedirectTable.open_file(record, 1);
    EXPECT_EQ(0, TakeIoResult());
    return record;
  }
  FileRecord BoundByRunTime(const std::string& name) {
    FileRecord record;
    // A named variable, because the table's routine takes the address of the name.
    const CountedString text = Text(name);
    longname::RedirectTable.bind_file_name(record, &text, NameForm::Counted);
    return record;
  }
  std::string CurrentDirByRunTime() {
    CountedString result{};
    longname::RedirectTable.get_current_dir(0, result, 255);
    return Str(result);
  }
};

// The service is the one made unsupported for the row, and the slot is the only one that may be
// restored by it. Several operations share a service, 0x716C or 0x7143, so the two are listed
// separately.
struct FallbackCase {
  const char* operation;
  RuntimeSlot slot;
  uint16_t service;
  // Called twice: the first call falls back, the second goes straight to
  // the run-time's routine. Each checks the call's outcome.
  std::function<void(int call)> run;
};

TEST_F(Fallback, EachOperationCompletesThroughTheRunTimeWithinTheSameCall) {
  const FallbackCase cases[] = {
      {"MakeDir", RuntimeSlot::MakeDir, 0x7139,
       [this](int call) {
         // NEW1 and then NEW2: the same name twice would fail the second time because the
         // directory exists.
         MakeDir(Text("NEW" + std::to_string(call)));
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_TRUE(std::filesystem::is_directory(host_dir() / ("NEW" + std::to_string(call))));
       }},
      {"RemoveDir", RuntimeSlot::RemoveDir, 0x713A,
       [this](int call) {
         // Made anew for each call, since the call before has removed it.
         std::filesystem::create_directories(host_dir() / "OLD");
         RemoveDir(Text("old"));
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_FALSE(HostExists("OLD")) << call;
       }},
      {"ChangeDir", RuntimeSlot::ChangeDir, 0x713B,
       [this](int call) {
         std::filesystem::create_directories(host_dir() / "SUB");
         // The first call enters SUB and the second returns to the root, so both have a move that
         // can be seen.
         ChangeDir(Text(call == 1 ? "C:\\SUB" : "\\"));
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_EQ(call == 1 ? "C:\\SUB" : "C:\\", CurrentDirByRunTime());
       }},
      {"GetCurrentDir", RuntimeSlot::GetCurrentDir, 0x7147,
       [this](int call) {
         std::filesystem::create_directories(host_dir() / "GAMES");
         // Entered through the table so that only GetCurrentDir is put to the test. The second
         // call's capacity of 5 then cuts "C:\GAMES" to "C:\GA".
         longname::RedirectTable.change_dir(Text("\\GAMES"));
         CountedString result = Text("unchanged");
         GetCurrentDir(0, result, call == 1 ? 255 : 5);
         EXPECT_EQ(call == 1 ? "C:\\GAMES" : "C:\\GA", Str(result));
         EXPECT_EQ(0, TakeIoResult());
       }},
      {"OpenFile", RuntimeSlot::OpenFile, 0x716C,
       [this](int) {
         WriteHostFile("ABC.TXT", "abc");
         FileRecord record = BoundByRunTime("abc.txt");
         OpenFile(record, 3);
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_EQ(ModeInOut, record.mode);
         // DOS gives handles 0 to 4 to the standard devices, so a file's own handle lies above
         // them.
         EXPECT_GT(record.handle, 4);
         EXPECT_EQ(3, record.record_size);
       }},
      {"CreateFile", RuntimeSlot::CreateFile, 0x716C,
       [this](int) {
         WriteHostFile("NEW.TXT", "old contents");
         FileRecord record = BoundByRunTime("new.txt");
         CreateFile(record, 1);
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_EQ(ModeInOut, record.mode);
         // The old contents must be gone: creating over an existing file empties it.
         EXPECT_EQ("", ReadHostFile("NEW.TXT"));
         longname::RedirectTable.close_file(record);
       }},
      {"EraseFile", RuntimeSlot::EraseFile, 0x7141,
       [this](int) {
         WriteHostFile("GONE.TXT", "x");
         FileRecord record = BoundByRunTime("gone.txt");
         EraseFile(record);
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_FALSE(HostExists("GONE.TXT"));
       }},
      {"RenameFile", RuntimeSlot::RenameFile, 0x7156,
       [this](int call) {
         WriteHostFile("A.TXT", "x");
         // The new name changes with the call, B1.TXT and then B2.TXT, so the second rename does
         // not meet the file left by the first.
         const std::string new_name = "B" + std::to_string(call) + ".TXT";
         FileRecord record = BoundByRunTime("A.TXT");
         RenameFile(record, Text(new_name));
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_TRUE(HostExists(new_name));
         EXPECT_EQ(new_name, record.name) << "the run-time's rename stores the new name";
       }},
      {"GetAttributes", RuntimeSlot::GetAttributes, 0x7143,
       [this](int) {
         WriteHostFile("RO.TXT", "x");
         std::filesystem::permissions(host_dir() / "RO.TXT", std::filesystem::perms::owner_read);
         FileRecord record = BoundByRunTime("RO.TXT");
         uint16_t attributes = 0xFFFF;
         // Both start with wrong values, 9 here and 0xFFFF above, so the zero error and the
         // attributes must have been written by the call.
         ServiceError = 9;
         GetAttributes(record, attributes);
         EXPECT_EQ(0, ServiceError);
         // The mask keeps read-only (0x01) and directory (0x10), leaving out bits such as archive
         // that the test does not care about.
         EXPECT_EQ(0x01, attributes & 0x11) << "read-only, not a directory";
       }},
      {"SetAttributes", RuntimeSlot::SetAttributes, 0x7143,
       [this](int) {
         WriteHostFile("RO.TXT", "x");
         // Made read-only again for each call, so that there is a bit to clear both times.
         std::filesystem::permissions(host_dir() / "RO.TXT", std::filesystem::perms::owner_read);
         FileRecord record = BoundByRunTime("RO.TXT");
         SetAttributes(record, 0x20);
         EXPECT_EQ(0, ServiceError);
         uint16_t attributes = 0xFFFF;
         // Read back through the table because GetAttributes uses the same service, 0x7143: it
         // would fall back too, adding a second call to the log and restoring a second slot.
         longname::RedirectTable.get_attributes(record, attributes);
         EXPECT_EQ(0, attributes & 0x01);
       }},
      {"GetFileTime", RuntimeSlot::GetFileTime, 0x71A6,
       [this](int) {
         WriteHostFile("T.TXT", "x");
         FileRecord record = OpenedByRunTime("T.TXT");
         longname::RedirectTable.set_file_time(record, 0x2A210000);
         uint32_t time = 0;
         GetFileTime(record, time);
         EXPECT_EQ(0, ServiceError);
         EXPECT_EQ(0x2A210000u, time);
         longname::RedirectTable.close_file(record);
       }},
      {"SetFileTime", RuntimeSlot::SetFileTime, 0x7143,
       [this](int) {
         WriteHostFile("T.TXT", "x");
         FileRecord record = OpenedByRunTime("T.TXT");
         SetFileTime(record, 0x2A210000);
         EXPECT_EQ(0, ServiceError);
         uint32_t time = 0;
         // GetFileTime would ask its own long-name service here, and the second round allows no
         // long-name call at all.
         longname::RedirectTable.get_file_time(record, time);
         EXPECT_EQ(0x2A210000u, time);
         longname::RedirectTable.close_file(record);
       }},
      {"BindTextName, through its text open", RuntimeSlot::BindTextName, 0x716C,
       [this](int call) {
         TextFileRecord record;
         BindTextName(record, Text("OUT.TXT"));
         // The service is first asked here, not at the binding, yet the slot restored is
         // BindTextName's. The second round therefore binds through the run-time, and its open
         // does not come to the layer.
         OpenText(record, ModeOutput);
         EXPECT_EQ(0, TakeIoResult());
         // The call's number is the text, so contents left by the first round cannot pass for the
         // second's.
         WriteText(record, Text(std::to_string(call)));
         CloseText(record);
         EXPECT_EQ(0, TakeIoResult());
         EXPECT_EQ(std::to_string(call), ReadHostFile("OUT.TXT"));
       }},
      {"SearchPath", RuntimeSlot::SearchPath, 0x7143,
       [this](int) {
         std::filesystem::create_directories(host_dir() / "BIN");
         WriteHostFile("BIN/TOOL.COM", "x");
         // The file lies only in BIN, so the search has to get past the empty entry before the
         // semicolon.
         EXPECT_EQ("C:\\BIN\\TOOL.COM", Str(SearchPath(Text("TOOL.COM"), Text(";C:\\BIN"))));
         EXPECT_EQ(0, ServiceError);
       }},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.operation);
    // Each row starts the layer afresh, which redirects the slot the row before had restored.
    StartLayer([&](pcsim::MachineSettings& s) { Unsupported(s, {c.service}); });
    c.run(1);
    // Exactly one: the refused call itself. The preparation and the checks must not use this
    // service.
    EXPECT_EQ(1u, log_.Dos(c.service).size()) << "the service was asked once";
    for (uint8_t slot = 0; slot < kRuntimeSlotCount; ++slot) {
      // Only the operation that was refused loses its redirection, even where others depend on the
      // same service.
      EXPECT_EQ(slot != static_cast<uint8_t>(c.slot), Redirected(slot)) << "slot " << int(slot);
    }
    // Emptied so that the count below covers the second round alone.
    log_.calls.clear();
    c.run(2);
    EXPECT_EQ(0u, log_.LongNameCalls()) << "the second call never reached the layer";
  }
}

}  // namespace
