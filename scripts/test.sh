#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: the normal build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# file-reader fuzz target for a bounded time, and the core built for Windows
# with its tests run under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

echo "== Formatting (.clang-format)"
find base link run handset record tools sim app tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

echo "== Build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFEROVIA_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

echo "== Fuzzing the data-file readers (${FEROVIA_FUZZ_SECONDS:-45} s)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFEROVIA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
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

echo "== The core built for Windows (mingw-w64), its tests under wine"
cmake -S . -B build-win -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DFEROVIA_CORE_ONLY=ON >/dev/null
cmake --build build-win -j "$jobs"
ctest --test-dir build-win --output-on-failure -j "$jobs" --timeout 300

echo "== Tous les tests sont passés."
