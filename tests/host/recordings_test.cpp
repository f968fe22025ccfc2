// The headless recordings: screen JSON, trace lines, the WAV header, and
// the code page 437 glyphs they show.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/common/cp437.h"
#include "frontend/common/screen_json.h"
#include "frontend/linux/recordings/trace_writer.h"
#include "frontend/linux/recordings/wav_writer.h"

namespace host {
namespace {

// Starts from an empty string, so a comparison sees just the UTF-8 bytes that AppendCp437Glyph
// adds for this one byte.
std::string Glyph(uint8_t byte) {
  std::string out;
  AppendCp437Glyph(byte, out);
  return out;
}

// Samples taken across the table, with the ends of its ranges. Bytes that are control codes in
// ASCII have pictures here (0x0A is a glyph, not a line break), while 0x00 shows as a space. The
// ASCII loop stops before 0x7F because that byte is drawn as a house.
TEST(Cp437, GlyphsOfTheWholeCodePage) {
  EXPECT_EQ(Glyph(0x00), " ");
  EXPECT_EQ(Glyph(0x01), "☺");
  EXPECT_EQ(Glyph(0x07), "•");
  EXPECT_EQ(Glyph(0x0A), "◙");
  EXPECT_EQ(Glyph(0x41), "A");
  EXPECT_EQ(Glyph(0x7F), "⌂");
  EXPECT_EQ(Glyph(0x80), "Ç");
  EXPECT_EQ(Glyph(0x9E), "₧");
  EXPECT_EQ(Glyph(0xB0), "░");
  EXPECT_EQ(Glyph(0xC4), "─");
  EXPECT_EQ(Glyph(0xC9), "╔");
  EXPECT_EQ(Glyph(0xDB), "█");
  EXPECT_EQ(Glyph(0xE1), "ß");
  EXPECT_EQ(Glyph(0xE6), "µ");
  EXPECT_EQ(Glyph(0xFE), "■");
  // A no-break space, which must stay distinct from the plain space of 0x20 and 0x00.
  EXPECT_EQ(Glyph(0xFF), "\u00A0");
  // ASCII stands for itself.
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(kCp437ToUnicode[c], c);
}

// The whole string is compared, so key order, spacing and the final newline are all part of the
// format.
TEST(ScreenJson, ExactForm) {
  ScreenImage screen;
  screen.mode = 3;
  screen.rows = 2;
  screen.cursor_row = 1;
  screen.cursor_col = 4;
  screen.cursor_start = 0;
  screen.cursor_end = 15;
  screen.cursor_type = 0x0007;
  for (int col = 0; col < 80; ++col) {
    screen.At(0, static_cast<uint8_t>(col)) = {' ', 0x0A};
    screen.At(1, static_cast<uint8_t>(col)) = {' ', 0x07};
  }
  // A quote and a backslash must be escaped to keep the JSON valid, and 0xC9 becomes several UTF-8
  // bytes yet still counts as one cell.
  screen.At(0, 0) = {'"', 0x1F};
  screen.At(0, 1) = {'\\', 0x0A};
  screen.At(0, 2) = {0xC9, 0x8C};
  const std::string row0 = "\\\"\\\\╔" + std::string(77, ' ');
  // Two hex digits per cell, in column order: 1F, 0A and 8C, then 77 times 0A, which makes 160
  // digits for 80 columns.
  const std::string attr0 = "1F0A8C" + [] {
    std::string s;
    for (int i = 0; i < 77; ++i) s += "0A";
    return s;
  }();
  std::string attr1;
  for (int i = 0; i < 80; ++i) attr1 += "07";
  EXPECT_EQ(ScreenJson(screen, 42),
            "{\"tick\":42,\"mode\":3,\"rows\":2,\"cursor\":{\"row\":1,\"col\":4,\"start\":0,"
            "\"end\":15,\"type\":7},\"text\":[\"" +
                row0 + "\",\"" + std::string(80, ' ') + "\"],\"attr\":[\"" + attr0 + "\",\"" +
                attr1 + "\"]}\n");
}

TEST(TraceLines, ExactForm) {
  // Only ax and the flags differ between the two register sets, so the expected lines show ax as
  // it was before the call and ax_out as it is after.
  const ServiceRegisters in{0x3F00, 0x0005, 0x0001, 0x0000, 0, 0, 0, 0, 0, 0};
  ServiceRegisters out = in;
  out.ax = 0x0001;
  out.flags = 0;
  // 1193180 clocks are one second.
  EXPECT_EQ(InterruptTraceLine(0x21, in, out, 1193180),
            "{\"t_us\":1000000,\"int\":\"21\",\"ax\":\"3F00\",\"bx\":\"0005\",\"cx\":\"0001\","
            "\"dx\":\"0000\",\"ax_out\":\"0001\",\"cf\":0}\n");
  out.flags = kCarryFlag;
  out.ax = 0x0002;
  EXPECT_EQ(InterruptTraceLine(0x10, in, out, 0),
            "{\"t_us\":0,\"int\":\"10\",\"ax\":\"3F00\",\"bx\":\"0005\",\"cx\":\"0001\","
            "\"dx\":\"0000\",\"ax_out\":\"0002\",\"cf\":1}\n");
  // 1193 * 1000000 / 1193180 is 999.8, and the fraction is dropped. The width of 8 or 16 bits sets
  // the value's digits, two or four.
  EXPECT_EQ(PortTraceLine(0x61, 0x4A, 8, 1193), "{\"t_us\":999,\"port\":\"61\",\"out\":\"4A\"}\n");
  EXPECT_EQ(PortTraceLine(0x3D4, 0x0C11, 16, 0),
            "{\"t_us\":0,\"port\":\"3D4\",\"out\":\"0C11\"}\n");
  EXPECT_EQ(PortTraceLine(0x42, 0x0E, 8, 0), "{\"t_us\":0,\"port\":\"42\",\"out\":\"0E\"}\n");
}

TEST(TraceLines, TimeStaysExactOnLongRuns) {
  // A day of simulated time: no overflow, whole microseconds.
  EXPECT_EQ(ClocksToMicroseconds(uint64_t{1193180} * 86400), uint64_t{86400} * 1000000);
  // A thousand days of clocks times 1000000 is about 1.03e20, more than 64 bits hold, so
  // multiplying first and dividing afterwards would fail here. The extra 1193 clocks check that
  // the part below a second survives.
  EXPECT_EQ(ClocksToMicroseconds(uint64_t{1193180} * 86400 * 1000 + 1193),
            uint64_t{86400} * 1000000 * 1000 + 999);
}

TEST(WavHeader, SixteenBitMonoPcm) {
  const auto h = WavHeader(44100, 2000);
  // Fields are put together byte by byte, lowest first as WAV stores them, so the host's byte
  // order does not matter.
  auto u32 = [&h](int at) {
    return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 |
           uint32_t(h[at + 3]) << 24;
  };
  auto u16 = [&h](int at) { return uint16_t(h[at] | h[at + 1] << 8); };
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8 bytes of tag and size: a 74-byte header less 8 is 66, plus
  // the data.
  EXPECT_EQ(u32(4), 66u + 2000u);
  EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);  // PCM
  EXPECT_EQ(u16(22), 1);  // mono
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 88200u);
  EXPECT_EQ(u16(32), 2);
  EXPECT_EQ(u16(34), 16);
  // The mark: a LIST/INFO chunk whose software (ISFT) is tickwave.
  EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 48), std::string("LIST\x16\0\0\0INFO", 12));
  // The text is padded with zeros to 10 bytes. The LIST size of 0x16 is 22: 4 for INFO, 8 for the
  // ISFT tag and size, 10 for the text.
  EXPECT_EQ(std::string(h.begin() + 48, h.begin() + 66),
            std::string("ISFT\x0a\0\0\0tickwave\0\0", 18));
  EXPECT_EQ(std::string(h.begin() + 66, h.begin() + 70), "data");
  EXPECT_EQ(u32(70), 2000u);
}

// The sizes a WAV file's header gives, and the file's own size.
struct WavSizes {
  uint32_t riff_bytes, data_bytes;
  uint64_t file_bytes;
};

WavSizes ReadWavSizes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string s = bytes.str();
  // Without the uint8_t casts, a byte of 0x80 or more would be sign-extended where char is signed
  // and would spoil the upper bits.
  auto u32 = [&s](size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
  };
  // A missing or short file gives zero header sizes instead of reads past the end.
  if (s.size() < kWavHeaderBytes) return {0, 0, s.size()};
  return {u32(4), u32(kWavHeaderBytes - 4), s.size()};
}

class WavFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side off each other's file.
    path_ =
        std::filesystem::temp_directory_path() / ("tw_wav_" + std::to_string(getpid()) + ".wav");
  }
  // Removing a file that was never made is no error, which the header-only test relies on.
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_;
};

TEST_F(WavFile, TheHeaderOfTheLongestRecordingHoldsItsRiffSize) {
  const auto h = WavHeader(44100, static_cast<uint32_t>(kMaxWavDataBytes));
  // The RIFF size is larger than the data size, so it is the first to outgrow 32 bits; a wrapped
  // value would not match this sum.
  EXPECT_EQ(uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24,
            kMaxWavDataBytes + kWavRiffOverheadBytes);
}

// A recording past the limit stops there, says so, and its header gives
// exactly the samples the file holds.
TEST_F(WavFile, RecordingStopsAtTheLimitWithTheHeaderRight) {
  WavWriter wav(/*max_data_bytes=*/1001);  // rounded down to whole samples
  const Status opened = wav.Open(path_.string(), 44100);
  ASSERT_TRUE(opened) << opened.error().message;
  wav.Write(std::vector<int16_t>(300, 7));
  EXPECT_FALSE(wav.full());
  // The limit of 1001 becomes 1000 bytes, or 500 samples: the first 300 fit, then 200 of these,
  // and the next write adds nothing.
  wav.Write(std::vector<int16_t>(300, 7));
  EXPECT_TRUE(wav.full());
  wav.Write(std::vector<int16_t>(300, 7));
  ASSERT_TRUE(wav.Close());
  EXPECT_EQ(wav.data_bytes(), 1000u);
  const WavSizes sizes = ReadWavSizes(path_);
  EXPECT_EQ(sizes.data_bytes, 1000u);
  EXPECT_EQ(sizes.riff_bytes, 1066u);
  EXPECT_EQ(sizes.file_bytes, 1074u);
}

// A run cut short (killed, never closed) leaves a header that is right for
// all but the last second of sound.
TEST_F(WavFile, HeaderIsKeptUpToDateWhileRecording) {
  WavWriter wav;
  const Status opened = wav.Open(path_.string(), 1000);
  ASSERT_TRUE(opened) << opened.error().message;
  wav.Write(std::vector<int16_t>(1500, 1));  // 1.5 s at 1000 Hz
  wav.Write(std::vector<int16_t>(200, 1));
  // Read while the writer is still open. The first write passed a second of sound and brought the
  // header to 3000 bytes; the 200 samples after it are 0.2 s, so their 400 bytes are not counted
  // until Close().
  const WavSizes open_sizes = ReadWavSizes(path_);
  EXPECT_EQ(open_sizes.data_bytes, 3000u);
  EXPECT_EQ(open_sizes.riff_bytes, 3066u);
  ASSERT_TRUE(wav.Close());
  EXPECT_EQ(ReadWavSizes(path_).data_bytes, 3400u);
  EXPECT_EQ(ReadWavSizes(path_).file_bytes, 3474u);
}

}  // namespace
}  // namespace host
