// make_host_docs DIR: writes DIR/tickwave.1, DIR/tickwave.bash and
// DIR/_tickwave, the manual page and the completions of tickwave.
#include <cstdio>
#include <fstream>
#include <string>

#include "frontend/linux/launcher/host_docs.h"

// Exits with 2 on a wrong argument count and 1 at the first file that fails, leaving those already
// written in place. DIR must exist, as opening a stream creates no directory.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_host_docs DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, std::string> files[] = {
      {"/tickwave.1", host::ManPage()},
      {"/tickwave.bash", host::BashCompletion()},
      {"/_tickwave", host::ZshCompletion()},
  };
  for (const auto& [name, text] : files) {
    std::ofstream out(dir + name, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings out buffered write errors such as a full disk; a failed open is caught here
    // too.
    if (!out.flush()) {
      std::fprintf(stderr, "make_host_docs: cannot write %s%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
