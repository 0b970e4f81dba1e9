#!/usr/bin/env python3
"""Checks every cell of the committed fan tables 3, 4, 5 and 9 against the map
they sample, without making them again (tools/gen_net_face_tables.py takes
minutes a table: it solves for each cell).

A cell of a fan table holds the point z of the disc sector whose image under
the forward map (the sector onto the upper half plane, then the
Schwarz-Christoffel integral onto the flat triangle) is the cell's triangle
point. The forward map is one evaluation, so each cell is checked directly:
the image of the stored z must lie on the cell's point, up to what rounding z
to single precision moves it (the map's derivative times that rounding).
Cells beyond the triangle hold the map reflected across the edge from corner 0
to corner 2: their reflected z must reach the reflected point, cut into the
triangle as the generator cuts it.

Usage: python3 tools/check_fan_tables.py [table ...]  (default: 3 4 5 9).
Exit 0 when every cell holds, 1 with the cells that do not.
"""

import os
import re
import sys

import mpmath as mp

import gen_net_face_tables as gen

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE_FOLDER = os.path.join(HERE, '..', 'projection', 'tables')

# A single-precision value is within half a unit of its last place of the
# exact one: 2^-24 of its size. The allowance is four times that, plus the
# error of the forward evaluation itself.
ROUNDING = mp.mpf(2) ** -22
FLOOR = mp.mpf('1e-9')


def committed_values(table):
    path = os.path.join(TABLE_FOLDER, 'lookup_table_%02d.cpp' % table)
    with open(path) as f:
        text = f.read()
    body = text[text.index('{', text.index('kLookupTable')) + 1:text.rindex('}')]
    return [float(v) for v in re.findall(r'(-?[0-9.]+(?:e[-+]?[0-9]+)?)f', body)]


def sector_point(table, theta, value):
    """The sector point z of a stored value (the inverse of table_frame)."""
    if table in (3, 4):
        return -mp.conj(value)
    return mp.conj(value) * mp.expj(theta)


def forward(sector, z):
    """Triangle point of sector point z and the size of the derivative there
    (None at the corners, where it is 0 or unbounded)."""
    if abs(z) < mp.mpf('1e-30'):
        return sector.c0, None
    if abs(z - 1) < mp.mpf('1e-12'):
        return sector.c1, None
    if abs(z - mp.expj(sector.theta)) < mp.mpf('1e-12'):
        return sector.c2, None
    value, slope = sector.forward(z)
    return value, abs(slope)


def cell_target(sector, b0, b2):
    """The triangle point a cell's (reflected) z must reach, and whether the
    cell lies beyond the edge from corner 0 to corner 2."""
    if b0 + b2 <= 1:
        return sector.triangle_point(b0, b2), False
    p = sector.triangle_point(b0, b2)
    u = sector.c2 / abs(sector.c2)
    reflected = u * mp.conj(p / u)
    return sector.triangle_point(*sector.clamp_into_triangle(reflected)), True


def check_table(table):
    theta, right = gen.TABLES[table]
    sector = gen.SectorMap(theta, right)
    values = committed_values(table)
    if len(values) != 2 * gen.N * gen.N:
        return ['table %d holds %d values, want %d' % (table, len(values), 2 * gen.N * gen.N)]
    faults = []
    worst = 0
    for y in range(gen.N):
        for x in range(gen.N):
            i = 2 * (y * gen.N + x)
            stored = mp.mpc(values[i], values[i + 1])
            z = sector_point(table, theta, stored)
            target, beyond = cell_target(sector, mp.mpf(x) / gen.LAST, mp.mpf(y) / gen.LAST)
            if beyond:
                e = mp.expj(theta)
                z = e * mp.conj(z / e)
            reached, slope = forward(sector, z)
            allowed = FLOOR + (ROUNDING * max(abs(z), mp.mpf('1e-6')) * slope if slope is not None else
                               mp.mpf('1e-6'))
            miss = abs(reached - target)
            worst = max(worst, miss / allowed)
            if miss > allowed:
                faults.append('table %d cell (%d, %d) holds (%.9g, %.9g): its image misses the cell\'s point by %.3g '
                              '(allowed %.3g)' % (table, x, y, values[i], values[i + 1], miss, allowed))
    print('table %d: %d cells, worst miss %.3f of the allowance' % (table, gen.N * gen.N, worst))
    return faults


def main():
    tables = [int(a) for a in sys.argv[1:]] or sorted(gen.TABLES)
    faults = []
    for table in tables:
        faults += check_table(table)
    for fault in faults[:20]:
        print(fault)
    if faults:
        sys.exit('cells that do not hold the map: %d' % len(faults))


if __name__ == '__main__':
    main()
