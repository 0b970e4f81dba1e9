#!/usr/bin/env python3
"""Generates the flat layouts whose faces blend their corner directions
(nets/catalogue_plain_layouts.cpp): "square" (net 28), "tetra tile" (net 24),
"box" (net 29), "balloon" (net 10) and "paperlock" (net 11).

These layouts have no face map of their own: a point of a face takes the
blend of the face's corner directions by its barycentric weights, normalised.
A plane triangle whose corners go to the corners of a flat face of a solid
inscribed in the sphere therefore shows that face in central projection, and
each layout is the net of a solid whose faces its face count fixes:

- "square", 8 triangles on a 3 x 3 grid of points: the octahedron. The centre
  is the front (0, 0, 1), the four edge midpoints the equator, the four
  corners the back; each quarter of the square is cut along the diagonal that
  misses the centre. Across the square's outline each edge half meets its
  mirror half, which is the same octahedron edge.
- "tetra tile", 8 triangles on a 3 x 3 grid: the regular tetrahedron as a
  tile of the plane. The tile is read in the skewed coordinates of the
  triangular lattice (the tile wrap of the output), so each grid cell is cut
  along its rising diagonal into two equilateral triangles. Lattice point
  (i, j) goes to a tetrahedron corner by (i mod 2, j mod 2): the tile covers
  the tetrahedron twice and its opposite sides carry the same corners, so the
  tiling is seamless.
- "box", 3 quads: a cube seen along a body diagonal (the isometric box). The
  hexagon's centre is the front corner (0, 0, 1), its three neighbours lie at
  every second outline corner, and each quad is one cube face. The hexagon
  has 7 corners; the catalogue counts 8 net points, one more than three
  quads round a shared corner can use.
- "balloon", 8 triangles and 25 quads: a balloon of eight gores sewn to a
  square crown, each gore one triangle and three quads. The crown is the
  front; the four gores on its sides start with a quad and end in a
  triangle at the back, the four at its corners start with a triangle and
  end in a quad. At the back the gores close on a keel of three points in
  the vertical plane, so the balloon is symmetric left to right and top to
  bottom. The net is the paper pattern, every face true to shape: the crown
  with the upper and lower gores as one strip, the other six gores cut free
  round it (seven pieces, 72 net points as the catalogue counts).
- "paperlock", 12 triangles and a quad: a square antiprism capped by a
  pyramid, inscribed in the sphere, the square to the front and the
  pyramid's apex at the back. The net is one piece, true to shape: the
  square in the middle and four arms of three triangles turning round it
  like a pinwheel. It has 16 net points; the catalogue counts 44, more than
  the 40 corners of its faces, so no layout of these faces reaches that
  count.

Directions are written as the build reads them: it turns x and y by half a
turn when `turnHalf` is set and mirrors x when `mirrorX` is set, so the table
holds the direction that yields the wanted one. On screen x grows to the right
and y downwards; a point right of the front shows direction -x and a point
below it direction -y, as every other output does.

Checks before writing: each face's corners are distinct directions of one
flat face of its solid (coplanar, the face's plane not through the centre),
no two faces overlap, every plane edge shared by two faces joins the same two
directions, and every edge of the solid is met from both of its sides. The
paper patterns ("balloon", "paperlock") are checked further: their solid is
convex, every face keeps the sphere's handedness (seen as every other output
draws it: from the centre, a point right of the front showing -x), their faces
cover the sphere exactly once, and every net edge is as long as its solid
edge.

Reruns write the same bytes. Usage: python3 tools/gen_plain_layouts.py [out.cpp]
"""

import math
import os
import sys

SQRT3 = math.sqrt(3.0)


def norm(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(len(a)))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(a[i] * b[i] for i in range(len(a)))


def add(a, b):
    return tuple(a[i] + b[i] for i in range(len(a)))


def scale(a, s):
    return tuple(c * s for c in a)


def plane_cross(a, b):
    return a[0] * b[1] - a[1] * b[0]


def solid_angle(a, b, c):
    # signed solid angle of the spherical triangle of three directions
    a, b, c = norm(a), norm(b), norm(c)
    return 2 * math.atan2(dot(a, cross(b, c)), 1 + dot(a, b) + dot(b, c) + dot(c, a))


class Layout:
    """Plane points, a direction per point and faces as lists of point indices."""

    def __init__(self, name, net, points, directions, faces, turn_half, mirror_x, closed=True, sheets=1,
                 pattern=False, face_map_style=1):
        self.name = name
        self.net = net
        self.points = points
        self.directions = directions
        self.faces = faces
        self.turn_half = turn_half
        self.mirror_x = mirror_x
        self.closed = closed  # the faces cover the whole solid
        self.sheets = sheets  # how many times they cover it
        self.pattern = pattern  # a paper pattern: every face true to shape
        self.face_map_style = face_map_style
        self.check()
        if pattern:
            self.check_pattern()

    def check(self):
        for f, face in enumerate(self.faces):
            dirs = [self.directions[p] for p in face]
            for i in range(len(dirs)):
                for j in range(i + 1, len(dirs)):
                    if sum((dirs[i][k] - dirs[j][k]) ** 2 for k in range(3)) < 1e-12:
                        sys.exit('%s: face %d has two corners with one direction' % (self.name, f))
            normal = cross(sub(dirs[1], dirs[0]), sub(dirs[2], dirs[0]))
            if abs(dot(normal, dirs[0])) < 1e-9:
                sys.exit('%s: face %d lies in a plane through the centre' % (self.name, f))
            for d in dirs[3:]:
                if abs(dot(normal, sub(d, dirs[0]))) > 1e-9:
                    sys.exit('%s: face %d is not flat' % (self.name, f))
            # the plane face runs counter-clockwise on screen (y down) exactly
            # when the solid face, in the directions the build makes, runs
            # clockwise seen from outside: the picture keeps the sphere's
            # handedness
            pts = [self.points[p] for p in face]
            area = sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
                       for i in range(len(pts)))
            if area == 0:
                sys.exit('%s: face %d has no area' % (self.name, f))
            built = [self.built_direction(d) for d in dirs[:3]]
            outside = dot(cross(sub(built[1], built[0]), sub(built[2], built[0])), built[0])
            if (area > 0) != (outside > 0):
                sys.exit('%s: face %d shows the sphere mirrored' % (self.name, f))
        self.check_overlap()
        self.check_edges()

    def check_pattern(self):
        # The directions are the solid's vertices. The solid is convex: no
        # vertex lies outside the plane of a face.
        for f, face in enumerate(self.faces):
            d = [self.directions[p] for p in face]
            normal = norm(cross(sub(d[1], d[0]), sub(d[2], d[0])))
            if dot(normal, d[0]) < 0:
                normal = scale(normal, -1)
            if any(dot(normal, sub(v, d[0])) > 1e-9 for v in self.directions):
                sys.exit('%s: the solid is not convex at face %d' % (self.name, f))
        # Every face keeps the sphere's handedness: going right and then down
        # in the plane turns like going from the front (0, 0, 1) to -x and
        # then to -y (as the square's middle does), and its spherical area
        # counts positive; together the faces cover the sphere once.
        total = 0
        for f, face in enumerate(self.faces):
            for k in range(1, len(face) - 1):
                p = [self.points[face[0]], self.points[face[k]], self.points[face[k + 1]]]
                d = [self.directions[face[0]], self.directions[face[k]], self.directions[face[k + 1]]]
                area = solid_angle(*d) if plane_cross(sub(p[1], p[0]), sub(p[2], p[0])) > 0 else -solid_angle(*d)
                if area <= 0:
                    sys.exit('%s: face %d is drawn the wrong way round' % (self.name, f))
                total += area
        if abs(total - 4 * math.pi * self.sheets) > 1e-9:
            sys.exit('%s: the faces cover %.6f of the sphere' % (self.name, total / (4 * math.pi)))
        # True to shape: every net edge has the length of its solid edge.
        for f, face in enumerate(self.faces):
            for k in range(len(face)):
                p, q = face[k], face[(k + 1) % len(face)]
                flat = math.hypot(*sub(self.points[q], self.points[p]))
                solid = math.sqrt(dot(sub(self.directions[q], self.directions[p]),
                                      sub(self.directions[q], self.directions[p])))
                if abs(flat - solid) > 1e-9:
                    sys.exit('%s: face %d edge %d is %.9f long, its solid edge %.9f' % (self.name, f, k, flat, solid))

    def built_direction(self, d):
        # the build turns x and y by half a turn with turnHalf; the mirror of
        # mirrorX is undone when the table is written
        return (-d[0], -d[1], d[2]) if self.turn_half else d

    def triangles(self):
        for f, face in enumerate(self.faces):
            for k in range(1, len(face) - 1):
                yield f, [self.points[face[0]], self.points[face[k]], self.points[face[k + 1]]]

    def check_overlap(self):
        def inside(q, tri):
            def side(o, p):
                return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0])
            s = [side(tri[i], tri[(i + 1) % 3]) for i in range(3)]
            return all(v > 1e-9 for v in s) or all(v < -1e-9 for v in s)
        tris = list(self.triangles())
        for a in range(len(tris)):
            for b in range(len(tris)):
                fa, ta = tris[a]
                fb, tb = tris[b]
                if fa == fb:
                    continue
                for w in ((1 / 3, 1 / 3, 1 / 3), (0.6, 0.2, 0.2), (0.2, 0.6, 0.2), (0.2, 0.2, 0.6)):
                    q = (sum(w[i] * ta[i][0] for i in range(3)), sum(w[i] * ta[i][1] for i in range(3)))
                    if inside(q, tb):
                        sys.exit('%s: faces %d and %d overlap' % (self.name, fa, fb))

    def check_edges(self):
        # every solid edge (pair of directions) is met by exactly two face
        # sides per sheet (at most two for a layout of part of its solid)
        def key(p, q):
            a = tuple(round(c, 9) for c in self.directions[p])
            b = tuple(round(c, 9) for c in self.directions[q])
            return (a, b) if a < b else (b, a)
        sides = {}
        for f, face in enumerate(self.faces):
            for k in range(len(face)):
                sides.setdefault(key(face[k], face[(k + 1) % len(face)]), []).append(f)
        for edge, faces in sides.items():
            if len(faces) > 2 * self.sheets or (self.closed and len(faces) != 2 * self.sheets):
                sys.exit('%s: a solid edge is met from one side only (faces %s)' % (self.name, faces))


def grid_points(n):
    return [(float(i), float(j)) for j in range(n) for i in range(n)]


def square_layout():
    # point index = j * 3 + i; centre 4
    points = grid_points(3)
    back = (0.0, 0.0, -1.0)
    dirs = {4: (0.0, 0.0, 1.0), 5: (-1.0, 0.0, 0.0), 3: (1.0, 0.0, 0.0), 7: (0.0, -1.0, 0.0), 1: (0.0, 1.0, 0.0)}
    directions = [dirs.get(p, back) for p in range(9)]
    # each quarter cut along the diagonal that misses the centre: an inner
    # triangle (front hemisphere) and an outer one (back hemisphere)
    faces = [
        [4, 1, 3], [0, 3, 1],   # upper left
        [4, 5, 1], [2, 1, 5],   # upper right
        [4, 7, 5], [8, 5, 7],   # lower right
        [4, 3, 7], [6, 7, 3],   # lower left
    ]
    return Layout('square', 28, points, directions, faces, 0, 0)


# the tetrahedron of the "tetrahedron" output: alternate corners of the cube
TETRA = [norm(v) for v in ((1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1))]


def tetra_tile_layout():
    points = grid_points(3)
    # the corner of (i mod 2, j mod 2), which way round the faces keep the
    # sphere's handedness; the build turns x and y by half a turn
    corner = {(0, 0): 0, (1, 0): 2, (0, 1): 1, (1, 1): 3}
    directions = []
    for j in range(3):
        for i in range(3):
            d = TETRA[corner[(i % 2, j % 2)]]
            directions.append((-d[0], -d[1], d[2]))
    faces = []
    for j in range(2):
        for i in range(2):
            a, b, c, d = j * 3 + i, j * 3 + i + 1, (j + 1) * 3 + i + 1, (j + 1) * 3 + i
            faces.append([a, b, c])  # below the rising diagonal
            faces.append([a, c, d])  # above it
    return Layout('tetra tile', 24, points, directions, faces, 1, 0, sheets=2)


def box_layout():
    # hexagon corners from the top, clockwise on screen (y down), then the centre
    r = 1.0
    outline = [(0.0, -r), (SQRT3 / 2, -0.5), (SQRT3 / 2, 0.5), (0.0, r), (-SQRT3 / 2, 0.5), (-SQRT3 / 2, -0.5)]
    points = outline + [(0.0, 0.0)]
    h = math.sqrt(8.0) / 3.0
    directions = []
    for k, (x, y) in enumerate(outline):
        # neighbours of the front corner at the odd outline corners (upper
        # right, bottom, upper left); the corners across a face at the even ones
        z = 1.0 / 3.0 if k % 2 else -1.0 / 3.0
        directions.append((-h * x / r, -h * y / r, z))
    directions.append((0.0, 0.0, 1.0))
    centre = 6
    faces = [[centre, 5, 0, 1], [centre, 1, 2, 3], [centre, 3, 4, 5]]  # top, right, left
    # the three front faces only: the hexagon's outline is the cube's outline
    return Layout('box', 29, points, directions, faces, 0, 0, closed=False)


# --- paper patterns: faces laid flat true to shape ------------------------------------


def sphere_point(colat, azimuth, axis, up):
    """The unit direction at colatitude `colat` from `axis` and azimuth measured
    from `up` towards up x axis (degrees)."""
    t, a = math.radians(colat), math.radians(azimuth)
    side = cross(up, axis)
    return tuple(math.cos(t) * axis[i] + math.sin(t) * (math.cos(a) * up[i] + math.sin(a) * side[i])
                 for i in range(3))


FRONT = (0.0, 0.0, 1.0)
UP = (0.0, 1.0, 0.0)


def outward(vertices, face):
    # corners in the order that turns counter-clockwise seen from outside
    n = cross(sub(vertices[face[1]], vertices[face[0]]), sub(vertices[face[2]], vertices[face[0]]))
    return list(face) if dot(n, vertices[face[0]]) > 0 else list(reversed(face))


def lay_flat(vertices, face):
    """The corners of a face in its own plane, x along its first edge and
    y = normal x x (the normal pointing out): read with y growing downwards,
    that is the face as the sphere is seen from its centre."""
    v = [vertices[i] for i in face]
    n = norm(cross(sub(v[1], v[0]), sub(v[2], v[0])))
    ex = norm(sub(v[1], v[0]))
    ey = cross(n, ex)
    return [(dot(sub(p, v[0]), ex), dot(sub(p, v[0]), ey)) for p in v]


def turned(points, angle, pivot, to):
    """Points turned by `angle` about `pivot`, which then moves to `to`."""
    c, s = math.cos(angle), math.sin(angle)
    return [(to[0] + c * (x - pivot[0]) - s * (y - pivot[1]), to[1] + s * (x - pivot[0]) + c * (y - pivot[1]))
            for x, y in points]


def direction_angle(a, b):
    return math.atan2(b[1] - a[1], b[0] - a[0])


def unfold(vertices, faces, root, links):
    """One piece of a pattern: the root face laid flat, then each (face,
    neighbour) of `links` hinged onto its neighbour across their shared edge.
    Returns {face: corners in the plane}."""
    piece = {root: lay_flat(vertices, faces[root])}
    for f, onto in links:
        a, b = [v for v in faces[f] if v in faces[onto]]
        own = lay_flat(vertices, faces[f])
        ia, ib = faces[f].index(a), faces[f].index(b)
        ja, jb = faces[onto].index(a), faces[onto].index(b)
        there = piece[onto]
        angle = direction_angle(there[ja], there[jb]) - direction_angle(own[ia], own[ib])
        piece[f] = turned(own, angle, own[ia], there[ja])
    return piece


def moved(piece, angle, pivot, to):
    return {f: turned(corners, angle, pivot, to) for f, corners in piece.items()}


def corner_of(piece, faces, f, vertex):
    return piece[f][faces[f].index(vertex)]


def pattern_layout(name, net, vertices, faces, pieces, face_map_style=1):
    """A layout of the pieces: within a piece one net point per vertex and
    place, never shared between pieces; each net point's direction is its
    vertex (3-D points not on the sphere included: the faces blend their
    corners, so a face shows its own plane seen from the centre)."""
    points, directions, lists = [], [], {}
    for piece in pieces:
        placed = {}
        for f in sorted(piece):
            corners = []
            for v, p in zip(faces[f], piece[f]):
                same = [i for i in placed.get(v, []) if math.hypot(*sub(points[i], p)) < 1e-9]
                if not same:
                    placed.setdefault(v, []).append(len(points))
                    points.append(p)
                    directions.append(vertices[v])
                    same = [len(points) - 1]
                corners.append(same[0])
            lists[f] = corners
    return Layout(name, net, points, directions, [lists[f] for f in range(len(faces))], 0, 1,
                  pattern=True, face_map_style=face_map_style)


def plane_through(a, b, c):
    n = cross(sub(b, a), sub(c, a))
    return n, dot(n, a)


def balloon_solid():
    """The balloon's vertices and faces (corners counter-clockwise from
    outside), faces in the order crown, then gore 0..7 from the crown outwards
    (top, two belts, end). The crown looks to the front; gore j is centred at
    azimuth 45 j from up; its edges lie on the meridians at 45 j -+ 22.5 and
    cross three rings. The colatitudes (from the front) keep the faces' areas
    on the sphere within a factor 2.1 of each other."""
    crown, ring1, ring2, ring3, keel = 20.0, 64.0, 86.0, 117.0, 164.0
    back = scale(FRONT, -1)
    v, name = [], {}

    def vertex(key, p):
        name[key] = len(v)
        v.append(p)
    for k in range(4):
        vertex('c%d' % k, sphere_point(crown, 45 + 90 * k, FRONT, UP))  # at the corner gores' middles
    for m in range(8):
        for ring, colat in (('r', ring1), ('s', ring2), ('a', ring3)):
            vertex('%s%d' % (ring, m), sphere_point(colat, 45 * m - 22.5, FRONT, UP))
    vertex('S', back)
    # The keel's ends look along the meridians through gores 0 and 4, and lie
    # where those meet the planes of the quads ending gores 1 and 7 (and 3
    # and 5): a little inside the sphere.
    n, h = plane_through(v[name['a1']], v[name['a2']], back)
    u = sphere_point(keel, 0, FRONT, UP)
    vertex('p', scale(u, h / dot(n, u)))
    vertex('q', (v[name['p']][0], -v[name['p']][1], v[name['p']][2]))
    ends = {0: ('a0', 'a1', 'p'), 1: ('a1', 'a2', 'S', 'p'), 2: ('a2', 'a3', 'S'), 3: ('a3', 'a4', 'q', 'S'),
            4: ('a4', 'a5', 'q'), 5: ('a5', 'a6', 'S', 'q'), 6: ('a6', 'a7', 'S'), 7: ('a7', 'a0', 'p', 'S')}
    faces = [('c0', 'c1', 'c2', 'c3')]
    for j in range(8):
        left, right = str(j), str((j + 1) % 8)
        if j % 2 == 0:  # a side of the crown
            faces.append(('c%d' % ((j // 2 - 1) % 4), 'c%d' % (j // 2), 'r' + right, 'r' + left))
        else:  # a corner of the crown
            faces.append(('c%d' % (j // 2), 'r' + right, 'r' + left))
        faces.append(('r' + left, 'r' + right, 's' + right, 's' + left))
        faces.append(('s' + left, 's' + right, 'a' + right, 'a' + left))
        faces.append(ends[j])
    return v, [outward(v, [name[k] for k in face]) for face in faces]


def balloon_layout():
    v, faces = balloon_solid()
    crown = 0

    def gore(j, onto=None):
        first = 1 + 4 * j
        chain = [(first + k, first + k - 1) for k in range(1, 4)]
        return ([(first, onto)] if onto is not None else []) + chain
    # the crown with gores 0 and 4 as one strip, then where every gore lies
    # hinged onto the crown (the corner gores halfway between their two
    # neighbours); the six free gores move out from the crown by a margin
    strip = unfold(v, faces, crown, gore(0, crown) + gore(4, crown))
    centre = tuple(sum(c[i] for c in strip[crown]) / 4 for i in range(2))
    margin = 0.04
    pieces = [strip]
    for j in range(1, 8):
        if j == 4:
            continue
        top = 1 + 4 * j
        free = unfold(v, faces, top, gore(j))
        if j % 2 == 0:
            hinged = unfold(v, faces, crown, [(top, crown)])[top]
            a, b = hinged[0], hinged[1]
            angle = direction_angle(a, b) - direction_angle(free[top][0], free[top][1])
            free = moved(free, angle, free[top][0], a)
            anchor = tuple(sum(c[i] for c in hinged) / len(hinged) for i in range(2))
        else:
            apex = [c for c in faces[top] if c in faces[crown]][0]
            k = faces[top].index(apex)
            angles = []
            for side in (j - 1, (j + 1) % 8):
                hinged = unfold(v, faces, crown, gore(side, crown)[:1] + [(top, 1 + 4 * side)])[top]
                angles.append(direction_angle(hinged[k], hinged[(k + 1) % 3]))
            a0, a1 = angles
            a1 += 2 * math.pi * round((a0 - a1) / (2 * math.pi))
            anchor = corner_of(strip, faces, crown, apex)
            own = free[top]
            free = moved(free, (a0 + a1) / 2 - direction_angle(own[k], own[(k + 1) % 3]), own[k], anchor)
        away = norm(sub(anchor, centre))
        pieces.append({f: [add(c, scale(away, margin)) for c in corners] for f, corners in free.items()})
    # upright: gore 0 (towards up) above the crown
    gore0 = tuple(sum(c[i] for c in strip[1]) / len(strip[1]) for i in range(2))
    turn = -math.pi / 2 - direction_angle(centre, gore0)
    pieces = [moved(piece, turn, centre, (0.0, 0.0)) for piece in pieces]
    return pattern_layout('balloon', 10, v, faces, pieces)


def paperlock_solid():
    """A square antiprism under a pyramid: the square (colatitude 42 from the
    front, corners at 45 + 90 k from up), the other ring (colatitude 112.5,
    at 90 k) and the apex at the back; the faces' areas on the sphere lie
    within a factor 1.42 of each other. Faces: the square, the four triangles
    on its sides, the four between them, the four round the apex."""
    square, ring = 42.0, 112.5
    v = [sphere_point(square, 45 + 90 * k, FRONT, UP) for k in range(4)]
    v += [sphere_point(ring, 90 * k, FRONT, UP) for k in range(4)]
    v.append(scale(FRONT, -1))
    faces = [[0, 1, 2, 3]]
    faces += [[k, (k + 1) % 4, 4 + (k + 1) % 4] for k in range(4)]
    faces += [[4 + k, 4 + (k + 1) % 4, k] for k in range(4)]
    faces += [[4 + k, 4 + (k + 1) % 4, 8] for k in range(4)]
    return v, [outward(v, f) for f in faces]


def paperlock_layout():
    v, faces = paperlock_solid()
    # each arm: the triangle on a side of the square, the one turning off
    # it, and the apex triangle beyond
    links = []
    for k in range(4):
        links += [(1 + k, 0), (5 + k, 1 + k), (9 + k, 5 + k)]
    piece = unfold(v, faces, 0, links)
    centre = tuple(sum(c[i] for c in piece[0]) / 4 for i in range(2))
    # upright: the square's side between its corners 3 and 0 (towards up) on top
    side = add(corner_of(piece, faces, 0, 3), corner_of(piece, faces, 0, 0))
    turn = -math.pi / 2 - direction_angle(centre, scale(side, 0.5))
    piece = moved(piece, turn, centre, (0.0, 0.0))
    return pattern_layout('paperlock', 11, v, faces, [piece], face_map_style=2)


def build():
    return [square_layout(), tetra_tile_layout(), box_layout(), balloon_layout(), paperlock_layout()]


HEADER = '''// Generated by tools/gen_plain_layouts.py; do not edit.
// Flat layouts whose faces blend their corner directions: net points (net
// units, the layout 1 wide), the 3-D point of each (as the build reads it),
// the 1-based net-point lists of the faces ended by 0 and the flat vertex map.
#include "nets/catalogue_plain_layouts.h"

#include "nets/net_catalogue.h"
#include "nets/poly_mesh.h"

namespace {
'''

LOADER = '''
}  // namespace

const PlainLayoutTables* FindPlainLayout(int32_t net) {
  for (const PlainLayoutTables& layout : kPlainLayouts) {
    if (layout.net == net) return &layout;
  }
  return nullptr;
}

bool BuildPlainLayoutModel(PolyMesh* mesh, int32_t net, const BufferProcs* bufferProcs) {
  const PlainLayoutTables* layout = FindPlainLayout(net);
  if (layout == nullptr || mesh == nullptr) return false;
  const CatalogueNet entry{layout->netPoints, layout->directions, layout->faceLists, layout->faceListLength,
                           nullptr, 0, layout->flatVertexMap, nullptr, layout->faceCount};
  LoadCatalogueNet(mesh, entry, bufferProcs);
  mesh->netNumber = net;
  mesh->mirrorX = layout->mirrorX;
  mesh->turnHalf = layout->turnHalf;
  mesh->noCornerTriangles = layout->noCornerTriangles;
  mesh->regionFromTriangle = layout->regionFromTriangle;
  mesh->faceMapStyle = layout->faceMapStyle;
  return true;
}
'''

# net -> (noCornerTriangles, regionFromTriangle) as the catalogue states them
OPTIONS = {28: (0, 0), 24: (0, 1), 29: (1, 0), 10: (0, 0), 11: (0, 0)}


def write(layouts, path):
    lines = HEADER.split('\n')
    rows = []
    for layout in layouts:
        tag = 'Net%d' % layout.net
        xs = [p[0] for p in layout.points]
        ys = [p[1] for p in layout.points]
        x0, y0, span = min(xs), min(ys), max(xs) - min(xs)
        lines.append('// %s: %d faces, %d net points.' % (layout.name, len(layout.faces), len(layout.points)))
        lines.append('constexpr double k%sPoints[] = {' % tag)
        for x, y in layout.points:
            lines.append('    %.9f, %.9f,' % ((x - x0) / span + 0.0, (y - y0) / span + 0.0))
        lines.append('};')
        lines.append('constexpr double k%sDirections[] = {' % tag)
        for d in layout.directions:
            x = -d[0] if layout.mirror_x else d[0]
            lines.append('    %.9f, %.9f, %.9f,' % (x + 0.0, d[1] + 0.0, d[2] + 0.0))
        lines.append('};')
        lines.append('constexpr uint16_t k%sFaces[] = {' % tag)
        length = 0
        for face in layout.faces:
            lines.append('    %s, 0,' % ', '.join(str(p + 1) for p in face))
            length += len(face) + 1
        lines.append('};')
        lines.append('constexpr int16_t k%sMap[] = {%s};' % (tag, ', '.join(str(i) for i in range(len(layout.points)))))
        lines.append('')
        corners, regions = OPTIONS[layout.net]
        rows.append('    {%d, %d, %d, k%sPoints, k%sDirections, k%sFaces, %d, k%sMap, %d, %d, %d, %d, %d},'
                    % (layout.net, len(layout.faces), len(layout.points), tag, tag, tag, length, tag,
                       layout.mirror_x, layout.turn_half, corners, regions, layout.face_map_style))
    lines.append('const PlainLayoutTables kPlainLayouts[] = {')
    lines += rows
    lines.append('};')
    lines += LOADER.split('\n')
    while lines and lines[-1] == '':
        lines.pop()
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')
    print('wrote %s (%d layouts)' % (path, len(rows)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'nets', 'catalogue_plain_layouts.cpp')
    write(build(), path)


if __name__ == '__main__':
    main()
