#!/usr/bin/python3
"""CAPE and CIN of 200 x 200 columns with 40 levels against NCL's wrf_cape_2d.

Both sides work on the same soundings, made from the same formulas (those
of parcel_bench.cpp): pressure levels 1000 - 22.5 l hPa (l = 0..39),
temperature t0 + 52 ln(max(p, 200)/1000) C with a 2 K warm layer between
850 and 900 hPa, dew-point depression min(30, dep0 + 0.06 (1000 - p)), heights
by the hypsometric equation from 100 m; t0 = 5 + 27 i/200, dep0 = 1 + 12 j/200.

  ours  parcel_bench: CALCCAPE for CAPE and for CIN of the most unstable
        parcel, all cores: two passes over the window that each work every
        point out; and the two statements CAPE then CIN as the program runs
        them (the CIN grid worked out and kept by the CAPE pass)
  NCL   wrf_cape_2d (Debian's ncl-ncarg, 6.6.2): CAPE, CIN, LCL and LFC of
        the most unstable parcel in one pass, one thread; the sounding's
        mixing ratio from the dew point (Bolton 1980 eq. 10), the pressure
        in Pa as NCL's own WRF scripts pass it

Prints the columns per second of both and the ratio (ours / NCL, above 1 is
faster). Exits 0 with "skipped" when ncl is not installed. Build the
benchmark optimised (plain "make" builds it in build/).

Usage: cape_vs_ncl.py [BUILD_DIR]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

NCL_SCRIPT = r"""
begin
  nx = 200
  ny = 200
  nz = 40
  p = new((/nz, ny, nx/), float)
  tk = new((/nz, ny, nx/), float)
  qv = new((/nz, ny, nx/), float)
  z = new((/nz, ny, nx/), float)
  do l = 0, nz - 1
    pl = 1000.0 - 22.5 * l
    p(l, :, :) = pl
  end do
  ii = conform_dims((/ny, nx/), fspan(0, nx - 1, nx), 1)
  jj = conform_dims((/ny, nx/), fspan(0, ny - 1, ny), 0)
  t0 = 5.0 + 27.0 * ii / nx
  dep0 = 1.0 + 12.0 * jj / ny
  zz = new((/ny, nx/), float)
  zz = 100.0
  tprev = t0
  do l = 0, nz - 1
    pl = 1000.0 - 22.5 * l
    t = t0 + 52.0 * log(max((/pl, 200.0/)) / 1000.0)
    if (pl .lt. 900.0 .and. pl .gt. 850.0) then
      t = t + 2.0
    end if
    td = t - where(dep0 + 0.06 * (1000.0 - pl) .lt. 30.0, dep0 + 0.06 * (1000.0 - pl), 30.0)
    e = 6.112 * exp(17.67 * td / (td + 243.5))
    qv(l, :, :) = 0.622 * e / (pl - e)
    if (l .gt. 0) then
      zz = zz + 29.3 * (0.5 * (t + tprev) + 273.15) * log((pl + 22.5) / pl)
    end if
    z(l, :, :) = zz
    tk(l, :, :) = t + 273.15
    tprev = t
  end do
  ter = z(0, :, :)
  psfc = p(0, :, :)
  t1 = get_cpu_time()
  cape = wrf_cape_2d(p * 100.0, tk, qv, z, ter, psfc, False)
  t2 = get_cpu_time()
  print("NCL_SECONDS " + (t2 - t1))
  print("NCL_MAXCAPE " + max(cape(0, :, :)))
end
"""


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    if shutil.which("ncl") is None:
        print("cape_vs_ncl: skipped (ncl is not installed)")
        return 0
    bench = os.path.join(build, "bench", "parcel_bench")
    if not os.access(bench, os.X_OK):
        print("cape_vs_ncl: %s not built" % bench)
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "cape.ncl")
        with open(script, "w") as f:
            f.write(NCL_SCRIPT)
        out = subprocess.run(["ncl", "-Q", "-n", script], capture_output=True, text=True).stdout
    m = re.search(r"NCL_SECONDS\s+([0-9.eE+-]+)", out)
    if not m:
        print("cape_vs_ncl: NCL gave no time:\n" + out)
        return 1
    ncl = float(m.group(1))
    res = subprocess.run([bench, "--benchmark_filter=MostUnstable_AllCores",
                          "--benchmark_color=false"], capture_output=True, text=True).stdout
    res = re.sub(r"\x1b\[[0-9;]*m", "", res)  # the console reporter's colours
    ours = 0.0
    units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    for m in re.finditer(r"^BM_C(?:ape|in)_MostUnstable_AllCores\S*\s+([0-9.]+) (ns|us|ms|s)\b",
                         res, re.M):
        ours += float(m.group(1)) * units[m.group(2)]
    if ours <= 0:
        print("cape_vs_ncl: parcel_bench gave no time:\n" + res)
        return 1
    pair = 0.0
    m = re.search(r"^BM_CapeThenCin_MostUnstable_AllCores\S*\s+([0-9.]+) (ns|us|ms|s)\b", res, re.M)
    if m:
        pair = float(m.group(1)) * units[m.group(2)]
    n = 200 * 200
    print("most unstable CAPE and CIN, 200 x 200 columns, 40 levels:")
    print("  ours (all cores, two passes) %9.0f columns/s" % (n / ours))
    if pair > 0:
        print("  ours (CAPE then CIN kept)    %9.0f columns/s" % (n / pair))
    print("  NCL wrf_cape_2d (one pass)   %9.0f columns/s" % (n / ncl))
    print("  ratio ours/NCL, two passes   %9.2f" % (ncl / ours))
    if pair > 0:
        print("  ratio ours/NCL, CIN kept     %9.2f" % (ncl / pair))
    return 0


if __name__ == "__main__":
    sys.exit(main())
