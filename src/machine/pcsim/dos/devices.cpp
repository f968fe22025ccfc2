// The character devices: their reserved names, the devices behind handles
// 0-4, and the reading of names that the program hands over.
#include <string_view>

#include "machine/pcsim/dos/dos_errors.h"
#include "machine/pcsim/dos/kernel_state.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"
#include "machine/pcsim/video.h"

namespace pcsim::dos {

namespace {

void Echo(KernelState& state, uint8_t c) { state.machine.video().Teletype(c); }

struct ReservedName {
  std::string_view name;
  DeviceKind kind;
};

// The names of the devices of DOS, as its device drivers carry them. The
// serial and parallel ports lead nowhere here: AUX and COMn take what is
// written and give nothing, as do PRN and LPTn; CLOCK$ takes a time to set
// and ignores it, and gives nothing to read.
constexpr ReservedName kReservedNames[] = {
    {"CON", DeviceKind::Console},  {"AUX", DeviceKind::Aux},      {"PRN", DeviceKind::Printer},
    {"NUL", DeviceKind::Null},     {"CLOCK$", DeviceKind::Clock}, {"COM1", DeviceKind::Aux},
    {"COM2", DeviceKind::Aux},     {"COM3", DeviceKind::Aux},     {"COM4", DeviceKind::Aux},
    {"LPT1", DeviceKind::Printer}, {"LPT2", DeviceKind::Printer}, {"LPT3", DeviceKind::Printer},
};

}  // namespace

std::optional<DeviceKind> DeviceByName(const std::string& short_name) {
  const std::string_view name = std::string_view(short_name).substr(0, short_name.find('.'));
  for (const ReservedName& reserved : kReservedNames) {
    if (name == reserved.name) return reserved.kind;
  }
  return std::nullopt;
}

bool IsDeviceName(const std::string& short_name) { return DeviceByName(short_name).has_value(); }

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
  if (file.kind != DeviceKind::Console) return 0;  // the others: nothing comes in
  return ReadConsole(state, buffer, count, true);
}

uint16_t WriteDevice(KernelState& state, OpenFile& file, const uint8_t* buffer, uint16_t count) {
  if (file.kind != DeviceKind::Console) return count;  // the others swallow what they get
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
