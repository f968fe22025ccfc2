// The file the page hands to the program: the name it keeps in the
// in-memory drive C: and the parameter the program is given for it.
//
// The page's file system is the simulated PC's drive C:, and the file
// lies in its root under the name it had on the visitor's machine, so
// that the long-name host shows it by that name. A name is a browser's,
// which may hold what no long name can (a '"', '*', '?' and the like) or
// be longer than a file record holds: those characters become '_' and a
// long name is cut, keeping its extension. A name DOS reads as a device
// (con.txt, nul, lpt1.log) gets a '_' after its stem (con_.txt).
#pragma once

#include <string>

namespace web {

// The longest parameter a DOS file record holds ("C:\" and the name).
constexpr size_t kMaxDosNameLength = 76;

// The name the file is stored under: never empty, never "." or "..".
std::string StoredFileName(const std::string& browser_name);

// The program's command tail for `stored_name` (none: the help pages) and
// the speed word: the name quoted when it holds a space, as a long-name
// host hands it over.
std::string CommandTail(const std::string& stored_name, const std::string& speed_word);

}  // namespace web
