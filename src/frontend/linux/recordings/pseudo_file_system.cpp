/*
 * Names the pseudo-file system a descriptor or a path lies on, by looking up the type number the
 * kernel reports in a fixed table. Both entry points differ only in how they ask the kernel and
 * share NameOf for the lookup. An empty result means either a type not in the table or a failed
 * query, so callers cannot tell the two apart.
 */
#include "frontend/linux/recordings/pseudo_file_system.h"

#include <sys/statfs.h>
#include <sys/vfs.h>

#include <cstdint>

namespace host {
namespace {

struct PseudoFileSystem {
  uint32_t magic;  // statfs's f_type (linux/magic.h)
  const char* name;
};

// clang-format off
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {0x00009fa0, "procfs"},     {0x62656572, "sysfs"},      {0x64626720, "debugfs"},
    {0x74726163, "tracefs"},    {0x0027e0eb, "cgroupfs"},   {0x63677270, "cgroup2fs"},
    {0x73636673, "securityfs"}, {0xf97cff8c, "selinuxfs"},  {0x43415d53, "smackfs"},
    {0xcafe4a11, "bpffs"},      {0x6165676c, "pstorefs"},   {0xde5e81e4, "efivarfs"},
    {0x62656570, "configfs"},   {0x65735543, "fusectl"},    {0x42494e4d, "binfmt_misc"},
    {0x6e736673, "nsfs"},       {0x00001cd1, "devpts"},     {0x19800202, "mqueue"},
    {0x67596969, "rpc_pipefs"}, {0x00009fa2, "usbdevfs"},   {0x00000187, "autofs"},
};
// clang-format on

std::string NameOf(const struct statfs& info) {
  // f_type may be a signed type; cut to 32 unsigned bits, a value with its top bit set still
  // equals its table entry.
  const auto type = static_cast<uint32_t>(info.f_type);
  for (const PseudoFileSystem& system : kPseudoFileSystems) {
    if (system.magic == type) return system.name;
  }
  return "";
}

}  // namespace

std::string PseudoFileSystemOf(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return "";
  return NameOf(info);
}

std::string PseudoFileSystemAt(const std::string& path) {
  struct statfs info {};
  if (path.empty() || statfs(path.c_str(), &info) != 0) return "";
  return NameOf(info);
}

}  // namespace host
