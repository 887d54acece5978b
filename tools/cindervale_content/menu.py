"""The racing game's menu: "menu.xml" (pages, points, actions, labels and the load sequences that
open the menu, start a race and bring the player back), the menu level "levels/menu.kvl" with a
group of objects per page and a fixed camera in front of each, the menu's character set (a glyph
level from the DejaVu font, through glyphs.py), and the loading screens' and pictures' materials. The menu's
sounds and music (the menu file plays "sound/menu.ogg" of the sound folder) come from
tools/make-sounds.py.

The menu camera looks along +z; every page stands 10 units in front of its camera, its buttons
and labels on the page's plane, one page every 40 units along x. Points select their button
plate ("<page>_btn_<n>") and their label by colour.

Run by tools/cindervale-content.py (write(root)), or on its own:

    python3 tools/cindervale_content/menu.py
"""

import importlib.util
import math
import os
import re
import struct
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.normpath(os.path.join(TOOLS, "..", "data", "cindervale"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def _load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


W = _load("cindervale_menu_writers", os.path.join(TOOLS, "make-module-content.py"))
glyphs = sys.modules.get("glyphs") or _load("glyphs", os.path.join(os.path.dirname(os.path.abspath(__file__)), "glyphs.py"))
import hud  # noqa: E402
import ini  # noqa: E402
import track  # noqa: E402

FONT = "menufont"
EM = 0.55
PAGE_DISTANCE = 10.0
PAGE_SPACING = 40.0
# The cameras of the eight maps, as the campaign and free play pages name them.
MAP_CAMERAS = ("mapcam.002", "mapcam.010", "mapcam.009", "mapcam.008", "mapcam.005", "mapcam.006", "mapcam.007",
               "mapcam.003")
# The pages the menu places once, by their cameras' names after "menucam_".
PLACED_PAGES = ("mainmenu", "options", "controls", "credits", "carsel", "trophy", "achi", "profile", "video", "audio",
                "multiplayer")
BACK_DEPTH = 4.0
# The height of the menu car's wheel hubs on the car page.
CAR_HUB_Y = -0.2
BACK_SCALE = (PAGE_DISTANCE + BACK_DEPTH) / PAGE_DISTANCE

# Shaders: page objects and glyphs in the menu's 3-D view (the object's fade in the alpha), and
# the flat screen parts of pictures and loading screens (0..1 across the screen).
MENU_FLAT_SHADER = """// Menu pages and their glyphs: texture times colour, faded by the object's visibility (a
// constant of the pixel stage only).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 colour : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.texCoord0 = texCoord0;
    output.colour = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float visibility;

float4 main(float2 texCoord0 : TEXCOORD0, float4 colour : TEXCOORD1) : COLOR0
{
    float4 texel = tex2D(tex0, texCoord0) * colour;
    return float4(texel.rgb, texel.a * visibility);
}
#endif
"""

# The shadow and depth passes ask every material of the menu level for its "_shadow", "_depth"
# or "_depth_stencil" shader, as the video settings have them: pages and glyphs cast no shadow,
# and give the depth passes their distance from the camera.
MENU_FLAT_SHADOW_SHADER = """// Menu pages and their glyphs in the shadow pass: they cast no shadow.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.texCoord0 = texCoord0;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(float2 texCoord0 : TEXCOORD0) : COLOR0
{
    clip(-1.0);
    return float4(texCoord0, 0.0, 0.0);
}
#endif
"""

MENU_FLAT_DEPTH_SHADER = """// Menu pages and their glyphs in the depth passes: their distance from the camera.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float depth : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    float4 view = mul(mul(position, matWorld), matView);
    output.position = mul(view, matProj);
    output.depth = view.z;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(float depth : TEXCOORD0) : COLOR0
{
    return float4(depth, depth, depth, 1.0);
}
#endif
"""

SCREEN_SHADER = """// Pictures and loading screens: flat on the screen, x and y from 0 to 1, the depth their layer.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 colour : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    float4 world = mul(position, matWorld);
    output.position = float4(world.x * 2.0 - 1.0, 1.0 - world.y * 2.0, 0.5 - world.z * 0.05, 1.0);
    output.texCoord0 = texCoord0;
    output.colour = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float4 uvOffset;

float4 main(float2 texCoord0 : TEXCOORD0, float4 colour : TEXCOORD1) : COLOR0
{
    return tex2D(tex0, texCoord0 + uvOffset.xy) * colour;
}
#endif
"""


# ---- pages ------------------------------------------------------------------------------------

class Page:
    """A page: its name, level group and camera, its points (id, label name, text or member,
    actions) and its plain labels."""

    def __init__(self, name, group, index, camera, distance=PAGE_DISTANCE, row_step=1.1, row_top=1.6):
        self.name = name
        self.row_step = row_step
        self.row_top = row_top
        self.group = group
        self.camera = camera
        # A page with more on it is seen from farther away.
        self.distance = distance
        self.x = index * PAGE_SPACING
        self.points = []
        self.labels = []
        self.init_point = None
        self.extra_actions = []
        self.input_fields = []
        # Marker objects (name, x, y) and placing frames (name, position) of the page.
        self.objects = []
        self.frames = []

    def point(self, pid, text=None, ref=None, fmt=None, actions=(), row=None, x=-3.0, width=6.0, label=None,
              scale=1.0, shown=None):
        # shown: the values a formatted member may hold, when they pass the limits its keys set.
        row = len(self.points) if row is None else row
        label = label or "%s_%02d" % (self.group[:6], len(self.points) + 1)
        self.points.append({"id": pid, "label": label, "text": text, "ref": ref, "format": fmt,
                            "actions": list(actions), "row": row, "x": x, "width": width, "scale": scale,
                            "shown": shown})
        if self.init_point is None:
            self.init_point = pid
        return label

    def label(self, name, x, y, text=None, ref=None, fmt=None, material="menu_text", align="left", dynamic=False,
              anchored=True, scale=1.0):
        # anchored=False: the level places the label's anchor itself (on a race box or its card).
        # The anchor's scale sizes the text.
        self.labels.append({"name": name, "x": x, "y": y, "text": text, "ref": ref, "format": fmt,
                            "material": material, "align": align, "dynamic": dynamic, "anchored": anchored,
                            "scale": scale})

    def row_y(self, row):
        return self.row_top - row * self.row_step


def action(key, command, argument=None, sound="menu_move", extra=""):
    return (key, command, argument, sound, extra)


def pages():
    main = Page("MainMenu", "mainmenu", 0, "menucam_mainmenu")
    main.label("mainmenu_title", 0.0, 3.0, text="TORVEX", material="menu_title", align="middle")
    main.point("main_campaign", text="CAMPAIGN", actions=[action("down", "nextPoint", "main_freeplay"),
                                                         action("up", "nextPoint", "main_quit"),
                                                         action("enter", "nextPage", "Campaign", "menu_select")])
    main.point("main_freeplay", text="FREE_PLAY", actions=[action("down", "nextPoint", "main_lan"),
                                                          action("up", "nextPoint", "main_campaign"),
                                                          action("enter", "nextPage", "FreePlay", "menu_select")])
    main.point("main_lan", text="LAN_GAME", actions=[action("down", "nextPoint", "main_options"),
                                                    action("up", "nextPoint", "main_freeplay"),
                                                    action("enter", "nextPage", "Multiplayer", "menu_select")])
    main.point("main_options", text="OPTIONS", actions=[action("down", "nextPoint", "main_quit"),
                                                       action("up", "nextPoint", "main_lan"),
                                                       action("enter", "nextPage", "Options", "menu_select")])
    main.point("main_quit", text="QUIT", actions=[action("down", "nextPoint", "main_campaign"),
                                                 action("up", "nextPoint", "main_options"),
                                                 action("enter", "showAreYouSureBox", "ReallyQuit",
                                                        "menu_select")])

    campaign = Page("Campaign", "campaing_map_select", 1, "menucam_newcampaign")
    campaign.label("campaign_title", 0.0, 3.0, text="CAMPAIGN", material="menu_title", align="middle")
    # Esc leaves from any point; the first nextPage MainMenu is also where "up" to the map goes
    # while no race box is open.
    back = action("esc", "nextPage", "MainMenu", "menu_back")
    campaign.point("mapSelect", ref="currMapName", actions=[action("left", "changeMap", "prev"),
                                                            action("right", "changeMap", "next"),
                                                            action("down", "nextPoint", "raceSelect"),
                                                            action("enter", "nextPoint", "raceSelect"), back])
    # The chosen race's name stands on its box in the middle of the carousel.
    campaign.point("raceSelect", text="SELECT_RACE", actions=[action("left", "changeRace", "prev"),
                                                           action("right", "changeRace", "next"),
                                                           action("up", "nextPoint", "mapSelect"),
                                                           action("down", "nextPoint", "raceInfo"),
                                                           action("enter", "nextPage", "CarSelect", "menu_select"),
                                                           back])
    # Down turns the selected race's box over to its details (a point with text: an empty one
    # would be skipped).
    campaign.point("raceInfo", text="DETAILS", actions=[action("up", "nextPoint", "raceSelect"),
                                                            action("enter", "nextPage", "CarSelect", "menu_select"),
                                                            action("esc", "nextPoint", "mapSelect", "menu_back")])
    # Below the race boxes' carousel.
    # What a locked race asks for, small and under the middle box, inside the view also when the
    # camera drifts and two races are named.
    campaign.label("campaign_price", 0.0, -3.05, ref="racePrice", align="middle", dynamic=True, scale=0.5)
    campaign.label("campaign_15", -5.8, -3.9, ref="currRaceLaps", dynamic=True)
    # Each race box's texts, on frames that the carousel carries with the box: the race's name,
    # what winning it opens, and "NEW" and "LOCKED" (written by the menu).
    for box in range(1, 6):
        campaign.label("header.01.%03d" % box, 0.0, 0.0, ref="raceName%d" % box, align="middle", anchored=False)
        campaign.label("award.%03d" % box, 0.0, 0.0, ref="raceAward%d" % (box - 1), align="middle", anchored=False)
        campaign.label("header_n.01.%03d" % box, 0.0, 0.0, text="", material="menu_highlight", align="right",
                       anchored=False)
        campaign.label("camp_locktext_%d" % box, 0.0, 0.0, text="", material="menu_highlight", align="middle",
                       anchored=False)
    # The details on the back of the middle box: captions (the menu writes them when the card
    # turns up) and values.
    for caption, value, ref in INFO_CARD_ROWS:
        campaign.label(caption, 0.0, 0.0, text="", anchored=False)
        campaign.label(value, 0.0, 0.0, ref=ref, material="menu_highlight", align="right", dynamic=True,
                       anchored=False)

    freeplay = Page("FreePlay", "freeplay", 2, "menucam_freeplay")
    freeplay.label("freeplay_title", 0.0, 3.0, text="FREE_PLAY", material="menu_title", align="middle")
    # The rows top to bottom: the map and its race (their track), the race type, the laps, the
    # opponents and their difficulty, START. Up and Down move between them.
    order = ["fp_map", "fp_race", "fp_type", "fp_laps", "fp_opponents", "fp_difficulty", "fp_start"]
    back = action("esc", "nextPage", "MainMenu", "menu_back")

    def around(pid):
        i = order.index(pid)
        return [action("up", "nextPoint", order[i - 1]), action("down", "nextPoint", order[(i + 1) % len(order)])]

    def stepped(member, low, high, turn_over=False):
        """Left and Right step the member between low and high (round from either end with
        turn_over)."""
        down = "decrease amount=1 limit=%d" % low + (" turnOverVal=%d" % high if turn_over else "")
        up = "increase amount=1 limit=%d" % high + (" turnOverVal=%d" % low if turn_over else "")
        return [("left", down, member, "menu_move", ""), ("right", up, member, "menu_move", "")]

    freeplay.point("fp_map", ref="currMapName", actions=[action("left", "changeMap", "prev"),
                                                        action("right", "changeMap", "next"),
                                                        around("fp_map")[1], back])
    freeplay.point("fp_race", ref="raceName1", actions=[action("left", "changeRace", "prev"),
                                                       action("right", "changeRace", "next"),
                                                       *around("fp_race"), back])
    # Race, knockout and run out: the menu's race types that free play's tuning knows besides
    # sudden death, which a step of one cannot reach from them.
    freeplay.point("fp_type", ref="freePlayRaceType", fmt="RACETYPE_%d",
                   actions=stepped("freePlayRaceType", 0, 2, turn_over=True) + around("fp_type") + [back])
    # A knockout race takes a lap for each opponent and one more: its laps and opponents change
    # together, and its laps are shown grey.
    freeplay.point("fp_laps", ref="freePlayLaps", fmt="%d", label="freePlayLaps",
                   actions=stepped("freePlayLaps", 1, 5) + around("fp_laps") + [back])
    freeplay.point("fp_opponents", ref="freePlayAiPlayers", fmt="%d",
                   actions=stepped("freePlayAiPlayers", 0, 4) + around("fp_opponents") + [back])
    freeplay.point("fp_difficulty", ref="freePlayAiDifficulty", fmt="DIFFICULTY_%d",
                   actions=stepped("freePlayAiDifficulty", 0, 2) + around("fp_difficulty") + [back])
    freeplay.point("fp_start", text="START", actions=[around("fp_start")[0],
                                                     action("enter", "nextPage", "CarSelect", "menu_select"), back])
    for point in freeplay.points:
        point["row"] = at(2.1 - 0.72 * order.index(point["id"]))
    # LOCKED beside a race still closed. The blinking labels are laid out again every frame:
    # their glyphs take the blink's opacity.
    freeplay.label("freeplay_17", 3.3, 2.1 - 0.72, text="", material="menu_highlight", dynamic=True, scale=0.7)
    # What each row chooses, at the right end of its button.
    for row, caption in enumerate(("MAP", "RACE", "TYPE", "LAPS", "OPPONENTS", "DIFFICULTY")):
        freeplay.label("freeplay_caption%d" % row, 2.7, 2.1 - 0.72 * row, text=caption, align="right", scale=0.6)

    carsel = Page("CarSelect", "carsel", 3, "menucam_carsel", distance=11.0)
    carsel.label("carsel_title", 0.0, 3.0, text="CAR", material="menu_title", align="middle")
    carsel.point("carsel_car", ref="currCarName", row=3, x=-4.0, width=8.0, actions=[
        action("left", "changeCar", "prev"), action("right", "changeCar", "next"),
        action("up", "changePaint", "next"), action("down", "changePaint", "prev"),
        action("enter", "nextLoadSequence", "startRaceSeq", "menu_racestart"),
        action("esc", "nextPage", "Campaign", "menu_back")])
    carsel.label("carsel_paint", -4.0, -2.6, ref="playerMaterialName", dynamic=True)
    carsel.label("carsel_13", 1.5, -2.6, text="", material="menu_highlight", dynamic=True)
    carsel.label("carsel_11", 0.0, -3.1, text="START", material="menu_title", align="middle")
    car_page(carsel)

    options = Page("Options", "options", 4, "menucam_options")
    options.label("options_title", 0.0, 3.0, text="OPTIONS", material="menu_title", align="middle")
    options.point("opt_sound", ref="audioSoundVol", fmt="%d", actions=[
        ("left", "decrease amount=10 limit=0", "audioSoundVol", "menu_move", ""),
        ("right", "increase amount=10 limit=100", "audioSoundVol", "menu_move", ""),
        action("down", "nextPoint", "opt_music"), action("esc", "nextPage", "MainMenu", "menu_back")])
    options.point("opt_music", ref="audioMusicVol", fmt="%d", actions=[
        ("left", "decrease amount=10 limit=0", "audioMusicVol", "menu_move", ""),
        ("right", "increase amount=10 limit=100", "audioMusicVol", "menu_move", ""),
        action("up", "nextPoint", "opt_sound"), action("down", "nextPoint", "opt_trophy"),
        action("esc", "nextPage", "MainMenu", "menu_back")])
    options.point("opt_trophy", text="TROPHY_ROOM", actions=[action("up", "nextPoint", "opt_music"),
                                                            action("down", "nextPoint", "opt_profile"),
                                                            action("enter", "nextPage", "TrophyRoom", "menu_select"),
                                                            action("esc", "nextPage", "MainMenu", "menu_back")])
    options.point("opt_back", text="BACK", actions=[action("up", "nextPoint", "opt_achievements"),
                                                   action("down", "nextPoint", "opt_sound"),
                                                   action("enter", "nextPage", "MainMenu", "menu_back"),
                                                   action("esc", "nextPage", "MainMenu", "menu_back")])
    # The pages behind the options, between the trophy room and "BACK".
    below = [("opt_profile", "PROFILE", "Profile"), ("opt_controls", "CONTROLS", "Controls"),
             ("opt_video", "VIDEO", "Video"), ("opt_audio", "AUDIO", "Audio"),
             ("opt_achievements", "ACHIEVEMENTS", "Achivements")]
    order = ["opt_trophy"] + [pid for pid, _, _ in below] + ["opt_back"]
    for n, (pid, text, target) in enumerate(below):
        options.point(pid, text=text, actions=[
            action("up", "nextPoint", order[n]), action("down", "nextPoint", order[n + 2]),
            action("enter", "nextPage", target, "menu_select"), action("esc", "nextPage", "MainMenu", "menu_back")])
    # Nine rows inside the view, in the order of the up and down moves.
    rows = ["opt_sound", "opt_music", "opt_trophy"] + [pid for pid, _, _ in below] + ["opt_back"]
    step = 0.64
    for point in options.points:
        point["row"] = at(2.3 - step * rows.index(point["id"]))
    options.label("options_sound", -5.6, 2.3, text="SOUND")
    options.label("options_music", -5.6, 2.3 - step, text="MUSIC")
    return ([main, campaign, freeplay, carsel, options] + lan_pages() + profile_pages() + [video_page()] + box_pages()
            + [trophy_room()])


# The car page: the grid of the fifteen cars (a row label per car type, the chosen row's five
# minicars, each locked one as a lock, "NEW" above those never looked at), the chosen car's
# class badge and three stat bars of five, the five paint swatches (normal, chosen, locked), and
# the markers of the chosen row, model and paint. All in the page's axes: x right, y up.
CAR_ROWS = (("carsel_02.002", "MUSCLE"), ("carsel_02.003", "STREET"), ("carsel_02.004", "RACE"))
CAR_ROW_X = (-6.4, -3.6, -0.8)
CAR_ROW_Y = 2.25
MINICAR_X = tuple(-5.6 + 1.2 * m for m in range(5))
MINICAR_Y = 1.4
STAT_Y = (2.2, 1.6, 1.0)
CAR_STATS = (("carsel_04", "HANDLING"), ("carsel_06", "POWER"), ("carsel_08", "TOP_SPEED"))
STAT_X, STAT_BAR_X = 1.7, 5.35
SWATCH_X = tuple(-2.4 + 0.65 * p for p in range(5))
SWATCH_Y = -2.3
CLASS_BADGE = (3.0, -1.45)


def car_page(carsel):
    # The car types side by side, the chosen one's minicars below them.
    for (name, text), x in zip(CAR_ROWS, CAR_ROW_X):
        carsel.label(name, x, CAR_ROW_Y, text=text)
    # NEW over the middle of its own minicar, small enough to leave a gap to its neighbours' when
    # the whole row is new.
    for car in range(15):
        carsel.label("minicarnew.0%02d" % car, MINICAR_X[car % 5], MINICAR_Y + 0.42, text="",
                     material="menu_highlight", align="middle", scale=0.6)
    for m, x in enumerate(MINICAR_X):
        carsel.frames.append(("minicarpos.%03d" % m, (carsel.x + x, MINICAR_Y, 0.0)))
    for (bars, caption), y in zip(CAR_STATS, STAT_Y):
        carsel.label(bars + "_caption", STAT_X, y, text=caption)
    # The chosen car's NEW stands past the right end of the car-name box, not over it.
    carsel.label("carsel_02new", 4.2, -1.7, text="", material="menu_highlight", dynamic=True)
    carsel.label("carsel_09new", 4.0, -2.6, text="", material="menu_highlight", dynamic=True)


def car_page_objects(carsel):
    """The car page's pieces as level instances of the page's group."""
    items = []
    z = 0.1

    def put(name, kvo, x, y, depth=z):
        items.append(grouped(W.instance(name, "/levels/menu", kvo, (carsel.x + x, y, depth)), carsel.group))
    for car in range(15):
        put("minicars.%03d" % car, "minicar.kvo", MINICAR_X[car % 5], MINICAR_Y)
        put("minicarslock.%03d" % car, "minicar_lock.kvo", MINICAR_X[car % 5], MINICAR_Y)
    # The markers stand where the menu puts them; they start on the first row, model and paint.
    put("minicars_sel", "row_marker.kvo", CAR_ROW_X[0], CAR_ROW_Y, 0.05)
    put("minicars_sel.002", "model_marker.kvo", MINICAR_X[0], MINICAR_Y, 0.05)
    for (bars, _), y in zip(CAR_STATS, STAT_Y):
        for i in range(5):
            put("%s%c" % (bars, "abcde"[i]), "stat_bar.kvo", STAT_BAR_X + 0.29 * i, y + 0.2)
    for badge in (1, 2, 3):
        put("carsel_04a.%03d" % badge, "class_%d.kvo" % badge, CLASS_BADGE[0], CLASS_BADGE[1])
    for p, x in enumerate(SWATCH_X):
        for variant in "abc":
            put("carsel_10_%d%s" % (p + 1, variant), "swatch_%s.kvo" % variant, x, SWATCH_Y)
    put("paintsel", "paint_marker.kvo", SWATCH_X[0], SWATCH_Y, 0.05)
    return items


def car_page_meshes():
    # A minicar: the side of a car, body, cabin and two wheels; coloured by the menu.
    mesh = W.Mesh()
    for material, (x0, y0, x1, y1) in (("custom/menu_minicar", (-0.45, -0.08, 0.45, 0.1)),
                                       ("custom/menu_minicar", (-0.22, 0.1, 0.2, 0.24)),
                                       ("custom/menu_minicar", (-0.34, -0.2, -0.18, -0.08)),
                                       ("custom/menu_minicar", (0.18, -0.2, 0.34, -0.08))):
        mesh.quad(material, (x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0), inside=(0, 0, 1))
    W.write("objects/levels/menu/minicar.kvo", mesh.kvo())
    # A lock: its body and shackle.
    mesh = W.Mesh()
    for x0, y0, x1, y1 in ((-0.16, -0.2, 0.16, 0.04), (-0.12, 0.04, -0.07, 0.2), (0.07, 0.04, 0.12, 0.2),
                           (-0.12, 0.16, 0.12, 0.2)):
        mesh.quad("custom/menu_lock", (x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0), inside=(0, 0, 1))
    W.write("objects/levels/menu/minicar_lock.kvo", mesh.kvo())
    # Markers: a bar under a row's name, under a minicar, under a swatch.
    for name, (x0, y0, x1, y1) in (("row_marker", (0.0, -0.16, 2.4, -0.1)), ("model_marker", (-0.5, -0.34, 0.5, -0.28)),
                                   ("paint_marker", (-0.28, -0.34, 0.28, -0.28))):
        mesh = W.Mesh()
        mesh.quad("custom/menu_marker", (x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0), inside=(0, 0, 1))
        W.write("objects/levels/menu/%s.kvo" % name, mesh.kvo())
    panel("stat_bar", 0.24, 0.24, "custom/menu_stat_bar", 0.0)
    for badge in (1, 2, 3):
        panel("class_%d" % badge, 0.45, 0.45, "custom/menu_class_%d" % badge, 0.0)
    panel("swatch_a", 0.5, 0.5, "custom/menu_swatch", 0.0)
    panel("swatch_b", 0.5, 0.5, "custom/menu_swatch_on", 0.0)
    # A locked paint: a lock in the swatch's place (one surface: a model of several would be
    # parts under a root, which the page's group does not hold).
    mesh = W.Mesh()
    for x0, y0, x1, y1 in ((-0.2, -0.25, 0.2, 0.05), (-0.15, 0.05, -0.08, 0.25), (0.08, 0.05, 0.15, 0.25),
                           (-0.15, 0.19, 0.15, 0.25)):
        mesh.quad("custom/menu_swatch_locked", (x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0), inside=(0, 0, 1))
    W.write("objects/levels/menu/swatch_c.kvo", mesh.kvo())


def car_page_materials(blend):
    for name, colour, comment in (
            ("menu_minicar", (1, 1, 1), "A minicar of the car page: white, the chosen one yellow."),
            ("menu_lock", (0.6, 0.62, 0.68), "A lock of the car page."),
            ("menu_stat_bar", (0.35, 0.75, 1.0), "A car's stat bar."),
            ("menu_class_1", (0.8, 0.5, 0.25), "The badge of car class 1."),
            ("menu_class_2", (0.78, 0.8, 0.85), "The badge of car class 2."),
            ("menu_class_3", (1.0, 0.78, 0.1), "The badge of car class 3."),
            ("menu_swatch", (0.45, 0.5, 0.65), "A paint swatch."),
            ("menu_swatch_on", (1.0, 0.85, 0.3), "The chosen paint's swatch."),
            ("menu_swatch_locked", (0.6, 0.62, 0.68), "A locked paint's swatch: a lock.")):
        W.material("custom/" + name, "menuflat", "menu_white.tga", colour, comment, blend)


def box_pages():
    """The notice box with its two lines and one button, and the yes-or-no question; both go back
    to the page that opened them. They stand far from the other pages: the camera flies to them."""
    message = Page("MessageBox2", "message2", 20, "menucam_message2", distance=14.0)
    message.label("message2_01", 0.0, 1.2, ref="messageBoxLine0", material="menu_title", align="middle", dynamic=True)
    message.label("message2_02", 0.0, 0.2, ref="messageBoxLine1", align="middle", dynamic=True)
    back = action("enter", "nextPage", "_PREVPAGE_", "menu_back")
    message.point("ok", text="OK", label="message2_03", row=3, x=-1.5, width=3.0,
                  actions=[back, action("esc", "nextPage", "_PREVPAGE_", "menu_back")])

    question = Page("AreYouSureBox", "yesno", 21, "menucam_yesno", distance=14.0)
    question.label("yesno_01", 0.0, 1.2, ref="areYouSureBoxMessage", material="menu_title", align="middle",
                   dynamic=True)
    question.point("yes", text="YES", label="yesno_02", row=3, x=-3.5, width=3.0, actions=[
        action("right", "nextPoint", "no"), action("down", "nextPoint", "no"),
        action("enter", "nextPage", "_PREVPAGE_", "menu_select"), action("esc", "nextPage", "_PREVPAGE_", "menu_back")])
    question.point("no", text="NO", label="yesno_03", row=3, x=0.5, width=3.0, actions=[
        action("left", "nextPoint", "yes"), action("up", "nextPoint", "yes"),
        action("enter", "nextPage", "_PREVPAGE_", "menu_back"), action("esc", "nextPage", "_PREVPAGE_", "menu_back")])
    # Asked to quit or to delete, the player must choose "yes" on purpose.
    question.init_point = "no"
    return [message, question]


# The trophy room's rows: the race ids 3 to 37 six at a time.
TROPHY_ROWS = 6
TROPHY_LAST_START = 38 - TROPHY_ROWS


def trophy_room():
    """Six campaign races at a time with their best time, position and trophy (an icon of three
    per row, the menu script shows one), the totals below; up and down scroll, Enter or Esc
    go back to the options."""
    room = Page("TrophyRoom", "trophy", 22, "menucam_trophy", distance=16.0)
    room.label("trophy_title", 0.0, 3.5, text="TROPHY_ROOM", material="menu_title", align="middle")
    for i in range(TROPHY_ROWS):
        y = trophy_row_y(i)
        room.label("trophy_name_%d" % i, -7.0, y, ref="trophyRaceName%d" % i, dynamic=True)
        room.label("trophy_time_%d" % i, -1.4, y, ref="trophyBestTime%d" % i, dynamic=True)
        room.label("trophy_pos_%d" % i, 2.0, y, ref="trophyPos%d" % i, dynamic=True)
        room.label("trophy_trophy_%d" % i, 2.9, y, ref="trophyTrophy%d" % i, dynamic=True)
    room.label("trophy_firstpos", -7.0, -2.1, ref="trophyNumFirstPos", material="menu_highlight", dynamic=True)
    room.label("trophy_gold", 1.0, -2.1, ref="trophyNumGoldTrophy", material="menu_highlight", dynamic=True)
    back = action("esc", "nextPage", "Options", "menu_back")
    room.point("trophy_back", text="BACK", label="trophy_back", row=4.7, x=-1.5, width=3.0, actions=[
        ("up", "decrease amount=1 limit=3", "trophyListStartIdx", "menu_move", ""),
        ("down", "increase amount=1 limit=%d" % TROPHY_LAST_START, "trophyListStartIdx", "menu_move", ""),
        action("enter", "nextPage", "Options", "menu_back"), back])
    return room


def trophy_row_y(row):
    return 2.5 - row * 0.72


# The trophy icons' colours: bronze, silver, gold.
TROPHY_COLOURS = (("a", "trophy_bronze", (0.8, 0.5, 0.25)), ("b", "trophy_silver", (0.78, 0.8, 0.85)),
                  ("c", "trophy_gold", (1.0, 0.78, 0.1)))
TROPHY_ICON_SIZE = 32


def trophy_icon_texture(kind, colour):
    """A cup in its metal, lit from the left, outlined dark, on a clear ground: a bowl with two
    handles on a stem and a base (32 by 32, with alpha). The trophy room's rows and a won race's
    box on the campaign map show it. The panel takes the texture's first row at its bottom
    edge: the cup is drawn upside down."""
    size = TROPHY_ICON_SIZE
    metal = tuple(255 * c for c in colour)

    def inside(x, y):
        u = abs(x - 15.5)
        bowl = 3 <= y <= 17 and u <= 11.5 - max(0, y - 9) * 0.9
        handles = 5 <= y <= 12 and 11.5 <= u <= 14.5 and not (7 <= y <= 10 and u <= 12.5)
        stem = 17 < y <= 24 and u <= 2.5
        base = 24 < y <= 28 and u <= 8.5
        return bowl or handles or stem or base

    data = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 32, 0x28))
    for row in range(size):
        y = size - 1 - row
        for x in range(size):
            if inside(x, y):
                edge = not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                light = 1.25 if x < 12 and 4 <= y <= 14 else 1.0
                r, g, b = (c * 0.45 for c in metal) if edge else (min(255, c * light) for c in metal)
                data += bytes((int(b), int(g), int(r), 255))
            else:
                data += bytes((0, 0, 0, 0))
    with open(W.path("textures", "menu_%s.tga" % kind), "wb") as f:
        f.write(bytes(data))


# The controls as the controls page names them, in the profile's order.
CONTROL_NAMES = ["ACCEL", "BRAKE", "HANDBRAKE", "LEFT", "RIGHT", "NITRO", "LOOK", "CAMERA", "RESET", "MATCH"]
CONTROL_TEXT_SCALE = 0.65


def at(y):
    """The row of a point whose label stands at height y."""
    return (1.6 - y) / 1.1


def profile_pages():
    """The pages behind the options: the five profile slots with load, create and delete; the ten
    control keys, the input device and the default keys; the volumes and the music list; the
    achievements list. Each fits the view: x from -6 to 6, y from -3 to 3."""
    back = action("esc", "nextPage", "Options", "menu_back")

    profile = Page("Profile", "profile", 7, "menucam_profile")
    profile.label("profile_title", 0.0, 3.0, text="PROFILE", material="menu_title", align="middle")
    buttons = ["load", "create", "delete", "profile_back"]
    for n in range(5):
        y = 1.9 - n * 0.9
        profile.point("slot%d" % n, ref="profile%dName" % n, row=at(y), x=-5.4, width=6.0, actions=[
            action("up", "nextPoint", "slot%d" % (n - 1) if n else "slot4"),
            action("down", "nextPoint", "slot%d" % (n + 1) if n < 4 else "slot0"),
            action("right", "nextPoint", "load"),
            ("enter", "selectProfile", str(n), "menu_select", ""), back])
        profile.input_fields.append(("input%d" % n, "profile%dName" % n))
        profile.objects.append(("profile_%02da" % (n + 2), -5.8, y))
    operations = {"load": ("LOAD", "load"), "create": ("NEW", "create")}
    for n, pid in enumerate(buttons):
        moves = [action("up", "nextPoint", buttons[n - 1]), action("down", "nextPoint", buttons[(n + 1) % 4]),
                 action("left", "nextPoint", "slot0")]
        y = 1.9 - n * 1.1
        if pid in operations:
            text, parameter = operations[pid]
            profile.point(pid, text=text, row=at(y), x=1.6, width=4.0,
                          actions=moves + [("enter", "selectProfile", parameter, "menu_select", ""), back])
        elif pid == "delete":
            # The question box asks first; its "yes" deletes.
            profile.point(pid, text="DELETE", row=at(y), x=1.6, width=4.0,
                          actions=moves + [("enter", "showAreYouSureBox", "ReallyDeleteProfile", "menu_select", ""), back])
        else:
            profile.point(pid, text="BACK", row=at(y), x=1.6, width=4.0, label="profile_10",
                          actions=moves + [action("enter", "nextPage", "Options", "menu_back"), back])
    profile.init_point = "slot0"

    controls = Page("Controls", "controls", 8, "menucam_controls")
    controls.label("controls_title", 0.0, 3.0, text="CONTROLS", material="menu_title", align="middle")
    order = ["control%d" % n for n in range(10)] + ["device", "defaults", "controls_back"]
    def around(pid):
        i = order.index(pid)
        return [action("up", "nextPoint", order[i - 1]), action("down", "nextPoint", order[(i + 1) % len(order)])]
    # Two columns of five: each control's name, then its key on a button. The texts are drawn
    # smaller, so that the longest name (HANDBRAKE) and a long key name keep apart.
    for n in range(10):
        column, row = divmod(n, 5)
        x, width = (-3.0, 2.8) if column == 0 else (2.3, 3.2)
        y = 2.1 - row * 0.75
        controls.label("controls_%02da" % (n + 1), -5.7 if column == 0 else 0.3, y, text=CONTROL_NAMES[n],
                       scale=CONTROL_TEXT_SCALE)
        controls.point("control%d" % n, text="", row=at(y), x=x, width=width, label="controls_%02db" % (n + 1),
                       scale=CONTROL_TEXT_SCALE,
                       actions=around("control%d" % n) + [("enter", "rebindControl", str(n), "menu_select", ""), back])
    controls.point("device", ref="inputDevice", row=at(-1.8), x=-3.0, width=8.5, actions=around("device") + [
        ("left", "changeInputDevice", "prev", "menu_move", ""), ("right", "changeInputDevice", "next", "menu_move", ""),
        back])
    controls.label("controls_device", -5.7, -1.8, text="DEVICE", scale=CONTROL_TEXT_SCALE)
    controls.point("defaults", text="DEFAULTS", row=at(-2.7), x=-5.0, width=4.2, actions=around("defaults") + [
        ("enter", "showAreYouSureBox", "ReallyRestoreDefaults", "menu_select", ""), back])
    controls.point("controls_back", text="BACK", row=at(-2.7), x=1.6, width=4.0, actions=around("controls_back") + [
        action("enter", "nextPage", "Options", "menu_back"), back])
    controls.input_fields.append(("rebind", "inputDevice"))

    audio = Page("Audio", "audio", 9, "menucam_audio")
    audio.label("audio_title", 0.0, 3.0, text="AUDIO", material="menu_title", align="middle")
    audio.point("sound", ref="audioSoundVol", fmt="%d", row=at(2.1), x=-0.5, width=3.0, actions=[
        ("left", "decrease amount=10 limit=0", "audioSoundVol", "menu_move", ""),
        ("right", "increase amount=10 limit=100", "audioSoundVol", "menu_move", ""),
        action("up", "nextPoint", "audio_back"), action("down", "nextPoint", "music"), back])
    audio.point("music", ref="audioMusicVol", fmt="%d", row=at(1.3), x=-0.5, width=3.0, actions=[
        ("left", "decrease amount=10 limit=0", "audioMusicVol", "menu_move", ""),
        ("right", "increase amount=10 limit=100", "audioMusicVol", "menu_move", ""),
        action("up", "nextPoint", "sound"), action("down", "nextPoint", "tracks"), back])
    # The left column keeps clear of the window's edge while the camera drifts.
    audio.label("audio_sound", -5.6, 2.1, text="EFFECTS")
    audio.label("audio_music", -5.6, 1.3, text="MUSIC")
    # The list scrolls with up and down; left leaves it upwards, right downwards.
    audio.point("tracks", text="PLAY", row=at(0.5), x=-5.6, width=2.2, actions=[
        ("up", "decrease amount=1 limit=-1", "selectedMusicTrackID", "menu_move", ""),
        ("down", "increase amount=1 limit=5", "selectedMusicTrackID", "menu_move", ""),
        action("left", "nextPoint", "music"), action("right", "nextPoint", "defaults"),
        ("enter", "selectMusicTrack", "play", "menu_select", ""), back])
    for n in range(5):
        y = 0.5 - n * 0.6
        audio.label("audio_track%d" % n, -2.8, y, ref="musicTrack%d" % n, dynamic=True)
        audio.objects.append(("audio_%02da" % (n + 6), -3.2, y))
    audio.point("defaults", text="DEFAULTS", row=at(-2.7), x=-5.0, width=4.2, actions=[
        action("up", "nextPoint", "tracks"), action("down", "nextPoint", "audio_back"),
        ("enter", "showAreYouSureBox", "ReallyRestoreDefaults", "menu_select", ""), back])
    audio.point("audio_back", text="BACK", row=at(-2.7), x=1.6, width=4.0, actions=[
        action("up", "nextPoint", "defaults"), action("down", "nextPoint", "sound"),
        action("enter", "nextPage", "Options", "menu_back"), back])

    achievements = Page("Achivements", "achi", 10, "menucam_achi")
    achievements.label("achi_title", 0.0, 3.0, text="ACHIEVEMENTS", material="menu_title", align="middle")
    achievements.label("achi_completed", 3.8, 3.0, ref="achievementCompleted", dynamic=True)
    # Five rows of icons, the selected achievement in the middle one beside its name and lines.
    for r in range(1, 6):
        y = 2.0 - (r - 1) * 0.95
        achievements.frames.append(("achi_i_%02d" % r, (achievements.x - 5.3, y + 0.2, -0.1)))
        achievements.objects.append(("achi_i_%02dch" % r, -4.4, y))
    achievements.point("achi_list", ref="achievementName", row=at(0.1), x=-3.9, width=9.8, actions=[
        ("up", "decrease amount=1 limit=0", "achievementListStartIdx", "menu_move", ""),
        ("down", "increase amount=1 limit=29", "achievementListStartIdx", "menu_move", ""),
        action("enter", "nextPage", "Options", "menu_back"), back])
    # Smaller than the name: the longest lines (33 characters) end inside the list's button.
    for n in range(3):
        achievements.label("achi_desc%d" % n, -3.6, -0.8 - n * 0.55, ref="achievementDescLine%d" % n, dynamic=True,
                           scale=0.75)
    return [profile, controls, audio, achievements]


# The video page's settings, top down: point, caption, member, the texts its values show (by a
# format of the language file's keys) and its highest value. Each is one of the profile's option
# bytes; the game applies them as it starts.
VIDEO_SETTINGS = (("resolution", "RESOLUTION", "videoResolution", "RESOLUTION_%d", 6),
                  ("motionBlur", "MOTION_BLUR", "videoMotionBlur", "SWITCH_%d", 1),
                  ("depthOfField", "DEPTH_OF_FIELD", "videoDOF", "SWITCH_%d", 1),
                  ("shadows", "SHADOWS", "videoShadowDetail", "DETAIL_%d", 2),
                  ("reflections", "REFLECTIONS", "videoReflectionDetail", "DETAIL_%d", 2),
                  ("particles", "PARTICLES", "videoParticleDetail", "DETAIL_%d", 2),
                  ("drawDistance", "DRAW_DISTANCE", "videoDrawDistance", "DISTANCE_%d", 2))


def video_page():
    """The seven video settings, Left and Right stepping each (the switches round from either
    end), and BACK. Leaving for the options with a setting changed stores it, asks to start the
    game again, and the game starts again with it."""
    video = Page("Video", "video", 11, "menucam_video")
    video.label("video_title", 0.0, 3.0, text="VIDEO", material="menu_title", align="middle")
    back = action("esc", "nextPage", "Options", "menu_back")
    # The menu leaves the page for the options, after the box that asks to start again, only from
    # the point named "back".
    order = [pid for pid, *_ in VIDEO_SETTINGS] + ["back"]

    def around(pid):
        i = order.index(pid)
        return [action("up", "nextPoint", order[i - 1]), action("down", "nextPoint", order[(i + 1) % len(order)])]
    for n, (pid, caption, member, fmt, high) in enumerate(VIDEO_SETTINGS):
        y = 2.1 - n * 0.62
        turn = high == 1
        video.point(pid, ref=member, fmt=fmt, row=at(y), x=0.0, width=4.6, actions=[
            ("left", "decrease amount=1 limit=0" + (" turnOverVal=%d" % high if turn else ""), member, "menu_move", ""),
            ("right", "increase amount=1 limit=%d" % high + (" turnOverVal=0" if turn else ""), member, "menu_move",
             "")] + around(pid) + [back])
        # The captions keep clear of the window's edge while the camera drifts.
        video.label("video_caption%d" % n, -5.6, y, text=caption)
    video.point("back", text="BACK", row=at(-2.7), x=1.6, width=4.0, actions=around("back") + [
        action("enter", "nextPage", "Options", "menu_back"), back])
    return video


def lobby_player_y(place):
    return 5.5 - place * 0.85


# The lobby's columns: the players' names (each with its ready mark in front of it, where a long
# name or car name cannot reach it), and the chat lines below them across the page.
LOBBY_NAMES_X = -12.5
LOBBY_READY_X = -13.2
# The points beside them: wide enough for the TRACK row's longest race name.
LOBBY_COLUMN_WIDTH = 8.0


def lan_pages():
    """The LAN pages: the list of games heard on the network with host and join, and the lobby
    with its players, chat, host settings, ready and start."""
    servers = Page("Multiplayer", "multiplayer", 5, "menucam_multiplayer")
    servers.label("multiplayer_title", 0.0, 3.0, text="LAN_GAME", material="menu_title", align="middle")
    back = action("esc", "nextPage", "MainMenu", "menu_back")
    for n in range(3):
        servers.point("server%d" % n, ref="server%d_Name" % n, actions=[
            action("up", "nextPoint", "server%d" % (n - 1) if n else "host"),
            action("down", "nextPoint", "server%d" % (n + 1) if n < 2 else "join"),
            action("enter", "nextPage", "MultiplayerLobby", "menu_select"), back])
    servers.point("join", text="JOIN", actions=[action("up", "nextPoint", "server2"), action("down", "nextPoint", "host"),
                                               action("enter", "nextPage", "MultiplayerLobby", "menu_select"), back])
    servers.point("host", text="HOST", actions=[action("up", "nextPoint", "join"), action("down", "nextPoint", "server0"),
                                               action("enter", "nextPage", "MultiplayerLobby", "menu_select"), back])
    servers.init_point = "host"
    # Says when the games cannot be heard (another program holds the port they are announced on):
    # between the title and the list.
    servers.label("multiplayer_unheard", 0.0, 2.3, text="", material="menu_highlight", align="middle",
                  dynamic=True, scale=0.6)
    # The chosen server's mark, left of its entry; the list has room for six.
    for n in range(6):
        servers.objects.append(("multichbox.%03d" % n, -3.6, servers.row_y(n)))

    # Seen from farther than the other pages: the players and the seven points above, and below
    # them the chat, whose lines (up to 63 characters) run across the page.
    lobby = Page("MultiplayerLobby", "lobby", 6, "menucam_lobby", distance=22.0, row_step=0.85, row_top=5.7)
    lobby.label("lobby_title", 0.0, 6.9, text="LOBBY", material="menu_title", align="middle")
    leave = action("esc", "nextPage", "Multiplayer", "menu_back")
    # The reader takes a format up to its first blank. Before the host's values come a guest's
    # members are 0, and a host may have set up to 99 laps.
    settings = [("lobby_01b", "lobbyLocation", 37, "TRACK:%d", 37), ("lobby_02b", "lobbyAiNumber", 4, "AI:%d", 4),
                ("lobby_04b", "lobbyLapNumber", 9, "LAPS:%d", 99)]
    order = ["lobby_start", "lobby_ready", "lobby_car", "chat"] + [name for name, _, _, _, _ in settings]
    def around(pid):
        i = order.index(pid)
        return [action("up", "nextPoint", order[i - 1]), action("down", "nextPoint", order[(i + 1) % len(order)])]
    lobby.point("lobby_start", text="START", label="lobby_15", x=3.5, width=LOBBY_COLUMN_WIDTH, actions=around("lobby_start") + [
        action("enter", "nextLoadSequence", "startRaceSeq", "menu_racestart"), leave])
    lobby.point("lobby_ready", text="", label="lobby_14", x=3.5, width=LOBBY_COLUMN_WIDTH, actions=around("lobby_ready") + [
        action("enter", "setReadyFlag", "switch", "menu_select"), leave])
    lobby.point("lobby_car", text="CAR", x=3.5, width=LOBBY_COLUMN_WIDTH, actions=around("lobby_car") + [
        action("enter", "nextPage", "CarSelect", "menu_select"), leave])
    lobby.point("chat", text="CHAT", x=3.5, width=LOBBY_COLUMN_WIDTH, actions=around("chat") + [
        action("enter", "enterChatMessage", " ", "menu_select"), leave])
    for name, member, limit, caption, most in settings:
        lobby.point(name, ref=member, fmt=caption, label=name, x=3.5, width=LOBBY_COLUMN_WIDTH, shown=(0, most), actions=around(name) + [
            ("left", "decrease amount=1 limit=%d" % (1 if member == "lobbyLapNumber" else 0), member, "menu_move", ""),
            ("right", "increase amount=1 limit=%d" % limit, member, "menu_move", ""), leave])
    lobby.input_fields.append(("lobbychat_08", "lobbyChatInputField"))
    # The line being typed, and SEND at the right end of its row: the menu wraps the chat lines
    # and shows the typed line's end within that width.
    lobby.label("lobbychat_08", LOBBY_NAMES_X, -4.7, ref="lobbyChatInputField", dynamic=True)
    lobby.label("lobbychat_09", 10.5, -4.7, text="SEND")
    for n in range(5):
        lobby.label("lobby_player%d" % n, LOBBY_NAMES_X, lobby_player_y(n), ref="lobbyPlayer%dNameText" % n,
                    dynamic=True)
    for n in range(6):
        lobby.label("lobby_chat%d" % n, LOBBY_NAMES_X, -0.4 - n * 0.65, ref="chatLine%d" % n, dynamic=True)
    return [servers, lobby]


# ---- menu.xml ---------------------------------------------------------------------------------

def label_line(name, text=None, ref=None, fmt=None, material="menu_text", align="left", dynamic=False, indent="\t\t"):
    head = '%s<label name="%s" dynamic="%s" align="%s" fixSize=0 charset="%s" material="%s"' % (
        indent, name, "true" if dynamic else "false", align, FONT, material)
    if ref:
        return head + ' refValue="%s"%s />' % (ref, ' format="%s"' % fmt if fmt else "")
    return head + ' value="%s" />' % (text or "")


def action_lines(page, point_id, act):
    key, command, argument, sound, _ = act
    lines = ['\t\t<action key="%s" pointId="%s">' % (key, point_id)]
    if sound:
        lines.append("\t\t\t<playSound>%s</playSound>" % sound)
    word = command.split(" ")[0]
    attributes = command[len(word):]
    lines.append("\t\t\t<%s%s>%s</%s>" % (word, attributes, argument, word))
    lines.append("\t\t</action>")
    return lines


def page_lines(page):
    lines = ['\t<page name="%s" groupName="%s">' % (page.name, page.group),
             "\t\t<init>", "\t\t\t<setPoint>%s</setPoint>" % page.init_point, "\t\t</init>"]
    for label in page.labels:
        lines.append(label_line(label["name"], label["text"], label["ref"], label["format"], label["material"],
                                label["align"], label["dynamic"]))
    for point in page.points:
        lines.append(label_line(point["label"], point["text"], point["ref"], point["format"],
                                dynamic=bool(point["ref"])))
    for n, point in enumerate(page.points):
        lines.append('\t\t<point id="%s" objectName="%s">' % (point["id"], point["label"]))
        lines.append('\t\t\t<movecamera target="%s" />' % page.camera)
        for m, other in enumerate(page.points):
            chosen = m == n
            lines.append('\t\t\t<changeMaterial name="%s" type="label" newmaterial="%s" />'
                         % (other["label"], "menu_highlight" if chosen else "menu_text"))
            lines.append('\t\t\t<changeMaterial name="%s_btn_%d" type="object" newmaterial="%s" />'
                         % (page.group, m + 1, "menu_button_on" if chosen else "menu_button"))
        lines.append("\t\t</point>")
    for point in page.points:
        for act in point["actions"]:
            lines.extend(action_lines(page, point["id"], act))
    for field, member in page.input_fields:
        lines.append("\t\t<inputField id=%s refValue=%s />" % (field, member))
    lines.append("\t</page>")
    return lines


SEQUENCES = [
    (None, ["<loadImage>custom/menu_logo</loadImage>", '<fadeIn time=1 volumeChange="false" />',
            '<sleep time=1.5 canSkip="true" />', '<fadeOut time=0.6 volumeChange="false" />',
            "<deleteImage> </deleteImage>", "<createMenuLoading> </createMenuLoading>",
            "<loadPage>MainMenu</loadPage>", "<deleteMenuLoading> </deleteMenuLoading>",
            "<playMusic>sound/menu.ogg</playMusic>", '<fadeIn time=1 volumeChange="true" />']),
    ("mapFadeSeq", ['<fadeOut time=0.4 volumeChange="false" />', '<sleep time=0.05 canSkip="false" />',
                    '<fadeIn time=0.4 volumeChange="false" />']),
    ("startRaceSeq", ['<fadeOut time=1 volumeChange="true" />', "<createRaceLoaing> </createRaceLoaing>",
                      "<killMenu> </killMenu>", '<fadeIn time=0.2 volumeChange="false" />',
                      "<loadRace> </loadRace>", '<fadeOut time=0.2 volumeChange="false" />',
                      "<deleteRaceLoaing> </deleteRaceLoaing>", '<fadeIn time=1 volumeChange="true" />']),
    ("returnAfterCampaignRaceSeq", ['<fadeOut time=1 volumeChange="true" />', "<killRace> </killRace>",
                                    "<createMenuLoading> </createMenuLoading>", "<loadPage>Campaign</loadPage>",
                                    "<deleteMenuLoading> </deleteMenuLoading>",
                                    "<playMusic>sound/menu.ogg</playMusic>", '<fadeIn time=1 volumeChange="true" />']),
    ("returnAfterFreePlaySeq", ['<fadeOut time=1 volumeChange="true" />', "<killRace> </killRace>",
                                "<createMenuLoading> </createMenuLoading>", "<loadPage>FreePlay</loadPage>",
                                "<deleteMenuLoading> </deleteMenuLoading>",
                                "<playMusic>sound/menu.ogg</playMusic>", '<fadeIn time=1 volumeChange="true" />']),
    ("returnWithCampaignEndingSeq", ['<fadeOut time=1 volumeChange="true" />', "<killRace> </killRace>",
                                     "<loadPage>MainMenu</loadPage>", "<playMusic>sound/menu.ogg</playMusic>",
                                     '<fadeIn time=1 volumeChange="true" />']),
    ("returnAfterMultiPlayerSeq", ['<fadeOut time=1 volumeChange="true" />', "<killRace> </killRace>",
                                   "<loadPage>MainMenu</loadPage>", "<playMusic>sound/menu.ogg</playMusic>",
                                   '<fadeIn time=1 volumeChange="true" />']),
    ("quitWithTitleScreenSeq", ['<fadeOut time=1 volumeChange="true" />', "<exit>"]),
    ("quitSeq", ['<fadeOut time=0.6 volumeChange="true" />', "<exit>"]),
    ("quitGameSeq", ['<fadeOut time=0.6 volumeChange="true" />', "<exit>"]),
    # The other ways into the menu at start-up bring the theme as the first one does.
    ("optionsChanged", ["<loadPage>Options</loadPage>", "<playMusic>sound/menu.ogg</playMusic>",
                        '<fadeIn time=1 volumeChange="true" />']),
    ("startInLowGraphics", ["<loadPage>MainMenu</loadPage>", "<playMusic>sound/menu.ogg</playMusic>",
                            '<fadeIn time=1 volumeChange="true" />']),
    ("demoSeq", ["<loadPage>MainMenu</loadPage>", "<playMusic>sound/menu.ogg</playMusic>",
                 '<fadeIn time=1 volumeChange="true" />']),
    ("joinToServerFromSteam", ["<loadPage>MultiplayerLobby</loadPage>", "<playMusic>sound/menu.ogg</playMusic>",
                               '<fadeIn time=1 volumeChange="true" />']),
]
# Every first race of a race type starts the same way as any other race.
for _tutorial in ("tutorSeq_IntroRun", "tutorSeq_Knockout", "tutorSeq_RunOut", "tutorSeq_SuddenDeath"):
    SEQUENCES.append((_tutorial, SEQUENCES[2][1]))


def menu_xml(all_pages, codes):
    lines = ['<?xml version="1.0"?>', '<menu version="1.0">', "\t<environment>menu</environment>",
             '\t<level filename="menu.kvl" />']
    lines.extend(glyphs.charset_lines(FONT, FONT, codes))
    for page in all_pages:
        lines.extend(page_lines(page))
    for name, events in SEQUENCES:
        lines.append('\t<loadSequence name="%s">' % name if name else "\t<loadSequence>")
        lines.extend("\t\t" + event for event in events)
        lines.append("\t</loadSequence>")
    lines.append("</menu>")
    W.write("menu.xml", "\n".join(lines) + "\n")


# ---- the menu level ---------------------------------------------------------------------------

def type_badge_texture(kind, word, colour):
    """The word in white capitals (the race screen's sign letters, two pixels to a dot) centred
    on the type's colour, in the badge's proportions."""
    scale, width = 2, 128
    height = int(round(width * TYPE_BADGE_SIZE[1] / TYPE_BADGE_SIZE[0]))
    text_w, text_h = (6 * len(word) - 1) * scale, 7 * scale
    left, top = (width - text_w) // 2, (height - text_h) // 2

    # The panel takes the texture's first row at its bottom edge: the word is written upside down.
    def pixel(x, y):
        column, row = (x - left) // scale, (height - 1 - y - top) // scale
        if 0 <= row < 7 and 0 <= column and column // 6 < len(word) and column % 6 < 5 and \
                hud.SIGN_LETTERS[word[column // 6]][row][column % 6] == "1":
            return (255, 255, 255)
        return colour
    W.tga("textures/menu_race_type_%d.tga" % kind, width, height, pixel)


def panel(name, width, height, material, depth):
    mesh = W.Mesh()
    w, h = width / 2.0, height / 2.0
    mesh.quad(material, (-w, -h, 0), (w, -h, 0), (w, h, 0), (-w, h, 0), inside=(0, 0, 1))
    W.write("objects/levels/menu/%s.kvo" % name, mesh.kvo())


def grouped(instance_text, group):
    return instance_text.replace('<instance name=', '<instance group="%s" name=' % group, 1)


def locator(name, position, group=None, rows=((1, 0, 0), (0, 1, 0), (0, 0, 1))):
    attrs = ' group="%s"' % group if group else ""
    return ('\t\t<instance%s name="%s">\n\t\t\t<frame time="0">\n\t\t\t\t<position x="%s" y="%s" z="%s" />\n'
            '\t\t\t\t<rotation _11="%s" _12="%s" _13="%s" _21="%s" _22="%s" _23="%s" _31="%s" _32="%s" _33="%s" />\n'
            '\t\t\t</frame>\n\t\t</instance>\n') % ((attrs, name) + tuple(W.fmt(v) for v in position) +
                                                   tuple(W.fmt(v) for row in rows for v in row))


def camera(name, position):
    return ('\t\t<camera name="%s" type="fixed" fov="50">\n\t\t\t<frame time="0">\n'
            '\t\t\t\t<position x="%s" y="%s" z="%s" />\n\t\t\t\t<rotation x="90" y="0" z="0" />\n'
            '\t\t\t</frame>\n\t\t</camera>\n') % ((name,) + tuple(W.fmt(v) for v in position))


# The campaign's five race boxes stand on a carousel below the page's points: display position
# p (0 to 4, left to right) is where box p + 1 stands in the level, the middle one nearest the
# camera, the others further back and turned towards the middle. The menu turns the selected
# race's box into the middle and flips it over to the race information page.
BOX_Y = -1.95
# The race information card's rows, top down: caption label, value label, menu struct member.
INFO_CARD_ROWS = (("envent_type_text.01", "envent_type.01", "currRaceType"),
                  ("laps_text.01", "laps.01", "currRaceLaps"),
                  ("best_time_text.01", "best_time.01", "currRaceBestTime"),
                  ("opponents_text.01", "opponents.01", "currRaceOpponents"),
                  ("difficulty_text.01", "difficulty.01", "currRaceDifficulty"))
# The card's text is drawn smaller than the page's (a scale in the anchor's axes). Its frames
# are in the page's group: the card turns them with it.
CARD_TEXT_SCALE = 0.3
BOX_POSITIONS = ((-5.6, 0.7, 0.5), (-3.0, 0.1, 0.3), (0.0, -0.6, 0.0), (3.0, 0.1, -0.3), (5.6, 0.7, -0.5))
# The race type's badge: its word on the type's colour, in the picture's upper left corner, clear
# of the lock a closed race shows over the picture's middle.
TYPE_BADGES = ((1, "RACE", (40, 130, 50)), (2, "KNOCKOUT", (190, 50, 35)), (3, "RUN OUT", (40, 80, 170)))
TYPE_BADGE_SIZE = (0.62, 0.17)
TYPE_BADGE_AT = (-0.55, 0.29, -0.03)
# A box's parts in its own axes: the track picture, the lock, the trophy marks and the race type
# badges (a box shows the one of its race's type).
BOX_PARTS = (("track_shot.%03d", "track_shot.kvo", (0.0, 0.0, -0.02)),
             ("camp_lock_%d", "race_lock.kvo", (0.0, 0.1, -0.04)),
             ("levsel_done.%02d", "marker.kvo", (1.0, -0.56, -0.04)),
             ("levsel_award_1.%d", "trophy_gold.kvo", (1.0, -0.56, -0.05)),
             ("levsel_award_2.%d", "trophy_silver.kvo", (1.0, -0.56, -0.05)),
             ("levsel_award_3.%d", "trophy_bronze.kvo", (1.0, -0.56, -0.05)),
             ("iii%d_1", "race_type_1.kvo", TYPE_BADGE_AT),
             ("iii%d_2", "race_type_2.kvo", TYPE_BADGE_AT),
             ("iii%d_3", "race_type_3.kvo", TYPE_BADGE_AT))
# A box's text frames in its axes, with their text scale: the race's name over the picture, "NEW"
# at its top right corner, "LOCKED" under the lock, what winning opens below the picture between
# the type icon and the trophy.
BOX_TEXTS = (("header.01.%03d", (0.0, 0.56, -0.03), 0.3),
             ("header_n.01.%03d", (1.1, 0.56, -0.03), 0.26),
             ("camp_locktext_%d", (0.0, -0.28, -0.05), 0.3),
             ("award.%03d", (0.0, -0.6, -0.03), 0.18))


# The track shots' sheet: four pictures to a row, each cell a quarter less a little of the
# width and a tenth of the height; the menu moves a box's picture to its race's cell.
SHOT_CELL = (0.23779296875, 0.10009765625)
SHOT_SHEET = 512


def track_shot_panel():
    mesh = W.Mesh()
    mesh.uv_area = (0.0, 0.0, SHOT_CELL[0], SHOT_CELL[1])
    w, h = 0.9, 0.4
    mesh.quad("custom/menu_track_shot", (-w, -h, 0), (w, -h, 0), (w, h, 0), (-w, h, 0), inside=(0, 0, 1))
    W.write("objects/levels/menu/track_shot.kvo", mesh.kvo())


def track_outline(map_index):
    """The course of a campaign map from above as points (x, z) on the ground, and its asphalt,
    ground and kerb colours: the first map's ring, or the map's own course."""
    if map_index == 0:
        points = [track.on_ring(2.0 * math.pi * k / 180) for k in range(180)]
        return [(p[0], p[2]) for p in points], (90, 90, 96), (60, 130, 50), ((220, 40, 40), (235, 235, 235))
    course = track.COURSES[map_index - 1]
    line = track.CentreLine(course.arcs, course.repeats)
    return line.xz[::8], course.asphalt, course.ground, course.barrier


def draw_course(image, box, map_index, outlines):
    """The map's course from above in the box (x0, y0, x1, y1) of the image: the road with its
    kerbs on the map's ground, as the race drives it, filling the box but for a margin."""
    x0, y0, x1, y1 = box
    if map_index not in outlines:
        outlines[map_index] = track_outline(map_index)
    points, asphalt, ground, kerbs = outlines[map_index]
    xs, zs = [p[0] for p in points], [p[1] for p in points]
    width, height = x1 - x0, y1 - y0
    spans = (max(xs) - min(xs), max(zs) - min(zs))
    road = min(3.5, max(1.5, track.COURSE_HALF_WIDTH * min(width / spans[0], height / spans[1])))
    margin = 2.0 * (road + 3.0)
    scale = min((width - margin) / spans[0], (height - margin) / spans[1])
    cx, cz = (max(xs) + min(xs)) / 2.0, (max(zs) + min(zs)) / 2.0
    for y in range(y0, y1):
        image[y][x0:x1] = [ground] * width
    pixels = [(x0 + width / 2.0 + (x - cx) * scale, y0 + height / 2.0 + (z - cz) * scale) for x, z in points]
    for radius, colour in ((road + 1.0, None), (road, asphalt)):
        reach = int(math.ceil(radius))
        for k, (px, py) in enumerate(pixels):
            for y in range(max(y0, int(py) - reach), min(y1, int(py) + reach + 1)):
                for x in range(max(x0, int(px) - reach), min(x1, int(px) + reach + 1)):
                    if (x + 0.5 - px) ** 2 + (y + 0.5 - py) ** 2 <= radius * radius:
                        image[y][x] = colour or kerbs[(k // 2) % 2]


def track_shot_sheet():
    """Each race's cell (its shot id is its race id) shows its map's course from above. Cells
    past the races stay black."""
    cell_w, cell_h = SHOT_CELL[0] * SHOT_SHEET, SHOT_CELL[1] * SHOT_SHEET
    image = [[(0, 0, 0)] * SHOT_SHEET for _ in range(SHOT_SHEET)]
    outlines = {}
    for race in range(len(ini.RACE_NAMES)):
        col, row = race % 4, race // 4
        box = (int(math.ceil(col * cell_w)), int(math.ceil(row * cell_h)),
               int(math.floor((col + 1) * cell_w)), int(math.floor((row + 1) * cell_h)))
        draw_course(image, box, ini.PLACE_OF_RACE[race][0], outlines)
    W.tga("textures/menu_track_shot.tga", SHOT_SHEET, SHOT_SHEET, lambda x, y: image[y][x])


# The campaign's little map: the eight maps side by side, four to a row in the order of the map
# buttons' table, each its course on its ground; the chosen race's mark pulses in its map's
# place. It stands right of the page's buttons, inside the view however the camera drifts.
RACE_MAP = (4.4, 2.2)
RACE_MAP_SIZE = (2.6, 1.3)
RACE_MAP_CELL = 64
RACE_SHOT_SIZE = 0.14


def race_map_place(map_index):
    """The centre of a map's place on the little map, in the map's own axes."""
    col, row = map_index % 4, map_index // 4
    w, h = RACE_MAP_SIZE
    return (-w / 2.0 + w / 4.0 * (col + 0.5), h / 2.0 - h / 2.0 * (row + 0.5))


def race_map_texture():
    size = RACE_MAP_CELL
    image = [[(0, 0, 0)] * (4 * size) for _ in range(2 * size)]
    outlines = {}
    for map_index in range(8):
        col, row = map_index % 4, map_index // 4
        draw_course(image, (col * size + 1, row * size + 1, (col + 1) * size - 1, (row + 1) * size - 1), map_index,
                    outlines)
    # The panel takes the texture's first row at its bottom edge: the rows go in upside down.
    W.tga("textures/menu_race_map.tga", 4 * size, 2 * size, lambda x, y: image[2 * size - 1 - y][x])


# The race shots of the campaign layout's maps: a mark per race on the page's little map, the
# chosen race's pulsing. Each map's races share the map's marks ("l<map>p<mark>"), which stand in
# a row across their map's place (the layout's map order: map 0 holds "l02", map 1 "l10", ...).
RACE_SHOT_NAMES = ("l02p01", "l10p01", "l10p02", "l10p03", "l09p01", "l09p02", "l09p03", "l08p01", "l08p02", "l08p03",
                   "l05p01", "l05p02", "l05p03", "l06p01", "l06p02", "l07p01", "l07p02", "l07p03", "l03p01", "l03p02",
                   "l03p03")
RACE_SHOT_MAPS = ("02", "10", "09", "08", "05", "06", "07", "03")


def race_shots(page):
    items = [grouped(W.instance("campaign_racemap", "/levels/menu", "race_map.kvo",
                                (page.x + RACE_MAP[0], RACE_MAP[1], 0.15)), page.group)]
    for name in RACE_SHOT_NAMES:
        mark = int(name[4:]) - 1
        px, py = race_map_place(RACE_SHOT_MAPS.index(name[1:3]))
        x, y = RACE_MAP[0] + px + 0.17 * (mark - 1), RACE_MAP[1] + py
        items.append(grouped(W.instance(name, "/levels/menu", "race_shot.kvo", (page.x + x, y, 0.1)), page.group))
    return items


UNLOCK_SHOTS_AT = (0.0, -200.0)


def unlock_shots():
    """The pictures of the unlocked cars and races: kept in the "unlock" group before a camera of
    their own, out of every page camera's sight (the award screen shows its own)."""
    items = []
    names = (["unlocked_car_shot.%03d" % i for i in range(1, 4)] + ["unlocked_shot_top.%03d" % i for i in range(1, 5)]
             + ["unlocked_shot_bot.%03d" % i for i in range(1, 5)])
    for n, name in enumerate(names):
        items.append(grouped(W.instance(name, "/levels/menu", "track_shot.kvo",
                                        (UNLOCK_SHOTS_AT[0] + n * 2.0, UNLOCK_SHOTS_AT[1], 0.0)), "unlock"))
    return items


def race_boxes(page):
    items = []
    for p, (x, z, yaw) in enumerate(BOX_POSITIONS):
        box = p + 1
        rows = W.yaw_rows(yaw)
        centre = (page.x + x, BOX_Y, z)
        items.append(grouped(W.instance("campaign_back.%03d" % box, "/levels/menu", "race_box.kvo", centre, rows),
                             page.group))
        def in_box(offset):
            return tuple(centre[i] + sum(offset[a] * rows[a][i] for a in range(3)) for i in range(3))
        for pattern, kvo, offset in BOX_PARTS:
            items.append(grouped(W.instance(pattern % box, "/levels/menu", kvo, in_box(offset), rows), page.group))
        for pattern, offset, scale in BOX_TEXTS:
            items.append(locator(pattern % box, in_box(offset), page.group,
                                 tuple(tuple(scale * v for v in row) for row in rows)))
    # The race information page, the back of the middle box, and its rows of text.
    x, z, _ = BOX_POSITIONS[2]
    card = (page.x + x, BOX_Y, z - 0.01)
    items.append(grouped(W.instance("flippage_mesh", "/levels/menu", "race_info.kvo", card), page.group))
    # Uniform: the card turns its texts about their own axes with it.
    small = ((CARD_TEXT_SCALE, 0, 0), (0, CARD_TEXT_SCALE, 0), (0, 0, CARD_TEXT_SCALE))
    # Five rows under the card's head (its top 0.23), clear of each other: captions from the left
    # edge, values to the right edge, the widest caption (DIFFICULTY) and value (SUDDEN DEATH)
    # apart.
    for row, (caption, value, _) in enumerate(INFO_CARD_ROWS):
        y = card[1] + 0.3 - row * 0.22
        items.append(locator(caption, (card[0] - 1.1, y, card[2] - 0.02), page.group, small))
        items.append(locator(value, (card[0] + 1.1, y, card[2] - 0.02), page.group, small))
    return items


def level(all_pages):
    panel("backplane", 16.0, 8.6, "custom/menu_panel", 0.0)
    panel("button", 1.0, 0.9, "custom/menu_button", 0.0)
    panel("road", 12.0, 3.0, "custom/menu_road", 0.0)
    panel("road_coll", 12.0, 3.0, "custom/menu_road", 0.0)
    for _, kind, _ in TROPHY_COLOURS:
        panel(kind, 0.4, 0.4, "custom/" + kind, 0.0)
    panel("marker", 0.4, 0.4, "custom/menu_marker", 0.0)
    panel("race_box", 2.4, 1.5, "custom/menu_race_box", 0.0)
    panel("race_info", 2.4, 1.5, "custom/menu_race_info", 0.0)
    track_shot_panel()
    panel("race_lock", 0.8, 0.6, "custom/menu_race_lock", 0.0)
    for kind, _, _ in TYPE_BADGES:
        panel("race_type_%d" % kind, TYPE_BADGE_SIZE[0], TYPE_BADGE_SIZE[1], "custom/menu_race_type_%d" % kind, 0.0)
    panel("ready_mark", 0.35, 0.35, "custom/menu_ready", 0.0)
    car_page_meshes()
    panel("race_shot", RACE_SHOT_SIZE, RACE_SHOT_SIZE, "custom/menu_race_shot", 0.0)
    panel("race_map", RACE_MAP_SIZE[0], RACE_MAP_SIZE[1], "custom/menu_race_map", 0.0)
    cameras, items = [], []
    for page in all_pages:
        x = page.x
        cameras.append(camera(page.camera, (x, 0.0, -page.distance)))
        # A map change flies the camera over the map's high camera down to its own; in the sample
        # every map of the campaign and of free play ends in front of that page.
        # Pages placed once move from their start camera to this one: in the sample both stand
        # at the same place, so nothing moves.
        placed = page.camera[len("menucam_"):]
        if placed in PLACED_PAGES:
            cameras.append(camera("ccam_%s_t" % placed + ("" if placed == "multiplayer" else "1"), (x, 0.0, -page.distance)))
        prefix = {"Campaign": "c_", "FreePlay": ""}.get(page.name)
        if prefix is not None:
            for map_camera in MAP_CAMERAS:
                cameras.append(camera("%s%s_hi" % (prefix, map_camera), (x, 1.0, -PAGE_DISTANCE - 3.0)))
                cameras.append(camera(prefix + map_camera, (x, 0.0, -PAGE_DISTANCE)))
        # Blended objects are drawn farthest first: the backplane stands well behind the buttons
        # (farther than any of them from the camera), scaled to fill the view all the same.
        back_scale = BACK_SCALE * (page.distance + BACK_DEPTH) / (PAGE_DISTANCE + BACK_DEPTH)
        items.append(grouped(W.instance("%s_back" % page.group, "/levels/menu", "backplane.kvo", (x, 0.0, BACK_DEPTH),
                                        ((back_scale, 0, 0), (0, back_scale, 0), (0, 0, 1))), page.group))
        for n, point in enumerate(page.points):
            y = page.row_y(point["row"])
            rows = ((point["width"], 0, 0), (0, 1, 0), (0, 0, 1))
            items.append(grouped(W.instance("%s_btn_%d" % (page.group, n + 1), "/levels/menu", "button.kvo",
                                            (x + point["x"] + point["width"] / 2.0, y + 0.05, 0.15), rows), page.group))
            k = point["scale"]
            items.append(locator(point["label"], (x + point["x"] + 0.3, y, 0.0), page.group,
                                 ((k, 0, 0), (0, k, 0), (0, 0, k))))
        # The texts' frames belong to the page's group: a page that follows the camera takes
        # them along.
        for label in page.labels:
            if label["anchored"]:
                k = label["scale"]
                items.append(locator(label["name"], (x + label["x"], label["y"], 0.0), page.group,
                                     ((k, 0, 0), (0, k, 0), (0, 0, k))))
        for name, ox, oy in page.objects:
            items.append(grouped(W.instance(name, "/levels/menu", "marker.kvo", (x + ox, oy + 0.2, 0.1),
                                            ((1, 0, 0), (0, 1, 0), (0, 0, 1))), page.group))
        for name, position in page.frames:
            items.append(locator(name, position))
    items.extend(race_boxes(next(page for page in all_pages if page.name == "Campaign")))
    # Each trophy row's three icons, in one place at the row's end: the menu shows one at most.
    room = next(page for page in all_pages if page.name == "TrophyRoom")
    for i in range(TROPHY_ROWS):
        for letter, kind, _ in TROPHY_COLOURS:
            items.append(grouped(W.instance("trophy_icon_%02d%s" % (i + 1, letter), "/levels/menu", kind + ".kvo",
                                            (room.x + 6.3, trophy_row_y(i) + 0.12, 0.1),
                                            ((1, 0, 0), (0, 1, 0), (0, 0, 1))), room.group))
    # Each lobby place's ready mark ("lobby_08a" .. "lobby_12a") before its player's name; the menu
    # shows the marks of the places that are ready.
    lobby = next(page for page in all_pages if page.name == "MultiplayerLobby")
    for n in range(5):
        items.append(grouped(W.instance("lobby_%02da" % (n + 8), "/levels/menu", "ready_mark.kvo",
                                        (lobby.x + LOBBY_READY_X, lobby_player_y(n) + 0.1, 0.1),
                                        ((1, 0, 0), (0, 1, 0), (0, 0, 1))), lobby.group))
    items.extend(car_page_objects(all_pages[3]))
    items.extend(race_shots(next(page for page in all_pages if page.name == "Campaign")))
    items.extend(unlock_shots())
    cameras.append(camera("menucam_unlocked", (UNLOCK_SHOTS_AT[0] + 10.0, UNLOCK_SHOTS_AT[1], -PAGE_DISTANCE)))
    # The menu car stands on a strip of road below the car page: the car's wheel hubs 1.0 above
    # "car_on_road", the road under its tyres (radius 0.35), lying flat and facing up to the
    # camera, which looks at it from a little above.
    carsel = all_pages[3]
    # Both in front of the page's backplane, which is drawn in the same target.
    items.append(grouped(W.instance("carsel_road", "/levels/menu", "road.kvo", (carsel.x, CAR_HUB_Y - 0.36, 1.0),
                                    ((1, 0, 0), (0, 0, 1), (0, -1, 0))), "carsel"))
    items.append(locator("car_on_road", (carsel.x, CAR_HUB_Y - 1.0, 1.0)))
    # The road the physics knows: the menu car is set down a unit above its place and settles
    # on it.
    items.append(W.instance("coll_carsel_road", "/levels/menu", "road_coll.kvo", (carsel.x, CAR_HUB_Y - 0.36, 1.0),
                            ((1, 0, 0), (0, 0, 1), (0, -1, 0))))
    W.write("levels/menu.kvl", '<?xml version="1.0"?>\n<!-- The racing menu: a page per group, each in front of its '
            'camera. -->\n<level version="0.1">\n\t<cameras>\n%s\t</cameras>\n\t<instances>\n%s\t</instances>\n</level>\n'
            % ("".join(cameras), "".join(items)))


# ---- pictures, materials, music ---------------------------------------------------------------

def pictures():
    def logo(x, y):
        stripe = (x // 16 + y // 16) % 2
        glow = max(0, 255 - abs(y - 64) * 4)
        return (40 + glow // 2, 60 + glow // 3 + stripe * 10, 120 + glow // 2)
    W.tga("textures/menu_logo.tga", 128, 128, logo)
    W.tga("textures/menu_panel.tga", 16, 16, lambda x, y: (30, 40, 60))
    W.tga("textures/menu_white.tga", 8, 8, lambda x, y: (255, 255, 255))
    race_map_texture()
    W.tga("textures/menu_road.tga", 32, 32, lambda x, y: (240, 240, 240) if 14 <= y <= 17 and x % 8 < 4 else (70, 70, 74))
    W.tga("textures/loading_race.tga", 64, 64, lambda x, y: (20, 25 + y // 2, 40 + y))
    track_shot_sheet()
    # The back of a race box: a card with a yellow head (the picture's last rows are the card's
    # top as the box shows it).
    W.tga("textures/menu_race_info.tga", 32, 32,
          lambda x, y: (230, 200, 90) if y >= 27 else (38, 52, 90))
    W.tga("textures/loading_elems.tga", 64, 64, lambda x, y: (230, 120 + y, 40))

    def flame(frame):
        def pixel(x, y):
            a = 2 * math.pi * frame / 16.0
            dx, dy = x - 32 - 18 * math.cos(a), y - 32 - 18 * math.sin(a)
            return (255, 140, 30) if dx * dx + dy * dy < 60 else (20, 25, 40)
        return pixel
    for frame in range(1, 17):
        W.tga("textures/animflame_%02d.tga" % frame, 64, 64, flame(frame))


# The label colours "characterset_RUB_CBI" and its orange are the race screen's (hud.py).
def materials():
    W.write("shaders/menuflat.shader", MENU_FLAT_SHADER)
    W.write("shaders/menuflat_shadow.shader", MENU_FLAT_SHADOW_SHADER)
    W.write("shaders/menuflat_depth.shader", MENU_FLAT_DEPTH_SHADER)
    W.write("shaders/menuflat_depth_stencil.shader", MENU_FLAT_DEPTH_SHADER)
    # Its shadow and depth passes take the menuflat ones (a pass's shader is named by the part
    # before the first "_").
    W.write("shaders/menuflat_uv.shader", MENU_FLAT_SHADER.replace(
        "float visibility;", "float visibility;\nfloat4 uvOffset;").replace(
        "tex2D(tex0, texCoord0)", "tex2D(tex0, texCoord0 + uvOffset.xy)").replace(
        "// Menu pages and their glyphs:", "// Menu pictures that show one cell of a sheet (moved by their offset record):"))

    W.write("shaders/screen.shader", SCREEN_SHADER)
    blend = "renderState = ALPHA_BLEND\n"
    W.material("custom/menu_logo", "screen", "menu_logo.tga", (1, 1, 1), "The start-up picture.")
    W.material("custom/performance_test_failed", "screen", "menu_logo.tga", (1, 0.4, 0.4), "Too slow for the settings.")
    W.material("custom/copyright_info", "screen", "menu_logo.tga", (0.6, 0.6, 0.6), "The game loading screen.")
    W.material("custom/loading_race", "screen", "loading_race.tga", (1, 1, 1), "Loading screens' background.")
    W.material("custom/loading_elems", "screen", "loading_elems.tga", (1, 1, 1), "Loading screens' bar and strip.")
    W.material("custom/loading_elems_scroll", "screen", "loading_elems.tga", (1, 1, 0.4), "Loading progress.")
    for frame in range(1, 17):
        W.material("custom/animflame_tiled_loading_frame_%02d" % frame, "screen", "animflame_%02d.tga" % frame,
                   (1, 1, 1), "Frame %d of the loading animation." % frame)
    W.material("custom/menu_panel", "menuflat", "menu_panel.tga", (1, 1, 1), "A page's backplane.", blend)
    W.material("custom/menu_button", "menuflat", "menu_white.tga", (0.25, 0.3, 0.45), "A button.", blend)
    W.material("custom/menu_marker", "menuflat", "menu_white.tga", (1.0, 0.55, 0.1), "A chosen row's mark.", blend)
    W.material("custom/menu_road", "menuflat", "menu_road.tga", (1, 1, 1), "The menu car's road.")
    W.material("custom/menu_race_box", "menuflat", "menu_white.tga", (0.16, 0.22, 0.38), "A campaign race box.", blend)
    W.material("custom/menu_race_info", "menuflat", "menu_race_info.tga", (1, 1, 1),
               "The race information page on the back of a race box.", blend)
    W.material("custom/menu_track_shot", "menuflat_uv", "menu_track_shot.tga", (1, 1, 1),
               "A race box's track picture: its race's cell of the sheet.", blend)
    car_page_materials(blend)
    W.material("custom/menu_race_shot", "menuflat", "menu_white.tga", (1, 1, 1), "A race's mark on the little map.",
               blend)
    W.material("custom/menu_race_map", "menuflat", "menu_race_map.tga", (1, 1, 1), "The campaign's little map.",
               blend)
    W.material("custom/menu_race_lock", "menuflat", "menu_white.tga", (0.55, 0.1, 0.1), "A locked race box's bar.",
               blend)
    for kind, word, colour in TYPE_BADGES:
        type_badge_texture(kind, word, colour)
        # Not blended: blended pieces are drawn farthest first by their centres, and on a box
        # turned away the picture's centre is nearer than the badge in its corner.
        W.material("custom/menu_race_type_%d" % kind, "menuflat", "menu_race_type_%d.tga" % kind, (1, 1, 1),
                   "The badge of race type %d: %s." % (kind, word))
    # Colours only: labels and buttons take them by name.
    for name, colour in (("menu_text", (0.85, 0.88, 0.95)), ("menu_title", (1.0, 0.8, 0.25)),
                         ("menu_highlight", (1.0, 0.55, 0.1)), ("menu_button_on", (0.9, 0.5, 0.15)),
                         ("minimap", (0.5, 0.5, 0.5)), ("minimap_selected", (1.0, 0.8, 0.2))):
        W.material("custom/" + name, "menuflat", "menu_white.tga", colour, "A colour of the menu.")
    for _, kind, colour in TROPHY_COLOURS:
        trophy_icon_texture(kind, colour)
        W.material("custom/" + kind, "menuflat", "menu_%s.tga" % kind, (1, 1, 1),
                   "A trophy icon: the trophy room's and a won race's on the campaign map.", blend)
    W.material("custom/menu_ready", "menuflat", "menu_white.tga", (0.3, 0.85, 0.35), "A lobby player's ready mark.")


# Texts of the menu's own refnames in the language file.
TEXTS = [("FREE_PLAY", "FREE PLAY"), ("SELECT_RACE", "SELECT RACE"), ("BEST_TIME", "BEST TIME"), ("LevelName_00", "HARBOUR"),
         ("LevelName_01", "CANYON"), ("LevelName_02", "FOREST"), ("LevelName_03", "CITY"),
         ("LevelName_04", "DESERT"), ("LevelName_05", "COAST"), ("LevelName_06", "MOUNTAINS"),
         ("LevelName_07", "AIRFIELD"), ("Price: ", "Win first: "),
         ("ReallyQuit", "DO YOU REALLY WANT TO QUIT?"), ("%d FIRST POS.", "FIRST PLACES: %d"),
         ("%d GOLD", "GOLD TROPHIES: %d"), ("TROPHY_ROOM", "TROPHY ROOM"), ("TOP_SPEED", "TOP SPEED")]
# The profile, controls, audio and achievements pages.
TEXTS += [("(empty)", "(EMPTY)"), ("Keyboard Only", "KEYBOARD ONLY"), ("ReallyDeleteProfile", "DELETE THIS PROFILE?"),
          ("ReallyRestoreDefaults", "RESTORE THE DEFAULTS?"), ("This race has no track!", "THIS RACE HAS NO TRACK!")]
# Free play's race types and difficulties, as their rows show them.
TEXTS += [("RACETYPE_0", "RACE"), ("RACETYPE_1", "KNOCKOUT"), ("RACETYPE_2", "RUN OUT"), ("DIFFICULTY_0", "EASY"),
          ("DIFFICULTY_1", "NORMAL"), ("DIFFICULTY_2", "HARD")]
# The video page's values.
TEXTS += [("RESOLUTION_%d" % n, size) for n, size in enumerate(
    ["800 x 450", "1024 x 576", "1280 x 720", "1280 x 720", "1366 x 768", "1680 x 1050", "1920 x 1080"])]
TEXTS += [("SWITCH_0", "OFF"), ("SWITCH_1", "ON"), ("DETAIL_0", "OFF"), ("DETAIL_1", "LOW"), ("DETAIL_2", "HIGH"),
          ("DISTANCE_0", "NEAR"), ("DISTANCE_1", "MEDIUM"), ("DISTANCE_2", "FAR")]
TEXTS += [("musicTrack%d" % n, name) for n, name in enumerate(
    ["MENU THEME", "HARBOUR RUN", "CANYON HEAT", "FOREST DRIFT", "CITY LIGHTS", "DESERT WIND", "COAST LINE", "SUMMIT"])]


# Texts the menu's code looks up by refname (its boxes, the profile and controls pages, the car
# page's configurations).
CODE_TEXTS = [("ALL CARS UNLOCKED!", "ALL CARS UNLOCKED!"), ("ALL TRACKS UNLOCKED!", "ALL TRACKS UNLOCKED!"),
              ("ALL CONFIGURATIONS UNLOCKED!", "ALL PAINTS UNLOCKED!"), ("CANCEL", "CANCEL"), ("LOCKED", "LOCKED"),
              ("Waiting for the host ...", "WAITING FOR THE HOST ..."), ("Connecting to server...", "CONNECTING ..."),
              ("HostLeft", "THE HOST HAS LEFT THE GAME."), ("HostDidNotAnswer", "THE HOST DOES NOT ANSWER."),
              ("HostRefused", "THE HOST DID NOT LET YOU JOIN:"),
              ("HostRefusedAddress", "A PLAYER FROM YOUR ADDRESS IS IN ITS GAME."),
              ("HostRefusedFull", "IT TAKES NO MORE PLAYERS NOW."),
              ("HostsNotHeard", "NO GAME CAN BE HEARD: ITS PORT IS IN USE."),
              ("BACK TO THE LOBBY", "BACK TO THE LOBBY"), ("HostFailed", "THE GAME COULD NOT BE HOSTED:"), ("HostPortsTaken", "ITS NETWORK PORTS ARE IN USE."),
              ("Profile loaded:", "PROFILE LOADED:"), ("New profile created:", "NEW PROFILE CREATED:"),
              ("This is an empty profile!", "THIS IS AN EMPTY PROFILE!"), ("Choose an empty slot!", "CHOOSE AN EMPTY SLOT!"),
              ("This profile slot is already in use!", "THIS SLOT IS ALREADY IN USE!"),
              ("'%s' is already binded!", "'%s' IS ALREADY BOUND!"),
              ("Unbind first, or choose an other key!", "UNBIND IT FIRST, OR CHOOSE ANOTHER KEY!"),
              ("You have to restart the game", "RESTART THE GAME"), ("for changes to take effect!", "FOR THE CHANGES TO TAKE EFFECT!"),
              ("Buldozer_line1", "BULLDOZER: HEAVY BUMPERS"), ("Buldozer_line2", "THAT PUSH THE OTHERS ASIDE"),
              ("ProfilesDamaged", "THE PROFILES WERE DAMAGED."), ("ProfilesKeptAsDamaged", "KEPT AS PROFILES.DAT.DAMAGED"),
              ("ProfilesNotSaved", "THE PROFILES COULD NOT BE SAVED."),
              ("ProfilesNotSavedWhy", "THE DISK MAY BE FULL OR WRITE-PROTECTED."),
              # The campaign's race card: its captions, a race's difficulty and what winning it opens.
              ("TYPE", "TYPE"), ("LAPS", "LAPS"), ("BEST_TIME", "BEST TIME"), ("OPPONENTS", "OPPONENTS"),
              ("DIFFICULTY", "DIFFICULTY"), ("EASY", "EASY"), ("NORMAL", "NORMAL"), ("HARD", "HARD"),
              ("Unlocks 1 Track", "UNLOCKS 1 TRACK"), ("Unlocks %d Tracks", "UNLOCKS %d TRACKS"),
              ("Unlocks 1 Car", "UNLOCKS 1 CAR"), ("Unlocks 1 Car and 1 Track", "UNLOCKS 1 CAR AND 1 TRACK"),
              ("Unlocks 1 Car and %d Tracks", "UNLOCKS 1 CAR AND %d TRACKS"), ("Unlocks %d Cars", "UNLOCKS %d CARS"),
              ("Unlocks %d Cars and 1 Track", "UNLOCKS %d CARS AND 1 TRACK"),
              ("Unlocks %d Cars and %d Tracks", "UNLOCKS %d CARS AND %d TRACKS"),
              # The trophy room's trophies, the lobby's ready mark and a LAN race's start.
              ("GOLD", "GOLD"), ("SILVER", "SILVER"), ("BRONZE", "BRONZE"), ("READY", "READY"),
              ("Waiting for other players...", "Waiting for the other players..."),
              ("Waiting for the host...", "Waiting for the host...")]


def key_names():
    """The name the input system gives each key (engine/kernel/IInput.cpp), which the controls page
    shows through the language file."""
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                        "engine", "kernel", "IInput.cpp")
    table = open(path).read().split("keyNames[] = {", 1)[1].split("};", 1)[0]
    names = [bytes(name, "ascii").decode("unicode_escape") for name in re.findall(r'\{\d+, "((?:[^"\\]|\\.)*)"\}', table)]
    return [(name, name) for name in dict.fromkeys(names)]


def label_texts(all_pages):
    """The refnames the pages' labels translate: the first word of a plain text (the reader takes a
    value up to its first blank) and every text a formatted member shows between the limits its
    keys set (0 to 100 without them)."""
    texts = []
    for page in all_pages:
        for item in page.points + page.labels:
            if item["text"] and not item["ref"]:
                word = item["text"].split(" ")[0]
                texts.append((word, word.replace("_", " ")))
            elif item["ref"] and item["format"]:
                limits = [int(command.split("limit=")[1].split()[0]) for _, command, *_ in item.get("actions", ())
                          if "limit=" in command]
                low, high = item.get("shown") or ((min(limits), max(limits)) if limits else (0, 100))
                shown = NAMED_FORMATS.get(item["format"], lambda value, fmt=item["format"]: fmt % value)
                texts += [(item["format"] % value, shown(value)) for value in range(low, high + 1)]
    return texts


# Formatted rows whose numbers the language file turns into names: the lobby's TRACK row names
# its race as free play does.
NAMED_FORMATS = {"TRACK:%d": lambda race: "TRACK: " + ini.RACE_NAMES[race].replace("_", " ").upper()}


def language(all_pages):
    path = os.path.join(ROOT, "english.lang")
    text = open(path).read() if os.path.exists(path) else "__LANG__\teng\n"
    generated = TEXTS + CODE_TEXTS + key_names() + label_texts(all_pages)
    # A named row's texts follow the names, also where the file holds them already.
    named = {key: value for key, value in generated if any(key.startswith(fmt.split("%")[0]) for fmt in NAMED_FORMATS)}
    lines = [("%s\t%s" % (line.split("\t")[0], named[line.split("\t")[0]]) if line.split("\t")[0] in named else line)
             for line in text.splitlines()]
    text = "\n".join(lines) + "\n"
    known = {line.split("\t")[0] for line in lines}
    for key, value in generated:
        if key not in known:
            text += "%s\t%s\n" % (key, value)
            known.add(key)
    W.write("english.lang", text)


def write(root):
    global ROOT
    ROOT = os.path.normpath(root)
    W.ROOT = ROOT
    glyphs.write(ROOT)
    # The glyphs are drawn after the pages' panels and buttons (their render state comes later in
    # the separate target's lists), whatever their distances to the camera.
    codes = glyphs.glyph_level(FONT, "DejaVuSans-Bold.ttf", "ascii", em=EM, shader="menuflat", render_state="TEXT_2D")
    all_pages = pages()
    menu_xml(all_pages, codes)
    level(all_pages)
    pictures()
    materials()
    language(all_pages)


if __name__ == "__main__":
    write(ROOT)
