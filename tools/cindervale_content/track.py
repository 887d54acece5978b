"""The racing game's closed sample track, "levels/oval_01.kvl": a ring road on a grass field
with barriers on both sides (their physics twins beside them as "_coll" objects), the "ai_path"
graph of map points around the ring, the start line, the race midpoint, two checkpoints, five
start points facing the race direction (counter-clockwise seen from above) and the "carcamera".

The car's axes, as the physics car has them: x forward, y up, z to the left.

Run by tools/cindervale-content.py (write(root)), or on its own:

    python3 tools/cindervale_content/track.py
"""

import importlib.util
import math
import os

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.normpath(os.path.join(TOOLS, "..", "data", "cindervale"))


def _writers():
    spec = importlib.util.spec_from_file_location("cindervale_track_writers", os.path.join(TOOLS, "make-module-content.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


W = _writers()

RADIUS = 60.0
ROAD_HALF_WIDTH = 7.0
SEGMENTS = 48
MAP_POINTS = 24
BARRIER_SEGMENTS = 24


def on_ring(angle, radius=RADIUS, y=0.0):
    return (radius * math.cos(angle), y, -radius * math.sin(angle))


def race_rows(angle):
    """The axes of a car driving along the ring at the angle: forward, up, forward x up."""
    forward = (-math.sin(angle), 0.0, -math.cos(angle))
    up = (0.0, 1.0, 0.0)
    return (forward, up, W.cross(forward, up))


def locator(name, position, rows=((1, 0, 0), (0, 1, 0), (0, 0, 1))):
    return ('\t\t<instance name="%s">\n\t\t\t<frame time="0">\n'
            '\t\t\t\t<position x="%s" y="%s" z="%s" />\n'
            '\t\t\t\t<rotation _11="%s" _12="%s" _13="%s" _21="%s" _22="%s" _23="%s" _31="%s" _32="%s" _33="%s" />\n'
            '\t\t\t</frame>\n\t\t</instance>\n') % ((name,) + tuple(W.fmt(v) for v in position) +
                                                    tuple(W.fmt(v) for row in rows for v in row))


def textures():
    def track_texture(x, y):
        row, column = y // 32, x // 32
        if row == 0 and column == 0:  # asphalt
            return (70 + (x * 7 + y * 13) % 9, 70 + (x * 7 + y * 13) % 9, 74 + (x * 5 + y * 3) % 7)
        if row == 0 and column == 1:  # grass
            return (60 + (x * 3 + y * 11) % 15, 120 + (x * 5 + y * 7) % 20, 50)
        if row == 1 and column == 0:  # barrier: red and white blocks
            return (220, 40, 30) if (x // 8 + y // 8) % 2 else (235, 235, 235)
        return (240, 240, 240) if (x // 4) % 2 else (30, 30, 30)  # start line chequers
    W.tga("textures/oval_01.tga", 64, 64, track_texture)
    W.material("oval_01", "complex_detail", "oval_01.tga", (1.0, 1.0, 1.0), "The sample track: asphalt, grass, barriers, start line.")


ASPHALT = (0.02, 0.02, 0.48, 0.48)
GRASS = (0.52, 0.02, 0.98, 0.48)
BARRIER = (0.02, 0.52, 0.48, 0.98)
CHEQUERS = (0.52, 0.52, 0.98, 0.98)


def road():
    mesh = W.Mesh()
    mesh.uv_area = ASPHALT
    for i in range(SEGMENTS):
        a0, a1 = 2 * math.pi * i / SEGMENTS, 2 * math.pi * (i + 1) / SEGMENTS
        inner0, inner1 = on_ring(a0, RADIUS - ROAD_HALF_WIDTH), on_ring(a1, RADIUS - ROAD_HALF_WIDTH)
        outer0, outer1 = on_ring(a0, RADIUS + ROAD_HALF_WIDTH), on_ring(a1, RADIUS + ROAD_HALF_WIDTH)
        mesh.quad("oval_01", inner0, outer0, outer1, inner1, inside=(0, -1, 0))
    # The start line, a strip across the road at angle 0, a little above the asphalt.
    mesh.uv_area = CHEQUERS
    y = 0.01
    mesh.quad("oval_01", (RADIUS - ROAD_HALF_WIDTH, y, 0.6), (RADIUS + ROAD_HALF_WIDTH, y, 0.6),
              (RADIUS + ROAD_HALF_WIDTH, y, -0.6), (RADIUS - ROAD_HALF_WIDTH, y, -0.6), inside=(RADIUS, -1, 0))
    return mesh


def ground():
    mesh = W.Mesh()
    mesh.uv_area = GRASS
    mesh.box("oval_01", (0, -0.52, 0), (150, 0.5, 150), scale=1)
    return mesh


def barriers():
    mesh = W.Mesh()
    mesh.uv_area = BARRIER
    for radius in (RADIUS - ROAD_HALF_WIDTH - 1.0, RADIUS + ROAD_HALF_WIDTH + 1.0):
        length = 2 * math.pi * radius / BARRIER_SEGMENTS
        for i in range(BARRIER_SEGMENTS):
            a = 2 * math.pi * (i + 0.5) / BARRIER_SEGMENTS
            centre = on_ring(a, radius, 0.5)
            forward, up, side = race_rows(a)
            half = (length * 0.5, 0.5, 0.3)
            corners = []
            for sx in (-1, 1):
                for sy in (-1, 1):
                    for sz in (-1, 1):
                        corners.append(W.add(centre, W.add(W.mul(forward, sx * half[0]),
                                                           W.add(W.mul(up, sy * half[1]), W.mul(side, sz * half[2])))))
            for f in ((0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)):
                mesh.quad("oval_01", *(corners[k] for k in f), inside=centre)
    return mesh


def ai_path():
    points = [on_ring(2 * math.pi * i / MAP_POINTS, RADIUS, 0.5) for i in range(MAP_POINTS)]
    lines = ['<?xml version="1.0"?>', '<graph version="0.1">', "\t<points>"]
    for i, p in enumerate(points):
        lines.append('\t\t<point id="%d">' % i)
        lines.append('\t\t\t<position x="%s" y="%s" z="%s" />' % tuple(W.fmt(v) for v in p))
        lines.append("\t\t</point>")
    lines.append("\t</points>")
    lines.append("\t<edges>")
    for i in range(MAP_POINTS):
        lines.append('\t\t<edge start="%d" end="%d" />' % (i, (i + 1) % MAP_POINTS))
    lines.append("\t</edges>")
    lines.append("</graph>")
    W.write("objects/oval_01/ai_path.kvg", "\n".join(lines) + "\n")


def blocker_light():
    """The running light the race puts on road blocks: "/sets/misc_a_lightobjs/blockerlight", an
    amber glow on a small upright quad."""
    W.material("blockerlight", "animflame_noshadow", "misc/blockerlight.tga", (1.0, 1.0, 1.0), "A road block's running light.",
               "renderState = ALPHA_BLEND\n")
    mesh = W.Mesh()
    mesh.quad("blockerlight", (-0.3, -0.3, 0), (0.3, -0.3, 0), (0.3, 0.3, 0), (-0.3, 0.3, 0), inside=(0, 0, 1))
    W.write("objects/sets/misc_a_lightobjs/blockerlight.kvo", mesh.kvo())


SKY_RADIUS = 900.0


def sky():
    """The sky dome over the whole field, seen from inside: light blue at the horizon, deeper
    overhead. Its material's shader is drawn first and without depth, behind everything; the
    dome's rim lies below the ground, so the sky also fills the view past the field's edge."""
    W.tga("textures/oval_01_sky.tga", 4, 64, lambda x, y: (int(70 + 80 * y / 63.0), int(120 + 60 * y / 63.0),
                                                          int(200 + 30 * y / 63.0)))
    W.write("ini/material/oval_01_sky.ini", "// The sample track's sky: deep blue overhead, pale at the horizon.\n"
            "shader = sky\ndiffuse_r = 1\ndiffuse_g = 1\ndiffuse_b = 1\nnTexture = 1\n"
            "texture_0_filename = oval_01_sky.tga\ntexture_0_addressmode = clamp\n")
    mesh = W.Mesh()
    rings, segments = 8, 24

    def point(r, i):
        # Ring 0 is the top; the last ring lies a little below the horizon.
        theta = 0.55 * math.pi * r / rings
        phi = 2 * math.pi * i / segments
        return (SKY_RADIUS * math.sin(theta) * math.cos(phi), SKY_RADIUS * math.cos(theta),
                SKY_RADIUS * math.sin(theta) * math.sin(phi))

    def uv(r, i):
        return (i / float(segments), min(1.0, r / float(rings - 1)))

    for r in range(rings):
        for i in range(segments):
            a, b, c, d = point(r, i), point(r, i + 1), point(r + 1, i + 1), point(r + 1, i)
            if r > 0:
                mesh.flat("oval_01_sky", a, b, c, (uv(r, i), uv(r, i + 1), uv(r + 1, i + 1)), towards=(0, 0, 0))
            mesh.flat("oval_01_sky", a, c, d, (uv(r, i), uv(r + 1, i + 1), uv(r + 1, i)), towards=(0, 0, 0))
    W.write("objects/oval_01/sky.kvo", mesh.kvo())
    return W.instance("sky", "/oval_01", "sky.kvo", (0, 0, 0))


def level():
    textures()
    blocker_light()
    items = [sky()]
    for name, mesh in (("ground", ground()), ("road", road()), ("barriers", barriers())):
        text = mesh.kvo()
        W.write("objects/oval_01/%s.kvo" % name, text)
        # The physics twin: the same shape as the body's collision mesh.
        W.write("objects/oval_01/%s_coll.kvo" % name, text)
        instance_name = name + "_ground" if name in ("ground", "road") else name
        items.append(W.instance(instance_name, "/oval_01", name + ".kvo", (0, 0, 0)))
        # The body the physics knows: ground under the wheels, and the barriers as the sides
        # that the AI drivers' rays look for.
        body_name = "coll_" + (instance_name if name in ("ground", "road") else name + "_side")
        items.append(W.instance(body_name, "/oval_01", name + "_coll.kvo", (0, 0, 0)))
    ai_path()
    items.append('\t\t<instance name="ai_path">\n\t\t\t<graphref set="/oval_01" filename="ai_path.kvg" />\n'
                 '\t\t</instance>\n')
    # The start line's first row points back against the race, as race markers do.
    forward, up, side = race_rows(0.0)
    items.append(locator("startline", on_ring(0.0), (W.mul(forward, -1.0), up, W.mul(side, -1.0))))
    items.append(locator("race_midpoint_01", on_ring(math.pi), race_rows(math.pi)))
    items.append(locator("checkpoint.01", on_ring(math.pi / 2), race_rows(math.pi / 2)))
    items.append(locator("checkpoint.02", on_ring(3 * math.pi / 2), race_rows(3 * math.pi / 2)))
    # Start points behind the line, two abreast, facing the race direction.
    for n in range(1, 6):
        angle = -0.12 * n
        side = race_rows(angle)[2]
        offset = 2.5 if n % 2 else -2.5
        position = W.add(on_ring(angle, RADIUS, 0.6), W.mul(side, offset))
        items.append(locator("startpoint.%d" % n, position, race_rows(angle)))
    behind = on_ring(-0.25, RADIUS, 4.0)
    items.append(locator("carcamera", behind, race_rows(-0.25)))
    W.level("levels/oval_01.kvl", items, "The closed sample track: a ring road of radius 60 on grass with barriers "
            "on both sides, the ai_path ring, the start line at angle 0, start points behind it, and the cut "
            "scene's cameras.", cut_scene_cameras())


# The animated cameras of the cut scene before a race, which the races that want one name.
CUT_SCENE_CAMERAS = ("cutscene_orbit", "cutscene_start")


def animated_camera(name, poses, fov=60.0):
    """A level's animated camera through (time, position, target) poses. The level stores the
    rotation in degrees as the camera reads it (x 90 looks level, less looks down; y rolls; z
    turns the view from +z towards +x) and z mirrored; angles are unwrapped, so the camera turns
    the short way."""
    frames = []
    last_yaw = None
    for time, position, target in poses:
        dx, dy, dz = (target[i] - position[i] for i in range(3))
        yaw = math.degrees(math.atan2(dx, dz))
        if last_yaw is not None:
            yaw += 360.0 * round((last_yaw - yaw) / 360.0)
        last_yaw = yaw
        pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
        frames.append('\t\t\t<frame time="%.3f">\n'
                      '\t\t\t\t<position x="%.3f" y="%.3f" z="%.3f" />\n'
                      '\t\t\t\t<rotation x="%.3f" y="0" z="%.3f" />\n'
                      '\t\t\t</frame>\n' % (time, position[0], position[1], -position[2], 90.0 - pitch, -yaw))
    return '\t\t<camera type="animated" name="%s" fov="%g">\n%s\t\t</camera>\n' % (name, fov, "".join(frames))


def cut_scene_cameras():
    # High round the outside of the ring, looking across it.
    orbit = []
    for step in range(11):
        angle = math.radians(-20.0 + 9.0 * step)
        position = (1.6 * RADIUS * math.cos(angle), 24.0, -1.6 * RADIUS * math.sin(angle))
        target = (0.6 * RADIUS * math.cos(angle + 0.5), 0.0, -0.6 * RADIUS * math.sin(angle + 0.5))
        orbit.append((float(step), position, target))
    # Past the grid from outside the barrier, turning from the cars to the start line and rising.
    start = on_ring(0.0)
    sweep = []
    for step in range(9):
        t = step / 8.0
        position = (start[0] + 20.0, 3.0 + 6.0 * t * t, start[2] + 45.0 - 60.0 * t)
        sweep.append((float(step), position, (start[0] - 2.0, 0.5, start[2] + 22.0 - 22.0 * t)))
    return [animated_camera(CUT_SCENE_CAMERAS[0], orbit), animated_camera(CUT_SCENE_CAMERAS[1], sweep)]


def write(root):
    global ROOT
    ROOT = os.path.normpath(root)
    W.ROOT = ROOT
    level()


if __name__ == "__main__":
    write(ROOT)
