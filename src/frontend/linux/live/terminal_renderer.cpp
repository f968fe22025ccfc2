#include "frontend/linux/live/terminal_renderer.h"

#include <algorithm>

#include "frontend/common/cp437.h"

namespace host {
namespace {

bool IsBlank(uint8_t character) {
  return character == 0x00 || character == 0x20 || character == 0xFF;
}

// Symbols outside letters and box drawing (arrows, card suits, faces,
// notes) are drawn two columns wide by some terminals and fonts: after one
// of them the cursor is placed anew rather than assumed.
bool SurelySingleWidth(char16_t glyph) {
  return glyph < 0x2000 || (glyph >= 0x2500 && glyph < 0x25A0);
}

// Cells that must change before a full-width erase pays for itself.
constexpr int kMinEraseRun = 6;
// A gap this small on the same row is written over instead of jumped.
constexpr int kMaxGapRewrite = 3;

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

}  // namespace

std::string SgrOf(uint8_t attribute) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  std::string sgr = "0;";
  sgr += std::to_string((fg < 8 ? 30 : 90) + kPcToAnsiColour[fg & 7]);
  sgr += ';';
  sgr += std::to_string(40 + kPcToAnsiColour[bg]);
  if (attribute & 0x80) sgr += ";5";
  return sgr;
}

void TerminalRenderer::Invalidate() {
  valid_ = false;
  kept_valid_ = false;
}

void TerminalRenderer::SetAttribute(uint8_t attribute, std::string& out) {
  if (attribute_ == attribute) return;
  if (attribute_ < 0) {
    out += "\x1b[" + SgrOf(attribute) + "m";
  } else {
    // Only the parts that change.
    const int fg = attribute & 0x0F, old_fg = attribute_ & 0x0F;
    const int bg = (attribute >> 4) & 7, old_bg = (attribute_ >> 4) & 7;
    const bool blink = attribute & 0x80, old_blink = attribute_ & 0x80;
    std::string params;
    auto add = [&params](int code) {
      if (!params.empty()) params += ';';
      params += std::to_string(code);
    };
    if (fg != old_fg) add((fg < 8 ? 30 : 90) + kPcToAnsiColour[fg & 7]);
    if (bg != old_bg) add(40 + kPcToAnsiColour[bg]);
    if (blink != old_blink) add(blink ? 5 : 25);
    out += "\x1b[" + params + "m";
  }
  attribute_ = attribute;
}

// Writes the cells from the terminal cursor up to `col` again, when they
// need no colour change and are surely one column wide: shorter than a
// cursor position sequence for a gap of a few cells.
bool TerminalRenderer::RewriteGap(int row, int col, const ScreenImage& screen, std::string& out) {
  for (int c = cursor_col_; c < col; ++c) {
    const ScreenCell& gap = screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(c));
    if (gap.attribute != attribute_ || shadow_[row * kScreenColumns + c] == kUnknown ||
        !SurelySingleWidth(kCp437ToUnicode[gap.character])) {
      return false;
    }
  }
  for (int c = cursor_col_; c < col; ++c) {
    AppendCp437Glyph(screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(c)).character, out);
  }
  cursor_col_ = col;
  return true;
}

void TerminalRenderer::MoveTo(int row, int col, const ScreenImage& screen, std::string& out) {
  if (row == cursor_row_ && col == cursor_col_) return;
  if (cursor_row_ >= 0) {
    // LF moves the cursor down unless it stands at the row where LF
    // scrolls.
    const bool next_row = row == cursor_row_ + 1 && cursor_row_ != ScrollRow();
    if ((row == cursor_row_ || next_row) && col == 0) {
      out += next_row ? "\r\n" : "\r";
      cursor_row_ = row;
      cursor_col_ = 0;
      return;
    }
    if (cursor_col_ >= 0) {
      if (next_row && col == cursor_col_) {
        out += '\n';
        cursor_row_ = row;
        return;
      }
      if (row == cursor_row_ && col == cursor_col_ - 1) {
        out += '\b';
        cursor_col_ = col;
        return;
      }
      if (row == cursor_row_ && col > cursor_col_ && col - cursor_col_ <= kMaxGapRewrite &&
          RewriteGap(row, col, screen, out)) {
        return;
      }
    }
  }
  out += "\x1b[";
  AppendNumber(row - top_ + 1, out);
  if (col > 0) {
    out += ';';
    AppendNumber(col + 1, out);
  }
  out += 'H';
  cursor_row_ = row;
  cursor_col_ = col;
}

// Sets the terminal's scroll margins to screen rows first..last (the whole
// terminal when they are its rows), unless they are set so already. The
// margins stay set between draws, so that text scrolling in a window of
// the screen scrolls with one LF; setting them sends the cursor home.
void TerminalRenderer::SetMargins(int first, int last, std::string& out) {
  const bool whole = first == top_ && last - top_ == terminal_rows_ - 1;
  if (whole) first = last = -1;
  if (first == margin_first_ && last == margin_last_) return;
  if (whole) {
    out += "\x1b[r";
  } else {
    out += "\x1b[" + std::to_string(first - top_ + 1) + ";" + std::to_string(last - top_ + 1) + "r";
  }
  margin_first_ = first;
  margin_last_ = last;
  cursor_row_ = top_;
  cursor_col_ = 0;
}

// The screen row at which an LF scrolls instead of moving down: the bottom
// margin, or the terminal's last row.
int TerminalRenderer::ScrollRow() const {
  return margin_last_ >= 0 ? margin_last_ : top_ + terminal_rows_ - 1;
}

// When rows of the view are the old ones moved up a row (text scrolling at
// the bottom of the screen or of a window of it), scrolls those rows of the
// terminal with one LF at the bottom margin, and draws only what is new.
bool TerminalRenderer::RowShown(const ScreenImage& screen, int screen_row, int shadow_row) const {
  for (int col = 0; col < kScreenColumns; ++col) {
    if (shadow_[shadow_row * kScreenColumns + col] !=
        Pack(screen.At(static_cast<uint8_t>(screen_row), static_cast<uint8_t>(col)))) {
      return false;
    }
  }
  return true;
}

bool TerminalRenderer::ScrollPays(const ScreenImage& screen, int from, int to) const {
  int changed_in_place = 0;
  int changed_after_scroll = 0;
  for (int row = from; row <= to; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      const uint32_t want = Pack(screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col)));
      if (shadow_[row * kScreenColumns + col] != want) ++changed_in_place;
      if (row < to && shadow_[(row + 1) * kScreenColumns + col] != want) ++changed_after_scroll;
    }
  }
  return changed_after_scroll * 4 <= changed_in_place && changed_in_place >= kScreenColumns;
}

bool TerminalRenderer::TryScroll(const ScreenImage& screen, std::string& out) {
  const int view_end = top_ + ViewRows();
  int first = -1;
  int last = -1;
  for (int row = top_; row < view_end; ++row) {
    if (!changed_[row] || RowShown(screen, row, row)) continue;
    if (first < 0) first = row;
    last = row;
  }
  if (first < 0 || last == first) return false;
  // The margins already set, when the change lies within them (a blank row
  // scrolling in leaves the window's last row as it was); else the rows
  // that changed.
  if (margin_first_ >= 0 && margin_first_ <= first && last <= margin_last_ &&
      margin_last_ < view_end && ScrollPays(screen, margin_first_, margin_last_)) {
    first = margin_first_;
    last = margin_last_;
  } else if (!ScrollPays(screen, first, last)) {
    return false;
  }
  SetMargins(first, last, out);
  if (cursor_row_ != last || cursor_col_ < 0) {
    MoveTo(last, cursor_row_ == last ? 0 : std::max(cursor_col_, 0), screen, out);
  }
  out += '\n';  // at the bottom margin: the rows scroll, the cursor stays
  for (int row = first; row < last; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      shadow_[row * kScreenColumns + col] = shadow_[(row + 1) * kScreenColumns + col];
    }
  }
  // The terminal fills the new row with blanks in the colour of the current
  // SGR (background colour erase, as xterm, tmux and the other common
  // terminals do); unknown until an SGR was sent.
  const uint32_t blank = attribute_ >= 0 ? Pack({' ', static_cast<uint8_t>(attribute_)}) : kUnknown;
  for (int col = 0; col < kScreenColumns; ++col) shadow_[last * kScreenColumns + col] = blank;
  return true;
}

void TerminalRenderer::DrawRow(const ScreenImage& screen, int row, std::string& out) {
  const auto r = static_cast<uint8_t>(row);
  for (int col = 0; col < kScreenColumns; ++col) {
    const ScreenCell& cell = screen.At(r, static_cast<uint8_t>(col));
    uint32_t& shown = shadow_[row * kScreenColumns + col];
    if (shown == Pack(cell)) continue;

    // The rest of the row blank in one colour: erase it in one go.
    if (IsBlank(cell.character) && kScreenColumns - col >= kMinEraseRun) {
      bool rest_blank = true;
      int to_change = 0;
      for (int c = col; c < kScreenColumns && rest_blank; ++c) {
        const ScreenCell& other = screen.At(r, static_cast<uint8_t>(c));
        rest_blank =
            IsBlank(other.character) && (other.attribute & 0x70) == (cell.attribute & 0x70);
        if (shadow_[row * kScreenColumns + c] != Pack(other)) ++to_change;
      }
      if (rest_blank && to_change >= kMinEraseRun) {
        MoveTo(row, col, screen, out);
        SetAttribute(cell.attribute, out);
        out += "\x1b[K";
        for (int c = col; c < kScreenColumns; ++c) {
          shadow_[row * kScreenColumns + c] = Pack(screen.At(r, static_cast<uint8_t>(c)));
        }
        return;
      }
    }

    MoveTo(row, col, screen, out);
    SetAttribute(cell.attribute, out);
    AppendCp437Glyph(cell.character, out);
    shown = Pack(cell);
    // In the last column the terminal cursor stays put (autowrap is off).
    const bool known_width = SurelySingleWidth(kCp437ToUnicode[cell.character]);
    cursor_col_ = col + 1 < kScreenColumns && known_width ? col + 1 : -1;
    if (!known_width) cursor_row_ = -1;
  }
}

void TerminalRenderer::DrawCursor(const ScreenImage& screen, std::string& out) {
  const CursorShape shape = ShapeOf(screen);
  if (shape == CursorShape::Hidden) {
    if (cursor_visible_ || !visibility_known_) out += "\x1b[?25l";
    cursor_visible_ = false;
    visibility_known_ = true;
    return;
  }
  const int row = screen.cursor_row < rows_ ? screen.cursor_row : rows_ - 1;
  const int col = screen.cursor_col < kScreenColumns ? screen.cursor_col : kScreenColumns - 1;
  MoveTo(row, col, screen, out);
  if (shape_ != static_cast<int>(shape)) {
    // Blinking, as a PC's cursor blinks: 1 block, 3 underline.
    out += shape == CursorShape::Block ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = static_cast<int>(shape);
  }
  if (!cursor_visible_ || !visibility_known_) out += "\x1b[?25h";
  cursor_visible_ = true;
  visibility_known_ = true;
}

void TerminalRenderer::FindChangedRows(const ScreenImage& screen, bool redraw) {
  const bool compare = !redraw && kept_valid_ && kept_view_rows_ == ViewRows();
  for (int row = 0; row < rows_; ++row) changed_[row] = !compare || !SameRow(screen, kept_, row);
}

void TerminalRenderer::KeepRows(const ScreenImage& screen) {
  for (int row = 0; row < rows_; ++row) {
    if (!changed_[row]) continue;
    std::memcpy(&kept_.cells[row * kScreenColumns], &screen.cells[row * kScreenColumns],
                kScreenColumns * sizeof(ScreenCell));
  }
  kept_valid_ = true;
  kept_view_rows_ = ViewRows();
}

// A cleared screen forgets which rows were used.
void TerminalRenderer::NoteUsedRows(const ScreenImage& screen) {
  bool any = false;
  for (int row = 0; row < rows_; ++row) {
    if (changed_[row]) {
      bool now = false;
      for (int col = 0; col < kScreenColumns && !now; ++col) {
        const ScreenCell& cell = screen.At(static_cast<uint8_t>(row), static_cast<uint8_t>(col));
        now = !IsBlank(cell.character) || (cell.attribute & 0x70) != 0;
      }
      filled_[row] = now;
    }
    any = any || filled_[row];
  }
  for (int row = 0; row < rows_; ++row) used_[row] = any && (used_[row] || filled_[row]);
}

// All used rows and the cursor's when they fit; else the rows down to the
// cursor's, from the first used row on where the cursor stands higher.
int TerminalRenderer::ChooseViewTop(const ScreenImage& screen) const {
  const int view_rows = ViewRows();
  if (view_rows >= rows_) return 0;
  const int cursor = screen.cursor_row < rows_ ? screen.cursor_row : rows_ - 1;
  int first = cursor;
  int last = cursor;
  for (int row = 0; row < rows_; ++row) {
    if (!used_[row]) continue;
    first = std::min(first, row);
    last = std::max(last, row);
  }
  int top = last - first + 1 <= view_rows ? first : std::max(first, cursor - view_rows + 1);
  return std::clamp(top, 0, rows_ - view_rows);
}

void TerminalRenderer::Render(const ScreenImage& screen, std::string& out) {
  bool redraw = !valid_ || rows_ != screen.rows;
  if (redraw) {
    rows_ = screen.rows;
    used_.fill(false);
  }
  FindChangedRows(screen, redraw);
  NoteUsedRows(screen);
  const int top = ChooseViewTop(screen);
  if (top != top_) {
    redraw = true;
    changed_.fill(true);
  }
  top_ = top;
  bool scrolled = false;
  if (redraw) {
    shadow_.fill(kUnknown);
    attribute_ = -1;
    out += "\x1b[r\x1b[0m\x1b[2J";
    margin_first_ = margin_last_ = -1;
    cursor_row_ = cursor_col_ = -1;
    shape_ = -1;
    visibility_known_ = false;
    valid_ = true;
  } else {
    scrolled = TryScroll(screen, out);
  }
  // A scroll moved the terminal's rows: each is looked at again.
  for (int row = top_; row < top_ + ViewRows(); ++row) {
    if (scrolled || changed_[row]) DrawRow(screen, row, out);
  }
  DrawCursor(screen, out);
  KeepRows(screen);
}

std::string FinalScreenText(const ScreenImage& screen) {
  std::string out;
  const int last_row = screen.cursor_row < screen.rows ? screen.cursor_row : screen.rows - 1;
  for (int row = 0; row <= last_row; ++row) {
    const auto r = static_cast<uint8_t>(row);
    int end = kScreenColumns;
    while (end > 0) {
      const ScreenCell& cell = screen.At(r, static_cast<uint8_t>(end - 1));
      if (!IsBlank(cell.character) || (cell.attribute & 0x70) != 0) break;
      --end;
    }
    if (row == last_row && end == 0) break;  // the prompt comes here
    int attribute = -1;
    for (int col = 0; col < end; ++col) {
      const ScreenCell& cell = screen.At(r, static_cast<uint8_t>(col));
      if (cell.attribute != attribute) {
        out += "\x1b[" + SgrOf(cell.attribute) + "m";
        attribute = cell.attribute;
      }
      AppendCp437Glyph(cell.character, out);
    }
    if (attribute >= 0) out += "\x1b[0m";
    out += "\r\n";
  }
  return out;
}

}  // namespace host
