// Find first / find next with the DTA.
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "dos_fixture.h"
#include "machine/pcsim/memory.h"

namespace pcsim::dos {
namespace {

// Points the simulated DOS at a DTA in a registered buffer, so that tests can read the results
// straight through dta_. With the name at 1Eh, the 43 bytes leave 13 for it: 8 + 1 + 3 and the
// terminating zero.
class FindServices : public DosTest {
 protected:
  void SetUp() override {
    // The machine has to be started before a buffer can be registered with it. The fixture keeps
    // its buffers in a deque, so the ones added later for names do not move this one and dta_
    // stays valid.
    DosTest::SetUp();
    std::vector<char>& dta = Buffer(43, dta_address_);
    dta_ = reinterpret_cast<uint8_t*>(dta.data());
    ServiceRegisters r{};
    r.ax = 0x1A00;
    r.ds = dta_address_.segment;
    r.dx = dta_address_.offset;
    Int21(r);
  }

  std::string FoundName() const { return reinterpret_cast<const char*>(dta_ + 0x1E); }

  // Every name a search finds, or "error N" for the first call's error.
  std::vector<std::string> FindAll(const std::string& pattern, uint16_t attributes) {
    std::vector<std::string> names;
    ServiceRegisters r = CallWithName(0x4E00, pattern, attributes);
    if (r.flags & kCarryFlag) return {"error " + std::to_string(r.ax)};
    while (!(r.flags & kCarryFlag)) {
      names.push_back(FoundName());
      ServiceRegisters next{};
      // Only AX is set: the search goes on from the state that the last call left in the DTA.
      next.ax = 0x4F00;
      r = Int21(next);
    }
    EXPECT_EQ(r.ax, 18);  // the end of a search: no more files
    return names;
  }

  FarPointer dta_address_{};
  uint8_t* dta_ = nullptr;
};

using Names = std::vector<std::string>;

// Empty `names` stand for a first call that fails with 18; the test's loop puts that in.
struct FindCase {
  const char* pattern;
  uint16_t attributes;
  Names names;
};

// A mask of 0 finds plain and read-only files. 10h adds directories, and in a subdirectory also
// "." and "..", which the root does not list. 08h alone asks for the volume label, while 3Fh,
// which has that bit too, still lists files.
TEST_F(FindServices, AttributeMasksAndPatterns) {
  MakeFile("readme.txt", "12345");
  MakeFile("notes.doc");
  MakeFile("NOEXT");
  MakeFile("locked.txt");
  MakeReadOnly("locked.txt");
  MakeFile("Long file name.txt");
  MakeDir("sub");
  MakeFile("sub/inner.txt");
  const FindCase cases[] = {
      // In the order of the host names: "Long file name.txt", "NOEXT", "locked.txt", ...
      {"*.*", 0x00, {"LONGFI~1.TXT", "NOEXT", "LOCKED.TXT", "NOTES.DOC", "README.TXT"}},
      {"*.*", 0x10, {"LONGFI~1.TXT", "NOEXT", "LOCKED.TXT", "NOTES.DOC", "README.TXT", "SUB"}},
      {"*.*", 0x3F, {"LONGFI~1.TXT", "NOEXT", "LOCKED.TXT", "NOTES.DOC", "README.TXT", "SUB"}},
      {"*.TXT", 0x00, {"LONGFI~1.TXT", "LOCKED.TXT", "README.TXT"}},
      {"*", 0x00, {"NOEXT"}},
      {"longfi~?.txt", 0x00, {"LONGFI~1.TXT"}},
      {"README.TXT", 0x00, {"README.TXT"}},
      {"readme.txtx", 0x00, {"README.TXT"}},  // cut to 8.3 like every name
      {"sub\\*.*", 0x10, {".", "..", "INNER.TXT"}},
      {"sub\\*.*", 0x00, {"INNER.TXT"}},
      {"C:\\SUB\\..\\SUB\\I*", 0x00, {}},  // "I*" has a blank extension
      {"*.xyz", 0x00, {"error 18"}},
      {"*.*", 0x08, {"error 18"}},  // the drive has no volume label
      {"nodir\\*.*", 0x00, {"error 3"}},
      {"sub\\", 0x10, {"error 18"}},
      {"Q:\\*.*", 0x00, {"error 3"}},
  };
  for (const FindCase& c : cases) {
    Names expected = c.names;
    if (expected.empty()) expected = {"error 18"};
    EXPECT_EQ(FindAll(c.pattern, c.attributes), expected) << c.pattern << " / " << c.attributes;
  }
}

TEST_F(FindServices, TheDtaHoldsAttributesTimeDateSizeAndName) {
  MakeFile("readme.txt", "12345");
  MakeFile("locked.txt", "1");
  MakeReadOnly("locked.txt");
  MakeDir("sub");
  ASSERT_FALSE(CallWithName(0x4E00, "readme.txt").flags & kCarryFlag);
  EXPECT_EQ(dta_[0x15], 0x20);
  uint32_t size;
  std::memcpy(&size, dta_ + 0x1A, 4);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(FoundName(), "README.TXT");
  struct stat st {};
  stat(Host("readme.txt").c_str(), &st);
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  // DOS packs years from 1980, months from 1 and seconds in twos. 15 March 2024 (tm_year 124,
  // tm_mon 2) gives 44 << 9 | 3 << 5 | 15 = 22639; 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 28079.
  const uint16_t date = static_cast<uint16_t>(((local.tm_year - 80) << 9) |
                                              ((local.tm_mon + 1) << 5) | local.tm_mday);
  const uint16_t time =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  EXPECT_EQ(dta_[0x16] | (dta_[0x17] << 8), time);
  EXPECT_EQ(dta_[0x18] | (dta_[0x19] << 8), date);
  ASSERT_FALSE(CallWithName(0x4E00, "locked.txt").flags & kCarryFlag);
  // The archive bit 20h that the writable file had, plus 01h for read-only.
  EXPECT_EQ(dta_[0x15], 0x21);
  ASSERT_FALSE(CallWithName(0x4E00, "sub", 0x10).flags & kCarryFlag);
  EXPECT_EQ(dta_[0x15], 0x10);
  EXPECT_EQ(FoundName(), "SUB");
}

// A search keeps its state in the DTA, so saving and restoring those 43 bytes is enough to nest
// searches. The first one stood at A.TXT when saved, so it goes on with B.TXT and not with the
// inner D.TXT.
TEST_F(FindServices, TwoSearchesGoOnIndependentlyInTheirOwnDtas) {
  MakeFile("a.txt");
  MakeFile("b.txt");
  MakeDir("sub");
  MakeFile("sub/c.txt");
  MakeFile("sub/d.txt");
  ASSERT_FALSE(CallWithName(0x4E00, "*.txt").flags & kCarryFlag);
  uint8_t saved[43];
  std::memcpy(saved, dta_, 43);
  ASSERT_FALSE(CallWithName(0x4E00, "sub\\*.txt").flags & kCarryFlag);
  EXPECT_EQ(FoundName(), "C.TXT");
  std::memcpy(dta_, saved, 43);  // back to the first search
  ServiceRegisters next{};
  next.ax = 0x4F00;
  EXPECT_FALSE(Int21(next).flags & kCarryFlag);
  EXPECT_EQ(FoundName(), "B.TXT");
  std::memset(dta_, 0, 43);  // no search state at all
  EXPECT_EQ(AnswerOf(Int21(next)), Error(18));
}

TEST_F(FindServices, DtaDefaultsToThePrefixAndRoundTrips) {
  // The restart drops the DTA set in SetUp, so 2Fh shows the default. Results no longer arrive in
  // dta_ either, which is why the name is read from simulated memory, at offset 80h + 1Eh = 9Eh.
  StartMachine();
  ServiceRegisters get{};
  get.ax = 0x2F00;
  get = Int21(get);
  EXPECT_EQ(get.es, kPrefixSegment);
  EXPECT_EQ(get.bx, 0x0080);
  MakeFile("x.txt");
  ASSERT_FALSE(CallWithName(0x4E00, "x.txt").flags & kCarryFlag);
  EXPECT_EQ(machine_->memory().Byte(Linear(kPrefixSegment, 0x80 + 0x1E)), 'X');
  ServiceRegisters set{};
  set.ax = 0x1A00;
  set.ds = 0x1234;
  set.dx = 0x5678;
  Int21(set);
  get.ax = 0x2F00;
  get = Int21(get);
  EXPECT_EQ(get.es, 0x1234);
  EXPECT_EQ(get.bx, 0x5678);
}

// The bad address shows up when a search uses it, so the answer of 1Ah is not checked. The file
// exists, which ties code 9 to the DTA; find next gives 9 as well, not the 18 of a DTA that is
// reachable but zeroed.
TEST_F(FindServices, ADtaThatCannotBeReachedIsAnError) {
  MakeFile("x.txt");
  ServiceRegisters set{};
  set.ax = 0x1A00;
  set.ds = 0x9000;  // inside the buffer window, nothing registered there
  set.dx = 0xFFF0;
  Int21(set);
  EXPECT_EQ(NameCall(0x4E00, "x.txt"), Error(9));
  ServiceRegisters next{};
  next.ax = 0x4F00;
  EXPECT_EQ(AnswerOf(Int21(next)), Error(9));
}

}  // namespace
}  // namespace pcsim::dos
