#include "host/screen_json.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/cp437.h"
#include "host/output_file.h"
#include "host/output_guard.h"
#include "platform/pcsim/clock.h"

namespace host {
namespace {

void AppendJsonGlyph(uint8_t byte, std::string& out) {
  const char16_t glyph = kCp437ToUnicode[byte];
  if (glyph == u'"' || glyph == u'\\') out += '\\';
  AppendUtf8(glyph, out);
}

}  // namespace

std::string ScreenJson(const ScreenImage& screen, uint64_t tick) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(160 + screen.rows * 300);
  out += "{\"tick\":" + std::to_string(tick);
  out += ",\"mode\":" + std::to_string(screen.mode);
  out += ",\"rows\":" + std::to_string(screen.rows);
  out += ",\"cursor\":{\"row\":" + std::to_string(screen.cursor_row);
  out += ",\"col\":" + std::to_string(screen.cursor_col);
  out += ",\"start\":" + std::to_string(screen.cursor_start);
  out += ",\"end\":" + std::to_string(screen.cursor_end);
  out += "},\"text\":[";
  for (uint8_t row = 0; row < screen.rows; ++row) {
    if (row > 0) out += ',';
    out += '"';
    for (uint8_t col = 0; col < kScreenColumns; ++col) {
      AppendJsonGlyph(screen.At(row, col).character, out);
    }
    out += '"';
  }
  out += "],\"attr\":[";
  for (uint8_t row = 0; row < screen.rows; ++row) {
    if (row > 0) out += ',';
    out += '"';
    for (uint8_t col = 0; col < kScreenColumns; ++col) {
      const uint8_t attribute = screen.At(row, col).attribute;
      out += kHex[attribute >> 4];
      out += kHex[attribute & 0xF];
    }
    out += '"';
  }
  out += "]}\n";
  return out;
}

ScreensWriter::ScreensWriter(pcsim::Machine& machine, std::string dir)
    : machine_(machine), dir_(std::move(dir)) {}

bool ScreensWriter::Prepare(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (!std::filesystem::is_directory(dir_, ec)) {
    error = "--screens=" + dir_ + ": cannot make that directory";
    return false;
  }
  // An earlier run's screens go first, so that none of them is taken for
  // one of this run's (CheckOutputs has made sure that nothing else is
  // there). Only regular files of the numbered names are removed.
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(dir_, ec)) {
    if (IsScreenFileName(entry.path().filename().string()) && entry.is_regular_file(ec) &&
        !entry.is_symlink(ec)) {
      std::filesystem::remove(entry.path(), ec);
    }
  }
  return true;
}

void ScreensWriter::OnKeyWait() { Write(); }

void ScreensWriter::WriteFinal() { Write(); }

void ScreensWriter::Write() {
  char name[32];
  std::snprintf(name, sizeof name, "%03d.json", ++count_);
  const std::string path = (std::filesystem::path(dir_) / name).string();
  const std::string json =
      ScreenJson(CaptureScreen(machine_.video()), machine_.clock().ticks_since_start());
  // A new file each: the directory was cleared, so a name already there
  // (or a link put there since) is not this run's to overwrite.
  std::string reason;
  std::FILE* file = CreateNewOutputFile(path, reason);
  if (file == nullptr || std::fwrite(json.data(), 1, json.size(), file) != json.size()) {
    if (error_.empty()) error_ = "cannot write " + path + (file == nullptr ? ": " + reason : "");
  }
  if (file != nullptr) std::fclose(file);
}

}  // namespace host
