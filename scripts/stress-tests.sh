#!/usr/bin/env bash
# Runs the tests that start other processes (LibreOffice, the ferovia program
# end to end, pseudo-terminals, wine) ROUNDS times each, with more jobs than
# cores, and prints how often each one failed. Run by hand, not by the test
# command: a test that passes alone but fails here depends on luck.
#
# Usage: scripts/stress-tests.sh [ROUNDS]   (default 20)
#   FEROVIA_STRESS_JOBS   parallel tests (default: twice the cores, at least 4)
#   FEROVIA_STRESS_WINE=0 leaves out the Windows build's tests under wine
#
# Every round starts cold where it can: the page cache dropped (as root), so
# that LibreOffice and wine load from the disk as on a machine just started.
# Each LibreOffice the tests start has a private profile made for it, so
# every start is also a first start of its profile.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "Nombre de tours invalide : « $rounds » (un entier à partir de 1)." >&2
  exit 2
fi
cores=$(nproc)
jobs=${FEROVIA_STRESS_JOBS:-$((cores * 2 > 4 ? cores * 2 : 4))}
export QT_QPA_PLATFORM=offscreen

scripts/install-deps.sh
echo "== Building the tests (presets normal and windows)"
cmake --preset normal >/dev/null
cmake --build --preset normal
builds=(build)
if [ "${FEROVIA_STRESS_WINE:-1}" != 0 ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  builds+=(build-win)
fi

log=$(mktemp -d)
trap 'rm -rf "$log"; if [ -d build-win/wine-prefix ]; then WINEPREFIX=$PWD/build-win/wine-prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; fi' EXIT

dropCaches() {
  sync
  { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null || true
}

declare -A failures=()
declare -A runs=()
start=$(date +%s)
for ((round = 1; round <= rounds; round++)); do
  for b in "${builds[@]}"; do
    dropCaches
    out=$log/$b-$round.txt
    # The label marks the test programs that start other processes.
    ctest --test-dir "$b" -L processes -j "$jobs" --schedule-random --timeout 600 --output-on-failure >"$out" 2>&1 || true
    total=$(grep -oE 'tests failed out of [0-9]+' "$out" | grep -oE '[0-9]+$' || echo 0)
    runs[$b]=$((${runs[$b]:-0} + total))
    while IFS= read -r name; do
      failures["$b: $name"]=$((${failures["$b: $name"]:-0} + 1))
      cp "$out" "stress-$b-round$round.log"
    done < <(sed -n '/The following tests FAILED:/,$p' "$out" | grep -oE '^[[:space:]]*[0-9]+ - [^ ]+' | sed -E 's/^[[:space:]]*[0-9]+ - //')
  done
  echo "Tour $round/$rounds terminé ($(($(date +%s) - start)) s), échecs jusqu'ici : ${#failures[@]} test(s)."
done

echo "== $rounds tours, $jobs tests à la fois sur $cores cœurs, $(($(date +%s) - start)) s"
for b in "${builds[@]}"; do
  echo "$b : ${runs[$b]} exécutions de test"
  if ((runs[$b] == 0)); then
    echo "Aucun test marqué « processes » n'a tourné dans $b : la sélection est vide." >&2
    exit 1
  fi
done
if ((${#failures[@]} == 0)); then
  echo "Aucun échec."
  exit 0
fi
for key in "${!failures[@]}"; do echo "${failures[$key]} échec(s) : $key"; done | sort -rn
echo "Les sorties des tours en échec sont dans stress-*.log."
exit 1
