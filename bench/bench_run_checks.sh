#!/usr/bin/env bash
# What a warm scripts/run spends before the program starts: its dependency
# and build checks, timed as `scripts/run --version` (the program's own
# share is the few milliseconds of build/tickwave --version, printed too).
#   bench/bench_run_checks.sh [RUNS]   (11 by default; prints the median)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-11}"
"$root/scripts/run" --version >/dev/null  # warm: built, stamped
median_s() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p" |
    awk '{ printf "%.3f s\n", $1 / 1e6 }'
}
echo "warm scripts/run --version: $(median_s "$root/scripts/run" --version) (median of $runs)"
echo "build/tickwave --version:   $(median_s "${TICKWAVE_BUILD_DIR:-$root/build}/tickwave" --version)"
