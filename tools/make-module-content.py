#!/usr/bin/env python3
"""Writes the sample content of the small game modules into data/modules: object files (kvo),
levels (kvl), materials, textures and the level configuration. Every shape is simple geometry
made here; every texture is generated. Run from the repository root:

    python3 tools/make-module-content.py

The output is deterministic, so the files under data/modules only change when this script does.
"""

import math
import os
import random
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "modules")


def path(*parts):
    full = os.path.join(ROOT, *parts)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    return full


def write(relative, text):
    with open(path(*relative.split("/")), "w", newline="\n") as f:
        f.write(text)


# ---- vectors -----------------------------------------------------------------------------------

def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def mul(a, s):
    return tuple(x * s for x in a)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def unit(a):
    length = math.sqrt(dot(a, a))
    return mul(a, 1.0 / length) if length > 0 else a


def fmt(value):
    text = "%.5f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


# ---- meshes ------------------------------------------------------------------------------------

class Mesh:
    """Triangles grouped by material. A corner is (position, normal, uv, weights), weights a list
    of (bone id, weight). Faces face outwards when their corners turn so that
    cross(b - a, c - a) points out, which is what the renderer draws as the front."""

    def __init__(self):
        self.surfaces = {}
        self.order = []
        self.bones = None
        # Texture coordinates of later faces land in this part of the texture (u0, v0, u1, v1).
        self.uv_area = (0.0, 0.0, 1.0, 1.0)
        # Materials whose faces share their equal corners: a quad is written as four vertices
        # (the loader takes every four vertices of a flare as a surface of its own).
        self.shared = set()

    def triangle(self, material, corners):
        u0, v0, u1, v1 = self.uv_area
        corners = [(p, n, (u0 + (u1 - u0) * uv[0], v0 + (v1 - v0) * uv[1]), w) for (p, n, uv, w) in corners]
        if material not in self.surfaces:
            self.surfaces[material] = []
            self.order.append(material)
        self.surfaces[material].append(corners)

    def flat(self, material, a, b, c, uvs=((0, 0), (1, 0), (0, 1)), weights=None, inside=None, towards=None):
        """With a point inside the shape given, the face is turned away from it; with a point
        it faces given, towards it."""
        n = unit(cross(sub(b, a), sub(c, a)))
        w = list(weights or [None, None, None])
        uvs = list(uvs)
        if (inside is not None and dot(n, sub(a, inside)) < 0) or (towards is not None and dot(n, sub(towards, a)) < 0):
            b, c = c, b
            uvs[1], uvs[2] = uvs[2], uvs[1]
            w[1], w[2] = w[2], w[1]
            n = mul(n, -1)
        self.triangle(material, [(a, n, uvs[0], w[0]), (b, n, uvs[1], w[1]), (c, n, uvs[2], w[2])])

    def quad(self, material, a, b, c, d, scale=1.0, weights=None, inside=None):
        """a b c d in turn around the face."""
        w = weights or [None] * 4
        uv = ((0, 0), (scale, 0), (scale, scale), (0, scale))
        self.flat(material, a, b, c, (uv[0], uv[1], uv[2]), [w[0], w[1], w[2]], inside)
        self.flat(material, a, c, d, (uv[0], uv[2], uv[3]), [w[0], w[2], w[3]], inside)

    def box(self, material, centre, half, scale=1.0, weights=None):
        cx, cy, cz = centre
        hx, hy, hz = half
        p = [(cx + sx * hx, cy + sy * hy, cz + sz * hz) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
        # Index: x bit 4, y bit 2, z bit 1.
        faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
        for f in faces:
            a, b, c, d = (p[i] for i in f)
            self.quad(material, a, b, c, d, scale, [weights] * 4 if weights else None, inside=centre)

    def kvo(self, script=None):
        lines = ['<?xml version="1.0"?>', '<object version="1.0">']
        if script:
            lines.append('\t<script name="%s" />' % script)
        for i, name in enumerate(self.order):
            lines.append('\t<material id="%d" name="%s" />' % (i, name))
        if self.bones:
            lines.append("\t<bones>")
            lines.extend(self.bones)
            lines.append("\t</bones>")
        lines.append("\t<mesh>")
        lines.append("\t\t<vertices>")
        # The vertices of each surface in turn, and each triangle's corners as vertex ids.
        corners_of = {}
        vid = 0
        for name in self.order:
            ids = {}
            corners_of[name] = []
            for tri in self.surfaces[name]:
                corner_ids = []
                for (p, n, uv, w) in tri:
                    key = (p, n, uv, tuple(w or ()))
                    if name in self.shared and key in ids:
                        corner_ids.append(ids[key])
                        continue
                    ids[key] = vid
                    corner_ids.append(vid)
                    lines.append('\t\t\t<vertex id="%d">' % vid)
                    lines.append('\t\t\t\t<position x="%s" y="%s" z="%s"/>' % tuple(fmt(v) for v in p))
                    lines.append('\t\t\t\t<normal x="%s" y="%s" z="%s"/>' % tuple(fmt(v) for v in n))
                    for bone, value in (w or []):
                        lines.append('\t\t\t\t<weight boneid="%d" value="%s" />' % (bone, fmt(value)))
                    lines.append("\t\t\t</vertex>")
                    vid += 1
                corners_of[name].append(corner_ids)
        lines.append("\t\t</vertices>")
        lines.append("\t\t<polygons>")
        for m, name in enumerate(self.order):
            for tri, corner_ids in zip(self.surfaces[name], corners_of[name]):
                lines.append('\t\t\t<triangle materialid="%d">' % m)
                for (p, n, uv, w), corner in zip(tri, corner_ids):
                    lines.append('\t\t\t\t<index id="%d">' % corner)
                    lines.append('\t\t\t\t\t<uv id="1" u="%s" v="%s">' % (fmt(uv[0]), fmt(uv[1])))
                    lines.append("\t\t\t\t</index>")
                lines.append("\t\t\t</triangle>")
        lines.append("\t\t</polygons>")
        lines.append("\t</mesh>")
        lines.append("</object>")
        return "\n".join(lines) + "\n"


def sphere(mesh, material, centre, radius, rings=10, segments=16, jitter=None, scale=1.0):
    rnd = jitter
    points = {}

    def point(r, s):
        key = (r, s % segments)
        if key not in points:
            theta = math.pi * r / rings
            phi = 2 * math.pi * (s % segments) / segments
            d = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            k = radius * (1.0 + (rnd.uniform(-0.25, 0.25) if rnd and 0 < r < rings else 0.0))
            points[key] = add(centre, mul(d, k))
        return points[key]

    for r in range(rings):
        for s in range(segments):
            a, b, c, d = point(r, s), point(r, s + 1), point(r + 1, s + 1), point(r + 1, s)
            uv = lambda rr, ss: (scale * ss / segments, scale * rr / rings)
            if r > 0:
                mesh.flat(material, a, b, c, (uv(r, s), uv(r, s + 1), uv(r + 1, s + 1)), inside=centre)
            if r < rings - 1:
                mesh.flat(material, a, c, d, (uv(r, s), uv(r + 1, s + 1), uv(r + 1, s)), inside=centre)


# ---- textures ----------------------------------------------------------------------------------

def tga(relative, width, height, pixel):
    """24-bit uncompressed TGA; pixel(x, y) gives (r, g, b), y from the top."""
    data = bytearray()
    data += struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            data += bytes((max(0, min(255, int(b))), max(0, min(255, int(g))), max(0, min(255, int(r)))))
    with open(path(*relative.split("/")), "wb") as f:
        f.write(data)


def noise_texture(relative, size, base, spread, seed):
    rnd = random.Random(seed)
    grid = [[rnd.uniform(-1, 1) for _ in range(size // 8 + 1)] for _ in range(size // 8 + 1)]

    def smooth(x, y):
        gx, gy = x / 8.0, y / 8.0
        ix, iy = int(gx), int(gy)
        fx, fy = gx - ix, gy - iy
        a = grid[iy][ix] * (1 - fx) + grid[iy][ix + 1] * fx
        b = grid[iy + 1][ix] * (1 - fx) + grid[iy + 1][ix + 1] * fx
        return a * (1 - fy) + b * fy

    def pixel(x, y):
        v = smooth(x, y) * spread + rnd.uniform(-spread, spread) * 0.3
        return tuple(c + v for c in base)

    tga(relative, size, size, pixel)


# ---- material and level texts ------------------------------------------------------------------

def material(name, shader, texture, colour, comment, extra=""):
    r, g, b = colour
    write("ini/material/%s.ini" % name,
          "// %s\nshader = %s\ndiffuse_r = %s\ndiffuse_g = %s\ndiffuse_b = %s\nnTexture = 1\n"
          "texture_0_filename = %s\ntexture_0_addressmode = repeat\n%s"
          % (comment, shader, fmt(r), fmt(g), fmt(b), texture, extra))


def instance(name, set_, filename, position, rows=((1, 0, 0), (0, 1, 0), (0, 0, 1)), dynamic=False):
    attrs = ' dynamic="true"' if dynamic else ""
    r = rows
    return ('\t\t<instance name="%s"%s>\n'
            '\t\t\t<objectref set="%s" filename="%s" />\n'
            '\t\t\t<frame time="0">\n'
            '\t\t\t\t<position x="%s" y="%s" z="%s" />\n'
            '\t\t\t\t<rotation _11="%s" _12="%s" _13="%s" _21="%s" _22="%s" _23="%s" _31="%s" _32="%s" _33="%s" />\n'
            '\t\t\t</frame>\n'
            '\t\t</instance>\n') % ((name, attrs, set_, filename) + tuple(fmt(v) for v in position) +
                                    tuple(fmt(v) for row in r for v in row))


def level(relative, instances, comment, cameras=()):
    """A level file: its cameras (camera elements, when given), then its instances."""
    section = "\t<cameras>\n%s\t</cameras>\n" % "".join(cameras) if cameras else ""
    write(relative, '<?xml version="1.0"?>\n<!-- %s -->\n<level version="0.1">\n%s\t<instances>\n%s\t</instances>\n</level>\n'
          % (comment, section, "".join(instances)))


def yaw_rows(angle):
    c, s = math.cos(angle), math.sin(angle)
    return ((c, 0, -s), (0, 1, 0), (s, 0, c))


# ---- Ostrane: the ship and the asteroid field ----------------------------------------------------

def ostrane():
    # One surface: a part of an object that has several would not follow the object. The parts
    # take their colours from the four quarters of one texture.
    ship = Mesh()
    hull, stripe, glow = (0.05, 0.05, 0.45, 0.45), (0.55, 0.05, 0.95, 0.45), (0.05, 0.55, 0.45, 0.95)
    s = 0.5
    # Fuselage: an eight-sided body from the tail (z -1.5) to a pointed nose (z +2.1).
    sides = 8
    rings = [(-3.0 * s, 0.55 * s), (-1.5 * s, 0.7 * s), (1.5 * s, 0.6 * s), (3.0 * s, 0.3 * s)]
    nose = (0.0, 0.0, 4.2 * s)
    def ring_point(z, r, i):
        a = 2 * math.pi * i / sides + math.pi / sides
        return (r * math.cos(a), 0.8 * r * math.sin(a), z)
    ship.uv_area = hull
    for (z0, r0), (z1, r1) in zip(rings, rings[1:]):
        for i in range(sides):
            a, b = ring_point(z0, r0, i), ring_point(z0, r0, i + 1)
            c, d = ring_point(z1, r1, i + 1), ring_point(z1, r1, i)
            ship.quad("ship", a, d, c, b, inside=(0, 0, (z0 + z1) / 2))
    zl, rl = rings[-1]
    for i in range(sides):
        ship.flat("ship", ring_point(zl, rl, i), nose, ring_point(zl, rl, i + 1), inside=(0, 0, zl))
    z0, r0 = rings[0]
    for i in range(sides):
        ship.flat("ship", ring_point(z0, r0, i), ring_point(z0, r0, i + 1), (0, 0, z0), inside=(0, 0, 0))
    # Wings and tail fin.
    ship.box("ship", (0.0, -0.1 * s, -0.6 * s), (3.6 * s, 0.08 * s, 1.1 * s))
    ship.box("ship", (0.0, 0.8 * s, -2.3 * s), (0.07 * s, 0.8 * s, 0.6 * s))
    ship.uv_area = stripe
    ship.box("ship", (3.4 * s, -0.1 * s, -0.6 * s), (0.25 * s, 0.12 * s, 1.3 * s))
    ship.box("ship", (-3.4 * s, -0.1 * s, -0.6 * s), (0.25 * s, 0.12 * s, 1.3 * s))
    # Engines at the back.
    ship.uv_area = glow
    ship.box("ship", (0.0, 0.0, -3.05 * s), (0.35 * s, 0.3 * s, 0.1 * s))
    ship.box("ship", (1.4 * s, -0.1 * s, -1.8 * s), (0.25 * s, 0.2 * s, 0.1 * s))
    ship.box("ship", (-1.4 * s, -0.1 * s, -1.8 * s), (0.25 * s, 0.2 * s, 0.1 * s))
    write("objects/ostrane/anubis.kvo", ship.kvo())

    for name, radius, seed in (("asteroid_small", 12.0, 1), ("asteroid", 35.0, 2), ("asteroid_large", 90.0, 3)):
        rock = Mesh()
        sphere(rock, "rock", (0, 0, 0), radius, rings=6, segments=9, jitter=random.Random(seed), scale=2.0)
        write("objects/ostrane/%s.kvo" % name, rock.kvo())
    planet = Mesh()
    sphere(planet, "planet", (0, 0, 0), 900.0, rings=16, segments=28, scale=4.0)
    write("objects/ostrane/planet.kvo", planet.kvo())
    # The battle cruiser: a long hull along z with a bridge tower and two engine blocks, in the
    # ship's colours.
    cruiser = Mesh()
    cruiser.uv_area = hull
    cruiser.box("ship", (0, 0, 0), (60, 35, 260))
    cruiser.box("ship", (0, 0, 290), (35, 20, 40))
    cruiser.box("ship", (0, 55, -120), (25, 25, 45))
    cruiser.uv_area = stripe
    cruiser.box("ship", (0, 0, 0), (62, 8, 200))
    cruiser.uv_area = glow
    cruiser.box("ship", (35, 0, -265), (20, 20, 8))
    cruiser.box("ship", (-35, 0, -265), (20, 20, 8))
    write("objects/ostrane/cruiser.kvo", cruiser.kvo())

    material("ship", "lit", "ship.tga", (1.0, 1.0, 1.0), "The ship: hull panels, red wing tips, orange engines.")
    material("rock", "lit", "rock.tga", (0.55, 0.5, 0.45), "Asteroids.")
    material("planet", "lit", "planet.tga", (0.45, 0.6, 0.9), "The planet.")

    def ship_texture(x, y):
        if x < 32 and y < 32:
            return (120, 128, 140) if x % 16 in (0, 1) or y % 8 in (0, 1) else (165, 175, 195)
        if y < 32:
            return (200, 45, 35)
        if x < 32:
            return (255, 170, 60)
        return (40, 40, 48)
    tga("textures/ship.tga", 64, 64, ship_texture)
    noise_texture("textures/rock.tga", 64, (150, 140, 130), 60, 7)
    noise_texture("textures/planet.tga", 64, (170, 190, 230), 70, 8)

    # The ship flies along +z; how fast depends on the frame rate (its push grows with the frame
    # time squared): 833 units a second at 60 frames a second, 5000 at 10. The way ahead is laid
    # out in stretches of 50000 units, each with its rocks, a planet and a battle cruiser beside
    # the way (on alternating sides), ten of them: at 10 frames a second the ship crosses them in
    # 100 seconds, at 60 in 10 minutes. The rocks fill a tube wide enough that a turn of the ship
    # still meets them; the first stretch of the way itself is kept clear.
    rnd = random.Random(42)
    items = [instance("anubis Object", "/ostrane", "anubis.kvo", (0, 0, 0))]
    stretch, stretches, rocks = 50000, 10, 400
    for i in range(stretches * rocks):
        kind = rnd.choice(["asteroid_small", "asteroid_small", "asteroid", "asteroid", "asteroid_large"])
        x = rnd.uniform(-2500, 2500)
        y = rnd.uniform(-2500, 2500)
        if abs(x) < 150 and abs(y) < 150:
            x += 300 if x >= 0 else -300
        z = rnd.uniform(-1500, stretch) + stretch * (i // rocks)
        items.append(instance("rock%04d" % i, "/ostrane", kind + ".kvo", (x, y, z), yaw_rows(rnd.uniform(0, 6.28))))
    for n in range(stretches):
        side = 1 if n % 2 else -1
        items.append(instance("planet%02d" % n, "/ostrane", "planet.kvo", (1900 * side, -500, stretch * n + 16000)))
        items.append(instance("cruiser%02d" % n, "/ostrane", "cruiser.kvo", (-700 * side, 250, stretch * n + 32000)))
    level("levels/ostrane.kvl", items, "The space scene: the ship at the origin heading along +z; along its way "
          "asteroids, and every 50000 units a planet and a battle cruiser on either side.")


# ---- the loading test: a level of the third castle game -----------------------------------------

def cylinder(mesh, material, base, radius, height, segments=12, roof=0.0):
    """Upright, with a cone of the given height on top when roof > 0."""
    bx, by, bz = base
    top = by + height
    centre = (bx, by + height / 2, bz)
    for i in range(segments):
        a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
        p0 = (bx + radius * math.cos(a0), by, bz + radius * math.sin(a0))
        p1 = (bx + radius * math.cos(a1), by, bz + radius * math.sin(a1))
        q0, q1 = (p0[0], top, p0[2]), (p1[0], top, p1[2])
        mesh.quad(material, p0, p1, q1, q0, inside=(bx, (by + top) / 2, bz))
        if roof > 0:
            mesh.flat(material, q0, q1, (bx, top + roof, bz), inside=(bx, top, bz))
        else:
            mesh.flat(material, q0, q1, (bx, top, bz), inside=centre)


def figure(mesh, scale, skin, cloth):
    """A standing figure on the origin: legs, body, arms, head."""
    s = scale
    mesh.uv_area = cloth
    mesh.box("castle", (-0.25 * s, 0.45 * s, 0), (0.15 * s, 0.45 * s, 0.15 * s))
    mesh.box("castle", (0.25 * s, 0.45 * s, 0), (0.15 * s, 0.45 * s, 0.15 * s))
    mesh.box("castle", (0, 1.25 * s, 0), (0.45 * s, 0.4 * s, 0.25 * s))
    mesh.uv_area = skin
    mesh.box("castle", (-0.6 * s, 1.2 * s, 0), (0.12 * s, 0.4 * s, 0.12 * s))
    mesh.box("castle", (0.6 * s, 1.2 * s, 0), (0.12 * s, 0.4 * s, 0.12 * s))
    mesh.box("castle", (0, 1.9 * s, 0), (0.22 * s, 0.22 * s, 0.22 * s))


def loading_test():
    # Everything draws with one texture of coloured blocks: grass, stone, roof, giant's skin and
    # cloth, dragon's scales and wings.
    blocks = {
        "grass": (0.02, 0.02, 0.23, 0.23), "stone": (0.27, 0.02, 0.48, 0.23), "roof": (0.52, 0.02, 0.73, 0.23),
        "skin": (0.77, 0.02, 0.98, 0.23), "cloth": (0.02, 0.27, 0.23, 0.48), "scales": (0.27, 0.27, 0.48, 0.48),
        "wing": (0.52, 0.27, 0.73, 0.48), "player": (0.77, 0.27, 0.98, 0.48),
    }
    colours = [[(70, 140, 60), (150, 150, 145), (150, 50, 40), (210, 170, 130)],
               [(70, 80, 150), (60, 130, 70), (180, 200, 90), (220, 200, 60)]]

    def castle_texture(x, y):
        row, column = y // 16, x // 16
        if row > 1:
            return (40, 40, 40)
        r, g, b = colours[row][column]
        shade = 12 if (x // 4 + y // 4) % 2 else -12
        return (r + shade, g + shade, b + shade)
    tga("textures/castle.tga", 64, 64, castle_texture)
    material("castle", "lit", "castle.tga", (1.0, 1.0, 1.0), "Everything of the castle level, by texture block.")

    ground = Mesh()
    ground.uv_area = blocks["grass"]
    ground.box("castle", (0, -0.25, 0), (40, 0.25, 40))
    write("objects/brastel3/ground.kvo", ground.kvo())

    tower = Mesh()
    tower.uv_area = blocks["stone"]
    cylinder(tower, "castle", (0, 0, 0), 1.6, 6.0)
    tower.uv_area = blocks["roof"]
    cylinder(tower, "castle", (0, 6.0, 0), 2.0, 0.3, roof=2.5)
    write("objects/brastel3/tower.kvo", tower.kvo())

    wall = Mesh()
    wall.uv_area = blocks["stone"]
    wall.box("castle", (0, 1.5, 0), (6, 1.5, 0.5))
    for i in range(-5, 6, 2):
        wall.box("castle", (i, 3.3, 0), (0.45, 0.3, 0.55))
    write("objects/brastel3/wall.kvo", wall.kvo())

    giant = Mesh()
    figure(giant, 1.6, blocks["skin"], blocks["cloth"])
    write("objects/brastel3/giant.kvo", giant.kvo(script="cBrastel3GiantScript"))

    player = Mesh()
    figure(player, 0.9, blocks["skin"], blocks["player"])
    write("objects/brastel3/player.kvo", player.kvo(script="brastel3PlayerControlScript"))

    dragon = Mesh()
    dragon.uv_area = blocks["scales"]
    dragon.box("castle", (0, 0, 0), (0.4, 0.35, 1.4))
    dragon.box("castle", (0, 0.3, 1.6), (0.3, 0.3, 0.4))
    dragon.box("castle", (0, 0.1, -2.0), (0.15, 0.12, 0.8))
    dragon.uv_area = blocks["wing"]
    dragon.flat("castle", (0.4, 0.1, 0.8), (3.0, 0.3, -0.4), (0.4, 0.1, -0.8))
    dragon.flat("castle", (0.4, 0.1, 0.8), (0.4, 0.1, -0.8), (3.0, 0.3, -0.4))
    dragon.flat("castle", (-0.4, 0.1, 0.8), (-3.0, 0.3, -0.4), (-0.4, 0.1, -0.8))
    dragon.flat("castle", (-0.4, 0.1, 0.8), (-0.4, 0.1, -0.8), (-3.0, 0.3, -0.4))
    write("objects/brastel3/dragon.kvo", dragon.kvo(script="brastel3DragonScript"))

    y = -3.0
    sky_dome("objects/brastel3/sky.kvo", 900.0)
    items = [instance("sky", "/brastel3", "sky.kvo", (0, y, 20)),
             instance("ground", "/brastel3", "ground.kvo", (0, y, 20)),
             instance("wall", "/brastel3", "wall.kvo", (0, y, 30)),
             instance("tower_left", "/brastel3", "tower.kvo", (-7, y, 30)),
             instance("tower_right", "/brastel3", "tower.kvo", (7, y, 30)),
             instance("player", "/brastel3", "player.kvo", (0, y, 6), yaw_rows(math.pi))]
    for i, (x, z, a) in enumerate([(-5, 14, 0.4), (4, 18, -0.6), (-1, 22, 3.0)]):
        items.append(instance("giant%d" % i, "/brastel3", "giant.kvo", (x, y, z), yaw_rows(a)))
    for i, (x, h, z, a) in enumerate([(-8, 7, 22, 0.9), (6, 9, 26, -1.2)]):
        items.append(instance("dragon%d" % i, "/brastel3", "dragon.kvo", (x, y + h, z), yaw_rows(a)))
    write("levels/level0.kvl",
          '<?xml version="1.0"?>\n<!-- A level of the third castle game: a walled castle, giants, dragons and the '
          'player on the grass. -->\n<level version="0.1">\n\t<properties>\n'
          '\t\t<property key="script" value="brastel3GameScript" />\n'
          '\t\t<property key="levelTime" value="600" />\n\t</properties>\n\t<instances>\n%s'
          '\t</instances>\n</level>\n' % "".join(items))
    write("ini/monster/giant.ini", "// The giants' settings, which the third castle game's giant script reads.\n"
          "speed = 20\nradius = 10\n")
    write("ini/monster/green_dragon.ini", "// The dragons' settings, which the third castle game's dragon script reads.\n"
          "speed = 4\nradius = 1\nhomingEnabled = 0\n")


# ---- Solwind2 and Vosk: the level, the car, the effects -------------------------------------------

def wedge(mesh, material, x0, x1, z0, z1, height):
    """A ramp rising along +x from the ground at x0 to the height at x1."""
    inside = (x0 + (x1 - x0) * 0.7, height * 0.3, (z0 + z1) / 2)
    a, b = (x0, 0, z0), (x0, 0, z1)
    c, d = (x1, height, z1), (x1, height, z0)
    e, f = (x1, 0, z1), (x1, 0, z0)
    mesh.quad(material, a, b, c, d, scale=4, inside=inside)      # the slope
    mesh.quad(material, d, c, e, f, scale=2, inside=inside)      # the back
    mesh.flat(material, a, d, f, inside=inside)                  # the sides
    mesh.flat(material, b, e, c, inside=inside)
    mesh.quad(material, a, f, e, b, inside=inside)               # the bottom


def sky_dome(relative, radius):
    """A sky seen from inside: its faces turn inwards. It closes below the horizon too (where the
    sky shader gives the horizon's colour): from a camera high above the ground, the view past the
    ground's edge reaches under the dome's rim, which an open dome would leave unpainted."""
    sky = Mesh()
    rings, segments = 8, 16
    def p(r, i):
        theta = 0.5 * math.pi * r / rings
        phi = 2 * math.pi * i / segments
        return (radius * math.sin(theta) * math.cos(phi), radius * math.cos(theta) - radius * 0.1,
                radius * math.sin(theta) * math.sin(phi))
    centre = (0.0, -radius * 0.1, 0.0)
    for r in range(2 * rings):
        for i in range(segments):
            a, b, c, d = p(r, i), p(r, i + 1), p(r + 1, i + 1), p(r + 1, i)
            if r > 0:
                sky.flat("sky", a, b, c, towards=centre)
            if r < 2 * rings - 1:
                sky.flat("sky", a, c, d, towards=centre)
    write(relative, sky.kvo())


def level_01():
    blocks = {"grass": (0.02, 0.02, 0.23, 0.23), "concrete": (0.27, 0.02, 0.48, 0.23),
              "brick": (0.52, 0.02, 0.73, 0.23), "stripes": (0.77, 0.02, 0.98, 0.23),
              "wood": (0.02, 0.27, 0.23, 0.48), "stone": (0.27, 0.27, 0.48, 0.48)}
    colours = [[(80, 135, 70), (160, 160, 158), (150, 70, 55), (230, 200, 40)],
               [(140, 100, 60), (120, 120, 125), (90, 90, 90), (90, 90, 90)]]

    def arena_texture(x, y):
        row, column = y // 16, x // 16
        if row > 1:
            return (60, 60, 60)
        if (row, column) == (0, 3):
            return (230, 200, 40) if (x + y) // 4 % 2 else (40, 40, 40)
        r, g, b = colours[row][column]
        shade = 10 if (x // 2 + y // 2) % 3 == 0 else -5
        if (row, column) == (0, 2) and (y % 4 == 0 or (x + (y // 4) * 4) % 8 == 0):
            shade = 40
        return (r + shade, g + shade, b + shade)
    tga("textures/arena.tga", 64, 64, arena_texture)
    material("arena", "lit", "arena.tga", (1.0, 1.0, 1.0), "The test level, by texture block.")

    def part(name, build):
        mesh = Mesh()
        build(mesh)
        write("objects/level_01/%s.kvo" % name, mesh.kvo())

    def ground(m):
        m.uv_area = blocks["grass"]
        m.box("arena", (0, -0.5, -30), (70, 0.5, 80), scale=1)
        # A concrete track around the middle.
        m.uv_area = blocks["concrete"]
        m.box("arena", (0, 0.005, 10), (40, 0.01, 6))
    part("ground", ground)

    def walls(m):
        m.uv_area = blocks["brick"]
        for centre, half in (((0, 1.5, 50), (70, 1.5, 0.5)), ((0, 1.5, -110), (70, 1.5, 0.5)),
                             ((70, 1.5, -30), (0.5, 1.5, 80)), ((-70, 1.5, -30), (0.5, 1.5, 80))):
            m.box("arena", centre, half)
    part("walls", walls)

    def ramp(m):
        # Beside the track, not across it: a car driven off the start at speed must be able to
        # turn anywhere along the track without running onto the plateau's sides.
        m.uv_area = blocks["stripes"]
        wedge(m, "arena", 0, 12, -14, -6, 2.5)
        m.uv_area = blocks["concrete"]
        m.box("arena", (15, 1.25, -10), (3, 1.25, 4))
    part("ramp", ramp)

    def blocks_for_walking(m):
        # Near where the character starts: a low block to jump, a block of 2 to climb, a wall.
        m.uv_area = blocks["wood"]
        m.box("arena", (6.2, 0.25, -58), (3, 0.25, 1))
        m.uv_area = blocks["stone"]
        m.box("arena", (14, 1.0, -66), (1.5, 1.0, 4))
        m.uv_area = blocks["brick"]
        m.box("arena", (6.2, 2.0, -76), (6, 2.0, 0.5))
    part("blocks", blocks_for_walking)

    def cones(m):
        # Markers along the track's right edge. They have no physics body: a fixed spike of 0.85 m
        # under a wheel put a car turning sharply to the right on its side.
        m.uv_area = blocks["stripes"]
        for i in range(5):
            cylinder(m, "arena", (25 + 4 * i, 0, 4), 0.3, 0.05, segments=8, roof=0.8)
    part("cones", cones)

    sky_dome("objects/level_01/sky.kvo", 900.0)
    write("ini/material/sky.ini", "// The sky: a gradient from the horizon up, drawn behind everything.\n"
          "shader = sky\nnTexture = 0\n")
    items = [instance("sky", "/level_01", "sky.kvo", (0, 0, -30))]
    for name in ("ground", "walls", "ramp", "blocks", "cones"):
        items.append(instance(name, "/level_01", name + ".kvo", (0, 0, 0)))
        # The same shapes as the physics world's static bodies (the cones are drawn only).
        if name != "cones":
            items.append(instance("coll_" + name + ("_ground" if name == "ground" else ""), "/level_01",
                                  name + ".kvo", (0, 0, 0)))
    items.append('\t\t<instance name="car_start">\n\t\t\t<frame time="0">\n'
                 '\t\t\t\t<position x="-30" y="0.5" z="10" />\n'
                 '\t\t\t\t<rotation _11="1" _12="0" _13="0" _21="0" _22="1" _23="0" _31="0" _32="0" _33="1" />\n'
                 '\t\t\t</frame>\n\t\t</instance>\n')
    level("levels/level_01.kvl", items, "The test level of the car and the character: ground with a track, walls "
          "around, a ramp, cones, and blocks to jump on and climb. coll_ instances are the physics bodies.")
    write("ini/level_01.ini", "// The test level's look: a light fog, glow on bright parts, a slight colour grade.\n"
          "fog_color_r = 0.7\nfog_color_g = 0.78\nfog_color_b = 0.88\n"
          "object_fog_start = 60\nobject_fog_distance = 120\n"
          "bloom_max = 1\nbloom_min = 0.55\nbloom_factor = 0.5\n"
          "colorcorrect_factor = 0.5\ncolor_factor = 1\n"
          "shadowHardness = 0.5\n")
    write("ini/camera_follow.ini", "// The follow camera of the car: close behind, little lag.\n"
          "disp_x = 0\ndisp_y = 0.3\ndisp_z = -1\nlag = 4\nturn = 9\n")


def car():
    paint, glass, lamp, dark = (0.02, 0.02, 0.23, 0.23), (0.27, 0.02, 0.48, 0.23), (0.52, 0.02, 0.73, 0.23), \
        (0.77, 0.02, 0.98, 0.23)
    tyre, rim = (0.02, 0.27, 0.48, 0.48), (0.52, 0.27, 0.98, 0.48)

    def car_texture(x, y):
        row, column = y // 16, x // 16
        if row == 0:
            return [(200, 30, 30), (60, 90, 130), (255, 240, 150), (30, 30, 30)][column]
        if row == 1:
            if column < 2:
                return (25, 25, 25) if x % 4 else (60, 60, 60)
            return (190, 190, 200) if (x // 3) % 2 else (120, 120, 130)
        return (50, 50, 50)
    tga("textures/car.tga", 64, 64, car_texture)
    material("car", "lit", "car.tga", (1.0, 1.0, 1.0), "The test car: paint, glass, lamps and tyres.")

    body = Mesh()
    # Forward is +x, up +y, left +z; the origin at the wheel hubs.
    body.uv_area = paint
    body.box("car", (0, 0.25, 0), (1.9, 0.3, 0.85))
    body.box("car", (-0.4, 0.72, 0), (1.0, 0.17, 0.75))
    body.uv_area = glass
    body.box("car", (-0.4, 0.72, 0), (1.02, 0.12, 0.7))
    body.uv_area = lamp
    body.box("car", (1.9, 0.3, 0.55), (0.03, 0.08, 0.18))
    body.box("car", (1.9, 0.3, -0.55), (0.03, 0.08, 0.18))
    body.uv_area = dark
    body.box("car", (0, -0.02, 0), (1.7, 0.04, 0.8))
    write("objects/cars/solwind/car_Solwind.kvo", body.kvo())
    hull = Mesh()
    hull.box("car", (0, 0.35, 0), (1.9, 0.4, 0.85))
    write("objects/cars/solwind/car_Solwind_coll.kvo", hull.kvo())

    for side in ("left", "right"):
        wheel = Mesh()
        segments = 14
        r, w = 0.35, 0.13
        for i in range(segments):
            a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
            p = lambda a, z: (r * math.cos(a), r * math.sin(a), z)
            wheel.uv_area = tyre
            wheel.quad("car", p(a0, -w), p(a1, -w), p(a1, w), p(a0, w), inside=(0, 0, 0))
            wheel.uv_area = rim if i % 2 else dark
            for z in (-w, w):
                wheel.flat("car", p(a0, z), p(a1, z), (0, 0, z), inside=(0, 0, 0))
        write("objects/cars/wheels/std_%s.kvo" % side, wheel.kvo())


def effects():
    # Soft round puffs and a dark streak, each a TGA picture with alpha inside a kvt file.
    def tga_alpha(relative, size, pixel):
        data = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 32, 0x28))
        for y in range(size):
            for x in range(size):
                r, g, b, a = pixel(x, y)
                data += bytes((b, g, r, a))
        with open(path(*relative.split("/")), "wb") as f:
            f.write(data)

    def puff(x, y):
        d = math.hypot(x - 15.5, y - 15.5) / 16.0
        return (255, 255, 255, int(255 * max(0.0, 1.0 - d) ** 1.5))
    tga_alpha("textures/cars/common/smoke.kvt", 32, puff)
    tga_alpha("textures/cars/common/feknyom.kvt", 32, lambda x, y: (255, 255, 255, 200 if 4 <= x < 28 else 60))

    # The colour grade: 16 slices of 16 x 16 (red across, green down, blue by slice), slightly
    # warm. The file's rows run from the last to the first, as volume strips are stored, and each
    # texel is written red first: the renderer turns a volume texel's bytes round.
    n = 16
    rows = []
    for s in range(n):
        for g in range(n):
            row = []
            for r in range(n):
                rgb = (r / 15.0, g / 15.0, s / 15.0)
                warm = (min(1.0, rgb[0] * 1.06 + 0.02), rgb[1], rgb[2] * 0.92)
                row.append(tuple(int(c * 255 + 0.5) for c in warm))
            rows.append(row)
    data = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, n, n * n, 24, 0))
    for row in reversed(rows):
        for (r, g, b) in row:
            data += bytes((r, g, b))
    with open(path("3d.tga"), "wb") as f:
        f.write(data)
    # Sound/sound.xml, the cue file the modules start the sound system on, comes from
    # tools/make-sounds.py with every game's cue files.


# ---- Vosk: the skinned character and its weapon ---------------------------------------------------

# The animations as ranges of the bones' timeline (seconds), each with the speed its root's z
# keys run at (units per second: the character's speed while it plays). Three key steps lie
# between two ranges, so that turning one range's root keys into root motion leaves the next
# range's keys alone. The run's keys go on one step past its end at its speed: a run that starts
# without looping holds its last frame, and that frame's rate is the step after it.
ANIMATIONS = [("idle", 0.0, 0.8, 0.0), ("idle-to-run", 1.1, 1.6, 1.5), ("run-start", 1.9, 2.4, 3.0),
              ("move-forward", 2.7, 3.6, 4.5), ("move-backward", 3.9, 4.6, 2.0), ("jump", 4.9, 5.8, 5.0),
              ("climb", 6.1, 7.0, 3.0), ("kneel", 7.3, 7.8, 0.6), ("on-kneel", 8.1, 8.8, 0.0)]


def vosk():
    tga("textures/figure.tga", 64, 64, lambda x, y: [[(60, 80, 150), (210, 170, 130)], [(90, 60, 40), (190, 190, 200)]]
        [y // 32][x // 32])
    material("figure", "skinned", "figure.tga", (1.0, 1.0, 1.0), "The character: clothes, skin, boots, steel.")
    material("steel", "lit", "figure.tga", (1.0, 1.0, 1.0), "The character's weapon.")
    cloth, skin, boots, steel = (0.05, 0.05, 0.45, 0.45), (0.55, 0.05, 0.95, 0.45), (0.05, 0.55, 0.45, 0.95), \
        (0.55, 0.55, 0.95, 0.95)

    # Bones: the place relative to the parent in the rest pose, and the parent.
    bones = [("root", (0.0, 0.95, 0.0), None), ("spine", (0.0, 0.3, 0.0), 0), ("head", (0.0, 0.5, 0.0), 1),
             ("larm", (0.32, 0.35, 0.0), 1), ("rarm", (-0.32, 0.35, 0.0), 1), ("rhd", (0.0, -0.6, 0.0), 4),
             ("lleg", (0.13, -0.05, 0.0), 0), ("rleg", (-0.13, -0.05, 0.0), 0)]
    times = [round(0.1 * i, 1) for i in range(101)]

    def root_z(t):
        z = 0.0
        for name, start, end, speed in ANIMATIONS:
            if name == "move-forward":
                end += 0.1
            if t > start:
                z += speed * (min(t, end) - start)
        return z

    def swing(t, phase):
        # Arms and legs swing through a stride every two seconds of the timeline.
        return 0.5 * math.sin(math.pi * t + phase)

    def channels(index):
        name, (px, py, pz), parent = bones[index]
        keys = {"positionx": [px] * len(times), "positiony": [py] * len(times), "positionz": [pz] * len(times),
                "rotationx": [0.0] * len(times), "rotationy": [0.0] * len(times), "rotationz": [0.0] * len(times)}
        if name == "root":
            keys["positionz"] = [root_z(t) for t in times]
        phases = {"lleg": 0.0, "rleg": math.pi, "larm": math.pi, "rarm": 0.0}
        if name in phases:
            keys["rotationx"] = [swing(t, phases[name]) for t in times]
        return keys

    def bone_text(index, depth):
        pad = "\t" * depth
        name = bones[index][0]
        lines = ['%s<bone id="%d" name="%s">' % (pad, index, name)]
        for channel, values in channels(index).items():
            lines.append("%s\t<%s>" % (pad, channel))
            for t, v in zip(times, values):
                lines.append('%s\t\t<key time="%s" value="%s" />' % (pad, fmt(t), fmt(v)))
            lines.append("%s\t</%s>" % (pad, channel))
        for child, (_, _, parent) in enumerate(bones):
            if parent == index:
                lines.extend(bone_text(child, depth + 1))
        lines.append("%s</bone>" % pad)
        return lines

    # Where each bone stands in the rest pose, in the model's space.
    def model_position(index):
        _, (x, y, z), parent = bones[index]
        if parent is None:
            return (x, y, z)
        px, py, pz = model_position(parent)
        return (px + x, py + y, pz + z)

    figure = Mesh()
    figure.bones = bone_text(0, 2)

    def part(bone, centre, half, area):
        figure.uv_area = area
        figure.box("figure", centre, half, weights=[(bone, 1.0)])

    hx, hy, hz = model_position(0)
    part(0, (hx, hy, hz), (0.2, 0.12, 0.13), cloth)                       # hips
    sx, sy, sz = model_position(1)
    part(1, (sx, sy + 0.15, sz), (0.24, 0.28, 0.15), cloth)               # chest
    x, y, z = model_position(2)
    part(2, (x, y + 0.08, z), (0.13, 0.15, 0.13), skin)                   # head
    for arm in (3, 4):
        x, y, z = model_position(arm)
        part(arm, (x, y - 0.28, z), (0.07, 0.3, 0.07), cloth)            # arms
    x, y, z = model_position(5)
    part(5, (x, y, z), (0.06, 0.06, 0.06), skin)                          # the right hand
    for leg in (6, 7):
        x, y, z = model_position(leg)
        part(leg, (x, y - 0.4, z), (0.09, 0.4, 0.09), cloth)             # legs
        part(leg, (x, 0.06, z + 0.04), (0.1, 0.06, 0.15), boots)         # boots
    write("objects/vosk/character.kvo", figure.kvo())

    fps = 10
    lines = ["// The character's animations, frames at %d a second on the bones' timeline." % fps,
             "nanim = %d" % len(ANIMATIONS), "fps = %d" % fps]
    for i, (name, start, end, _) in enumerate(ANIMATIONS):
        lines += ["anim_%d_name = %s" % (i, name), "anim_%d_start = %d" % (i, round(start * fps)),
                  "anim_%d_end = %d" % (i, round(end * fps))]
    write("ini/anim_character.ini", "\n".join(lines) + "\n")

    sword = Mesh()
    sword.uv_area = steel
    sword.box("steel", (0.0, -0.05, 0.35), (0.025, 0.04, 0.45))            # blade, held forward
    sword.uv_area = boots
    sword.box("steel", (0.0, -0.05, -0.05), (0.12, 0.03, 0.03))            # guard
    write("objects/vosk/weapon.kvo", sword.kvo())


if __name__ == "__main__":
    ostrane()
    loading_test()
    level_01()
    car()
    effects()
    vosk()
