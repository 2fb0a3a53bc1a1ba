#!/usr/bin/env bash
# Makes the Debian package of a build with "cpack -G DEB" and checks it: its
# dependencies name the runtime libraries the program links (found by
# dpkg-shlibdeps) and those it opens at run time, and it holds the program, the
# alias, the manual pages, the completion and the bundled production under /usr.
#   tests/scripts/package.sh BUILD_FOLDER
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() {
  echo "package: $*" >&2
  exit 1
}

# gzip: quicker than the default xz on a test build's large program.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$out/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$out/cpack.log")"
debs=("$out"/cadence_*.deb)
[ -f "${debs[0]}" ] || fail "no cadence_*.deb made: $(cat "$out/cpack.log")"
deb=${debs[0]}

info=$(dpkg-deb --info "$deb")
echo "$info" | grep -E "^ (Package|Version|Architecture|Depends):"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
for library in libc6 libstdc\\+\\+6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libmpg123-0 libepoxy0 libpng16-16 \
  libx11-6 libassimp5 libmeshoptimizer2d libaubio5 libjpeg62-turbo libegl1 libgl1 libgl1-mesa-dri; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/cadence "./usr/bin/cadence-export -> cadence" ./usr/share/man/man1/cadence.1 \
  ./usr/share/bash-completion/completions/cadence ./usr/share/cadence/production/demo.vtr \
  ./usr/share/cadence/production/engine/main/uber.shader; do
  grep -qF -- "$file" <<<"$contents" || fail "the package lacks $file"
done
