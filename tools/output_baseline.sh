#!/usr/bin/env bash
# Byte-for-byte record of what the program writes, to compare two builds before and after a change.
#   output_baseline.sh make BIN OUT     all runs of binary BIN into OUT/<run>/ (each its own home)
#   output_baseline.sh compare OLD NEW  diff -r of two such trees (exit 1 on any difference)
# Each run is a fresh home laid out from the worktree's data/ and the map files of build/deps, with the
# converted real runs of build/home/GRIDDATA (make demo) copied in.  Every file of every home is kept:
# M.OUT, GRIDS.OUT, CMDS.*, *.INF, all BMPs, caches, stdout, stderr and the exit status (rc.txt).
# The last run is scripts/demo.sh itself, with BIN in a build folder of its own (demo/home).
set -u
WT=${WT:-$(cd "$(dirname "$0")/.." && pwd)}
GRIDS=${GRIDS:-$WT/build/home/GRIDDATA}
if [[ ${1:-} == compare ]]; then
  # BATCH/PRINTPS of the demo home is the build's print tool copied in by demo.sh (a relinked
  # binary after any change to the libraries it links), not something the program wrote.
  diff -r --exclude=PRINTPS "$2" "$3" >/tmp/output_baseline.diff 2>&1; s=$?
  if ((s == 0)); then echo "output_baseline: identical ($(find "$2" -type f | wc -l) files)"; else
    echo "output_baseline: DIFFERENT (see /tmp/output_baseline.diff)"; head -20 /tmp/output_baseline.diff; fi
  exit $s
fi
[[ ${1:-} == make ]] || { echo "usage: $0 make BIN OUT | compare OLD NEW" >&2; exit 2; }
BIN="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
OUT=$3
rm -rf "$OUT"; mkdir -p "$OUT"
mkhome() {
  local h=$OUT/$1; mkdir -p "$h"; cp -r "$WT"/data/. "$h/"
  cp "$WT"/build/deps/maps/* "$h/DATA/" 2>/dev/null
  for g in ETA ETAV1 GFS CMCPS NGMPS SAF; do cp "$GRIDS/$g.GRD" "$h/GRIDDATA/$g.GRD"; done
  echo "$h"
}
one() { # one NAME FILE... MACRO  (macro text on stdin)
  local name=$1; shift
  local h; h=$(mkhome "$name")
  local args=("$@"); local mac=${args[-1]}
  cat > "$h/MACROS/$mac.CMD"
  ( cd "$h" && ZLV_FAST_CLOCK=1 timeout 300 "$BIN" "${args[@]}" </dev/null >stdout.txt 2>stderr.txt; echo $? > rc.txt )
}
# The macro of DUMPs over every word family, then cross and time sections (hour given as F24 etc.).
dumps() {
python3 - "$1" <<'PY'
import sys
F = sys.argv[1]
L = ["LOOP"]
def d(s): L.append("DUMP " + s)
for w in "HGHT TEMP TMPK DWPT UGRD VGRD VVEL THTA THTE THTS TTHE VTMK MIXR SMIX SPFH RELH VAPR SVPR DPDP SDEF WBPT LVAP WBTK WBTC WBTF".split(): d(f"{w} 850 {F}")
for w in "HGHT TEMP RELH VVEL".split(): d(f"{w} 500 {F}")
for w in "PRES SFC,PSFC,PMSL,PRSR,PRSE,PRSS,PWAT SFC,PWBZ,TWBZ,HWBZ,CNPR,CNPD,CPCP,TPCP,LPCP,CPC0,CRAN,CPEL,CZRN,THCK 1000 500,HGHT TRO,PRES TRO,UGRD MWND,TEMP 2M,UGRD 10M".split(","): d(f"{w} {F}")
for w in "LIFT LFTB LFTX LNDX SHOW KINX TOTL VTOT CTOT SWET CAPE CINH CPOS CNEG BRCH".split(): d(f"{w} {F}")
for w in "PLPL TLPL DLPL HLPL THLP TELP PLCL HLCL TLCL DLCL MLCL THLC TELC PCCL TCCL HCCL THCC TECC PLFC TLFC DLFC HLFC THLF TELF PEQL TEQL DEQL HEQL MPCL".split(): d(f"{w} {F}")
for w in "MUSI CAPE,MLSI CAPE,SBSI CINH,USSI 700 CAPE,VTMP CAPE,VTMP CPOS,MUSI PLFC,MLSI HLCL".split(","): d(f"{w} {F}")
for w in "ALAT ALON DMAP FFFF EDIR GRDX GRDY".split(): d(f"{w} {F}")
for w in "SQRT,ABSV,LG10,ALOG,SINE,COSN,QUAD,MAGN,INV1,SMOO,SMT5,GMAX,GMIN,GMEN,GSDV,ZERO,ZPOS,ZNEG,SMAX,SMIN".split(","): d(f"{w} TEMP 500 {F}")
for w in "SDIF SSUM SMLT SDVD SAVR STND".split(): d(f"{w} HGHT 500 {F} HGHT 850 {F}")
d(f"SMLC 2.5 TEMP 850 {F}"); d(f"SADC 3 TEMP 850 {F}")
for w in "RVRT,DVRG,DRCT,DDFF,DDDD,SHDF,STDF,DFCP,UCMP,VCMP,XCMP,YCMP,VMLC 1.94,FLUX,IMAS,QVCT,FVCT,STAB,DIST".split(","): d(f"{w} WIND 500 {F}")
for w in "ADVT TEMP,FRTG THTA,JCBN THTA,INAD TEMP,ISAL TEMP".split(","): d(f"{w} WIND 850 {F}")
for w in "GEOS,WGEO,TWND,GRAD,DSDX,DSDY".split(","): d(f"{w} HGHT 500 {F}")
for w in "DSDX DSDY GRAD".split(): d(f"{w} TEMP 500 {F}")
for w in "VSHR,USHR,TSHR,BRSH,BLKS,UAVG,VAVG,WAVG,SRHL,SRHR,SRWL,SRWR,LMDR,LMSP,LMSU,LMSV,LMSS,RMDR,RMSP,RMSU,RMSV,RMSS,TCSH".split(","): d(f"{w} {F}")
for w in "PVTA PVTE PVTS PVAA PVEA PVSA IPVO IPVA".split(): d(f"{w} 500 {F}")
for w in "LVL1,LVL2,LAVE,LSUM,LDIF,LYAV,LYDF,LYSM".split(","):
    d(f"{w} TEMP 850 500 {F}"); d(f"{w} TEMP SLYR 850 500 {F}")
for w in "FHR1 FHR2 TAVE TDIF TTND TTOT TMAV TMDF TMSM TMTN".split():
    d(f"{w} PWAT SFC SFHS F12 {F}"); d(f"{w} TEMP 850 SFHS F00 {F}")
d(f"HOUR {F}"); d(f"PWAT SFC FH+1 {F}"); d(f"PWAT SFC FH-1 {F}")
L.append("LIST")
L += ["XSTN INL BRO", f"DUMP THTA {F}", f"DUMP TEMP {F}", f"DUMP RELH {F}", f"DUMP XREL WIND {F}", f"DUMP TANG WIND {F}",
      f"DUMP NORM WIND {F}", f"DUMP VCR1 {F}", f"DUMP PRES {F}", f"THTA {F} C004 & BARB WIND {F}", "SAVS XS1"]
L += ["XSTI INL BRO", f"DUMP TEMP {F}", f"DUMP PRES {F}", "SAVS XS2", "XSTH FFC DEN", f"DUMP TEMP {F}", "ALVL",
      "XSCT 49N 93W 26N 97W", f"DUMP THTE {F}", f"RELH {F} C010", "ULVL", "SAVS XS3",
      "PLAN", f"HGHT 500 {F} C060", "CROS", f"TEMP {F} C002", "SAVS XS4", "PLAN"]
L += ["ATIM", "TSCT 26S 28E", "DUMP PWAT SFC", "DUMP TEMP", "PWAT SFC C002", "SAVS TS1", "TSTN DEN", "DUMP THTA",
      "PLAN", "TIME", "DUMP TEMP", "TEMP C002", "SAVS TS2", "TSCT 9999", "PLAN", "ENDL"]
print("\n".join(L))
PY
}
dumps F24 | one dETA ETA.GRD DMPS &
dumps F24 | one dETAV1 ETAV1.GRD DMPS &
dumps F72 | one dGFS GFS.GRD DMPS &
wait
dumps F24 | one dSAF SAF.GRD DMPS &
dumps F12 | one dETA12 ETA.GRD DMPS &
printf 'LOOP\nHGHT 500 F24 C060\nSAVS H500\nENDL\n' | one rH500 ETA.GRD H500 &
wait
printf 'LOOP\nXSTN INL BRO\nTHTA F24 C004\nBARB WIND F24\nNCLB NLBL SDIF PSFC PRES C999 F24\nSAVS XSEC\nENDL\n' | one rXSEC ETA.GRD XSEC &
printf 'LOOP\nTSCT 25S 28E\nPWAT SFC C005\nSAVS TSEC\nENDL\n' | one rTSEC SAF.GRD TSEC &
printf 'LOOP\nATIM\nTSCT 25S 28E\nPWAT SFC C005\nSAVS TSEC\nENDL\n' | one rTSEA SAF.GRD TSEA &
wait
printf 'LOOP\nHGHT 500 F24 C060\nFILS\nFIL2\nHGHT 500 F72 C060\nLIST\nFIL1\nTEMP 850 F24 C002 & HGHT 850 F24 C030\nFI+1\nLIST\nAREA 35 80 20\nBARB VMLC 1.94 WIND 250 F24\nRVRT WIND 500 F24\nGEOS 500 F24\nADVT TEMP WIND 850 F24\nSAVE TEST\nHGHT 500 F24 C060\nENDS\nLSVG\nSVMP\nSAVS MF\nENDL\n' | one rMULTI ETA.GRD GFS.GRD MULT &
printf 'LOOP\nHGHT 500 F24 C060\nENDL\n' | one rDEMO ETA.GRD GFS.GRD CMCPS.GRD NGMPS.GRD SAF.GRD ETAV1.GRD DEMO &
printf 'LOOP\nAREA 40 90 14\nBARB VMLC 1.94 WIND 250 F24 & HGHT 250 F24 C060\nSAVS P1\nAREA 40 95 30\nSTRM WIND 250 F24\nSAVS P2\nTHTE 850 F24 C004\nSAVS P3\nLIFT F24 C002\nSAVS P4\nCPOS F24 C500\nSAVS P5\nENDL\n' | one rPICS ETA.GRD PICS &
wait
printf 'LOOP\nSPED 300 F12\nSAVS P1\nENDL\n' | one rCMC CMCPS.GRD PICS &
printf 'LOOP\nPRES SFC F48\nSAVS P1\nENDL\n' | one rNGM NGMPS.GRD PICS &
printf 'LOOP\nPWAT SFC F24 C005 LTM1\nSAVS P1\nENDL\n' | one rSAFP SAF.GRD PICS &
# Sections on the global grid (across the seam) and a section statement with several words.
printf 'LOOP\nXSCT 50N 10W 50N 10E\nTEMP F72 C002 & RELH F72 C010\nSAVS G1\nXSCT 40N 170E 40N 170W\nTHTA F72 C004\nSAVS G2\nENDL\n' | one rGXS GFS.GRD GXS &
wait
# The demo itself (scripts/demo.sh with BIN as the build's program).
mkdir -p "$OUT/demo/tools"; cp "$BIN" "$OUT/demo/zelvarox32"
for t in "$WT"/build/tools/*; do [[ -x $t && -f $t ]] && ln -s "$t" "$OUT/demo/tools/"; done
bash "$WT/scripts/demo.sh" "$OUT/demo" >"$OUT/demo.stdout" 2>&1; echo $? > "$OUT/demo.rc"
sed -i "s#$OUT/demo#DEMO#g" "$OUT/demo.stdout"
rm -f "$OUT/demo/zelvarox32"; rm -rf "$OUT/demo/tools"
echo "output_baseline: $(find "$OUT" -type f | wc -l) files in $OUT"
