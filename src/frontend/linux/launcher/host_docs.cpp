/*
 * Builds three texts as strings: the manual page in roff, and the completion scripts for bash and
 * zsh. The manual page comes from the --help text, cut into lines and walked once with a single
 * index: usage line, description paragraphs, then one section per heading, with the host options'
 * section rebuilt from the option table. The two completions read the table alone and share the
 * same test for how a value is completed. No state is kept between calls, and writing the strings
 * out is left to the caller.
 */
#include "frontend/linux/launcher/host_docs.h"

#include <cctype>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/linux/launcher/host_option_table.h"
#include "frontend/linux/launcher/launcher_usage.h"

namespace host {
namespace {

// How an option's value is completed, from its name in --help.
enum class ValueKind : uint8_t { None, File, Directory, Words };

// The null test comes first because a string_view cannot be made from a null pointer. FILE and DIR
// must match exactly, so "X:DIR[:rw]" holds DIR but ends as None and gets no directory completion.
ValueKind KindOf(const HostOption& option) {
  if (option.value_name == nullptr) return ValueKind::None;
  const std::string_view value = option.value_name;
  if (value == "FILE") return ValueKind::File;
  if (value == "DIR") return ValueKind::Directory;
  if (value.find('|') != std::string_view::npos) return ValueKind::Words;
  return ValueKind::None;
}

// "vga|ega" as "vga ega".
std::string Words(const HostOption& option) {
  // Needs an option with a value name; callers come here only after KindOf said Words, which it
  // never says for a null one.
  std::string words = option.value_name;
  for (char& c : words) {
    if (c == '|') c = ' ';
  }
  return words;
}

// An option's help text on one line.
std::string OneLine(const char* help) {
  std::string line = help;
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  return line;
}

// Text as roff prints it: backslashes and dashes escaped, `code` in bold,
// and no line that begins with a control character.
std::string Roff(const std::string& text) {
  // The text is copied character by character into a new string, so the backslashes of the added
  // escapes are not escaped again.
  std::string out;
  bool in_code = false;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '`') {
      out += in_code ? "\\fR" : "\\fB";
      in_code = !in_code;
    } else {
      out += c;
    }
  }
  // An odd number of backquotes would leave bold switched on for the text that follows, so it is
  // closed here.
  if (in_code) out += "\\fR";
  // "\&" prints nothing but stops roff from reading the line as a request. Only the start of the
  // text is looked at, so callers join their lines with spaces first.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Blank lines are kept, since Heading and the paragraphs of ManPage depend on them. A newline at
// the very end adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Indented(const std::string& line) { return !line.empty() && line[0] == ' '; }

// A section's heading of --help: after a blank line (or first), ending in
// ':', before the section's indented lines.
bool Heading(const std::vector<std::string>& lines, size_t i) {
  // The tests on i guard the neighbours: the first line has none before it, and a last line is no
  // heading because no indented line follows.
  const std::string& line = lines[i];
  return !line.empty() && !Indented(line) && line.back() == ':' &&
         (i == 0 || lines[i - 1].empty()) && i + 1 < lines.size() && Indented(lines[i + 1]);
}

std::string Trimmed(const std::string& text) {
  // Only spaces are trimmed, not tabs. For " a b " begin is 1 and the last character is at 3, so 3
  // characters are kept: "a b". Text of spaces alone returns early, as substr would throw on npos.
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::string OptionList() {
  std::string roff;
  // .TP takes the next line as the tag and what follows as its text, so names and value must stay
  // on one line: --adapter gives "\fB\-\-adapter\fR=\fIvga|ega\fR".
  for (const HostOption& option : HostOptions()) {
    roff += ".TP\n";
    if (option.short_name != nullptr) roff += "\\fB" + Roff(option.short_name) + "\\fR, ";
    roff += "\\fB" + Roff(LongName(option)) + "\\fR";
    if (option.value_name != nullptr) roff += "=\\fI" + Roff(option.value_name) + "\\fR";
    roff += "\n" + Roff(OneLine(option.help)) + "\n";
  }
  return roff;
}

// The lines of a section of entries ("  0      the program ended" and its
// indented continuations) as a tagged list.
std::string EntryList(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::string>> entries;  // tag, text
  for (const std::string& line : lines) {
    if (Trimmed(line).empty()) continue;
    // Exactly two spaces start an entry; a deeper indent continues the one before. The first line
    // that is not blank becomes an entry whatever its indent, so entries.back() below has
    // something to return.
    const bool starts_entry = line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ';
    if (starts_entry || entries.empty()) {
      const std::string body = Trimmed(line);
      // Two spaces in a row part the tag from its text: "0      the program ended" has its gap at
      // 1, giving "0" and "the program ended". Without a gap the whole line is the tag.
      const size_t gap = body.find("  ");
      entries.emplace_back(body.substr(0, gap),
                           gap == std::string::npos ? "" : Trimmed(body.substr(gap)));
    } else {
      std::string& text = entries.back().second;
      text += (text.empty() ? "" : " ") + Trimmed(line);
    }
  }
  std::string roff;
  for (const auto& [tag, text] : entries) {
    roff += ".TP\n\\fB" + Roff(tag) + "\\fR\n";
    if (!text.empty()) roff += Roff(text) + "\n";
  }
  return roff;
}

}  // namespace

std::string ManPage() {
  const std::vector<std::string> lines = Lines(LauncherUsage());
  std::string roff = ".TH TICKWAVE 1 \"\" \"tickwave " + std::string(LauncherVersion()) +
                     "\" \"User Commands\"\n"
                     ".SH NAME\n"
                     "tickwave \\- type a text file onto a simulated PC text screen, with a "
                     "speaker click per byte\n"
                     ".SH SYNOPSIS\n";
  size_t at = 0;
  constexpr std::string_view kUsage = "usage: tickwave ";
  // A first line that does not start this way is not lost: `at` stays 0 and the line joins the
  // description.
  if (!lines.empty() && lines[0].compare(0, kUsage.size(), kUsage) == 0) {
    roff += ".B tickwave\n" + Roff(lines[0].substr(kUsage.size())) + "\n";
    at = 1;
  }
  // Paragraphs up to the first heading describe the program.
  roff += ".SH DESCRIPTION\n";
  std::string paragraph;
  const auto EndParagraph = [&] {
    if (!paragraph.empty()) roff += ".PP\n" + Roff(paragraph) + "\n";
    paragraph.clear();
  };
  for (; at < lines.size() && !Heading(lines, at); ++at) {
    if (Trimmed(lines[at]).empty()) {
      EndParagraph();
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + Trimmed(lines[at]);
    }
  }
  // The last paragraph has no blank line after it when the help text ends there; with nothing
  // collected this adds nothing.
  EndParagraph();
  // Then a section per heading: the host options from their table, the
  // exit codes (and whatever else) as their entries.
  while (at < lines.size()) {
    // Each pass starts on a heading, because the loops before it stop only there or at the end.
    // That makes pop_back drop the ':' and no other character.
    std::string heading = lines[at++];
    heading.pop_back();
    std::vector<std::string> body;
    for (; at < lines.size() && !Heading(lines, at); ++at) body.push_back(lines[at]);
    // rfind from position 0 is a prefix test, so the heading may go on after these words. The body
    // gathered above is dropped here in favour of the table.
    if (heading.rfind("Host options", 0) == 0) {
      roff += ".SH OPTIONS\n" + Roff(heading) + ".\n" + OptionList();
    } else if (heading == "Exit codes") {
      roff += ".SH \"EXIT STATUS\"\n" + EntryList(body);
    } else {
      std::string upper = heading;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      roff += ".SH \"" + upper + "\"\n" + EntryList(body);
    }
  }
  roff +=
      ".SH FILES\n"
      ".TP\n"
      "\\fI../lib/tickwave/tickwave_film.so\\fR\n"
      "from the directory of the program: the film encoder on FFmpeg's libraries, loaded by "
      "\\fB\\-\\-video\\fR only, and only when it is owned by root or the user, not writable "
      "by group or others, in a directory others cannot write\n"
      ".TP\n"
      "\\fI../share/tickwave/TICKWAVE.EXE\\fR\n"
      "the same program for real DOS (a 386 or later), to copy to a DOS machine\n";
  return roff;
}

std::string BashCompletion() {
  std::string flags;
  std::string valued;
  std::string cases;
  // Flags and options with a value are gathered apart, so that the flags come first in the word
  // list. Each name in `valued` ends in '=', which the script later uses to hold back the space
  // after it.
  for (const HostOption& option : HostOptions()) {
    if (option.short_name != nullptr) flags += std::string(" ") + option.short_name;
    if (option.value_name == nullptr) {
      flags += " " + LongName(option);
      continue;
    }
    valued += " " + LongName(option) + "=";
    // The case labels carry no '=': _init_completion -s splits "--adapter=v" into prev "--adapter"
    // and cur "v". A kind of None adds no label, so the script then returns without suggestions.
    switch (KindOf(option)) {
      case ValueKind::File: cases += "      " + LongName(option) + ") _filedir ;;\n"; break;
      case ValueKind::Directory: cases += "      " + LongName(option) + ") _filedir -d ;;\n"; break;
      case ValueKind::Words:
        cases += "      " + LongName(option) + ") COMPREPLY=($(compgen -W '" + Words(option) +
                 "' -- \"$cur\")) ;;\n";
        break;
      case ValueKind::None: break;
    }
  }
  return "# bash completion for tickwave (made by make_host_docs from its option table)\n"
         "_tickwave() {\n"
         "  local cur prev words cword split\n"
         "  _init_completion -s || return\n"
         "  # The host options come before FILE; the word after FILE is its speed.\n"
         "  local i\n"
         "  for ((i = 1; i < cword; i++)); do\n"
         "    if [[ ${words[i]} == -- ]]; then\n"
         "      ((cword == i + 1)) && _filedir\n"
         "      ((cword == i + 2)) && COMPREPLY=($(compgen -W 's m f' -- \"$cur\"))\n"
         "      return\n"
         "    fi\n"
         "    if [[ ${words[i]} != -?* ]]; then\n"
         "      ((cword == i + 1)) && COMPREPLY=($(compgen -W 's m f' -- \"$cur\"))\n"
         "      return\n"
         "    fi\n"
         "  done\n"
         "  if $split; then\n"
         "    case $prev in\n" +
         cases +
         "    esac\n"
         "    return\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" +
         Trimmed(flags + valued) +
         " --' -- \"$cur\"))\n"
         "    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
         "    return\n"
         "  fi\n"
         "  _filedir\n"
         "}\n"
         "complete -F _tickwave tickwave\n";
}

std::string ZshCompletion() {
  // A description for _arguments: the help text's first line up to its
  // first ';', ':' or " (", with the characters _arguments reads escaped.
  const auto Describe = [](const char* help) {
    std::string text = help;
    text = text.substr(0, text.find('\n'));
    // Each stop cuts what the one before left: "drive X: is host directory DIR (repeatable); the"
    // loses its end at ';', then at ':', and "drive X" remains.
    for (const char* stop : {";", ":", " ("}) text = text.substr(0, text.find(stop));
    std::string escaped;
    for (char c : text) {
      if (c == '[' || c == ']' || c == '\\') escaped += '\\';
      if (c == '\'') {
        // The spec stands in single quotes in the script, so a quote in the text closes them, adds
        // an escaped quote and opens them again.
        escaped += "'\\''";
        continue;
      }
      escaped += c;
    }
    return escaped;
  };
  std::string specs;
  for (const HostOption& option : HostOptions()) {
    std::string names = LongName(option);
    if (option.value_name != nullptr) names += "=";
    std::string spec;
    if (option.short_name != nullptr) {
      // The quotes are closed around the braces so that zsh expands them into one spec per name:
      // '(-h --help)'{-h,--help}'[this text]'. The list in parentheses stops either name from
      // being offered once the other is given. The last quote is added with the line's end below.
      spec = "'(" + std::string(option.short_name) + " " + LongName(option) + ")'{" +
             option.short_name + "," + names + "}'[" + Describe(option.help) + "]";
    } else {
      spec = "'" + names + "[" + Describe(option.help) + "]";
    }
    if (option.value_name != nullptr) {
      std::string value = option.value_name;
      std::string escaped;
      // A colon parts the fields of a spec, so HH:MM:SS.cc is written HH\:MM\:SS.cc.
      for (char c : value) escaped += c == ':' ? std::string("\\:") : std::string(1, c);
      spec += ":" + escaped + ":";
      switch (KindOf(option)) {
        case ValueKind::File: spec += "_files"; break;
        case ValueKind::Directory: spec += "_files -/"; break;
        case ValueKind::Words: spec += "(" + Words(option) + ")"; break;
        // A lone space as the action makes _arguments show the value's name and offer no matches.
        case ValueKind::None: spec += " "; break;
      }
    }
    specs += "  " + spec + "' \\\n";
  }
  // -S ends the options at "--" and -A '-*' ends them at the first other word, in line with host
  // options standing before FILE.
  return "#compdef tickwave\n"
         "# zsh completion for tickwave (made by make_host_docs from its option table)\n"
         "_arguments -S -A '-*' \\\n" +
         specs +
         "  '1:text file:_files' \\\n"
         "  '2:speed word:((s\\:slow m\\:middle f\\:fast))'\n";
}

}  // namespace host
