#include "frontend/linux/launcher/speed_word.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "frontend/linux/launcher/launcher_options.h"
#include "program/entry/command_line.h"

namespace host {
namespace {

// `word` as a shell would take it back: as it is when it holds only
// characters no shell reads, else in single quotes.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("._-/+=:,@%").find(c) != std::string_view::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool IsSpeedWord(const std::string& host_argument) {
  std::string dos = host_argument;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos.find('\0') == std::string::npos && IsSpeedKeyword(dos.c_str());
}

std::string SpeedWordNote(const std::vector<std::string>& program_arguments) {
  // An empty second word reaches DOS as no parameter at all.
  if (program_arguments.size() < 2 || program_arguments[1].empty()) return "";
  if (IsSpeedWord(program_arguments[1])) return "";
  return "\"" + ShownArgument(program_arguments[1]) +
         "\" is no speed word (s, m or f): typed at the middle speed";
}

std::string SeveralFilesRefusal(const std::vector<std::string>& program_arguments) {
  if (program_arguments.size() <= 2) return "";
  // The files in the order given, the speed word (if the second is one)
  // kept for the pipe's run; each shown, so that no control byte of one
  // reaches the terminal.
  std::string files;
  std::string speed;
  for (size_t i = 0; i < program_arguments.size(); ++i) {
    if (i == 1 && IsSpeedWord(program_arguments[i])) {
      speed = " - " + ShellWord(ShownArgument(program_arguments[i]));
      continue;
    }
    files += " " + ShellWord(ShownArgument(program_arguments[i]));
  }
  const bool one_over = program_arguments.size() == 3;
  return "\"" + ShownArgument(program_arguments[2]) + "\"" +
         (one_over ? " is one word" : " and what follows are words") +
         " too many (FILE [SPEED] is one file and a speed word); to type several files one "
         "after another: cat" +
         files + " | tickwave" + speed;
}

}  // namespace host
