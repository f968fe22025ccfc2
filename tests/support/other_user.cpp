#include "support/other_user.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_support {
namespace {

constexpr char kName[] = "tickwave-test-other";
// Held while the user is looked up and made, by every test process on the
// machine: useradd in two processes at once fails in one of them ("cannot
// lock /etc/passwd").
constexpr const char* kLockPaths[] = {"/run/lock/tickwave-test-other.lock",
                                      "/tmp/tickwave-test-other.lock"};

const char* FirstExisting(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (access(path, X_OK) == 0) return path;
  }
  return nullptr;
}

// Runs `argv` with standard input and output on /dev/null; its exit code.
int Run(const std::vector<std::string>& argv) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    execv(words[0], words.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<OtherUser> TheOtherUser(std::string& why_not) {
  if (geteuid() != 0) {
    why_not = "only root can make a second user and run as it";
    return std::nullopt;
  }
  const char* useradd = FirstExisting({"/usr/sbin/useradd", "/sbin/useradd"});
  const char* setpriv = FirstExisting({"/usr/bin/setpriv", "/bin/setpriv"});
  if (useradd == nullptr || setpriv == nullptr) {
    why_not = std::string("no ") + (useradd == nullptr ? "useradd" : "setpriv") + " here";
    return std::nullopt;
  }
  int lock = -1;
  for (const char* path : kLockPaths) {
    if (lock < 0) lock = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (lock >= 0) flock(lock, LOCK_EX);
  const passwd* entry = getpwnam(kName);
  // A concurrent useradd that does not take the lock above makes this one
  // fail now and then: tried again a few times.
  for (int attempt = 0; entry == nullptr && attempt < 10; ++attempt) {
    if (attempt > 0) usleep(200000);
    Run({useradd, "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
         "--shell", "/usr/sbin/nologin", kName});
    entry = getpwnam(kName);
  }
  if (lock >= 0) close(lock);
  if (entry == nullptr) {
    why_not = std::string("useradd could not make the user ") + kName;
    return std::nullopt;
  }
  OtherUser user;
  user.uid = entry->pw_uid;
  user.gid = entry->pw_gid;
  if (user.uid == 0) {
    why_not = std::string(kName) + " is root";
    return std::nullopt;
  }
  user.run_as = {setpriv, "--reuid=" + std::to_string(user.uid),
                 "--regid=" + std::to_string(user.gid), "--clear-groups", "--"};
  // A container may give root no right to change its user.
  if (RunAs(user, {"/bin/true"}) != 0) {
    why_not = std::string("setpriv cannot run a command as ") + kName + " here";
    return std::nullopt;
  }
  return user;
}

int RunAs(const OtherUser& user, const std::vector<std::string>& command) {
  std::vector<std::string> argv = user.run_as;
  argv.insert(argv.end(), command.begin(), command.end());
  return Run(argv);
}

}  // namespace test_support
