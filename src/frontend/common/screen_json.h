// The screen as one JSON object, the form --screens writes:
// {"tick":N,"mode":M,"rows":R,"cursor":{"row":r,"col":c,"start":s,"end":e},
//  "text":[R strings of 80 characters],"attr":[R strings of 160 hex digits]}
// Text is code page 437 shown as Unicode; attributes are two upper-case hex
// digits per cell.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/common/screen_image.h"

namespace host {

std::string ScreenJson(const ScreenImage& screen, uint64_t tick);

}  // namespace host
