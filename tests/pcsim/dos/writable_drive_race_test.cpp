// A writable drive under attack: while the program creates, truncates,
// erases and renames files in a directory of the drive, another thread
// keeps swapping that directory for a link to a directory outside the
// drive. Whichever the program meets, nothing outside the drive changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "dos_fixture.h"
#include "machine/pcsim/dos/beneath.h"
#include "support/host_tree.h"

namespace pcsim::dos {
namespace {

using test_support::HostTree;
using test_support::SnapshotHostTree;

class WritableDriveRace : public DosTest {
 protected:
  std::string MakeOutside() {
    std::ofstream(outside_.Host("VICTIM.TXT")) << "outside";
    std::ofstream(outside_.Host("F1.TXT")) << "outside too";
    return outside_.path();
  }

  const test_support::TempDirectory outside_{"tw_outside_"};
};

TEST_F(WritableDriveRace, SwappingADirectoryForALinkOutNeverLetsAChangeOut) {
  const std::string outside = MakeOutside();
  MakeDir("sub");
  MakeFile("sub/VICTIM.TXT", "inside");
  StartMachine();
  const HostTree before = SnapshotHostTree(outside);

  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  const std::string sub = Host("sub");
  const std::string held = Host("held");
  std::thread attacker([&] {
    while (!stop.load()) {
      if (rename(sub.c_str(), held.c_str()) != 0) continue;
      symlink(outside.c_str(), sub.c_str());
      std::this_thread::yield();
      unlink(sub.c_str());
      rename(held.c_str(), sub.c_str());
      ++swaps;
      // The directory stays in place now and then, so that some of the
      // program's calls reach it.
      if (swaps % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  int created = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    const std::string name = "SUB\\F" + std::to_string(i % 50) + ".TXT";
    const Answer create = Create(name);
    if (!create.carry) {
      ++created;
      Write(create.ax, "program");
      Close(create.ax);
    }
    const Answer truncate = Create("SUB\\VICTIM.TXT");
    if (!truncate.carry) {
      Write(truncate.ax, "program");
      Close(truncate.ax);
    }
    const Answer open = Open("SUB\\VICTIM.TXT", 0x02);
    if (!open.carry) {
      Write(open.ax, "program");
      Close(open.ax);
    }
    NameCall(0x4301, "SUB\\VICTIM.TXT", 0x01);
    NameCall(0x4301, "SUB\\VICTIM.TXT", 0x20);
    NameCall(0x3900, "SUB\\DIR" + std::to_string(i % 5));
    NameCall(0x3A00, "SUB\\DIR" + std::to_string((i + 2) % 5));
    NameCall(0x4100, "SUB\\F" + std::to_string((i + 25) % 50) + ".TXT");
  }
  stop = true;
  attacker.join();
  machine_.Stop();

  EXPECT_EQ(SnapshotHostTree(outside), before);
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(created, 0);  // the program did reach the directory now and then
}

// On a kernel without openat2 the walk refuses every link and every "..".
TEST(OpenBeneath, TheWalkFollowsNoLinkAndNeverClimbs) {
  test_support::TempDirectory root{"tw_beneath_"};
  root.MakeDir("dir");
  std::ofstream(root.Host("dir/file.txt")) << "x";
  symlink("/tmp", root.Host("out").c_str());
  symlink("file.txt", root.Host("dir/inside").c_str());
  const int dir_fd = open(root.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  struct Case {
    const char* path;
    bool opens_by_walk;
    bool opens_beneath;
  };
  const Case cases[] = {
      {"dir/file.txt", true, true},
      {"dir", true, true},
      {"", true, true},
      {"out", false, false},
      {"out/x", false, false},
      {"dir/../dir/file.txt", false, true},
      {"..", false, false},
      {"dir/inside", false, true},
  };
  for (const Case& c : cases) {
    for (const bool walk : {true, false}) {
      const int fd = walk ? OpenBeneathByWalk(dir_fd, c.path, O_RDONLY | O_CLOEXEC)
                          : OpenBeneath(dir_fd, c.path, O_RDONLY | O_CLOEXEC);
      EXPECT_EQ(fd >= 0, walk ? c.opens_by_walk : c.opens_beneath)
          << c.path << (walk ? " by the walk" : " beneath");
      if (fd >= 0) close(fd);
    }
  }
  close(dir_fd);
}

}  // namespace
}  // namespace pcsim::dos
