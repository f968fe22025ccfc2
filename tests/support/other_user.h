// A second user on the machine, for the tests of what another user can do
// to the one running the program: made once with useradd when the tests
// run as root, and commands run as that user through setpriv.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
  // The words that run a command as this user, and in no group of root's.
  std::vector<std::string> run_as;
};

// The user "tickwave-test-other" (a system user with no home and no
// login), made if it is not there yet; nothing, and why, when that cannot
// be done here (not root, no useradd or setpriv). Tests in parallel, here
// and in other build trees, make it once between them.
std::optional<OtherUser> TheOtherUser(std::string& why_not);

// Runs `command` (an absolute path first) as the user and waits for it;
// its exit code, -1 when it could not be run.
int RunAs(const OtherUser& user, const std::vector<std::string>& command);

}  // namespace test_support
