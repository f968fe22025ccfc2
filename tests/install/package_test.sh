#!/usr/bin/env bash
# The Debian package as a user gets it, in three steps (ctest runs them as
# install.*; the first is the others' fixture):
#   package_test.sh build       BUILD_DIR WORK   cpack -G DEB into WORK, dpkg -x into WORK/root
#   package_test.sh program     BUILD_DIR WORK   the installed tickwave runs headless, a film
#                                                too; man -l reads its page; the completions
#   package_test.sh film-module BUILD_DIR WORK   the film comes from the installed module,
#                                                ../lib/tickwave/ from the program
set -euo pipefail
step=$1
build=$(realpath "$2")
work=$3
fail() { echo "package test: $*" >&2; exit 1; }

if [ "$step" = build ]; then
  rm -rf "$work"
  mkdir -p "$work"
  work=$(realpath "$work")
  if ! (cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
  fi
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  deb="$work/cpack/tickwave_${version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/cpack")"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libsdl2 libavcodec libavformat; do
    [[ $depends == *"$library"* ]] || fail "the package does not name $library: Depends: $depends"
  done
  dpkg -x "$deb" "$work/root"
  exit 0
fi

work=$(realpath "$work")
root="$work/root"
program="$root/usr/bin/tickwave"
[ -x "$program" ] || fail "$program is not there"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'Installed, it types.\n' >"$scratch/text.txt"
cd "$scratch"

if [ "$step" = film-module ]; then
  module="$root/usr/lib/tickwave/tickwave_film.so"
  # The module is loaded from the descriptor its checks were made on, so
  # the dynamic loader names that descriptor.
  LD_DEBUG=files "$program" --headless --keys=SPACE --video=run.webm text.txt f 2>ld.log ||
    fail "the film run failed: $(grep -v 'file=\|^ *[0-9]*:' ld.log)"
  grep -q 'file=/proc/self/fd/[0-9]* .*dynamically loaded by' ld.log ||
    fail "the film module was not loaded from a checked descriptor"
  # Without the installed module there is no other: the run names the
  # place it looked at, ../lib/tickwave/ from bin/, and makes no film.
  mv "$module" "$work/module.aside"
  if "$program" --headless --keys=SPACE --video=none.webm text.txt f 2>refused.log; then
    mv "$work/module.aside" "$module"
    fail "a film was made with no installed film module"
  fi
  mv "$work/module.aside" "$module"
  grep -qF "$module" refused.log ||
    fail "the refusal does not name $module: $(cat refused.log)"
  [ ! -e none.webm ] || fail "a refused film run left none.webm behind"
  exit 0
fi

[ "$step" = program ] || fail "unknown step $step"
# The layout, and the film module as trusted as the program.
for file in usr/share/man/man1/tickwave.1 usr/share/bash-completion/completions/tickwave \
            usr/share/zsh/vendor-completions/_tickwave usr/share/tickwave/README.md \
            usr/share/tickwave/TICKWAVE.EXE usr/lib/tickwave/tickwave_film.so; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
[ "$(stat -c %a "$root/usr/lib/tickwave/tickwave_film.so")" = 644 ] ||
  fail "the film module's mode is $(stat -c %a "$root/usr/lib/tickwave/tickwave_film.so"), not 644"
[ "$(stat -c %a "$root/usr/lib/tickwave")" = 755 ] || fail "lib/tickwave/ is not 755"

# Headless runs away from the build tree: the screen, and a film with its
# picture and sound.
"$program" --headless --keys=SPACE --screens=screens text.txt f || fail "the headless run failed"
grep -q 'Installed, it types.' screens/001.json || fail "the screen lacks the text: $(cat screens/001.json)"
"$program" --headless --keys=SPACE --video=run.webm text.txt f || fail "the film run failed"
[ -s run.webm ] || fail "the film is empty"
if command -v ffprobe >/dev/null; then
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 run.webm | sort | tr '\n' ' ')
  [ "$streams" = "audio video " ] || fail "the film's streams are '$streams'"
fi

# The manual page reads without a warning and lists every option --help does.
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/tickwave.1" >page.txt 2>warnings.txt ||
  fail "man -l failed: $(cat warnings.txt)"
[ ! -s warnings.txt ] || fail "man -l warns: $(cat warnings.txt)"
for section in SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES; do
  grep -q "^$section" page.txt || fail "the page has no $section: $(cat page.txt)"
done
grep -qE '^ +130 +Ctrl\+C pressed twice' page.txt || fail "the page's exit codes lack 130"
"$program" --help >help.txt
options=$(grep -oE '^  (-h, )?--[a-z-]+' help.txt | grep -oE -- '--[a-z-]+')
[ -n "$options" ] || fail "--help lists no options"
for option in $options; do
  grep -qF -- "$option" page.txt || fail "the manual page lacks $option"
done

# The completions: the bash one completes an option, its values and the
# speed words (where bash-completion is installed), the zsh one parses.
bash -n "$root/usr/share/bash-completion/completions/tickwave" || fail "the bash completion does not parse"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_line() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"
             COMP_LINE=$2; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<<"$COMP_LINE"
             [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
             COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tickwave; echo "${COMPREPLY[*]}"' \
      _ "$root/usr/share/bash-completion/completions/tickwave" "$1"
  }
  [ "$(complete_line 'tickwave --adap')" = "--adapter=" ] || fail "bash: --adap gives '$(complete_line 'tickwave --adap')'"
  [ "$(complete_line 'tickwave --host=')" = "lfn plain" ] || fail "bash: --host= gives '$(complete_line 'tickwave --host=')'"
  [ "$(complete_line 'tickwave --headless text.txt ')" = "s m f" ] ||
    fail "bash: after FILE gives '$(complete_line 'tickwave --headless text.txt ')'"
fi
if command -v zsh >/dev/null; then
  zsh -n "$root/usr/share/zsh/vendor-completions/_tickwave" || fail "the zsh completion does not parse"
fi
