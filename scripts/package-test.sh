#!/usr/bin/env bash
# The Debian package's install test: unpacks the package into a throw-away
# root (dpkg -x, nothing installed on the machine) and, as an ordinary user
# with an empty home (nobody when run as root), runs the unpacked program:
# its version, then the dry run of a copy of the installed demo layout, which
# must print exactly tests/sim/demo-simulation.txt. The program finds what it
# ships beside its bin/ folder (../share/ferovia), never in the sources. Checks
# that nothing was written into the unpacked root nor left in the home but the
# copied layout, itself unchanged. Any fault fails with its reason.
# Usage: scripts/package-test.sh ferovia_<version>_amd64.deb
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "Usage : scripts/package-test.sh ferovia_<version>_amd64.deb" >&2
  exit 2
fi
deb=$(realpath "$1")
expected=$source/tests/sim/demo-simulation.txt
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

fail() {
  echo "Test d'installation du paquet $(basename "$deb") : $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
home=$work/home
dpkg -x "$deb" "$root" || fail "dpkg -x n'a pas pu le dépaqueter."
mkdir "$home"
# mktemp's folder is private to its owner: the user below must reach into it.
chmod a+rx "$work" "$root"
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home"
  user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  user=()
fi

# A command as that user, in the home, with no settings folder of its own.
asUser() {
  "${user[@]}" env -C "$home" -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
    HOME="$home" "$@"
}

# Every path of the unpacked root with its mode, size and time.
snapshot() { find "$root" -printf '%P %m %s %T@\n' | LC_ALL=C sort; }

for file in usr/bin/ferovia usr/share/ferovia/aide.html usr/share/ferovia/plan_reseau.png \
  usr/share/ferovia/examples/demo/station.txt usr/share/ferovia/examples/demo/sound/1.wav \
  usr/share/ferovia/examples/demo/temp/carrière.txt usr/share/applications/ferovia.desktop \
  usr/share/icons/hicolor/64x64/apps/ferovia.png usr/share/doc/ferovia/copyright; do
  [ -f "$root/$file" ] || fail "/$file manque."
done
before=$(snapshot)
program=$root/usr/bin/ferovia

version=$(dpkg-deb -f "$deb" Version)
shown=$(asUser "$program" --version 2>"$work/errors") ||
  fail "« ferovia --version » a échoué : $(cat "$work/errors")"
[ "$shown" = "ferovia $version" ] || fail "« ferovia --version » affiche « $shown » au lieu de « ferovia $version »."

asUser cp -r "$root/usr/share/ferovia/examples/demo" "$home/layout" ||
  fail "la démo installée n'a pas pu être copiée dans $home/layout."
asUser "$program" -C "$home/layout" simulate --script station.txt >"$work/simulation.txt" 2>"$work/errors" ||
  fail "« ferovia -C DOSSIER simulate --script station.txt » sur la démo a échoué : $(cat "$work/errors")"
if ! cmp -s "$expected" "$work/simulation.txt"; then
  diff -u "$expected" "$work/simulation.txt" | head -n 20 >&2 || true
  fail "la simulation de la démo installée ne donne pas tests/sim/demo-simulation.txt."
fi
[ ! -s "$work/errors" ] || fail "la simulation de la démo a écrit sur la sortie d'erreur : $(cat "$work/errors")"

diff -r "$root/usr/share/ferovia/examples/demo" "$home/layout" >&2 ||
  fail "la simulation a modifié la copie de la démo."
stray=$(find "$home" -mindepth 1 -not -path "$home/layout" -not -path "$home/layout/*")
[ -z "$stray" ] || fail "des fichiers sont apparus dans le dossier personnel : $stray"
[ "$(snapshot)" = "$before" ] || fail "le programme a écrit dans l'arborescence installée."
echo "Paquet $(basename "$deb") : installé dans une racine jetable, version et simulation de la démo correctes."
