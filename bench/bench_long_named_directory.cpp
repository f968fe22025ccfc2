// links: tw_frontend_linux
// How long `tickwave --headless` takes to type a one-byte file that lies
// next to 1,000, 10,000 and 100,000 long-named files, each of which needs
// an alias (NAME~N.EXT), and the most memory it holds (peak resident set
// of the child process). Two files are typed: one with an 8.3 name
// (a.txt), which needs no listing of the directory, and one with a long
// name, which needs its alias or its long name checked against the others.
// Prints host seconds and MB per run, and beside them one getdents64 pass
// over the directory alone ("listing s"), the least a lookup that must see
// every name can cost; asserts nothing. A run of the same
// files in an empty directory is the baseline.
// "just made": the run starts the instant the files are made, when the
// directory's time is too young for the kernel to keep its aliases (it
// names the directory anew at every lookup); "settled": the run starts
// 3 s later, as for any directory that is not being written to.
// Pass counts as arguments to measure others, and --name-length=N for
// names of N characters (25 unless told, at least 25):
//   bench_long_named_directory --name-length=58 100000 1000000
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Creates files "Long file name 000000.txt" .. up to `count` in `dir`,
// their names padded with "x" before the extension to `length` characters.
void FillTo(const std::string& dir, size_t from, size_t count, size_t length) {
  const std::string padding(length > 25 ? length - 25 : 0, 'x');
  char name[32];
  for (size_t i = from; i < count; ++i) {
    std::snprintf(name, sizeof name, "%06zu", i);
    const std::string path = dir + "/Long file name " + name + padding + ".txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

constexpr const char* kShortFile = "a.txt";
constexpr const char* kLongFile = "The file to type, with a long name.txt";

struct RunFigures {
  double seconds = 0;
  double peak_mb = 0;
};

// One run of build/tickwave in `dir` (its working directory, so that the
// file's short path is worked out beside the long names): speed fast, ESC
// at the end, any key on the farewell screen.
RunFigures Run(const std::string& dir, const char* file) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    execl(TICKWAVE_BINARY, TICKWAVE_BINARY, "--headless", "--audio=off", "--keys=ESC,SPACE", file,
          "f", static_cast<char*>(nullptr));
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

// The floor of a lookup that must see every name: one pass of getdents64
// over `dir` that does nothing with the entries, in host seconds.
double ListingSeconds(const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  static char buffer[1 << 20];
  while (syscall(SYS_getdents64, fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> counts;
  size_t name_length = 25;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--name-length=", 0) == 0) {
      name_length = std::strtoul(arg.c_str() + 14, nullptr, 10);
    } else {
      counts.push_back(std::strtoul(argv[i], nullptr, 10));
    }
  }
  if (counts.empty()) counts = {1'000, 10'000, 100'000};
  char pattern[] = "/tmp/tw_bench_names_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  std::ofstream(dir + "/" + kShortFile, std::ios::binary) << "x";
  std::ofstream(dir + "/" + kLongFile, std::ios::binary) << "x";
  std::printf("names of %zu characters; FILE %s (8.3) and \"%s\" (long)\n",
              std::max<size_t>(name_length, 25), kShortFile, kLongFile);
  std::printf("%12s %14s %14s %14s %14s %14s %14s\n", "long names", "8.3 s just made",
              "8.3 s settled", "8.3 peak MB", "long s settled", "long peak MB", "listing s");
  const RunFigures alone = Run(dir, kShortFile);
  const RunFigures alone_long = Run(dir, kLongFile);
  std::printf("%12d %14s %14.3f %14.1f %14.3f %14.1f %14.3f\n", 0, "", alone.seconds, alone.peak_mb,
              alone_long.seconds, alone_long.peak_mb, ListingSeconds(dir));
  size_t made = 0;
  for (size_t count : counts) {
    if (count > made) {
      FillTo(dir, made, count, name_length);
      made = count;
    }
    const RunFigures just_made = Run(dir, kShortFile);
    sleep(3);
    const RunFigures settled = Run(dir, kShortFile);
    const RunFigures settled_long = Run(dir, kLongFile);
    std::printf("%12zu %14.3f %14.3f %14.1f %14.3f %14.1f %14.3f\n", count, just_made.seconds,
                settled.seconds, settled.peak_mb, settled_long.seconds, settled_long.peak_mb,
                ListingSeconds(dir));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
