// The character devices behind handles 0-4, and the reading of names that
// the program hands over.
#include "platform/pcsim/dos/dos_errors.h"
#include "platform/pcsim/dos/kernel_state.h"
#include "platform/pcsim/keyboard.h"
#include "platform/pcsim/machine.h"
#include "platform/pcsim/memory.h"
#include "platform/pcsim/video.h"

namespace pcsim::dos {

namespace {

void Echo(KernelState& state, uint8_t c) { state.machine.video().Teletype(c); }

}  // namespace

// Reads the keyboard as the DOS emulators' console does: key by key, each
// echoed when asked, until `count` characters are in or Enter was pressed
// (stored as CR, and LF when there is room). Backspace takes back the last
// character of this read (a read of one character gets it as 08h). An
// extended key is 0 followed by its scan code, which waits for the next
// read when there is no room for it.
uint16_t ReadConsole(KernelState& state, uint8_t* buffer, uint16_t count, bool echo) {
  uint16_t n = 0;
  if (count > 0 && state.pending_scan_code != 0) {
    buffer[n++] = state.pending_scan_code;
    state.pending_scan_code = 0;
  }
  while (n < count) {
    ServiceRegisters key{};  // INT 16h AH=00h: wait for a key
    state.machine.keyboard().Int16(key);
    const uint8_t character = LowByte(key.ax);
    switch (character) {
      case '\r':
        buffer[n++] = '\r';
        if (n < count) buffer[n++] = '\n';
        if (echo) {
          Echo(state, '\r');
          Echo(state, '\n');
        }
        return n;
      case '\b':
        if (count == 1) {
          buffer[n++] = '\b';
        } else if (n > 0) {
          --n;
          if (echo) {
            Echo(state, '\b');
            Echo(state, ' ');
          }
        } else {
          continue;
        }
        break;
      case 0:
        buffer[n++] = 0;
        if (n < count) {
          buffer[n++] = HighByte(key.ax);
        } else {
          state.pending_scan_code = HighByte(key.ax);
        }
        continue;
      default: buffer[n++] = character; break;
    }
    if (echo) Echo(state, character);
  }
  return n;
}

uint16_t ReadName(KernelState& state, uint16_t segment, uint16_t offset, std::string& out) {
  constexpr uint32_t kLongest = 255;
  std::vector<char> text;
  if (state.machine.memory().ReadZeroString(segment, offset, kLongest, text)) {
    out.assign(text.begin(), text.end());
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return 0;
  }
  // Readable but with no terminator within reach: too long to be a path.
  if (state.machine.memory().Resolve(segment, offset, 1) != nullptr) return kErrorPathNotFound;
  return kErrorBadAddress;
}

uint16_t ReadDevice(KernelState& state, OpenFile& file, uint8_t* buffer, uint16_t count) {
  if (file.kind != DeviceKind::Console) return 0;  // AUX, PRN and NUL: nothing comes in
  return ReadConsole(state, buffer, count, true);
}

uint16_t WriteDevice(KernelState& state, OpenFile& file, const uint8_t* buffer, uint16_t count) {
  if (file.kind != DeviceKind::Console) return count;  // AUX and PRN swallow what they get
  Video& video = state.machine.video();
  for (uint16_t i = 0; i < count; ++i) {
    if (buffer[i] == '\t') {  // the console expands tabs to the next multiple of 8
      do {
        video.Teletype(' ');
      } while (video.cursor_col() % 8 != 0);
    } else {
      video.Teletype(buffer[i]);
    }
  }
  return count;
}

}  // namespace pcsim::dos
