"""The racing game's fifteen sample cars, one for every entry of the game's car table: the
makers' shapes are a heavy muscle car (DETROIT), a light hatchback (OKINAWA), a saloon (HESSEN)
and a low sports car (MODENA), each car with its own paints, proportions and handling; the sample
race drives "car_DETROIT_Raptor", "car_OKINAWA_Taro" and "car_MODENA_Primo". Each has a
body of several surfaces (paint, glass, inside, shadow, drafting lines, lamps and their flares),
five paints, a collision hull
("_coll"), its handling in "ini\\cars\\<name without 'car_'>.ini" (keys are the car block's
member names) and shares the two-surface wheels and "ini\\camera_follow.ini".

The car loader finds a body at "objects/cars/<name without 'car_', lower case>/<name>.kvo".
The car's axes: x forward, y up, z to the left; the origin at the wheel hubs' height.

Each surface of a body becomes a part of the car named after its material, and the race finds
the parts by those names: "body", "glass", "_shadow" and "drafting_". The body and the glass
carry their first paint, "custom/<name>_body_01" and "custom/<name>_glass_01"; every car of
a race is drawn with its paint's "custom/<name>_body_<NN>" and "_glass_<NN>" in their place. Each drafting
line is a strip one unit long behind the car, of the materials "custom/drafting_type_1" to
"_3" that the car's paint recolours; the race stretches a line to the drafting distance and
shows it only while the car drafts.

Run by tools/cindervale-content.py (write(root)), or on its own:

    python3 tools/cindervale_content/cars.py
"""

import importlib.util
import math
import os

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.normpath(os.path.join(TOOLS, "..", "data", "cindervale"))


def _writers():
    spec = importlib.util.spec_from_file_location("cindervale_car_writers", os.path.join(TOOLS, "make-module-content.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


W = _writers()

WHEEL_NAME = "sport"

BLUE, RED, YELLOW, WHITE, BLACK = (40, 70, 170), (200, 30, 30), (230, 200, 40), (225, 225, 230), (35, 35, 40)
GREEN, ORANGE, SILVER = (40, 150, 60), (235, 120, 20), (160, 165, 175)

# name: paints 01 to 05, body (half length, half height, half width), cabin (offset x, half
# length, half height), and what sets its handling apart.
CARS = {
    "car_DETROIT_Raptor": {"paints": (BLUE, RED, BLACK, WHITE, YELLOW), "body": (2.3, 0.34, 0.95),
                           "cabin": (-0.3, 1.0, 0.22),
                           "mass": 1500.0, "maxTorque": 1900.0, "wheelRpmMod": 4.4, "maxSpeed": 170.0},
    "car_OKINAWA_Taro": {"paints": (YELLOW, BLUE, GREEN, WHITE, RED), "body": (1.9, 0.36, 0.85),
                         "cabin": (-0.2, 1.05, 0.3),
                         "mass": 1050.0, "maxTorque": 1300.0, "wheelRpmMod": 4.2, "maxSpeed": 160.0},
    "car_MODENA_Primo": {"paints": (RED, BLUE, SILVER, BLACK, ORANGE), "body": (2.2, 0.28, 0.92),
                         "cabin": (-0.1, 0.8, 0.18),
                         "mass": 1250.0, "maxTorque": 1700.0, "wheelRpmMod": 3.9, "maxSpeed": 200.0},
}
PAINTS = 5
# The share of the way the heard rpm moves towards the engine's each frame (half of it at an
# even frame rate): quick enough that a slow frame rate still hears the revs climb.
ENGINE_SOUND_RPM_SMOOTH = 0.3
# The makers' shapes, as variations of the three above.
MAKER_SHAPES = {"DETROIT": "car_DETROIT_Raptor", "OKINAWA": "car_OKINAWA_Taro", "MODENA": "car_MODENA_Primo"}
# The other cars of the table: their first paint, a stretch of the maker's body (length, height)
# and the top speed; paints 02 to 05 come from the common colours.
OTHER_CARS = (
    ("car_DETROIT_Ingenia", (20, 140, 90), (1.05, 0.95), 175.0),
    ("car_DETROIT_Tanius", (120, 40, 140), (0.95, 1.05), 165.0),
    ("car_DETROIT_Belodon", (60, 60, 60), (1.1, 1.0), 185.0),
    ("car_OKINAWA_Raiden", ORANGE, (1.05, 0.95), 170.0),
    ("car_OKINAWA_Junko", (230, 120, 170), (0.95, 1.0), 158.0),
    ("car_OKINAWA_Saburo", (30, 170, 200), (1.1, 0.9), 190.0),
    ("car_HESSEN_Platinum", (200, 205, 215), (1.1, 1.0), 180.0),
    ("car_HESSEN_Silver", SILVER, (1.05, 0.95), 178.0),
    ("car_HESSEN_Rainbow", GREEN, (1.0, 1.05), 182.0),
    ("car_MODENA_Evoluto", WHITE, (1.05, 1.0), 205.0),
    ("car_MODENA_Rapido", (30, 30, 150), (0.95, 0.95), 210.0),
    ("car_MODENA_Lampo", (255, 210, 0), (1.1, 0.9), 215.0),
)
_COMMON = (RED, BLUE, BLACK, WHITE, YELLOW, GREEN)
for _n, (_name, _paint, (_long, _high), _speed) in enumerate(OTHER_CARS):
    _maker = _name.split("_")[1]
    _base = CARS[MAKER_SHAPES.get(_maker, "car_DETROIT_Raptor")]
    _hx, _hy, _hz = _base["body"]
    _cx, _cl, _ch = _base["cabin"]
    # A saloon: the muscle car's length on the hatchback's height, its cabin long and flat.
    if _maker == "HESSEN":
        _hx, _hy, _cl, _ch = 2.25, 0.33, 1.25, 0.2
    _others = [c for c in _COMMON[_n % 6:] + _COMMON[:_n % 6] if c != _paint][:PAINTS - 1]
    CARS[_name] = dict(_base, paints=(_paint,) + tuple(_others), body=(_hx * _long, _hy * _high, _hz),
                       cabin=(_cx, _cl * _long, _ch * _high), maxSpeed=_speed)

# The drafting lines' own colours and those a paint chooses for them.
DRAFTING_TYPES = {"drafting_type_1": (0.8, 0.86, 1.0), "drafting_type_2": (0.6, 0.6, 0.62),
                  "drafting_type_3": (0.9, 0.9, 0.95)}
DRAFTING_COLOURS = {"orange": (1.0, 0.5, 0.1), "gray": (0.6, 0.6, 0.62), "green": (0.3, 0.9, 0.3),
                    "yellow": (1.0, 0.9, 0.2), "violet": (0.6, 0.3, 0.9), "blue": (0.25, 0.45, 1.0),
                    "red": (1.0, 0.15, 0.1), "claret": (0.6, 0.05, 0.2)}

# The chase cameras' offset behind and above the car, before the speed curve's scale (1 at rest,
# a little more as the speed grows), and the point they look at, above the car so that it sits
# in the lower middle of the view. The camera adds its own pull-back at speed (up to 5 units,
# times the curve's scale): a large scale on a small offset would throw it far behind the car.
# The first camera is near, the second (C) high and far. The point stays over the car (no x): the
# camera counts a backward move of that point as the car reversing, so one ahead of it would
# swing the camera round with every change of ends.
CHASE_CAMERAS = ((6.5, 2.8), (10.0, 5.0))
CHASE_VIEW = (0.0, 2.2)
CHASE_SCALE = ((0, 60, 0, 1.0), (100, 66, 300, 1.08), (250, 75, 800, 1.15))
# Looking behind (X): the camera stands this far behind the car's tail and this high, looking
# back along the car, so the view shows the road behind and not the car's own body.
LOOK_BEHIND = (0.6, 1.3)

PAINT = (0.02, 0.02, 0.48, 0.48)


def car_texture(paint):
    def pixel(x, y):
        # Paint with a lighter stripe; the other surfaces have textures of their own.
        if 12 <= y % 32 <= 14:
            return tuple(min(255, c + 60) for c in paint)
        return paint
    return pixel


def material(name, shader, texture, comment):
    """A car surface's material. Its first key is "reflection": the reader takes a key wherever
    its name first occurs, and the shader names of the car passes hold that word."""
    W.write("ini/material/%s.ini" % name,
            "// %s\nreflection = 1\nshader = %s\ndiffuse_r = 1\ndiffuse_g = 1\ndiffuse_b = 1\nnTexture = 1\n"
            "texture_0_filename = %s\ntexture_0_addressmode = repeat\n" % (comment, shader, texture))


def chassis_material():
    """"ini\\physics_material\\chasis.ini" (spelled as the race asks for it): the car bodies slide
    along walls and other cars with little grip and bounce."""
    W.write("ini/physics_material/chasis.ini", "// Car bodies against walls and other cars.\n"
            "dynamicFriction = 0.2\nstaticFriction = 0.3\nrestitution = 0.1\n")


def shared_materials():
    W.tga("textures/car_glass.tga", 16, 16, lambda x, y: (40, 60, 80) if (x + y) % 7 else (120, 150, 180))
    W.tga("textures/car_shadow.tga", 16, 16, lambda x, y: (10, 10, 10))
    W.material("car_shadow", "spotShadow", "car_shadow.tga", (0.3, 0.3, 0.3), "The dark patch under a car.")
    # Bright along the middle, so that a line reads as a streak in any colour.
    W.tga("textures/car_drafting.tga", 32, 8, lambda x, y: (255, 255, 255) if y in (3, 4) else (120, 120, 120))
    for name, colour in list(DRAFTING_TYPES.items()) + [("drafting_" + c, v) for c, v in DRAFTING_COLOURS.items()]:
        W.material("custom/" + name, "draftlines", "car_drafting.tga", colour, "A drafting line: " + name[9:] + ".")
    W.tga("textures/car_lamp.tga", 8, 8, lambda x, y: (255, 245, 190))
    W.material("car_lamp", "complex_detail", "car_lamp.tga", (1.0, 1.0, 1.0), "Head and tail lamps.")
    # The flares: bright in the middle, added onto the picture as far as the car's effects let them.
    W.tga("textures/car_flare.tga", 16, 16,
          lambda x, y: tuple(int(c * max(0.0, 1.0 - math.hypot(x - 7.5, y - 7.5) / 8.0)) for c in (255, 255, 255)))
    for name, colour, comment in (("flare_elso", (1.0, 0.95, 0.75), "The head lights' flare."),
                                  ("flare_fek", (1.0, 0.15, 0.1), "The brake lights' flare."),
                                  ("flare_tolato", (0.9, 0.9, 1.0), "The reversing lights' flare.")):
        W.material(name, "flare", "car_flare.tga", colour, comment)
    W.tga("textures/car_inner.tga", 8, 8, lambda x, y: (45, 42, 40) if (x + y) % 3 else (60, 56, 52))
    W.material("car_inner", "inner", "car_inner.tga", (1.0, 1.0, 1.0), "A car's seats and dashboard.")
    # A locked car in the menu: one dark shape, wheels and inside alike.
    W.tga("textures/car_locked.tga", 8, 8, lambda x, y: (28, 30, 36))
    material("custom/locked_body", "car_reflection", "car_locked.tga", "A locked car's body.")
    material("custom/locked_glass", "glass_reflection", "car_locked.tga", "A locked car's windows.")
    material("locked_wheel", "wheel_reflection", "car_locked.tga", "A locked car's wheels.")
    W.material("locked_inner", "inner", "car_locked.tga", (1.0, 1.0, 1.0), "A locked car's inside.")
    W.tga("textures/wheel.tga", 32, 32,
          lambda x, y: (25, 25, 25) if y < 16 else ((190, 190, 200) if (x // 4) % 2 else (120, 120, 130)))
    material("wheel", "wheel_reflection", "wheel.tga", "Wheels: tyre above, rim below.")


def body_mesh(name, spec):
    material = "custom/%s_body_01" % name
    hx, hy, hz = spec["body"]
    cx, cl, ch = spec["cabin"]
    mesh = W.Mesh()
    mesh.uv_area = PAINT
    mesh.box(material, (0, 0.15 + hy, 0), (hx, hy, hz))
    mesh.box(material, (cx, 0.15 + 2 * hy + ch, 0), (cl, ch, hz * 0.85))
    mesh.uv_area = (0.0, 0.0, 1.0, 1.0)
    # Glass just outside the cabin's sides, front and back.
    mesh.box("custom/%s_glass_01" % name, (cx, 0.15 + 2 * hy + ch, 0), (cl + 0.02, ch * 0.7, hz * 0.86))
    for side in (1, -1):
        mesh.box("car_lamp", (side * (hx + 0.01), 0.15 + hy * 1.2, 0.6 * hz), (0.02, 0.07, 0.15))
        mesh.box("car_lamp", (side * (hx + 0.01), 0.15 + hy * 1.2, -0.6 * hz), (0.02, 0.07, 0.15))
    # The cabin's inside, seen through the glass (the menu shows a locked car's in its own colour).
    mesh.box("car_inner", (cx, 0.15 + 2 * hy + ch * 0.6, 0), (cl * 0.9, ch * 0.55, hz * 0.8))
    # The lights' flares, in front of the lamps: head lights at the front, brake and reversing
    # lights at the back (the car's effects fade them in and out).
    for flare, x, zs in (("flare_elso", hx + 0.04, (0.6, -0.6)), ("flare_fek", -hx - 0.04, (0.6, -0.6)),
                         ("flare_tolato", -hx - 0.04, (0.25, -0.25))):
        mesh.shared.add(flare)
        toward = 1 if x > 0 else -1
        for z in zs:
            y0 = 0.15 + hy * 1.2
            mesh.quad(flare, (x, y0 - 0.12, z - 0.18), (x, y0 - 0.12, z + 0.18), (x, y0 + 0.12, z + 0.18),
                      (x, y0 + 0.12, z - 0.18), inside=(x - toward, y0, z))
    y = -0.3
    mesh.quad("car_shadow", (-hx - 0.2, y, hz + 0.2), (hx + 0.2, y, hz + 0.2), (hx + 0.2, y, -hz - 0.2),
              (-hx - 0.2, y, -hz - 0.2), inside=(0, -5, 0))
    # Five drafting lines, flat strips one unit long from the rear: the outer pair of the first
    # type, the inner pair of the third, the second in the middle.
    for z, kind in ((0.7 * hz, 1), (-0.7 * hz, 1), (0.35 * hz, 3), (-0.35 * hz, 3), (0.0, 2)):
        mesh.quad("custom/drafting_type_%d" % kind, (-hx - 0.1, 0.4, z + 0.05), (-hx - 1.1, 0.4, z + 0.05),
                  (-hx - 1.1, 0.4, z - 0.05), (-hx - 0.1, 0.4, z - 0.05), inside=(0, -5, 0))
    return mesh


def hull_mesh(spec):
    hx, hy, hz = spec["body"]
    mesh = W.Mesh()
    mesh.box("car_shadow", (0, 0.15 + hy + 0.1, 0), (hx, hy + 0.1, hz))
    return mesh


def wheels():
    for side in ("left", "right"):
        wheel = W.Mesh()
        segments, r, w = 16, 0.35, 0.14
        for i in range(segments):
            a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
            p = lambda a, z: (r * math.cos(a), r * math.sin(a), z)
            wheel.uv_area = (0.0, 0.0, 1.0, 0.48)
            wheel.quad("wheel", p(a0, -w), p(a1, -w), p(a1, w), p(a0, w), inside=(0, 0, 0))
            wheel.uv_area = (0.0, 0.52, 1.0, 1.0)
            for z in (-w, w):
                wheel.flat("wheel_rim", p(a0, z), p(a1, z), (0, 0, z), inside=(0, 0, 0))
        W.write("objects/cars/wheels/%s_%s.kvo" % (WHEEL_NAME, side), wheel.kvo())
        # A car chosen in the menu rolls on the wheels named after it ("<car>_wheel"), of
        # materials named after it too: the menu draws a locked car's wheels in its own colour.
        text = wheel.kvo()
        for name in CARS:
            own = text.replace('name="wheel_rim"', 'name="%s_wheel_brakes"' % name).replace(
                'name="wheel"', 'name="%s_wheel"' % name)
            W.write("objects/cars/wheels/%s_wheel_%s.kvo" % (name, side), own)
    material("wheel_rim", "wheel_reflection", "wheel.tga", "Wheel rims.")
    for name in CARS:
        material("%s_wheel" % name, "wheel_reflection", "wheel.tga", "The tyres of %s." % name)
        material("%s_wheel_brakes" % name, "wheel_reflection", "wheel.tga", "The rims and brakes of %s." % name)


def handling(spec):
    """The car block's members, as "key = value" pairs; what all three share, then their own."""
    pairs = [
        ("centreOfMassX", 0.0), ("centreOfMassY", 0.2), ("centreOfMassZ", 0.0),
        ("bodyDimensionX", 2 * spec["body"][0]), ("bodyDimensionY", 0.8), ("bodyDimensionZ", 2 * spec["body"][2]),
        ("bodyLocalPoseX", 0.0), ("bodyLocalPoseY", 0.5), ("bodyLocalPoseZ", 0.0),
        ("wheelMass", 20.0), ("wheelRadius", 0.35), ("wheelbase", 2.6), ("trackFront", 1.5), ("trackRear", 1.5),
        ("damperFront", 2000.0), ("springFront", 35000.0), ("targetValueFront", 0.0), ("suspensionTravelFront", 0.25),
        ("damperRear", 2000.0), ("springRear", 35000.0), ("targetValueRear", 0.0), ("suspensionTravelRear", 0.25),
    ]
    for direction in ("lateral", "longitudal"):
        for axle in ("Front", "Rear"):
            pairs += [("%sExtremumSlip%s" % (direction, axle), 1.0), ("%sExtremumValue%s" % (direction, axle), 1.4),
                      ("%sAsymptoteSlip%s" % (direction, axle), 2.0), ("%sAsymptoteValue%s" % (direction, axle), 1.1),
                      ("%sStiffness%s" % (direction, axle), 1.0)]
    pairs += [
        ("steerSense", 2.0), ("maxSteerAngle", 0.5), ("speedSteerCoeff", 15.0),
        ("maxSpeed", spec["maxSpeed"]), ("aeroCoeff", 2.0), ("maxTorque", spec["maxTorque"]),
        ("maxRpm", 7000.0), ("minRpm", 1000.0), ("upShiftRpm", 6200.0), ("downShiftRpm", 3000.0), ("idleRpm", 1000.0),
        ("nTorquePoints", 3), ("nGears", 6),
        ("gear0", -3.0), ("gear1", 3.0), ("gear2", 2.1), ("gear3", 1.55), ("gear4", 1.2), ("gear5", 1.0),
        ("drive", 2), ("shiftTime", 0.4),
        ("lateralTireFunctionChangingParamFront", 0), ("lateralTireFunctionChangingParamRear", 0),
        ("lateralFrontMultiplier", 1.0), ("lateralRearMultiplier", 1.0),
        ("differentialRatio", 1.0), ("mass", spec["mass"]), ("springmultiplier", 1.0), ("differentialLock", 0.3),
        ("brakeForce", 3000.0), ("handbrakeForce", 4000.0), ("wheelDistribution", 0.6),
        ("brakeDistance", 30.0), ("acceleration", 1.0), ("steerDistance", 12.0),
        ("wheelRpmMod", spec["wheelRpmMod"]), ("rearWheelIsSlip", 0.3), ("frontWheelIsDrift", 0.2),
        ("rearWheelIsDrift", 0.2), ("handBrakeSpeedCoeff", 2.0), ("draftingDistance", 20.0),
        ("lateralStiffnessDividerFront", 1.0), ("longitudalStiffnessDividerFront", 1.0),
        ("lateralStiffnessDividerRear", 1.0), ("longitudalStiffnessDividerRear", 1.0),
        ("torquePoint0X", 0.0), ("torquePoint0Y", 0.7), ("torquePoint1X", 4500.0), ("torquePoint1Y", 1.0),
        ("torquePoint2X", 7100.0), ("torquePoint2Y", 0.8),
        ("nitroTorqueModifier", 0.5), ("nitroGearRatioModifier", 0.0),
        ("startRpm", 4000.0), ("startRpmLimit", 500.0), ("startRpmTorqueMultiplier", 0.5),
    ]
    # The effect block reads the same file: the engine hum's tuning (its rpm share from idle to
    # the top maps onto the cues' rpm change, which sets the pitch) and the wheel slips past
    # which the tyres squeal and smoke (wheelIsSlip) or drift and leave marks (wheelIsDrift).
    # Without them the block keeps zeros: a hum stuck at one pitch, tyres squealing at rest.
    pairs += [
        ("engineSoundRpmMin", 0.0), ("engineSoundRpmMax", 1.0), ("rpmSmooth", ENGINE_SOUND_RPM_SMOOTH),
        ("loadSmooth", 0.05), ("negLoadSmooth", 0.05), ("loadScale", 10.0),
        ("wheelIsSlip", 0.35), ("wheelIsDrift", 0.2),
    ]
    # The car's two chase cameras: the car file's keys replace the camera file's tuning, so they
    # carry the same offsets in the car's axes (x forward, y up), the second one further back.
    for index, (disp, height) in enumerate(CHASE_CAMERAS):
        prefix = "cameraFollow%d_" % index
        pairs += [(prefix + "disp_x", -disp), (prefix + "disp_y", height), (prefix + "disp_z", 0.0),
                  (prefix + "reverseDisp_x", -(spec["body"][0] + LOOK_BEHIND[0])),
                  (prefix + "reverseDisp_y", LOOK_BEHIND[1]), (prefix + "reverseDisp_z", 0.0),
                  (prefix + "view_x", CHASE_VIEW[0]), (prefix + "view_y", CHASE_VIEW[1]), (prefix + "view_z", 0.0),
                  (prefix + "lag", 4.0), (prefix + "yLag", 10.0), (prefix + "turn", 2.0)]
    lines = []
    for key, value in pairs:
        lines.append("%s = %s" % (key, W.fmt(value) if isinstance(value, float) else value))
    return lines


def camera_follow():
    """The chase camera: behind and above the car, wider and further back as the speed grows."""
    disp, height = CHASE_CAMERAS[0]
    lines = ["// The cars' chase camera. x runs along the car (negative behind it), y up.",
             "disp_x = %s" % W.fmt(-disp), "disp_y = %s" % W.fmt(height), "disp_z = 0",
             "view_x = %s" % W.fmt(CHASE_VIEW[0]), "view_y = %s" % W.fmt(CHASE_VIEW[1]), "view_z = 0",
             "turn = 2", "lag = 4", "nCurvePoint = 3"]
    for i, (speed, fov, blur, disp) in enumerate(CHASE_SCALE):
        lines += ["point%d_speed = %d" % (i, speed), "point%d_fov = %d" % (i, fov), "point%d_mb = %d" % (i, blur),
                  "point%d_disp = %s" % (i, W.fmt(disp)), "point%d_Ypos = 1" % i, "point%d_idleMovement = 1" % i]
    lines += ["nNitroCurvePoint = 2", "nitroPoint0_nitro = 0", "nitroPoint0_fov = 1", "nitroPoint1_nitro = 1",
              "nitroPoint1_fov = 1.15", "nitroPoint1_mb = 1.5", "shakeFactorX = 2", "shakeFactorY = 2",
              "collisionShakeFadeTime = 0.5", "cameraIdleMovementX = 0", "cameraIdleMovementY = 0"]
    W.write("ini/camera_follow.ini", "\n".join(lines) + "\n")


def cars():
    shared_materials()
    chassis_material()
    wheels()
    for name, spec in CARS.items():
        folder = name[4:].lower()
        for number, paint in enumerate(spec["paints"], 1):
            texture = "%s_%02d.tga" % (name, number)
            W.tga("textures/" + texture, 32, 32, car_texture(paint))
            material("custom/%s_body_%02d" % (name, number), "car_reflection", texture,
                     "Paint %02d of %s." % (number, name))
            material("custom/%s_glass_%02d" % (name, number), "glass_reflection", "car_glass.tga",
                     "The windows of %s in paint %02d: dark blue glass." % (name, number))
        W.write("objects/cars/%s/%s.kvo" % (folder, name), body_mesh(name, spec).kvo())
        W.write("objects/cars/%s/%s_coll.kvo" % (folder, name), hull_mesh(spec).kvo())
        W.write("ini/cars/%s.ini" % name[4:], "// The handling of %s: its block's members by name.\n" % name +
                "\n".join(handling(spec)) + "\n")
    camera_follow()


def write(root):
    global ROOT
    ROOT = os.path.normpath(root)
    W.ROOT = ROOT
    cars()


if __name__ == "__main__":
    write(ROOT)
