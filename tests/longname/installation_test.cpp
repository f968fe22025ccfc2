// Installation: which hosts get the layer, what it sets on every host, and
// the slot numbers PatchSlot takes.
#include <cstring>
#include <string>

#include "layer_fixture.h"
#include "program/longname/replacements.h"

namespace {

using Installation = LayerTest;

struct HostCase {
  const char* what;
  pcsim::HostKind host;
  uint16_t version;
  bool installs;
};

TEST_F(Installation, OnlyAWindowsHostOf395OrLaterGetsTheLayer) {
  // The plain DOS row also carries 0400h, so a high enough version alone does not bring the layer
  // in. Read as signed words, 8000h is -32768 and FFFFh is -1, both below 0395h (917), which is
  // why these two are refused.
  const HostCase cases[] = {
      {"plain DOS", pcsim::HostKind::PlainDos, 0x0400, false},
      {"Windows 3.10", pcsim::HostKind::WindowsDosBox, 0x030A, false},
      {"Windows 3.95", pcsim::HostKind::WindowsDosBox, 0x0395, true},
      {"Windows 4.00", pcsim::HostKind::WindowsDosBox, 0x0400, true},
      {"a version of 8000h, negative as a signed word", pcsim::HostKind::WindowsDosBox, 0x8000,
       false},
      {"a version of FFFFh", pcsim::HostKind::WindowsDosBox, 0xFFFF, false},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartLayer([&](pcsim::MachineSettings& s) {
      s.host = c.host;
      s.windows_version = c.version;
    });
    // Installation is all or nothing: an accepted host has the eight low capability bits set and
    // every slot redirected, a refused one has a mask of 0 and the run-time's own routine in each
    // slot.
    EXPECT_EQ(c.installs, longname::HostOffersLongNames());
    EXPECT_EQ(c.installs ? 0x00FF : 0, longname::CapabilityMask);
    for (uint8_t slot = 0; slot < kRuntimeSlotCount; ++slot) {
      EXPECT_EQ(c.installs, Redirected(slot)) << "slot " << int(slot);
    }
    // The tail pointer is set even where the layer stays out: offset 80h of the program segment
    // prefix, where DOS puts the tail's length byte.
    EXPECT_EQ(0x80, longname::CommandTail.offset);
    EXPECT_EQ(machine().prefix_segment(), longname::CommandTail.segment);
    EXPECT_EQ(0,
              std::memcmp(&longname::RedirectTable, &RuntimeOwnRoutines, sizeof RuntimeOwnRoutines))
        << "the run-time's routines are learnt on every host";
  }
}

TEST_F(Installation, EachSlotLeadsToItsOwnReplacement) {
  // Slots of the same signature (0-2, 4 and 5, 13 and 14, ...) could be
  // swapped and still compile: every slot by its number.
  const void* expected[kRuntimeSlotCount] = {
      reinterpret_cast<void*>(longname::MakeDir),
      reinterpret_cast<void*>(longname::RemoveDir),
      reinterpret_cast<void*>(longname::ChangeDir),
      reinterpret_cast<void*>(longname::GetCurrentDir),
      reinterpret_cast<void*>(longname::OpenFile),
      reinterpret_cast<void*>(longname::CreateFile),
      reinterpret_cast<void*>(longname::EraseFile),
      reinterpret_cast<void*>(longname::RenameFile),
      reinterpret_cast<void*>(longname::BindTextName),
      reinterpret_cast<void*>(longname::BindFileName),
      reinterpret_cast<void*>(longname::CloseFile),
      reinterpret_cast<void*>(longname::ArgCount),
      reinterpret_cast<void*>(longname::ArgString),
      reinterpret_cast<void*>(longname::GetAttributes),
      reinterpret_cast<void*>(longname::SetAttributes),
      reinterpret_cast<void*>(longname::GetFileTime),
      reinterpret_cast<void*>(longname::SetFileTime),
      reinterpret_cast<void*>(longname::SearchPath),
  };
  // The position in `expected` has to be the slot number: index 4 holds OpenFile, the slot that
  // PatchSlot(4) redirects in the next test.
  for (uint8_t slot = 0; slot < kRuntimeSlotCount; ++slot) {
    EXPECT_EQ(expected[slot], SlotInForce(slot)) << "slot " << int(slot);
  }
}

TEST_F(Installation, RestoreSlotLeadsOneSlotBackForGood) {
  longname::RestoreSlot(RuntimeSlot::OpenFile);
  EXPECT_FALSE(Redirected(RuntimeSlot::OpenFile));
  EXPECT_TRUE(Redirected(RuntimeSlot::CreateFile));
  // Replacements occupy slots 0 to 17. 18 is still accepted without ending the program; 19 is the
  // first number refused.
  longname::PatchSlot(18);  // redirects nothing
  EXPECT_FALSE(Redirected(RuntimeSlot::OpenFile));
  longname::PatchSlot(4);
  EXPECT_TRUE(Redirected(RuntimeSlot::OpenFile));
}

TEST_F(Installation, ABadSlotNumberSaysSoOnStandardOutputAndEndsTheProgram) {
  for (uint8_t slot : {19, 255}) {
    SCOPED_TRACE(int(slot));
    StartLayer();
    // -1 stays in place unless ProgramEnded is caught, so a PatchSlot that simply returned would
    // fail the check for exit code 0.
    int code = -1;
    try {
      longname::PatchSlot(slot);
    } catch (const pcsim::ProgramEnded& ended) {
      code = ended.code;
    }
    EXPECT_EQ(0, code);
    // StartLayer emptied the log, so the single AH=40h write comes from PatchSlot. BX holds the
    // handle, CX the byte count and DS:DX the text, which is read back from the simulated memory
    // before the next restart.
    const auto writes = log_.DosAh(0x40);
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(1, writes[0].in.bx);
    std::string text;
    for (uint16_t i = 0; i < writes[0].in.cx; ++i) {
      text += static_cast<char>(
          machine::ReadFar8(writes[0].in.ds, static_cast<uint16_t>(writes[0].in.dx + i)));
    }
    EXPECT_EQ("Uuups.\r\n", text);
    for (uint8_t s = 0; s < kRuntimeSlotCount; ++s) EXPECT_TRUE(Redirected(s));
  }
}

}  // namespace
