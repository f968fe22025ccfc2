/*
 * Wraps DOS and BIOS interrupts as plain functions for a 16-bit program. Each wrapper builds its
 * register block with Registers, adds its arguments and issues the interrupt; DOS calls go through
 * Call21, which turns the carry flag into success or failure. Failure then becomes kNoHandle, 0,
 * false or a DOS error code, depending on the function, while calls such as Close drop it.
 */
#include "dos_services.h"

namespace dos {
namespace {

// DS and ES start as the program's own data segment, so a near pointer needs only its offset; far
// arguments replace a segment afterwards.
ServiceRegisters Registers(uint16_t ax) {
  ServiceRegisters regs{};
  regs.ax = ax;
  uint16_t data_segment;
  asm("movw %%ds, %0" : "=r"(data_segment));
  regs.ds = data_segment;
  regs.es = data_segment;
  return regs;
}

uint16_t Offset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uint32_t>(pointer));
}

bool Call21(ServiceRegisters& regs) {
  regs.flags = 0;
  machine::Interrupt(0x21, regs);
  return (regs.flags & kCarryFlag) == 0;
}

}  // namespace

uint16_t OpenForReading(const char* name) {
  ServiceRegisters regs = Registers(0x3D00);
  regs.dx = Offset(name);
  return Call21(regs) ? regs.ax : kNoHandle;
}

uint16_t Create(const char* name) {
  ServiceRegisters regs = Registers(0x3C00);
  regs.dx = Offset(name);
  return Call21(regs) ? regs.ax : kNoHandle;
}

// 0 stands for end of file as well as for a failed read.
uint16_t Read(uint16_t handle, void* buffer, uint16_t count) {
  ServiceRegisters regs = Registers(0x3F00);
  regs.bx = handle;
  regs.cx = count;
  regs.dx = Offset(buffer);
  return Call21(regs) ? regs.ax : 0;
}

// DOS reports a full disk as success with a smaller count, so the result has to be compared with
// `count`.
uint16_t WriteFar(uint16_t handle, FarPointer data, uint16_t count) {
  ServiceRegisters regs = Registers(0x4000);
  regs.bx = handle;
  regs.cx = count;
  regs.dx = data.offset;
  regs.ds = data.segment;
  return Call21(regs) ? regs.ax : 0;
}

uint16_t Write(uint16_t handle, const void* data, uint16_t count) {
  return WriteFar(handle, machine::AddressOf(const_cast<void*>(data), count), count);
}

void Close(uint16_t handle) {
  ServiceRegisters regs = Registers(0x3E00);
  regs.bx = handle;
  Call21(regs);
}

FarPointer GetVector(uint8_t number) {
  ServiceRegisters regs = Registers(MakeWord(0x35, number));
  Call21(regs);
  return FarPointer{regs.bx, regs.es};
}

void SetVector(uint8_t number, FarPointer handler) {
  ServiceRegisters regs = Registers(MakeWord(0x25, number));
  regs.dx = handler.offset;
  regs.ds = handler.segment;
  Call21(regs);
}

// Sizes are in 16-byte paragraphs: 0x1000 asks for 64 KB. The result is a segment, 0 on failure.
uint16_t Allocate(uint16_t paragraphs) {
  ServiceRegisters regs = Registers(0x4800);
  regs.bx = paragraphs;
  return Call21(regs) ? regs.ax : 0;
}

void Free(uint16_t segment) {
  ServiceRegisters regs = Registers(0x4900);
  regs.es = segment;
  Call21(regs);
}

namespace {
// The EXEC parameter block of INT 21h 4B00h.
struct [[gnu::packed]] ExecParameters {
  uint16_t environment_segment;  // 0: a copy of the driver's environment
  FarPointer command_tail;
  FarPointer first_fcb;
  FarPointer second_fcb;
};
ExecParameters exec_parameters;
}  // namespace

// 0 on success, else the DOS error code. The tail must lie in the data segment, start with its
// length byte and end with a carriage return.
uint16_t Execute(const char* program, uint8_t* command_tail) {
  ServiceRegisters regs = Registers(0x4B00);
  const uint16_t prefix_segment = regs.ds;  // tiny model: DS is the PSP
  exec_parameters.environment_segment = 0;
  exec_parameters.command_tail = FarPointer{Offset(command_tail), prefix_segment};
  exec_parameters.first_fcb = FarPointer{0x5C, prefix_segment};
  exec_parameters.second_fcb = FarPointer{0x6C, prefix_segment};
  regs.dx = Offset(program);
  regs.bx = Offset(&exec_parameters);
  return Call21(regs) ? 0 : regs.ax;
}

// DOS hands this word out once per child: exit code in the low byte, manner of ending in the high
// byte.
uint16_t ChildExitWord() {
  ServiceRegisters regs = Registers(0x4D00);
  Call21(regs);
  return regs.ax;
}

bool GetAttributes(const char* name, uint16_t& attributes) {
  ServiceRegisters regs = Registers(0x4300);
  regs.dx = Offset(name);
  if (!Call21(regs)) return false;
  attributes = regs.cx;
  return true;
}

bool SetAttributes(const char* name, uint16_t attributes) {
  ServiceRegisters regs = Registers(0x4301);
  regs.dx = Offset(name);
  regs.cx = attributes;
  return Call21(regs);
}

namespace {
uint8_t disk_transfer_area[128];
const char kAllFiles[] = "*.*";
}  // namespace

uint8_t ListFiles(FoundFile* files, uint8_t capacity) {
  ServiceRegisters regs = Registers(0x1A00);
  regs.dx = Offset(disk_transfer_area);
  Call21(regs);
  uint8_t count = 0;
  regs = Registers(0x4E00);
  // Read-only, hidden, system and archive files match too; directories and volume labels don't.
  regs.cx = 0x27;
  regs.dx = Offset(kAllFiles);
  bool found = Call21(regs);
  while (found && count < capacity) {
    FoundFile& file = files[count++];
    file.attributes = disk_transfer_area[0x15];
    file.size_bytes = static_cast<uint32_t>(disk_transfer_area[0x1A]) |
                      (static_cast<uint32_t>(disk_transfer_area[0x1B]) << 8) |
                      (static_cast<uint32_t>(disk_transfer_area[0x1C]) << 16) |
                      (static_cast<uint32_t>(disk_transfer_area[0x1D]) << 24);
    // Thirteen bytes hold the longest 8.3 name: 8 + 1 + 3 and the terminator.
    for (uint8_t i = 0; i < 13; ++i) file.name[i] = static_cast<char>(disk_transfer_area[0x1E + i]);
    file.name[12] = '\0';
    // Find-next resumes from the search state in disk_transfer_area, so the loop must leave that
    // buffer unmodified.
    regs = Registers(0x4F00);
    found = Call21(regs);
  }
  return count;
}

void SetVideoMode(uint8_t mode) {
  ServiceRegisters regs = Registers(mode);
  machine::Interrupt(0x10, regs);
}

void SetTickCount(uint32_t ticks) {
  ServiceRegisters regs = Registers(0x0100);
  // The count is split high word first: 0x001800B0 gives CX 0018h, DX 00B0h.
  regs.cx = static_cast<uint16_t>(ticks >> 16);
  regs.dx = static_cast<uint16_t>(ticks);
  machine::Interrupt(0x1A, regs);
}

}  // namespace dos
