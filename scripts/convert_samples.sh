#!/usr/bin/env bash
# Converts the bundled GRIB samples (Debian's python-grib-doc examples,
# unpacked by scripts/setup.sh) into grid files for the demo and the
# end-to-end tests.
# Usage: scripts/convert_samples.sh BUILD_DIR OUT_DIR
#   ETA.GRD    version 2, Lambert conformal 93 x 65 (NCEP grid 211), 19 levels
#   ETAV1.GRD  version 1 of the same run (grid from the catalogue, grid 211)
#   GFS.GRD    version 2, 2.5-degree global latitude/longitude (grid 2)
#   CMCPS.GRD  version 2, polar stereographic 60 km (300 hPa wind speed)
#   NGMPS.GRD  version 1, polar stereographic NCEP grid 6 (surface fields)
#   SAF.GRD    version 2, south polar stereographic 47.6 km over southern
#              Africa, precipitable water every 3 hours to 72
# Grid letters used (fourth character of the identifier), which
# GRIB/GRID.DAT must list: E (211), G (002), N (006), C (255, CMCPS and SAF,
# grids outside the catalogue).
set -euo pipefail
if (($# != 2)); then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="$1/tools/zlvgrib2grid"
out="$2"
samples="$root/build/deps/root/usr/share/doc/python-grib-doc/examples"
[[ -x "$tool" ]] || { echo "convert_samples: $tool not built (ecCodes missing?)" >&2; exit 1; }
[[ -d "$samples" ]] || { echo "convert_samples: samples missing: run scripts/setup.sh" >&2; exit 1; }
mkdir -p "$out"
conv() {  # conv OUTPUT SAMPLE ARGS...
  local name=$1 sample=$2
  shift 2
  "$tool" --quiet "$@" "$samples/$sample" "$out/$name"
  echo "convert_samples: $out/$name"
}
conv ETA.GRD   eta.grb --version 2 --id 211E
conv ETAV1.GRD eta.grb --version 1 --id 211E
conv GFS.GRD   gfs.grb --version 2 --id 002G
conv CMCPS.GRD CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib --version 2 --id 255C
conv NGMPS.GRD ngm.grb --version 1 --id 006N
conv SAF.GRD   safrica.grib2 --version 2 --id 255C
