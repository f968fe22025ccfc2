// A shell command timed as a benchmark sees it: its wall time and the CPU
// time its processes took (user and system, from the children's usage).
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

struct Times {
  double wall_s = 0;
  double cpu_s = 0;
};

inline double ChildrenCpu_s() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline Times TimedRun(const std::string& command) {
  const double cpu_before = ChildrenCpu_s();
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  Times times;
  times.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  times.cpu_s = ChildrenCpu_s() - cpu_before;
  if (status == -1) std::printf("  (could not run: %s)\n", command.c_str());
  return times;
}
