// TWDRIVE.EXE: runs a program under test on real DOS the way the headless
// runs of build/tickwave run it on the simulated PC.
//
// It reads TWDRIVE.CFG, hooks INT 16h (to see the program wait for a key
// and hand it the next untimed key), INT 1Ch (to count ticks from the
// program's start and deliver timed keys) and INT 2Fh (to answer as a
// Windows host when asked), sets the video mode (80x25 colour unless the
// configuration names another) and the BIOS tick count the program is to
// find, starts it through INT 21h 4B00h, and keeps a snapshot of the
// screen each time the program waits for a key with the buffer empty, and
// one at its end.
// A program that waits with no key left is ended, as the headless runs
// end it. Everything goes to TWDRIVE.OUT after the program has ended, so
// no file is written while it runs.
//
// TWDRIVE.OUT: a 32-byte head ("TWD1", snapshots stored, end reason, exit
// code, exit type, exec error word, files listed after the run, snapshots
// taken, ticks at the end, files listed before the run, 15 unused), then
// the files of the current directory before the run (after the attribute
// settings) and after it (20 bytes each: 13-byte name, attributes, 2
// unused, size), then the snapshots (screen_snapshot.h).
#include "bios_keyboard.h"
#include "dos_services.h"
#include "driver_config.h"
#include "driver_state.h"
#include "program/entry/program.h"
#include "screen_snapshot.h"

DriverState g_driver;

namespace {

constexpr uint8_t kMaxSnapshots = 24;
constexpr uint8_t kMaxListedFiles = 16;

struct [[gnu::packed]] OutputHead {
  char magic[4];
  uint8_t snapshot_count;
  uint8_t end_reason;
  uint8_t exit_code;
  uint8_t exit_type;
  uint16_t exec_error;
  uint8_t file_count;
  uint8_t snapshots_taken;
  uint32_t ticks;
  uint8_t files_before_count;
  uint8_t unused[15];
};
static_assert(sizeof(OutputHead) == 32, "two paragraphs");

struct [[gnu::packed]] ListedFile {
  char name[13];
  uint8_t attributes;
  uint8_t unused[2];
  uint32_t size_bytes;
};
static_assert(sizeof(ListedFile) == 20, "20 bytes a file");

DriverConfig config;
char config_text[1024];
dos::FoundFile found_files[kMaxListedFiles];
ListedFile files_before[kMaxListedFiles];
ListedFile files_after[kMaxListedFiles];

// The files of the current directory into `listed`; returns how many.
uint8_t ListFiles(ListedFile* listed) {
  const uint8_t count = dos::ListFiles(found_files, kMaxListedFiles);
  for (uint8_t i = 0; i < count; ++i) {
    for (uint8_t c = 0; c < 13; ++c) listed[i].name[c] = found_files[i].name[c];
    listed[i].attributes = found_files[i].attributes;
    listed[i].size_bytes = found_files[i].size_bytes;
  }
  return count;
}

void Say(const char* message_with_dollar) {
  ServiceRegisters regs{};
  const FarPointer text = machine::AddressOf(const_cast<char*>(message_with_dollar), 1);
  regs.ax = 0x0900;
  regs.dx = text.offset;
  regs.ds = text.segment;
  machine::Interrupt(0x21, regs);
}

[[noreturn]] void Fail(const char* message_with_dollar) {
  Say(message_with_dollar);
  machine::ExitProgram(1);
}

FarPointer Here(void (*entry)()) { return machine::AddressOf(reinterpret_cast<void*>(entry), 1); }

void Snapshot() {
  ++g_driver.snapshots_taken;
  if (g_driver.snapshot_count == g_driver.snapshot_capacity) return;
  TakeSnapshot(static_cast<uint16_t>(g_driver.snapshot_segment +
                                     g_driver.snapshot_count * kSnapshotParagraphs),
               g_driver.ticks);
  ++g_driver.snapshot_count;
}

void WriteOutput(OutputHead& head) {
  const uint16_t handle = dos::Create("TWDRIVE.OUT");
  if (handle == dos::kNoHandle) Fail("TWDRIVE: cannot write TWDRIVE.OUT\r\n$");
  dos::Write(handle, &head, sizeof head);
  dos::Write(handle, files_before,
             static_cast<uint16_t>(head.files_before_count * sizeof(ListedFile)));
  dos::Write(handle, files_after, static_cast<uint16_t>(head.file_count * sizeof(ListedFile)));
  for (uint8_t i = 0; i < head.snapshot_count; ++i) {
    dos::WriteFar(
        handle,
        FarPointer{0, static_cast<uint16_t>(g_driver.snapshot_segment + i * kSnapshotParagraphs)},
        kSnapshotBytes);
  }
  dos::Close(handle);
}

}  // namespace

// INT 16h AH=00h/10h, from hooks.S.
// Also when the call has dropped the key it was given: a new wait.
extern "C" void OnKeyWait() {
  key_given_in_wait = 0;
  if (!g_driver.child_running || !KeyBufferEmpty()) return;
  Snapshot();
  if (g_driver.next_key < g_driver.key_count) {
    const ScriptKey& key = g_driver.keys[g_driver.next_key];
    if (key.at_tick == kNoTick && KeyBufferPut(key.key_word)) {
      ++g_driver.next_key;
      key_given_in_wait = 1;
    }
    return;  // a timed key comes with its tick
  }
  // Waiting with no key left: end the program with code 3, from inside
  // its own call, as the headless runs do. DOS returns to the EXEC.
  g_driver.end_reason = EndReason::kWaitedWithoutKeys;
  g_driver.child_running = 0;
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C03)) : "memory");
}

// INT 1Ch, from hooks.S.
extern "C" void OnTimerTick() {
  if (!g_driver.child_running) return;
  g_driver.ticks = g_driver.ticks + 1;
  while (g_driver.next_key < g_driver.key_count) {
    const ScriptKey& key = g_driver.keys[g_driver.next_key];
    if (key.at_tick == kNoTick || key.at_tick > g_driver.ticks) break;
    if (!KeyBufferPut(key.key_word)) break;
    ++g_driver.next_key;
    key_given_in_wait = 1;
  }
}

void ProgramStart(uint16_t /*prefix_segment*/) {
  const uint16_t config_file = dos::OpenForReading("TWDRIVE.CFG");
  if (config_file == dos::kNoHandle) Fail("TWDRIVE: no TWDRIVE.CFG\r\n$");
  const uint16_t config_length = dos::Read(config_file, config_text, sizeof config_text);
  dos::Close(config_file);
  if (!ParseDriverConfig(config_text, config_length, config, g_driver)) {
    Fail("TWDRIVE: TWDRIVE.CFG not understood\r\n$");
  }
  for (uint16_t i = 0; i < config.attribute_setting_count; ++i) {
    const AttributeSetting& setting = config.attribute_settings[i];
    if (!dos::SetAttributes(setting.name, setting.attributes)) {
      Fail("TWDRIVE: cannot set the attributes of a file\r\n$");
    }
  }
  const uint8_t files_before_count = ListFiles(files_before);
  g_driver.snapshot_segment = dos::Allocate(kMaxSnapshots * kSnapshotParagraphs);
  if (g_driver.snapshot_segment == 0) Fail("TWDRIVE: no memory for the snapshots\r\n$");
  g_driver.snapshot_capacity = kMaxSnapshots;
  windows_version = config.windows_version;

  old_int16 = dos::GetVector(0x16);
  old_int1c = dos::GetVector(0x1C);
  old_int2f = dos::GetVector(0x2F);
  dos::SetVector(0x16, Here(Int16Entry));
  dos::SetVector(0x1C, Here(Int1CEntry));
  dos::SetVector(0x2F, Here(Int2FEntry));

  dos::SetVideoMode(config.start_mode);
  if (config.has_start_ticks) dos::SetTickCount(config.start_ticks);
  g_driver.ticks = 0;
  g_driver.end_reason = EndReason::kProgramEnded;
  g_driver.child_running = 1;
  const uint16_t exec_error = dos::Execute(config.program, config.command_tail);
  g_driver.child_running = 0;
  machine::InterruptsOn();

  dos::SetVector(0x16, old_int16);
  dos::SetVector(0x1C, old_int1c);
  dos::SetVector(0x2F, old_int2f);

  OutputHead head{};
  head.magic[0] = 'T';
  head.magic[1] = 'W';
  head.magic[2] = 'D';
  head.magic[3] = '1';
  if (exec_error != 0) {
    g_driver.end_reason = EndReason::kExecFailed;
    head.exec_error = exec_error;
  } else {
    const uint16_t exit_word = dos::ChildExitWord();
    head.exit_code = LowByte(exit_word);
    head.exit_type = HighByte(exit_word);
    Snapshot();
  }
  head.end_reason = static_cast<uint8_t>(g_driver.end_reason);
  head.snapshot_count = g_driver.snapshot_count;
  head.snapshots_taken = g_driver.snapshots_taken;
  head.ticks = g_driver.ticks;

  head.files_before_count = files_before_count;
  head.file_count = ListFiles(files_after);
  WriteOutput(head);
  dos::Free(g_driver.snapshot_segment);
  machine::ExitProgram(0);
}
