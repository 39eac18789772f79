#!/usr/bin/python3
"""CAPE of NCL's wrf_cape_3d on the columns of parcel_reference.txt.

The soundings are those of make_parcel_reference.py (the surface, the
boundary layers and the pressure levels above the ground of eta.grb at hour
24, in pressure order), with the mixing ratio of the dew point (Bolton 1980
eq. 10) and the heights the program gives them: the terrain at the surface,
the file's geopotential height at the pressure levels, and the hypsometric
equation (virtual temperatures) from the level below at the boundary
layers. Each column goes to wrf_cape_3d (Debian's ncl-ncarg) as a 1 x 1
grid, bottom up, pressure in Pa and the surface pressure in hPa as NCL's own
WRF scripts pass them (terrain-following order); the table keeps the CAPE
and CIN of the parcel that starts at the lowest level. NCL lifts with
virtual temperatures on both sides and follows its own table of the moist
adiabat.

Writes tests/e2e/ncl_cape_reference.txt. Needs ncl, gcc and ecCodes.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_parcel_reference as ref  # noqa: E402

NCL_SCRIPT = r"""
begin
  d = asciiread("COLUMN", -1, "float")
  nz = toint(d(0))
  v = onedtond(d(1:), (/nz, 4/))
  p = new((/nz, 1, 1/), float)
  tk = p
  qv = p
  z = p
  p(:, 0, 0) = v(:, 0)
  tk(:, 0, 0) = v(:, 1)
  qv(:, 0, 0) = v(:, 2)
  z(:, 0, 0) = v(:, 3)
  ter = new((/1, 1/), float)
  ter = z(0, 0, 0)
  psfc = new((/1, 1/), float)
  psfc = p(0, 0, 0)
  c = wrf_cape_3d(p * 100.0, tk, qv, z, ter, psfc, True)
  print("NCL " + c(0, 0, 0, 0) + " " + c(1, 0, 0, 0))
end
"""


def heights(f, i, j, p, t, td):
    """The program's heights of the column's levels (m above sea level)."""
    z = np.empty_like(p)
    z[0] = f[("orog", "surface", 0)][j, i]
    tv = ref.virtual(t, ref.rs(p, td))
    for k in range(1, len(p)):
        gh = f.get(("gh", "isobaricInhPa", int(p[k])))
        if gh is not None and p[k] == int(p[k]) and int(p[k]) % 50 == 0:
            z[k] = gh[j, i]
        else:
            z[k] = z[k - 1] + ref.RD / 9.80665 * 0.5 * (tv[k - 1] + tv[k]) * np.log(p[k - 1] / p[k])
    return z


def main():
    f = ref.read_fields()
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        col, script = os.path.join(tmp, "column.txt"), os.path.join(tmp, "cape.ncl")
        with open(script, "w") as out:
            out.write(NCL_SCRIPT.replace("COLUMN", col))
        for i, j in ref.picked_columns(f):
            p, t, td = ref.column(f, i, j)
            q, z = ref.rs(p, td), heights(f, i, j, p, t, td)
            with open(col, "w") as out:
                out.write("%d\n" % len(p))
                for k in range(len(p)):
                    out.write("%.3f %.3f %.6g %.2f\n" % (p[k], t[k], q[k], z[k]))
            res = subprocess.run(["ncl", "-Q", "-n", script], check=True, capture_output=True,
                                 text=True).stdout
            line = [l for l in res.split("\n") if "NCL " in l][-1]
            cape, cin = (float(v) for v in line.split("NCL ")[1].split())
            # NCL's fill value (about 1E37) where there is no CAPE or CIN.
            rows.append((i, j, cape if cape < 1e30 else 0.0, cin if cin < 1e30 else 0.0))
    with open(os.path.join(HERE, "ncl_cape_reference.txt"), "w") as out:
        out.write("# CAPE and CIN (J/kg) of the lowest level's parcel by NCL's wrf_cape_3d on the "
                  "columns of\n# parcel_reference.txt, written by make_ncl_cape_reference.py\n"
                  "# i j (0-based, rows from the south) CAPE CIN (0 where NCL has none)\n")
        for r in rows:
            out.write("%d %d %.1f %.1f\n" % r)
    print("make_ncl_cape_reference: %d rows" % len(rows))


if __name__ == "__main__":
    sys.exit(main())
