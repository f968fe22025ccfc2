// links:
// The size of a film and the host time it takes: build/tickwave, headless,
// records five minutes of typing at the middle speed (--until=5462, 30
// fps) and the help pages for ten seconds (a page turned at tick 91, the
// run ended by the key at tick 182), as MP4, WebM and GIF. The figures:
// the film's size and the host time of the whole run (wall clock and CPU
// time of all its threads). TICKWAVE names another binary to measure (an
// older build, for a before and after).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "timed_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTypingUntilTick = 5462;  // 300.0 s of simulated time

// `run`'s options, then --video, then `arguments` (FILE and SPEED).
void Measure(const fs::path& dir, const std::string& what, const std::string& run,
             const std::string& arguments, const char* extension) {
  const fs::path film = dir / (std::string("film.") + extension);
  fs::remove(film);
  const Times times =
      TimedRun(run + " --video=" + film.string() + " " + arguments + " >/dev/null 2>&1");
  std::error_code ec;
  const auto bytes = fs::file_size(film, ec);
  if (ec) {
    std::printf("  %s as %s: no film (this build cannot make one)\n", what.c_str(), extension);
    return;
  }
  std::printf("  %s as %s: %.1f KB, %.2f s host time (%.2f s CPU)\n", what.c_str(), extension,
              bytes / 1024.0, times.wall_s, times.cpu_s);
}

}  // namespace

int main() {
  const char* chosen = std::getenv("TICKWAVE");
  const std::string binary = chosen != nullptr ? chosen : TICKWAVE_BINARY;
  const fs::path dir =
      fs::temp_directory_path() / ("tickwave_bench_film_size_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path text = dir / "long.txt";
  {
    std::ofstream out(text);
    for (int line = 0; line < 200; ++line) {
      out << "Line " << line << ": the quick brown fox jumps over the lazy dog.\n";
    }
  }
  std::printf("film sizes and host times of %s (720x480, 30 fps)\n", binary.c_str());
  const std::string typing = binary + " --headless --until=" + std::to_string(kTypingUntilTick);
  const std::string help = binary + " --headless --keys=SPACE@91,SPACE@182";
  for (const char* extension : {"mp4", "webm", "gif"}) {
    Measure(dir, "5 minutes of typing", typing, text.string() + " m", extension);
    Measure(dir, "10 s of help pages", help, "", extension);
  }
  fs::remove_all(dir);
  return 0;
}
