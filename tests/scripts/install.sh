#!/usr/bin/env bash
# Installs a build into a temporary prefix with "cmake --install" and uses what
# was installed: the program and its alias, the bundled production (a frame of
# it exported from another folder, without a display), the manual pages read
# with man, and the bash completion.
#   tests/scripts/install.sh BUILD_FOLDER
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/cadence bin/cadence-export \
  share/man/man1/cadence.1 share/man/man1/cadence-export.1 \
  share/bash-completion/completions/cadence share/bash-completion/completions/cadence-export \
  share/cadence/production/demo.vtr share/cadence/production/loading.vtr \
  share/cadence/production/demo.mp3 \
  share/cadence/production/engine/main/postprocess/gaussianblur-blend.shader; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ "$(readlink "$prefix/bin/cadence-export")" = cadence ] ||
  fail "bin/cadence-export is not a link to cadence beside it"

# A frame of the installed production, by the installed program, elsewhere.
mkdir "$prefix/elsewhere"
cd "$prefix/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  "$prefix/bin/cadence" export "$prefix/share/cadence/production" --size 64x36 --beat 36 \
  still.png >export.log 2>&1 || fail "the installed export failed: $(cat export.log)"
file still.png | grep -q "PNG image data, 64 x 36" || fail "still.png is not a 64x36 PNG"
# A new production from the installed program: the stub library comes with it.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  "$prefix/bin/cadence" new fresh --length 8 >new.log 2>&1 || fail "the installed new failed: $(cat new.log)"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  "$prefix/bin/cadence" check fresh >check.log 2>&1 || fail "the new production does not check: $(cat check.log)"
"$prefix/bin/cadence-export" --help | grep -q "^Usage: cadence export" ||
  fail "the installed alias does not export"

# The manual page, as man shows it, without a formatting warning.
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/cadence.1" 2>man.err | tr -s " ") || fail "man failed"
[ ! -s man.err ] || fail "man warns: $(cat man.err)"
version=$("$prefix/bin/cadence" --version | cut -d' ' -f2)
for text in "cadence, cadence-export" "SUBCOMMANDS" "QUALITY OPTIONS" "EXIT STATUS" \
  "cadence $version"; do
  grep -qF -- "$text" <<<"$page" || fail "the manual page lacks \"$text\""
done
# Every subcommand and every option of its help has its place in the page.
for subcommand in new play preview export check format import info benchmark; do
  grep -qE -- "^ $subcommand( |$)" <<<"$page" || fail "the manual page has no section $subcommand"
  for option in $("$prefix/bin/cadence" "$subcommand" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
    grep -qF -- "$option" <<<"$page" || fail "the manual page does not name $option ($subcommand)"
  done
done
