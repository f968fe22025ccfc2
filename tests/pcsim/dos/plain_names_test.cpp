// Characters a plain DOS name may not hold, checked over the whole path
// before any component is cut to 8.3, with DOSBox 0.74's answer: 3 (path
// not found) from every service that takes a name.
#include "dos_fixture.h"
#include "machine/pcsim/dos/directory_cache.h"
#include "machine/pcsim/dos/drives.h"
#include "machine/pcsim/dos/kept_changes.h"

namespace pcsim::dos {
namespace {

using PlainNames = DosTest;

// Each of these would name SHORT.TXT (or the directory SHORT.TX) if it
// were cut before its characters were checked.
constexpr const char* kRefusedNames[] = {
    "SHORT.TXT,F",  "SHORT.TXT;",     "SHORT.TXT=", "SHORT.TXT+",   "SHORT.TXT[",   "SHORT.TXT]",
    "SHORT.TXT|",   "SHORT.TXT<",     "SHORT.TXT>", "SHORT.TXT\"",  "SHORT.TXT:",   "SHORT.TXT\x01",
    "SHORT.TX\x1F", "SHORTXYZW,.TXT", "SHO,RT.TXT", "SHORT.TX,\\X", "C:SHORT.TXT,",
};

struct NameService {
  const char* what;
  uint16_t ax;
  uint16_t cx;
};

constexpr NameService kNameServices[] = {
    {"3Dh open", 0x3D00, 0},
    {"3Ch create", 0x3C00, 0},
    {"6Ch extended open", 0, 0},
    {"4300h get attributes", 0x4300, 0},
    {"4301h set attributes", 0x4301, 0x20},
    {"4Eh find first", 0x4E00, 0x37},
    {"41h delete", 0x4100, 0},
    {"39h make directory", 0x3900, 0},
    {"3Ah remove directory", 0x3A00, 0},
    {"3Bh change directory", 0x3B00, 0},
};

TEST_F(PlainNames, ARefusedCharacterAnywhereIsPathNotFoundFromEveryService) {
  MakeFile("SHORT.TXT", "kept");
  MakeDir("SHORT.TX");
  for (const char* name : kRefusedNames) {
    for (const NameService& service : kNameServices) {
      Answer answer;
      if (service.ax == 0) {  // 6Ch: DS:SI name, BX mode, DX action (open or create)
        const FarPointer p = Text(name);
        ServiceRegisters r{};
        r.ax = 0x6C00;
        r.bx = 0x0002;
        r.dx = 0x0011;
        r.ds = p.segment;
        r.si = p.offset;
        answer = AnswerOf(Int21(r));
      } else {
        answer = NameCall(service.ax, name, service.cx);
      }
      EXPECT_EQ(answer, Error(3)) << service.what << " of " << ::testing::PrintToString(name);
    }
  }
  EXPECT_EQ(Content("SHORT.TXT"), "kept");
  EXPECT_TRUE(std::filesystem::is_directory(Host("SHORT.TX")));
}

TEST_F(PlainNames, RenameRefusesABadCharacterInEitherName) {
  MakeFile("SHORT.TXT");
  for (auto [from, to] :
       {std::pair{"SHORT.TXT,", "OTHER.TXT"}, std::pair{"SHORT.TXT", "OTHER.TXT;"}}) {
    const FarPointer old_name = Text(from);
    const FarPointer new_name = Text(to);
    ServiceRegisters r{};
    r.ax = 0x5600;
    r.ds = old_name.segment;
    r.dx = old_name.offset;
    r.es = new_name.segment;
    r.di = new_name.offset;
    EXPECT_EQ(AnswerOf(Int21(r)), Error(3)) << from << " -> " << to;
  }
  EXPECT_TRUE(Exists("SHORT.TXT"));
}

TEST_F(PlainNames, NamesOfAllowedCharactersAreStillCut) {
  MakeFile("SHORTNAM.TXT", "hi");
  for (const char* name :
       {"SHORTNAMEX.TXTX", "shortnam.txt", "SHORT NAM.TXT", "C:\\SHORTNAM.TXT"}) {
    const Answer answer = Open(name, 0);
    EXPECT_FALSE(answer.carry) << name;
    if (!answer.carry) Close(answer.ax);
  }
}

// The long-name services take names with such characters and cut them
// themselves: they opt out of the check.
TEST_F(PlainNames, CheckingOnlyTheCutComponentsLetsTheRestBeCut) {
  MakeFile("SHORT.TXT");
  MachineSettings settings;
  settings.drives = {{'C', root_, ""}};
  KeptChanges kept;
  DirectoryCache directories(kept);
  const DriveTable drives(settings, directories);
  ResolvedPath path;
  EXPECT_EQ(drives.Resolve("SHORT.TXT,F", PathUse::Name, path), 3);
  ASSERT_EQ(drives.Resolve("SHORT.TXT,F", PathUse::Name, path, NameCheck::CutComponents), 0);
  EXPECT_EQ(path.final_name, "SHORT.TXT");
  EXPECT_TRUE(path.entry.has_value());
  EXPECT_EQ(drives.Resolve("SHO,RT.TXT", PathUse::Name, path, NameCheck::CutComponents), 3);
}

}  // namespace
}  // namespace pcsim::dos
