// links: tw_frontend_linux
// How long `tickwave --headless` takes to type a one-byte file that lies
// next to 1,000, 10,000 and 100,000 long-named files, each of which needs
// an alias (NAME~N.EXT), and the most memory it holds (peak resident set
// of the child process). Prints host seconds and MB per run; asserts
// nothing. A run of the same file in an empty directory is the baseline.
// "just made": the run starts the instant the files are made, when the
// directory's time is too young for the kernel to keep its aliases (it
// names the directory anew at every lookup); "settled": the run starts
// 3 s later, as for any directory that is not being written to.
// Pass counts as arguments to measure others: bench_long_named_directory 500 5000
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

struct RunFigures {
  double seconds = 0;
  double peak_mb = 0;
};

// One run of build/tickwave in `dir` (its working directory, so that the
// file's short path is worked out beside the long names): speed fast, ESC
// at the end, any key on the farewell screen.
RunFigures Run(const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    execl(TICKWAVE_BINARY, TICKWAVE_BINARY, "--headless", "--audio=off", "--keys=ESC,SPACE",
          "a.txt", "f", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  RunFigures figures;
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peak_mb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "run ended with status %d\n", status);
  }
  return figures;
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
  std::printf("%12s %16s %16s %16s\n", "long names", "run s just made", "run s settled",
              "peak MB settled");
  const RunFigures alone = Run(dir);
  std::printf("%12d %16s %16.3f %16.1f\n", 0, "", alone.seconds, alone.peak_mb);
  size_t made = 0;
  for (size_t count : counts) {
    if (count > made) {
      FillTo(dir, made, count);
      made = count;
    }
    const RunFigures just_made = Run(dir);
    sleep(3);
    const RunFigures settled = Run(dir);
    std::printf("%12zu %16.3f %16.3f %16.1f\n", count, just_made.seconds, settled.seconds,
                settled.peak_mb);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
