#!/usr/bin/env bash
# Lays out the working folder build/home from the shipped tree data/,
# converts the bundled sample model output into grid files there (once the
# converter is built), and runs the program: in automatic mode on the demo
# macro (the 500 hPa height at hour 24 of the last file dumped to
# GRIDS.OUT), or interactively with --interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MODE=${2:-}
HOME_DIR="$BUILD/home"
mkdir -p "$HOME_DIR"
cp -r data/. "$HOME_DIR/"
# The map outline files generated at set-up (scripts/setup.sh).
if compgen -G "build/deps/maps/*" >/dev/null; then
  cp build/deps/maps/* "$HOME_DIR/DATA/"
fi
if [[ -x "$BUILD/tools/zlvgrib2grid" && -f scripts/convert_samples.sh ]]; then
  bash scripts/convert_samples.sh "$BUILD" "$HOME_DIR/GRIDDATA"
fi
BIN="$(cd "$BUILD" && pwd)/zelvarox32"
cd "$HOME_DIR"
if [[ "$MODE" == "--interactive" ]]; then
  exec "$BIN"
fi
# The converted files are opened in turn in automatic mode, then the demo
# macro runs on the last of them.
files=()
for f in ETA.GRD GFS.GRD CMCPS.GRD NGMPS.GRD ETAV1.GRD; do
  [[ -f "GRIDDATA/$f" ]] && files+=("$f")
done
set +e
"$BIN" "${files[@]}" DEMO
status=$?
set -e
echo "demo finished with status $status in $(pwd)"
echo "  files opened:   ${files[*]:-none (converter not built)}"
echo "  run log:        $(pwd)/M.OUT"
echo "  grid dump:      $(pwd)/GRIDS.OUT"
echo "  command record: $(pwd)/CMDS.OUT"
echo "  history:        $(pwd)/CMDS.LST"
ls -1 ./*.BMP PRTFIL/*.BMP 2>/dev/null | sed 's/^/  picture:        /' || true
exit $status
