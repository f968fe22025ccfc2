// links: tw_host
// How long `tickwave --headless` takes to type a one-byte file that lies
// next to 1,000, 10,000 and 100,000 long-named files, each of which needs
// an alias (NAME~N.EXT). Prints host seconds per run; asserts nothing.
// "just made": the run starts the instant the files are made, when the
// directory's time is too young for the kernel to keep its aliases (it
// names the directory anew at every lookup); "settled": the run starts
// 3 s later, as for any directory that is not being written to.
// Pass counts as arguments to measure others: bench_long_named_directory 500 5000
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/launcher.h"

namespace {

// Creates files "Long file name 000000.txt" .. up to `count` in `dir`.
void FillTo(const std::string& dir, size_t from, size_t count) {
  char name[64];
  for (size_t i = from; i < count; ++i) {
    std::snprintf(name, sizeof name, "/Long file name %06zu.txt", i);
    const int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

double RunSeconds(const std::string& dir) {
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const auto start = std::chrono::steady_clock::now();
  // Speed fast, ESC at the end, any key on the farewell screen.
  const int code = host::RunLauncher(
      {"--headless", "--audio=off", "--keys=ESC,SPACE", "--drive=C:" + dir, "a.txt", "f"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::current_path(back);
  if (code != 0) std::fprintf(stderr, "run ended with exit code %d\n", code);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> counts = {1'000, 10'000, 100'000};
  if (argc > 1) {
    counts.clear();
    for (int i = 1; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  char pattern[] = "/tmp/tw_bench_names_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  std::ofstream(dir + "/a.txt", std::ios::binary) << "x";
  std::printf("%12s %16s %16s\n", "long names", "run s just made", "run s settled");
  size_t made = 0;
  for (size_t count : counts) {
    if (count > made) {
      FillTo(dir, made, count);
      made = count;
    }
    const double just_made = RunSeconds(dir);
    sleep(3);
    std::printf("%12zu %16.3f %16.3f\n", count, just_made, RunSeconds(dir));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
