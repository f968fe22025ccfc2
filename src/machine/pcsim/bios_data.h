// The linear address of a place in the BIOS data area, in the simulated
// PC's memory. The places themselves are the machine's facts, in
// platform/bios_data_area.h.
#pragma once

#include <cstdint>

#include "machine/bios_data_area.h"
#include "machine/pcsim/memory.h"

namespace bda {

constexpr uint32_t At(uint16_t offset) { return pcsim::Linear(kSegment, offset); }

}  // namespace bda
