#!/usr/bin/env python3
"""Writes valid_dates_reference.txt: valid times of forecast hours on run
dates, computed with Python's datetime (standard library only).

Run from anywhere with python3; the table is written beside this script and
committed, so the C++ test needs no Python.

Each data line: run year, month, day, hour, forecast hour, then the valid
year, month, day, hour and the weekday (1 Sunday .. 7 Saturday; 0 for a
year before 1901, where the program does not name weekdays).
Negative forecast hours are the analysis and first-guess words: those fields
are valid at the run time itself.
"""

import datetime
import os

# Run dates across month, year, leap-year and century ends.
RUNS = [
    (1900, 2, 28, 0), (1900, 12, 31, 12),          # 1900: no leap year, before 1901
    (1901, 1, 1, 0), (1901, 1, 6, 0),              # first day counted, first Sunday
    (1999, 12, 31, 0), (1999, 12, 31, 18),         # century end
    (2000, 2, 28, 0), (2000, 2, 28, 12), (2000, 2, 29, 23),  # 2000 is a leap year
    (2003, 2, 28, 6), (2003, 12, 31, 23),
    (2004, 2, 28, 18), (2004, 2, 29, 0), (2004, 12, 31, 12),
    (2007, 1, 31, 12), (2007, 4, 4, 0), (2007, 4, 30, 18), (2007, 6, 30, 6),
    (2007, 12, 31, 18),
    (2099, 12, 31, 0), (2100, 2, 28, 0), (2100, 2, 28, 12),   # 2100: no leap year
    (2399, 12, 31, 12), (2400, 2, 28, 18),                    # 2400: leap year
    (2023, 10, 15, 3), (2024, 7, 31, 21),
]

# Forecast hours: every hour of the first two days, every 6 hours to 384,
# a few odd ones, and the negative hour words with larger negative values.
HOURS = (list(range(0, 49)) + list(range(54, 385, 6)) +
         [71, 95, 167, 169, 239, 383] + [-1, -3, -6, -12, -24, -384])


def weekday(d):
    if d.year < 1901:
        return 0
    return d.isoweekday() % 7 + 1  # isoweekday: Monday 1 .. Sunday 7


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valid_dates_reference.txt")
    lines = [
        "# Valid times of forecast hours, written by make_valid_dates_reference.py",
        "# (Python datetime). Columns: run year month day hour, forecast hour,",
        "# valid year month day hour, weekday (1 Sunday .. 7 Saturday, 0 before 1901).",
    ]
    for (y, m, d, h) in RUNS:
        run = datetime.datetime(y, m, d, h)
        for fh in HOURS:
            v = run + datetime.timedelta(hours=max(fh, 0))
            lines.append("%d %d %d %d %d %d %d %d %d %d" % (
                y, m, d, h, fh, v.year, v.month, v.day, v.hour, weekday(v)))
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
