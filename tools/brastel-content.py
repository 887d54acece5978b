#!/usr/bin/env python3
"""Writes the sample content of the first castle game under data/brastel: two levels with their
pictures and masks, the HUD level, the menu level and pages, objects, materials, shaders,
configuration and the language file. Everything is simple geometry and pictures drawn here (the
picture, object and material writers are the second castle game's, from brastel2-content.py); the
fonts "BASKVILL" and "Tahomabd" come from DejaVu Serif Bold and DejaVu Sans Bold through the
engine's font generator. Run it again after changing it:

    python3 tools/brastel-content.py [build/kovrane-fontgen]

Without the font generator's path the fonts already under data/brastel stay as they are."""

import importlib.util
import os
import re
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("castle2", os.path.join(TOOLS, "brastel2-content.py"))
castle = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(castle)
castle.ROOT = os.path.join(TOOLS, "..", "data", "brastel")
ROOT = castle.ROOT
Picture, write, material, obj, kvo_quad = castle.Picture, castle.write, castle.material, castle.obj, castle.kvo_quad
frame, instance, locator = castle.frame, castle.instance, castle.locator

WIDTH, HEIGHT = 1024, 768
AREA_MIN, AREA_MAX = (41, 145), (980, 734)
# Mask alphas: castle pixels, the field still to capture, and the frame round the field (drawn
# as captured).
CASTLE_ALPHA, FIELD_ALPHA, FRAME_ALPHA = 0xFF, 0x80, 0xFD

GRASS = (86, 160, 64)
GRASS_DARK = (70, 140, 52)
STONE = (164, 158, 150)
STONE_DARK = (112, 106, 100)
ROOF = (176, 52, 40)
WOOD = (92, 60, 34)
GOLD = (240, 200, 40, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)

SPRITE_SHADER = castle.SPRITE_SHADER.replace(
    "float4 uvOffset;\n", "float4 uvOffset;\nfloat visibility;\n").replace(
    "return tex2D(tex0, texCoord0 + uvOffset.xy) * colour;",
    "float4 texel = tex2D(tex0, texCoord0 + uvOffset.xy) * colour;\n    return float4(texel.rgb, texel.a * visibility);")

BACKGROUND_SHADER = """// The castle's picture under the fog: texels whose alpha marks them captured (254) or outside the
// field (253) show clear, the field still to capture (and its castle, 255) lies under grey fog.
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
sampler2D tex0;

float4 main(float2 texCoord0 : TEXCOORD0) : COLOR0
{
    float4 texel = tex2D(tex0, texCoord0);
    float a = texel.a * 255.0;
    float clear = step(252.5, a) * step(a, 254.5);
    float3 fog = lerp(texel.rgb, float3(0.42, 0.44, 0.5), 0.72);
    return float4(lerp(fog, texel.rgb, clear), 1.0);
}
#endif
"""


def rgba(colour, alpha):
    return (colour[0], colour[1], colour[2], alpha)


def in_field(x, y):
    """Screen pixel (y upwards) inside the game area."""
    return AREA_MIN[0] <= x < AREA_MAX[0] and AREA_MIN[1] <= y < AREA_MAX[1]


def level_pictures(castles, seed):
    """The level's 1024 x 1024 picture and mask (texture row = 768 - y): grass checks over the
    field, castles of stone, a wooden frame round the field; and the gold mask of the castle pixels
    that flashes when the level starts."""
    picture = Picture(WIDTH, WIDTH, rgba(WOOD, FRAME_ALPHA))
    mask = Picture(WIDTH, WIDTH, CLEAR)
    for row in range(HEIGHT):
        y = HEIGHT - row
        for x in range(WIDTH):
            if in_field(x, y):
                colour = GRASS_DARK if (x // 16 + y // 16 + seed) % 2 else GRASS
                picture.pixels[row * WIDTH + x] = rgba(colour, FIELD_ALPHA)
    for (x0, y0, x1, y1) in castles:
        for y in range(y0, y1):
            row = HEIGHT - y
            for x in range(x0, x1):
                tower = x < x0 + 20 or x >= x1 - 20
                top = y >= y1 - 12
                colour = ROOF if tower and top else (STONE_DARK if tower or (x - x0) % 24 < 3 else STONE)
                picture.pixels[row * WIDTH + x] = rgba(colour, CASTLE_ALPHA)
                mask.pixels[row * WIDTH + x] = (250, 210, 60, 200)
    return picture, mask


def sprite_sheet(frame_w, frame_h, columns, rows, draw):
    picture = Picture(frame_w * columns, frame_h * rows, CLEAR)
    for row in range(rows):
        for column in range(columns):
            draw(picture, column * frame_w, row * frame_h, column, row)
    return picture


def solid(name, colour, border=None, size=(32, 32)):
    picture = Picture(size[0], size[1], colour)
    if border:
        for x in range(size[0]):
            for y in (0, 1, size[1] - 2, size[1] - 1):
                picture.set(x, y, border)
        for y in range(size[1]):
            for x in (0, 1, size[0] - 2, size[0] - 1):
                picture.set(x, y, border)
    castle.save_picture(name, picture)


# ---- the play field -----------------------------------------------------------------------

def game_objects():
    # The player: four walking frames, a blue knight seen from above.
    def draw_player(p, x, y, column, row):
        p.disc(x + 16, y + 16, 12, (50, 80, 200, 255))
        p.disc(x + 16, y + 16, 6, (230, 210, 170, 255))
        p.rect(x + 14, y + 2 + column, x + 18, y + 8 + column, (200, 200, 210, 255))
    castle.save_picture("game/player.tga", sprite_sheet(32, 32, 4, 1, draw_player))
    material("/game/player", "game/player.tga")
    obj("/game/player.kvo", kvo_quad("/game/player", 32, 32, 0.25, 1.0, script="brastelPlayerControlScript"))

    def draw_death(p, x, y, column, row):
        f = row * 4 + column
        p.ring(x + 16, y + 16, 5 + f, 3, (255, 120, 40, max(0, 255 - f * 14)))
    castle.save_picture("game/playerDeathAnimation.tga", sprite_sheet(32, 32, 4, 4, draw_death))
    material("/game/playerDeathAnimation", "game/playerDeathAnimation.tga")
    obj("/game/playerDeathAnimation.kvo", kvo_quad("/game/playerDeathAnimation", 40, 40, 0.25, 0.25))

    marker = Picture(32, 32, CLEAR)
    marker.ring(16, 16, 12, 3, WHITE)
    castle.save_picture("game/destination_cursor.tga", marker)
    material("/game/destination_cursor", "game/destination_cursor.tga")
    obj("/game/destination_cursor.kvo", kvo_quad("/game/destination_cursor", 24, 24))

    cursor = Picture(32, 32, CLEAR)
    for i in range(20):
        cursor.rect(2, 2 + i, 2 + max(1, 20 - i), 3 + i, WHITE)
    castle.save_picture("Common/cursor.tga", cursor)
    material("cursor", "Common/cursor.tga", comment="The mouse pointer.")

    # The green dragon: four wing beats.
    def draw_dragon(p, x, y, column, row):
        p.disc(x + 24, y + 24, 10, (40, 150, 50, 255))
        wing = 6 + column * 3
        p.rect(x + 24 - wing - 8, y + 20, x + 16, y + 26, (30, 110, 40, 255))
        p.rect(x + 32, y + 20, x + 32 + wing + 8 - 16, y + 26, (30, 110, 40, 255))
        p.disc(x + 24, y + 10, 5, (60, 180, 70, 255))
    castle.save_picture("game/dragon_green.tga", sprite_sheet(48, 48, 4, 1, draw_dragon))
    material("/game/dragon_green", "game/dragon_green.tga")
    obj("/game/dragon_green.kvo", kvo_quad("/game/dragon_green", 48, 48, 0.25, 1.0, script="brastelDragonGreenScript"))

    # Power-ups: thirteen frames of the closed box, then the eight kinds, 32 pixels each.
    def draw_powerup(p, x, y, column, row):
        if row == 0 and column < 13:
            p.rect(x + 6, y + 6 + column % 3, x + 26, y + 26 + column % 3, (200, 150, 60, 255))
        elif row == 1 and column < 8:
            p.disc(x + 16, y + 16, 12, (60 + column * 24, 220 - column * 16, 255 - column * 20, 255))
    castle.save_picture("game/powerup.tga", sprite_sheet(32, 32, 16, 2, draw_powerup))
    material("/game/powerup", "game/powerup.tga")
    obj("/game/powerup.kvo", kvo_quad("/game/powerup", 32, 32, 32 / 512, 0.5))

    def draw_powder(p, x, y, column, row):
        p.disc(x + 8, y + 8, max(1, 7 - column), (255, 255 - row * 30, 120 + row * 20, 255 - column * 25))
    castle.save_picture("game/magicPowder.tga", sprite_sheet(16, 16, 8, 8, draw_powder))
    material("/game/magicPowder", "game/magicPowder.tga")
    obj("/game/magicPowder.kvo", kvo_quad("/game/magicPowder", 16, 16, 0.125, 0.125))

    # Event texts: a banner per kind and difficulty; the extra-life texts share one sheet.
    banner = Picture(64, 32, CLEAR)
    banner.rect(0, 6, 64, 26, (250, 230, 120, 230))
    banner.rect(4, 10, 60, 22, (200, 80, 40, 255))
    castle.save_picture("game/texts.tga", banner)
    material("/game/texts", "game/texts.tga")
    for name in ("textComboBonus2x", "textComboBonus3x", "textComboBonus4x", "textComboBonus5x",
                 "textPowerupCaptured", "textTriggerCaptured", "textDragonKilled", "textTurretDestroyed",
                 "textTurretCaptured", "textLetsarbCaptured"):
        for difficulty in range(4):
            obj("/game/%s_%d.kvo" % (name, difficulty), kvo_quad("/game/texts", 120, 30))
    obj("/game/extraLifeTexts.kvo", kvo_quad("/game/texts", 200, 30, 1.0, 0.05))

    # What a level preloads but the sample levels do not place.
    props = Picture(32, 32, CLEAR)
    props.disc(16, 16, 12, (150, 146, 138, 255))
    props.disc(16, 16, 7, (104, 100, 96, 255))
    castle.save_picture("game/props.tga", props)
    material("/game/props", "game/props.tga")
    actor_objects()

    # The level picture and its flash mask fill the 1024 x 1024 texture from the top.
    obj("/levels/background.kvo", kvo_quad("background", 1024, 1024))
    obj("/levels/background_mask.kvo", kvo_quad("background_mask", 1024, 1024))


def actor_objects():
    """Towers, their bullet and explosion, the catapult with its trigger, the black and bone
    dragons and the black dragon's fireball."""
    def draw_tower(stone, roof):
        def draw(p, x, y, column, row):
            p.disc(x + 20, y + 20, 17, stone)
            p.disc(x + 20, y + 20, 11, roof)
            for dx, dy in ((0, -14), (0, 14), (-14, 0), (14, 0)):
                p.disc(x + 20 + dx, y + 20 + dy, 3, stone)
        return draw
    for name, stone, roof in (("tower", (150, 146, 138, 255), (120, 40, 30, 255)),
                              ("tower2", (110, 120, 100, 255), (60, 70, 50, 255))):
        castle.save_picture("game/%s.tga" % name, sprite_sheet(40, 40, 1, 1, draw_tower(stone, roof)))
        material("/game/%s" % name, "game/%s.tga" % name)
        obj("/game/%s.kvo" % name, kvo_quad("/game/%s" % name, 40, 40, script="brastelTowerScript"))

    bullet = Picture(16, 16, CLEAR)
    bullet.disc(8, 8, 5, (40, 40, 40, 255))
    bullet.disc(7, 7, 2, (160, 160, 160, 255))
    castle.save_picture("game/bullet.tga", bullet)
    material("/game/bullet", "game/bullet.tga")
    obj("/game/bullet.kvo", kvo_quad("/game/bullet", 12, 12))

    def draw_explosion(p, x, y, column, row):
        f = row * 4 + column
        p.disc(x + 16, y + 16, 3 + f, (255, 200 - f * 10, 40, max(0, 255 - f * 15)))
    castle.save_picture("game/explosion.tga", sprite_sheet(32, 32, 4, 4, draw_explosion))
    material("/game/explosion", "game/explosion.tga")
    obj("/game/explosion.kvo", kvo_quad("/game/explosion", 32, 32, 0.25, 0.25))

    # The catapult: ready (left half) and fired (right half), its arm along the object's x axis.
    def draw_catapult(p, x, y, column, row):
        p.rect(x + 8, y + 12, x + 40, y + 36, (120, 80, 40, 255))
        p.rect(x + 24, y + 21, x + 46 if column == 0 else x + 30, y + 27, (80, 50, 20, 255))
        if column == 0:
            p.disc(x + 44, y + 24, 4, (60, 60, 60, 255))
    castle.save_picture("game/catapult.tga", sprite_sheet(48, 48, 2, 1, draw_catapult))
    material("/game/catapult", "game/catapult.tga")
    obj("/game/catapult.kvo", kvo_quad("/game/catapult", 48, 48, 0.5, 1.0, script="brastelCatapultScript"))
    trigger = Picture(32, 32, CLEAR)
    trigger.ring(16, 16, 12, 3, (230, 60, 60, 255))
    trigger.disc(16, 16, 4, (230, 60, 60, 255))
    castle.save_picture("game/trigger.tga", trigger)
    material("/game/trigger", "game/trigger.tga")
    obj("/game/trigger.kvo", kvo_quad("/game/trigger", 28, 28))

    def draw_dragon(body, wings):
        def draw(p, x, y, column, row):
            p.disc(x + 24, y + 24, 10, body)
            wing = 6 + column * 3
            p.rect(x + 24 - wing - 8, y + 20, x + 16, y + 26, wings)
            p.rect(x + 32, y + 20, x + 32 + wing + 8 - 16, y + 26, wings)
            p.disc(x + 24, y + 10, 5, body)
        return draw
    for name, script, body, wings in (("dragon_black", "brastelDragonBlackScript", (40, 40, 48, 255), (90, 20, 20, 255)),
                                      ("dragon_bone", "brastelDragonBoneScript", (220, 214, 196, 255), (150, 140, 120, 255))):
        castle.save_picture("game/%s.tga" % name, sprite_sheet(48, 48, 4, 1, draw_dragon(body, wings)))
        material("/game/%s" % name, "game/%s.tga" % name)
        obj("/game/%s.kvo" % name, kvo_quad("/game/%s" % name, 48, 48, 0.25, 1.0, script=script))

    # The blood bat: two wing beats.
    def draw_bat(p, x, y, column, row):
        p.disc(x + 16, y + 16, 6, (150, 20, 30, 255))
        span = 12 if column == 0 else 7
        p.rect(x + 16 - span - 2, y + 13 + column * 3, x + 12, y + 17 + column * 3, (90, 10, 20, 255))
        p.rect(x + 20, y + 13 + column * 3, x + 18 + span, y + 17 + column * 3, (90, 10, 20, 255))
    castle.save_picture("game/ellenseg2.tga", sprite_sheet(32, 32, 2, 1, draw_bat))
    material("/game/ellenseg2", "game/ellenseg2.tga")
    obj("/game/ellenseg2.kvo", kvo_quad("/game/ellenseg2", 32, 32, 0.5, 1.0, script="brastelBloodBatScript"))

    # Letsarb, its egg (row 0 waiting, row 1 hatching, ten frames each) and its bolt.
    def draw_letsarb(p, x, y, column, row):
        p.disc(x + 24, y + 24, 12, (110, 40, 150, 255))
        p.disc(x + 24, y + 36, 6, (200, 170, 60, 255))
        wing = 8 + column * 3
        p.rect(x + 24 - wing - 10, y + 22, x + 14, y + 28, (70, 20, 110, 255))
        p.rect(x + 34, y + 22, x + 34 + wing, y + 28, (70, 20, 110, 255))
    castle.save_picture("game/letsarb.tga", sprite_sheet(48, 48, 4, 1, draw_letsarb))
    material("/game/letsarb", "game/letsarb.tga")
    obj("/game/letsarb.kvo", kvo_quad("/game/letsarb", 48, 48, 0.25, 1.0, script="brastelLetsarbScript"))

    def draw_egg(p, x, y, column, row):
        if row == 0:
            p.disc(x + 16 + (column % 3) - 1, y + 16, 8, (230, 220, 190, 255))
        else:
            p.disc(x + 16, y + 16, max(1, 9 - column), (230, 220, 190, 255))
            p.disc(x + 16, y + 14, 2 + column // 2, (40, 150, 50, 255))
    castle.save_picture("game/letsarbEggs.tga", sprite_sheet(32, 32, 16, 2, draw_egg))
    material("/game/letsarbEggs", "game/letsarbEggs.tga")
    obj("/game/letsarbEggs.kvo", kvo_quad("/game/letsarbEggs", 32, 32, 32 / 512, 0.5))

    bolt = Picture(16, 32, CLEAR)
    for i in range(8):
        bolt.rect(6 + (i % 2) * 3, i * 4, 10 + (i % 2) * 3, i * 4 + 4, (180, 220, 255, 255))
    castle.save_picture("game/letsarbLightning.tga", bolt)
    material("/game/letsarbLightning", "game/letsarbLightning.tga")
    obj("/game/letsarbLightning.kvo", kvo_quad("/game/letsarbLightning", 12, 24))

    def draw_fireball(p, x, y, column, row):
        p.disc(x + 8, y + 8, 4 + column % 2, (255, 140 + column * 20, 30, 255))
    castle.save_picture("game/fireball.tga", sprite_sheet(16, 16, 4, 1, draw_fireball))
    material("/game/fireball", "game/fireball.tga")
    obj("/game/fireball.kvo", kvo_quad("/game/fireball", 16, 16, 0.25, 1.0))


def level(name, castles, seed, player, dragons=(), level_time=150, actors=()):
    picture, mask = level_pictures(castles, seed)
    castle.save_picture("levels/%s.tga" % name, picture)
    castle.save_picture("levels/%s_mask.tga" % name, mask)
    write("shaders/background.shader", BACKGROUND_SHADER)
    material("/levels/%s" % name, "levels/%s.tga" % name, shader="background",
             comment="The castle's picture; its alpha marks castle and captured pixels.")
    material("/levels/%s_mask" % name, "levels/%s_mask.tga" % name, comment="The castle pixels' flash.")
    text = ('<?xml version="1.0"?>\n<level version="0.1">\n\t<properties>\n'
            '\t\t<property key="script" value="brastelGameScript" />\n'
            '\t\t<property key="backgroundMaterial" value="/levels/%s" />\n'
            '\t\t<property key="levelTime" value="%d" />\n'
            '\t</properties>\n\t<instances>\n' % (name, level_time))
    # The lines lie at 85 + 60 (their object's depth plus their points'): the picture, its mask
    # (and the white flash) lie behind them.
    text += instance("background", "/levels", "background.kvo", 512, 256, 150)
    text += instance("background_mask", "/levels", "background_mask.kvo", 512, 256, 149)
    text += locator("player", player[0], player[1], 60)
    for i, (x, y) in enumerate(dragons):
        text += instance("dragon_green%d" % i, "/game", "dragon_green.kvo", x, y, 39)
    for actor_name, file_name, x, y, group in actors:
        text += instance(actor_name, "/game", file_name, x, y, 40, group=group)
    text += "\t</instances>\n</level>\n"
    write("levels/%s.kvl" % name, text)


# The castles of territories 5 to 12 (and the second and third castles of those that have
# them): (level, castles, player start, actors). Each starts the player on the edge where one
# straight line across the field, walked from the start, leaves every castle in the smaller part
# and so captures them all; the monsters stand where the first game introduces them: the blood
# bat in territory 5, the black dragon in territory 7 (and the second castle of 8), the ancient
# tower in 8, Letsarb in 12, the others mixed in later. A catapult's trigger lies in the larger
# part.
LATER_LEVELS = [
    ("level05_1", [(760, 300, 900, 420)], (640, AREA_MIN[1]),
     [("bat0", "ellenseg2.kvo", 300, 400), ("dragon_green0", "dragon_green.kvo", 330, 560),
      ("tower0", "tower.kvo", 180, 620)]),
    ("level05_2", [(200, 620, 340, 700), (600, 610, 720, 700)], (AREA_MIN[0], 560),
     [("bat0", "ellenseg2.kvo", 500, 300), ("dragon_bone0", "dragon_bone.kvo", 400, 350),
      ("tower0", "tower.kvo", 820, 300)]),
    ("level06_1", [(100, 300, 240, 420)], (350, AREA_MIN[1]),
     [("dragon_green0", "dragon_green.kvo", 600, 400), ("dragon_green1", "dragon_green.kvo", 800, 560),
      ("tower0", "tower.kvo", 700, 250), ("catapult0", "catapult.kvo", 880, 660),
      ("trigger0", "trigger.kvo", 520, 620, "triggers")]),
    ("level06_2", [(800, 250, 930, 350), (820, 500, 940, 600)], (700, AREA_MAX[1]),
     [("dragon_bone0", "dragon_bone.kvo", 400, 450), ("bat0", "ellenseg2.kvo", 300, 300),
      ("tower0", "tower.kvo", 200, 620), ("tower1", "tower.kvo", 520, 260)]),
    ("level07_1", [(300, 170, 440, 270), (700, 170, 840, 270)], (AREA_MAX[0], 300),
     [("dragon_black0", "dragon_black.kvo", 500, 520), ("tower0", "tower.kvo", 200, 620)]),
    ("level07_2", [(90, 500, 220, 620)], (300, AREA_MIN[1]),
     [("dragon_black0", "dragon_black.kvo", 650, 450), ("dragon_green0", "dragon_green.kvo", 500, 600),
      ("tower0", "tower.kvo", 850, 300), ("catapult0", "catapult.kvo", 700, 660),
      ("trigger0", "trigger.kvo", 480, 250, "triggers")]),
    ("level08_1", [(150, 160, 290, 230), (600, 165, 760, 235)], (AREA_MIN[0], 250),
     [("game/tower2.kvo", "tower2.kvo", 500, 600), ("tower0", "tower.kvo", 800, 450),
      ("catapult0", "catapult.kvo", 250, 500), ("trigger0", "trigger.kvo", 700, 650, "triggers")]),
    ("level08_2", [(200, 640, 330, 720), (560, 650, 700, 720)], (AREA_MAX[0], 600),
     [("dragon_black0", "dragon_black.kvo", 450, 380), ("game/tower2.kvo", "tower2.kvo", 250, 300),
      ("tower0", "tower.kvo", 800, 250)]),
    ("level09_1", [(800, 200, 940, 320), (800, 520, 940, 640)], (750, AREA_MIN[1]),
     [("dragon_green0", "dragon_green.kvo", 400, 300), ("dragon_bone0", "dragon_bone.kvo", 300, 550),
      ("tower0", "tower.kvo", 150, 250), ("tower1", "tower.kvo", 600, 650)]),
    ("level09_2", [(120, 650, 260, 720), (450, 650, 590, 720), (780, 650, 920, 720)], (AREA_MIN[0], 620),
     [("dragon_black0", "dragon_black.kvo", 500, 380), ("bat0", "ellenseg2.kvo", 700, 300),
      ("tower0", "tower.kvo", 250, 300), ("catapult0", "catapult.kvo", 850, 250),
      ("trigger0", "trigger.kvo", 600, 480, "triggers")]),
    ("level09_3", [(70, 200, 200, 320), (70, 450, 200, 600)], (280, AREA_MIN[1]),
     [("dragon_bone0", "dragon_bone.kvo", 600, 300), ("dragon_black0", "dragon_black.kvo", 700, 550),
      ("tower0", "tower.kvo", 880, 640), ("game/tower2.kvo", "tower2.kvo", 500, 650)]),
    ("level10_1", [(780, 200, 920, 330), (780, 450, 920, 580)], (720, AREA_MAX[1]),
     [("dragon_green0", "dragon_green.kvo", 300, 300), ("dragon_green1", "dragon_green.kvo", 450, 550),
      ("bat0", "ellenseg2.kvo", 200, 450), ("tower0", "tower.kvo", 580, 250)]),
    ("level10_2", [(100, 170, 240, 260), (420, 170, 560, 260), (740, 170, 880, 260)], (AREA_MAX[0], 280),
     [("dragon_black0", "dragon_black.kvo", 300, 520), ("dragon_bone0", "dragon_bone.kvo", 650, 450),
      ("tower0", "tower.kvo", 850, 620), ("catapult0", "catapult.kvo", 150, 650),
      ("trigger0", "trigger.kvo", 500, 650, "triggers")]),
    ("level10_3", [(80, 300, 240, 450), (80, 560, 240, 700)], (300, AREA_MIN[1]),
     [("dragon_black0", "dragon_black.kvo", 600, 350), ("dragon_black1", "dragon_black.kvo", 750, 600),
      ("bat0", "ellenseg2.kvo", 500, 500), ("game/tower2.kvo", "tower2.kvo", 880, 250)]),
    ("level11_1", [(150, 620, 300, 720), (650, 620, 800, 720)], (AREA_MIN[0], 590),
     [("dragon_green0", "dragon_green.kvo", 300, 300), ("dragon_black0", "dragon_black.kvo", 600, 400),
      ("dragon_bone0", "dragon_bone.kvo", 800, 300), ("tower0", "tower.kvo", 450, 480)]),
    ("level11_2", [(760, 180, 900, 300), (760, 400, 900, 520), (760, 600, 900, 710)], (700, AREA_MIN[1]),
     [("bat0", "ellenseg2.kvo", 400, 400), ("dragon_black0", "dragon_black.kvo", 300, 550),
      ("game/tower2.kvo", "tower2.kvo", 150, 250), ("tower0", "tower.kvo", 500, 650),
      ("catapult0", "catapult.kvo", 200, 650), ("trigger0", "trigger.kvo", 550, 250, "triggers")]),
    ("level11_3", [(80, 200, 220, 330), (80, 450, 220, 600)], (320, AREA_MAX[1]),
     [("dragon_black0", "dragon_black.kvo", 600, 300), ("dragon_bone0", "dragon_bone.kvo", 800, 550),
      ("dragon_green0", "dragon_green.kvo", 550, 600), ("tower0", "tower.kvo", 880, 250),
      ("tower1", "tower.kvo", 450, 450)]),
    ("level12_1", [(200, 165, 360, 250), (620, 165, 780, 250)], (AREA_MAX[0], 270),
     [("letsarb0", "letsarb.kvo", 500, 500), ("dragon_black0", "dragon_black.kvo", 300, 600),
      ("tower0", "tower.kvo", 800, 600)]),
]


def later_levels():
    for i, (name, castles, start, actors) in enumerate(LATER_LEVELS):
        placed = [(a[0], a[1], a[2], a[3], a[4] if len(a) > 4 else None) for a in actors]
        level(name, castles, 5 + i, start, level_time=180, actors=placed)


# ---- the HUD level --------------------------------------------------------------------------

def text_frame(name, x, y, z, size=1.0):
    """A camera frame for a text: position and a rotation scaled to the size (1 = 24 pixels)."""
    size *= 24
    return ('\t\t<instance name="%s">\n\t\t\t<frame time="0">\n\t\t\t\t<position x="%g" y="%g" z="%g" />\n'
            '\t\t\t\t<rotation _11="%g" _12="0" _13="0" _21="0" _22="%g" _23="0" _31="0" _32="0" _33="1" />\n'
            '\t\t\t</frame>\n\t\t</instance>\n' % (name, x, y, z, size, size))


BUTTON_WORDS = {"pause.return_to_game": "Back to the game", "pause.retry": "Try again", "pause.quit_to_menu": "To the menu",
                "lose.retry": "Try again", "lose.quit_to_menu": "To the menu", "win.continue": "Continue",
                "monsterDescription_OK": "OK"}
SIGN_WORDS = {"pause.title": "Paused", "lose.run_out_of_lives": "No lives left!", "lose.run_out_of_time": "Time is up!",
              "win.perfect": "Perfect!"}
MONSTER_WORDS = (
    ("monsterDescription_turret", "Towers shoot while you draw a line. Enclose them to take them."),
    ("monsterDescription_greenDragon", "The green dragon flies over the field. Keep your line away from it."),
    ("monsterDescription_boneDragon", "The bone dragon turns towards you while you draw."),
    ("monsterDescription_bloodBat", "The blood bat flies along the edge. Do not meet it there."),
    ("monsterDescription_ancientTower", "The ancient tower shoots further than the others."),
    ("monsterDescription_blackDragon", "The black dragon breathes fireballs at your line."),
    ("monsterDescription_letsarb", "Letsarb lays eggs that hatch into dragons and casts lightnings."),
)


def hud_level():
    solid("hud/panel.tga", (70, 46, 28, 240), border=GOLD)
    solid("hud/dialog.tga", (236, 222, 186, 245), border=(120, 80, 40, 255))
    solid("hud/button.tga", (150, 60, 40, 255), border=(90, 30, 20, 255), size=(64, 16))
    solid("hud/button_highlighted.tga", (230, 180, 60, 255), border=(150, 100, 20, 255), size=(64, 16))
    for name in ("panel", "dialog", "button", "button_highlighted"):
        material("/hud/%s" % name, "hud/%s.tga" % name)
    material("whiteFlash", comment="The capture flash; the game gives it its memory texture.")
    obj("/hud/panel.kvo", kvo_quad("/hud/panel", 1024, 145))
    obj("/hud/top.kvo", kvo_quad("/hud/panel", 1024, 34))
    obj("/hud/side.kvo", kvo_quad("/hud/panel", 41, 589))
    obj("/hud/dialog.kvo", kvo_quad("/hud/dialog", 460, 300))
    # The win dialog is wider: a row holds a label, an amount, points and "points".
    obj("/hud/win_dialog.kvo", kvo_quad("/hud/dialog", 640, 300))
    obj("/hud/button.kvo", kvo_quad("/hud/button", 220, 40))
    obj("/hud/button_highlighted.kvo", kvo_quad("/hud/button_highlighted", 220, 40))
    obj("/hud/stamp.kvo", kvo_quad("/game/texts", 80, 20))
    obj("/hud/icon.kvo", kvo_quad("/game/props", 48, 48, 0.0625, 0.25))
    obj("/hud/whiteFlash.kvo", kvo_quad("whiteFlash", 1024, 1024))

    t = '<?xml version="1.0"?>\n<level version="0.1">\n\t<properties>\n\t</properties>\n\t<instances>\n'
    t += instance("hudPanel", "/hud", "panel.kvo", 512, 72.5, 10)
    t += instance("hudTop", "/hud", "top.kvo", 512, 751, 10)
    t += instance("hudLeft", "/hud", "side.kvo", 20.5, 439.5, 10)
    t += instance("hudRight", "/hud", "side.kvo", 1002, 439.5, 10)
    t += instance("whiteFlash", "/hud", "whiteFlash.kvo", 512, 256, 90)
    t += instance("scoreStamp", "/hud", "stamp.kvo", 512, 40, 9)
    # The values and, under each, what it counts (the time's text starts at its frame).
    for name, x, caption, caption_x in (("time_remaining", 70, "Time", 108), ("level", 300, "Castle", 300),
                                        ("score", 512, "Score", 512), ("lives", 720, "Lives", 720),
                                        ("conquering_percentage", 900, "Captured", 900)):
        t += text_frame(name, x, 72, 8)
        t += instance("caption_" + name, "/hud/words",
                      castle.worded("hud/words/caption_" + name, caption, 140, 24, (0, 0, 0, 0),
                                    ink=(240, 200, 40, 255), size=16), caption_x, 106, 8)

    def button(name, y, group):
        # Each button and its highlighted look carry their caption.
        words = BUTTON_WORDS[name]
        plain = castle.worded("hud/words/%s" % name, words, 220, 40, (150, 60, 40, 255), size=20)
        lit = castle.worded("hud/words/%s_highlighted" % name, words, 220, 40, (230, 180, 60, 255),
                            ink=(60, 24, 2, 255), size=20)
        return (instance(name, "/hud/words", plain, 512, y, 5, group=group) +
                instance(name + "_highlighted", "/hud/words", lit, 512, y, 4.5, group=group))

    def sign(name, x, y, group, width=320, height=36, z=5):
        return instance(name, "/hud/words", castle.worded("hud/words/%s" % name, SIGN_WORDS[name], width, height,
                                                          (0, 0, 0, 0), ink=(120, 40, 20, 255), size=26),
                        x, y, z, group=group)

    def dialog(group, title, buttons):
        text = instance("%s.background" % group, "/hud", "dialog.kvo", 512, 440, 6, group=group)
        if title:
            text += sign(title, 512, 545, group)
        for i, name in enumerate(buttons):
            text += button(name, 470 - i * 56, group)
        return text
    t += dialog("pause", "pause.title", ["pause.return_to_game", "pause.retry", "pause.quit_to_menu"])
    t += dialog("player_lose", None, ["lose.retry", "lose.quit_to_menu"])
    t += sign("lose.run_out_of_lives", 512, 545, "player_lose")
    t += sign("lose.run_out_of_time", 512, 545, "player_lose")
    t += instance("player_win.background", "/hud", "win_dialog.kvo", 512, 440, 6, group="player_win")
    t += button("win.continue", 320, "player_win")
    t += sign("win.perfect", 720, 320, "player_win", 140, 36, 4)
    # A row of the win dialog: label (left-aligned), amount and points (right-aligned) and
    # "points" (left-aligned), inside the dialog's paper. The texts are 24 pixels to the em
    # (the frames turn them, not scale them): each label ends before its widest amount begins
    # ("Largest capture:" before "100.0%"), and six-digit points before "points"; the first row
    # stays below the paper's upper edge.
    for row in range(9):
        for column, x in enumerate((212, 580, 690, 702)):
            t += text_frame("win_stats_%d_%d" % (row, column), x, 540 - row * 24, 4)
    t += instance("monsterDescription_background", "/hud", "dialog.kvo", 512, 440, 6, group="monster_description")
    t += instance("monsterDescription_iconBackground", "/hud", "stamp.kvo", 380, 470, 5.5,
                  group="monster_description")
    t += button("monsterDescription_OK", 340, "monster_description")
    for name, words in MONSTER_WORDS:
        t += instance(name, "/hud/words", castle.worded("hud/words/%s" % name, words, 240, 130, (0, 0, 0, 0),
                                                         ink=(60, 24, 2, 255), size=20),
                      545, 480, 5, group="monster_description")
    t += locator("monsterDescription_monsterIcon", 380, 470, 4)
    obj("/hud/achievement.kvo", kvo_quad("/hud/dialog", 360, 80))
    t += instance("achievementUnlocked.background", "/hud", "achievement.kvo", 512, 680, 3, group="achievement")
    t += instance("achievementUnlocked.icon", "/hud", "icon.kvo", 420, 680, 2.5, group="achievement")
    t += instance("achievementUnlocked.text", "/hud", "stamp.kvo", 560, 680, 2.5, group="achievement")
    t += tutorial_objects()
    t += "\t</instances>\n</level>\n"
    write("levels/game.kvl", t)


# Message panels of the tutorial's steps with their words, each placed above its OK button;
# steps 1 and 7 are moved by the player's position, so theirs are offsets. The names end in
# "(n)" like a copy's. The first and the last hold their two buttons in their lower part.
TUTORIAL_MESSAGES = [
    ("tutorialText.1ControlSelect", 512, 470,
     "Welcome to the tutorial! How would you like to steer your knight?"),
    ("tutorialText.1MouseControlMoving", 260, -50,
     "Click beside the edge of the field: your knight walks along the edge to that place."),
    ("tutorialText.1MouseControlConquering", 320, 440,
     "Well done! Hold the left button and drag into the field to draw a line behind you."),
    ("tutorialText.1MouseControlCapture", 310, 476,
     "Drag along the blinking path, across the field to the edge: the smaller side is yours."),
    ("tutorialText.1KeyboardControlMovingAndConquering", 305, 450,
     "The arrow keys walk you along the edge. Walk into the field along the blinking path to the edge."),
    ("tutorialText.1WaterAndSwampInfo", 512, 660, "Water and swamp slow your knight down."),
    ("tutorialText.1AfterFirstCapture", 230, 40, "Splendid! This piece of land is yours now."),
    ("tutorialText.2", 362, 460, "Castles stand in the fields. Capture all of their ground to win a level."),
    ("tutorialText.2CaptureTheFort", 400, 472, "Now capture the fort: enclose it with your lines."),
    ("tutorialText.2FirstFortCaptured", 358, 396, "The fort is yours! A level is won when every castle is taken."),
    ("tutorialText.3", 378, 392, "A new part of the field opens. Beware: a dragon lives here."),
    ("tutorialText.3CaptureDragon", 287, 282,
     "A dragon that touches your line kills you. Enclose it along the blinking path to capture it."),
    ("tutorialText.3DragonCaptured", 296, 236, "You captured the dragon! Monsters captured bring extra points."),
    ("tutorialText.4", 566, 420, "Another part opens. The tower shoots at you while you draw a line."),
    ("tutorialText.4CaptureTrigger", 440, 426,
     "Capture the red trigger: the catapult then destroys the nearest tower."),
    ("tutorialText.4TowerDestroyed", 610, 400, "The tower is destroyed!"),
    ("tutorialText.5", 427, 232, "The last part opens. Capture the box along the blinking path."),
    ("tutorialText.5PowerupCaptured", 482, 268, "A powerup! This one gave you an extra life."),
    ("tutorialText.5PowerupTypes", 512, 388,
     "Powerups bring speed, lives, time or a shield, or stop monsters and towers for a while."),
    ("tutorialText.6", 495, 218, "Now capture the rest of the field to finish the tutorial."),
    ("tutorialText.TutorialsCompleted", 512, 470, "You have finished the tutorial! On to the map?"),
]
PARCHMENT = (236, 216, 168, 255)
INK = (60, 24, 2, 255)
# The tutorial's buttons: (name, caption, x); all stand at y 420 in front of the message.
TUTORIAL_CHOICES = [("tutorial.mouse", "Mouse", 440), ("tutorial.keyboard", "Keyboard", 584),
                    ("tutorial.yes", "Yes", 440), ("tutorial.no", "No", 584)]
BUTTON_PLAIN, BUTTON_LIT = (150, 60, 40, 255), (230, 180, 60, 255)
CAPTION_PLAIN, CAPTION_LIT = (255, 240, 200, 255), (60, 24, 2, 255)


def tutorial_objects():
    """The tutorial's group of the HUD level: the messages with their words and the yes/no and
    control buttons with their captions; the OK button's two objects, which the game makes
    itself; the black planes' material."""
    material("plane", shader="flat", diffuse=(0, 0, 0), comment="The tutorial's covers of the field not yet opened.")
    def worded(name, words, width, height, colour, **style):
        return castle.worded("tutorial/" + name, words, width, height, colour, sheet_name="tutorial", **style)
    worded("tutorialOK", "OK", 90, 28, BUTTON_PLAIN, ink=CAPTION_PLAIN, size=18)
    worded("tutorialOKHighlighted", "OK", 90, 28, BUTTON_LIT, ink=CAPTION_LIT, size=18)
    font = castle.glyphs()

    def control_buttons(picture):
        # The first message shows the two control buttons plain; the lit one lies in front.
        for _, caption, x in TUTORIAL_CHOICES[:2]:
            left, top = x - 55 - (512 - picture.width // 2), picture.height // 2 + (470 - 420) - 16
            picture.rect(left, top, left + 110, top + 32, BUTTON_PLAIN)
            font.draw(picture, left + (110 - font.measure(caption, 18)) / 2.0, top + 6, caption, 18, CAPTION_PLAIN)

    t = ""
    for i, (name, x, y, words) in enumerate(TUTORIAL_MESSAGES):
        two_buttons = i in (0, len(TUTORIAL_MESSAGES) - 1)
        file_name = worded("message%02d" % i, words, 360 if two_buttons else 340,
                                  150 if two_buttons else 96, PARCHMENT, ink=INK, size=18,
                                  text_height=96 if two_buttons else None,
                                  decorate=control_buttons if i == 0 else None)
        t += instance("%s(%d)" % (name, i), "/tutorial", file_name, x, y, 9, group="tutorial")
    for name, caption, x in TUTORIAL_CHOICES:
        if name in ("tutorial.yes", "tutorial.no"):
            t += instance(name, "/tutorial", worded(name[9:], caption, 110, 32, BUTTON_PLAIN, ink=CAPTION_PLAIN,
                                                    size=18), x, 420, 8, group="tutorial")
        t += instance(name + "Highlighted", "/tutorial",
                      worded(name[9:] + "Highlighted", caption, 110, 32, BUTTON_LIT, ink=CAPTION_LIT, size=18),
                      x, 420, 8, group="tutorial")
    # Drawn in the order of their depth, so that a button shown with its message lies on it.
    castle.save_words("tutorial", render_state="ALPHA_BLEND",
                      comment="The tutorial's messages and buttons, drawn back to front.")
    return t


# ---- the menu ------------------------------------------------------------------------------

def territory_outlines():
    """The map's territory outlines, read from the map page's code so the picture matches its
    hit test."""
    source = os.path.join(TOOLS, "..", "engine", "game", "brastel", "cBrastelMenuMapPageScript.cpp")
    with open(source) as f:
        text = f.read()
    block = text[text.index("tBrastelMap::OUTLINES"):]
    block = block[:block.index("};")]
    parts = re.split(r"//\s*\d+", block)[1:]
    return [[(float(a), float(b)) for a, b in re.findall(r"\{(\d+), (\d+)\}", part)] for part in parts]


def point_in(points, x, y):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        (xi, yi), (xj, yj) = points[i], points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def map_picture(outlines):
    picture = Picture(WIDTH, WIDTH, (214, 196, 150, 255))
    colours = [(120, 170, 90), (150, 180, 100), (110, 150, 80), (160, 160, 90), (130, 175, 110), (100, 160, 100),
               (170, 170, 110), (120, 140, 90), (150, 150, 80), (110, 170, 120), (140, 160, 100), (160, 140, 90)]
    for t, points in enumerate(outlines):
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(int(min(xs)), int(max(xs)) + 1):
                if point_in(points, x + 0.5, y + 0.5):
                    picture.set(x, HEIGHT - y, colours[t] + (255,))
    return picture


# The twelve territories' names, written on the map.
TERRITORY_NAMES = ("Greenhollow", "Oakridge", "Westmarch", "Fenwick", "Stonebridge", "Ashvale", "Redmoor", "Highcross",
                   "Thornwood", "Eastmere", "Frostgard", "Dragonspire")


def menu():
    outlines = territory_outlines()
    castle.save_picture("menu/map.tga", map_picture(outlines))
    material("/menu/map", "menu/map.tga")
    obj("/menu/map.kvo", kvo_quad("/menu/map", 1024, 1024))
    solid("menu/backdrop.tga", (60, 40, 30, 255), border=GOLD)
    material("/menu/backdrop", "menu/backdrop.tga")
    obj("/menu/backdrop.kvo", kvo_quad("/menu/backdrop", 1024, 768))
    # The new-game button's captions lie at the v offsets its script sets: plain and selected,
    # for a new and a continued game.
    captions = Picture(64, 1024, CLEAR)
    for v, colour in ((0.0029296875, (150, 60, 40)), (0.2841796875, (230, 180, 60)),
                      (0.90625, (60, 90, 150)), (0.953125, (90, 160, 230))):
        captions.rect(0, int(v * 1024), 64, int(v * 1024) + 40, colour + (255,))
    castle.save_picture("menu/new_game.tga", captions)
    material("/menu/new_game", "menu/new_game.tga")
    obj("/menu/new_game.kvo", kvo_quad("/menu/new_game", 260, 48, 1.0, 40 / 1024))
    for name in ("button", "button_highlighted"):
        obj("/menu/%s.kvo" % name, kvo_quad("/hud/%s" % name, 260, 48))
    # The tutorial question over the main menu: its panel and buttons are drawn in the order of
    # their depth with the texts, so that the panel covers the menu's labels behind it.
    for name, picture, width, height in (("question_panel", "dialog", 640, 300), ("question_button", "button", 260, 48)):
        material("/menu/" + name, "hud/%s.tga" % picture, render_state="ALPHA_BLEND")
        obj("/menu/%s.kvo" % name, kvo_quad("/menu/" + name, width, height))
    # The map's "Menu" button stands in the top right corner, where Escape puts the pointer:
    # narrow enough to stay inside the window.
    obj("/menu/button_small.kvo", kvo_quad("/hud/button", 160, 48))
    crown = Picture(32, 32, CLEAR)
    crown.rect(6, 12, 26, 26, GOLD)
    for x in (6, 14, 22):
        crown.rect(x, 6, x + 4, 12, GOLD)
    castle.save_picture("menu/crown.tga", crown)
    material("/menu/crown", "menu/crown.tga")
    obj("/menu/crown.kvo", kvo_quad("/menu/crown", 28, 28))
    halberd = Picture(32, 32, CLEAR)
    halberd.rect(14, 2, 18, 30, (90, 60, 30, 255))
    halberd.rect(8, 2, 24, 10, (200, 200, 210, 255))
    castle.save_picture("menu/halberd.tga", halberd)
    material("/menu/halberd", "menu/halberd.tga")
    obj("/menu/halberd.kvo", kvo_quad("/menu/halberd", 32, 32))
    # A player's field shows one of three looks by its v offset: plain at 0, lit at 0.25 and
    # chosen at 0.5 (a gold frame), each filling its quarter of the sheet.
    fields = Picture(64, 256, CLEAR)
    for top, fill, frame, width in ((0, (150, 60, 40), (90, 30, 20), 3), (64, (185, 85, 50), GOLD[:3], 3),
                                    (128, (150, 60, 40), GOLD[:3], 6)):
        fields.rect(0, top, 64, top + 64, frame + (255,))
        fields.rect(width, top + width, 64 - width, top + 64 - width, fill + (255,))
    castle.save_picture("menu/profile_field.tga", fields)
    material("/menu/profile_field", "menu/profile_field.tga")
    # Wide enough for the longest caption, "(create a new profile)".
    obj("/menu/profile_field.kvo", kvo_quad("/menu/profile_field", 320, 48, 1.0, 0.25))
    # The Sir and Lady boxes, empty and ticked.
    for name, ticked in (("checkbox", False), ("checkbox_checked", True)):
        box = Picture(32, 32, CLEAR)
        for edge in ((2, 2, 30, 5), (2, 27, 30, 30), (2, 2, 5, 30), (27, 2, 30, 30)):
            box.rect(*edge, GOLD)
        if ticked:
            box.rect(9, 9, 23, 23, GOLD)
        castle.save_picture("menu/%s.tga" % name, box)
        material("/menu/" + name, "menu/%s.tga" % name)
        obj("/menu/%s.kvo" % name, kvo_quad("/menu/" + name, 32, 32))
    # The full-screen check box: a button with an empty box (v 0) and, lit, with a gold frame and
    # a ticked box (v 0.375, the offset its script sets while the window is full screen or the
    # button is chosen).
    check = Picture(256, 256, CLEAR)
    for top, frame_colour, ticked in ((0, (90, 30, 20, 255), False), (96, GOLD, True)):
        check.rect(0, top, 256, top + 96, frame_colour)
        check.rect(6, top + 6, 250, top + 90, (150, 60, 40, 255))
        # Texels are half as high on the screen as wide: the box is twice as many rows high.
        check.rect(210, top + 22, 236, top + 74, GOLD)
        check.rect(213, top + 28, 233, top + 68, (150, 60, 40, 255))
        if ticked:
            check.rect(218, top + 38, 228, top + 58, GOLD)
    castle.save_picture("menu/fullscreen.tga", check)
    material("/menu/fullscreen", "menu/fullscreen.tga")
    obj("/menu/fullscreen.kvo", kvo_quad("/menu/fullscreen", 260, 48, 1.0, 0.375))
    # The territory buttons' own objects only give the menu a place to point at: clear.
    castle.save_picture("menu/clear.tga", Picture(8, 8, CLEAR))
    material("/menu/clear", "menu/clear.tga")
    obj("/menu/hotspot.kvo", kvo_quad("/menu/clear", 32, 32))
    flag = Picture(32, 32, CLEAR)
    flag.rect(6, 2, 9, 30, (90, 60, 30, 255))
    flag.rect(9, 4, 28, 16, (200, 40, 40, 255))
    castle.save_picture("menu/conquered.tga", flag)
    material("/menu/conquered", "menu/conquered.tga")
    obj("/menu/conquered.kvo", kvo_quad("/menu/conquered", 32, 32))

    t = '<?xml version="1.0"?>\n<level version="0.1">\n\t<instances>\n'
    t += instance("backdrop", "/menu", "backdrop.kvo", 512, 384, 99)
    t += instance("map_background", "/menu", "map.kvo", 512, 256, 98, group="map")
    anchors = [(180, 140), (335, 279), (90, 483), (276, 443), (540, 461), (368, 682), (565, 711), (720, 558),
               (654, 353), (819, 450), (894, 242), (496, 171)]
    castles = [1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 1]
    for i, points in enumerate(outlines):
        cx = sum(p[0] for p in points) / len(points)
        cy = sum(p[1] for p in points) / len(points)
        # The territory's name above its halberd, clear of the crowns below it.
        t += text_frame("map_name%d" % i, cx, cy + 30, 10, 0.75)
        t += instance("territoryButton%d" % i, "/menu", "hotspot.kvo", cx, cy, 60, group="map")
        t += instance("map_territory%d_0" % i, "/menu", "conquered.kvo", cx, cy, 50, group="map")
        t += instance("map_halberd%d_0" % i, "/menu", "halberd.kvo", cx + 20, cy, 50, group="map")
        for c in range(castles[i]):
            t += instance("map_crown%d_%d" % (i, c), "/menu", "crown.kvo", cx - 30 + c * 30, cy - 28, 50, group="map")
            t += instance("map_crownPerfect%d_%d" % (i, c), "/menu", "crown.kvo", cx - 30 + c * 30, cy - 28, 50,
                          group="map")
    # A label's frame marks the middle of its text: a button's caption stands at its middle.
    main_items = ["menu_newGame", "menu_options", "menu_highScores", "menu_profiles", "menu_quit"]
    for i, name in enumerate(main_items):
        kvo = "new_game.kvo" if name == "menu_newGame" else "button.kvo"
        t += instance(name, "/menu", kvo, 512, 470 - i * 70, 20, group="main_menu")
        t += text_frame(name + "_text", 512, 470 - i * 70, 10, 1.2)
    t += text_frame("main_title", 512, 650, 10, 2.2)
    t += text_frame("main_greeting", 512, 570, 10, 1.2)
    for i in range(7):
        t += instance("profile_field_%d" % i, "/menu", "profile_field.kvo", 512, 560 - i * 56, 20, group="profiles")
        t += text_frame("profile_text_%d" % i, 512, 560 - i * 56, 10, 0.85)
    for name in ("genderSir", "genderLady", "genderSir_checked", "genderLady_checked"):
        x = 380 if "Sir" in name else 640
        t += instance(name, "/menu", "checkbox_checked.kvo" if "checked" in name else "checkbox.kvo", x, 140,
                      20 if "checked" not in name else 19, group="profiles")
    t += text_frame("profile_text_sir", 420, 140, 10, 1.0)
    t += text_frame("profile_text_lady", 680, 140, 10, 1.0)
    t += instance("profilesBack", "/menu", "button.kvo", 512, 70, 20, group="profiles")
    t += text_frame("profilesBack_text", 512, 70, 10, 1.0)
    t += text_frame("profiles_title", 512, 660, 10, 1.8)
    t += text_frame("settings_title", 512, 500, 10, 1.8)
    t += instance("settingsBack", "/menu", "button.kvo", 512, 360, 20, group="profile_settings")
    t += text_frame("settingsBack_text", 512, 360, 10, 1.0)
    for i, name in enumerate(["options_music_down", "options_music_up", "options_sound_down", "options_sound_up",
                              "fullscreen", "optionsBack"]):
        kvo = "fullscreen.kvo" if name == "fullscreen" else "button.kvo"
        t += instance(name, "/menu", kvo, 512, 560 - i * 70, 20, group="options")
        # The full-screen caption leaves room for its box at the button's right end.
        t += text_frame(name + "_text", 490 if name == "fullscreen" else 512, 560 - i * 70, 10, 1.0)
    t += text_frame("options_title", 512, 660, 10, 1.8)
    t += text_frame("options_values", 512, 620, 10, 1.0)
    for i in range(8):
        t += text_frame("high_score_%d" % i, 512, 560 - i * 40, 10, 1.0)
    t += instance("highScoresBack", "/menu", "button.kvo", 512, 120, 20, group="high_scores")
    t += text_frame("highScoresBack_text", 512, 120, 10, 1.0)
    t += text_frame("high_scores_title", 512, 660, 10, 1.8)
    # The tutorial question comes over the main menu: its panel hides the menu's buttons and
    # labels, its own lie in front of the panel.
    t += instance("tutorialPanel", "/menu", "question_panel.kvo", 512, 400, 9, group="messageBoxSelectTutorial")
    for i in range(3):
        t += instance("tutorialChoice%d" % i, "/menu", "question_button.kvo", 512, 440 - i * 70, 8,
                      group="messageBoxSelectTutorial")
        t += text_frame("tutorialChoice%d_text" % i, 512, 440 - i * 70, 7, 1.0)
    # The question's size leaves a margin inside the panel's frame on either side.
    t += text_frame("tutorial_question", 512, 510, 7, 1.0)
    for i in range(15):
        t += text_frame("final_win_%d" % i, 512, 368 - i * 45, 10, 1.0)
    # Narrow enough to stay inside the window. Its caption is drawn into its picture: the page's
    # labels are its fifteen lines of congratulations and credits, no more.
    t += instance("finalWinBack", "/menu/words", castle.worded("menu/words/finalWinBack", "To the map", 160, 48,
                                                               (150, 60, 40, 255), size=20, sheet_name="menu"),
                  900, 60, 20, group="final_win")
    t += instance("mapBack", "/menu", "button_small.kvo", 937, 740, 20, group="map")
    t += text_frame("mapBack_text", 937, 740, 10, 0.8)
    t += "\t</instances>\n</level>\n"
    write("levels/menu.kvl", t)

    # Every move onto a button sounds "menu_move" and every choice "menu_select" (the functions
    # and sequences of MENU_SCRIPT and of the pages); buttons with scripts of their own light
    # themselves on "select".
    hover = 'onMouseEnter="runFunction(\'hoverSelect\')" onMouseLeave="unselect()"'
    # Plain buttons light their caption while the pointer or the keyboard is on them.
    lit = 'onMouseEnter="runFunction(\'hoverLit\')" onMouseLeave="setColor(1, 1, 1)"'

    def choice(function):
        return 'onClick="runFunction(\'%s\')"' % function

    def script(functions):
        return "\t<script>\n" + "".join("\t\tfunction %s() { playSound('menu_select'); %s }\n" % f
                                         for f in functions) + "\t</script>\n"
    pages = {}
    pages["main_menu"] = (
        '<page id="main_menu" groupName="main_menu" source="levels/menu.kvl" script="brastelMenuMainMenuPageScript">\n'
        '\t<label font="BASKVILL" object="main_title" align="middle" colorR="1" colorG="0.85" colorB="0.3">Castles of the Realm</label>\n'
        '\t<label font="BASKVILL" object="main_greeting" align="middle">Welcome, %s$(gender) %s$(playername)</label>\n'
        '\t<item id="button_new_game" object="menu_newGame" initItem="" script="brastelMenuNewGameButtonScript" ' + hover + ' ' + choice("newGame") + '>\n'
        '\t\t<label font="Tahomabd" object="menu_newGame_text" align="middle">Play</label>\n\t</item>\n'
        '\t<item id="main_options" object="menu_options" ' + lit + ' ' + choice("toOptions") + '>\n'
        '\t\t<label font="Tahomabd" object="menu_options_text" align="middle">Options</label>\n\t</item>\n'
        '\t<item id="main_high_scores" object="menu_highScores" ' + lit + ' ' + choice("toHighScores") + '>\n'
        '\t\t<label font="Tahomabd" object="menu_highScores_text" align="middle">High scores</label>\n\t</item>\n'
        '\t<item id="main_profiles" object="menu_profiles" ' + lit + ' ' + choice("toProfiles") + '>\n'
        '\t\t<label font="Tahomabd" object="menu_profiles_text" align="middle">Players</label>\n\t</item>\n'
        '\t<item id="main_quit" object="menu_quit" backItem="" ' + lit + ' onClick="runSequence(\'quit\')">\n'
        '\t\t<label font="Tahomabd" object="menu_quit_text" align="middle">Quit</label>\n\t</item>\n'
        + script([("newGame", "onClick();"), ("toOptions", "setPage('options');"),
                  ("toHighScores", "setPage('high_scores');"), ("toProfiles", "setPage('profiles');")]) +
        '</page>\n')
    fields = "".join(
        '\t<label font="Tahomabd" object="profile_text_%d" align="middle">%%s$(profileName%d)</label>\n' % (i, i)
        for i in range(7))
    fields += "".join(
        '\t<item id="profile_field_%d" object="profile_field_%d" script="brastelMenuProfileFieldScript"%s '
        'onMouseEnter="playSound(\'menu_move\')" %s onKey="handleKeyEvent()" />\n'
        % (i, i, ' initItem=""' if i == 0 else "", choice("pickProfile%d" % i)) for i in range(7))
    pages["profiles"] = (
        '<page id="profiles" groupName="profiles" source="levels/menu.kvl" script="brastelMenuProfilePageScript">\n'
        + fields +
        '\t<label id="profile_text_sir" font="Tahomabd" object="profile_text_sir" align="left">Sir</label>\n'
        '\t<label id="profile_text_lady" font="Tahomabd" object="profile_text_lady" align="left">Lady</label>\n'
        '\t<label font="BASKVILL" object="profiles_title" align="middle" colorR="1" colorG="0.85" colorB="0.3">Players</label>\n'
        '\t<item id="profiles_sir" object="genderSir" script="brastelMenuGenderCheckboxScript" ' + choice("pickSir") + ' />\n'
        '\t<item id="profiles_lady" object="genderLady" script="brastelMenuGenderCheckboxScript" ' + choice("pickLady") + ' />\n'
        '\t<item id="profiles_ok" object="profilesBack" backItem="" ' + lit + ' ' + choice("profilesOK") + '>\n'
        '\t\t<label font="Tahomabd" object="profilesBack_text" align="middle">OK</label>\n\t</item>\n'
        + script([("pickProfile%d" % i, "selectProfile(%d);" % i) for i in range(7)] +
                 [("pickSir", "setGender(0);"), ("pickLady", "setGender(1);"), ("profilesOK", "onProfilesOK();")]) +
        '</page>\n')
    pages["profile_settings"] = (
        '<page id="profile_settings" groupName="profile_settings" source="levels/menu.kvl" script="brastelMenuProfileSettingsPageScript">\n'
        '\t<label font="BASKVILL" object="settings_title" align="middle" colorR="1" colorG="0.85" colorB="0.3">Player chosen</label>\n'
        '\t<item id="settings_back" object="settingsBack" initItem="" backItem="" ' + lit + ' ' + choice("toMainMenu") + '>\n'
        '\t\t<label font="Tahomabd" object="settingsBack_text" align="middle">To the main menu</label>\n\t</item>\n'
        '</page>\n')
    options = [("options_music_down", "musicDown", "modifyMusicVol(-10);", "Music -"),
               ("options_music_up", "musicUp", "modifyMusicVol(10);", "Music +"),
               ("options_sound_down", "soundDown", "modifySoundVol(-10);", "Sound -"),
               ("options_sound_up", "soundUp", "modifySoundVol(10);", "Sound +")]
    items = "".join(('\t<item id="%s" object="%s"%s ' + lit + ' %s>\n\t\t<label font="Tahomabd" object="%s_text" align="middle">%s</label>\n\t</item>\n')
                    % (n, n, ' initItem=""' if i == 0 else "", choice(function), n, caption)
                    for i, (n, function, _, caption) in enumerate(options))
    pages["options"] = (
        '<page id="options" groupName="options" source="levels/menu.kvl" script="brastelMenuOptionsPageScript">\n'
        '\t<label font="BASKVILL" object="options_title" align="middle" colorR="1" colorG="0.85" colorB="0.3">Options</label>\n'
        '\t<label font="Tahomabd" object="options_values" align="middle">Music %d$(musicVol)   Sound %d$(soundVol)</label>\n'
        + items +
        '\t<item id="fullscreenOnOff" object="fullscreen" script="brastelMenuFullScreenButtonScript" ' + hover +
        ' ' + choice("switchFullScreen") + '>\n'
        '\t\t<label font="Tahomabd" object="fullscreen_text" align="middle">Full screen</label>\n\t</item>\n'
        '\t<item id="options_back" object="optionsBack" backItem="" ' + lit + ' ' + choice("leaveOptions") + '>\n'
        '\t\t<label font="Tahomabd" object="optionsBack_text" align="middle">Back</label>\n\t</item>\n'
        # After the switch the box shows the new setting at once, under the pointer too.
        + script([(function, call) for _, function, call, _ in options] +
                 [("switchFullScreen", "fullscreenOnOff(); applyAndSaveOptionsChanges(); unselect();"),
                  ("leaveOptions", "applyAndSaveOptionsChanges(); setPage('main_menu');")]) +
        '</page>\n')
    rows = "".join('\t<label font="Tahomabd" object="high_score_%d" align="middle">%%s$(highScore%dName)  %%d$(highScore%dScore)</label>\n' % (i, i, i)
                   for i in range(8))
    pages["high_scores"] = (
        '<page id="high_scores" groupName="high_scores" source="levels/menu.kvl" script="brastelMenuHighScoresPageScript">\n'
        '\t<label font="BASKVILL" object="high_scores_title" align="middle" colorR="1" colorG="0.85" colorB="0.3">High scores</label>\n'
        + rows +
        '\t<item id="high_scores_back" object="highScoresBack" initItem="" backItem="" ' + lit + ' ' + choice("toMainMenu") + '>\n'
        '\t\t<label font="Tahomabd" object="highScoresBack_text" align="middle">Back</label>\n\t</item>\n'
        '</page>\n')
    pages["messageBoxSelectTutorial"] = (
        '<page id="messageBoxSelectTutorial" groupName="messageBoxSelectTutorial" source="levels/menu.kvl" script="brastelMenuMsgBoxSelectTutorialScript">\n'
        '\t<label font="BASKVILL" object="tutorial_question" align="middle" colorR="0.47" colorG="0.16" colorB="0.08">Would you like to play the tutorial?</label>\n'
        '\t<item id="tutorial_yes" object="tutorialChoice0" initItem="" ' + lit + ' onClick="runFunction(\'playTutorial\')">\n'
        '\t\t<label font="Tahomabd" object="tutorialChoice0_text" align="middle">Yes</label>\n\t</item>\n'
        '\t<item id="tutorial_no" object="tutorialChoice1" ' + lit + ' ' + choice("skipTutorial") + '>\n'
        '\t\t<label font="Tahomabd" object="tutorialChoice1_text" align="middle">No, to the map</label>\n\t</item>\n'
        '\t<item id="tutorial_back" object="tutorialChoice2" backItem="" ' + lit + ' ' + choice("toMainMenu") + '>\n'
        '\t\t<label font="Tahomabd" object="tutorialChoice2_text" align="middle">Back</label>\n\t</item>\n'
        '\t<script>\n'
        # The sequence that starts the tutorial's level sounds the choice itself.
        '\t\tfunction playTutorial() { setTutorial(); runSequence(\'startTerritory\'); }\n'
        '\t\tfunction skipTutorial() { playSound(\'menu_select\'); setTutorialCompleted(); runSequence(\'goToMapSeq\'); }\n'
        '\t</script>\n'
        '</page>\n')
    # The territories' arrows sound "menu_move" from their script; Enter and a click start the
    # castle through "startTerritory", which sounds the choice.
    buttons = "".join(
        '\t<item id="territory%d" object="territoryButton%d" script="brastelTerritoryButtonScript"%s onClick="runSequence(\'startTerritory\')" onKey="handleKeyEvent()" />\n'
        % (i, i, ' initItem=""' if i == 0 else "") for i in range(12))
    names = "".join('\t<label font="BASKVILL" object="map_name%d" align="middle" colorR="0.27" colorG="0.16" '
                    'colorB="0.06">%s</label>\n' % (i, name) for i, name in enumerate(TERRITORY_NAMES))
    pages["map"] = (
        '<page id="map" groupName="map" source="levels/menu.kvl" script="brastelMapPageScript">\n'
        + names + buttons +
        '\t<item id="map_back" object="mapBack" backItem="" ' + lit + ' ' + choice("toMainMenu") + ' onKey="backButtonOnKey()">\n'
        '\t\t<label font="Tahomabd" object="mapBack_text" align="middle">Menu</label>\n\t</item>\n'
        '</page>\n')
    lines = ["Congratulations,", "%s$(gender) %s$(profileName)!", "The whole realm is yours.",
             "Castles of the Realm", "", "Made with the Kovrane engine", "", "Levels and pictures",
             "drawn by a script", "", "Fonts: DejaVu", "", "Thank you for playing", "", "The End"]
    labels = "".join('\t<label font="BASKVILL" object="final_win_%d" align="middle">%s</label>\n' % (i, text)
                     for i, text in enumerate(lines))
    pages["final_win"] = (
        '<page id="final_win" groupName="final_win" source="levels/menu.kvl" script="brastelMenuFinalWinPageScript">\n'
        + labels +
        '\t<item id="final_win_back" object="finalWinBack" initItem="" backItem="" onClick="runFunction(\'toMap\')" />\n'
        '</page>\n')
    for name, text in pages.items():
        write("menus/%s.xml" % name, text)
    texts = []
    for text in pages.values():
        for label in re.findall(r">([^<>]+)</label>", text):
            if label not in texts and label not in LANGUAGE:
                texts.append(label)
    write("language.lang", LANGUAGE + "".join("%s\t%s\n" % (label, label) for label in texts))
    write("menu.xml", "<menu>\n" + "".join('\t<page source="menus/%s.xml" />\n' % name for name in pages) + MENU_SCRIPT +
          "</menu>\n")


MENU_SCRIPT = """	<script>
		sequence initMainMenu() { initMenu(); waitFrame(1); setPage('main_menu'); }
		sequence goToMapSeq() { setPage('map'); }
		sequence startTerritory() { playSound('menu_select'); killMenu(); initGame(); waitFrame(1); unpauseGame(); }
		sequence retryAndContinue() { killGame(); initGame(); waitFrame(1); unpauseGame(); }
		sequence backToMapFromGame() { killGame(); initMenu(); waitFrame(1); setPage('map'); }
		sequence backToMenuFromGame() { killGame(); initMenu(); waitFrame(1); setPage('main_menu'); }
		sequence showFinalWin() { killGame(); initMenu(); waitFrame(1); setPage('final_win'); }
		sequence quit() { playSound('menu_select'); exit(); }
		function hoverLit() { setColor(1, 0.85, 0.3); playSound('menu_move'); }
		function hoverSelect() { select(); playSound('menu_move'); }
		function toMainMenu() { playSound('menu_select'); setPage('main_menu'); }
		function toMap() { playSound('menu_select'); setPage('map'); }
	</script>
"""

LANGUAGE = """__LANG__\teng
Sir\tSir
Lady\tLady
points\tpoints
Level score:\tLevel score:
Perfect Bonus:\tPerfect bonus:
Time bonus:\tTime bonus:
Best Combo:\tBest combo:
Largest capture:\tLargest capture:
Dragons captured:\tDragons captured:
Powerups captured:\tPower-ups captured:
Triggers captured:\tTriggers captured:
Turrets destroyed:\tTowers destroyed:
(create a new profile)\t(create a new profile)
Anonymous\tAnonymous
"""

FONTS = {"BASKVILL": "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
         "Tahomabd": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}


def fonts(fontgen):
    for name, path in FONTS.items():
        subprocess.run([fontgen, path, "48", "ascii", ROOT, name], check=True)


def main():
    write("shaders/simple.shader", SPRITE_SHADER)
    write("shaders/cursor.shader", SPRITE_SHADER)
    write("shaders/flat.shader", castle.FLAT_SHADER)
    material("line", shader="flat", diffuse=(1.0, 0.95, 0.6), comment="The level edge.")
    material("line_capture", shader="flat", diffuse=(1, 0.15, 0.1), comment="The player's capture line.")
    game_objects()
    # The castles hold only monsters whose notes the player has read on every way over the map
    # there: the first castle's notes introduce towers and the green dragon, territory 4's the
    # bone dragon, 5's the blood bat, 8's the ancient tower, 7's or 8's the black dragon, and
    # 12's Letsarb (the catapult has no note).
    # Territory 1: one castle right of the middle, a tower on either side of the line up from the
    # start, and a green dragon over the castle's side.
    level("level01_1", [(700, 420, 860, 540)], 0, (512, AREA_MIN[1]), dragons=[(820, 640)],
          actors=[("tower0", "tower.kvo", 260, 560, None), ("tower1", "tower.kvo", 640, 280, None)])
    level("level02_1", [(150, 300, 290, 400), (640, 560, 780, 660)], 1, (AREA_MIN[0], 440), dragons=[(560, 420)])
    # Territory 3: towers, a catapult with its trigger and a green dragon.
    level("level03_1", [(460, 560, 600, 660)], 2, (AREA_MIN[0], 250), actors=[
        ("tower0", "tower.kvo", 300, 600, None), ("tower1", "tower.kvo", 800, 300, None),
        ("tower2", "tower.kvo", 750, 620, None), ("catapult0", "catapult.kvo", 200, 300, None),
        ("trigger0", "trigger.kvo", 120, 220, "triggers"), ("dragon_green0", "dragon_green.kvo", 500, 400, None)])
    # Territory 4, whose castle introduces the bone dragon.
    level("level04_1", [(460, 560, 600, 660)], 3, (AREA_MIN[0], 250),
          actors=[("dragon_bone0", "dragon_bone.kvo", 600, 400, None), ("tower0", "tower.kvo", 250, 450, None)])
    later_levels()
    # The tutorial: one fort in the field its first step opens; the catapult and its trigger wait
    # under the cover of the right part, which its fourth part opens with the tower: the trigger
    # lies inside the box its blinking path draws.
    level("tutorial", [(300, 420, 370, 480)], 4, (AREA_MIN[0], 438), actors=[
        ("catapult0", "catapult.kvo", 880, 330, None), ("trigger0", "trigger.kvo", 690, 428, "triggers")])
    hud_level()
    castle.save_words()
    menu()
    castle.save_words("menu")
    write("ini/config/player.ini", "// The knight: four walking frames; the death animation 4 x 4 frames.\n"
          "animationFramesX = 4\nanimationFramesY = 1\nanimationFps = 10\n"
          "deathAnimationFramesX = 4\ndeathAnimationFramesY = 4\ndeathAnimationFps = 20\n")
    write("ini/config/powerup.ini", "powerupFrames = 13\npowerupAnimationFps = 13\npowerupPopTime = 12\nradius = 14\n")
    write("ini/config/dragon_green.ini", "// The green dragon: speed in pixels a second at the hardest level.\n"
          "speed = 120\nradius = 19\nanimationFramesX = 4\nanimationFramesY = 1\nanimationFps = 8\n"
          "rotationSpeed = 0\n")
    write("ini/config/tower.ini", "// Towers: contact and capture radius, the explosion's sheet and rate.\n"
          "radius = 19\nturretExplosionFps = 25\nturretExplosionFramesX = 4\nturretExplosionFramesY = 4\n")
    write("ini/config/dragon_black.ini", "// The black dragon: speed in pixels a second at the hardest level.\n"
          "speed = 90\nradius = 19\nanimationFramesX = 4\nanimationFramesY = 1\nanimationFps = 8\n"
          "rotationSpeed = 0.4\nfireballAnimationFramesX = 4\nfireballAnimationFramesY = 1\nfireballAnimationFps = 12\n")
    write("ini/config/bloodBat.ini", "// The blood bat: speed along the border in pixels a second at the hardest level.\n"
          "speed = 80\nradius = 16\nanimationFramesX = 2\nanimationFramesY = 1\nanimationFps = 10\n")
    write("ini/config/letsarb.ini", "// Letsarb: speed in pixels a second at the hardest level; an egg every eggLayTime s.\n"
          "speed = 70\nradius = 22\nanimationFramesX = 4\nanimationFramesY = 1\nanimationFps = 8\n"
          "rotationSpeed = 0.3\neggLayTime = 22\neggFrames = 10\neggAnimationFps = 16\n")
    write("ini/config/dragon_bone.ini", "// The bone dragon: speed in pixels a second at the hardest level.\n"
          "speed = 100\nradius = 19\nanimationFramesX = 4\nanimationFramesY = 1\nanimationFps = 8\n"
          "rotationSpeed = 0.5\n")
    write("ini/options.ini", "// The first castle game's options: vertical sync keeps the frame rate at the screen's.\n"
          "verticalSync = 1\n")


if __name__ == "__main__":
    main()
    if len(sys.argv) > 1:
        fonts(sys.argv[1])
    # The game's sounds and music.
    subprocess.run([sys.executable, os.path.join(TOOLS, "make-sounds.py"), "brastel"], check=True)
