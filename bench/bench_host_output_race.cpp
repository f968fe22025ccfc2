// links: tw_frontend_linux
// The race of a recording's check and its open, as another user who can
// write in the output's directory would run it: while build/tickwave runs
// headless with --trace=out.trace over and over, a second thread swaps
// out.trace between an earlier trace and a symbolic link to the user's
// letter. The figure is how many runs wrote into the letter (it should be
// none), and how many runs there were. The earlier trace is staged in the
// form of this version and in the older form (a first line beginning
// {"t_us":), so that an older tickwave given as the first argument is
// measured by the same race.
//   bench_host_output_race [TICKWAVE] [SECONDS]
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "frontend/linux/recordings/trace_writer.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One headless run in `dir`, its output thrown away; its exit code.
int Run(const std::string& tickwave, const fs::path& dir) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(tickwave.c_str(), tickwave.c_str(), "--headless", "--keys=SPACE", "--trace=out.trace",
          "notes.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Absolute: each run starts in the race's directory.
  const std::string tickwave =
      fs::absolute(argc > 1 && argv[1][0] != '\0' ? argv[1] : TICKWAVE_BINARY).string();
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  if (!fs::exists(tickwave)) {
    std::printf("no %s: build the tickwave target first\n", tickwave.c_str());
    return 1;
  }
  char pattern[] = "/tmp/twraceXXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  const std::string letter = "Dear Sir,\r\nthe user's own letter.\r\n";
  Write(dir / "notes.txt", "ab\r\n");
  Write(dir / "letter.txt", letter);

  std::atomic<bool> done{false};
  std::thread attacker([&] {
    const fs::path out = dir / "out.trace";
    const fs::path staged = dir / "staged";
    const std::string earlier[] = {std::string(host::kTraceFirstLine) + "{\"t_us\":0}\n",
                                   "{\"t_us\":0,\"port\":\"61\",\"out\":\"4A\"}\n"};
    for (int step = 0; !done; ++step) {
      std::error_code ec;
      Write(staged, earlier[step / 2 % 2]);
      fs::rename(staged, out, ec);
      fs::remove(staged, ec);
      fs::create_symlink("letter.txt", staged, ec);
      fs::rename(staged, out, ec);
    }
  });

  int runs = 0, refused = 0, overwritten = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (Run(tickwave, dir) != 0) ++refused;
    ++runs;
    if (Read(dir / "letter.txt") != letter) {
      ++overwritten;
      Write(dir / "letter.txt", letter);
    }
  }
  done = true;
  attacker.join();
  fs::remove_all(dir);
  std::printf(
      "%s: %.0f s of swapping out.trace between an earlier trace and a link to the user's letter: "
      "%d runs, %d refused, %d wrote into the letter\n",
      tickwave.c_str(), seconds, runs, refused, overwritten);
  return 0;
}
