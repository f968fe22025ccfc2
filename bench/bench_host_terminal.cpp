// links: tw_frontend_linux tw_pcsim tw_program
// Terminal bytes written per typed byte: the screen's difference drawn into
// a counting sink. First a made-up typing run (a teletype on a 30-row
// screen, drawn after every byte and after every fourth), then the program
// itself typing on the simulated PC at the middle and the fast speed, the
// screen drawn at every timer tick as the live front end draws it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/common/screen_image.h"
#include "frontend/linux/live/terminal_renderer.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/speaker.h"
#include "machine/pcsim/video.h"
#include "program/entry/program.h"

namespace {

std::string SampleText(size_t size) {
  static const char* kWords[] = {"the",  "quick", "brown", "fox",     "jumps",  "over",  "a",
                                 "lazy", "dog",   "while", "speaker", "clicks", "typing"};
  std::string text;
  unsigned seed = 1;
  size_t line = 0;
  while (text.size() < size) {
    seed = seed * 1103515245 + 12345;
    const std::string word = kWords[(seed >> 16) % 13];
    if (line + word.size() + 1 > 20 + (seed >> 8) % 55) {
      text += "\r\n";
      line = 0;
    }
    text += word + " ";
    line += word.size() + 1;
  }
  return text;
}

// A teletype on the screen image: CR, LF with scrolling, wrap at 80.
void Teletype(host::ScreenImage& screen, char c) {
  if (c == '\r') {
    screen.cursor_col = 0;
    return;
  }
  if (c != '\n') {
    screen.At(screen.cursor_row, screen.cursor_col) = {static_cast<uint8_t>(c), 0x0A};
    if (++screen.cursor_col < 80) return;
    screen.cursor_col = 0;
  }
  if (screen.cursor_row + 1 < screen.rows) {
    ++screen.cursor_row;
    return;
  }
  for (int row = 0; row + 1 < screen.rows; ++row) {
    for (int col = 0; col < 80; ++col) {
      screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)) =
          screen.At(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col));
    }
  }
  for (int col = 0; col < 80; ++col) {
    screen.At(static_cast<uint8_t>(screen.rows - 1), static_cast<uint8_t>(col)) = {' ', 0x0A};
  }
}

void MadeUpTyping(const std::string& text, size_t bytes_per_draw) {
  host::ScreenImage screen;
  screen.rows = 30;
  screen.cursor_start = 0;
  screen.cursor_end = 15;
  for (auto& cell : screen.cells) cell = {' ', 0x0A};
  host::TerminalRenderer renderer(30);
  std::string out;
  renderer.Render(screen, out);
  uint64_t total = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    Teletype(screen, text[i]);
    if ((i + 1) % bytes_per_draw == 0 || i + 1 == text.size()) {
      out.clear();
      renderer.Render(screen, out);
      total += out.size();
    }
  }
  std::printf(
      "made-up typing, %zu bytes, drawn every %zu byte(s): %.2f terminal bytes per typed byte\n",
      text.size(), bytes_per_draw, static_cast<double>(total) / text.size());
}

class TickRenderer : public pcsim::MachineObserver {
 public:
  explicit TickRenderer(pcsim::Machine& machine) : machine_(machine) {}
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t) override {
    if (number == 0x21 && HighByte(in.ax) == 0x3F && !(out.flags & kCarryFlag) && out.ax == 1) {
      ++typed;
    }
  }
  void OnIdle() override {
    machine_.speaker().DiscardBefore(machine_.clock().clocks() + 1);
    std::string out;
    renderer_.Render(host::CaptureScreen(machine_.video()), out);
    if (typed > 0) bytes += out.size();  // the typing, not the start-up screen
  }
  uint64_t typed = 0;
  uint64_t bytes = 0;

 private:
  pcsim::Machine& machine_;
  host::TerminalRenderer renderer_{30};
};

void ProgramTyping(const std::string& dir, const char* speed) {
  pcsim::MachineSettings settings;
  settings.drives = {{'C', dir, ""}};
  settings.command_tail = std::string(" sample.txt ") + speed;
  pcsim::Machine machine(settings);
  std::vector<pcsim::ScriptedKey> keys;
  std::string error;
  pcsim::ParseKeyList("SPACE", keys, error);  // the farewell screen's key
  machine.keyboard().Script(keys);
  TickRenderer renderer(machine);
  machine.AddObserver(&renderer);
  std::string reason;
  pcsim::RunProgram(machine, ProgramStart, &reason);
  std::printf(
      "program typing at speed %s, %llu bytes, drawn every tick: %.2f terminal bytes per typed "
      "byte\n",
      speed, static_cast<unsigned long long>(renderer.typed),
      renderer.typed ? static_cast<double>(renderer.bytes) / renderer.typed : 0.0);
}

}  // namespace

int main() {
  // Measured with the renderer that moved the cursor by position sequence
  // for every space and scrolled the whole screen for a window's scroll.
  std::printf(
      "before (recorded): made-up 2.70 and 1.69, program m 3.22, f 2.19 bytes per typed byte\n");
  const std::string text = SampleText(20000);
  MadeUpTyping(text, 1);
  MadeUpTyping(text, 4);

  const auto dir = std::filesystem::temp_directory_path() / "tickwave_bench_terminal";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "sample.txt", std::ios::binary) << text.substr(0, 4000);
  ProgramTyping(dir.string(), "m");
  ProgramTyping(dir.string(), "f");
  std::filesystem::remove_all(dir);
  return 0;
}
