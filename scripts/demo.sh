#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts the simulated station and
# runs the demo layout's selection on it, headless. It ends by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset normal >/dev/null
cmake --build --preset normal --target ferovia

work=$(mktemp -d)
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill -INT "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the layout (the run saves the port number in it), and a private
# settings folder so the demo's COM link never touches the user's own.
cp -r examples/demo "$work/layout"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen

echo "== Station simulée sur COM 9 ; ses lignes commencent par [centrale]"
build/app/ferovia station-sim --com 9 --script examples/demo/station.txt \
  > >(sed -u 's/^/[centrale] /') 2>&1 &
sim=$!
for _ in $(seq 50); do
  [ -e "$XDG_CONFIG_HOME/ferovia/ports/COM9" ] && break
  sleep 0.1
done

echo "== Itinéraires de f1.txt : 1 « Navette gare - dépôt » (deux trains), 2 « Desserte de la carrière »"
build/app/ferovia -C "$work/layout" run --port 9 --trace
echo "== Démonstration terminée."
