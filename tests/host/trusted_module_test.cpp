// Which files of code the program may load: only one as trusted as the
// program itself, its directory and the directories above it too.
#include "frontend/linux/film/trusted_module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/temp_directory.h"

namespace {

using host::OpenTrustedFile;

// The refusal texts in the table spell this number out ("user 54321"), so changing it means
// changing them as well.
constexpr uid_t kStranger = 54321;  // a user who is neither root nor the one running

struct TrustCase {
  const char* name;
  std::function<void(const test_support::TempDirectory& dir)> prepare;  // on a/b/m.so
  // An empty text picks the branch that expects a descriptor. Any other is searched for inside the
  // refusal, so "/a/b is writable" matches whatever the temporary directory above it is called.
  std::string reason;  // a part of the refusal; "" when the file is trusted
  bool needs_root = false;
};

// A failed ASSERT returns from this helper alone; the test goes on with the failure recorded.
void Mode(const test_support::TempDirectory& dir, const char* path, mode_t mode) {
  ASSERT_EQ(chmod(dir.Host(path).c_str(), mode), 0) << path;
}

TEST(TrustedModule, OnlyAFileNoOneElseCanChangeIsOpened) {
  const TrustCase cases[] = {
      {"Trusted", [](const auto&) {}, ""},
      {"StickyDirectoryAbove", [](const auto& d) { Mode(d, "a", 01777); }, ""},
      {"FileWritableByGroup", [](const auto& d) { Mode(d, "a/b/m.so", 0664); },
       "m.so is writable by its group"},
      {"FileWritableByOthers", [](const auto& d) { Mode(d, "a/b/m.so", 0646); },
       "m.so is writable by others"},
      {"DirectoryWritableByOthers", [](const auto& d) { Mode(d, "a/b", 0757); },
       "/a/b is writable by others"},
      {"StickySharedDirectory", [](const auto& d) { Mode(d, "a/b", 01777); },
       "a shared directory, sticky or not, is not trusted"},
      {"DirectoryAboveWritableByGroup", [](const auto& d) { Mode(d, "a", 0775); },
       "/a is writable by its group"},
      {"SymbolicLink",
       [](const auto& d) {
         // The real file makes room for the link under its own name. The relative target is found
         // in a/b, so the link leads to a good file and only its being a link can be refused.
         rename(d.Host("a/b/m.so").c_str(), d.Host("a/b/real.so").c_str());
         ASSERT_EQ(symlink("real.so", d.Host("a/b/m.so").c_str()), 0);
       },
       "a symbolic link"},
      {"NotThere", [](const auto& d) { unlink(d.Host("a/b/m.so").c_str()); },
       "No such file or directory"},
      {"FileOfAnotherUser",
       [](const auto& d) { ASSERT_EQ(chown(d.Host("a/b/m.so").c_str(), kStranger, -1), 0); },
       "belongs to user 54321, neither root nor the user running", true},
      {"DirectoryOfAnotherUser",
       [](const auto& d) { ASSERT_EQ(chown(d.Host("a/b").c_str(), kStranger, -1), 0); },
       "/a/b belongs to user 54321", true},
  };
  for (const TrustCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Only this row is passed over; GTEST_SKIP here would leave the whole test and drop the rows
    // after it.
    if (row.needs_root && geteuid() != 0) {
      std::printf("%s: skipped, only root can give a file to another user\n", row.name);
      continue;
    }
    test_support::TempDirectory dir("tw");
    dir.WriteFile("a/b/m.so", "code");
    // Modes are set outright because the umask shapes new files: under 002 a directory would come
    // out 0775, which one of the rows expects to be refused. Each row then spoils one thing in an
    // otherwise good tree.
    Mode(dir, "a", 0755);
    Mode(dir, "a/b", 0755);
    Mode(dir, "a/b/m.so", 0644);
    row.prepare(dir);
    std::string reason;
    const int fd = OpenTrustedFile(dir.Host("a/b/m.so"), geteuid(), reason);
    if (row.reason.empty()) {
      EXPECT_GE(fd, 0) << reason;
    } else {
      EXPECT_LT(fd, 0);
      EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
    }
    if (fd >= 0) close(fd);
  }
}

// The user running the program trusts their own files, not root's alone.
TEST(TrustedModule, TheUsersOwnFileIsTrustedForThemAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  test_support::TempDirectory dir("tw");
  dir.WriteFile("a/m.so", "code");
  chmod(dir.Host("a").c_str(), 0755);
  chmod(dir.Host("a/m.so").c_str(), 0644);
  // Only the file changes hands. Its directory stays root's, so the open below needs both owners
  // accepted, root and the given user.
  ASSERT_EQ(chown(dir.Host("a/m.so").c_str(), kStranger, -1), 0);
  std::string reason;
  const int fd = OpenTrustedFile(dir.Host("a/m.so"), kStranger, reason);
  EXPECT_GE(fd, 0) << reason;
  if (fd >= 0) close(fd);
  // Nothing on disk has changed since the open above; only the user asked about differs, so the
  // refusal comes from the file's owner.
  EXPECT_LT(OpenTrustedFile(dir.Host("a/m.so"), 0, reason), 0);
}

}  // namespace
