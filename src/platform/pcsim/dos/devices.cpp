// The character devices behind handles 0-4, and the reading of names that
// the program hands over.
#include <algorithm>

#include "platform/pcsim/dos/dos_errors.h"
#include "platform/pcsim/dos/kernel_state.h"
#include "platform/pcsim/keyboard.h"
#include "platform/pcsim/machine.h"
#include "platform/pcsim/memory.h"
#include "platform/pcsim/video.h"

namespace pcsim::dos {

namespace {

// DOS's line buffer holds 128 bytes with the carriage return: at most 126
// characters are typed before CR LF.
constexpr size_t kLineLimit = 126;

void Echo(KernelState& state, char c) { state.machine.video().Teletype(static_cast<uint8_t>(c)); }

// Reads one line from the keyboard with echo, as DOS reads the console in
// cooked mode: backspace takes back the last character, Enter ends the line
// (stored as CR LF), extended keys are not part of a line.
void ReadConsoleLine(KernelState& state) {
  std::string line;
  for (;;) {
    ServiceRegisters key{};  // INT 16h AH=00h: wait for a key
    state.machine.keyboard().Int16(key);
    const char c = static_cast<char>(LowByte(key.ax));
    if (c == '\r') {
      Echo(state, '\r');
      Echo(state, '\n');
      state.console_line = line + "\r\n";
      return;
    }
    if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        Echo(state, '\b');
        Echo(state, ' ');
        Echo(state, '\b');
      }
      continue;
    }
    if (c == 0) continue;  // extended key or Ctrl+Break
    if (line.size() >= kLineLimit) {
      Echo(state, '\a');
      continue;
    }
    line += c;
    Echo(state, c);
  }
}

}  // namespace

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
  if (file.kind != DeviceKind::Console) return 0;  // AUX and PRN: nothing comes in
  if (state.console_line.empty()) ReadConsoleLine(state);
  const size_t n = std::min<size_t>(count, state.console_line.size());
  std::copy_n(state.console_line.begin(), n, buffer);
  state.console_line.erase(0, n);
  return static_cast<uint16_t>(n);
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
