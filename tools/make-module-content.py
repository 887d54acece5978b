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

    def triangle(self, material, corners):
        u0, v0, u1, v1 = self.uv_area
        corners = [(p, n, (u0 + (u1 - u0) * uv[0], v0 + (v1 - v0) * uv[1]), w) for (p, n, uv, w) in corners]
        if material not in self.surfaces:
            self.surfaces[material] = []
            self.order.append(material)
        self.surfaces[material].append(corners)

    def flat(self, material, a, b, c, uvs=((0, 0), (1, 0), (0, 1)), weights=None, inside=None):
        """With a point inside the shape given, the face is turned away from it."""
        n = unit(cross(sub(b, a), sub(c, a)))
        w = list(weights or [None, None, None])
        uvs = list(uvs)
        if inside is not None and dot(n, sub(a, inside)) < 0:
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
        vid = 0
        for name in self.order:
            for tri in self.surfaces[name]:
                for (p, n, uv, w) in tri:
                    lines.append('\t\t\t<vertex id="%d">' % vid)
                    lines.append('\t\t\t\t<position x="%s" y="%s" z="%s"/>' % tuple(fmt(v) for v in p))
                    lines.append('\t\t\t\t<normal x="%s" y="%s" z="%s"/>' % tuple(fmt(v) for v in n))
                    for bone, value in (w or []):
                        lines.append('\t\t\t\t<weight boneid="%d" value="%s" />' % (bone, fmt(value)))
                    lines.append("\t\t\t</vertex>")
                    vid += 1
        lines.append("\t\t</vertices>")
        lines.append("\t\t<polygons>")
        vid = 0
        for m, name in enumerate(self.order):
            for tri in self.surfaces[name]:
                lines.append('\t\t\t<triangle materialid="%d">' % m)
                for (p, n, uv, w) in tri:
                    lines.append('\t\t\t\t<index id="%d">' % vid)
                    lines.append('\t\t\t\t\t<uv id="1" u="%s" v="%s">' % (fmt(uv[0]), fmt(uv[1])))
                    lines.append("\t\t\t\t</index>")
                    vid += 1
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


def level(relative, instances, comment):
    write(relative, '<?xml version="1.0"?>\n<!-- %s -->\n<level version="0.1">\n\t<instances>\n%s\t</instances>\n</level>\n'
          % (comment, "".join(instances)))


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

    rnd = random.Random(42)
    items = [instance("anubis Object", "/ostrane", "anubis.kvo", (0, 0, 0))]
    for i in range(900):
        kind = rnd.choice(["asteroid_small", "asteroid_small", "asteroid", "asteroid", "asteroid_large"])
        x = rnd.uniform(-1500, 1500)
        y = rnd.uniform(-1000, 1000)
        # Keep the first stretch of the ship's path clear.
        if abs(x) < 150 and abs(y) < 150:
            x += 300 if x >= 0 else -300
        z = rnd.uniform(-1500, 60000)
        items.append(instance("rock%03d" % i, "/ostrane", kind + ".kvo", (x, y, z), yaw_rows(rnd.uniform(0, 6.28))))
    items.append(instance("planet", "/ostrane", "planet.kvo", (-2600, -700, 9000)))
    level("levels/ostrane.kvl", items, "The space scene: the ship at the origin heading along +z, asteroids "
          "along its way and a planet to the left.")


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
    items = [instance("ground", "/brastel3", "ground.kvo", (0, y, 20)),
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
          '\t\t<property key="script" value="brastel3GameScript" />\n\t</properties>\n\t<instances>\n%s'
          '\t</instances>\n</level>\n' % "".join(items))
    write("ini/monster/giant.ini", "// The giants' settings, which the third castle game's giant script reads.\n"
          "speed = 20\nradius = 10\n")


if __name__ == "__main__":
    ostrane()
    loading_test()
