// Protected and writable drives: every service that would change the host
// answers 5 on a protected drive and leaves the host files' bytes, modes
// and times as they were; on a writable (":rw") drive it writes through,
// but never out of the drive nor onto the host kernel's pseudo-files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "dos_fixture.h"
#include "support/host_tree.h"

namespace pcsim::dos {
namespace {

using test_support::HostTree;
using test_support::SnapshotHostTree;

class DriveProtection : public DosTest {
 public:
  // For the cases' lambdas.
  using DosTest::Content;
  using DosTest::Create;
  using DosTest::Exists;
  using DosTest::NameCall;
  using DosTest::Open;
  using DosTest::Write;

  // A fresh tree: OLD.TXT (an hour old), EMPTY\ and a long-named file.
  void Prepare(bool writable) {
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      std::filesystem::remove_all(entry.path());
    }
    MakeFile("OLD.TXT", "old bytes");
    MakeFile("A long name.txt", "long");
    MakeDir("EMPTY");
    const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, Host("OLD.TXT").c_str(), hour_ago, 0);
    c_writable_ = writable;
    StartMachine();
  }

  // 6Ch with action DL on the name at DS:SI, read and write access.
  Answer ExtendedOpen(const std::string& name, uint8_t action) {
    const FarPointer p = Text(name);
    ServiceRegisters r{};
    r.ax = 0x6C00;
    r.bx = 0x0002;
    r.dx = action;
    r.ds = p.segment;
    r.si = p.offset;
    return AnswerOf(Int21(r));
  }
  Answer Rename(const std::string& from, const std::string& to) {
    const FarPointer a = Text(from);
    const FarPointer b = Text(to);
    ServiceRegisters r{};
    r.ax = 0x5600;
    r.ds = a.segment;
    r.dx = a.offset;
    r.es = b.segment;
    r.di = b.offset;
    return AnswerOf(Int21(r));
  }
  // 5701h: 1 January 2000, 12:00.
  Answer SetTime(uint16_t handle) {
    ServiceRegisters r{};
    r.ax = 0x5701;
    r.bx = handle;
    r.cx = 12 << 11;
    r.dx = ((2000 - 1980) << 9) | (1 << 5) | 1;
    return AnswerOf(Int21(r));
  }
  ServiceRegisters GetTime(uint16_t handle) {
    ServiceRegisters r{};
    r.ax = 0x5700;
    r.bx = handle;
    return Int21(r);
  }
  uint16_t Attributes(const std::string& name) { return CallWithName(0x4300, name).cx; }
};

struct ChangeCase {
  const char* what;
  std::function<Answer(DriveProtection&)> change;
  Answer on_writable;
  // On a writable drive: what the host shows afterwards.
  std::function<bool(DriveProtection&)> written;
};

TEST_F(DriveProtection, ChangingServicesAnswerFiveOnAProtectedDriveAndWriteThroughOnARwOne) {
  const ChangeCase cases[] = {
      {"3Ch creates",
       [](auto& t) { return t.Create("NEW.TXT"); },
       {false, 5},
       [](auto& t) { return t.Exists("NEW.TXT"); }},
      {"3Ch truncates",
       [](auto& t) { return t.Create("OLD.TXT"); },
       {false, 5},
       [](auto& t) { return t.Content("OLD.TXT").empty(); }},
      {"3Dh opens for writing, the first write",
       [](auto& t) {
         const Answer open = t.Open("OLD.TXT", 0x02);
         return open.carry ? open : t.Write(open.ax, "NEW");
       },
       {false, 3},
       [](auto& t) { return t.Content("OLD.TXT") == "NEW bytes"; }},
      {"3Dh opens write-only, 40h with CX = 0 cuts",
       [](auto& t) {
         const Answer open = t.Open("OLD.TXT", 0x01);
         return open.carry ? open : t.Write(open.ax, "");
       },
       {false, 0},
       [](auto& t) { return t.Content("OLD.TXT").empty(); }},
      {"6Ch creates",
       [](auto& t) { return t.ExtendedOpen("NEW.TXT", 0x10); },
       {false, 5},
       [](auto& t) { return t.Exists("NEW.TXT"); }},
      {"6Ch truncates",
       [](auto& t) { return t.ExtendedOpen("OLD.TXT", 0x12); },
       {false, 5},
       [](auto& t) { return t.Content("OLD.TXT").empty(); }},
      {"41h erases",
       [](auto& t) { return t.NameCall(0x4100, "OLD.TXT"); },
       {false, 0x4100},
       [](auto& t) { return !t.Exists("OLD.TXT"); }},
      {"41h erases a long-named file by its alias",
       [](auto& t) { return t.NameCall(0x4100, "ALONGN~1.TXT"); },
       {false, 0x4100},
       [](auto& t) { return !t.Exists("A long name.txt"); }},
      {"56h renames",
       [](auto& t) { return t.Rename("OLD.TXT", "RENAMED.TXT"); },
       {false, 0x5600},
       [](auto& t) { return t.Exists("RENAMED.TXT") && !t.Exists("OLD.TXT"); }},
      {"39h makes a directory",
       [](auto& t) { return t.NameCall(0x3900, "NEWDIR"); },
       {false, 0x3900},
       [](auto& t) { return t.Exists("NEWDIR"); }},
      {"3Ah removes a directory",
       [](auto& t) { return t.NameCall(0x3A00, "EMPTY"); },
       {false, 0x3A00},
       [](auto& t) { return !t.Exists("EMPTY"); }},
  };
  for (const ChangeCase& c : cases) {
    Prepare(false);
    const HostTree before = SnapshotHostTree(root_);
    EXPECT_EQ(c.change(*this), Error(5)) << "protected: " << c.what;
    machine_.Stop();  // every handle closed
    EXPECT_EQ(SnapshotHostTree(root_), before) << "protected: " << c.what;

    Prepare(true);
    EXPECT_EQ(c.change(*this), c.on_writable) << "writable: " << c.what;
    machine_.Stop();
    EXPECT_TRUE(c.written(*this)) << "writable: " << c.what;
  }
}

TEST_F(DriveProtection, ErrorsThatDosChecksFirstComeBeforeTheProtection) {
  Prepare(false);
  EXPECT_EQ(NameCall(0x4100, "MISSING.TXT"), Error(2));
  EXPECT_EQ(Create("NODIR\\NEW.TXT"), Error(3));
  EXPECT_EQ(NameCall(0x3900, "OLD.TXT"), Error(5));
  EXPECT_EQ(Rename("MISSING.TXT", "X.TXT"), Error(2));
  EXPECT_EQ(ExtendedOpen("MISSING.TXT", 0x01), Error(2));
  EXPECT_EQ(ExtendedOpen("OLD.TXT", 0x01), (Answer{false, 5}));  // opening changes nothing
  EXPECT_EQ(ExtendedOpen("OLD.TXT", 0x10), Error(80));  // "create new" of a file that exists
  MakeReadOnly("OLD.TXT");
  StartMachine();
  EXPECT_EQ(ExtendedOpen("OLD.TXT", 0x10), Error(80));
}

TEST_F(DriveProtection, AttributesAndTimesSetOnAProtectedDriveReadBackForTheRun) {
  Prepare(false);
  MakeReadOnly("OLD.TXT");
  const HostTree before = SnapshotHostTree(root_);
  EXPECT_EQ(Attributes("OLD.TXT"), 0x21);
  EXPECT_EQ(Open("OLD.TXT", 0x02), Error(5));  // read-only, as DOS answers

  // The program clears read-only, as the viewer does before its
  // read-write open; the host file stays 0444 and opens read-only.
  EXPECT_EQ(NameCall(0x4301, "OLD.TXT", 0x20), (Answer{false, 0x4301}));
  EXPECT_EQ(Attributes("OLD.TXT"), 0x20);
  const Answer open = Open("OLD.TXT", 0x12);
  ASSERT_EQ(open, (Answer{false, 5}));
  EXPECT_EQ(Read(5, 100), std::optional<std::string>("old bytes"));
  EXPECT_EQ(Write(5, "x"), Error(5));

  EXPECT_EQ(SetTime(5), (Answer{false, 0x5701}));
  const ServiceRegisters time = GetTime(5);
  EXPECT_EQ(time.cx, 12 << 11);
  EXPECT_EQ(time.dx, ((2000 - 1980) << 9) | (1 << 5) | 1);
  Close(5);

  // Hidden and system are kept too; a search without them skips the file.
  EXPECT_EQ(NameCall(0x4301, "OLD.TXT", 0x07), (Answer{false, 0x4301}));
  EXPECT_EQ(Attributes("OLD.TXT"), 0x07);
  FarPointer dta_at;
  std::vector<char>& dta = Buffer(43, dta_at);
  ServiceRegisters set_dta{};
  set_dta.ax = 0x1A00;
  set_dta.ds = dta_at.segment;
  set_dta.dx = dta_at.offset;
  Int21(set_dta);
  EXPECT_EQ(NameCall(0x4E00, "OLD.TXT", 0x00), Error(18));
  ASSERT_EQ(NameCall(0x4E00, "OLD.TXT", 0x06), (Answer{false, 0}));
  EXPECT_EQ(static_cast<uint8_t>(dta[0x15]), 0x07);
  EXPECT_EQ(static_cast<uint8_t>(dta[0x18]) | (static_cast<uint8_t>(dta[0x19]) << 8),
            ((2000 - 1980) << 9) | (1 << 5) | 1);
  EXPECT_EQ(Open("OLD.TXT", 0x02), Error(5));  // read-only again

  machine_.Stop();
  EXPECT_EQ(SnapshotHostTree(root_), before);
  StartMachine();  // a new run sees the host as it is
  EXPECT_EQ(Attributes("OLD.TXT"), 0x21);
}

// A writable drive whose tree holds links out of it: changes through them
// are refused or kept for the run, never made on the outside file.
TEST_F(DriveProtection, AWritableDriveNeverChangesAnythingThroughALinkOutOfIt) {
  const test_support::TempDirectory outside_dir("tw_outside_");
  const std::string& outside = outside_dir.path();
  std::ofstream(outside + "/victim.txt") << "outside";
  chmod((outside + "/victim.txt").c_str(), 0444);
  Prepare(true);
  symlink((outside + "/victim.txt").c_str(), Host("LINK.TXT").c_str());
  symlink(outside.c_str(), Host("OUTDIR").c_str());
  StartMachine();
  const HostTree before = SnapshotHostTree(outside);

  EXPECT_EQ(NameCall(0x4301, "LINK.TXT", 0x20), (Answer{false, 0x4301}));
  EXPECT_EQ(Attributes("LINK.TXT"), 0x20);  // kept for the run
  const Answer open = Open("LINK.TXT", 0x02);
  ASSERT_FALSE(open.carry);
  EXPECT_EQ(Read(open.ax, 100), std::optional<std::string>("outside"));
  EXPECT_EQ(Write(open.ax, "x"), Error(5));
  EXPECT_EQ(SetTime(open.ax), (Answer{false, 0x5701}));
  Close(open.ax);
  EXPECT_EQ(Create("LINK.TXT"), Error(5));
  EXPECT_EQ(Create("OUTDIR\\NEW.TXT"), Error(5));
  EXPECT_EQ(NameCall(0x4301, "OUTDIR\\VICTIM.TXT", 0x20), (Answer{false, 0x4301}));
  EXPECT_EQ(NameCall(0x4100, "OUTDIR\\VICTIM.TXT"), Error(5));
  EXPECT_EQ(NameCall(0x3900, "OUTDIR\\SUB"), Error(5));
  EXPECT_EQ(Rename("OUTDIR\\VICTIM.TXT", "OUTDIR\\MOVED.TXT"), Error(5));
  // The link itself lives in the drive: erasing it erases only the link.
  EXPECT_EQ(NameCall(0x4100, "LINK.TXT"), (Answer{false, 0x4100}));

  machine_.Stop();
  EXPECT_EQ(SnapshotHostTree(outside), before);
  std::filesystem::remove(Host("OUTDIR"));
}

// A hard link in a writable drive may be the other name of a file outside
// it: such a file is changed no more than on a protected drive.
TEST_F(DriveProtection, AFileWithAnotherHardLinkIsTreatedAsOnAProtectedDrive) {
  const test_support::TempDirectory outside_dir("tw_outside_");
  const std::string& outside = outside_dir.path();
  const std::string victim = outside + "/victim.txt";
  std::ofstream(victim) << "outside";
  const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  utimensat(AT_FDCWD, victim.c_str(), hour_ago, 0);
  MakeDir("d");
  ASSERT_EQ(link(victim.c_str(), Host("d/HARD.TXT").c_str()), 0);
  extra_drives_ = {{'D', Host("d"), "", true}};
  StartMachine();
  const HostTree before = SnapshotHostTree(outside);

  const Answer open = Open("D:\\HARD.TXT", 0x02);
  ASSERT_FALSE(open.carry);
  EXPECT_EQ(Read(open.ax, 100), std::optional<std::string>("outside"));
  EXPECT_EQ(Write(open.ax, "x"), Error(5));
  EXPECT_EQ(Write(open.ax, ""), Error(5));  // a cut at the position
  EXPECT_EQ(SetTime(open.ax), (Answer{false, 0x5701}));
  EXPECT_EQ(GetTime(open.ax).cx, 12 << 11);  // kept for the run
  Close(open.ax);
  EXPECT_EQ(Create("D:\\HARD.TXT"), Error(5));  // no truncation
  EXPECT_EQ(ExtendedOpen("D:\\HARD.TXT", 0x12), Error(5));
  EXPECT_EQ(NameCall(0x4301, "D:\\HARD.TXT", 0x01), (Answer{false, 0x4301}));
  EXPECT_EQ(Attributes("D:\\HARD.TXT"), 0x01);  // kept for the run
  EXPECT_EQ(NameCall(0x4100, "D:\\HARD.TXT"), Error(5));
  EXPECT_EQ(Rename("D:\\HARD.TXT", "D:\\MOVED.TXT"), Error(5));
  machine_.Stop();
  EXPECT_EQ(SnapshotHostTree(outside), before);
  EXPECT_TRUE(Exists("d/HARD.TXT"));

  // With its other name gone, it is a file of the drive again.
  std::filesystem::remove(victim);
  StartMachine();
  EXPECT_EQ(NameCall(0x4100, "D:\\HARD.TXT"), (Answer{false, 0x4100}));
}

// The host kernel's pseudo-files: never changed and never opened (a read
// may consume what it reads), whoever runs the program and however the
// drive is mapped.
TEST_F(DriveProtection, PseudoFilesAreNeverChangedNorOpened) {
  struct stat st {};
  ASSERT_EQ(stat("/proc/self/stat", &st), 0);
  const mode_t mode = st.st_mode;
  extra_drives_ = {{'P', "/proc/self", "", true}, {'S', "/sys/kernel", "", true}};
  StartMachine();
  EXPECT_EQ(NameCall(0x4301, "P:\\STAT", 0x01), (Answer{false, 0x4301}));
  ASSERT_EQ(stat("/proc/self/stat", &st), 0);
  EXPECT_EQ(st.st_mode, mode);
  EXPECT_EQ(Attributes("P:\\STAT"), 0x01);  // kept for the run
  EXPECT_EQ(Create("P:\\STAT"), Error(5));
  EXPECT_EQ(Create("P:\\NEW.TXT"), Error(5));

  for (const char* name : {"P:\\STAT", "S:\\FSCAPS"}) {
    for (const uint8_t mode_byte : {0x00, 0x02}) {
      const Answer open = Open(name, mode_byte);
      if (open == Error(2) && std::string(name) == "S:\\FSCAPS") continue;  // not on every kernel
      EXPECT_EQ(open, Error(5)) << name;
    }
  }
}

// Only regular files open; a FIFO, or a link to a device, is no file for
// DOS (and the host is never asked to open it, so nothing waits).
TEST_F(DriveProtection, FifosAndDevicesReachedThroughADriveAreNotOpened) {
  for (const bool writable : {false, true}) {
    Prepare(writable);
    ASSERT_EQ(mkfifo(Host("FIFO").c_str(), 0644), 0);
    symlink("/dev/zero", Host("ZERO.TXT").c_str());
    symlink("/dev/tty", Host("TTY.TXT").c_str());
    StartMachine();
    for (const char* name : {"FIFO", "ZERO.TXT", "TTY.TXT"}) {
      EXPECT_EQ(Open(name, 0x00), Error(2)) << name;
      EXPECT_EQ(Open(name, 0x02), Error(2)) << name;
    }
    EXPECT_EQ(Open("NUL", 0x02), (Answer{false, 5}));  // a DOS device by its reserved name
    Close(5);
    machine_.Stop();
    std::filesystem::remove(Host("FIFO"));
    std::filesystem::remove(Host("ZERO.TXT"));
    std::filesystem::remove(Host("TTY.TXT"));
  }
}

}  // namespace
}  // namespace pcsim::dos
