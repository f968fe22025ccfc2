#!/usr/bin/env bash
# Installs what building and testing Tickwave needs on Debian, once: the
# packages below with apt-get, and with npm the DOS emulator package and
# playwright-core, which drives chromium in the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make binutils clang-format clang libclang-rt-dev libgtest-dev libgmock-dev libsdl2-dev libcli11-dev dosbox nodejs asciinema fonts-pc libfreetype-dev emscripten chromium ffmpeg libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev zlib1g-dev pkg-config passwd util-linux $(command -v npm >/dev/null || echo npm))
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "scripts/install-deps.sh: run it as root (or install sudo) to install: ${missing[*]}" >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ -f tests/emulators/package.json ] && [ ! -d tests/emulators/node_modules/emulators ]; then
  (cd tests/emulators && npm ci --no-audit --no-fund --loglevel=error)
fi
# The browser tests drive Debian's chromium with playwright-core.
if [ -f tests/web/package.json ] && [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
