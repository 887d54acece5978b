"""The racing game's closed sample track, "levels/oval_01.kvl": a ring road on a grass field
with barriers on both sides (their physics twins beside them as "_coll" objects), the "ai_path"
graph of map points around the ring, the start line, the race midpoint, two checkpoints, five
start points facing the race direction (counter-clockwise seen from above) and the "carcamera";
and a track of its own for every other map of the campaign ("levels/canyon_01.kvl" and so on,
below), which the first map's races leave to the ring.

The car's axes, as the physics car has them: x forward, y up, z to the left.

Run by tools/cindervale-content.py (write(root)), or on its own:

    python3 tools/cindervale_content/track.py
"""

import collections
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

TRACK_NAME = "oval_01"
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


# The ground lies this far below the road, so that the road stays in front of it in the depth
# buffer as far as a camera sees the track (two centimetres fought it from about 180 m on); the
# grass between the road and the barriers, and under them, lies level with the road.
GROUND_TOP = -0.3
VERGE = 1.7


def road():
    mesh = W.Mesh()
    for i in range(SEGMENTS):
        a0, a1 = 2 * math.pi * i / SEGMENTS, 2 * math.pi * (i + 1) / SEGMENTS
        for (r0, r1), area in (((RADIUS - ROAD_HALF_WIDTH, RADIUS + ROAD_HALF_WIDTH), ASPHALT),
                               ((RADIUS - ROAD_HALF_WIDTH - VERGE, RADIUS - ROAD_HALF_WIDTH), GRASS),
                               ((RADIUS + ROAD_HALF_WIDTH, RADIUS + ROAD_HALF_WIDTH + VERGE), GRASS)):
            mesh.uv_area = area
            mesh.quad("oval_01", on_ring(a0, r0), on_ring(a0, r1), on_ring(a1, r1), on_ring(a1, r0), inside=(0, -1, 0))
    # The start line, a strip across the road at angle 0, a little above the asphalt.
    mesh.uv_area = CHEQUERS
    y = 0.01
    mesh.quad("oval_01", (RADIUS - ROAD_HALF_WIDTH, y, 0.6), (RADIUS + ROAD_HALF_WIDTH, y, 0.6),
              (RADIUS + ROAD_HALF_WIDTH, y, -0.6), (RADIUS - ROAD_HALF_WIDTH, y, -0.6), inside=(RADIUS, -1, 0))
    return mesh


def ground():
    mesh = W.Mesh()
    mesh.uv_area = GRASS
    mesh.box("oval_01", (0, GROUND_TOP - 0.5, 0), (150, 0.5, 150), scale=1)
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
    # The race midpoint and the checkpoints half way between two map points: the progress tracker
    # finds each on the stretch between the points it lies between, and one standing on a map
    # point would lie on no stretch.
    half_step = math.pi / MAP_POINTS
    for name, angle in (("race_midpoint_01", math.pi), ("checkpoint.01", math.pi / 2),
                        ("checkpoint.02", 3 * math.pi / 2)):
        items.append(locator(name, on_ring(angle + half_step), race_rows(angle + half_step)))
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
    courses()



# ---- the campaign maps' courses -----------------------------------------------------------------
#
# Every map of the campaign but the first (whose races run on the ring above) has a course of its
# own: a closed road through the map's landscape, its centre line a chain of arcs (in metres on
# the ground, x and z), the road 14 wide, a barrier 1 high on each side a little off the asphalt,
# all flat. A course level holds what the race reads of a track: the road and the ground under
# the wheels ("_ground" bodies), the barriers as the sides the AI drivers' rays look for
# ("coll_..._side"), the "ai_path" graph along the centre line in the race direction, the start
# line on a gentle arc, the race midpoint, two checkpoints, five start points behind the line,
# the "carcamera" and the cut scene's cameras. A body and its physics twin share one object file.

COURSE_HALF_WIDTH = 7.0
BARRIER_GAP = 0.7
BARRIER_THICKNESS = 0.6
BARRIER_HEIGHT = 1.0
# The map points of the AI path lie this far apart along the centre line.
MAP_POINT_SPACING = 14.0
# A mesh ring is set down where the road has turned this much since the last one, or come this far.
MESH_TURN = math.radians(7.0)
MESH_LENGTH = 24.0
# The grid: start point n stands this far behind the line, to the left and right by turns.
GRID_STEP = 7.2
GRID_SIDE = 2.5
# The tightest bend the AI drivers take at speed, and the room kept between two parts of a course
# that pass each other (centre line to centre line).
MIN_RADIUS = 40.0
MIN_CLEARANCE = 36.0


# A map's course: its level name, the map's name, its centre line as arcs (radius, degrees turned;
# left turns positive) driven one after the other, the list repeats times round (the race runs in
# their order; the start line stands where the second arc begins, the grid on the first), the
# colours of its asphalt and ground and the barrier's two colours, and what the level file says
# of it.
Course = collections.namedtuple("Course", "name place arcs repeats asphalt ground barrier comment")


# The AI drivers steer by the barriers they see ahead, so no course has a straight: the long
# roads are gentle arcs this way and that, along which a car pushed against a barrier is pushed
# off it again.
COURSES = (
    Course("canyon_01", "canyon", [(200, 12), (200, -12), (45, 180), (80, -30), (80, 30)], 2,
           (86, 84, 86), (176, 98, 58), ((200, 110, 40), (240, 220, 190)),
           "Along the canyon floor and back: a hairpin at each end, an S-bend before each."),
    Course("forest_01", "forest", [(120, 30), (70, 70), (90, -40), (60, 120)], 2,
           (78, 80, 78), (52, 104, 44), ((60, 140, 60), (235, 235, 235)),
           "Sweeping bends through the forest, one of them turning back against the others."),
    Course("city_01", "city", [(200, 10), (200, -10), (50, 90)], 4,
           (70, 70, 74), (120, 120, 126), ((40, 90, 220), (235, 235, 235)),
           "Round a city block: four streets and four square corners."),
    Course("desert_01", "desert", [(250, 10), (250, -10), (55, 120)], 3,
           (92, 88, 84), (206, 176, 112), ((230, 200, 40), (60, 60, 60)),
           "A fast triangle across the sand: three long roads and three wide bends."),
    Course("coast_01", "coast", [(300, 8), (300, -8), (120, 25), (120, -25), (45, 180)], 2,
           (84, 84, 90), (214, 200, 150), ((40, 160, 200), (240, 240, 240)),
           "Along the shore and back: long roads winding with the shore, a tight turn at each end."),
    Course("mountains_01", "mountains", [(150, 20), (50, 80), (50, -80), (50, 80), (45, 80)], 2,
           (80, 80, 84), (120, 128, 110), ((210, 60, 40), (245, 245, 245)),
           "A mountain road of one bend after another, zigzagging up and down the map."),
    Course("airfield_01", "airfield", [(400, 8), (400, -8), (400, 8), (400, -8), (50, 180)], 2,
           (96, 96, 100), (110, 140, 80), ((240, 140, 30), (240, 240, 240)),
           "Along the runway and back by the taxiway, a wide turn at each end: the fastest course of all."),
)
# The course of each campaign map, by map (the first map's races run on the ring).
MAP_TRACKS = (TRACK_NAME,) + tuple(course.name for course in COURSES)


def arc_loop(arcs, repeats, step=0.25):
    """Points along the closed course of the arcs (radius, degrees turned; left turns positive)
    driven one after the other, the whole list repeats times: each round turns the course by
    360 / repeats degrees, so the last round ends where the first began."""
    if abs(sum(degrees for _, degrees in arcs) * repeats - 360.0) > 1e-6:
        raise SystemExit("arcs %s turn %g degrees a round, not %g" % (arcs, sum(d for _, d in arcs), 360.0 / repeats))
    x = z = heading = 0.0
    points = []
    for radius, degrees in arcs * repeats:
        turn = math.radians(degrees)
        side = 1.0 if turn > 0 else -1.0
        # The centre lies to the left of a left turn, to the right of a right one.
        cx, cz = x - math.sin(heading) * radius * side, z + math.cos(heading) * radius * side
        count = max(1, int(abs(turn) * radius / step))
        for k in range(count):
            h = heading + turn * k / count
            points.append((cx + math.sin(h) * radius * side, cz - math.cos(h) * radius * side))
        heading += turn
        x, z = cx + math.sin(heading) * radius * side, cz - math.cos(heading) * radius * side
    return points


class CentreLine:
    """The centre line of a course, sampled every half metre: positions on the ground (y 0),
    the race direction and the left of it at each sample, and the lap's length."""

    STEP = 0.5

    def __init__(self, arcs, repeats):
        curve = arc_loop(arcs, repeats)
        # The course round the middle of its bounds.
        middle = [(min(p[k] for p in curve) + max(p[k] for p in curve)) / 2.0 for k in (0, 1)]
        curve = [(x - middle[0], z - middle[1]) for x, z in curve]
        # Arc lengths along the fine curve, then samples at equal steps.
        lengths = [0.0]
        for i in range(len(curve)):
            a, b = curve[i], curve[(i + 1) % len(curve)]
            lengths.append(lengths[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        self.length = lengths[-1]
        count = int(self.length / self.STEP)
        self.step = self.length / count
        self.xz = []
        j = 0
        for k in range(count):
            s = k * self.step
            while lengths[j + 1] < s:
                j += 1
            a, b = curve[j], curve[(j + 1) % len(curve)]
            f = (s - lengths[j]) / max(1e-9, lengths[j + 1] - lengths[j])
            self.xz.append((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f))
        self.count = count

    def position(self, k, y=0.0):
        x, z = self.xz[k % self.count]
        return (x, y, z)

    def heading(self, k):
        a, b = self.xz[(k - 2) % self.count], self.xz[(k + 2) % self.count]
        return math.atan2(b[1] - a[1], b[0] - a[0])

    def forward(self, k):
        h = self.heading(k)
        return (math.cos(h), 0.0, math.sin(h))

    def rows(self, k):
        """The axes of a car driving the course at sample k: forward, up, left."""
        forward = self.forward(k)
        up = (0.0, 1.0, 0.0)
        return (forward, up, W.cross(forward, up))

    def side(self, k, offset, y=0.0):
        """The point offset to the left of sample k (to the right when negative)."""
        return W.add(self.position(k, y), W.mul(self.rows(k)[2], offset))

    def at(self, distance):
        """The sample nearest the distance along the lap from the first sample."""
        return int(round(distance / self.step)) % self.count

    def turn(self, k):
        """The heading's change from sample k to the next, in radians (left positive)."""
        d = self.heading(k + 1) - self.heading(k)
        return (d + math.pi) % (2 * math.pi) - math.pi

    def tightest_radius(self):
        span = 8
        radius = float("inf")
        for k in range(self.count):
            d = self.heading(k + span) - self.heading(k)
            d = abs((d + math.pi) % (2 * math.pi) - math.pi)
            if d > 0:
                radius = min(radius, span * self.step / d)
        return radius

    def closest_pass(self):
        """The least distance between two samples more than a hundred metres apart along the lap."""
        apart = int(100.0 / self.step)
        stride = 4
        best = float("inf")
        for i in range(0, self.count, stride):
            xi, zi = self.xz[i]
            for j in range(i + apart, i + self.count - apart, stride):
                xj, zj = self.xz[j % self.count]
                best = min(best, math.hypot(xi - xj, zi - zj))
        return best


def course_mesh_samples(line):
    """The samples where the course's meshes set down a ring: where the road has turned by
    MESH_TURN since the last one or has come MESH_LENGTH."""
    samples = [0]
    turned = 0.0
    for k in range(1, line.count):
        turned += line.turn(k - 1)
        if abs(turned) >= MESH_TURN or (k - samples[-1]) * line.step >= MESH_LENGTH:
            samples.append(k)
            turned = 0.0
    if (line.count - samples[-1]) * line.step < MESH_LENGTH * 0.3:
        samples.pop()
    return samples


def stretches(line, samples):
    """Each stretch of the course between two of its meshes' rings: its first and last sample,
    and how far along the lap from the first ring it begins and ends."""
    travelled = 0.0
    for i, k in enumerate(samples):
        n = samples[(i + 1) % len(samples)]
        length = (n - k) % line.count * line.step
        yield k, n, travelled, travelled + length
        travelled += length


class CompactMesh:
    """Triangles by material with their corners' texture coordinates, the vertices a material's
    triangles share written once, so that a course's object files stay small. Written with the
    lines of the module writers' objects, without their indents."""

    def __init__(self):
        self.order = []
        self.surfaces = {}

    def quad(self, material, corners, normals, uvs, facing):
        """Corners a b c d in turn round the face; the face is turned to look along facing."""
        a, b, c = corners[:3]
        if W.dot(W.cross(W.sub(b, a), W.sub(c, a)), facing) < 0:
            order = (0, 3, 2, 1)
            corners, normals, uvs = ([seq[i] for i in order] for seq in (corners, normals, uvs))
        if material not in self.surfaces:
            self.order.append(material)
            self.surfaces[material] = ([], {}, [])
        vertices, ids, triangles = self.surfaces[material]
        corner_ids = []
        for p, n in zip(corners, normals):
            key = (tuple(round(v, 2) for v in p), tuple(round(v, 3) for v in n))
            if key not in ids:
                ids[key] = len(vertices)
                vertices.append(key)
            corner_ids.append(ids[key])
        uvs = [(round(u, 3), round(v, 3)) for u, v in uvs]
        for i, j, k in ((0, 1, 2), (0, 2, 3)):
            triangles.append(((corner_ids[i], uvs[i]), (corner_ids[j], uvs[j]), (corner_ids[k], uvs[k])))

    def kvo(self):
        lines = ['<?xml version="1.0"?>', '<object version="1.0">']
        lines += ['<material id="%d" name="%s" />' % (m, name) for m, name in enumerate(self.order)]
        lines += ["<mesh>", "<vertices>"]
        first = {}
        count = 0
        for name in self.order:
            first[name] = count
            for p, n in self.surfaces[name][0]:
                lines.append('<vertex id="%d">' % count)
                lines.append('<position x="%s" y="%s" z="%s"/>' % tuple(W.fmt(v) for v in p))
                lines.append('<normal x="%s" y="%s" z="%s"/>' % tuple(W.fmt(v) for v in n))
                lines.append("</vertex>")
                count += 1
        lines += ["</vertices>", "<polygons>"]
        for m, name in enumerate(self.order):
            for triangle in self.surfaces[name][2]:
                lines.append('<triangle materialid="%d">' % m)
                for vid, (u, v) in triangle:
                    lines.append('<index id="%d">' % (first[name] + vid))
                    lines.append('<uv id="1" u="%s" v="%s">' % (W.fmt(u), W.fmt(v)))
                    lines.append("</index>")
                lines.append("</triangle>")
        lines += ["</polygons>", "</mesh>", "</object>"]
        return "\n".join(lines) + "\n"


def area_uv(area, u, v):
    u0, v0, u1, v1 = area
    return (u0 + (u1 - u0) * u, v0 + (v1 - v0) * v)


# The road's picture covers the road's width and this much of its length; a barrier's, two
# blocks of this length.
ROAD_TILE = 14.0
BARRIER_TILE = 4.0


def course_textures(course):
    """The course's pictures, each repeated along the course: "<course>_road.tga", asphalt with
    white edge lines and a dashed centre line; "<course>_barrier.tga", blocks of the barrier's
    two colours; "<course>_ground.tga", the ground round the road, every 16 units."""
    asphalt = course.asphalt
    block, other = course.barrier

    def road(x, y):
        if x in (3, 60) or (x in (31, 32) and y < 32):
            return (225, 225, 220)
        d = (x * 7 + y * 13) % 9
        return (asphalt[0] + d, asphalt[1] + d, asphalt[2] + (x * 5 + y * 3) % 7)
    W.tga("textures/%s_road.tga" % course.name, 64, 64, road)
    W.tga("textures/%s_barrier.tga" % course.name, 32, 16, lambda x, y: block if x < 16 else other)
    W.noise_texture("textures/%s_ground.tga" % course.name, 64, course.ground, 14, sum(ord(c) for c in course.name))
    for part, comment in (("road", "the road"), ("barrier", "the barriers"), ("ground", "the ground round the road")):
        W.material("%s_%s" % (course.name, part), "complex_detail", "%s_%s.tga" % (course.name, part),
                   (1.0, 1.0, 1.0), "The %s course: %s." % (course.place, comment))


def course_road(course, line, samples, start):
    """The road, the ground beside it level with it out under the barriers (its picture laid
    as the ground's, by place), and the start line across it (the ring's chequers)."""
    mesh = CompactMesh()
    up = (0.0, 1.0, 0.0)
    verge = COURSE_HALF_WIDTH + BARRIER_GAP + BARRIER_THICKNESS
    for k, n, begin, end in stretches(line, samples):
        v0, v1 = begin / ROAD_TILE, end / ROAD_TILE
        corners = [line.side(k, COURSE_HALF_WIDTH), line.side(k, -COURSE_HALF_WIDTH),
                   line.side(n, -COURSE_HALF_WIDTH), line.side(n, COURSE_HALF_WIDTH)]
        mesh.quad(course.name + "_road", corners, (up,) * 4, ((0, v0), (1, v0), (1, v1), (0, v1)), up)
        for sign in (1.0, -1.0):
            corners = [line.side(k, sign * COURSE_HALF_WIDTH), line.side(k, sign * verge),
                       line.side(n, sign * verge), line.side(n, sign * COURSE_HALF_WIDTH)]
            mesh.quad(course.name + "_ground", corners, (up,) * 4,
                      [(p[0] / GROUND_TILE, p[2] / GROUND_TILE) for p in corners], up)
    forward = line.forward(start)
    y = 0.01
    corners = [W.add(line.side(start, offset, y), W.mul(forward, along))
               for offset, along in ((-COURSE_HALF_WIDTH, -0.6), (COURSE_HALF_WIDTH, -0.6),
                                     (COURSE_HALF_WIDTH, 0.6), (-COURSE_HALF_WIDTH, 0.6))]
    mesh.quad(TRACK_NAME, corners, (up,) * 4, [area_uv(CHEQUERS, u, v) for u, v in ((0, 0), (1, 0), (1, 1), (0, 1))],
              up)
    return mesh


def course_barriers(course, line, samples):
    """Both barriers: the face towards the road and the top (seen from outside, a barrier shows
    its top)."""
    mesh = CompactMesh()
    material = course.name + "_barrier"
    inner = COURSE_HALF_WIDTH + BARRIER_GAP
    outer = inner + BARRIER_THICKNESS
    up = (0.0, 1.0, 0.0)
    for sign in (1.0, -1.0):
        for k, n, begin, end in stretches(line, samples):
            u0, u1 = begin / BARRIER_TILE, end / BARRIER_TILE
            # The face looks back at the road.
            towards = [W.mul(line.rows(s)[2], -sign) for s in (k, n, n, k)]
            face = [line.side(k, sign * inner, 0.0), line.side(n, sign * inner, 0.0),
                    line.side(n, sign * inner, BARRIER_HEIGHT), line.side(k, sign * inner, BARRIER_HEIGHT)]
            mesh.quad(material, face, towards, ((u0, 1), (u1, 1), (u1, 0), (u0, 0)), towards[0])
            top = [face[3], face[2], line.side(n, sign * outer, BARRIER_HEIGHT),
                   line.side(k, sign * outer, BARRIER_HEIGHT)]
            mesh.quad(material, top, (up,) * 4, ((u0, 0), (u1, 0), (u1, 0.2), (u0, 0.2)), up)
    return mesh


# How far the ground reaches from the middle of a course: out to under the sky dome's rim, so
# that the cut scene's high cameras see ground to the horizon.
GROUND_REACH = 850.0


# The ground's picture repeats every this many units, laid by place.
GROUND_TILE = 16.0


def course_ground(course):
    """A slab under the whole course and far round it, its top below the road (GROUND_TOP)."""
    x0 = z0 = -GROUND_REACH
    x1 = z1 = GROUND_REACH
    mesh = CompactMesh()
    top, bottom = GROUND_TOP, GROUND_TOP - 1.0
    tile = GROUND_TILE
    corners = {(sx, sy, sz): (x1 if sx else x0, top if sy else bottom, z1 if sz else z0)
               for sx in (0, 1) for sy in (0, 1) for sz in (0, 1)}
    # The top, seen from above, and the four sides, seen from outside.
    faces = (
        (((0, 1, 0), (0, 1, 1), (1, 1, 1), (1, 1, 0)), (0, 1, 0)),
        (((0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)), (0, 0, -1)),
        (((1, 0, 1), (1, 1, 1), (0, 1, 1), (0, 0, 1)), (0, 0, 1)),
        (((0, 0, 1), (0, 1, 1), (0, 1, 0), (0, 0, 0)), (-1, 0, 0)),
        (((1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1)), (1, 0, 0)),
    )
    for keys, normal in faces:
        points = [corners[key] for key in keys]
        uvs = [((p[0] + p[1]) / tile, (p[2] + p[1]) / tile) for p in points]
        mesh.quad(course.name + "_ground", points, (normal,) * 4, uvs, normal)
    return mesh


def course_map_points(line, start):
    """The samples of the AI path's map points: from the start line on, one every
    MAP_POINT_SPACING along the centre line."""
    n = max(8, int(round(line.length / MAP_POINT_SPACING)))
    return [start + int(round(i * line.count / float(n))) for i in range(n)]


def course_path(course, line, samples):
    """The AI path through the map points, each linked to the next in the race direction."""
    n = len(samples)
    points = [line.position(k, 0.5) for k in samples]
    lines = ['<?xml version="1.0"?>', '<graph version="0.1">', "\t<points>"]
    for i, p in enumerate(points):
        lines.append('\t\t<point id="%d">' % i)
        lines.append('\t\t\t<position x="%s" y="%s" z="%s" />' % tuple(W.fmt(round(v, 2)) for v in p))
        lines.append("\t\t</point>")
    lines += ["\t</points>", "\t<edges>"]
    lines += ['\t\t<edge start="%d" end="%d" />' % (i, (i + 1) % n) for i in range(n)]
    lines += ["\t</edges>", "</graph>"]
    W.write("objects/%s/ai_path.kvg" % course.name, "\n".join(lines) + "\n")


def course_cameras(line, start):
    """The cut scene's two cameras: high round the course, looking across it; and past the grid
    from beside the road, turning from the cars to the start line and rising."""
    xs = [x for x, _ in line.xz]
    zs = [z for _, z in line.xz]
    cx, cz = (min(xs) + max(xs)) / 2.0, (min(zs) + max(zs)) / 2.0
    reach = max(max(xs) - min(xs), max(zs) - min(zs)) / 2.0 + 80.0
    begin = math.atan2(-(line.xz[start][1] - cz), line.xz[start][0] - cx)
    orbit = []
    for step in range(11):
        angle = begin + math.radians(-20.0 + 9.0 * step)
        position = (cx + 0.9 * reach * math.cos(angle), 0.35 * reach, cz - 0.9 * reach * math.sin(angle))
        target = (cx + 0.2 * reach * math.cos(angle + 0.5), 0.0, cz - 0.2 * reach * math.sin(angle + 0.5))
        orbit.append((float(step), position, target))
    forward, _, left = line.rows(start)
    origin = line.position(start)
    sweep = []
    for step in range(9):
        t = step / 8.0
        position = W.add(W.add(origin, W.mul(left, 20.0)), W.mul(forward, -45.0 + 60.0 * t))
        position = (position[0], 3.0 + 6.0 * t * t, position[2])
        target = W.add(W.add(origin, W.mul(left, -2.0)), W.mul(forward, -22.0 + 22.0 * t))
        sweep.append((float(step), position, (target[0], 0.5, target[2])))
    return [animated_camera(CUT_SCENE_CAMERAS[0], orbit), animated_camera(CUT_SCENE_CAMERAS[1], sweep)]


def course_level(course):
    """"levels/<course>.kvl" with its objects, path, textures and materials."""
    line = CentreLine(course.arcs, course.repeats)
    radius, clearance = line.tightest_radius(), line.closest_pass()
    if radius < MIN_RADIUS - 0.5 or clearance < MIN_CLEARANCE:
        raise SystemExit("course %s: tightest bend %.1f (at least %.1f), closest pass %.1f (at least %.1f)"
                         % (course.name, radius, MIN_RADIUS, clearance, MIN_CLEARANCE))
    radius, degrees = course.arcs[0]
    start = line.at(radius * math.radians(abs(degrees)))
    samples = course_mesh_samples(line)
    course_textures(course)
    folder = "/" + course.name
    road = course_road(course, line, samples, start)
    barriers = course_barriers(course, line, samples)
    ground = course_ground(course)
    items = [W.instance("sky", "/" + TRACK_NAME, "sky.kvo", (0, 0, 0))]
    for name, mesh, instance_name, body_name in (("ground", ground, "ground_ground", "coll_ground_ground"),
                                                 ("road", road, "road_ground", "coll_road_ground"),
                                                 ("barriers", barriers, "barriers", "coll_barriers_side")):
        W.write("objects/%s/%s.kvo" % (course.name, name), mesh.kvo())
        items.append(W.instance(instance_name, folder, name + ".kvo", (0, 0, 0)))
        items.append(W.instance(body_name, folder, name + ".kvo", (0, 0, 0)))
    path = course_map_points(line, start)
    course_path(course, line, path)
    items.append('\t\t<instance name="ai_path">\n\t\t\t<graphref set="%s" filename="ai_path.kvg" />\n'
                 '\t\t</instance>\n' % folder)
    forward, up, left = line.rows(start)
    items.append(locator("startline", line.position(start), (W.mul(forward, -1.0), up, W.mul(left, -1.0))))
    # The race midpoint and the checkpoints a quarter, a half and three quarters round, each half
    # way between two map points: the progress tracker finds each on the stretch between the
    # points it lies between, and one standing on a map point would lie on no stretch.
    for name, fraction in (("race_midpoint_01", 0.5), ("checkpoint.01", 0.25), ("checkpoint.02", 0.75)):
        i = int(len(path) * fraction)
        k = (path[i] + path[(i + 1) % len(path)] + (line.count if i + 1 == len(path) else 0)) // 2
        items.append(locator(name, line.position(k), line.rows(k)))
    for n in range(1, 6):
        k = start - line.at(GRID_STEP * n)
        items.append(locator("startpoint.%d" % n, line.side(k, GRID_SIDE if n % 2 else -GRID_SIDE, 0.6), line.rows(k)))
    behind = start - line.at(15.0)
    items.append(locator("carcamera", line.position(behind, 4.0), line.rows(behind)))
    W.level("levels/%s.kvl" % course.name, items,
            "%s %.0f metres a lap, the road %d wide between barriers, the ai_path along its centre line, the "
            "start line, start points behind it, and the cut scene's cameras."
            % (course.comment, line.length, 2 * COURSE_HALF_WIDTH), course_cameras(line, start))


def courses():
    for course in COURSES:
        course_level(course)


if __name__ == "__main__":
    write(ROOT)
