"""The racing game's race screen: "hud.xml" (the layout the HUD loader reads), the HUD scene
"levels/hud.kvl" with its two cameras, its groups, panels and label frames, the character sets
(glyph levels from DejaVu fonts, see glyphs.py), the label colours, the achievement icons and the
English texts the race screen shows.

The HUD scene is seen by a fixed camera at the origin looking along +z with a 60 degree field
of view; labels lie on the plane z = 10, where the screen spans -7.7 .. 7.7 (x) on every screen
and -5.77 .. 5.77 (y) on a 4:3 one, but only -4.33 .. 4.33 on a 16:9 one: the layout keeps to
|x| <= 7 and |y| <= 4. Labels are written along the x axis of their frame, glyphs upright.

Glyphs and panels are blended, and blended things are drawn farthest first by their distance
from the camera: a panel on the label plane would be drawn over the glyphs farther from the
screen's centre than itself. Panels therefore stand well behind the labels (PANEL_Z), scaled so
that they cover what they would cover on the label plane.

Run by tools/cindervale-content.py (write(root)), or on its own:

    python3 tools/cindervale_content/hud.py
"""

import importlib.util
import math
import os
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.normpath(os.path.join(TOOLS, "..", "data", "cindervale"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cars  # noqa: E402
import glyphs  # noqa: E402
import ini  # noqa: E402


def _writers():
    spec = importlib.util.spec_from_file_location("cindervale_hud_writers", os.path.join(TOOLS, "make-module-content.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


W = _writers()
W.ROOT = ROOT

Z = 10.0
PANEL_Z = 14.0
FONT = "hudfont"
DIGITS = "lcdnumbers"
COUNT = "countfont"
# What the countdown writes: its numbers and START (capitals, as the language file has it).
COUNT_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!"

GROUPS = ("hud", "achi", "yes_no", "air_lines", "pause", "wrongway", "summary_screen", "sumscr_contrest",
          "tutorial_finished", "tutorial_screen", "trophy", "award_header", "award_medal", "award_achi",
          "award_cars", "award_track", "award_buttons")

# Label colours: "custom/<name>" materials; the HUD takes their diffuse colour.
COLOURS = {"characterset_RUB_CBI": (1.0, 1.0, 1.0), "characterset_RUB_CBI_yellow": (1.0, 0.85, 0.15),
           "characterset_RUB_CBI_orange": (1.0, 0.55, 0.1), "characterset_RUB_CBI_grey": (0.6, 0.6, 0.6),
           "characterset_RUB_CBI_red": (0.95, 0.15, 0.1)}
WHITE = "characterset_RUB_CBI"
YELLOW = "characterset_RUB_CBI_yellow"
GREY = "characterset_RUB_CBI_grey"

# Panel materials: name -> colour.
PANELS = {"hud_panel": (20, 24, 32), "hud_dark": (8, 10, 14), "hud_marker": (240, 120, 20),
          "hud_thumb": (70, 90, 120)}
# The award screen's cups: a cup's shape in its metal on the award panel's dark.
CUPS = {"hud_cup_gold": (230, 190, 40), "hud_cup_silver": (200, 200, 210), "hud_cup_bronze": (190, 110, 50)}


def cup_pixel(colour):
    """A trophy cup, 32 by 32 from the top: a bowl with two handles on a stem and a base."""
    def pixel(x, y):
        u = abs(x - 15.5)
        bowl = 3 <= y <= 17 and u <= 11.5 - max(0, y - 9) * 0.9
        handles = 5 <= y <= 12 and 11.5 <= u <= 14.5 and not (7 <= y <= 10 and u <= 12.5)
        stem = 17 < y <= 24 and u <= 2.5
        base = 24 < y <= 28 and u <= 8.5
        return colour if bowl or handles or stem or base else PANELS["hud_dark"]
    return pixel


def write(root):
    global ROOT
    ROOT = os.path.normpath(root)
    W.ROOT = ROOT
    glyphs.write(root)
    main()


def _facing_quad(mesh, material, width, height, below=0.0):
    x, y = width / 2.0, height / 2.0
    a, b, c, d = (-x, -y - below, 0), (x, -y - below, 0), (x, y - below, 0), (-x, y - below, 0)
    mesh.flat(material, a, b, c, ((0, 1), (1, 1), (1, 0)), towards=(0, 0, -100))
    mesh.flat(material, a, c, d, ((0, 1), (1, 0), (0, 0)), towards=(0, 0, -100))


def _lying_quad(mesh, material, width, height):
    """The quad in the x-z plane facing +y: turned by -pi/2 about x it faces the camera, +z up."""
    x, z = width / 2.0, height / 2.0
    a, b, c, d = (-x, 0, -z), (x, 0, -z), (x, 0, z), (-x, 0, z)
    mesh.flat(material, a, b, c, ((0, 1), (1, 1), (1, 0)), towards=(0, 100, 0))
    mesh.flat(material, a, c, d, ((0, 1), (1, 0), (0, 0)), towards=(0, 100, 0))


def panel_object(path, material, width, height, depth=PANEL_Z, pose="facing", below=0.0, uv_area=None):
    """A flat quad centred on its origin (or that far below it), sized (width, height on the
    label plane) for the depth it stands at. pose "facing" faces the camera as it stands; "lying"
    is for objects the award screen turns by -pi/2 about x; "both" holds the two, for objects
    shown either way. uv_area: the part of its texture it shows (all of it by default)."""
    mesh = W.Mesh()
    if uv_area:
        mesh.uv_area = uv_area
    s = depth / Z
    if pose in ("facing", "both"):
        _facing_quad(mesh, material, width * s, height * s, below * s)
    if pose in ("lying", "both"):
        _lying_quad(mesh, material, width * s, height * s)
    W.write("objects/%s.kvo" % path, mesh.kvo())


# The award screen's sheets of opened tracks and cars: a cell's size in the sheet (the offsets the
# award screen moves a thumbnail by). Tracks show the campaign map's track shots (the menu writes
# that sheet), cars their own side views, five to a row.
TRACK_SHOT_CELL = (0.23779296875, 0.10009765625)
AWARD_THUMB = (1.5, 0.9)
CAR_SHOT_CELL = (0.20009765, 0.25351563)
CAR_SHEET = 512
CAR_SHOT_BACK = (28, 34, 46)


def car_shot_sheet():
    """Each car's cell (its car id's, five to a row) shows the car from the side in its first
    paint: body, cabin and wheels in the proportions of its model."""
    image = [[CAR_SHOT_BACK] * CAR_SHEET for _ in range(CAR_SHEET)]
    cell_w, cell_h = CAR_SHOT_CELL[0] * CAR_SHEET, CAR_SHOT_CELL[1] * CAR_SHEET
    for car, name in enumerate(ini.CAR_NAMES):
        spec = cars.CARS[name]
        hx, hy, _ = spec["body"]
        cx, cl, ch = spec["cabin"]
        paint = spec["paints"][0]
        x0, y0 = int(math.ceil((car % 5) * cell_w)), int(math.ceil((car // 5) * cell_h))
        x1, y1 = int((car % 5 + 1) * cell_w), int((car // 5 + 1) * cell_h)
        scale = (x1 - x0) * 0.8 / (2.0 * hx)
        # The cell is drawn on the thumbnail's wider shape: heights are stretched to match.
        tall = scale * (AWARD_THUMB[0] / AWARD_THUMB[1]) * (cell_h / cell_w)
        mid, ground = (x0 + x1) / 2.0, y0 + (y1 - y0) * 0.75
        wheel = 0.33 * scale

        def fill(left, top, right, bottom, colour):
            for y in range(max(y0, int(top)), min(y1, int(bottom))):
                for x in range(max(x0, int(left)), min(x1, int(right))):
                    image[y][x] = colour
        body_bottom = ground - 0.15 * tall
        fill(mid - hx * scale, body_bottom - 2 * hy * tall, mid + hx * scale, body_bottom, paint)
        # The cabin, its glass inside a rim of the paint.
        top = body_bottom - 2 * hy * tall
        fill(mid + (cx - cl) * scale, top - 2 * ch * tall, mid + (cx + cl) * scale, top, paint)
        fill(mid + (cx - cl) * scale + 3, top - 2 * ch * tall + 4, mid + (cx + cl) * scale - 3, top - 2,
             (60, 80, 100))
        for axle in (-0.65, 0.65):
            wx, wy = mid + axle * hx * scale, ground - wheel * tall / scale
            for y in range(max(y0, int(wy - wheel * tall / scale)), min(y1, int(ground + 1))):
                for x in range(max(x0, int(wx - wheel)), min(x1, int(wx + wheel) + 1)):
                    if ((x + 0.5 - wx) / wheel) ** 2 + ((y + 0.5 - wy) / (wheel * tall / scale)) ** 2 <= 1.0:
                        image[y][x] = (20, 20, 22)
    W.tga("textures/hud_car_shot.tga", CAR_SHEET, CAR_SHEET, lambda x, y: image[y][x])


def materials():
    W.tga("textures/hud_wrongway.tga", SIGN_SIZE[0], SIGN_SIZE[1], wrong_way_pixel)
    # The race screen's pictures that show one cell of a sheet, moved by their offset record.
    W.write("shaders/hud_uv.shader", ini.HUD_SHADER.replace(
        "float visibility;", "float visibility;\nfloat4 uvOffset;").replace(
        "tex2D(tex0, input.texCoord0)", "tex2D(tex0, input.texCoord0 + uvOffset.xy)").replace(
        "// HUD pieces and texts:", "// HUD pictures that show one cell of a sheet:"))
    car_shot_sheet()
    W.material("hud_track_shot", "hud_uv", "menu_track_shot.tga", (1.0, 1.0, 1.0),
               "An opened race's track picture on the award screen: its race's cell of the menu's sheet.",
               "renderState = ALPHA_BLEND\n")
    W.material("hud_car_shot", "hud_uv", "hud_car_shot.tga", (1.0, 1.0, 1.0),
               "An opened car's picture on the award screen: its car's cell of the sheet.",
               "renderState = ALPHA_BLEND\n")
    W.material("hud_wrongway", "hud", "hud_wrongway.tga", (1.0, 1.0, 1.0), "The wrong-way sign.",
               "renderState = ALPHA_BLEND\n")
    for name, colour in COLOURS.items():
        W.write("ini/material/custom/%s.ini" % name,
                "// Text colour of the race screen's labels.\nshader = hud\ndiffuse_r = %s\ndiffuse_g = %s\n"
                "diffuse_b = %s\nnTexture = 0\n" % tuple(W.fmt(v) for v in colour))
    W.write("ini/material/custom/cutscene_plane.ini",
            "// The cut scene's fade plane: white, faded by the script.\nshader = hud\nrenderState = ALPHA_BLEND\n"
            "diffuse_r = 1\ndiffuse_g = 1\ndiffuse_b = 1\nnTexture = 0\n")
    for name, colour in PANELS.items():
        W.tga("textures/%s.tga" % name, 4, 4, lambda x, y, c=colour: c)
        W.material(name, "hud", "%s.tga" % name, (1.0, 1.0, 1.0), "A panel of the race screen.",
                   "renderState = ALPHA_BLEND\n")
    for name, colour in CUPS.items():
        W.tga("textures/%s.tga" % name, 32, 32, cup_pixel(colour))
        W.material(name, "hud", "%s.tga" % name, (1.0, 1.0, 1.0), "A cup of the award screen.",
                   "renderState = ALPHA_BLEND\n")


# The wrong-way sign: "WRONG WAY" in white beside a white arrow turning back, on the red sign.
SIGN_LETTERS = {
    "W": ("1...1", "1...1", "1...1", "1.1.1", "1.1.1", "11.11", "1...1"),
    "R": ("1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"),
    "O": (".111.", "1...1", "1...1", "1...1", "1...1", "1...1", ".111."),
    "N": ("1...1", "11..1", "1.1.1", "1..11", "1...1", "1...1", "1...1"),
    "G": (".111.", "1...1", "1....", "1.111", "1...1", "1...1", ".111."),
    "A": (".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"),
    "Y": ("1...1", "1...1", ".1.1.", "..1..", "..1..", "..1..", "..1.."),
    # The campaign cards' race type badges (menu) spell their words with these too.
    "C": (".111.", "1...1", "1....", "1....", "1....", "1...1", ".111."),
    "E": ("11111", "1....", "1....", "1111.", "1....", "1....", "11111"),
    "K": ("1...1", "1..1.", "1.1..", "11...", "1.1..", "1..1.", "1...1"),
    "T": ("11111", "..1..", "..1..", "..1..", "..1..", "..1..", "..1.."),
    "U": ("1...1", "1...1", "1...1", "1...1", "1...1", "1...1", ".111."),
    " ": (".....",) * 7,
}
SIGN_SIZE = (512, 128)
SIGN_RED, SIGN_WHITE = (200, 30, 20), (250, 250, 250)


def wrong_way_pixel(x, y):
    """The sign's picture, y from the top: a white frame, the arrow in its left square (up the
    right, over the top, down the left to its head) and the words to its right."""
    width, height = SIGN_SIZE
    if x < 6 or y < 6 or x >= width - 6 or y >= height - 6:
        return SIGN_WHITE
    cx, cy = 64, 60
    ring = 24 <= math.hypot(x - cx, y - cy) <= 38
    arrow = ((ring and y <= cy) or (cx + 24 <= x <= cx + 38 and cy <= y <= 108) or
             (cx - 38 <= x <= cx - 24 and cy <= y <= 84) or
             (84 <= y <= 110 and abs(x - (cx - 31)) <= (110 - y) * 0.75))
    if arrow:
        return SIGN_WHITE
    cell, left, top = 7, 128, (height - 7 * 7) // 2
    column, row = (x - left) // cell, (y - top) // cell
    if 0 <= row < 7 and column >= 0 and column % 6 < 5:
        word = "WRONG WAY"
        letter = column // 6
        if letter < len(word) and SIGN_LETTERS[word[letter]][row][column % 6] == "1":
            return SIGN_WHITE
    return SIGN_RED


# The standing lines: the first line's height on the label plane, the step between lines and the
# size of their text. They stay close under the position, so that with five cars they take less
# than the upper two thirds of the upper view in split screen and keep left of the countdown; the
# name has room for ten wide capitals and the score for six characters (-99999).
STANDING_TOP = 2.75
STANDING_STEP = 0.3
STANDING_SCALE = 0.6
STANDING_LEFT, STANDING_RIGHT = -7.25, -2.7
# The award screen's four places of opened tracks and cars, and the size of their names: the
# longest car name (15 characters) ends short of the next place's.
AWARD_PLACE_X = tuple(-5.25 + 3.5 * i for i in range(4))
AWARD_NAME_SCALE = 0.62

# Half the side of a car marker. The race screen shows the opponents' marker at a two-hundredth
# of its size on the label plane, so it is made large enough to read there (about 30 pixels on a
# 576-line screen); the minimap camera stands high enough to see it as a small arrow.
MARKER_HALF = 45.0


def car_markers():
    """The car markers: flat arrows lying on the ground, pointing along the car (x), seen from
    above by the minimap camera; the race instances the opponents' one on the race screen too."""
    for name in ("minimap_minicar", "minimap_minicar_opp"):
        W.material(name, "hud", "hud/%s.tga" % name, (1.0, 1.0, 1.0), "A car marker of the minimap.",
                   "renderState = ALPHA_BLEND\n")
        mesh = W.Mesh()
        half = MARKER_HALF
        a, b, c, d = (-half, 0, -half), (half, 0, -half), (half, 0, half), (-half, 0, half)
        # Both sides: the race screen turns the marker so that its underside faces the camera.
        for towards in ((0, 100, 0), (0, -100, 0)):
            mesh.flat(name, a, b, c, ((1, 1), (1, 0), (0, 0)), towards=towards)
            mesh.flat(name, a, c, d, ((1, 1), (0, 0), (0, 1)), towards=towards)
        W.write("objects/levels/hud/%s.kvo" % name, mesh.kvo())


def objects():
    car_markers()
    panel_object("hud/speedo", "hud_panel", 3.2, 1.6)
    panel_object("hud/corner", "hud_panel", 3.8, 1.15)
    panel_object("hud/backline", "hud_dark", 9.0, 0.8)
    panel_object("hud/standing", "hud_panel", STANDING_RIGHT - STANDING_LEFT, STANDING_STEP - 0.02)
    panel_object("hud/window", "hud_dark", 6.0, 4.0)
    panel_object("hud/question", "hud_dark", 10.0, 3.6)
    panel_object("hud/wide", "hud_dark", 12.0, 8.2)
    panel_object("hud/wrongway", "hud_wrongway", 4.0, 1.0)
    panel_object("hud/line", "hud_marker", 12.0, 0.05)
    panel_object("hud/needle", "hud_marker", 1.0, 0.08)
    # Drawn on the label plane, where the award screen moves it (to the header's last letter): a
    # stroke centred under that letter, in the room between the header's capitals and the
    # capitals of the line below (their lines stand 0.55 apart).
    panel_object("hud/header_mark", "hud_marker", 1.2, 0.05, Z, below=0.25)
    panel_object("hud/thumb", "hud_thumb", 1.6, 1.0)
    panel_object("hud/award_line", "hud_dark", 10.0, 0.8)
    panel_object("hud/award_band", "hud_dark", 10.0, 0.9)
    panel_object("hud/award_buttons", "hud_dark", 4.0, 1.4)
    panel_object("hud/achi_back", "hud_dark", 9.0, 1.4)
    panel_object("hud/achi_place", "hud_dark", 6.4, 0.7)
    # The award screen's panel, wide enough for two achievement places with their icons.
    panel_object("hud/award_wide", "hud_dark", 13.8, 8.6)
    # The award screen places cups and thumbnails on label frames, turned to face the camera.
    for cup, material in ((28, "hud_cup_bronze"), (29, "hud_cup_silver"), (30, "hud_cup_gold")):
        panel_object("levels/menu/icon.%03d" % cup, material, 0.8, 0.8, Z, "lying")
    # Thumbnails of opened cars and tracks: the first cell of their sheet, moved to the car's or
    # the race's cell by the award screen's offset.
    panel_object("levels/menu/unlocked_car_shot.001", "hud_car_shot", AWARD_THUMB[0], AWARD_THUMB[1], Z, "lying",
                 uv_area=(0.0, 0.0) + CAR_SHOT_CELL)
    panel_object("levels/menu/unlocked_shot_top.001", "hud_track_shot", AWARD_THUMB[0], AWARD_THUMB[1], Z, "lying",
                 uv_area=(0.0, 0.0) + TRACK_SHOT_CELL)
    # Achievement icons: one colour each; the menu and the popup show them as they stand, the
    # award screen turned.
    for i in range(1, 31):
        colour = ((i * 83) % 200 + 55, (i * 47) % 200 + 55, (i * 29) % 200 + 55)
        W.tga("textures/achi_icon_%03d.tga" % i, 4, 4, lambda x, y, c=colour: c)
        W.material("achi_icon_%03d" % i, "hud", "achi_icon_%03d.tga" % i, (1.0, 1.0, 1.0), "An achievement's icon.",
                   "renderState = ALPHA_BLEND\n")
        panel_object("sets/misc_c_achi/achi_icon.%03d" % i, "achi_icon_%03d" % i, 0.6, 0.6, Z, "both")


# ---- the scene ---------------------------------------------------------------------------------

def frame(name, x, y, group=None, scale=1.0):
    """A label frame: a locator on the HUD plane; its axes' length scales the label's glyphs and
    their spacing."""
    text = W.instance(name, "", "", (x, y, Z - 0.05), ((scale, 0, 0), (0, scale, 0), (0, 0, scale)))
    text = text.replace('\t\t\t<objectref set="" filename="" />\n', "")
    return _grouped(text, group)


def thing(name, path, x, y, group=None, layer=0.0):
    """A panel behind the labels at (x, y) of the label plane; a larger layer stands farther
    back, so it is drawn under the panels of smaller layers."""
    folder, file_name = os.path.split(path)
    z = PANEL_Z + layer
    s = z / Z
    return _grouped(W.instance(name, "/" + folder, file_name + ".kvo", (x * s, y * s, z)), group)


def _grouped(text, group):
    return text.replace('">\n', '" group="%s">\n' % group, 1) if group else text


# Labels: (name, dynamic, align, fixSize, charset, colour, ("value" or "refValue", text), x, y, group,
# scale of the text).
LABELS = []


def label(name, x, y, group, text=None, ref=None, align="left", dynamic=False, fix=0.0, charset=FONT, colour=WHITE,
          scale=1.0):
    LABELS.append((name, dynamic, align, fix, charset, colour, ("refValue", ref) if ref else ("value", text or ""),
                   x, y, group, scale))


def layout():
    # Race: position and laps top left, times and scores top right, speed and gear bottom right,
    # the standings down the left, messages in the middle.
    label("position", -7.0, 3.6, "hud", ref="playerPos", dynamic=True, charset=DIGITS)
    label("position_postfix", -6.4, 3.8, "hud", ref="positionPostfix")
    label("laps", -5.75, 3.55, "hud", ref="laps")
    label("race_time", 7.0, 3.8, "hud", ref="raceTime", align="right")
    label("total_score", 7.0, 3.2, "hud", ref="totalScore", align="right", dynamic=True)
    label("score", 7.0, 2.65, "hud", ref="scorePlus", align="right", dynamic=True)
    label("score_error", 7.0, 2.15, "hud", ref="scoreMinus", align="right", colour="characterset_RUB_CBI_red")
    label("score.001", 7.0, 1.65, "hud", ref="scoreBonus", align="right", dynamic=True)
    label("movingScore", 7.0, 2.65, "hud", ref="movingScorePlus", align="right", dynamic=True)
    label("speed", 7.0, -3.55, "hud", ref="carSpeed", align="right", dynamic=True, fix=0.5, charset=DIGITS)
    label("gear", 7.0, -2.85, "hud", ref="gear", align="right", charset=DIGITS)
    label("drafting", 0.0, -3.3, "hud", ref="scoreDrafting", align="middle", dynamic=True)
    # The countdown in a large set of its own, laid out once per number: a per-frame scale
    # would blow each glyph up about its own centre, and START's letters up into one another.
    label("startcount", 0.0, 1.0, "hud", ref="startCount", align="middle", charset=COUNT, colour=YELLOW)
    label("text_encourage", 0.0, 1.3, "hud", ref="encourageText", align="middle", dynamic=True, colour=YELLOW)
    label("info_output", 0.0, -2.4, "hud", ref="infoText", align="middle", dynamic=True)
    # The standings, below the position: place, name and score of each line, which the race loop
    # fills and colours (the player yellow, a car out grey, the others white), each line on a
    # dark bar of its own (STANDING_*) so that it reads on the sky.
    for n in range(1, 6):
        y = STANDING_TOP - STANDING_STEP * (n - 1)
        k = STANDING_SCALE
        label("ai_name_num.%03d" % n, STANDING_LEFT + 0.25, y, "hud", text=str(n), scale=k)
        label("ai_name.%03d" % n, STANDING_LEFT + 0.55, y, "hud", ref="player%dName" % (n - 1), scale=k)
        label("ai_score.%03d" % n, STANDING_RIGHT - 0.15, y, "hud", ref="player%dScore" % (n - 1), align="right",
              scale=k)
        label("ai2_name_num.%03d" % n, STANDING_RIGHT - 0.1, y, "hud", text="", scale=k)
    # Achievement popup, top centre.
    label("text_achi_01", -1.5, 3.75, "achi", ref="achievementCompleted", dynamic=True, colour=YELLOW)
    label("text_achi_02", -1.5, 3.3, "achi", ref="achievementName", dynamic=True)
    label("text_achi_03", -1.5, 2.85, "achi", ref="achievementLine0", dynamic=True, colour=GREY)
    # Summary.
    s = "summary_screen"
    label("sumscr_title", 0.0, 3.5, s, ref="sumscrTitle", align="middle", colour=YELLOW)
    label("sumscr_postext", -5.4, 2.75, s, ref="sumscrPosText", colour=GREY)
    label("sumscr_name", -4.2, 2.75, s, ref="sumscrName", colour=GREY)
    label("sumscr_time", 2.4, 2.75, s, ref="sumscrTime", align="right", colour=GREY)
    label("sumscr_point", 4.4, 2.75, s, ref="sumscrPoint", align="right", colour=GREY)
    for k in range(5):
        y = 2.05 - 0.6 * k
        label("posnum.%03d" % k, -5.4, y, s, ref="sumscrPos%d" % (k + 1))
        label("position_name.%03d" % k, -4.2, y, s, ref="summaryName_%d" % k)
        label("position_time.%03d" % k, 2.4, y, s, ref="summaryTime_%d" % k, align="right")
        label("points_points.%03d" % k, 4.4, y, s, ref="summaryScore_%d" % k, align="right", dynamic=True)
        label("time_bonus.%03d" % k, 4.8, y, s, ref="summaryBonus_%d" % k, dynamic=True, colour=YELLOW)
    label("sumscr_winner", 0.0, -1.15, s, ref="sumscrWinner", align="middle", colour=GREY)
    label("sumscr_winnername", 0.0, -1.75, s, ref="summaryWinnerName", align="middle", colour=YELLOW)
    label("sumscr_nowinner", 0.0, -1.75, s, ref="sumscrNoWinner", align="middle")
    # The choice after the race, one above the other: Up and Down move between them.
    label("sumscr_pressakey", 0.0, -2.75, s, ref="sumscrContinue", align="middle")
    label("sumscr_restart", 0.0, -3.35, s, ref="sumscrRestart", align="middle")
    # Windows.
    label("pause_pause", 0.0, 1.3, "pause", text="PAUSE", align="middle", colour=YELLOW)
    label("pause_resume", 0.0, 0.3, "pause", text="RESUME", align="middle")
    label("pause_restart", 0.0, -0.5, "pause", text="RESTART", align="middle")
    label("pause_quit", 0.0, -1.3, "pause", text="QUIT", align="middle")
    # A label's place is the first frame whose name begins with the label's name: "yes" stands
    # before "yesno_question", or it would take the question's place.
    label("yes", -1.5, -0.6, "yes_no", text="YES", align="middle")
    label("no", 1.5, -0.6, "yes_no", text="NO", align="middle")
    label("yesno_question", 0.0, 0.8, "yes_no", text="Are_you_sure_you_want_to_quit?", align="middle")
    label("sumscr_contrest_cont", 0.0, 0.8, "sumscr_contrest", text="CONTINUE", align="middle")
    label("sumscr_contrest_rest", 0.0, 0.0, "sumscr_contrest", text="RESTART", align="middle")
    label("sumscr_contrest_back", 0.0, -0.8, "sumscr_contrest", text="BACK", align="middle")
    # Tutorial.
    for n in range(7):
        label("tutorial_text.%03d" % (n + 1), 0.0, 2.4 - 0.55 * n, "tutorial_finished", text="", align="middle")
    label("tut_finished", 0.0, 1.0, "tutorial_screen", ref="tutSumscrFinished", align="middle", colour=YELLOW)
    label("tut_pressakey", 0.0, -2.0, "tutorial_screen", ref="tutSumscrPressAnyKey", align="middle")
    # Cut scene.
    label("pressanykey", 0.0, -3.7, "trophy", text="", align="middle", dynamic=True)
    label("trophy_time", 0.0, 3.7, "trophy", text="", align="middle", colour=YELLOW)
    # Award screen: header, medal, achievements, tracks, cars and buttons from the top down; the
    # screen closes up the panels it hides.
    label("award.000", 0.0, 3.75, "award_header", ref="awardsHeader", align="middle", colour=YELLOW)
    label("award.001", 0.0, 3.2, "award_medal", ref="awardedMedalTextHeader", align="middle")
    label("award.002", 0.0, 2.75, "award_medal", ref="awardedMedalTextDesc", align="middle", colour=GREY)
    label("award.003", 0.0, 2.3, "award_achi", ref="achivementsUnlockedHeader", align="middle")
    # Two achievement places side by side, each an icon and the name after it.
    label("award.005", -5.35, 1.75, "award_achi", ref="leftAchivementDesc", dynamic=True)
    label("award.027", 0.8, 1.75, "award_achi", ref="rightAchivementDesc", dynamic=True)
    label("award.006", 0.0, 1.15, "award_track", ref="tracksUnlockedHeader", align="middle")
    label("award.012", 0.0, -0.75, "award_cars", ref="carsUnlockedHeader", align="middle")
    for i, x in enumerate(AWARD_PLACE_X):
        label("award_map.%03d" % (i + 1), x, -0.3, "award_track", ref="mapName%02d" % (i + 1), align="middle",
              colour=GREY, scale=AWARD_NAME_SCALE)
        label("award_car.%03d" % (i + 1), x, -2.2, "award_cars", ref="carName%02d" % (i + 1), align="middle",
              colour=GREY, scale=AWARD_NAME_SCALE)
    label("award.015", 0.0, -2.75, "award_buttons", ref="awardContinue", align="middle")
    label("award.016", 0.0, -3.35, "award_buttons", ref="awardRestart", align="middle")


def scene():
    parts = []
    # Label frames.
    for (name, _, _, _, _, _, _, x, y, group, scale) in LABELS:
        parts.append(frame(name, x, y, group, scale))
    # Frames that are no label: thumbnails, achievement places, the popup icon, the cup.
    for i, x in enumerate(AWARD_PLACE_X):
        parts.append(frame("award.%03d" % (7 + i), x, 0.4, "award_track"))
        parts.append(frame("award.%03d" % (23 + i), x, -1.5, "award_cars"))
    parts.append(frame("award.004", -5.85, 1.75, "award_achi"))
    parts.append(frame("award.017", 0.3, 1.75, "award_achi"))
    parts.append(frame("award.028", 6.1, 3.0, "award_medal"))
    parts.append(frame("icon_achi_03", -2.2, 3.3, "achi"))
    # Panels.
    parts.append(thing("speedo", "hud/speedo", 5.75, -3.3, "hud"))
    parts.append(thing("corner", "hud/corner", -5.5, 3.62, "hud"))
    parts.append(thing("black_backline.002", "hud/backline", 0.0, -2.4, "hud"))
    parts.append(thing("black_backline_achi", "hud/achi_back", 0.0, 3.3, "achi"))
    for n in range(1, 6):
        parts.append(thing("black_backline.ai%d" % n, "hud/standing", (STANDING_LEFT + STANDING_RIGHT) / 2.0,
                           STANDING_TOP - STANDING_STEP * (n - 1), "hud"))
    # The needle turns about its middle, left of the speed's digits.
    parts.append(thing("rpm_needle", "hud/needle", 4.85, -3.3, "hud", -0.3))
    parts.append(thing("wrongway", "hud/wrongway", 0.0, 2.2, "wrongway"))
    parts.append(thing("summary_back", "hud/wide", 0.0, 0.0, "summary_screen"))
    parts.append(thing("pause_back", "hud/window", 0.0, 0.0, "pause"))
    parts.append(thing("yes_no_back", "hud/question", 0.0, 0.0, "yes_no"))
    parts.append(thing("contrest_back", "hud/window", 0.0, 0.0, "sumscr_contrest"))
    parts.append(thing("tutorial_back", "hud/wide", 0.0, 0.0, "tutorial_finished"))
    parts.append(thing("air_line", "hud/line", 0.0, 0.0, "air_lines", 0.1))
    parts.append(thing("award_header_back", "hud/award_line", 0.0, 3.75, "award_header"))
    # The header's mark, on the label plane as its label's glyphs are: the award screen moves it
    # to the header's last letter.
    parts.append(_grouped(W.instance("back_pause.021", "/hud", "header_mark.kvo", (0.0, 3.75, Z - 0.05)),
                          "award_header"))
    for i, name in enumerate(("back_pause.007", "back_pause.009", "back_pause.008", "back_pause.010")):
        parts.append(thing(name, "hud/award_wide", 0.0, 0.0, "award_header", 0.4 + 0.01 * i))
    parts.append(thing("award_medal_back", "hud/award_band", 0.0, 2.98, "award_medal"))
    parts.append(thing("back_pause.019", "hud/achi_place", 3.45, 1.75, "award_achi"))
    for i, x in enumerate(AWARD_PLACE_X):
        parts.append(thing("back_pause.0%d" % (15 + i), "hud/thumb", x, 0.4, "award_track"))
        parts.append(thing("back_pause.0%d" % (11 + i), "hud/thumb", x, -1.5, "award_cars"))
    parts.append(thing("award_buttons_back", "hud/award_buttons", 0.0, -3.05, "award_buttons"))

    cameras = ('\t<cameras>\n'
               '\t\t<camera name="hudCamera" type="fixed" fov="60">\n\t\t\t<frame time="0">\n'
               '\t\t\t\t<position x="0" y="0" z="0" />\n\t\t\t\t<rotation x="90" y="0" z="0" />\n'
               '\t\t\t</frame>\n\t\t</camera>\n'
               '\t\t<camera name="hudCamera.001" type="fixed" fov="60">\n\t\t\t<frame time="0">\n'
               '\t\t\t\t<position x="0" y="0" z="0" />\n\t\t\t\t<rotation x="90" y="0" z="0" />\n'
               '\t\t\t</frame>\n\t\t</camera>\n\t</cameras>\n')
    W.write("levels/hud.kvl", '<?xml version="1.0"?>\n<!-- The race screen: labels\' frames, panels and '
            'windows, by group. -->\n<level version="0.1">\n%s\t<instances>\n%s\t</instances>\n</level>\n'
            % (cameras, "".join(parts)))


def hud_xml(font_glyphs, digit_glyphs, count_glyphs):
    lines = ['<?xml version="1.0"?>', '<hud version="1.0">', '\t<loadScene name="hud.kvl" />',
             '\t<camera name="hudCamera" />', '\t<wideScreen displacementX=0.6 />']
    lines += glyphs.charset_lines(FONT, FONT, font_glyphs)
    lines += glyphs.charset_lines(DIGITS, DIGITS, digit_glyphs)
    lines += glyphs.charset_lines(COUNT, COUNT, count_glyphs)
    for (name, dynamic, align, fix, charset, colour, (kind, text), _, _, _, _) in LABELS:
        lines.append('\t<label name="%s" dynamic="%s" align="%s" fixSize=%s charset="%s" material="%s" %s="%s" />'
                     % (name, "true" if dynamic else "false", align, W.fmt(fix), charset, colour, kind, text))
    lines += ['\t<object name="rpm_needle">', '\t\t<transform refValue="rpm" type="rotationZ" min=-30 max=210 />',
              '\t</object>', '</hud>']
    W.write("hud.xml", "\n".join(lines) + "\n")


ACHIEVEMENTS = [
    ("Racer", "Win a campaign race."), ("Recharger", "Win a run out race."), ("Immortal", "Win a knockout race."),
    ("Careerist", "Complete every campaign race."), ("Perfectionist", "Win a race with every car."),
    ("True Fan", "Earn every trophy."), ("Reversi", "Win crossing the line backwards."),
    ("Spin Along", "Win crossing the line drifting."), ("Collector", "Collect 50000 points in a race."),
    ("Skimpy", "Win without nitro."), ("Spender", "Win with no points left."), ("Antiscratch", "Win without touching a wall."),
    ("Friendly", "Win without touching a car."), ("Deviant", "Touch every opponent and win."),
    ("Dodge Lover", "Win without touching anything."), ("Professional", "Win five campaign races in a row."),
    ("Last Guy", "Finish last ten times in a row."), ("Cueball", "Hit the walls 500 times."),
    ("Deficit", "Collect 5000 collision points."), ("Roadblock Hunter", "Collect 2000 item points."),
    ("Ice Skater", "Collect 4000 drift points."), ("Spinning Wheels", "Drift 100 times."),
    ("Master of Destruction", "Wreck 100 things."), ("Drift King", "Drift three times in a row."),
    ("Demolition Man", "Wreck three times in a row."), ("Afterburner", "Drive a lap on nitro."),
    ("Community", "Race five people on the network."), ("Champion", "Win five network races in a row."),
    ("Social Work", "Race every network track."), ("Thank You For Playing", "Earn every other achievement."),
]

TEXTS = [("1", "1"), ("2", "2"), ("3", "3"), ("4", "4"), ("5", "5"), ("st", "st"), ("nd", "nd"), ("rd", "rd"), ("th", "th"), ("SUMMARY", "SUMMARY"),
         ("AND THE WINNER IS...", "AND THE WINNER IS..."), ("Pos", "Pos"), ("Name", "Name"), ("Score", "Score"),
         ("Time", "Time"), ("CONTINUE", "CONTINUE"), ("RESTART", "RESTART"), ("Draw Game", "Draw Game"),
         ("+%d%%", "+%d%%"), ("PAUSE", "PAUSE"), ("RESUME", "RESUME"), ("QUIT", "QUIT"), ("YES", "YES"), ("NO", "NO"),
         ("BACK", "BACK"), ("Are_you_sure_you_want_to_quit?", "Are you sure you want to quit?"),
         ("Are_you_sure_you_want_to_restart?", "Are you sure you want to restart?"),
         ("DoYouWantToFinishTheTutorials?", "Do you want to finish the tutorial?"),
         ("Press %s to continue", "Press %s to continue"), ("Press any key to continue", "Press any key to continue"),
         ("ACHIEVEMENT_COMPLETED!", "ACHIEVEMENT COMPLETED!"),
         ("YOU REACHED GOLD TIME TROPHY!", "YOU REACHED GOLD TIME TROPHY!"),
         ("YOU REACHED SILVER TIME TROPHY!", "YOU REACHED SILVER TIME TROPHY!"),
         ("YOU REACHED BRONZE TIME TROPHY!", "YOU REACHED BRONZE TIME TROPHY!"),
         ("GO AHEAD FOR GOLD TIME[%d:%02d:%02d]", "GO AHEAD FOR GOLD TIME %d:%02d:%02d"),
         ("Gold time", "Gold time"), ("Silver time", "Silver time"), ("Bronze time", "Bronze time")]
# The races by the names the menu tables give them, as the award screen lists opened tracks.
TEXTS += [(name, name.replace("_", " ").upper()) for name in ini.RACE_NAMES]
# The award screen names an opened car by its menu name.
TEXTS += [(ini.display_name(car), ini.display_name(car).replace("_", " ")) for car in ini.CAR_NAMES]


# What the race says while it runs: the countdown, the race-type banner, hints, lap and
# position messages and the scoring's encouragements.
RACE_TEXTS = [("START", "START"), ("Race type:", "Race type:"), ("RACE", "RACE"), ("KNOCKOUT", "KNOCKOUT"),
              ("RUN OUT", "RUN OUT"), ("TUTORIAL", "TUTORIAL"), ("SUDDEN DEATH", "SUDDEN DEATH"),
              ("Final Lap!", "Final Lap!"), ("%d laps to go", "%d laps to go"),
              ("%s fell out from the race!", "%s fell out of the race!"), ("You are the last!", "You are the last!"),
              ("Last position text", "Last place!"), ("You are running out of points!", "You are running out of points!"),
              ("Press '%s' to reset your car!", "Press '%s' to reset your car!"),
              ("Hold '%s' to use nitro!", "Hold '%s' to use nitro!"),
              ("Hold '%s' to use speed match!", "Hold '%s' to use speed match!"),
              ("Drafter behind!", "Drafter behind!"), ("Drafting!", "Drafting!"),
              ("Try to avoid collission with the wall.", "Try to avoid hitting the wall."),
              ("Cool Drift", "Cool Drift"), ("Stylish Spin", "Stylish Spin"), ("Excellent Swing", "Excellent Swing"),
              ("Drift King", "Drift King"), ("Good Hit", "Good Hit"), ("Wreak Havoc", "Wreak Havoc"),
              ("Awesome Destruction", "Awesome Destruction"), ("Demolition Man", "Demolition Man"),
              ("Perfect Lap", "Perfect Lap"), ("drafting 0", "Drafting"), ("drafting 1", "Good Drafting"),
              ("drafting 2", "Great Drafting"), ("drafting 3", "Slipstream Master"),
              ("Double Drift King", "Double Drift King"), ("Triple Drift King", "Triple Drift King"),
              ("Double Demolition Man", "Double Demolition Man"), ("Triple Demolition Man", "Triple Demolition Man"),
              ("Double drafting 3", "Double Slipstream"), ("Triple drafting 3", "Triple Slipstream"),
              ("+%d Drift Bonus", "+%d Drift Bonus"), ("+%d Object Bonus", "+%d Object Bonus"),
              ("+%d Draft Bonus", "+%d Draft Bonus"), ("+%d%% Knock Out Lap Score", "+%d%% Knockout Lap Score"),
              ("+%d%% Speed Bonus Activated", "+%d%% Speed Bonus Activated"), ("+%d%% Nitro Bonus Activated", "+%d%% Nitro Bonus Activated")]
# Half way round a lap: the place the player's driving so far heads for.
RACE_TEXTS += [("Position prediction %s" % place, "Heading for %s place!" % place)
               for place in ("1st", "2nd", "3rd", "4th", "5th")]


# The driving tutorial (race type 10): the seven lines of the message each of its stages 0 to 9
# shows ("tutorial_<stage>_<line>"; a blank, not an empty text, where a line shows nothing: a line
# without text is not read, and the refname would show), and the hints of its three skill stages,
# whose refnames hold the points they ask for. Stage 8's fifth line is filled with the nitro key's
# name. The sample's campaign and free play hold no tutorial race; a race file with
# "raceMode = tutorial" runs it.
TUTORIAL_POINTS = 1000
TUTORIAL_STAGES = [
    ["Welcome to the driving school!", "Up accelerates, Down brakes and reverses,",
     "Left and Right steer, A is the handbrake.", "Each lesson asks for %d points" % TUTORIAL_POINTS,
     "of the skill it teaches.", " ", " "],
    ["Drive a little to warm up.", "Stay on the road: the barriers", "slow you down.", " ", " ", " ", " "],
    ["Lesson 1: drifting.", "Turn hard at speed, or tap the handbrake,", "and let the rear slide round the bend.",
     "Every drift scores points.", "Drift for %d points in all." % TUTORIAL_POINTS, " ", " "],
    ["Well drifted!", "The next lesson follows.", " ", " ", " ", " ", " "],
    ["Lesson 2: objects on the road.", "Drive into the objects on the road", "to knock them over.",
     "Every hit scores points.", "Hit objects for %d points in all." % TUTORIAL_POINTS, " ", " "],
    ["Good hitting!", "The next lesson follows.", " ", " ", " ", " ", " "],
    ["Lesson 3: drafting.", "An opponent drives ahead of you.", "Stay close behind it, in its wake,",
     "to score drafting points.", "Draft for %d points in all." % TUTORIAL_POINTS, " ", " "],
    ["Well drafted!", "The last lesson follows.", " ", " ", " ", " ", " "],
    ["Lesson 4: nitro.", "Your score charges the nitro.", "Once it is charged,", "fire it to pass your opponent.",
     "Hold '%s' to fire it.", "Take the lead with nitro.", " "],
    ["You have learned it all!", "Drive on as long as you like.", " ", " ", " ", " ", " "],
]
TUTORIAL_HINTS = [("Try to drift at least %.0f scores total.", "Drift for at least %d points in all!"),
                  ("Try to hit the objects on the road to score %.0f total points or more.",
                   "Hit objects on the road for at least %d points in all!"),
                  ("Try to stay behind your opponent for at least %.0f total draft score.",
                   "Draft behind your opponent for at least %d points in all!")]


def tutorial_texts():
    lines = []
    for stage, texts in enumerate(TUTORIAL_STAGES):
        lines += [("tutorial_%d_%d" % (stage, line), text) for line, text in enumerate(texts)]
    lines += [(key % TUTORIAL_POINTS, text % TUTORIAL_POINTS) for key, text in TUTORIAL_HINTS]
    return lines


def cut_scene_texts():
    """The cut scene's prompt and trophy lines: its labels translate the whole line, so every
    campaign race's three lines are refnames too (the times as "%d:%02d:%02d", the hundredths 0)."""
    lines = [("Press Any Key", "Press Any Key")]
    for trophy in ini.TROPHIES:
        word = "%s time" % trophy
        lines.append((word, word))
        for race in range(len(ini.RACE_NAMES)):
            seconds = ini.trophy_seconds(race, trophy)
            line = "%s: %d:%02d:%02d" % (word, seconds // 60, seconds % 60, 0)
            lines.append((line, line))
    return lines


def texts():
    lines = list(TEXTS) + RACE_TEXTS + cut_scene_texts() + tutorial_texts()
    for t in range(1, 13):
        key = "Congratulations! Tutorial%02d completed!" % t
        lines.append((key, "Congratulations! Tutorial %d completed!" % t))
    for i, (name, description) in enumerate(ACHIEVEMENTS):
        lines.append(("achievementName%d" % i, name))
        lines.append(("achievementDesc%dLine0" % i, description))
        # A blank, not an empty text: a line without text is not read, and the refname would show.
        lines.append(("achievementDesc%dLine1" % i, " "))
        lines.append(("achievementDesc%dLine2" % i, " "))
    path = os.path.join(ROOT, "english.lang")
    existing = open(path).read().splitlines() if os.path.exists(path) else ["__LANG__\teng"]
    keys = {line.split("\t", 1)[0] for line in existing}
    for key, text in lines:
        if key not in keys:
            existing.append("%s\t%s" % (key, text))
            keys.add(key)
    W.write("english.lang", "\n".join(existing) + "\n")


def main():
    LABELS.clear()
    materials()
    objects()
    layout()
    font_glyphs = glyphs.glyph_level(FONT, "DejaVuSans-Bold.ttf", "ascii", em=0.45)
    # R: the gear label in reverse.
    digit_glyphs = glyphs.glyph_level(DIGITS, "DejaVuSansMono-Bold.ttf", "0123456789:.-/R", em=0.8, lcd=True)
    count_glyphs = glyphs.glyph_level(COUNT, "DejaVuSans-Bold.ttf", COUNT_CHARACTERS, em=1.1)
    scene()
    hud_xml(font_glyphs, digit_glyphs, count_glyphs)
    texts()


if __name__ == "__main__":
    main()
