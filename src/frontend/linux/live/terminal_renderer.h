// Draws the text screen in a terminal, by difference: a shadow grid holds
// what the terminal shows, and each Render writes only the cells that
// changed, the cursor, and colours where they change, so that typing one
// byte costs a few bytes of output. A screen that scrolled by one row is
// scrolled in the terminal too, instead of being drawn anew. Cursor moves
// take the shortest form: CR, LF, backspace, or the unchanged cells
// written again, before a cursor position sequence.
//
// A terminal shorter than the screen shows a view of it: the rows that
// have held something since the screen was last cleared, and the cursor's
// row; when those do not fit, the rows that end at the cursor's. Rows that
// have only ever been blank are left out, so help pages and typing fit an
// 80x24 terminal.
//
// Colours are the 16 of the VGA palette: dark foregrounds SGR 30-37, bright
// ones 90-97 (their own colours, not bold), backgrounds 40-47, and
// attribute bit 7 blinking, as a VGA shows it. The cursor is hidden, a
// block or an underline (DECSCUSR), as the program sets it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/common/screen_image.h"

namespace host {

// SGR colour numbers of the PC's colours 0-7 (black, blue, green, cyan,
// red, magenta, brown, light grey) in the terminal's order.
constexpr std::array<uint8_t, 8> kPcToAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalRenderer {
 public:
  // The terminal is `terminal_rows` high.
  explicit TerminalRenderer(int terminal_rows = 25) : terminal_rows_(terminal_rows) {}

  // The terminal's picture is unknown (start, resize, a message over it):
  // the next Render clears and draws everything.
  void Invalidate();
  void set_terminal_rows(int rows) { terminal_rows_ = rows; }

  // Appends what turns the terminal's picture into `screen`.
  void Render(const ScreenImage& screen, std::string& out);

  // The first screen row shown on the terminal's first row.
  int view_top() const { return top_; }

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  static uint32_t Pack(const ScreenCell& cell) { return (cell.attribute << 8) | cell.character; }

  // Which rows differ from the screen of the last Render (all of them
  // when that is unknown or was drawn in another view): after a Render the
  // terminal shows every row of the view as the screen had it, so a row
  // that did not change needs no look.
  void FindChangedRows(const ScreenImage& screen, bool redraw);
  // Keeps `screen`'s changed rows as the last Render's.
  void KeepRows(const ScreenImage& screen);
  void NoteUsedRows(const ScreenImage& screen);
  int ChooseViewTop(const ScreenImage& screen) const;
  int ViewRows() const { return terminal_rows_ < rows_ ? terminal_rows_ : rows_; }
  void MoveTo(int row, int col, const ScreenImage& screen, std::string& out);
  bool RewriteGap(int row, int col, const ScreenImage& screen, std::string& out);
  void SetAttribute(uint8_t attribute, std::string& out);
  // Whether screen row `screen_row` is what the terminal shows on
  // `shadow_row`.
  bool RowShown(const ScreenImage& screen, int screen_row, int shadow_row) const;
  // Whether scrolling rows `from` to `to` up by one saves more than it
  // costs: a scroll costs a few bytes and must save a row's worth of cells.
  bool ScrollPays(const ScreenImage& screen, int from, int to) const;
  bool TryScroll(const ScreenImage& screen, std::string& out);
  static bool SameRow(const ScreenImage& a, const ScreenImage& b, int row) {
    return std::memcmp(&a.cells[row * kScreenColumns], &b.cells[row * kScreenColumns],
                       kScreenColumns * sizeof(ScreenCell)) == 0;
  }
  void SetMargins(int first, int last, std::string& out);
  int ScrollRow() const;
  void DrawRow(const ScreenImage& screen, int row, std::string& out);
  void DrawCursor(const ScreenImage& screen, std::string& out);

  int terminal_rows_;
  bool valid_ = false;
  int rows_ = 0;
  int top_ = 0;  // screen row on the terminal's first row
  // Screen rows that have held something other than blanks, and that hold
  // something now.
  std::array<bool, kMaxScreenRows> used_{};
  std::array<bool, kMaxScreenRows> filled_{};
  // The screen of the last Render, in the view it was drawn in (top_ and
  // ViewRows()); kept_valid_: it is known. changed_: this Render's rows
  // that differ from it.
  ScreenImage kept_{};
  bool kept_valid_ = false;
  int kept_view_rows_ = 0;
  std::array<bool, kMaxScreenRows> changed_{};
  std::array<uint32_t, kScreenColumns * kMaxScreenRows> shadow_{};
  int attribute_ = -1;   // current SGR, -1 unknown
  int cursor_row_ = -1;  // terminal cursor as a screen row, -1 unknown
  int cursor_col_ = -1;
  int margin_first_ = -1;  // scroll margins as screen rows, -1 the whole terminal
  int margin_last_ = -1;
  int shape_ = -1;  // CursorShape shown, -1 unknown
  bool cursor_visible_ = true;
  bool visibility_known_ = false;
};

// SGR parameters of a text attribute, from the terminal's defaults: "0;92;40".
std::string SgrOf(uint8_t attribute);

// The screen as DOS leaves it when the program ends, for the normal
// terminal: its rows down to the cursor's, in colour, trailing blanks cut,
// each line ended by CR LF.
std::string FinalScreenText(const ScreenImage& screen);

}  // namespace host
