/*
 * Checks how terminal input bytes become PC keys: a table feeds whole byte strings and compares
 * the keys taken, and two single tests move the clock around the ESC timeout. Time enters as the
 * millisecond arguments of Feed and Take, so nothing here sleeps.
 */
#include "frontend/linux/live/key_decoder.h"

#include <gtest/gtest.h>

#include "support/param_name.h"

namespace host {
namespace {

std::vector<PcKey> Decode(const std::string& bytes, uint64_t then_ms) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), 0);
  return decoder.Take(then_ms);
}

struct KeyCase {
  std::string bytes;
  std::vector<PcKey> keys;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << test_support::ReadableBytes(c.bytes); }

class KeyDecoding : public ::testing::TestWithParam<KeyCase> {};

// 1000 ms has to stay past kEscapeTimeoutMs, or rows ending in a lone ESC would lack their last
// key.
TEST_P(KeyDecoding, GivesThePcKeys) { EXPECT_EQ(Decode(GetParam().bytes, 1000), GetParam().keys); }

// The high byte is the scan code, the low byte the character: "1" gives 0x0231, scan code 0x02 and
// character 0x31. Arrows and function keys have character 0. Alt+D is split into two literals
// because \x takes every hex digit after it and would swallow the d.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyDecoding,
    ::testing::Values(
        KeyCase{"1", {0x0231}}, KeyCase{"2", {0x0332}}, KeyCase{"3", {0x0433}},
        KeyCase{" ", {0x3920}}, KeyCase{"a", {0x1E61}}, KeyCase{"A", {0x1E41}},
        KeyCase{"\r", {0x1C0D}}, KeyCase{"\x7f", {0x0E08}}, KeyCase{"\t", {0x0F09}},
        KeyCase{"\x03", {0x2E03}},  // Ctrl+C: a key, not a signal
        KeyCase{"\x1b", {0x011B}},  // ESC alone, after the timeout
        KeyCase{"\x1b\x1b", {0x011B, 0x011B}}, KeyCase{"\x1b[A", {0x4800}},
        KeyCase{"\x1b[B", {0x5000}}, KeyCase{"\x1b[C", {0x4D00}}, KeyCase{"\x1b[D", {0x4B00}},
        KeyCase{"\x1bOA", {0x4800}},  // application cursor mode
        KeyCase{"\x1b[1;5A", {0x4800}}, KeyCase{"\x1bOP", {0x3B00}}, KeyCase{"\x1bOS", {0x3E00}},
        KeyCase{"\x1b[15~", {0x3F00}}, KeyCase{"\x1b[21~", {0x4400}}, KeyCase{"\x1b[24~", {0x8600}},
        KeyCase{"\x1b[3~", {0x5300}}, KeyCase{"\x1b[H", {0x4700}}, KeyCase{"\x1b[F", {0x4F00}},
        KeyCase{"\x1b[1~", {0x4700}}, KeyCase{"\x1b[7~", {0x4700}}, KeyCase{"\x1b[4~", {0x4F00}},
        KeyCase{"\x1b[8~", {0x4F00}},  // Home and End, each way terminals send them
        KeyCase{"\x1b"
                "d",
                {0x2000}},  // Alt+D
        KeyCase{"\x1b[A1\x1b", {0x4800, 0x0231, 0x011B}}, KeyCase{"\x1b[99~", {}}),
    [](const auto& row) {
      return test_support::CaseName(row.index, test_support::ReadableBytes(row.param.bytes));
    });  // unknown: dropped

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder;
  decoder.Feed(0x1B, 100);
  EXPECT_TRUE(decoder.Take(100 + kEscapeTimeoutMs / 2).empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.Take(100 + kEscapeTimeoutMs + 1), std::vector<PcKey>{0x011B});
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, EscThenALateBracketIsEscAndTheBracket) {
  KeyDecoder decoder;
  decoder.Feed(0x1B, 0);
  // The late byte has to settle the held ESC first, else both would start an escape sequence.
  decoder.Feed('[', kEscapeTimeoutMs + 5);  // typed by hand, long after
  EXPECT_EQ(decoder.Take(kEscapeTimeoutMs + 5), (std::vector<PcKey>{0x011B, 0x1A5B}));
}

}  // namespace
}  // namespace host
