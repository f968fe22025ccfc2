/*
 * Writes 16-bit mono samples to a WAV file whose header is rewritten in place as the data grows.
 * Open puts down a header for zero bytes, Write appends samples and refreshes the header about
 * once per second of sound, and Close writes the final sizes. Write failures are gathered in
 * failed_ and reported by Close.
 */
#include "host/wav_writer.h"

#include <algorithm>

#include "host/output_file.h"

namespace host {
namespace {

// Lowest byte first, whatever the host's byte order: 0x0102 in two bytes becomes 02 01.
void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<uint8_t, 44> WavHeader(uint32_t sample_rate_hz, uint32_t data_bytes) {
  std::array<uint8_t, 44> header{};
  uint8_t* h = header.data();
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 data bytes give 1036.
  PutLe(h + 4, 36 + data_bytes, 4);
  std::copy_n("WAVEfmt ", 8, h + 8);
  PutLe(h + 16, 16, 4);  // fmt chunk size
  PutLe(h + 20, 1, 2);   // PCM
  PutLe(h + 22, 1, 2);   // mono
  PutLe(h + 24, sample_rate_hz, 4);
  PutLe(h + 28, sample_rate_hz * 2, 4);  // bytes per second
  PutLe(h + 32, 2, 2);                   // bytes per frame
  PutLe(h + 34, 16, 2);                  // bits per sample
  std::copy_n("data", 4, h + 36);
  PutLe(h + 40, data_bytes, 4);
  return header;
}

// The limit is rounded down to an even number, 101 to 100, so that no sample is cut in half.
WavWriter::WavWriter(uint64_t max_data_bytes)
    : max_data_bytes_(std::min(max_data_bytes, kMaxWavDataBytes) & ~uint64_t{1}) {}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, uint32_t sample_rate_hz, std::string& error) {
  std::string reason;
  file_ = CreateOutputFile(path, reason);
  if (file_ == nullptr) {
    error = "--wav=" + path + ": " + reason;
    return false;
  }
  sample_rate_hz_ = sample_rate_hz;
  data_bytes_ = 0;
  full_ = false;
  const auto header = WavHeader(sample_rate_hz_, 0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) failed_ = true;
  header_data_bytes_ = 0;
  return true;
}

void WavWriter::Write(const std::vector<int16_t>& samples) {
  if (file_ == nullptr || samples.empty() || full_) return;
  // With a limit of 10 bytes and 8 written there is room for 1 sample; of 3 given, 1 is kept and
  // full_ drops everything later.
  const uint64_t room_samples = (max_data_bytes_ - data_bytes_) / 2;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(samples.size(), room_samples));
  std::vector<uint8_t> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) {
    const auto value = static_cast<uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<uint8_t>(value);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  data_bytes_ += bytes.size();
  if (count < samples.size()) full_ = true;
  // A second of sound since the header was last written: bring it up to
  // date, so that a run that is killed still leaves a valid file.
  if (data_bytes_ - header_data_bytes_ >= uint64_t{sample_rate_hz_} * 2) WriteHeader();
}

void WavWriter::WriteHeader() {
  const auto header = WavHeader(sample_rate_hz_, static_cast<uint32_t>(data_bytes_));
  // The last seek returns to the end; without it the next samples would overwrite the sound just
  // after the header.
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fseek(file_, 0, SEEK_END) != 0) {
    failed_ = true;
  }
  header_data_bytes_ = data_bytes_;
}

bool WavWriter::Close() {
  // A repeated Close, such as the destructor's after an explicit one, only reports the result
  // again.
  if (file_ == nullptr) return !failed_;
  WriteHeader();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace host
