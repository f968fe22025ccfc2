#!/usr/bin/env bash
# Installs what Tickwave needs on Debian, once, by purpose:
#   run   building and running build/tickwave: the compiler, CMake, SDL2,
#         CLI11, FFmpeg's libraries, zlib, FreeType and the VGA font
#   test  the tests: GoogleTest, clang (the fuzz targets), clang-format,
#         DOSBox, Node with the npm package of DOSBox-X, asciinema, ffmpeg,
#         and what the package test needs (dpkg-dev, man-db)
#   web   the web page and its browser tests: Emscripten, chromium, Node
#         with playwright-core
#   scripts/install-deps.sh [run] [test] [web]   (all three when none given)
# Apt packages come through sudo when not root; npm packages go into
# tests/emulators and tests/web. What is there already is only looked at
# (one dpkg-query), so a warm call costs a few milliseconds.
set -euo pipefail
cd "$(dirname "$0")/.."

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(run test web)

packages=()
npm_dirs=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    run)
      packages+=(cmake g++ make binutils pkg-config libsdl2-dev libcli11-dev libavformat-dev
                 libavcodec-dev libswscale-dev libswresample-dev libavutil-dev zlib1g-dev
                 libfreetype-dev fonts-pc) ;;
    test)
      packages+=(clang-format clang libclang-rt-dev libgtest-dev libgmock-dev dosbox nodejs npm
                 asciinema ffmpeg dpkg-dev file man-db bash-completion passwd util-linux)
      npm_dirs+=(tests/emulators:emulators) ;;
    web)
      packages+=(emscripten chromium nodejs npm ffmpeg)
      npm_dirs+=(tests/web:playwright-core) ;;
    *)
      echo "usage: scripts/install-deps.sh [run] [test] [web]" >&2
      exit 2 ;;
  esac
done

# Every package asked for that is not installed ("ii"), in one query.
declare -A installed=()
while read -r status name; do
  [ "$status" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  # npm may come with a Node that is not Debian's (nodesource's, say).
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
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

# The DOS emulator package (the DOSBox-X column of the emulator tests) and
# playwright-core, which drives chromium in the browser tests.
for entry in "${npm_dirs[@]}"; do
  dir=${entry%%:*}
  module=${entry#*:}
  if [ -f "$dir/package.json" ] && [ ! -d "$dir/node_modules/$module" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
