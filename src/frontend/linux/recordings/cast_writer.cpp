#include "frontend/linux/recordings/cast_writer.h"

#include "frontend/common/screen_image.h"
#include "frontend/linux/recordings/json_object.h"
#include "frontend/linux/recordings/output_guard.h"
#include "frontend/linux/recordings/trace_writer.h"
#include "machine/pcsim/clock.h"

namespace host {
namespace {

// What the live run sets up too: autowrap off (the last column must not
// scroll), colours as default, a clear screen.
constexpr char kCastStartText[] = "\x1b[?7l\x1b[0m\x1b[2J";

constexpr char kCastHeaderStart[] = "{\"version\": 2, \"width\": ";

// The header line parsed as JSON: an object of asciicast version 2 whose
// own "recorder" member is "tickwave", as this program writes it.
bool HasCastMark(int fd) {
  constexpr size_t kLongestHeader = 4096;
  const std::string head = HeadOf(fd, kLongestHeader);
  const size_t end = head.find('\n');
  if (end == std::string::npos) return false;
  const auto members = JsonObjectMembers(head.substr(0, end));
  if (!members) return false;
  const auto version = members->find("version");
  const auto recorder = members->find("recorder");
  return version != members->end() && !version->second.is_string && version->second.text == "2" &&
         recorder != members->end() && recorder->second.is_string &&
         recorder->second.text == "tickwave";
}

}  // namespace

const OutputKind kCastRecording{"an asciicast recording of tickwave", HasCastMark};

std::string JsonEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string CastOutputLine(uint64_t clocks, const std::string& data) {
  const uint64_t us = ClocksToMicroseconds(clocks);
  char time[32];
  std::snprintf(time, sizeof time, "%llu.%06llu", static_cast<unsigned long long>(us / 1'000'000),
                static_cast<unsigned long long>(us % 1'000'000));
  return std::string("[") + time + ", \"o\", \"" + JsonEscaped(data) + "\"]\n";
}

CastWriter::CastWriter(pcsim::Machine& machine, int rows)
    : machine_(machine), rows_(rows), renderer_(rows) {}

CastWriter::~CastWriter() { Close(); }

Status CastWriter::Open(const std::string& path) {
  Result<std::FILE*> file = OpenOneOutput("--cast", path, kCastRecording);
  if (!file) return file.error();
  Open(*file);
  return {};
}

void CastWriter::Open(std::FILE* file) {
  file_ = file;
  Put(kCastHeaderStart + std::to_string(kScreenColumns) + ", \"height\": " + std::to_string(rows_) +
      kCastHeaderEnd);
  Put(CastOutputLine(0, kCastStartText));
  // On disk at once, so that a run killed now leaves a marked recording.
  if (std::fflush(file_) != 0) failed_ = true;
}

bool CastWriter::Close() {
  if (file_ != nullptr) {
    Draw(machine_.clock().clocks());
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

void CastWriter::OnInterrupt(uint8_t number, const ServiceRegisters&, const ServiceRegisters&,
                             uint64_t clocks) {
  if (number == 0x10 || number == 0x21) Draw(clocks);
}

void CastWriter::OnKeyWait() { Draw(machine_.clock().clocks()); }

void CastWriter::OnIdle() { Draw(machine_.clock().clocks()); }

void CastWriter::Draw(uint64_t clocks) {
  if (file_ == nullptr) return;
  // Most calls change nothing on the screen: only a new picture is drawn.
  const ScreenImage screen = CaptureScreen(machine_.video());
  if (last_screen_ && screen == *last_screen_) return;
  last_screen_ = screen;
  output_.clear();
  renderer_.Render(screen, output_);
  if (!output_.empty()) Put(CastOutputLine(clocks, output_));
}

void CastWriter::Put(const std::string& line) {
  if (file_ != nullptr && std::fwrite(line.data(), 1, line.size(), file_) != line.size()) {
    failed_ = true;
  }
}

}  // namespace host
