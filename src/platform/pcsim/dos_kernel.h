// The DOS kernel, INT 21h, over host directories: drive letters mapped to
// host directories, a current drive and a current directory per drive,
// handles 0-4 open at start, 8.3 names with aliases for long names.
#pragma once

#include <cstdint>
#include <memory>

struct ServiceRegisters;

namespace pcsim {

class Machine;

class DosKernel {
 public:
  explicit DosKernel(Machine& machine);
  ~DosKernel();

  void Int21(ServiceRegisters& regs);

 private:
  struct State;
  Machine& machine_;
  std::unique_ptr<State> state_;
};

}  // namespace pcsim
