// The DOS kernel, INT 21h, over host directories: drive letters mapped to
// host directories, a current drive and a current directory per drive,
// handles 0-4 open at start, 8.3 names with aliases for long names.
#pragma once

#include <cstdint>
#include <memory>

struct ServiceRegisters;

namespace pcsim {

class Machine;

namespace dos {
struct KernelState;
}

class DosKernel {
 public:
  explicit DosKernel(Machine& machine);
  ~DosKernel();

  void Int21(ServiceRegisters& regs);

  // The kernel's drives, handles and DTA (dos/kernel_state.h), for the
  // long-name services and for tests that look inside.
  dos::KernelState& state() { return *state_; }

 private:
  Machine& machine_;
  std::unique_ptr<dos::KernelState> state_;
};

}  // namespace pcsim
