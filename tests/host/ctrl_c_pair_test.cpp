#include "frontend/linux/live/ctrl_c_pair.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

struct Press {
  uint8_t byte;
  uint64_t at_ms;
  bool ends;
};

// Only a second Ctrl+C within two seconds of the one before ends the run;
// other keys between them do not matter, and a late second one starts a
// new pair.
TEST(CtrlCPair, SecondWithinTwoSecondsEnds) {
  const std::vector<std::vector<Press>> cases = {
      {{0x03, 1000, false}, {0x03, 1500, true}},
      {{0x03, 1000, false}, {'a', 1200, false}, {0x1B, 1300, false}, {0x03, 3000, true}},
      {{0x03, 1000, false}, {0x03, 3001, false}, {0x03, 4000, true}},
      {{'c', 0, false}, {0x03, 10, false}, {'c', 20, false}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    CtrlCPair pair;
    for (const Press& press : cases[i]) {
      EXPECT_EQ(pair.Feed(press.byte, press.at_ms), press.ends)
          << "case " << i << " at " << press.at_ms;
    }
  }
}

}  // namespace
}  // namespace host
