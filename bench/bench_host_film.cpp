// links: tw_pcsim
// The host time of a minute of film: build/tickwave types a long text at
// the middle speed, headless, for 60 s of simulated time (--until=1093),
// once without a recording, once with --video as MP4 and once as WebM, at
// 30 frames a second. The figures: seconds of host time (wall clock, and
// the CPU time of the process, all its threads) for each, and the film's
// size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "timed_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUntilTick = 1093;  // 60.04 s of simulated time

}  // namespace

int main() {
  const fs::path dir =
      fs::temp_directory_path() / ("tickwave_bench_film_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path text = dir / "long.txt";
  {
    std::ofstream out(text);
    for (int line = 0; line < 200; ++line) {
      out << "Line " << line << ": the quick brown fox jumps over the lazy dog.\n";
    }
  }
  const std::string base =
      std::string(TICKWAVE_BINARY) + " --headless --until=" + std::to_string(kUntilTick) + " ";
  std::printf("a minute of film (60 s simulated, --until=%d, 30 fps, 720x480)\n", kUntilTick);
  const Times plain = TimedRun(base + text.string() + " m >/dev/null 2>&1");
  std::printf("  no recording: %.2f s host time (%.2f s CPU)\n", plain.wall_s, plain.cpu_s);
  for (const char* extension : {"mp4", "webm"}) {
    const fs::path film = dir / (std::string("film.") + extension);
    const Times times =
        TimedRun(base + "--video=" + film.string() + " " + text.string() + " m >/dev/null 2>&1");
    std::error_code ec;
    const auto bytes = fs::file_size(film, ec);
    std::printf("  --video=film.%s: %.2f s host time (%.2f s CPU), %.0f KB\n", extension,
                times.wall_s, times.cpu_s, ec ? 0.0 : bytes / 1024.0);
  }
  fs::remove_all(dir);
  return 0;
}
