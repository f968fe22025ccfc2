// Where the launcher looks for FILE: where the simulated DOS will open it,
// on the current drive and by the name DOS finds, so that the checks and
// the program's open see one file.
#include "host/file_argument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

class HostPathOfFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tw_place_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "drive" / "My Documents");
    std::ofstream(root_ / "work" / "notes.txt") << "in the working directory";
    std::ofstream(root_ / "drive" / "notes.txt") << "on the drive";
    std::ofstream(root_ / "drive" / "My Documents" / "Read Me.text") << "long";
  }
  void TearDown() override { fs::remove_all(root_); }

  // C: the host root in root_/work; D: root_/drive at its root.
  std::vector<pcsim::DriveMapping> Drives() const {
    std::string cwd;
    for (const fs::path& part : fs::path(root_ / "work").relative_path()) {
      cwd += (cwd.empty() ? "" : "\\") + part.string();
    }
    return {{'D', (root_ / "drive").string(), ""}, {'C', "/", cwd}};
  }
  fs::path root_;
};

TEST_F(HostPathOfFileTest, FollowsTheCurrentDriveAndTheNamesDosFinds) {
  const std::string work = (root_ / "work").string(), drive = (root_ / "drive").string();
  const struct {
    const char* argument;
    char current_drive;
    std::string host_path;
  } cases[] = {
      {"notes.txt", 'C', work + "/notes.txt"},
      {"notes.txt", 'D', drive + "/notes.txt"},  // the drive's file, not the working directory's
      {"NOTES.TXT", 'D', drive + "/notes.txt"},  // DOS names have no case
      {"..\\..\\notes.txt", 'D', drive + "/notes.txt"},  // ".." stops at the drive's root
      {"D:notes.txt", 'C', drive + "/notes.txt"},
      {"MYDOCU~1/README~1.TEX", 'D', drive + "/My Documents/Read Me.text"},  // by the aliases
      {"My Documents/read me.text", 'D', drive + "/My Documents/Read Me.text"},
      {"new.txt", 'D', drive + "/new.txt"},  // not there: as typed
      {"Q:notes.txt", 'C', ""},              // no such drive
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostPathOfFile(c.argument, Drives(), c.current_drive), c.host_path) << c.argument;
  }
  // An absolute host path is on the drive of the host root, whichever is current.
  EXPECT_EQ(HostPathOfFile(work + "/notes.txt", Drives(), 'D'), work + "/notes.txt");
}

}  // namespace
}  // namespace host
