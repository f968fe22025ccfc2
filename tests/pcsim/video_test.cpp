// The video BIOS and the VGA registers: mode set, CRT controller rows and
// write protection, cursor, scrolling, teletype and its bell, adapters.
#include <array>

#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/memory.h"
#include "machine/pcsim/speaker.h"
#include "machine/pcsim/video.h"
#include "machine_fixture.h"

namespace pcsim::testing {
namespace {

constexpr std::array<uint16_t, 8> kThirtyRowTimings = {0x0C11, 0x0D06, 0x3E07, 0xEA10,
                                                       0x8C11, 0xDF12, 0xE715, 0x0616};

class VideoTest : public MachineTest {
 protected:
  Video& video() { return m().video(); }
  Memory& memory() { return m().memory(); }
  void WriteThirtyRows() {
    for (uint16_t word : kThirtyRowTimings) machine::OutPort16(0x3D4, word);
  }
  void PutText(const char* text) {
    for (; *text != 0; ++text)
      Bios(0x10, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(*text)));
  }
  uint16_t Cell(uint8_t row, uint8_t col) {
    return memory().Word(Linear(kTextVideoSegment, static_cast<uint16_t>((row * 80 + col) * 2)));
  }
};

TEST_F(VideoTest, PowerOnIsMode3AsAVgaBiosLeavesIt) {
  EXPECT_EQ(video().mode(), 3);
  EXPECT_EQ(video().rows_shown(), 25);
  EXPECT_EQ(memory().Word(bda::At(bda::kColumns)), 80);
  EXPECT_EQ(memory().Word(bda::At(bda::kPageSize)), 0x1000);
  EXPECT_EQ(memory().Word(bda::At(bda::kCursorShape)), 0x0607);
  EXPECT_EQ(memory().Word(bda::At(bda::kCrtcBase)), 0x3D4);
  EXPECT_EQ(memory().Byte(bda::At(bda::kRowsMinusOne)), 24);
  EXPECT_EQ(memory().Byte(bda::At(bda::kCharHeight)), 16);
  EXPECT_EQ(memory().Byte(bda::At(bda::kVideoControl)), 0x60);
  EXPECT_EQ(memory().Byte(bda::At(bda::kVideoSwitches)), 0xF9);
  EXPECT_EQ(memory().Byte(bda::At(bda::kVgaFlags)), 0x51);
  EXPECT_EQ(machine::InPort8(0x3CC), 0x67);
  EXPECT_EQ(Cell(0, 0), 0x0720);
  EXPECT_EQ(Cell(29, 79), 0x0720);
}

TEST_F(VideoTest, ThirtyRowTimingsShowThirtyRows) {
  WriteThirtyRows();
  EXPECT_EQ(video().rows_shown(), 30);
  EXPECT_EQ(video().crtc_register(0x06), 0x0D);  // written while unprotected
  EXPECT_EQ(video().crtc_register(0x07), 0x3E);
  EXPECT_EQ(video().crtc_register(0x11), 0x8C);
}

// Rows shown are scan lines over the cell's height, never more than a
// screen picture holds.
TEST_F(VideoTest, RowsShownFollowTheCellHeightUpToTheCap) {
  struct Case {
    bool thirty_rows;
    uint8_t max_scan_line;  // CRT controller register 09h
    uint8_t rows;
  };
  for (const Case& c : {Case{false, 0x4F, 25}, Case{true, 0x4F, 30}, Case{false, 0x47, 50},
                        Case{true, 0x47, kMaxRowsShown}, Case{false, 0x40, kMaxRowsShown}}) {
    SCOPED_TRACE(::testing::Message() << c.thirty_rows << " " << int{c.max_scan_line});
    Bios(0x10, 0x0003);
    if (c.thirty_rows) WriteThirtyRows();
    machine::OutPort16(0x3D4, static_cast<uint16_t>(c.max_scan_line << 8 | 0x09));
    EXPECT_EQ(video().rows_shown(), c.rows);
  }
}

TEST_F(VideoTest, ProtectedRegistersIgnoreWritesButTheLineCompareBit) {
  // Mode 3 leaves register 11h with bit 7 set: 0-7 are protected.
  machine::OutPort16(0x3D4, 0x0D06);
  machine::OutPort16(0x3D4, 0x3E07);
  EXPECT_EQ(video().crtc_register(0x06), 0xBF);
  EXPECT_EQ(video().crtc_register(0x07), 0x1F);  // only bit 4 taken, and 3Eh has it clear
  machine::OutPort16(0x3D4, 0xDF12);             // 12h is not protected
  EXPECT_EQ(video().crtc_register(0x12), 0xDF);
  EXPECT_EQ(video().rows_shown(), 30);  // 1DFh: bit 8 from the old overflow
}

TEST_F(VideoTest, ModeSetResetsTimingMiscOutputAndBiosData) {
  WriteThirtyRows();
  machine::OutPort8(0x3C2, 0xE7);
  machine::WriteFar16(0x40, 0x4C, 0x2000);
  machine::WriteFar8(0x40, 0x84, 29);
  Bios(0x10, 0x0200, 0, 0, 0x0510);
  Bios(0x10, 0x0100, 0, 0x0007);
  PutText("x");
  Bios(0x10, 0x0003);
  EXPECT_EQ(video().rows_shown(), 25);
  EXPECT_EQ(video().misc_output(), 0x67);
  EXPECT_EQ(memory().Word(bda::At(bda::kPageSize)), 0x1000);
  EXPECT_EQ(memory().Byte(bda::At(bda::kRowsMinusOne)), 24);
  EXPECT_EQ(memory().Word(bda::At(bda::kCursorShape)), 0x0607);
  EXPECT_EQ(video().cursor_row(), 0);
  EXPECT_EQ(video().cursor_col(), 0);
  EXPECT_EQ(Cell(5, 16), 0x0720);
}

TEST_F(VideoTest, Mode7IsMonochromeAtB000) {
  Bios(0x10, 0x0007);
  EXPECT_EQ(video().mode(), 7);
  EXPECT_EQ(memory().Word(bda::At(bda::kCrtcBase)), 0x3B4);
  EXPECT_EQ(memory().Word(bda::At(bda::kCursorShape)), 0x0607);  // emulated CGA lines
  PutText("M");
  EXPECT_EQ(memory().Byte(Linear(kMonoVideoSegment, 0)), 'M');
  EXPECT_EQ(video().CharAt(0, 0), 'M');
  const ServiceRegisters info = Bios(0x10, 0x0F00);
  EXPECT_EQ(info.ax, 0x5007);
}

// The start mode is set as INT 10h AH=00h sets it, so the program finds
// the mode, its geometry and blank video memory in the BIOS data area.
struct StartModeCase {
  uint8_t mode;
  uint8_t columns;
  uint16_t crtc_base;
  uint16_t video_segment;
  uint16_t blank_cell;
  uint8_t equipment_display;  // bits 4-5 of the equipment word
};

constexpr StartModeCase kStartModes[] = {
    {0x07, 80, 0x3B4, kMonoVideoSegment, 0x0720, 0x30},
    {0x01, 40, 0x3D4, kTextVideoSegment, 0x0720, 0x20},
    {0x00, 40, 0x3D4, kTextVideoSegment, 0x0720, 0x20},
    {0x02, 80, 0x3D4, kTextVideoSegment, 0x0720, 0x20},
    {0x13, 40, 0x3D4, kGraphicsVideoSegment, 0x0000, 0x20},
    {0x12, 80, 0x3D4, kGraphicsVideoSegment, 0x0000, 0x20},
    {0x06, 80, 0x3D4, kTextVideoSegment, 0x0000, 0x20},
};

TEST_F(VideoTest, StartModeIsTheModeTheProgramFinds) {
  for (const StartModeCase& c : kStartModes) {
    MachineSettings settings;
    settings.start_mode = c.mode;
    Start(settings);
    SCOPED_TRACE(::testing::Message() << "mode " << int{c.mode});
    const ServiceRegisters info = Bios(0x10, 0x0F00);
    EXPECT_EQ(info.ax, MakeWord(c.columns, c.mode));
    EXPECT_EQ(memory().Word(bda::At(bda::kCrtcBase)), c.crtc_base);
    EXPECT_EQ(memory().Word(Linear(c.video_segment, 0)), c.blank_cell);
    EXPECT_EQ(memory().Word(Linear(c.video_segment, 0x0FFE)), c.blank_cell);
    EXPECT_EQ(memory().Word(bda::At(bda::kEquipment)) & 0x30, c.equipment_display);
    EXPECT_EQ(memory().Word(bda::At(bda::kCursorPositions)), 0);
  }
}

TEST_F(VideoTest, FortyColumnModeShowsNothingRightOfItsColumns) {
  MachineSettings settings;
  settings.start_mode = 1;
  Start(settings);
  for (int i = 0; i < 41; ++i) PutText("x");
  EXPECT_EQ(video().CharAt(0, 39), 'x');
  EXPECT_EQ(video().CharAt(1, 0), 'x');  // the 41st wrapped to row 1
  EXPECT_EQ(video().CharAt(0, 40), 0);
  EXPECT_EQ(video().AttrAt(0, 40), 0);
}

// The screen's readers take the shown cells in one piece: the same cells
// as CharAt and AttrAt, from the CRT controller's start address (here
// near the end of video memory, where the rest of the screen is 0).
TEST_F(VideoTest, ShownCellsAreTheCellsCharAtShows) {
  for (const uint8_t mode : {3, 1}) {
    for (const uint16_t start : {0x0000, 0x0050, 0x3FC0}) {
      MachineSettings settings;
      settings.start_mode = mode;
      Start(settings);
      for (uint32_t i = 0; i < 0x4000; ++i) {
        memory().SetWord(Linear(kTextVideoSegment, static_cast<uint16_t>(i * 2)),
                         static_cast<uint16_t>(i * 7 + 1));
      }
      machine::OutPort16(0x3D4, static_cast<uint16_t>(0x0C | (start & 0xFF00)));
      machine::OutPort16(0x3D4, static_cast<uint16_t>(0x0D | (start << 8)));
      uint32_t cells = 0;
      const uint8_t* shown = video().ShownCells(cells);
      EXPECT_EQ(cells, 0x4000u - start);
      for (uint8_t row = 0; row < 25; ++row) {
        for (uint8_t col = 0; col < video().columns(); ++col) {
          const uint32_t index = static_cast<uint32_t>(row) * video().columns() + col;
          if (index >= cells) {
            EXPECT_EQ(video().CharAt(row, col), 0);
            continue;
          }
          ASSERT_EQ(shown[index * 2], video().CharAt(row, col)) << int(mode) << " " << start;
          ASSERT_EQ(shown[index * 2 + 1], video().AttrAt(row, col)) << int(mode) << " " << start;
        }
      }
    }
  }
}

TEST_F(VideoTest, StartModeTheAdapterLacksIsMode3) {
  MachineSettings settings;
  settings.adapter = Adapter::Ega;
  settings.start_mode = 0x13;
  Start(settings);
  EXPECT_EQ(video().mode(), 3);
  EXPECT_FALSE(IsVideoMode(0x13, Adapter::Ega));
  EXPECT_TRUE(IsVideoMode(0x10, Adapter::Ega));
  EXPECT_FALSE(IsVideoMode(0x08, Adapter::Vga));
  EXPECT_FALSE(IsVideoMode(0x14, Adapter::Vga));
}

TEST_F(VideoTest, GraphicsModeGivesWayToTextMode3) {
  MachineSettings settings;
  settings.start_mode = 0x13;
  Start(settings);
  Bios(0x10, 0x0003);
  EXPECT_EQ(video().mode(), 3);
  EXPECT_EQ(memory().Word(Linear(kTextVideoSegment, 0)), 0x0720);
  EXPECT_EQ(video().rows_shown(), 25);
}

TEST_F(VideoTest, CursorPositionAndShapeRoundTrip) {
  Bios(0x10, 0x0100, 0, 0x2020);  // hidden: the BIOS programs a start below the end
  EXPECT_GT(video().cursor_start(), video().cursor_end());
  machine::OutPort16(0x3D4, 0x200A);  // the CRT controller's own hidden bit
  EXPECT_TRUE(video().cursor_hidden());
  Bios(0x10, 0x0100, 0, 0x0007);
  EXPECT_FALSE(video().cursor_hidden());
  EXPECT_LE(video().cursor_start(), video().cursor_end());
  Bios(0x10, 0x0200, 0, 0, 0x0C22);
  const ServiceRegisters where = Bios(0x10, 0x0300);
  EXPECT_EQ(where.dx, 0x0C22);
  EXPECT_EQ(where.cx, 0x0007);
  EXPECT_EQ(video().cursor_row(), 12);
  EXPECT_EQ(video().cursor_col(), 0x22);
}

// The BIOS data area keeps the shape as given; the CRT controller shows it
// on the 16-line cell as a VGA BIOS's cursor emulation converts it.
TEST_F(VideoTest, CursorShapeIsEmulatedOnTheCellAndKeptAsGivenInBiosData) {
  const struct {
    uint16_t shape;
    uint8_t start, end;
  } cases[] = {
      {0x0607, 13, 14},   // the CGA's underline: the cell's bottom
      {0x0007, 0, 15},    // the CGA's block: the whole cell
      {0x0407, 8, 15},    // from below line 2: the lower half
      {0x0707, 14, 14},   // one line
      {0x0D0E, 13, 14},   // already the VGA's underline
      {0x000F, 0, 15},    // already the VGA's block
      {0x0103, 1, 3},     // at the top: kept
      {0x0602, 2, 15},    // wraps: from its end down
      {0x0600, 6, 0},     // wraps to line 0: kept
      {0x2607, 0x1E, 0},  // invisible: start below end
  };
  for (const auto& c : cases) {
    Bios(0x10, 0x0100, 0, c.shape);
    EXPECT_EQ(memory().Word(bda::At(bda::kCursorShape)), c.shape);
    EXPECT_EQ(Bios(0x10, 0x0300).cx, c.shape);
    machine::OutPort8(0x3D4, 0x0A);
    EXPECT_EQ(machine::InPort8(0x3D5), c.start) << std::hex << c.shape;
    machine::OutPort8(0x3D4, 0x0B);
    EXPECT_EQ(machine::InPort8(0x3D5), c.end) << std::hex << c.shape;
    EXPECT_EQ(video().cursor_start(), c.start);
    EXPECT_EQ(video().cursor_type(), c.shape);
  }
  // Mode 3 starts with the underline, and emulation can be turned off.
  Bios(0x10, 0x0003);
  EXPECT_EQ(video().cursor_start(), 13);
  EXPECT_EQ(video().cursor_end(), 14);
  EXPECT_EQ(Bios(0x10, 0x1201, 0x0034).ax & 0xFF, 0x12);
  Bios(0x10, 0x0100, 0, 0x0007);
  EXPECT_EQ(video().cursor_start(), 0);
  EXPECT_EQ(video().cursor_end(), 7);
  Bios(0x10, 0x1200, 0x0034);
  Bios(0x10, 0x0100, 0, 0x0007);
  EXPECT_EQ(video().cursor_end(), 15);
}

TEST_F(VideoTest, TeletypeMovesWrapsAndScrollsAtTheBiosRowCount) {
  Bios(0x10, 0x0920, 0x001E, 2000);  // yellow on blue everywhere
  PutText("ab\bc\rd");
  EXPECT_EQ(Cell(0, 0), 0x1E64);  // 'd' over 'a', attribute kept
  EXPECT_EQ(Cell(0, 1), 0x1E63);
  EXPECT_EQ(video().cursor_col(), 1);
  Bios(0x10, 0x0200, 0, 0, 0x184F);  // row 24, column 79
  PutText("z");                      // wraps: the screen scrolls up
  EXPECT_EQ(Cell(23, 79), 0x1E7A);
  EXPECT_EQ(Cell(0, 0), 0x1E20);  // row 0 ("dc") went out at the top
  EXPECT_EQ(Cell(24, 0), 0x1E20);
  EXPECT_EQ(video().cursor_row(), 24);
  EXPECT_EQ(video().cursor_col(), 0);
  // With 30 rows in the BIOS data area, a line feed in row 24 moves down.
  machine::WriteFar8(0x40, 0x84, 29);
  PutText("\n");
  EXPECT_EQ(video().cursor_row(), 25);
}

TEST_F(VideoTest, BackspaceStopsAtColumnZero) {
  PutText("\b\b");
  EXPECT_EQ(video().cursor_col(), 0);
}

TEST_F(VideoTest, BellBeepsOnTheSpeakerAndLeavesItOff) {
  const uint64_t before = m().clock().clocks();
  PutText("\a");
  const auto& events = m().speaker().events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].port, 0x43);
  EXPECT_EQ(events[0].value, 0xB6);
  EXPECT_EQ(events[1].value | (events[2].value << 8), 1331);  // 896 Hz
  EXPECT_EQ(events[3].port, 0x61);
  EXPECT_EQ(events[3].value & 3, 3);
  EXPECT_EQ(events[4].value & 3, 0);
  EXPECT_GT(events[4].clocks - events[3].clocks, kTimerHz / 10);
  EXPECT_GE(m().clock().clocks() - before, events[4].clocks - events[3].clocks);
  EXPECT_EQ(video().cursor_col(), 0);
  EXPECT_EQ(Cell(0, 0), 0x0720);
}

TEST_F(VideoTest, ScrollWindowUpAndDown) {
  for (uint8_t row = 0; row < 5; ++row) {
    Bios(0x10, 0x0200, 0, 0, static_cast<uint16_t>(row << 8));
    Bios(0x10, static_cast<uint16_t>(0x0A00 | ('0' + row)), 0, 3);
  }
  Bios(0x10, 0x0602, 0x7000, 0x0001, 0x0402);  // rows 0-4, columns 1-2, up 2
  EXPECT_EQ(Cell(0, 1) & 0xFF, '2');
  EXPECT_EQ(Cell(0, 0) & 0xFF, '0');  // outside the window
  EXPECT_EQ(Cell(3, 1), 0x7020);
  Bios(0x10, 0x0701, 0x1F00, 0x0000, 0x0400);  // column 0, down 1
  EXPECT_EQ(Cell(0, 0), 0x1F20);
  EXPECT_EQ(Cell(1, 0) & 0xFF, '0');
  Bios(0x10, 0x0600, 0x4F00, 0x0000, 0x184F);  // AL=0 clears the screen
  EXPECT_EQ(Cell(1, 0), 0x4F20);
}

TEST_F(VideoTest, WriteCharAndAttributeDoesNotMoveTheCursor) {
  Bios(0x10, 0x0941, 0x004E, 3);
  EXPECT_EQ(Cell(0, 2), 0x4E41);
  EXPECT_EQ(Cell(0, 3), 0x0720);
  EXPECT_EQ(video().cursor_col(), 0);
  EXPECT_EQ(Bios(0x10, 0x0800).ax, 0x4E41);
}

TEST_F(VideoTest, VgaAnswersDisplayCombinationAndAlternateSelect) {
  const ServiceRegisters dcc = Bios(0x10, 0x1A00);
  EXPECT_EQ(LowByte(dcc.ax), 0x1A);
  EXPECT_EQ(dcc.bx, 0x0008);
  EXPECT_EQ(LowByte(Bios(0x10, 0x1200, 0x0020).ax), 0x12);
  const ServiceRegisters ega_info = Bios(0x10, 0x1200, 0x0010, 0xFFFF);
  EXPECT_EQ(ega_info.bx, 0x0003);
  EXPECT_EQ(ega_info.cx, 0x0000);
}

TEST_F(VideoTest, EgaHasNoDisplayCombination) {
  MachineSettings ega;
  ega.adapter = Adapter::Ega;
  Start(ega);
  const ServiceRegisters dcc = Bios(0x10, 0x1A00, 0x1234);
  EXPECT_EQ(dcc.ax, 0x1A00);
  EXPECT_EQ(dcc.bx, 0x1234);
}

}  // namespace
}  // namespace pcsim::testing

namespace pcsim::testing {
namespace {

// The miscellaneous output register's bit 0 chooses which pair of ports
// reaches the CRT controller; the other pair is not decoded.
TEST_F(VideoTest, CrtcAnswersAtThePortPairTheMiscOutputSelects) {
  machine::OutPort16(0x3B4, 0x0011);  // colour addressing: ignored
  EXPECT_EQ(video().crtc_register(0x11), 0x8E);
  machine::OutPort8(0x3D4, 0x12);
  EXPECT_EQ(machine::InPort8(0x3D5), 0x8F);
  EXPECT_EQ(machine::InPort8(0x3B5), 0xFF);
  Bios(0x10, 0x0007);
  EXPECT_EQ(video().misc_output() & 1, 0);
  machine::OutPort16(0x3B4, 0x0711);
  EXPECT_EQ(video().crtc_register(0x11), 0x07);
  EXPECT_EQ(machine::InPort8(0x3D5), 0xFF);
}

TEST_F(VideoTest, InputStatusShowsRetraceComingAndGoing) {
  bool seen[2] = {false, false};
  for (int i = 0; i < 2000; ++i) seen[(machine::InPort8(0x3DA) >> 3) & 1] = true;
  EXPECT_TRUE(seen[0] && seen[1]);
}

}  // namespace
}  // namespace pcsim::testing
