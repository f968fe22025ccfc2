// The openat2 call's argument, for the page's build: Emscripten's C library
// has no <linux/openat2.h>. Its in-memory file system has no openat2 (the
// call answers ENOSYS), so the DOS kernel walks a path component by
// component there, as on a Linux kernel before 5.6. The values are the
// Linux kernel's.
#pragma once

#include <stdint.h>

struct open_how {
  uint64_t flags;
  uint64_t mode;
  uint64_t resolve;
};

#define RESOLVE_NO_XDEV 0x01
#define RESOLVE_NO_MAGICLINKS 0x02
#define RESOLVE_NO_SYMLINKS 0x04
#define RESOLVE_BENEATH 0x08
#define RESOLVE_IN_ROOT 0x10
#define RESOLVE_CACHED 0x20
