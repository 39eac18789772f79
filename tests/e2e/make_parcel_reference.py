#!/usr/bin/python3
"""Parcel reference table of the regional sample (eta.grb, hour 24).

Independent implementation of MetPy's documented definitions (MetPy 1.x
calc.thermo, constants of metpy.constants), since MetPy itself cannot be
installed here:
  lcl            fixed-point iteration p = p0 (Td(p)/T0)**(1/kappa) on the
                 parcel's mixing ratio, Bolton (1980) vapour pressure;
  parcel_profile dry adiabat T0 (p/p0)**kappa to the LCL, then the moist
                 (pseudo-adiabatic) lapse rate of moist_lapse integrated in
                 pressure (RK4, 0.5-hPa steps);
  lfc            the first crossing above the LCL where the parcel turns
                 warmer than the environment (MetPy's which='bottom'; the
                 LCL when the parcel is warmer there);
  el             the highest crossing where the parcel turns colder
                 (which='top'); none when the parcel is still warmer at the
                 top of the sounding;
  cape_cin       Rd * integral of (Tp - Te) d ln p from the LFC to the EL
                 (CAPE) and from the parcel's start to the LFC (CIN, set to 0
                 when positive), with the zero crossings inserted, on the
                 plain temperature (virtual-temperature correction off, as
                 MetPy's default); the SBV and MUV rows take the standard
                 correction instead: the parcel lifted from its own
                 temperature, its virtual temperature (its mixing ratio
                 below the LCL, saturated above) against the environment's
                 at every level, for the LFC, the EL and the areas.
Parcels: surface-based (first level), most unstable (MetPy
most_unstable_parcel: the highest equivalent potential temperature, Bolton
eq. 39, in the lowest 300 hPa), mixed layer (mixed_layer_cape_cin with
mixed_parcel: the mean potential temperature and mixing ratio of the lowest
100 hPa, integrated in pressure, lifted from the surface pressure through an
environment whose lowest 100 hPa are replaced by the parcel's start), and
the mean-layer parcel (mean_layer_parcel: the plain mean potential
temperature and relative humidity of the lowest 100 hPa, placed where the
sounding reaches that potential temperature), lifted through the sounding
above its start as MetPy's cape_cin lifts a parcel that starts aloft.

The soundings are those the program assembles from the same file: the
surface (surface pressure, the temperature and humidity of the lowest
boundary layer 0-30 hPa, which stand in for the surface's), the boundary
layers 30-60 ... 120-150 hPa above the ground at their middle pressures,
and the pressure levels above the ground, all in pressure order. Dew points from the relative
humidity as MetPy's dewpoint_from_relative_humidity. The file's layer
quantities filed at 90 and 180 hPa above the ground (CAPE, CIN) are no
levels of these soundings, as they are none of the program's.

Writes tests/e2e/parcel_reference.txt. The fields are read with the ecCodes
C API through tests/e2e/eta_columns.c (gcc -leccodes).
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SAMPLE = os.path.join(ROOT, "build/deps/root/usr/share/doc/python-grib-doc/examples/eta.grb")

# metpy.constants
RD = 287.04749      # J/(kg K)
CPD = 1004.6662     # J/(kg K)
KAPPA = RD / CPD
LV = 2.50084e6      # J/kg
EPS = 0.6219569
ZERO_C = 273.15


def es(t):  # Bolton (1980) eq. 10, hPa, t in K
    tc = t - ZERO_C
    return 6.112 * np.exp(17.67 * tc / (tc + 243.5))


def dewpoint_of_e(e):  # inverse of es, K
    v = np.log(e / 6.112)
    return ZERO_C + 243.5 * v / (17.67 - v)


def rs(p, t):  # saturation mixing ratio, kg/kg
    e = es(t)
    return EPS * e / (p - e)


def dewpoint_from_rh(t, rh):
    return dewpoint_of_e(np.clip(rh, 1e-3, 100.0) / 100.0 * es(t))


def moist_dtdp(p, t):  # metpy moist_lapse's right-hand side, K/hPa
    r = rs(p, t)
    return (RD * t + LV * r) / (CPD + LV * LV * r * EPS / (RD * t * t)) / p


def moist_to(p0, t0, p1, step=0.5):
    n = max(1, int(math.ceil(abs(p0 - p1) / step)))
    h = (p1 - p0) / n
    p, t = p0, t0
    for _ in range(n):
        k1 = moist_dtdp(p, t)
        k2 = moist_dtdp(p + h / 2, t + h / 2 * k1)
        k3 = moist_dtdp(p + h / 2, t + h / 2 * k2)
        k4 = moist_dtdp(p + h, t + h * k3)
        t += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4)
        p += h
    return t


def lcl(p0, t0, td0):
    w = rs(p0, td0)
    p = p0
    for _ in range(50):  # fixed point, to 1E-5 hPa
        e = p * w / (EPS + w)
        pn = p0 * (dewpoint_of_e(e) / t0) ** (1.0 / KAPPA)
        if abs(pn - p) < 1e-5:
            p = pn
            break
        p = pn
    p = min(p, p0)
    return p, t0 * (p / p0) ** KAPPA


def parcel_profile(p, t0, td0):
    """Parcel temperatures at the pressures p (from p[0] = start)."""
    pl, tl = lcl(p[0], t0, td0)
    out = np.empty_like(p)
    t_prev, p_prev = tl, pl
    for k, pk in enumerate(p):
        if pk >= pl:
            out[k] = t0 * (pk / p[0]) ** KAPPA
        else:
            t_prev = moist_to(p_prev, t_prev, pk)
            p_prev = pk
            out[k] = t_prev
    return pl, tl, out


def with_lcl(p, t, td, t0, td0):
    """The sounding with the LCL inserted; environment linear in ln p."""
    pl, tl = lcl(p[0], t0, td0)
    if pl < p[0] and pl > p[-1] and not np.any(np.isclose(p, pl)):
        k = int(np.searchsorted(-p, -pl))
        te = np.interp(np.log(pl), np.log(p[::-1]), t[::-1])
        tde = np.interp(np.log(pl), np.log(p[::-1]), td[::-1])
        p = np.insert(p, k, pl)
        t = np.insert(t, k, te)
        td = np.insert(td, k, tde)
    return p, t, td


def virtual(t, r):  # virtual temperature, K, of air at t (K) with mixing ratio r (kg/kg)
    return t * (1 + r / EPS) / (1 + r)


def crossings(p, d):
    """Pressures where d = Tp - Te changes sign, (pressure, rising) pairs."""
    out = []
    for k in range(len(p) - 1):
        if d[k] <= 0 < d[k + 1] or d[k] > 0 >= d[k + 1]:
            f = d[k] / (d[k] - d[k + 1])
            lp = math.log(p[k]) + f * (math.log(p[k + 1]) - math.log(p[k]))
            out.append((math.exp(lp), d[k + 1] > 0))
    return out


def integral(p, d, top, bottom, part=lambda x: x):
    """Rd * trapz(part(d), ln p) between the pressures bottom >= p >= top."""
    pts = [(pp, dd) for pp, dd in zip(p, d) if top - 1e-9 <= pp <= bottom + 1e-9]
    for c, _ in crossings(p, d):
        if top <= c <= bottom:
            pts.append((c, 0.0))
    for edge in (top, bottom):
        pts.append((edge, float(np.interp(math.log(edge), np.log(p[::-1]), d[::-1]))))
    pts.sort(key=lambda x: -x[0])
    s = 0.0
    for (p1, d1), (p2, d2) in zip(pts, pts[1:]):
        s += 0.5 * (part(d1) + part(d2)) * (math.log(p2) - math.log(p1))
    return -RD * s


def parcel_quantities(p, t, td, t0, td0, virt=False):
    """The parcel's levels and areas. VIRT: the standard virtual-temperature
    correction, the parcel lifted from its own temperature and its virtual
    temperature (its own mixing ratio below the LCL, saturated above) set
    against the environment's (the mixing ratio of its dew point) at every
    level, for the LFC and the EL as for the areas."""
    p0 = p[0]
    pl, tl = lcl(p0, t0, td0)
    pp, tt, tdd = with_lcl(p, t, td, t0, td0)
    _, _, prof = parcel_profile(pp, t0, td0)
    if virt:
        rpar = np.where(pp >= pl, rs(p0, td0), rs(pp, prof))
        d = virtual(prof, rpar) - virtual(tt, rs(pp, tdd))
    else:
        d = prof - tt
    # A parcel saturated at its start meets the environment there and
    # rises from it: that crossing, at the LCL itself, counts too.
    above = [(c, r) for c, r in crossings(pp, d) if c < pl - 1e-6 or (r and c <= pl + 1e-6)]
    lfc = pl if float(np.interp(math.log(pl), np.log(pp[::-1]), d[::-1])) > 0 else None
    if lfc is None:
        rising = [c for c, r in above if r]
        lfc = rising[0] if rising else None
    if lfc is None:
        return pl, tl - ZERO_C, None, None, 0.0, 0.0, 0.0, 0.0
    falling = [c for c, r in crossings(pp, d) if not r and c < lfc]
    el = falling[-1] if falling and d[-1] <= 0 else None
    top = el if el is not None else pp[-1]
    cape = integral(pp, d, top, lfc)
    cin = min(0.0, integral(pp, d, lfc, p0))
    # The same areas of the buoyant and of the negative layers alone.
    cape_pos = integral(pp, d, top, lfc, lambda x: max(x, 0.0))
    cin_neg = integral(pp, d, lfc, p0, lambda x: min(x, 0.0))
    return pl, tl - ZERO_C, lfc, el, cape, cin, cape_pos, cin_neg


def theta_e(p, t, td):  # Bolton (1980) eq. 39, as MetPy's equivalent_potential_temperature
    e = es(td)
    r = EPS * e / (p - e)
    tl = 56 + 1 / (1 / (td - 56) + math.log(t / td) / 800)
    thl = t * (1000 / (p - e)) ** KAPPA * (t / tl) ** (0.28 * r)
    return thl * math.exp((3036 / tl - 1.78) * r * (1 + 0.448 * r))


def most_unstable(p, t, td):
    k = max((i for i in range(len(p)) if p[i] >= p[0] - 300),
            key=lambda i: theta_e(p[i], t[i], td[i]))
    return k


def mixed(p, t, td):
    """MetPy's mixed_parcel: the potential temperature and the saturation
    mixing ratio of the dew point at the levels, their values at the top of
    the lowest 100 hPa interpolated in ln p (get_layer), averaged by the
    trapezoid rule in pressure over the layer (mixed_layer), the parcel at
    the surface pressure with the mean potential temperature and the dew
    point of the mean mixing ratio."""
    top = p[0] - 100
    th_lev = t * (1000 / p) ** KAPPA
    w_lev = rs(p, td)
    inside = p[p >= top]
    ps = inside if np.any(np.isclose(inside, top)) else np.append(inside, top)
    lp = np.log(p[::-1])
    th = np.interp(np.log(ps), lp, th_lev[::-1])
    w = np.interp(np.log(ps), lp, w_lev[::-1])
    depth = ps[0] - ps[-1]
    thm = -np.trapz(th, ps) / depth
    wm = -np.trapz(w, ps) / depth
    t0 = thm * (p[0] / 1000) ** KAPPA
    e = p[0] * wm / (EPS + wm)
    return t0, dewpoint_of_e(e)


def mixed_layer_sounding(p, t, td, t0, td0):
    """MetPy's mixed_layer_cape_cin: the levels of the lowest 100 hPa are
    replaced by the parcel's own start (the surface pressure, the mixed
    temperature and dew point), so the environment runs from there straight
    (in ln p) to the first level above the layer."""
    above = p < p[0] - 100
    return (np.concatenate(([p[0]], p[above])), np.concatenate(([t0], t[above])),
            np.concatenate(([td0], td[above])))


def mean_layer_parcel(p, t, td):
    """The mean-layer parcel, with MetPy's functions
    (potential_temperature, relative_humidity_from_dewpoint,
    dewpoint_from_relative_humidity): the plain mean of the potential
    temperature and of the relative humidity over the levels of the lowest
    100 hPa and its top (T and Td there linear in ln p), the parcel placed
    where the sounding's potential temperature first reaches the mean (the
    first layer from the bottom whose potential temperature rises through
    it, 1-hPa steps, T linear in ln p) with the dew point of the mean
    humidity at its temperature. Its start (pressure, temperature, dew
    point) or None."""
    top = p[0] - 100
    k = int(np.argmax(p < top)) if np.any(p < top) else len(p)
    if k >= len(p):
        return None
    f = math.log(top / p[k - 1]) / math.log(p[k] / p[k - 1])
    t_top = t[k - 1] + f * (t[k] - t[k - 1])
    td_top = td[k - 1] + f * (td[k] - td[k - 1])
    th = lambda tt, pp: tt * (1000 / pp) ** KAPPA
    ths = [th(t[m], p[m]) for m in range(k)] + [th(t_top, top)]
    rhs = [es(td[m]) / es(t[m]) for m in range(k)] + [es(td_top) / es(t_top)]
    thm, rhm = float(np.mean(ths)), float(np.mean(rhs))
    for lo in range(k):
        if lo + 1 >= len(p) or not th(t[lo], p[lo]) <= thm < th(t[lo + 1], p[lo + 1]):
            continue
        for j in range(100):  # 1-hPa steps, at most 100 in the layer
            pj = max(p[lo] - j, p[lo + 1])
            g = math.log(pj / p[lo]) / math.log(p[lo + 1] / p[lo])
            tj = t[lo] + g * (t[lo + 1] - t[lo])
            if th(tj, pj) >= thm:
                return pj, tj, min(dewpoint_from_rh(tj, 100 * rhm), tj)
    return None


def sounding_from(p, t, td, pp, tp, tdp):
    """The sounding above a parcel that starts between its levels: the
    parcel's start as the first level, then the levels above it."""
    above = p < pp
    return (np.concatenate(([pp], p[above])), np.concatenate(([tp], t[above])),
            np.concatenate(([tdp], td[above])))


def read_fields():
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "eta_columns")
        subprocess.run(["gcc", "-O2", os.path.join(HERE, "eta_columns.c"), "-o", exe,
                        "-leccodes"], check=True)
        out = subprocess.run([exe, SAMPLE], check=True, capture_output=True, text=True).stdout
    fields, lines, i = {}, out.split("\n"), 0
    while i < len(lines) and lines[i]:
        name, kind, level, nx, ny = lines[i].split()
        nx, ny = int(nx), int(ny)
        vals = np.array([float(v) for v in lines[i + 1:i + 1 + nx * ny]]).reshape(ny, nx)
        fields[(name, kind, int(level))] = vals
        i += 1 + nx * ny
    return fields


def column(f, i, j):
    sp = f[("sp", "surface", 0)][j, i] / 100.0
    p, t, rh = [sp], [f[("t", "pressureFromGroundLayer", 3000)][j, i]], \
        [f[("r", "pressureFromGroundLayer", 3000)][j, i]]
    for top in (3000, 6000, 9000, 12000, 15000):
        p.append(sp - (top / 100.0 - 15.0))
        t.append(f[("t", "pressureFromGroundLayer", top)][j, i])
        rh.append(f[("r", "pressureFromGroundLayer", top)][j, i])
    for lev in range(1000, 99, -50):
        if lev < sp and lev not in p:
            p.append(float(lev))
            t.append(f[("t", "isobaricInhPa", lev)][j, i])
            rh.append(f[("r", "isobaricInhPa", lev)][j, i])
    order = np.argsort(-np.array(p), kind="stable")
    p, t, rh = np.array(p)[order], np.array(t)[order], np.array(rh)[order]
    td = np.minimum(dewpoint_from_rh(t, rh), t)
    return p, t, td


def picked_columns(f):
    """The columns of the table, (i, j) pairs."""
    ny, nx = f[("sp", "surface", 0)].shape
    sp = f[("sp", "surface", 0)] / 100.0
    cape = f[("cape", "surface", 0)]
    t2 = f[("2t", "heightAboveGround", 2)]
    # Columns: the warm sector (the model's largest CAPE), cold air, the
    # mountains, and a spread over the rest; away from the edge rows.
    inner = [(i, j) for j in range(2, ny - 2) for i in range(2, nx - 2)]
    pick = []
    def add(cands, n):
        added = 0
        for c in cands:
            if added >= n:
                break
            if all(abs(c[0] - a) + abs(c[1] - b) > 4 for a, b in pick):
                pick.append(c)
                added += 1
    add(sorted(inner, key=lambda c: -cape[c[1], c[0]]), 8)
    add(sorted(inner, key=lambda c: t2[c[1], c[0]]), 6)
    add(sorted(inner, key=lambda c: sp[c[1], c[0]]), 6)
    add(inner[::397], 6)
    return pick


def main():
    f = read_fields()
    rows = []
    for i, j in picked_columns(f):
        p, t, td = column(f, i, j)
        pf, tf, tdf = p, t, td
        for name in ("SB", "MU", "ML", "MP", "SBV", "MUV"):
            if name in ("SB", "SBV"):
                k = 0
                res = parcel_quantities(p, t, td, t[0], td[0], name == "SBV")
            elif name in ("MU", "MUV"):
                k = most_unstable(p, t, td)
                res = parcel_quantities(p[k:], t[k:], td[k:], t[k], td[k], name == "MUV")
            elif name == "ML":
                t0, td0 = mixed(pf, tf, tdf)
                pm, tm, tdm = mixed_layer_sounding(pf, tf, tdf, t0, td0)
                res = parcel_quantities(pm, tm, tdm, t0, td0)
            else:
                start = mean_layer_parcel(pf, tf, tdf)
                if start is None:
                    continue
                pm, tm, tdm = sounding_from(pf, tf, tdf, *start)
                res = parcel_quantities(pm, tm, tdm, start[1], start[2]) + (
                    start[0], start[1] - ZERO_C, start[2] - ZERO_C)
            rows.append((i, j, name) + tuple(res))
    with open(os.path.join(HERE, "parcel_reference.txt"), "w") as out:
        out.write("# Parcel reference of eta.grb hour 24, written by make_parcel_reference.py\n")
        out.write("# i j (0-based, rows from the south) parcel PLCL(hPa) TLCL(C) PLFC(hPa) "
                  "PEL(hPa) CAPE CIN (J/kg, MetPy's cape_cin) CAPE+ CIN- (J/kg, the\n"
                  "# buoyant and the negative layers alone); -1 where there is no level\n")
        out.write("# parcels: SB surface-based, MU most unstable, ML mixed layer (mixed_parcel), "
                  "MP mean-layer parcel\n# (mean_layer_parcel), its rows ending with its start "
                  "PP(hPa) TP TDP(C); SBV, MUV the surface-based\n# and most unstable parcels "
                  "with the virtual-temperature correction\n")
        for i, j, name, pl, tl, lfc, el, ca, ci, cp, cn, *start in rows:
            out.write("%d %d %s %.2f %.2f %.2f %.2f %.1f %.1f %.1f %.1f" % (
                i, j, name, pl, tl, -1 if lfc is None else lfc, -1 if el is None else el, ca, ci,
                cp, cn))
            out.write(" %.2f %.2f %.2f\n" % tuple(start) if start else "\n")
    print("make_parcel_reference: %d rows" % len(rows))


if __name__ == "__main__":
    sys.exit(main())
