#!/usr/bin/env python3
"""Builds the map outline files of ZELVAROX32 from GSHHS coastlines and
WDB borders (as shipped by the Debian package xygrib-maps).

Input formats (one block per polyline: a header, then n points of two
4-byte integers, longitude and latitude in micro-degrees, east positive):
  gshhs_N.rim      little-endian, 36-byte header (id, n, level, west, east,
                   south, north, area as 4-byte integers, greenwich and
                   source as 2-byte integers)
  wdb_borders_X.b  big-endian, 32-byte header (id, n, flag, west, east,
                   south, north, area)

Output formats (direct access, fixed-length records, no header; pairs of
latitude, longitude interleaved; longitudes WEST positive; the last point
of every line is a pen-up point whose latitude carries an offset; an end
code in the latitude ends the file):
  short kind  1000-byte records of 250 pairs of 2-byte little-endian
              integers, 0.1 degree; pen-up: latitude + 5000 (>= 0) or
              latitude - 5000 (< 0); end code 6666
  long kind   2000-byte records of 250 pairs of 4-byte little-endian
              integers, 0.01 degree; pen-up offset 50000; end code 666666

Plain python3, no other modules.

Usage: make_map_files.py SOURCE_DIR OUTPUT_DIR
  SOURCE_DIR holds the .rim and .b files (usr/share/maps/gshhs); writes
  WORLD.MAP (short kind: low-resolution coasts, lakes of at least
  2000 km2 and country borders), COAST.MAP (long kind: intermediate-
  resolution coasts and lakes of at least 200 km2) and BORDERS.MAP (long
  kind: intermediate-resolution borders).
"""

import pathlib
import struct
import sys

PAIRS = 250  # points per record

KINDS = {
    # name: (struct code of a value, units per degree, pen-up offset, end code)
    "short": ("h", 10, 5000, 6666),
    "long": ("i", 100, 50000, 666666),
}


def read_polylines(path, endian, header, levels=None, min_lake_km2=0.0):
    """Yields (level, lon[], lat[]) in degrees, east positive; lakes
    (level 2) smaller than min_lake_km2 are left out."""
    data = path.read_bytes()
    off = 0
    while off + header <= len(data):
        _, n, flag = struct.unpack_from(endian + "3i", data, off)
        area_km2 = 0.1 * struct.unpack_from(endian + "i", data, off + 28)[0]
        if n < 0 or off + header + 8 * n > len(data):
            raise ValueError(f"{path}: damaged block at byte {off}")
        pts = struct.unpack_from(f"{endian}{2 * n}i", data, off + header)
        off += header + 8 * n
        level = flag & 255
        if levels is not None and level not in levels:
            continue
        if level == 2 and area_km2 < min_lake_km2:
            continue
        yield level, [v * 1e-6 for v in pts[0::2]], [v * 1e-6 for v in pts[1::2]]


def to_lines(lon, lat, units):
    """Quantised lines (lat, lon west positive) of one polyline: repeated
    points dropped, split where the polyline runs along the bottom of the
    world (the closing leg of Antarctica), lines of fewer than 2 points
    dropped."""
    lines = []
    cur = []
    for x, y in zip(lon, lat):
        a = round(y * units)
        o = round(-((x + 180.0) % 360.0 - 180.0) * units)   # west positive
        if o <= -180 * units:
            o = 180 * units                                 # (-180, 180]
        if a < -86 * units:                          # not a coast: break the line
            if len(cur) >= 2:
                lines.append(cur)
            cur = []
            continue
        if cur and cur[-1] == (a, o):
            continue
        cur.append((a, o))
    if len(cur) >= 2:
        lines.append(cur)
    return lines


def thin(line, step):
    """Every step-th point, keeping the first and the last."""
    if step <= 1 or len(line) <= 2:
        return line
    kept = line[::step]
    if kept[-1] != line[-1]:
        kept.append(line[-1])
    return kept


def encode(lines, kind):
    """The bytes of a map file of the kind for the lines."""
    dtype, _, offset, end = KINDS[kind]
    values = []
    for line in lines:
        for k, (a, o) in enumerate(line):
            if k == len(line) - 1:                   # the point ends its line
                a = a + offset if a >= 0 else a - offset
            values.append(a)
            values.append(o)
    values.append(end)
    values.append(0)
    per_record = 2 * PAIRS
    nrec = (len(values) + per_record - 1) // per_record
    values += [0] * (nrec * per_record - len(values))
    # Standard sizes, little-endian: 2-byte "h", 4-byte "i".
    return struct.pack(f"<{len(values)}{dtype}", *values)


def collect(path, endian, header, units, levels=None, step=1, min_lake_km2=0.0):
    lines = []
    for _, lon, lat in read_polylines(path, endian, header, levels, min_lake_km2):
        for line in to_lines(lon, lat, units):
            line = thin(line, step)
            if len(line) >= 2:
                lines.append(line)
    return lines


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(argv[1])
    out = pathlib.Path(argv[2])
    out.mkdir(parents=True, exist_ok=True)
    coast_levels = {1, 2}  # land outlines and lakes

    world = collect(src / "gshhs_3.rim", "<", 36, 10, coast_levels, min_lake_km2=2000.0)
    border_levels = {1, 2}  # national and internal borders, no maritime lines
    world += collect(src / "wdb_borders_l.b", ">", 32, 10, border_levels)
    coast = collect(src / "gshhs_2.rim", "<", 36, 100, coast_levels, min_lake_km2=200.0)
    borders = collect(src / "wdb_borders_i.b", ">", 32, 100, border_levels)

    for name, lines, kind in (("WORLD.MAP", world, "short"), ("COAST.MAP", coast, "long"),
                              ("BORDERS.MAP", borders, "long")):
        data = encode(lines, kind)
        (out / name).write_bytes(data)
        npts = sum(len(l) for l in lines)
        print(f"make_map_files: {name}: {len(lines)} lines, {npts} points, {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
