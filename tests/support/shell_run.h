// Whole runs through the shell, for the tests that start the tickwave
// binary with pipes, redirections and `cd` in one command line.
#pragma once

#include <string>

namespace test_support {

struct ShellRun {
  int exit_code = -1;  // -1: the shell could not be started or was killed
  std::string output;  // what the command wrote where its standard output goes
};

// `text` as one word of a POSIX shell, in single quotes.
std::string ShellQuote(const std::string& text);

// Runs `command` with sh -c (popen) and collects its standard output to
// the end; the command says itself where its standard error and input go.
ShellRun RunShell(const std::string& command);

}  // namespace test_support
