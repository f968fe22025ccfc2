// Where the launcher looks for FILE and how it places FILE on the DOS
// command line: where the simulated DOS will open it (on the current
// drive and by the name DOS finds), so that the checks and the program's
// open see one file.
#include "frontend/linux/launcher/file_argument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "frontend/linux/launcher/launcher_options.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class FileArgumentPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    // An 8.3 name of its own in /tmp: a long one would get an alias among
    // the entries that other tests make and remove there meanwhile, and
    // the short paths compared below could differ.
    std::mt19937 random(std::random_device{}());
    do {
      char name[16];
      std::snprintf(name, sizeof name, "TWFA%04X", static_cast<unsigned>(random() & 0xFFFF));
      root_ = fs::path("/tmp") / name;
    } while (!fs::create_directory(root_));
    fs::create_directories(root_ / "Long Directory");
    for (const char* name : {"Quarterly-Report.text", "Read Me.txt", "notes.txt", "Twin.txt",
                             "TWIN.TXT", "Long Directory/Inner-File.text"}) {
      std::ofstream(root_ / name) << "text";
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  // The DOS text of FILE given as `argument` in the temporary directory.
  std::string Placed(const std::string& argument, FileNaming naming) {
    const std::vector<pcsim::DriveMapping> drives = {{'C', "/", DosCurrentDirectory(root_)}};
    return PlaceFileArgument(argument, HostPathOfFile(argument, drives, 'C'), root_.string(), 'C',
                             drives, naming)
        .dos_text;
  }
  std::string ShortPath(const std::string& relative) {
    return "C:" + *ShortHostPath((root_ / relative).string());
  }

  fs::path root_;
};

TEST_F(FileArgumentPlacement, LongPathsGoAsTypedOnlyWithLongNamesQuotedWhenTheyHoldASpace) {
  const std::string too_long = std::string(80, 'n') + ".txt";  // more than a file record holds
  std::ofstream(root_ / too_long) << "text";
  std::ofstream(root_ / "Say \"Hi\".txt") << "text";
  struct Case {
    std::string argument;
    std::string with_long_names;  // empty: the short path, with long names too
  };
  for (const Case& c :
       {Case{"Quarterly-Report.text", "Quarterly-Report.text"},
        Case{"Long Directory/Inner-File.text", "\"Long Directory\\Inner-File.text\""},
        Case{"Read Me.txt", "\"Read Me.txt\""},
        Case{"Twin.txt", ""},        // another name differs only in case
        Case{"Say \"Hi\".txt", ""},  // no parameter holds a quote
        Case{too_long, ""}}) {
    EXPECT_EQ(Placed(c.argument, FileNaming::ShortNames), ShortPath(c.argument)) << c.argument;
    EXPECT_EQ(Placed(c.argument, FileNaming::LongNames),
              c.with_long_names.empty() ? ShortPath(c.argument) : c.with_long_names)
        << c.argument;
  }
  const std::string absolute = (root_ / "Read Me.txt").string();
  std::string dos_absolute = absolute;
  std::replace(dos_absolute.begin(), dos_absolute.end(), '/', '\\');
  EXPECT_EQ(Placed(absolute, FileNaming::LongNames), "\"C:" + dos_absolute + "\"");
  EXPECT_EQ(Placed("notes.txt", FileNaming::LongNames), "notes.txt");
}

// Of two host names that differ only in case, the 8.3 name as typed
// reaches one of them only: the other goes by its alias.
TEST_F(FileArgumentPlacement, AnEightThreeNameGoesAsTypedOnlyWhenItIsTheEntrysOwn) {
  EXPECT_EQ(Placed("TWIN.TXT", FileNaming::ShortNames), "TWIN.TXT");
  EXPECT_EQ(Placed("Twin.txt", FileNaming::ShortNames), ShortPath("Twin.txt"));
  EXPECT_NE(ShortPath("Twin.txt"), ShortPath("TWIN.TXT"));
}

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

// ".." after a link is the parent of the link's target, as the kernel
// resolves it; without a link, or on a DOS drive, DOS's reading stands.
TEST_F(FileArgumentPlacement, DotDotAfterALinkIsResolvedAsTheKernelDoes) {
  const fs::path real = fs::canonical(root_);
  fs::create_directories(root_ / "x" / "y");
  std::ofstream(root_ / "x" / "notes.txt") << "text";
  fs::create_directory_symlink("x/y", root_ / "lnk");
  const std::string start = root_.string();
  EXPECT_EQ(KernelResolvedFile("lnk/../notes.txt", start), (real / "x" / "notes.txt").string());
  EXPECT_EQ(KernelResolvedFile("lnk/../new.txt", start), (real / "x" / "new.txt").string());
  EXPECT_EQ(KernelResolvedFile(start + "/lnk/../notes.txt", "/"),
            (real / "x" / "notes.txt").string());
  EXPECT_EQ(KernelResolvedFile("x/y/../notes.txt", start), "");  // no link: the same file
  EXPECT_EQ(KernelResolvedFile("lnk/notes.txt", start), "");     // no "..": nothing to differ
  EXPECT_EQ(KernelResolvedFile("D:lnk\\..\\notes.txt", start), "");
  EXPECT_EQ(KernelResolvedFile("gone/../notes.txt", start), "");  // DOS and the kernel agree
}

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
