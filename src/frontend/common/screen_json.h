// The screen as one JSON object, the form --screens writes:
// {"tick":N,"mode":M,"rows":R,"cursor":{"row":r,"col":c,"start":s,"end":e,"type":t},
//  "text":[R strings of 80 characters],"attr":[R strings of 160 hex digits]}
// The cursor's start and end are the scan lines the CRT controller shows;
// its type is the BIOS data area's word, as the program set it.
// Text is code page 437 shown as Unicode; attributes are two upper-case hex
// digits per cell.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/common/screen_image.h"

namespace host {

std::string ScreenJson(const ScreenImage& screen, uint64_t tick);

}  // namespace host
