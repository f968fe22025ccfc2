// A simulated PC whose drive C: is a fresh temporary host directory (written
// through, unless a test makes it protected), and helpers to call INT 21h
// with names and buffers registered as the program registers them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"
#include "support/temp_directory.h"
#include "support/test_machine.h"

namespace pcsim::dos {

struct Answer {
  bool carry;
  uint16_t ax;
};

inline bool operator==(const Answer& a, const Answer& b) {
  return a.carry == b.carry && a.ax == b.ax;
}
inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << (a.carry ? "carry, AX=" : "no carry, AX=") << a.ax;
}
constexpr Answer Error(uint16_t code) { return {true, code}; }

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override { StartMachine(); }

  // (Re)starts the machine over the host tree as it now stands.
  void StartMachine(std::string current_dir = "") {
    MachineSettings settings;
    settings.host = host_;
    settings.unsupported_services = unsupported_;
    settings.drives = extra_drives_;
    settings.text_view_file = text_view_file_;
    machine_.Start(test_support::WithDriveC(settings, root_, current_dir, c_writable_));
  }

  std::string Host(const std::string& relative) const { return drive_c_.Host(relative); }
  void MakeFile(const std::string& relative, const std::string& content = "") {
    std::ofstream(Host(relative), std::ios::binary) << content;
  }
  void MakeDir(const std::string& relative) { drive_c_.MakeDir(relative); }
  void MakeReadOnly(const std::string& relative) { chmod(Host(relative).c_str(), 0444); }
  bool Exists(const std::string& relative) const { return drive_c_.Exists(relative); }
  std::string Content(const std::string& relative) const { return drive_c_.ReadFile(relative); }
  bool HostWritable(const std::string& relative) const {
    struct stat st {};
    stat(Host(relative).c_str(), &st);
    return (st.st_mode & S_IWUSR) != 0;
  }

  // A zero-terminated copy of `text` that the kernel can reach.
  FarPointer Text(const std::string& text) {
    auto& buffer = buffers_.emplace_back(text.begin(), text.end());
    buffer.push_back('\0');
    return machine_->AddressOf(buffer.data(), static_cast<uint16_t>(buffer.size()));
  }
  // A registered buffer of `size` bytes.
  std::vector<char>& Buffer(uint16_t size, FarPointer& where) {
    auto& buffer = buffers_.emplace_back(size, '\0');
    where = machine_->AddressOf(buffer.data(), size);
    return buffer;
  }

  ServiceRegisters Int21(ServiceRegisters regs) {
    machine_->Interrupt(0x21, regs);
    return regs;
  }
  static Answer AnswerOf(const ServiceRegisters& r) { return {(r.flags & kCarryFlag) != 0, r.ax}; }

  // AX = ax, DS:DX = name.
  ServiceRegisters CallWithName(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    const FarPointer p = Text(name);
    ServiceRegisters r{};
    r.ax = ax;
    r.cx = cx;
    r.ds = p.segment;
    r.dx = p.offset;
    return Int21(r);
  }
  Answer NameCall(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    return AnswerOf(CallWithName(ax, name, cx));
  }
  Answer Open(const std::string& name, uint8_t mode) { return NameCall(0x3D00 | mode, name); }
  Answer Create(const std::string& name, uint16_t attributes = 0) {
    return NameCall(0x3C00, name, attributes);
  }
  Answer Close(uint16_t handle) {
    ServiceRegisters r{};
    r.ax = 0x3E00;
    r.bx = handle;
    return AnswerOf(Int21(r));
  }
  Answer Write(uint16_t handle, const std::string& data) {
    const FarPointer p = Text(data);
    ServiceRegisters r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(data.size());
    r.ds = p.segment;
    r.dx = p.offset;
    return AnswerOf(Int21(r));
  }
  // Reads up to `count` bytes; the bytes read, or nullopt on carry.
  std::optional<std::string> Read(uint16_t handle, uint16_t count) {
    FarPointer p;
    std::vector<char>& buffer = Buffer(count, p);
    ServiceRegisters r{};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.ds = p.segment;
    r.dx = p.offset;
    r = Int21(r);
    if (r.flags & kCarryFlag) return std::nullopt;
    return std::string(buffer.data(), r.ax);
  }
  // 42h: the new position (DX:AX), or nullopt on carry.
  std::optional<uint32_t> Seek(uint16_t handle, uint8_t origin, int32_t offset) {
    ServiceRegisters r{};
    r.ax = static_cast<uint16_t>(0x4200 | origin);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r.dx = static_cast<uint16_t>(static_cast<uint32_t>(offset) & 0xFFFF);
    r = Int21(r);
    if (r.flags & kCarryFlag) return std::nullopt;
    return (static_cast<uint32_t>(r.dx) << 16) | r.ax;
  }
  // 47h, or the long-name 7147h with its larger answer.
  std::string CurrentDir(uint8_t drive = 0, uint16_t function = 0x4700, uint16_t buffer_size = 64) {
    FarPointer p;
    std::vector<char>& buffer = Buffer(buffer_size, p);
    ServiceRegisters r{};
    r.ax = function;
    r.dx = drive;
    r.ds = p.segment;
    r.si = p.offset;
    r = Int21(r);
    if (r.flags & kCarryFlag) return "error " + std::to_string(r.ax);
    return std::string(buffer.data());
  }

  test_support::TempDirectory drive_c_{"tw_dos_test_"};
  const std::string root_ = drive_c_.path();
  bool c_writable_ = true;
  std::vector<DriveMapping> extra_drives_;
  HostKind host_ = HostKind::PlainDos;  // a test of the long-name services sets WindowsDosBox
  std::set<uint16_t> unsupported_;
  std::string text_view_file_;  // the host file read as DOS text, "" none
  test_support::TestMachine machine_;
  std::deque<std::vector<char>> buffers_;
};

}  // namespace pcsim::dos
