#!/usr/bin/env python3
"""Writes thermo_reference.txt, the reference table of the thermodynamic
function test (thermo_moist_test.cpp).

MetPy, the usual source of such values, could not be installed here (the
Python package index was not reachable), so this script reimplements the
documented formulas it uses, with the standard library only:

  saturation vapour pressure   Bolton (1980) eq. 10, over water
  mixing ratio                 r = eps e / (p - e), eps = 0.6219569
  potential temperature        Poisson, kappa = Rd/cpd = 0.2857 (MetPy's)
  condensation temperature     Bolton (1980) eq. 15
  condensation pressure        p (TL/T)^(1/kappa)
  virtual temperature          T (1 + r/eps) / (1 + r)
  moist potential temperature  Bolton (1980) eq. 7
  equivalent potential temp.   Bolton (1980) eq. 43 with eq. 15 TL
  pseudo-adiabat               dT/dp = (Rd T + Lv rs) / (p (cpd + Lv^2 rs
                               eps / (Rd T^2))), as MetPy's moist_lapse,
                               integrated by fourth-order Runge-Kutta in
                               steps of at most 0.5 hPa
  wet-bulb temperature         Normand's rule: the pseudo-adiabat from the
                               condensation level down to p
  wet-bulb potential temp.     the same pseudo-adiabat down to 1000 hPa

Constants as MetPy 1.x: Rd = 287.04749, cpd = 1004.6662, Lv = 2.50084E6
(constant), eps = 0.6219569. Temperatures are written in Celsius with the
offset 273.15, pressures in hPa, mixing ratios in g/kg.

Run:  python3 tests/diagnostics/make_thermo_reference.py > tests/diagnostics/thermo_reference.txt
"""
import math

RD = 287.04749
CPD = 1004.6662
LV = 2.50084e6
EPS = 0.6219569
KAPPA = RD / CPD
C2K = 273.15


def es_bolton(tc):
    """Bolton (1980) eq. 10, hPa, tc in Celsius."""
    return 6.112 * math.exp(17.67 * tc / (tc + 243.5))


def mixing_ratio(e, p):
    """kg/kg."""
    return EPS * e / (p - e)


def tlcl_eq15(tk, e):
    """Bolton (1980) eq. 15, K; e in hPa."""
    return 2840.0 / (3.5 * math.log(tk) - math.log(e) - 4.805) + 55.0


def theta_e_eq43(tk, tdk, p):
    """Bolton (1980) eq. 43, K."""
    e = es_bolton(tdk - C2K)
    r = 1000.0 * mixing_ratio(e, p)  # g/kg
    tl = tlcl_eq15(tk, e)
    th = tk * (1000.0 / p) ** (0.2854 * (1 - 0.28e-3 * r))
    return th * math.exp((3.376 / tl - 0.00254) * r * (1 + 0.81e-3 * r))


def moist_lapse(tk, p):
    """dT/dp, K per hPa, on the pseudo-adiabat."""
    rs = mixing_ratio(es_bolton(tk - C2K), p)
    return (RD * tk + LV * rs) / (p * (CPD + LV * LV * rs * EPS / (RD * tk * tk)))


def follow_moist(tk, p0, p1):
    """Temperature (K) at p1 on the pseudo-adiabat through (tk, p0)."""
    n = max(1, int(math.ceil(abs(p1 - p0) / 0.5)))
    h = (p1 - p0) / n
    t, p = tk, p0
    for _ in range(n):
        k1 = moist_lapse(t, p)
        k2 = moist_lapse(t + 0.5 * h * k1, p + 0.5 * h)
        k3 = moist_lapse(t + 0.5 * h * k2, p + 0.5 * h)
        k4 = moist_lapse(t + h * k3, p + h)
        t += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6.0
        p += h
    return t


# (T, TD, P): surface to upper air, moist to dry, one saturated point.
POINTS = [
    (35.0, 25.0, 1000.0),
    (30.0, 20.0, 1000.0),
    (20.0, 10.0, 1000.0),
    (20.0, 20.0, 1000.0),
    (25.0, 15.0, 950.0),
    (15.0, 5.0, 850.0),
    (10.0, -5.0, 850.0),
    (5.0, 4.0, 900.0),
    (0.0, -10.0, 700.0),
    (-10.0, -20.0, 500.0),
    (-30.0, -40.0, 400.0),
]

# Wet-bulb potential temperatures (Celsius) and pressures of the adiabats.
ADIABATS = [0.0, 10.0, 20.0, 25.0]
ADIABAT_P = [1000.0, 850.0, 700.0, 500.0, 300.0]

# Points of the lapse-rate rows (P hPa, T K).
LAPSE = [(1000.0, 303.15), (1000.0, 288.15), (850.0, 283.15), (700.0, 273.15),
         (500.0, 253.15), (300.0, 233.15)]


def main():
    print("# Thermodynamic reference values; written by make_thermo_reference.py")
    print("# (documented formulas reimplemented: MetPy was not reachable).")
    print("# POINT T TD P  es(T) ws(T) w(TD) RH theta TL pL Tv thetae Tw thetaw e thetam")
    print("#   T, TD, TL, Tw, thetaw Celsius; theta, Tv, thetae, thetam K; es, e hPa;")
    print("#   ws, w g/kg; RH %; P, pL hPa")
    for t, td, p in POINTS:
        tk, tdk = t + C2K, td + C2K
        es, e = es_bolton(t), es_bolton(td)
        ws, w = 1000 * mixing_ratio(es, p), 1000 * mixing_ratio(e, p)
        theta = tk * (1000.0 / p) ** KAPPA
        tl = tlcl_eq15(tk, e)
        pl = p * (tl / tk) ** (1 / KAPPA)
        r = w / 1000
        tv = tk * (1 + r / EPS) / (1 + r)
        the = theta_e_eq43(tk, tdk, p)
        tw = follow_moist(tl, pl, p) - C2K
        thw = follow_moist(tl, pl, 1000.0) - C2K
        thm = tk * (1000.0 / p) ** (0.2854 * (1 - 0.28e-3 * w))  # Bolton eq. 7
        print("POINT %.2f %.2f %.1f  %.7g %.7g %.7g %.4f %.4f %.4f %.3f %.4f %.4f %.4f %.4f"
              " %.7g %.4f"
              % (t, td, p, es, ws, w, 100 * e / es, theta, tl - C2K, pl, tv, the, tw, thw,
                 e, thm))
    print("# ADIABAT thetaw P  T theta thetae: the pseudo-adiabat through (thetaw, 1000 hPa);")
    print("#   thetaw, T Celsius; theta, thetae (eq. 43 of the saturated start) K")
    for thw in ADIABATS:
        the = theta_e_eq43(thw + C2K, thw + C2K, 1000.0)
        for p in ADIABAT_P:
            tk = follow_moist(thw + C2K, 1000.0, p)
            print("ADIABAT %.1f %.1f  %.4f %.4f %.4f"
                  % (thw, p, tk - C2K, tk * (1000.0 / p) ** KAPPA, the))
    print("# LAPSE P T  dT/dp: P hPa, T K, dT/dp K per hPa on the pseudo-adiabat")
    for p, tk in LAPSE:
        print("LAPSE %.1f %.2f  %.7f" % (p, tk, moist_lapse(tk, p)))


if __name__ == "__main__":
    main()
