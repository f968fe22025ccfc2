// Drive and directory services.
#include "dos_fixture.h"

namespace pcsim::dos {
namespace {

using DirectoryServices = DosTest;

// The first call cuts the twelve-letter name to its first eight and raises them: "newdirectory"
// becomes NEWDIREC on the host. The second call relies on that directory being there, so their
// order matters.
TEST_F(DirectoryServices, MakeDirectoryStoresTheUpperCaseShortName) {
  EXPECT_FALSE(NameCall(0x3900, "newdirectory").carry);
  EXPECT_TRUE(std::filesystem::is_directory(Host("NEWDIREC")));
  EXPECT_EQ(NameCall(0x3900, "NEWDIREC"), Error(5));  // exists
  MakeFile("file.txt");
  EXPECT_EQ(NameCall(0x3900, "file.txt"), Error(5));
  EXPECT_EQ(NameCall(0x3900, "NUL"), Error(5));  // a device
  EXPECT_FALSE(Exists("NUL"));
  EXPECT_EQ(NameCall(0x3900, "nodir\\x"), Error(3));
  EXPECT_EQ(NameCall(0x3900, "a+b"), Error(3));
  EXPECT_EQ(NameCall(0x3900, "newdir2\\"), Error(3));
  EXPECT_EQ(NameCall(0x3900, ""), Error(3));
}

// Each call starts from the directory the one before it left, so the steps cannot be reordered.
// The answer has no drive letter and no leading backslash, which makes the root an empty string.
TEST_F(DirectoryServices, ChangeAndReportTheCurrentDirectory) {
  MakeDir("Long Directory/sub");
  EXPECT_EQ(CurrentDir(), "");
  EXPECT_FALSE(NameCall(0x3B00, "longdi~1").carry);
  EXPECT_EQ(CurrentDir(), "LONGDI~1");
  EXPECT_FALSE(NameCall(0x3B00, "SUB").carry);
  EXPECT_EQ(CurrentDir(3), "LONGDI~1\\SUB");               // DL = 3: drive C
  EXPECT_FALSE(NameCall(0x3B00, "..\\..\\..\\..").carry);  // never above the root
  EXPECT_EQ(CurrentDir(), "");
  EXPECT_FALSE(NameCall(0x3B00, "C:\\LONGDI~1\\SUB").carry);
  EXPECT_EQ(CurrentDir(), "LONGDI~1\\SUB");
  EXPECT_FALSE(NameCall(0x3B00, "...").carry);  // three dots climb two levels
  EXPECT_EQ(CurrentDir(), "");
  EXPECT_FALSE(NameCall(0x3B00, "LONGDI~1").carry);
  EXPECT_FALSE(NameCall(0x3B00, "\\").carry);
  EXPECT_EQ(CurrentDir(), "");
}

TEST_F(DirectoryServices, PathsOfEightyCharactersOrMoreAreNotFound) {
  std::string dos_path;
  std::string host_path;
  for (int i = 0; i < 8; ++i) {  // 8 x "DIRNAMEn" + 7 backslashes = 71 characters
    host_path += (i ? "/" : "") + std::string("DIRNAME") + char('0' + i);
    dos_path += (i ? "\\" : "") + std::string("DIRNAME") + char('0' + i);
  }
  MakeDir(host_path);
  MakeFile(host_path + "/ABCDEFG");  // "\\ABCDEFG": 79 characters in all
  MakeFile(host_path + "/ABCDEFGH");
  // The 5 here is a handle, the first one free after the standard handles 0 to 4, not an error
  // code. One more character makes 80, and the open fails with 3 although the host file exists.
  EXPECT_EQ(Open(dos_path + "\\ABCDEFG", 0), (Answer{false, 5}));
  EXPECT_EQ(Open(dos_path + "\\ABCDEFGH", 0), Error(3));
}

TEST_F(DirectoryServices, ChangeDirectoryErrors) {
  MakeDir("sub");
  MakeFile("file.txt");
  EXPECT_EQ(NameCall(0x3B00, "missing"), Error(3));
  EXPECT_EQ(NameCall(0x3B00, "file.txt"), Error(3));
  EXPECT_EQ(NameCall(0x3B00, "Long Directory"), Error(3));
  EXPECT_EQ(NameCall(0x3B00, "sub\\"), Error(3));  // a trailing backslash names no directory
  EXPECT_EQ(NameCall(0x3B00, "Q:\\"), Error(3));
  EXPECT_EQ(NameCall(0x3B00, "C:"), Error(3));  // a drive letter alone names no directory
  EXPECT_EQ(CurrentDir(), "");
  // 47h counts drives from 1 for A, so 17 is Q; 200 is past the last letter.
  EXPECT_EQ(CurrentDir(17), "error 15");  // drive Q
  EXPECT_EQ(CurrentDir(200), "error 15");
}

// The CurrentDir helper drops AX on success, so the call is made by hand here. DL stays 0, the
// current drive.
TEST_F(DirectoryServices, GetCurrentDirectoryAnswersAx0100) {
  FarPointer p;
  Buffer(64, p);
  ServiceRegisters r{};
  r.ax = 0x4700;
  r.ds = p.segment;
  r.si = p.offset;
  EXPECT_EQ(AnswerOf(Int21(r)), (Answer{false, 0x0100}));
}

TEST_F(DirectoryServices, RemoveDirectoryAnswersAsDos) {
  MakeDir("empty");
  MakeDir("full/inner");
  MakeDir("here");
  MakeFile("file.txt");
  // Being the current directory is what makes "here" answer 16, by name or as a dot. The other
  // names need their leading backslash from now on, to be looked up from the root.
  ASSERT_FALSE(NameCall(0x3B00, "here").carry);
  EXPECT_FALSE(NameCall(0x3A00, "\\EMPTY").carry);
  EXPECT_FALSE(Exists("empty"));
  EXPECT_EQ(NameCall(0x3A00, "\\empty"), Error(3));
  EXPECT_EQ(NameCall(0x3A00, "\\file.txt"), Error(3));
  EXPECT_EQ(NameCall(0x3A00, "\\full"), Error(5));
  EXPECT_EQ(NameCall(0x3A00, "\\here"), Error(16));
  EXPECT_EQ(NameCall(0x3A00, "."), Error(16));
  EXPECT_TRUE(Exists("here"));
}

TEST_F(DirectoryServices, EachDriveKeepsItsOwnCurrentDirectory) {
  const test_support::TempDirectory drive_d("tw_dos_test_d_");
  const std::string& d_root = drive_d.path();
  std::filesystem::create_directories(d_root + "/games");
  MakeDir("work");
  // StartMachine hands the extra drives to the machine, so D: must be set before this second
  // start.
  extra_drives_ = {{'D', d_root, "games"}};
  StartMachine("work");
  EXPECT_EQ(CurrentDir(0), "WORK");
  EXPECT_EQ(CurrentDir(4), "GAMES");
  ServiceRegisters select{};
  select.ax = 0x0E00;
  // 0Eh and 19h count from 0 for A, so D is 3; 47h counts from 1 and takes 4 for the same drive,
  // with 0 for the current one.
  select.dx = 3;  // D:
  select = Int21(select);
  EXPECT_EQ(LowByte(select.ax), 26);  // the number of drive letters
  ServiceRegisters get{};
  get.ax = 0x1900;
  EXPECT_EQ(LowByte(Int21(get).ax), 3);
  EXPECT_FALSE(NameCall(0x3B00, "C:\\").carry);  // changes C:'s directory, not the drive
  EXPECT_EQ(LowByte(Int21(get).ax), 3);
  EXPECT_EQ(CurrentDir(3), "");
  EXPECT_EQ(CurrentDir(0), "GAMES");
  select.ax = 0x0E00;
  select.dx = 16;  // Q: is not mapped: nothing changes
  // The answer is 26 either way, so only the 19h call after it shows that the drive did not
  // change.
  EXPECT_EQ(LowByte(Int21(select).ax), 26);
  EXPECT_EQ(LowByte(Int21(get).ax), 3);
}

TEST_F(DirectoryServices, TheLaunchersDirectoryMayNameHostNames) {
  MakeDir("My Documents/Letters");
  StartMachine("My Documents\\Letters");
  EXPECT_EQ(CurrentDir(), "MYDOCU~1\\LETTERS");
}

}  // namespace
}  // namespace pcsim::dos
