// The words after FILE, as the program will take them: the second is its
// speed word, and one that is none of them (b.txt, fast, 3) is typed at the
// middle speed without a word from the program; further words it ignores.
// The launcher says so instead.
#pragma once

#include <string>
#include <vector>

namespace host {

// Whether the program takes `host_argument`, its second parameter, for a
// speed (s, -s, /s, \s in either case, and the same for m and f). The
// launcher hands it over with `/` as `\`, as DOS spells it.
bool IsSpeedWord(const std::string& host_argument);

// The line to say after the run when the second of FILE [SPEED] is no
// speed word ("" when it is one or absent), without "tickwave: ".
std::string SpeedWordNote(const std::vector<std::string>& program_arguments);

// The refusal of more words than FILE [SPEED] ("" when there are not), with
// the command that types several files one after another.
std::string SeveralFilesRefusal(const std::vector<std::string>& program_arguments);

}  // namespace host
