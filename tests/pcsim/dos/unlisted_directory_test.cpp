// A directory that can be entered but not listed (mode 0711, as home
// directories often are): the simulated DOS still opens an entry named
// exactly, by trying its host name; only the aliases of that directory are
// unknown. Root reads every directory, so the checks run in a child
// process that has become an ordinary user (nobody); a test run by an
// ordinary user runs them as it is.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "dos_fixture.h"

namespace pcsim::dos {
namespace {

constexpr uid_t kNobody = 65534;

class UnlistedDirectory : public DosTest {
 protected:
  // Runs `checks` as an ordinary user; its answer is the child's exit code
  // (0 when every check held).
  void RunAsOrdinaryUser(const std::function<int()>& checks) {
    if (geteuid() != 0) {
      EXPECT_EQ(checks(), 0);
      return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(77);
      _exit(checks());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that failed as an ordinary user (see stderr)";
  }

  // Prints a failed check for the parent's log; 1 when it failed.
  static int Check(bool held, const char* what) {
    if (!held) std::fprintf(stderr, "failed: %s\n", what);
    return held ? 0 : 1;
  }
};

TEST_F(UnlistedDirectory, AnEntryNamedExactlyOpensItsAliasesAreUnknown) {
  MakeDir("home");
  MakeFile("home/notes.txt", "plain");
  MakeFile("home/My Long Notes.txt", "long");
  MakeDir("home/sub");
  MakeFile("home/sub/inner.txt", "inner");
  chmod(root_.c_str(), 0755);
  // 0311: its owner (a test run by an ordinary user) cannot list it either.
  chmod(Host("home").c_str(), 0311);
  host_ = HostKind::WindowsDosBox;

  RunAsOrdinaryUser([this] {
    StartMachine();
    int failed = 0;
    auto opens_with = [this](const std::string& name, const std::string& content) {
      const Answer open = Open(name, 0x00);
      if (open.carry) return false;
      const bool read = Read(open.ax, 100) == std::optional<std::string>(content);
      Close(open.ax);
      return read;
    };
    failed += Check(opens_with("HOME\\NOTES.TXT", "plain"), "an 8.3 name, upper case");
    failed += Check(opens_with("home\\notes.txt", "plain"), "an 8.3 name as the host has it");
    failed += Check(opens_with("HOME\\SUB\\INNER.TXT", "inner"), "through a directory in it");
    failed += Check(Open("HOME\\MYLONG~1.TXT", 0x00) == Error(2), "an alias is unknown");
    failed += Check(Open("HOME\\MISSING.TXT", 0x00) == Error(2), "a missing name");
    failed += Check(NameCall(0x4300, "HOME\\NOTES.TXT").carry == false, "its attributes");

    // 716Ch, the long-name open, by the host name.
    const FarPointer name = Text("C:\\home\\My Long Notes.txt");
    ServiceRegisters r{};
    r.ax = 0x716C;
    r.dx = 0x01;  // open an existing file
    r.ds = name.segment;
    r.si = name.offset;
    r = Int21(r);
    const bool opened = (r.flags & kCarryFlag) == 0;
    failed += Check(opened && Read(r.ax, 100) == std::optional<std::string>("long"),
                    "a long name through the long-name services");
    if (opened) Close(r.ax);

    // The current directory may lie in it too.
    failed += Check(NameCall(0x3B00, "HOME\\SUB").carry == false, "entering a directory in it");
    failed += Check(opens_with("INNER.TXT", "inner"), "a name in that current directory");
    machine_.Stop();
    return failed;
  });
  chmod(Host("home").c_str(), 0755);
}

}  // namespace
}  // namespace pcsim::dos
