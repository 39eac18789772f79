#!/usr/bin/python3
"""Writes isentropic_reference.txt, the reference table of the checks of
isentropic fields, potential vorticity, storm motion and helicity on the
converted regional run (isentropic_real_test.cpp).

MetPy could not be installed here (the Python package index refuses), so
this script reimplements, with numpy, the definitions MetPy 1.x documents
for the functions the checks stand for:

  isentropic_interpolation     the first layer from the bottom whose theta
                               encloses the target; temperature linear in
                               ln p across it, the pressure solved by
                               Newton's iteration (MetPy's _isen_iter);
                               other fields linear in theta
  potential_vorticity_baroclinic
                               -g (du/dp dth/dy - dv/dp dth/dx + (zeta + f) dth/dp),
                               centred differences (MetPy's first_derivative)
  bunkers_storm_motion         the pressure-weighted mean wind of 0-6 km
                               (weighted_continuous_average, trapezoids in
                               p) plus 7.5 m/s at right angles to the shear
                               of the 5.5-6 km mean against the 0-0.5 km
                               mean, layer bounds interpolated in height
  storm_relative_helicity      sum of (u(k+1)-cu)(v(k)-cv) - (u(k)-cu)(v(k+1)-cv)
                               over the levels from the ground to 3 km, the
                               top interpolated in height

Inputs are the stored fields of the regional run as the program's own
DUMP writes them (temperature in K, winds, heights on the 19 pressure
levels, surface pressure and height, the spacing grid DMAP and the
Coriolis parameter FFFF), all at hour 24. The soundings are the pressure
levels above the ground, with the ground itself calm (u = v = 0 at 0 m),
which is the wind profile the program's storm words assume. Where the
definitions give no value (a surface outside the column) no row is
written. Columns: 24 sampled points, 8 of the warm sector (the warmest
850 hPa temperatures over low ground), 8 of cold air (the coldest over
low ground) and 8 over mountains (the highest ground), on a lattice of
every 6th point away from the edges.

Run:  /usr/bin/python3 tests/e2e/make_isentropic_reference.py BUILD_DIR > tests/e2e/isentropic_reference.txt
(BUILD_DIR holds zelvarox32 and tools/zlvgrib2grid.)
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

G = 9.80665                  # m s-2 (MetPy)
KAPPA = 287.04749 / 1004.6662
LEVELS = [1000, 950, 900, 850, 800, 750, 700, 650, 600, 550, 500, 450, 400, 350, 300, 250,
          200, 150, 100]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_dumps(path):
    """The dumps of GRIDS.OUT: (param, level) -> array [ny, nx]."""
    lines = open(path).read().split('\n')
    out, k = {}, 0
    while k + 2 < len(lines):
        head = lines[k + 2].ljust(65)
        nx, ny = int(head[29:34]), int(head[34:39])
        key = (head[41:45], head[46:50].strip())
        k += 3
        vals = []
        while lines[k] != ' ----END GRID----':
            l = lines[k]
            vals += [float(l[c:c + 11]) for c in range(0, len(l) - 10, 11)]
            k += 1
        k += 1
        a = np.array(vals).reshape(ny, nx)
        a[np.abs(a) > 1e20] = np.nan
        out[key] = a
    return out


def run_program(build):
    """Converts the regional run and dumps its stored fields."""
    home = tempfile.mkdtemp()
    try:
        shutil.copytree(os.path.join(SOURCE, 'data'), home, dirs_exist_ok=True)
        shutil.copytree(os.path.join(SOURCE, 'build/deps/maps'), home, dirs_exist_ok=True)
        subprocess.run(['bash', os.path.join(SOURCE, 'scripts/convert_samples.sh'), build,
                        os.path.join(home, 'GRIDDATA')], check=True, capture_output=True)
        spc = os.path.join(home, 'USER/INITGRID.SPC')
        text = open(spc).read()
        open(spc, 'w').write(' 500 850 500  24   0  12   0   0' + text[text.index('\n'):])
        lines = ['LOOP', 'FULG']
        for p in LEVELS:
            lines += ['DUMP %s %d F24' % (f, p) for f in ('TMPK', 'UGRD', 'VGRD', 'HGHT')]
        lines += ['DUMP PRES SFC F24', 'DUMP HGHT SFC F24', 'DUMP DMAP', 'DUMP FFFF', 'ENDL']
        open(os.path.join(home, 'MACROS/S.CMD'), 'w').write('\n'.join(lines) + '\n')
        subprocess.run([os.path.join(build, 'zelvarox32'), 'ETA.GRD', 'S'], cwd=home,
                       stdin=subprocess.DEVNULL, capture_output=True, check=True)
        return read_dumps(os.path.join(home, 'GRIDS.OUT'))
    finally:
        shutil.rmtree(home)


def column(d, i, j):
    """Pressure levels above the ground at (i, j), bottom up."""
    ps = d[('PRES', 'SFC')][j, i]
    rows = []
    for p in LEVELS:
        t, u, v, z = (d[(f, str(p))][j, i] for f in ('TMPK', 'UGRD', 'VGRD', 'HGHT'))
        if p < ps and not np.isnan([t, u, v, z]).any():
            rows.append((p, t, u, v, z))
    return np.array(rows)


def isentropic(col, target):
    """(p, u, v, z) on the surface theta = target, or None."""
    p, t, u, v, z = col.T
    th = t * (1000.0 / p) ** KAPPA
    for k in range(len(p) - 1):
        if (th[k] <= target) != (th[k + 1] <= target):
            break
    else:
        return None
    lp = np.log(p)
    a = (t[k + 1] - t[k]) / (lp[k + 1] - lp[k])
    b = t[k + 1] - a * lp[k + 1]
    x = 0.5 * (lp[k] + lp[k + 1])
    for _ in range(50):  # Newton's iteration, as MetPy's fixed point of _isen_iter
        exner = 1000.0 ** KAPPA * np.exp(-KAPPA * x)
        tt = a * x + b
        f = target - tt * exner
        fp = exner * (KAPPA * tt - a)
        step = f / fp
        x -= step
        if abs(step) < 1e-6:
            break
    w = (target - th[k]) / (th[k + 1] - th[k])
    lower = p[k]
    return np.exp(x), u[k] + w * (u[k + 1] - u[k]), v[k] + w * (v[k + 1] - v[k]), \
        z[k] + w * (z[k + 1] - z[k]), lower


def layer(hgt, p, u, v, bottom, depth):
    """get_layer by height with interpolated bounds: (p, u, v) from bottom to bottom + depth."""
    top = bottom + depth
    if top > hgt[-1]:
        return None
    lp = np.log(p)
    inside = (hgt > bottom) & (hgt < top)
    hh = np.concatenate([[bottom], hgt[inside], [top]])
    pp = np.exp(np.interp(hh, hgt, lp))
    return pp, np.interp(hh, hgt, u), np.interp(hh, hgt, v)


def weighted_mean(hgt, p, u, v, bottom, depth):
    got = layer(hgt, p, u, v, bottom, depth)
    if got is None:
        return None
    pp, uu, vv = got
    return (np.trapz(uu, pp) / (pp[-1] - pp[0]), np.trapz(vv, pp) / (pp[-1] - pp[0]))


def wind_profile(col, ps, zs):
    """Heights above the ground with the calm ground first."""
    p, _, u, v, z = col.T
    return (np.concatenate([[0.0], z - zs]), np.concatenate([[ps], p]),
            np.concatenate([[0.0], u]), np.concatenate([[0.0], v]))


def bunkers(h, p, u, v):
    mean = weighted_mean(h, p, u, v, 0.0, 6000.0)
    low = weighted_mean(h, p, u, v, 0.0, 500.0)
    high = weighted_mean(h, p, u, v, 5500.0, 500.0)
    if mean is None or low is None or high is None:
        return None
    su, sv = high[0] - low[0], high[1] - low[1]
    s = np.hypot(su, sv)
    return mean[0] + 7.5 * sv / s, mean[1] - 7.5 * su / s


def helicity(h, u, v, cu, cv, depth):
    if depth > h[-1]:
        return None
    inside = h < depth
    hh = np.concatenate([h[inside], [depth]])
    uu, vv = np.interp(hh, h, u) - cu, np.interp(hh, h, v) - cv
    return float(np.sum(uu[1:] * vv[:-1] - uu[:-1] * vv[1:]))


def centred(a, i, j, d, along_x):
    if along_x:
        return (a[j, i + 1] - a[j, i - 1]) / (2.0 * d[j, i])
    return (a[j + 1, i] - a[j - 1, i]) / (2.0 * d[j, i])


def layer_pv(d, i, j):
    """MetPy's baroclinic PV (PVU) of the 500-300 hPa layer at its middle."""
    def th(p):
        return d[('TMPK', str(p))] * (1000.0 / p) ** KAPPA
    dm, f = d[('DMAP', 'SFC')], d[('FFFF', 'SFC')]
    t5, t3 = th(500), th(300)
    u5, u3, v5, v3 = d[('UGRD', '500')], d[('UGRD', '300')], d[('VGRD', '500')], d[('VGRD', '300')]
    tm, um, vm = 0.5 * (t5 + t3), 0.5 * (u5 + u3), 0.5 * (v5 + v3)
    dp = -200.0 * 100.0
    dthdp = (t3[j, i] - t5[j, i]) / dp
    dudp, dvdp = (u3[j, i] - u5[j, i]) / dp, (v3[j, i] - v5[j, i]) / dp
    avor = centred(vm, i, j, dm, True) - centred(um, i, j, dm, False) + f[j, i]
    pv = -G * (dudp * centred(tm, i, j, dm, False) - dvdp * centred(tm, i, j, dm, True)
               + avor * dthdp)
    return pv * 1e6


def isentropic_pv(d, i, j, t1, t2):
    """MetPy's PV (PVU) of the layer between the surfaces t1 and t2 K."""
    dm, f = d[('DMAP', 'SFC')], d[('FFFF', 'SFC')]
    surf = {}
    for di, dj in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
        c = column(d, i + di, j + dj)
        a, b = isentropic(c, t1), isentropic(c, t2)
        if a is None or b is None:
            return None
        surf[(di, dj)] = (a, b)
    um = {k: 0.5 * (a[1] + b[1]) for k, (a, b) in surf.items()}
    vm = {k: 0.5 * (a[2] + b[2]) for k, (a, b) in surf.items()}
    zeta = (vm[(1, 0)] - vm[(-1, 0)]) / (2 * dm[j, i]) - (um[(0, 1)] - um[(0, -1)]) / (2 * dm[j, i])
    a, b = surf[(0, 0)]
    dthdp = (t2 - t1) / ((b[0] - a[0]) * 100.0)
    return -G * (zeta + f[j, i]) * dthdp * 1e6


def sample_points(d):
    zs, t850 = d[('HGHT', 'SFC')], d[('TMPK', '850')]
    ny, nx = zs.shape
    lattice = [(i, j) for j in range(4, ny - 4, 6) for i in range(4, nx - 4, 6)]
    low = [q for q in lattice if zs[q[1], q[0]] < 500 and not np.isnan(t850[q[1], q[0]])]
    warm = sorted(low, key=lambda q: -t850[q[1], q[0]])[:8]
    cold = sorted(low, key=lambda q: t850[q[1], q[0]])[:8]
    high = sorted(lattice, key=lambda q: -zs[q[1], q[0]])[:8]
    return [('warm', q) for q in warm] + [('cold', q) for q in cold] + [('mountain', q) for q in high]


def main():
    d = run_program(os.path.abspath(sys.argv[1]))
    print('# Reference values on the regional run (eta.grb, hour 24), written by')
    print('# make_isentropic_reference.py: MetPy definitions reimplemented with numpy.')
    print('# quantity level kind i j value   (i, j 0-based in the full-grid dump window)')
    for kind, (i, j) in sample_points(d):
        ps, zs = d[('PRES', 'SFC')][j, i], d[('HGHT', 'SFC')][j, i]
        col = column(d, i, j)
        rows = []
        for target in (300, 310):
            s = isentropic(col, target)
            # Only surfaces above the program's boundary-layer levels (the
            # deepest ends 180 hPa above the ground), which the reference
            # column does not hold.
            if s is not None and s[4] < ps - 200.0:
                lev = 'I%d' % target
                rows += [('PRES', lev, s[0]), ('UGRD', lev, s[1]), ('VGRD', lev, s[2]),
                         ('HGHT', lev, s[3])]
        pv = layer_pv(d, i, j)
        if not np.isnan(pv) and ps > 550:
            rows.append(('PVTA', '500', pv))
        ipv = isentropic_pv(d, i, j, 300, 310)
        if ipv is not None:
            a, b = isentropic(col, 300), isentropic(col, 310)
            if a[4] < ps - 200.0:
                rows.append(('IPVO', 'I300', ipv))
        h, p, u, v = wind_profile(col, ps, zs)
        sm = bunkers(h, p, u, v)
        if sm is not None:
            rows += [('RMSU', '0000', sm[0]), ('RMSV', '0000', sm[1])]
            srh = helicity(h, u, v, sm[0], sm[1], 3000.0)
            if srh is not None:
                rows.append(('SRHR', '03KM', srh))
        for q, lev, val in rows:
            print('%s %s %s %d %d %.6g' % (q, lev, kind, i, j, val))


if __name__ == '__main__':
    main()
