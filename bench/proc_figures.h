// What /proc says of a running process, as the live benchmarks read it.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// The number after `field` (say "VmHWM:") in /proc/PID/status; -1 when
// the process or the field is not there.
inline long ProcStatusNumber(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  }
  return -1;
}

// The CPU time the process has run, in seconds (/proc/PID/schedstat).
inline double ProcCpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  schedstat >> ns;
  return ns / 1e9;
}
