#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing and
# fetches the data-only packages (console font, sample model output) into
# build/deps with apt-get download + dpkg-deb -x, without installing them.
set -euo pipefail
cd "$(dirname "$0")/.."

NEED=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev
      libeccodes-dev proj-bin xvfb xauth python3-contourpy python3-numpy
      cups cups-client cups-bsd)
missing=()
for p in "${NEED[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

DEPS=build/deps
mkdir -p "$DEPS"
fetch() {  # fetch PACKAGE: download and unpack a data-only package once
  local pkg=$1
  [[ -f "$DEPS/.$pkg.done" ]] && return 0
  ( cd "$DEPS" && rm -f "${pkg}"_*.deb && apt-get download "$pkg" >/dev/null 2>&1 ) || {
    if [[ $(id -u) -eq 0 ]]; then apt-get update -qq; fi
    ( cd "$DEPS" && apt-get download "$pkg" >/dev/null )
  }
  dpkg-deb -x "$DEPS/${pkg}"_*.deb "$DEPS/root"
  touch "$DEPS/.$pkg.done"
}
fetch console-setup-linux
if [[ ! -f "$DEPS/font.psf" ]]; then
  gzip -dc "$DEPS/root/usr/share/consolefonts/Lat15-VGA14.psf.gz" > "$DEPS/font.psf"
fi
fetch python-grib-doc
# Map outlines: GSHHS coastlines and WDB borders converted once into the
# map files of the program, with their licence and source beside them.
fetch xygrib-maps
MAPS="$DEPS/maps"
if [[ ! -f "$MAPS/.done" || tools/make_map_files.py -nt "$MAPS/.done" ]]; then
  mkdir -p "$MAPS"
  python3 tools/make_map_files.py "$DEPS/root/usr/share/maps/gshhs" "$MAPS"
  cp "$DEPS/root/usr/share/doc/xygrib-maps/copyright" "$MAPS/MAPS-LICENSE.TXT"
  cat > "$MAPS/MAPS-README.TXT" <<'TXT'
WORLD.MAP, COAST.MAP and BORDERS.MAP are generated at set-up by
tools/make_map_files.py from the GSHHS shorelines (gshhs_3.rim, gshhs_2.rim)
and the WDB II political borders (wdb_borders_l.b, wdb_borders_i.b) of the
Debian package xygrib-maps.

GSHHS: Global Self-consistent Hierarchical High-resolution Shorelines,
(C) 1996-2007 Paul Wessel, G&G, SOEST, U of Hawaii, and Walter H. F. Smith,
NOAA Geosciences Lab; distributed under the GNU General Public License.
Ref: Wessel, P., and W. H. F. Smith, 1996, A global self-consistent,
hierarchical, high-resolution shoreline database, J. Geophys. Res., 101,
8741-8743. The licence terms of the package are in MAPS-LICENSE.TXT.
TXT
  touch "$MAPS/.done"
fi
