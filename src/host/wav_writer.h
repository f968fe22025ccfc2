// A 16-bit mono PCM WAV file, written as the samples come: the header's
// sizes are filled in when the file is closed.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// The 44-byte RIFF/WAVE header of `sample_count` 16-bit mono samples.
std::array<uint8_t, 44> WavHeader(uint32_t sample_rate_hz, uint32_t sample_count);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path, uint32_t sample_rate_hz, std::string& error);
  void Write(const std::vector<int16_t>& samples);
  // Fills in the sizes and closes; false when a write failed.
  bool Close();
  bool is_open() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  uint32_t sample_rate_hz_ = 0;
  uint64_t sample_count_ = 0;
  bool failed_ = false;
};

}  // namespace host
