"""The racing game's effects: the tuning of the scores ("ini/score.ini"), sparks, tyre smoke,
screen border and air lines, the road blocks' running lights, the crash sounds' speeds and the
minimap camera; the pictures of sparks, smoke, skid marks, the car markers of the minimap, the
screen border, the air lines and the block light; and the shaders the effect emitters draw with.
The sounds are synthesised with the other games' by tools/make-sounds.py."""

import math

import common


def scores():
    pairs = [
        ("speedScore", 20.0), ("driftScore", 30.0), ("draftingScore", 60.0), ("draftingDistance", 15.0),
        ("collisionScore", 100.0), ("timeToGetScore", 1.5), ("encourageTextShowTime", 2.5),
        ("nitroDecreaseFactor", 150.0), ("minusPointsForReplace", 100.0),
        ("pointsNeededToChargeNitro", 500), ("nitroPrice", 100),
        ("nitroBonus", 0.0), ("itemBonus", 0.0), ("driftBonus", 0.0), ("draftBonus", 0.0), ("speedBonus", 0.0),
        ("scoreColor_below1000_r", 1.0), ("scoreColor_below1000_g", 1.0), ("scoreColor_below1000_b", 1.0),
        ("scoreColor_1000to2000_r", 1.0), ("scoreColor_1000to2000_g", 0.85), ("scoreColor_1000to2000_b", 0.2),
        ("scoreColor_above2000_r", 1.0), ("scoreColor_above2000_g", 0.5), ("scoreColor_above2000_b", 0.1),
    ]
    # Score objects by a fragment of their names (after the first parenthesis) and their points.
    items = [("woobox.", 50), ("garbcont.", 100), ("simblock.", 25), ("post.", 40)]
    pairs.append(("nItem", len(items)))
    for k, (name, points) in enumerate(items):
        pairs += [("item_%d_name" % k, name), ("item_%d_score" % k, points)]
    # Encourage texts by the combo's points: drift texts 0 to 3, objects 4 to 7, drafting 9 to 12.
    for kind, thresholds, first in (("Drift", (50, 150, 300, 600), 0), ("Item", (50, 150, 300, 500), 4),
                                    ("Draft", (20, 60, 120, 250), 9)):
        pairs.append(("nEncourage%sText" % kind, len(thresholds)))
        for k, points in enumerate(thresholds):
            pairs += [("encourage%sText_%d_score" % (kind, k), points),
                      ("encourage%sText_%d_textId" % (kind, k), first + k)]
    common.ini("ini/score.ini", pairs, comment=(
        "How a car scores: speed points a second at full speed, the drift and drafting rates, the wall\n"
        "penalty a second, how long a combo rests before it is paid, the nitro's charge, price and burn,\n"
        "the score's colours, the score objects and the encourage texts' thresholds."))


def sparks():
    common.ini("ini/spark.ini", [
        ("sparkChanceToStraight", 40.0), ("sparkChanceToCurve", 80.0),
        ("sparkStraightLength", 1.0), ("sparkCurveLength", 1.5), ("sparkBrokenLength", 0.35),
        ("sparkCurveRandom", 2.0),
        ("sparkStartDirectionX", 0.0), ("sparkStartDirectionY", 0.6), ("sparkStartDirectionZ", 0.0),
        ("sparkSpeed", 9.0), ("sparkLife", 0.6), ("sparkWidth", 0.05), ("sparkBrokenWidth", 0.035),
        ("sparkMinForce", 0.2), ("sparkMaxForce", 20.0),
        ("spartSpeedMultiplier", 1.5), ("spartWidthMultiplier", 1.5), ("sparkAmount", 60.0),
    ], comment=(
        "A contact's sparks: the cumulative chances (percent) of straight and curved sparks (the rest\n"
        "break), their shapes, start direction, speed and widths, the contact force (thousands) from which\n"
        "they fly, and their rate. A spark lives at most 0.8 s: its trail has room for no more."))


def smoke():
    common.ini("ini/smoke.ini", [
        ("numGenerateParticle", 30.0), ("scatter", 0.6), ("life", 1.4),
        ("initSize_x", 0.5), ("initSize_y", 0.5), ("deltaSize_x", 1.3), ("deltaSize_y", 1.3),
        ("initColor_r", 0.78), ("initColor_g", 0.78), ("initColor_b", 0.8),
        ("deltaColor_r", 0.05), ("deltaColor_g", 0.05), ("deltaColor_b", 0.05),
        ("initVelocity_x", 0.0), ("initVelocity_y", 0.5), ("initVelocity_z", 0.0),
        ("deltaVelocity_x", 0.0), ("deltaVelocity_y", 0.4), ("deltaVelocity_z", 0.0),
        ("deltaRotation", 0.8),
    ], comment="A sliding wheel's smoke: puffs a second, spread, life, size, colour, rise and spin.")


def screen():
    common.ini("ini/fakePostEffect.ini", [
        ("borderScaleChangeTime", 0.25), ("borderMinScaleX", 0.0), ("borderMinScaleY", 0.0),
        ("borderMaxScaleX", 0.06), ("borderMaxScaleY", 0.08),
        ("borderCutSceneScaleX", 0.0), ("borderCutSceneScaleY", 0.12),
        ("borderPauseScaleX", 0.0), ("borderPauseScaleY", 0.0),
        ("airLineScaleX", 0.12), ("airLineScaleY", 0.12), ("airLineMinSpeed", 25.0), ("airLineMaxSpeed", 60.0),
    ], comment=(
        "The race screen's border shrinks the picture while nitro burns (at most the maxima) and during\n"
        "cut scenes; the air lines jitter by their scales and show between the two camera speeds."))
    common.ini("ini/simblockLight.ini", [
        ("simblockLightFlashTime", 0.12), ("simblockLightScaleFactor", 0.04), ("simblockLightMaxScale", 5.0),
    ], comment="The road blocks' running lights: seconds a step, scale per unit of camera distance, largest scale.")
    common.ini("ini/camera_follow_minimap.ini", [
        ("disp_x", -60.0), ("disp_y", 1050.0), ("disp_z", 0.0), ("nCurvePoint", 2),
        ("point0_speed", 0.0), ("point0_disp", 1.0), ("point1_speed", 200.0), ("point1_disp", 1.6),
    ], comment="The minimap camera above the player's car, rising with its speed (km/h); as high as\n"
               "the car markers (made large for the race screen) need to show as small arrows.")


def crash_speeds():
    common.ini("ini/sound.ini", [
        ("speedMin_crash_big", 120.0), ("speedMin_crash_med", 70.0), ("speedMin_crash_small", 35.0),
        ("speedMin_crash_verysmall", 0.0),
        ("speedMin_carcar_big", 100.0), ("speedMin_carcar_med", 50.0), ("speedMin_carcar_verysmall", 0.0),
    ], comment="The speed (the car's, as the crash sounds measure it) from which each crash sound plays.")


def glow(size, inner, outer, colour):
    """A round glow: full colour inside `inner` (a fraction of the radius), fading to nothing at `outer`."""
    picture = common.Picture(size, size)
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c) / (size / 2.0)
            t = 1.0 if d <= inner else max(0.0, (outer - d) / (outer - inner))
            picture.set(x, y, colour[:3] + (int(colour[3] * t ** 1.5),))
    return picture


def pictures():
    # The emitters read these three by name, TGA pictures in kvt files.
    common.write_file("textures/cars/common/spark.kvt", glow(32, 0.15, 1.0, (255, 220, 120, 255)).tga(), binary=True)
    common.write_file("textures/cars/common/smoke.kvt", glow(32, 0.0, 1.0, (255, 255, 255, 210)).tga(), binary=True)
    streak = common.Picture(32, 32)
    for y in range(32):
        for x in range(32):
            edge = min(x, 31 - x)
            streak.set(x, y, (255, 255, 255, 210 if edge >= 4 else 40 + 40 * edge))
    common.write_file("textures/cars/common/feknyom.kvt", streak.tga(), binary=True)

    # The minimap's car markers: an arrow pointing along the car, the player's yellow, the others' red.
    for name, colour in (("minimap_minicar", (255, 214, 40, 255)), ("minimap_minicar_opp", (220, 40, 30, 255))):
        marker = common.Picture(32, 32)
        for y in range(32):
            half = int((31 - y) * 0.45)
            for x in range(16 - half, 16 + half + 1):
                marker.set(x, y, colour)
        marker.rect(12, 26, 20, 32, (0, 0, 0, 0))
        common.save_picture("hud/%s.tga" % name, marker)
    # The minimap's round window: white inside, clear outside.
    mask = glow(64, 0.92, 1.0, (255, 255, 255, 255))
    common.save_picture("hud/minimap_mask.tga", mask)

    # The screen border: a dark frame fading into the picture.
    border = common.Picture(64, 64)
    for y in range(64):
        for x in range(64):
            edge = min(x, y, 63 - x, 63 - y) / 10.0
            border.set(x, y, (0, 0, 0, int(200 * max(0.0, 1.0 - edge))))
    common.save_picture("hud/screen_border.tga", border)
    # The air lines: thin pale streaks running out from the centre, clear in the middle.
    lines = common.Picture(128, 128)
    for k in range(24):
        a = 2 * math.pi * k / 24 + 0.11 * (k % 3)
        for s in range(30, 64):
            x, y = int(64 + s * math.cos(a)), int(64 + s * math.sin(a))
            lines.set(x, y, (255, 255, 255, int(150 * (s - 30) / 34)))
    common.save_picture("hud/air_lines.tga", lines)
    # The road block's running light: an amber glow.
    common.save_picture("misc/blockerlight.tga", glow(32, 0.2, 1.0, (255, 170, 30, 255)))


# The effect emitters' shaders; the renderer builds their vertices (position, the texture's
# corner and the colour) in world space.
EMITTER_SHADER = """// %(comment)s
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float3 position : POSITION, float2 uv : TEXCOORD0, float4 color : TEXCOORD1)
{
    VS_OUTPUT output;
    output.position = mul(mul(float4(position, 1.0), matView), matProj);
    output.uv = uv;
    output.color = color;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(float2 uv : TEXCOORD0, float4 color : TEXCOORD1) : COLOR0
{
    float4 texel = tex2D(tex0, uv);
    return %(result)s;
}
#endif
"""

PARTICLE_SHADER = """// Smoke puffs: each particle's quad is turned to face the camera around its centre, textured
// with a soft round puff and coloured (with its alpha) by the particle.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float3 corner : POSITION, float3 centre : NORMAL, float2 uv : TEXCOORD0, float4 color : TEXCOORD1)
{
    VS_OUTPUT output;
    float3 offset = corner - centre;
    float3 right = float3(matView[0][0], matView[1][0], matView[2][0]);
    float3 up = float3(matView[0][1], matView[1][1], matView[2][1]);
    float3 world = centre + offset.x * right + offset.y * up;
    output.position = mul(mul(float4(world, 1.0), matView), matProj);
    output.uv = uv;
    output.color = color;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(float2 uv : TEXCOORD0, float4 color : TEXCOORD1) : COLOR0
{
    float4 puff = tex2D(tex0, uv);
    return float4(color.rgb * puff.rgb, color.a * puff.a);
}
#endif
"""


def shaders():
    common.write_file("shaders/particle.shader", PARTICLE_SHADER)
    common.write_file("shaders/polygonemitter.shader", EMITTER_SHADER % {
        "comment": "Skid marks: dark rubber strips on the road, fading with their points' alpha.",
        "result": "float4(0.05, 0.05, 0.05, 0.75 * color.a * texel.a)"})
    common.write_file("shaders/sparkemitter.shader", EMITTER_SHADER % {
        "comment": "Sparks: glowing trails in the spark texture's colour, whatever colour the points carry. They are\n"
                   "// added onto the picture: only as far as the texture's alpha reaches, else every trail's\n"
                   "// whole strip would be added.",
        "result": "float4(texel.rgb * texel.a * 1.5, texel.a)"})


def write(root):
    scores()
    sparks()
    smoke()
    screen()
    crash_speeds()
    pictures()
    shaders()
