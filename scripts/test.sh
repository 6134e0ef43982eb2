#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: the normal build, its
# Debian package unpacked and run (scripts/package-test.sh), the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the file-reader fuzz target for a bounded time, and the core built for Windows
# with its tests run under wine. Each build is a preset of CMakePresets.json,
# and each says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
# Most tests wait on another program (LibreOffice, a pseudo-terminal's peer,
# wine): twice as many tests as cores keep the cores busy.
# scripts/stress-tests.sh runs those tests at this load and more.
testJobs=$((jobs * 2))

stageStart=$(date +%s)
commandStart=$stageStart
stageDone() {
  local now
  now=$(date +%s)
  echo "-- $1 : $((now - stageStart)) s"
  stageStart=$now
}

# One preset configured, built and tested; its stage times under these names.
buildAndTest() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  stageDone "$2"
  ctest --preset "$1" -j "$testJobs"
  stageDone "$3"
}

scripts/install-deps.sh
stageDone "paquets"

export QT_QPA_PLATFORM=offscreen

echo "== Formatting (.clang-format)"
find base link run handset record tools sim app tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
stageDone "formatage"

echo "== Build and tests"
buildAndTest normal "compilation" "tests"

echo "== Debian package, installed in a throw-away root and run by an ordinary user"
deb=$(scripts/package.sh | tail -n 1)
scripts/package-test.sh "$deb"
stageDone "paquet Debian"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
buildAndTest sanitizer "compilation avec les sanitizers" "tests avec les sanitizers"

echo "== Fuzzing the data-file readers (${FEROVIA_FUZZ_SECONDS:-45} s)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
corpus=$(mktemp -d)
winePrefix=$root/build-win/wine-prefix
cleanUp() {
  rm -rf "$corpus"
  # The wine server that the Windows tests started, if any.
  if [ -d "$winePrefix" ]; then WINEPREFIX=$winePrefix /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
}
trap cleanUp EXIT
build-fuzz/tests/fuzz/fuzz_readers -max_total_time="${FEROVIA_FUZZ_SECONDS:-45}" -print_final_stats=1 \
  "$corpus" tests/fuzz/corpus 2>&1 | tail -n 4
stageDone "fuzzing"

echo "== The core built for Windows (mingw-w64), its tests under wine"
buildAndTest windows "compilation pour Windows" "tests sous wine"

echo "== Tous les tests sont passés ($(($(date +%s) - commandStart)) s)."
