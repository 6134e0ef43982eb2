#!/usr/bin/env bash
# Builds the Debian package of FEROVIA: configures and builds the normal
# preset (build/) when it is not up to date, then lets CPack make
# build/package/ferovia_<version>_amd64.deb. The package's path is the last
# line printed. Install it with: sudo apt install ./ferovia_<version>_amd64.deb
# (cmake/Packaging.cmake says what it holds and what it depends on).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cmake --preset normal >/dev/null
cmake --build --preset normal -j "$(nproc)"
# CPack's output is its own business; shown only when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cpack --config build/CPackConfig.cmake -B "$root/build/package" >"$log" 2>&1; then
  cat "$log" >&2
  echo "La création du paquet Debian a échoué." >&2
  exit 1
fi
name=$(sed -n 's/^set(CPACK_DEBIAN_FILE_NAME "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb=$root/build/package/$name
if [ ! -f "$deb" ]; then
  echo "CPack n'a pas produit $deb." >&2
  exit 1
fi
echo "$deb"
