#!/usr/bin/env bash
# Installs what building and testing Tickwave needs on Debian, once: the
# packages below with apt-get, and the DOS emulator package with npm.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make binutils clang-format clang libclang-rt-14-dev libgtest-dev libgmock-dev libsdl2-dev libcli11-dev dosbox nodejs $(command -v npm >/dev/null || echo npm))
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ -f tests/emulators/package.json ] && [ ! -d tests/emulators/node_modules/emulators ]; then
  (cd tests/emulators && npm ci --no-audit --no-fund --loglevel=error)
fi
