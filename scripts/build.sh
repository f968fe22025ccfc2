#!/usr/bin/env bash
# Builds everything in build/ (build/tickwave, TICKWAVE.EXE, the tests), or
# only the targets named (scripts/build.sh tickwave), installing what is
# missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" ${1:+--target "$@"}
