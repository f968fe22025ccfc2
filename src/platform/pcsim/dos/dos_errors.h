// DOS error codes and the two ways a service answers: carry clear, or carry
// set with the error code in AX.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace pcsim::dos {

constexpr uint16_t kErrorInvalidFunction = 1;
constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorPathNotFound = 3;
constexpr uint16_t kErrorTooManyOpenFiles = 4;
constexpr uint16_t kErrorAccessDenied = 5;
constexpr uint16_t kErrorInvalidHandle = 6;
// The program handed a buffer that the machine cannot reach (not inside a
// registered buffer): DOS's "memory block address invalid".
constexpr uint16_t kErrorBadAddress = 9;
constexpr uint16_t kErrorInvalidAccess = 12;
constexpr uint16_t kErrorInvalidDrive = 15;
constexpr uint16_t kErrorRemoveCurrentDirectory = 16;
constexpr uint16_t kErrorNotSameDevice = 17;
constexpr uint16_t kErrorNoMoreFiles = 18;
constexpr uint16_t kErrorSharingViolation = 32;
constexpr uint16_t kErrorFileExists = 80;

inline void Fail(ServiceRegisters& regs, uint16_t error) {
  regs.ax = error;
  regs.flags |= kCarryFlag;
}

inline void Succeed(ServiceRegisters& regs) { regs.flags &= static_cast<uint16_t>(~kCarryFlag); }

}  // namespace pcsim::dos
