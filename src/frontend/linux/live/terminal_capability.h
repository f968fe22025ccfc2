// Whether the terminal can show the live screen: it must move its cursor
// to a row and column (terminfo's `cup`). TERM=dumb cannot; other
// terminals are looked up in the compiled terminfo database, and one that
// is not found there is taken to be able (most are xterm-like).
#pragma once

#include <string>
#include <vector>

namespace host {

// The terminfo directories in the order the curses library searches them:
// $TERMINFO, ~/.terminfo, $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo,
// /usr/share/terminfo.
std::vector<std::string> TerminfoDirectories();

// Whether the terminal named `term` (TERM; "" unknown) can move its cursor.
bool TerminalMovesCursor(const std::string& term, const std::vector<std::string>& directories);

// Whether a compiled terminfo entry (its file's bytes) has `cup`; a file
// that is not such an entry counts as having it.
bool TerminfoEntryMovesCursor(const std::string& entry);

}  // namespace host
