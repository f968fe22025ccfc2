// A 16-bit mono PCM WAV file, written as the samples come. Its sizes are
// 32-bit fields: the recording stops where the data would no longer fit
// (about 13.5 hours at 44100 Hz), and the header is brought up to date
// once a second of sound and at the close, so the file is a valid WAV of
// what it holds even when the run is cut short.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/common/result.h"
#include "frontend/linux/recordings/output_file.h"

namespace host {

// The header's bytes: the RIFF and fmt chunks, a LIST/INFO chunk whose
// software entry (ISFT) names tickwave, the mark that tells an earlier
// recording of this program from any other WAV file, and the data chunk's
// head.
constexpr size_t kWavHeaderBytes = 74;
// What the RIFF size counts besides the data: the header after "RIFF" and
// its size field.
constexpr uint64_t kWavRiffOverheadBytes = kWavHeaderBytes - 8;

// --wav's kind: a WAV file that this program wrote.
extern const OutputKind kWavRecording;

// The most sample bytes a WAV file holds: the RIFF size (the overhead +
// data bytes) must fit in 32 bits, and the data is whole 16-bit samples.
constexpr uint64_t kMaxWavDataBytes = (uint64_t{0xFFFFFFFF} - kWavRiffOverheadBytes) & ~uint64_t{1};
static_assert(kMaxWavDataBytes % 2 == 0 &&
                  kMaxWavDataBytes + kWavRiffOverheadBytes <= uint64_t{0xFFFFFFFF} &&
                  kMaxWavDataBytes + kWavRiffOverheadBytes + 2 > uint64_t{0xFFFFFFFF},
              "the largest even size whose RIFF size fits 32 bits");

// The RIFF/WAVE header of `data_bytes` bytes of 16-bit mono samples (at
// most kMaxWavDataBytes).
std::array<uint8_t, kWavHeaderBytes> WavHeader(uint32_t sample_rate_hz, uint32_t data_bytes);

class WavWriter {
 public:
  // `max_data_bytes`: where the recording stops; lower than the format's
  // limit only in tests.
  explicit WavWriter(uint64_t max_data_bytes = kMaxWavDataBytes);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Starts the recording in `file` (opened by an OutputGuard), which the
  // writer closes.
  void Open(std::FILE* file, uint32_t sample_rate_hz);
  // Checks and opens `path` on its own (OpenOneOutput), or says why it
  // cannot.
  Status Open(const std::string& path, uint32_t sample_rate_hz);
  // Appends the samples; those past the limit are left out (full()).
  void Write(const std::vector<int16_t>& samples);
  // Fills in the sizes and closes; false when a write failed.
  bool Close();
  bool is_open() const { return file_ != nullptr; }
  // Whether the recording reached the limit and stopped there.
  bool full() const { return full_; }
  uint64_t data_bytes() const { return data_bytes_; }

 private:
  void WriteHeader();

  uint64_t max_data_bytes_;
  std::FILE* file_ = nullptr;
  uint32_t sample_rate_hz_ = 0;
  uint64_t data_bytes_ = 0;
  uint64_t header_data_bytes_ = 0;  // the size the header on disk holds
  bool full_ = false;
  bool failed_ = false;
};

}  // namespace host
