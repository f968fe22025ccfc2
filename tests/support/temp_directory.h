// A fresh directory for one test, removed with everything in it when the
// test is done: the host side of a simulated drive, or the working
// directory of a whole run.
#pragma once

#include <string>

namespace test_support {

class TempDirectory {
 public:
  // A new directory in the system's temporary directory, named `prefix`
  // followed by six random characters (so "tw" keeps it an 8.3 name).
  explicit TempDirectory(const std::string& prefix = "tickwave-");
  // Removes the tree; entries made read-only are made writable first.
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // The host path of `relative` inside the directory.
  std::string Host(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes a file, making the directories above it.
  void WriteFile(const std::string& relative, const std::string& content = "") const;
  std::string ReadFile(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace test_support
