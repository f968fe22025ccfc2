/*
 * Makes a uniquely named directory, serves files in it by relative path, and deletes the tree when
 * the object goes.
 */
#include "support/temp_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

TempDirectory::TempDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the six Xs in place, so afterwards `pattern` is the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory from " + pattern);
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // The root comes first, since it must be readable to be listed. Each directory below is opened
  // up before the iterator steps into it. Errors are ignored because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void TempDirectory::WriteFile(const std::string& relative, const std::string& content) const {
  const std::filesystem::path file = Host(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string TempDirectory::ReadFile(const std::string& relative) const {
  // A missing file reads as an empty string; Exists tells the two apart.
  std::ifstream in(Host(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDirectory::MakeDir(const std::string& relative) const {
  std::filesystem::create_directories(Host(relative));
}

bool TempDirectory::Exists(const std::string& relative) const {
  return std::filesystem::exists(Host(relative));
}

}  // namespace test_support
