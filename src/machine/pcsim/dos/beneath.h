// Opening a host entry under a directory descriptor without ever leaving
// that directory: the way a writable drive reaches its files, so that what
// is checked and what is changed are one and the same entry, whatever
// another process swaps in meanwhile.
//
// The path is resolved from the descriptor, one component at a time. The
// host kernel's openat2 with RESOLVE_BENEATH does it in one call: symbolic
// links that stay inside are followed, one that leads out (or an absolute
// link, or ".." above the directory) fails with EXDEV, and no procfs
// "magic" link is followed at all. Where the kernel lacks openat2 (ENOSYS)
// the path is walked with O_NOFOLLOW through directory descriptors: every
// symbolic link fails there (ELOOP), inside or out, and so does "..".
#pragma once

#include <sys/types.h>

#include <string>

namespace pcsim::dos {

// Opens `relative` (host names separated by '/', no leading '/'; "" or "."
// is the directory itself) under the directory `dir_fd` with open(2)'s
// `flags` and `mode`. The descriptor, or -1 with errno set.
int OpenBeneath(int dir_fd, const std::string& relative, int flags, mode_t mode = 0);

// The walk alone, as OpenBeneath does it on a kernel without openat2.
int OpenBeneathByWalk(int dir_fd, const std::string& relative, int flags, mode_t mode = 0);

}  // namespace pcsim::dos
