#!/usr/bin/env python3
"""Writes dynamics_reference.txt: frontogenesis and Q-vectors on a small grid.

The reference values for tests/diagnostics/dynamics_test.cpp, computed
independently of the program with the textbook formulas as MetPy documents
them for metpy.calc.frontogenesis (Petterssen's form, Bluestein 1993,
vol. II, pp. 248-253) and metpy.calc.q_vector (Hoskins et al. 1978). MetPy
itself could not be installed here (the Python package index is not
reachable from this machine), so this script reimplements those documented
formulas with numpy alone:

  frontogenesis  F = 1/2 |grad theta| (D cos 2 beta - div)
                 psi  = 1/2 atan2(shearing, stretching)   (axis of dilatation)
                 beta = asin((-theta_x cos psi - theta_y sin psi) / |grad theta|)
                 D    = sqrt(stretching^2 + shearing^2)
  Q-vector       Q1 = -(u_x theta_x + v_x theta_y)
                 Q2 = -(u_y theta_x + v_y theta_y)
                 (MetPy's factor R / (p sigma) taken as 1: the program's
                 Q-vector has no scaling constant)

Derivatives are numpy.gradient's: second-order centred differences inside,
first-order one-sided differences on the border (its default edge order 1),
the same stencil as the program's DDX and DDY. MetPy's own first_derivative
uses second-order one-sided differences on the border, so on the border rows
and columns these values are the program's convention, not MetPy's; inside
they are the same.

The frontogenesis is written in the program's unit, K/m/s times 1.08E10.
Inputs are rounded to single precision first, so that the C++ test, which
reads them back as floats, differences exactly the same numbers.

Run with a python3 that has numpy (on Debian the python3-numpy package, for
/usr/bin/python3) from anywhere:
  /usr/bin/python3 tests/diagnostics/make_dynamics_reference.py
It needs no network and is not run by the tests; its output is committed.
"""
import os

import numpy as np

NX, NY = 7, 6
DX = 50000.0   # x spacing (the spacing grid D), m
DY = 40000.0   # y spacing (the grid length DXM), m
SCALE = 1.08e10


def fields():
    j, i = np.mgrid[0:NY, 0:NX].astype(np.float64)
    theta = 290.0 + 4.0 * np.sin(0.7 * i + 0.2) * np.cos(0.5 * j) - 0.8 * j + 0.15 * i * j
    u = 12.0 + 5.0 * np.cos(0.4 * i - 0.6 * j) + 0.5 * j * j
    v = -3.0 + 4.0 * np.sin(0.5 * i + 0.3 * j) - 0.4 * i
    # Single precision, as the test holds them.
    return [a.astype(np.float32).astype(np.float64) for a in (theta, u, v)]


def ddx_ddy(a):
    ddy, ddx = np.gradient(a, DY, DX)  # axis 0 is y (rows), axis 1 is x
    return ddx, ddy


def frontogenesis(theta, u, v):
    tx, ty = ddx_ddy(theta)
    ux, uy = ddx_ddy(u)
    vx, vy = ddx_ddy(v)
    mag = np.sqrt(tx ** 2 + ty ** 2)
    shrd = vx + uy
    strd = ux - vy
    tdef = np.sqrt(strd ** 2 + shrd ** 2)
    div = ux + vy
    psi = 0.5 * np.arctan2(shrd, strd)
    beta = np.arcsin((-tx * np.cos(psi) - ty * np.sin(psi)) / mag)
    return 0.5 * mag * (tdef * np.cos(2 * beta) - div)


def q_vector(theta, u, v):
    tx, ty = ddx_ddy(theta)
    ux, uy = ddx_ddy(u)
    vx, vy = ddx_ddy(v)
    return -(ux * tx + vx * ty), -(uy * tx + vy * ty)


def main():
    theta, u, v = fields()
    f = frontogenesis(theta, u, v)
    q1, q2 = q_vector(theta, u, v)
    # The two are one identity: F = Q . grad theta / |grad theta|.
    tx, ty = ddx_ddy(theta)
    assert np.allclose(f, (q1 * tx + q2 * ty) / np.hypot(tx, ty), rtol=1e-9, atol=0)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dynamics_reference.txt")
    with open(out, "w") as fh:
        fh.write("# Frontogenesis and Q-vectors of a wind on potential temperature.\n")
        fh.write("# Written by make_dynamics_reference.py (numpy %s); do not edit.\n"
                 % np.__version__)
        fh.write("# Line 1: NX NY DX DY. Then one point a line, rows from the south:\n")
        fh.write("# i j (1-based) theta(K) u v(m/s) F(K/m/s*1.08E10) Q1 Q2(K/m/s)\n")
        fh.write("%d %d %.1f %.1f\n" % (NX, NY, DX, DY))
        for j in range(NY):
            for i in range(NX):
                fh.write("%d %d %.9g %.9g %.9g %.9e %.9e %.9e\n" % (
                    i + 1, j + 1, theta[j, i], u[j, i], v[j, i],
                    f[j, i] * SCALE, q1[j, i], q2[j, i]))


if __name__ == "__main__":
    main()
