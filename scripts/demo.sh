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
# The print command of the POST printer type, BATCH\PRINTPS (tools/printps).
if [[ -x "$BUILD/tools/zlvprintps" ]]; then
  install -m 755 "$BUILD/tools/zlvprintps" "$HOME_DIR/BATCH/PRINTPS"
fi
# The map outline files generated at set-up (scripts/setup.sh).
if compgen -G "build/deps/maps/*" >/dev/null; then
  cp build/deps/maps/* "$HOME_DIR/DATA/"
fi
if [[ -x "$BUILD/tools/zlvgrib2grid" && -f scripts/convert_samples.sh ]]; then
  bash scripts/convert_samples.sh "$BUILD" "$HOME_DIR/GRIDDATA"
fi
BIN="$(cd "$BUILD" && pwd)/zelvarox32"
BMP2PNG="$(pwd)/tools/bmp2png.py"
cd "$HOME_DIR"
if [[ "$MODE" == "--interactive" ]]; then
  exec "$BIN"
fi
# The converted files are opened in turn in automatic mode, then the demo
# macro runs on the last of them.
files=()
for f in ETA.GRD GFS.GRD CMCPS.GRD NGMPS.GRD SAF.GRD ETAV1.GRD; do
  [[ -f "GRIDDATA/$f" ]] && files+=("$f")
done
set +e
"$BIN" "${files[@]}" DEMO
status=$?
set -e
# One picture per converted grid: each file opened alone with a statement
# for a field it holds, starting from the grid's own default area.
pictures=()
one_picture() {  # one_picture FILE NAME STATEMENTS (one or more lines)
  [[ -f "GRIDDATA/$1" ]] || return 0
  rm -f INITMAP.CRD PRTFIL/PICT.BMP "PRTFIL/$2.PNG"
  # The window is saved with "SAVS" after the statement, so that the
  # picture carries its label lines.
  printf 'LOOP\n%s\nSAVS PICT\nENDL\n' "$3" > MACROS/PICT.CMD
  "$BIN" "$1" PICT </dev/null >/dev/null 2>&1 || true
  if [[ -f PRTFIL/PICT.BMP ]]; then
    mv PRTFIL/PICT.BMP "PRTFIL/$2.BMP"
    pictures+=("PRTFIL/$2.BMP")
    # A PNG copy with python3 alone; a failure only costs the copy.
    if python3 "$BMP2PNG" "PRTFIL/$2.BMP" "PRTFIL/$2.PNG"; then
      pictures+=("PRTFIL/$2.PNG")
    fi
  fi
  return 0
}
# An animation of the southern Africa run's precipitable water over its 25
# forecast hours, each frame labelled with its valid time. The program
# deletes its frames when the animation ends, so they are copied while it
# plays (the keyboard is a pipe here), then "S" stops it.
animation_frames() {
  [[ -f GRIDDATA/SAF.GRD ]] || return 0
  printf 'ANIM\nLOOP\nPWAT SFC C005 LTM1\nENDL\n' > MACROS/ANPW.CMD
  rm -rf PRTFIL/ANIM M.OUT
  mkdir -p PRTFIL/ANIM
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  ZLV_FAST_CLOCK=1 "$BIN" SAF.GRD ANPW <"$fifo" >/dev/null 2>&1 &
  local pid=$!
  exec 9>"$fifo"
  for _ in $(seq 1 600); do
    grep -q "EXECUTE THE ANIMATION LOOP" M.OUT 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local n=0 f
  for f in ANIMATE/*.BMP; do
    [[ -f "$f" ]] || continue
    n=$((n + 1))
    local k
    k=$(printf '%02d' "$(basename "$f" .BMP | tr -d ' ')")
    cp "$f" "PRTFIL/ANIM/FRAME$k.BMP"
    python3 "$BMP2PNG" "PRTFIL/ANIM/FRAME$k.BMP" "PRTFIL/ANIM/FRAME$k.PNG" && rm -f "PRTFIL/ANIM/FRAME$k.BMP"
  done
  printf 'S' >&9 || true
  exec 9>&-
  wait "$pid" || true
  rm -f "$fifo" MACROS/ANPW.CMD
  [[ $n -gt 0 ]] && pictures+=("PRTFIL/ANIM ($n frames)")
  return 0
}
if [[ "$MODE" != "--no-pictures" ]]; then
  cp M.OUT M.OUT.DEMO 2>/dev/null || true
  one_picture ETA.GRD ETA500 "HGHT 500 F24 C060"
  one_picture GFS.GRD GFS500 "HGHT 500 F72 C060"
  one_picture CMCPS.GRD CMC300 "SPED 300 F12"
  one_picture NGMPS.GRD NGMSFC "PRES SFC F48"
  # The 250 hPa jet: barbs in knots over the heights, and streamlines.
  one_picture ETA.GRD ETABARB $'AREA 40 90 14\nBARB VMLC 1.94 WIND 250 F24 & HGHT 250 F24 C060'
  one_picture ETA.GRD ETASTRM $'AREA 40 95 30\nSTRM WIND 250 F24'
  # Derived from the stored temperature and humidity: the 850 hPa
  # equivalent potential temperature and the lifted index of 850-500 hPa.
  one_picture ETA.GRD ETATHTE "THTE 850 F24 C004"
  one_picture ETA.GRD ETALIFT "LIFT F24 C002"
  # CAPE of the surface-based parcel, J/kg, every 500.
  one_picture ETA.GRD ETACAPE "CPOS F24 C500"
  # A cross section from International Falls to Brownsville: potential
  # temperature, winds and the ground line.
  one_picture ETA.GRD ETAXSEC $'XSTN INL BRO\nTHTA F24 C004\nBARB WIND F24\nNCLB NLBL SDIF PSFC PRES C999 F24'
  one_picture SAF.GRD SAFPWAT "PWAT SFC F24 C005 LTM1"
  # A time section near Johannesburg over the run's 72 hours: the
  # precipitable water (a surface field, so its contours stand upright)
  # every 3 hours, the latest hour at the left.
  one_picture SAF.GRD SAFTSEC $'ATIM\nTSCT 26S 28E\nPWAT SFC C002'
  rm -f MACROS/PICT.CMD
  animation_frames
  mv M.OUT.DEMO M.OUT 2>/dev/null || true
fi
echo "demo finished with status $status in $(pwd)"
echo "  files opened:   ${files[*]:-none (converter not built)}"
echo "  run log:        $(pwd)/M.OUT"
echo "  grid dump:      $(pwd)/GRIDS.OUT"
echo "  command record: $(pwd)/CMDS.OUT"
echo "  history:        $(pwd)/CMDS.LST"
for p in PLAN.BMP PRTFIL/SCRN1.BMP "${pictures[@]}"; do
  [[ -e "${p%% (*}" ]] && echo "  picture:        $(pwd)/$p"
done
exit $status
