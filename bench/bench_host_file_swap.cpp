// links:
// The race of FILE's check and its open, as another user who can write in
// FILE's directory would run it: while build/tickwave runs headless on
// notes.txt over and over, a second thread swaps notes.txt between a text
// file and, in turn, a FIFO, a device node and a symbolic link to that
// node. Opening a FIFO may wait or take a writer's data, opening some
// devices acts on them; the figure is how many times the FIFO and the node
// were opened (inotify's IN_OPEN on each, which an O_PATH descriptor does
// not raise) in the runs of each kind (it should be none).
//   bench_host_file_swap [TICKWAVE] [RUNS PER KIND]
// The node is the kernel's "full" device (1, 7) made in a scratch
// directory, so that no other process's opens are counted; without the
// right to make a node (not root), that kind is left out.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// One headless run in `dir`, its output thrown away; its exit code.
int Run(const std::string& tickwave, const fs::path& dir) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(tickwave.c_str(), tickwave.c_str(), "--headless", "--keys=SPACE", "notes.txt",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The IN_OPEN events waiting on `inotify`.
int CountOpens(int inotify) {
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  pollfd ready{inotify, POLLIN, 0};
  while (poll(&ready, 1, 0) > 0) {
    const ssize_t n = read(inotify, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_OPEN) != 0) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tickwave =
      fs::absolute(argc > 1 && argv[1][0] != '\0' ? argv[1] : TICKWAVE_BINARY).string();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 300;
  if (!fs::exists(tickwave)) {
    std::printf("no %s: build the tickwave target first\n", tickwave.c_str());
    return 1;
  }
  char pattern[] = "/tmp/twswapXXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  std::ofstream(dir / "text") << "ab\r\n";
  mkfifo((dir / "fifo").c_str(), 0600);
  const bool have_node = mknod((dir / "node").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  symlink((dir / "node").c_str(), (dir / "node-link").c_str());

  struct Kind {
    const char* name;
    const char* stand_in;  // what takes notes.txt's name by turns
    const char* watched;   // what an open of it opens
  };
  const Kind kinds[] = {
      {"a FIFO", "fifo", "fifo"},
      {"a device node", "node", "node"},
      {"a link to a device node", "node-link", "node"},
  };
  int total_opens = 0;
  int total_runs = 0;
  for (const Kind& kind : kinds) {
    if (!have_node && std::string(kind.watched) == "node") {
      std::printf("%s: left out (no right to make a device node)\n", kind.name);
      continue;
    }
    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(inotify, (dir / kind.watched).c_str(), IN_OPEN);
    std::atomic<bool> done{false};
    std::thread attacker([&] {
      const fs::path notes = dir / "notes.txt";
      const fs::path staged = dir / "staged";
      for (int step = 0; !done; ++step) {
        std::error_code ec;
        fs::remove(staged, ec);
        if (step % 2 == 0) {
          fs::create_hard_link(dir / "text", staged, ec);
        } else if (std::string(kind.stand_in) == "node-link") {
          fs::create_symlink(dir / "node", staged, ec);
        } else {
          fs::create_hard_link(dir / kind.stand_in, staged, ec);
        }
        fs::rename(staged, notes, ec);
      }
    });
    // inotify folds an event into the one before while that is unread: the
    // events are read after each run, so that each run's open counts.
    int refused = 0;
    int opens = 0;
    for (int run = 0; run < runs; ++run) {
      if (Run(tickwave, dir) != 0) ++refused;
      opens += CountOpens(inotify);
    }
    done = true;
    attacker.join();
    opens += CountOpens(inotify);
    close(inotify);
    total_opens += opens;
    total_runs += runs;
    std::printf("notes.txt swapped with %s: %d runs, %d refused, %d opens of it\n", kind.name, runs,
                refused, opens);
  }
  fs::remove_all(dir);
  std::printf("%s: %d opens of a FIFO or device in %d swapped runs\n", tickwave.c_str(),
              total_opens, total_runs);
  return 0;
}
