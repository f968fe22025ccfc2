#!/usr/bin/env bash
# Builds everything in build/ (build/tickwave, TICKWAVE.EXE, the tests), or
# only the targets named (scripts/build.sh tickwave), installing what is
# missing first: everything for the whole build, what running needs for
# named targets.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  scripts/install-deps.sh
else
  scripts/install-deps.sh run
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# scripts/run starts build/tickwave without a build while nothing is newer
# than this stamp, made before a build of tickwave that then succeeded.
: >build/.tickwave-run-stamp.new
cmake --build build -j"$(nproc)" ${1:+--target "$@"}
if [ $# -eq 0 ] || [[ " $* " == *" tickwave "* ]]; then
  mv -f build/.tickwave-run-stamp.new build/.tickwave-run-stamp
fi
