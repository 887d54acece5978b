"""The racing game's settings and shaders: "ini/options.ini", the menu's and the races'
environments, the free camera, "ini/menu.ini" (race and car tables), "ini/unlock.ini" (which
races open which races and cars, and the paints they give), the race files it names,
"ini/physics.ini", the cursor, and the shader files that the game's shader variants, blur and
colour displays compile."""

import common

# The campaign: eight maps (cities) of five race slots hold 38 races. The game places race ids on
# its maps by its own table (map, then slot); each race is named after the map it stands on and
# its slot there ("canyon_2": the second race of the second map, CANYON). The first map shows one
# race box in the campaign; its three races are free play's first three. Names are our own.
PLACES = ("harbour", "canyon", "forest", "city", "desert", "coast", "mountains", "airfield")
MAP_RACES = ((0, 1, 2), (3, 4, 5, 24, 25), (18, 19, 20, 26, 27), (12, 13, 14, 28, 29), (15, 16, 17, 30, 31),
             (21, 22, 23, 32, 33), (6, 7, 8, 34, 35), (9, 10, 11, 36, 37))
PLACE_OF_RACE = {race: (m, slot) for m, races in enumerate(MAP_RACES) for slot, race in enumerate(races)}
RACE_NAMES = ["%s_%d" % (PLACES[PLACE_OF_RACE[i][0]], PLACE_OF_RACE[i][1] + 1) for i in range(38)]
# The race type by slot: race, knockout, run out, race, sudden death.
SLOT_TYPES = (0, 1, 2, 0, 11)
RACE_TYPES = [SLOT_TYPES[PLACE_OF_RACE[i][1]] for i in range(38)]
# The campaign in the order it is played: the maps after the first, each slot by slot. The first
# three are open from the start (a fresh profile counts the first map's races as driven); each
# later race opens when the race three places before it is won, so that every win opens the next
# race and three stay open to choose from.
CHAIN = [race for races in MAP_RACES[1:] for race in races]
OPEN_AT_START = 3


def race_dependencies(race):
    """The races that must be won before this one opens."""
    if race not in CHAIN:
        return []
    k = CHAIN.index(race)
    return [] if k < OPEN_AT_START else [CHAIN[k - OPEN_AT_START]]


# The cars by id, in the order the game's car table keeps them (the menu's grid: three rows of five).
CAR_NAMES = ("car_DETROIT_Raptor", "car_DETROIT_Ingenia", "car_OKINAWA_Taro", "car_DETROIT_Tanius", "car_MODENA_Primo",
             "car_OKINAWA_Raiden", "car_OKINAWA_Junko", "car_HESSEN_Platinum", "car_HESSEN_Silver",
             "car_MODENA_Evoluto", "car_HESSEN_Rainbow", "car_MODENA_Rapido", "car_OKINAWA_Saburo",
             "car_DETROIT_Belodon", "car_MODENA_Lampo")
DIFFICULTIES = ("easy", "normal", "hard")


def display_name(car):
    """What the menu shows of a car (its table's name: the car page writes blanks for the
    underscores): "car_DETROIT_Raptor" is DETROIT RAPTOR."""
    return car[len("car_"):].upper()


def options():
    common.ini("ini/options.ini", [
        ("menu", 1),
        ("drawDistance", 600.0),
        ("verticalSync", 1),
    ], comment="The racing game's options. Resolution, motion blur, depth of field, shadows, reflections,\n"
               "particles and the level of detail come from the profile's video settings, so they are not here\n"
               "(nor any key that begins with the name of one of them: keys are found anywhere in the text).\n"
               "Vertical sync keeps the frame rate at the screen's.")


def environment_look(sky):
    """What every environment file begins with: its reflection, colour correction and fog colour."""
    return [
        ("reflection_cubemap_texture_filename", "cubemap_01.kvt"),
        ("colorCorrectionTexture_filename", "3d.tga"),
        ("fogColor_r", sky[0]),
        ("fogColor_g", sky[1]),
        ("fogColor_b", sky[2]),
    ]


def environments():
    sky = (0.52, 0.66, 0.84)
    for name in ("menu", "day"):
        common.ini("ini/environment/%s.ini" % name, environment_look(sky),
                   comment="Light and look of the %s." % ("menu level" if name == "menu" else "daylight races"))
    common.ini("ini/camera_free.ini", [("speed", 20.0), ("fov", 1.2)],
               comment="The free camera's speed (units a second) and field of view (radians).")


# A lap of each map's track as its computer drivers drive it (the first map's ring in about 14 s,
# the others' tracks in 22 to 30), and the laps of a campaign race by its slot (the later maps'
# take a lap more): a race's gold time asks for laps a little faster than theirs, silver and bronze
# for slower ones.
LAP_SECONDS = (15, 24, 26, 22, 23, 29, 30, 28)
SLOT_LAPS = (2, 2, 3, 2, 2)
TROPHIES = ("Gold", "Silver", "Bronze")


def campaign_laps(race):
    m, slot = PLACE_OF_RACE[race]
    return SLOT_LAPS[slot] + (1 if m >= 4 else 0)


def trophy_times(race):
    """Gold, silver and bronze time of the campaign race, in whole seconds."""
    gold = LAP_SECONDS[PLACE_OF_RACE[race][0]] * campaign_laps(race)
    return gold, int(gold * 1.15 + 0.5), int(gold * 1.35 + 0.5)


def trophy_seconds(race, trophy):
    """A campaign race's time for one trophy, in whole seconds."""
    return trophy_times(race)[TROPHIES.index(trophy)]


def menu_tables():
    pairs = [
        ("lobbyPlayerNameVisibleTime", 2.0),
        ("lobbyPlayerCarVisibleTime", 1.5),
        ("cameraIdleMovementX", 0.3),
        ("cameraIdleMovementY", 0.2),
        ("cameraIdleMovementSpeed", 0.5),
        ("nRaceProperty", len(RACE_NAMES)),
    ]
    for i, name in enumerate(RACE_NAMES):
        # The difficulty grows with the race's place in the campaign.
        place = CHAIN.index(i) + 1 if i in CHAIN else 0
        pairs += [
            ("race_%d_Name" % i, name),
            ("race_%d_Type" % i, RACE_TYPES[i]),
            ("race_%d_ShotId" % i, i),
            ("race_%d_Difficulty" % i, DIFFICULTIES[min(2, place // 13)]),
        ]
        for trophy, seconds in zip(TROPHIES, trophy_times(i)):
            pairs += [
                ("race_%d_%sTrophyTimeMin" % (i, trophy), seconds // 60),
                ("race_%d_%sTrophyTimeSec" % (i, trophy), seconds % 60),
                ("race_%d_%sTrophyTimeMiliSec" % (i, trophy), 0),
            ]
    pairs.append(("nCarProperty", len(CAR_NAMES)))
    # The car page shows each value as up to five bars: a class 1 car is the strongest, class 3
    # the weakest, and the cars of a class differ a bar here and there.
    classes = (2, 2, 3, 2, 1, 3, 3, 1, 1, 2, 1, 3, 3, 2, 1)
    for i, name in enumerate(CAR_NAMES):
        base = 5 - classes[i]
        pairs += [
            ("car_%d_Name" % i, display_name(name)),
            ("car_%d_Handling" % i, min(5, base + i % 2)),
            ("car_%d_Acceleration" % i, min(5, base + (i + 1) % 2)),
            ("car_%d_MaxSpeed" % i, min(5, base + (1 if i % 3 == 0 else 0))),
        ]
    common.ini("ini/menu.ini", pairs, comment="The menu's tables: every campaign race and every car, with what the pages show of them.")


def unlocks():
    pairs = []
    for i, name in enumerate(RACE_NAMES):
        pairs.append(("race%d_Name" % i, name))
        dependencies = race_dependencies(i)
        pairs.append(("race%d_nDependency" % i, len(dependencies)))
        pairs += [("race%d_dependency_%d" % (i, k), race) for k, race in enumerate(dependencies)]
        # Winning a map's last race opens a paint (the later maps' the later paints).
        m, slot = PLACE_OF_RACE[i]
        if m > 0 and slot == 4:
            pairs.append(("race%d_win" % i, 1 + (m - 1) // 2))
    for car in range(len(CAR_NAMES)):
        # Cars 0 and 5 are open from the start; car n opens with the campaign's race 2n + 2.
        dependencies = [] if car in (0, 5) else [CHAIN[min(len(CHAIN) - 1, 2 * car + 1)]]
        pairs.append(("car%d_nDependency" % car, len(dependencies)))
        pairs += [("car%d_dependency_%d" % (car, k), race) for k, race in enumerate(dependencies)]
    common.ini("ini/unlock.ini", pairs, comment="Which won races open which races and cars, and the paints they give.")


def physics():
    common.ini("ini/physics.ini", [("gravity", -9.81), ("carMassScale", 1.0)],
               comment="The race's physics settings.")


def cursor():
    picture = common.Picture(32, 32)
    for y in range(24):
        for x in range(y // 2 + 1):
            edge = x == 0 or x == y // 2 or y == 23
            picture.set(x, y, (20, 20, 20, 255) if edge else (250, 250, 250, 255))
    common.save_picture("custom/cursor.tga", picture)
    common.material("custom/cursor", "custom/cursor.tga", shader="cursor", comment="The mouse cursor.")


# ---- shaders -----------------------------------------------------------------------------------

# Every scene shader shares one body: the vertex stage places and lights the vertex, the pixel
# stage writes the colour and, in the main pass (MULTI_RENDER_TARGET), the glow beside it. The
# pass defines choose what is written: DEPTH and DEPTH_STENCIL the distance from the camera,
# SHADOW the light's depth, LODLEVEL_CUBE and CUBE a plain lit colour for the reflection cube.
SCENE_SHADER = """// %(comment)s
%(byName)sstruct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 color : TEXCOORD1;
    float depth : TEXCOORD2;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    float4 view = mul(mul(position, matWorld), matView);
    output.position = mul(view, matProj);
    float3 worldNormal = normalize(mul(normal, (float3x3)matWorld));
    float light = %(light)s;
    output.color = float4(materialDiffuse.rgb * light, materialDiffuse.a);
    output.texCoord0 = texCoord0;
    output.depth = view.z;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
%(uniforms)s
struct PS_OUTPUT
{
    float4 color : COLOR0;
#ifdef MULTI_RENDER_TARGET
    float4 glow : COLOR1;
#endif
};

PS_OUTPUT main(VS_OUTPUT input)
{
    PS_OUTPUT output;
    float4 color = tex2D(tex0, input.texCoord0) * input.color;
%(fade)s// The shader compiler names the depth output DEPTH in every pixel stage: the pass's define is
// the one whose value is 1.
#if DEPTH == 1 || defined(DEPTH_STENCIL) || defined(SHADOW)
    color = float4(input.depth, input.depth, input.depth, 1.0);
#endif
#ifdef REFLECTION
    color.rgb = color.rgb * 0.85 + 0.15;
#endif
#ifndef ALPHA_BLEND
    color.a = 1.0;
#endif
    output.color = color;
#ifdef MULTI_RENDER_TARGET
    output.glow = float4(color.rgb * %(glow)s, color.a);
#endif
    return output;
}
#endif
"""

# Shaders that materials name by their file: they are made without the pass defines, yet draw
# in the main pass, whose glow target lies beside the colour and must get their glow (a target
# left unwritten keeps what it held, and the far picture blends with it).
BY_NAME_SHADERS = ("sky", "draftlines")
BY_NAME = """// Materials name this file itself, so it comes without the pass defines: it draws in the main
// pass, beside the glow target.
#ifndef MULTI_RENDER_TARGET
#define MULTI_RENDER_TARGET
#endif
"""

# File, what it draws, its light term and how much of its colour glows.
SCENE_SHADERS = (
    ("car", "Car bodies: the paint lit from above, a little shine in the reflection pass.", "0.35 + 0.65 * saturate(dot(worldNormal, normalize(float3(-0.3, 0.9, -0.3))))", "0.1"),
    ("glass", "Car windows: dark, see-through glass.", "0.6", "0.05"),
    ("wheel", "Car wheels: dark rubber.", "0.3 + 0.5 * saturate(worldNormal.y)", "0.0"),
    ("inner", "Car interiors: unlit dark trim.", "0.4", "0.0"),
    ("complex", "Level objects: textured and lit from above.", "0.3 + 0.7 * saturate(dot(worldNormal, normalize(float3(-0.35, 0.85, -0.4))))", "0.05"),
    ("sky", "The sky dome: unlit.", "1.0", "0.6"),
    ("flare", "Lens flares: unlit, glowing.", "1.0", "1.0"),
    ("flat", "Flat level decals: unlit.", "1.0", "0.0"),
    ("menu", "Menu objects and the start countdown: lit softly.", "0.6 + 0.4 * saturate(worldNormal.y)", "0.1"),
    ("menu_grayscale", "Locked menu pieces: unlit.", "0.8", "0.0"),
    ("animflame", "Animated flames: unlit, glowing.", "1.0", "0.8"),
    ("additive", "Air lines and other additive streaks: unlit.", "1.0", "0.5"),
    ("minimap", "The minimap's track: unlit.", "1.0", "0.0"),
    ("minimapDisplay", "The minimap's picture on the HUD: unlit.", "1.0", "0.0"),
    ("loading", "Loading screens: unlit.", "1.0", "0.0"),
    ("spotShadow", "The dark spot under a car.", "0.2", "0.0"),
    ("draftlines", "Drafting lines behind a car: unlit, glowing.", "1.0", "0.6"),
)

# The race screen's pieces and glyphs: texture times colour, see-through where the texture is,
# faded by the object's visibility (a constant of the pixel stage: the fade of its near data)
# and by its colour's alpha (the opponent markers fade in and out with it).
HUD_SHADER = """// HUD pieces and texts: unlit, faded by their visibility and their colour's alpha.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 color : TEXCOORD1;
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
    output.color = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float visibility;

struct PS_OUTPUT
{
    float4 color : COLOR0;
#ifdef MULTI_RENDER_TARGET
    float4 glow : COLOR1;
#endif
};

PS_OUTPUT main(VS_OUTPUT input)
{
    PS_OUTPUT output;
    float4 color = tex2D(tex0, input.texCoord0) * input.color;
    color.a *= visibility;
    output.color = color;
#ifdef MULTI_RENDER_TARGET
    output.glow = float4(0.0, 0.0, 0.0, color.a);
#endif
    return output;
}
#endif
"""

DISPLAY_VERTEX = """struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
    float2 uv2 : TEXCOORD2;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float2 uv2 : TEXCOORD2)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv0 = uv0;
    output.uv1 = uv1;
    output.uv2 = uv2;
    return output;
}
#endif
"""

BLUR_SHADER = """// The %(direction)s half of the glow blur: nine taps of the first target along %(axis)s%(extra)s.
""" + DISPLAY_VERTEX + """
#ifdef PIXEL_SHADER
sampler2D tex0;
%(samplers)s
float4 main(VS_OUTPUT input) : COLOR0
{
    const float weights[5] = {0.227, 0.195, 0.122, 0.054, 0.016};
    float2 step = float2(%(step)s);
    float3 sum = tex2D(tex0, input.uv0).rgb * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += tex2D(tex0, input.uv0 + step * i).rgb * weights[i];
        sum += tex2D(tex0, input.uv0 - step * i).rgb * weights[i];
    }
%(add)s    return float4(sum, 1.0);
}
#endif
"""

# The final picture: the scene, its blurred glow added, graded through the colour volume; the
# variants add depth of field (a blur by depth), motion blur (the screen mask darkens the
# smear's edge).
COLOR_SHADER = """// The racing game's final picture%(what)s: the scene, the blurred glow added, graded through
// the colour volume, faded by the renderer's fade (1 shows the picture, 0 is black).
""" + DISPLAY_VERTEX + """
#ifdef PIXEL_SHADER
sampler2D tex0;
%(samplers)s
float fade;

float4 main(VS_OUTPUT input) : COLOR0
{
    float3 scene = tex2D(tex0, input.uv0).rgb;
    float3 color = saturate(scene + tex2D(%(glow)s, input.uv1).rgb * 0.35);
%(effects)s    float3 graded = tex3D(%(volume)s, color * (15.0 / 16.0) + 0.5 / 16.0).rgb;
    return float4(lerp(color, graded, 0.5) * fade, 1.0);
}
#endif
"""


def with_screen_position(vertex):
    """The display's vertex stage with `screen` as well: 0 at the top of the window, 1 at its foot."""
    output = "    float2 uv2 : TEXCOORD2;\n};"
    assign = "    output.uv2 = uv2;\n"
    assert output in vertex and assign in vertex
    return vertex.replace(output, "    float2 uv2 : TEXCOORD2;\n    float screen : TEXCOORD3;\n};").replace(
        assign, assign + "    output.screen = 0.5 - position.y * 0.5;\n")


SPLIT_VERTEX = with_screen_position(DISPLAY_VERTEX)

# Split screen: the first player's half-height picture in the upper half of the window, the
# second's in the lower half. Each input's coordinates run from 0 to its own extent over the whole
# quad; `screen` runs from 0 at the top to 1 at the bottom, so each half reads all of its picture
# (in the lower half, uv1 / screen is the second input's extent). The glow and its blur follow the
# single-screen view, so neither half adds it.
SPLIT_COLOR_SHADER = """// The racing game's final picture in split screen: the two players' pictures one above the
// other, graded through the colour volume, faded by the renderer's fade (1 shows the picture, 0
// is black).
""" + SPLIT_VERTEX + """
#ifdef PIXEL_SHADER
sampler2D tex0;
sampler2D tex1;
sampler2D tex2;
sampler3D tex3;
sampler2D tex4;
float fade;

float4 main(VS_OUTPUT input) : COLOR0
{
    float3 color;
    if (input.screen < 0.5)
        color = tex2D(tex0, float2(input.uv0.x, input.uv0.y * 2.0)).rgb;
    else
        color = tex2D(tex1, float2(input.uv1.x, input.uv1.y * (2.0 - 1.0 / input.screen))).rgb;
    float3 graded = tex3D(tex3, color * (15.0 / 16.0) + 0.5 / 16.0).rgb;
    return float4(lerp(color, graded, 0.5) * fade, 1.0);
}
#endif
"""


def color_shader(name, motion_blur, depth_of_field):
    # The display's inputs in order: scene, vertical blur, colour volume, depth, [motion blur mask].
    samplers = []
    index = 1
    glow = "tex%d" % index
    samplers.append("sampler2D %s;" % glow)
    volume = "tex%d" % (index + 1)
    samplers.append("sampler3D %s;" % volume)
    depth = "tex%d" % (index + 2)
    samplers.append("sampler2D %s;" % depth)
    effects = ""
    if depth_of_field:
        effects += ("    float distance = tex2D(%s, input.uv0).r;\n"
                    "    color = lerp(color, tex2D(%s, input.uv1).rgb, saturate(distance / 400.0) * 0.5);\n" % (depth, glow))
    if motion_blur:
        mask = "tex%d" % (index + 3)
        samplers.append("sampler2D %s;" % mask)
        effects += "    color *= lerp(0.85, 1.0, tex2D(%s, input.uv0).r);\n" % mask
    what = []
    if motion_blur:
        what.append("motion blur")
    if depth_of_field:
        what.append("depth of field")
    text = " with " + " and ".join(what) if what else ""
    common.write_file("shaders/%s.shader" % name, COLOR_SHADER % {
        "what": text, "samplers": "\n".join(samplers), "glow": glow, "volume": volume,
        "effects": effects})


# Drawn added onto the picture (their render states blend one to one): the texture's alpha and
# the object's visibility (the sun's glow and the lens flares fade with the sun's occlusion
# query) scale the colour, else the whole quad would be added.
ADDED_SHADERS = ("flare", "additive")
ADDED_FADE = """    // Added onto the picture: only where the texture is, as far as it is seen.
    color.rgb *= color.a * visibility;
    color.a *= visibility;
"""


def shaders():
    for name, comment, light, glow in SCENE_SHADERS:
        added = name in ADDED_SHADERS
        common.write_file("shaders/%s.shader" % name, SCENE_SHADER % {
            "comment": comment, "light": light, "glow": glow, "byName": BY_NAME if name in BY_NAME_SHADERS else "",
            "uniforms": "float visibility;\n" if added else "", "fade": ADDED_FADE if added else ""})
    common.write_file("shaders/hud.shader", HUD_SHADER)
    common.write_file("shaders/horizontalBlur.shader", BLUR_SHADER % {
        "direction": "horizontal", "axis": "x", "extra": ", with a little of the scene (second target)",
        "samplers": "sampler2D tex1;\n", "step": "1.0 / 256.0, 0.0",
        "add": "    sum += tex2D(tex1, input.uv1).rgb * 0.05;\n"})
    common.write_file("shaders/verticalBlur.shader", BLUR_SHADER % {
        "direction": "vertical", "axis": "y", "extra": "", "samplers": "", "step": "0.0, 1.0 / 256.0", "add": ""})
    color_shader("flatdisplay_glow_colorcorrect_motion_blur_depth_of_field_fade", True, True)
    color_shader("flatdisplay_glow_colorcorrect_motion_blur_fade", True, False)
    color_shader("flatdisplay_glow_colorcorrect_depth_of_field_fade", False, True)
    common.write_file("shaders/flatdisplay_glow_colorcorrect_fade_split_screen.shader", SPLIT_COLOR_SHADER)
    color_shader("flatdisplay_glow_colorcorrect_fade", False, False)
    common.write_file("shaders/cursor.shader", common.castle.SPRITE_SHADER)


def language():
    # The texts shown to the player come with the menu and HUD; the file names the language.
    common.write_file("english.lang", "__LANG__\teng\n")


def game_windows():
    common.ini("ini/gameWindows.ini", [
        ("hudMovingTimeWhenNitroOn", 0.6),
        ("hudMovingTimeWhenNitroOff", 0.4),
        ("hudPosModifierWhenNitroX", 0.01),
        ("hudPosModifierWhenNitroY", 0.01),
        ("hudScaleModifierWhenNitro", 1.05),
        ("hudPositionScaleIfFirst", 1.0),
        ("hudInfoTextVisibleTime", 1.0),
        ("summaryScoreDecreasePerMin", 1000.0),
        ("summaryOneSecTimePriceInScores", 100.0),
    ], comment="The race screen's tuning: how the HUD sways under nitro, how long an info text stays, and\n"
               "how fast the summary turns score into time (score per second of counting, score per second\n"
               "of race time).")


def replay():
    # Two TV cameras watch the sample ring (radius 60) from its middle and from beside the start;
    # a free camera looks down on it. The hot keys find them by the "tvCam" and "freeCamera" names.
    # The TV cameras turn after the car, so the replay keeps their moves (the cars' own cameras
    # are recorded with the cars).
    pairs = [
        ("nTVCamera", 2),
        ("tvCam0Name", "tvCam0"), ("tvCam0PosX", 0.0), ("tvCam0PosY", 12.0), ("tvCam0PosZ", 0.0),
        ("tvCam1Name", "tvCam1"), ("tvCam1PosX", 80.0), ("tvCam1PosY", 6.0), ("tvCam1PosZ", 10.0),
        ("nFreeCamera", 1),
        ("freeCamera0Name", "freeCamera1"),
        ("freeCamera0PosX", 0.0), ("freeCamera0PosY", 90.0), ("freeCamera0PosZ", 0.0),
    ]
    # Looking straight down: forward (the third row) is -y.
    rows = ((1.0, 0.0, 0.0), (0.0, 0.0, 1.0), (0.0, -1.0, 0.0))
    for row in range(3):
        for column in range(3):
            pairs.append(("freeCamera0Rot%d%d" % (row, column), rows[row][column]))
    pairs += [
        ("nCameraToRecord", 2),
        ("cameraToRecord0", "tvCam0"),
        ("cameraToRecord1", "tvCam1"),
        ("recordCameraSwitch", 1),
    ]
    common.ini("ini/replay.ini", pairs,
               comment="The cameras a replay is watched through, the cameras whose moves a race records and\n"
                       "whether it records the switches between them.")


def write(root):
    options()
    game_windows()
    replay()
    language()
    environments()
    menu_tables()
    unlocks()
    physics()
    cursor()
    shaders()
