// What a host directory tree holds, to compare before and after a run: every
// entry's bytes, mode and modification time, by path.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace test_support {

struct HostState {
  std::string content;
  mode_t mode;
  int64_t modified_ns;
  bool operator==(const HostState&) const = default;
};
using HostTree = std::map<std::string, HostState>;

// Links are described, not followed.
inline HostTree SnapshotHostTree(const std::string& root) {
  HostTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    std::string content;
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    tree[entry.path().string()] = {content, st.st_mode,
                                   int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
  }
  return tree;
}

}  // namespace test_support
