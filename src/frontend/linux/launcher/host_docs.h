// The manual page and the shell completions of tickwave, made from what
// --help prints (LauncherUsage) and the host option table, so that they
// never tell another story; make_host_docs writes them at build time.
#pragma once

#include <string>

namespace host {

// tickwave.1, in the man macros: --help's text as its sections, the host
// options as a list, and where the program finds its film module.
std::string ManPage();

// The bash completion (bash-completion's _init_completion): the host
// options and their values before FILE, files as FILE, the speed words
// after it.
std::string BashCompletion();

// The zsh completion (#compdef tickwave), the same for zsh's _arguments.
std::string ZshCompletion();

}  // namespace host
