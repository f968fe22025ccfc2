// The Linux file system magic numbers the simulated PC's DOS kernel
// checks an open file against (so that it never opens a pseudo-file of
// the host kernel's). Emscripten's C library has no <linux/magic.h>; its
// in-memory file system is none of these, and the values are the Linux
// kernel's, so the check answers in the page as on Linux.
#pragma once

#define PROC_SUPER_MAGIC 0x9fa0
#define SYSFS_MAGIC 0x62656572
#define DEBUGFS_MAGIC 0x64626720
#define TRACEFS_MAGIC 0x74726163
#define SECURITYFS_MAGIC 0x73636673
#define SELINUX_MAGIC 0xf97cff8c
#define SMACK_MAGIC 0x43415d53
#define CGROUP_SUPER_MAGIC 0x27e0eb
#define CGROUP2_SUPER_MAGIC 0x63677270
#define PSTOREFS_MAGIC 0x6165676C
#define EFIVARFS_MAGIC 0xde5e81e4
#define BPF_FS_MAGIC 0xcafe4a11
#define BINFMTFS_MAGIC 0x42494e4d
#define NSFS_MAGIC 0x6e736673
