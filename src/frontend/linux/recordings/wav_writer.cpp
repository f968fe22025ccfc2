#include "frontend/linux/recordings/wav_writer.h"

#include <algorithm>
#include <optional>

#include "frontend/linux/recordings/output_guard.h"

namespace host {
namespace {

void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The LIST chunk after fmt: "INFO", then ISFT, the software, "tickwave"
// with two NULs (a terminated string of even size, so no pad byte).
constexpr char kInfoChunk[] = "LIST\x16\0\0\0INFOISFT\x0a\0\0\0tickwave\0\0";
constexpr size_t kInfoChunkBytes = sizeof kInfoChunk - 1;
constexpr size_t kInfoChunkAt = 36;
static_assert(kInfoChunkAt + kInfoChunkBytes + 8 == kWavHeaderBytes);

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The text of the INFO list's ISFT entry (its NUL padding dropped), if the
// list at [at, end) holds one.
std::optional<std::string> SoftwareOfInfoList(const std::string& bytes, size_t at, size_t end) {
  if (end - at < 4 || bytes.compare(at, 4, "INFO") != 0) return std::nullopt;
  for (at += 4; at + 8 <= end;) {
    const uint32_t size = Le32(bytes, at + 4);
    if (size > end - at - 8) return std::nullopt;
    if (bytes.compare(at, 4, "ISFT") == 0) {
      std::string text = bytes.substr(at + 8, size);
      while (!text.empty() && text.back() == '\0') text.pop_back();
      return text;
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// The file parsed as RIFF WAVE: a PCM fmt chunk first, then a LIST of
// INFO whose software (ISFT) is "tickwave", then the data chunk. The
// sizes of the RIFF and data chunks are not checked: a run that was
// killed leaves them as they were at its start.
bool HasWavMark(int fd) {
  const std::string head = HeadOf(fd, kWavHeaderBytes);
  if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) {
    return false;
  }
  bool format = false;
  bool marked = false;
  for (size_t at = 12; at + 8 <= head.size();) {
    const std::string id = head.substr(at, 4);
    const uint32_t size = Le32(head, at + 4);
    if (id == "data") return format && marked;
    if (size > head.size() - at - 8) return false;
    if (id == "fmt ") {
      format = at == 12 && size >= 16 && head[at + 8] == 1 && head[at + 9] == 0;  // PCM
    } else if (id == "LIST") {
      marked = format && SoftwareOfInfoList(head, at + 8, at + 8 + size) == "tickwave";
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace

const OutputKind kWavRecording{"a WAV recording of tickwave", HasWavMark};

std::array<uint8_t, kWavHeaderBytes> WavHeader(uint32_t sample_rate_hz, uint32_t data_bytes) {
  std::array<uint8_t, kWavHeaderBytes> header{};
  uint8_t* h = header.data();
  std::copy_n("RIFF", 4, h);
  PutLe(h + 4, static_cast<uint32_t>(kWavRiffOverheadBytes + data_bytes), 4);
  std::copy_n("WAVEfmt ", 8, h + 8);
  PutLe(h + 16, 16, 4);  // fmt chunk size
  PutLe(h + 20, 1, 2);   // PCM
  PutLe(h + 22, 1, 2);   // mono
  PutLe(h + 24, sample_rate_hz, 4);
  PutLe(h + 28, sample_rate_hz * 2, 4);  // bytes per second
  PutLe(h + 32, 2, 2);                   // bytes per frame
  PutLe(h + 34, 16, 2);                  // bits per sample
  std::copy_n(kInfoChunk, kInfoChunkBytes, h + kInfoChunkAt);
  std::copy_n("data", 4, h + kWavHeaderBytes - 8);
  PutLe(h + kWavHeaderBytes - 4, data_bytes, 4);
  return header;
}

WavWriter::WavWriter(uint64_t max_data_bytes)
    : max_data_bytes_(std::min(max_data_bytes, kMaxWavDataBytes) & ~uint64_t{1}) {}

WavWriter::~WavWriter() { Close(); }

Status WavWriter::Open(const std::string& path, uint32_t sample_rate_hz) {
  Result<std::FILE*> file = OpenOneOutput("--wav", path, kWavRecording);
  if (!file) return file.error();
  Open(*file, sample_rate_hz);
  return {};
}

void WavWriter::Open(std::FILE* file, uint32_t sample_rate_hz) {
  file_ = file;
  sample_rate_hz_ = sample_rate_hz;
  data_bytes_ = 0;
  full_ = false;
  const auto header = WavHeader(sample_rate_hz_, 0);
  // Flushed at once: the mark is on disk from the start, so that even a
  // run killed now leaves a file the next run may replace.
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fflush(file_) != 0) {
    failed_ = true;
  }
  header_data_bytes_ = 0;
}

void WavWriter::Write(const std::vector<int16_t>& samples) {
  if (file_ == nullptr || samples.empty() || full_) return;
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
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fseek(file_, 0, SEEK_END) != 0) {
    failed_ = true;
  }
  header_data_bytes_ = data_bytes_;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !failed_;
  WriteHeader();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace host
