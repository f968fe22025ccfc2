// A film module another user plants where tickwave might look for one:
// loading it runs its constructor, which leaves a mark in the file named
// by TICKWAVE_PLANTED_MARKER (the user it ran as), so a test can tell
// whether the program ever loaded it. It has no encoder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

__attribute__((constructor)) void LeaveTheMark() {
  const char* marker = std::getenv("TICKWAVE_PLANTED_MARKER");
  if (marker == nullptr) return;
  const int fd = open(marker, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string line = "loaded as user " + std::to_string(getuid()) + "\n";
  if (write(fd, line.data(), line.size()) < 0) {
  }
  close(fd);
}

}  // namespace
