#include "host/wav_writer.h"

#include <algorithm>

namespace host {
namespace {

void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<uint8_t, 44> WavHeader(uint32_t sample_rate_hz, uint32_t sample_count) {
  std::array<uint8_t, 44> header{};
  const uint32_t data_bytes = sample_count * 2;
  uint8_t* h = header.data();
  std::copy_n("RIFF", 4, h);
  PutLe(h + 4, 36 + data_bytes, 4);
  std::copy_n("WAVEfmt ", 8, h + 8);
  PutLe(h + 16, 16, 4);                  // fmt chunk size
  PutLe(h + 20, 1, 2);                   // PCM
  PutLe(h + 22, 1, 2);                   // mono
  PutLe(h + 24, sample_rate_hz, 4);
  PutLe(h + 28, sample_rate_hz * 2, 4);  // bytes per second
  PutLe(h + 32, 2, 2);                   // bytes per frame
  PutLe(h + 34, 16, 2);                  // bits per sample
  std::copy_n("data", 4, h + 36);
  PutLe(h + 40, data_bytes, 4);
  return header;
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, uint32_t sample_rate_hz, std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = "--wav=" + path + ": cannot create that file";
    return false;
  }
  sample_rate_hz_ = sample_rate_hz;
  const auto header = WavHeader(sample_rate_hz_, 0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) failed_ = true;
  return true;
}

void WavWriter::Write(const std::vector<int16_t>& samples) {
  if (file_ == nullptr || samples.empty()) return;
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto value = static_cast<uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<uint8_t>(value);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  sample_count_ += samples.size();
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !failed_;
  // A WAV file's sizes are 32-bit: a longer recording keeps the largest.
  const uint32_t count =
      sample_count_ > 0x7FFFFFF0u ? 0x7FFFFFF0u : static_cast<uint32_t>(sample_count_);
  const auto header = WavHeader(sample_rate_hz_, count);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace host
