#!/usr/bin/env python3
"""Writes the sample content of the third castle game under data/brastel3: two levels with their
2048 x 1024 pictures and flash masks, the player, its cursor, the bullet, the sparkles, giants,
dragons, towers and catapults with their settings, materials and shaders. Everything is simple
geometry and pictures drawn here (the picture, object and material writers are the second castle
game's, the sprite and background shaders the first one's). Run it again after changing it:

    python3 tools/brastel3-content.py"""

import importlib.util
import os
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))


def load(name, file_name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(TOOLS, file_name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


first = load("castle1", "brastel-content.py")
castle = first.castle
castle.ROOT = os.path.join(TOOLS, "..", "data", "brastel3")
Picture, write, material, obj, kvo_quad = castle.Picture, castle.write, castle.material, castle.obj, castle.kvo_quad
instance, locator = castle.instance, castle.locator

WIDTH, HEIGHT = 1280, 800
TEXTURE_WIDTH, TEXTURE_HEIGHT = 2048, 1024
AREA_MIN, AREA_MAX = (138, 21), (1261, 780)
CASTLE_ALPHA, FIELD_ALPHA, FRAME_ALPHA = 0xFF, 0x80, 0xFD

GRASS = (96, 150, 70)
GRASS_DARK = (80, 132, 58)
STONE = (170, 164, 154)
STONE_DARK = (116, 110, 104)
ROOF = (40, 70, 170)
FRAME = (60, 44, 70)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def rgba(colour, alpha):
    return (colour[0], colour[1], colour[2], alpha)


def level_pictures(castles, seed):
    """The level's picture (texture row = 800 - y) over the 1280 x 800 window: grass checks over
    the field, castles of stone, a dark frame round it; and the gold mask of the castle pixels."""
    picture = Picture(TEXTURE_WIDTH, TEXTURE_HEIGHT, rgba(FRAME, FRAME_ALPHA))
    mask = Picture(TEXTURE_WIDTH, TEXTURE_HEIGHT, CLEAR)
    field_light = rgba(GRASS, FIELD_ALPHA)
    field_dark = rgba(GRASS_DARK, FIELD_ALPHA)
    for y in range(AREA_MIN[1], AREA_MAX[1]):
        row = HEIGHT - y
        start = row * TEXTURE_WIDTH
        for x in range(AREA_MIN[0], AREA_MAX[0]):
            picture.pixels[start + x] = field_dark if (x // 20 + y // 20 + seed) % 2 else field_light
    for (x0, y0, x1, y1) in castles:
        for y in range(y0, y1):
            row = HEIGHT - y
            for x in range(x0, x1):
                tower = x < x0 + 24 or x >= x1 - 24
                top = y >= y1 - 14
                colour = ROOF if tower and top else (STONE_DARK if tower or (x - x0) % 28 < 3 else STONE)
                picture.pixels[row * TEXTURE_WIDTH + x] = rgba(colour, CASTLE_ALPHA)
                mask.pixels[row * TEXTURE_WIDTH + x] = (250, 210, 60, 200)
    return picture, mask


def sheet(frame_w, frame_h, columns, rows, tex_w, tex_h, draw):
    picture = Picture(tex_w, tex_h, CLEAR)
    for row in range(rows):
        for column in range(columns):
            draw(picture, column * frame_w, row * frame_h, column, row)
    return picture


def animation_ini(comment, names, frame, frames_x, fps, extra):
    """The monster's settings and its animations, one 4-frame row each, in the order given."""
    text = "// %s\n%s" % (comment, extra)
    text += "nAnimations = %d\n" % len(names)
    for i, name in enumerate(names):
        text += ("animation%d_name = %s\nanimation%d_top = %d\nanimation%d_left = 0\nanimation%d_framesX = %d\n"
                 "animation%d_framesY = 1\nanimation%d_fps = %d\n" % (i, name, i, i * frame, i, i, frames_x, i, i, fps))
    return text


COMPASS = ["N", "NE", "E", "SE", "S", "SW", "W", "NW"]


def game_objects():
    # The player: five walking frames of a red knight seen from above, on a 256 x 256 sheet.
    def draw_player(p, x, y, column, row):
        p.disc(x + 16, y + 16, 12, (200, 50, 40, 255))
        p.disc(x + 16, y + 16, 6, (230, 210, 170, 255))
        p.rect(x + 14, y + 2 + column, x + 18, y + 8 + column, (220, 220, 230, 255))
    castle.save_picture("game/player.tga", sheet(32, 32, 5, 1, 256, 256, draw_player))
    material("/game/player", "game/player.tga")
    obj("/game/player.kvo", kvo_quad("/game/player", 32, 32, 0.125, 0.125, script="brastel3PlayerControlScript"))

    marker = Picture(32, 32, CLEAR)
    marker.ring(16, 16, 12, 3, WHITE)
    castle.save_picture("game/playerCursor.tga", marker)
    material("/game/playerCursor", "game/playerCursor.tga")
    obj("/game/playerCursor.kvo", kvo_quad("/game/playerCursor", 24, 24))

    cursor = Picture(32, 32, CLEAR)
    for i in range(20):
        cursor.rect(2, 2 + i, 2 + max(1, 20 - i), 3 + i, WHITE)
    castle.save_picture("Common/cursor.tga", cursor)
    material("cursor", "Common/cursor.tga", comment="The mouse pointer.")

    bullet = Picture(16, 16, CLEAR)
    bullet.disc(8, 8, 6, (40, 30, 30, 255))
    bullet.disc(7, 7, 2, (200, 200, 200, 255))
    castle.save_picture("game/bullet.tga", bullet)
    material("/game/bullet", "game/bullet.tga")
    obj("/game/bullet.kvo", kvo_quad("/game/bullet", 12, 12))

    def draw_powder(p, x, y, column, row):
        p.disc(x + 8, y + 8, max(1, 7 - column), (255, 255 - row * 30, 120 + row * 20, 255 - column * 25))
    castle.save_picture("game/magicPowder.tga", sheet(16, 16, 8, 8, 128, 128, draw_powder))
    material("/game/magicPowder", "game/magicPowder.tga")
    obj("/game/magicPowder.kvo", kvo_quad("/game/magicPowder", 16, 16, 0.125, 0.125))

    # Giants: eight walks then eight attacks, four 48-pixel frames each, on a 256 x 1024 sheet.
    def draw_giant(p, x, y, column, row):
        attack = row >= 8
        p.disc(x + 24, y + 24, 16, (150, 110, 70, 255))
        p.disc(x + 24, y + 24, 8, (210, 170, 130, 255))
        reach = 6 + column * (5 if attack else 2)
        p.rect(x + 24 - 3, y + 24 - 16 - reach // 2, x + 24 + 3, y + 24 - 12, (90, 60, 40, 255))
    castle.save_picture("game/giant.tga", sheet(48, 48, 4, 16, 256, 1024, draw_giant))
    material("/game/giant", "game/giant.tga")
    obj("/game/giant.kvo", kvo_quad("/game/giant", 48, 48, 48 / 256, 48 / 1024, script="brastel3GiantScript"))
    names = ["walk_" + c for c in COMPASS] + ["attack_" + c for c in COMPASS]
    write("ini/monster/giant.ini", animation_ini(
        "The giant: speed in pixels a second, edge distance, seconds between turns and attacks.",
        names, 48, 4, 8, "speed = 75\nradius = 19\ndirChangeTimeMin = 2\ndirChangeTimeMax = 4\n"
        "attackTimeIntervalMin = 10\nattackTimeIntervalMax = 20\n"))

    # Dragons: eight flight animations of four wing beats.
    def draw_dragon(p, x, y, column, row):
        p.disc(x + 24, y + 24, 10, (40, 150, 50, 255))
        wing = 6 + column * 3
        p.rect(x + 24 - wing - 8, y + 20, x + 16, y + 26, (30, 110, 40, 255))
        p.rect(x + 32, y + 20, x + 32 + wing + 8 - 16, y + 26, (30, 110, 40, 255))
        p.disc(x + 24, y + 10, 5, (60, 180, 70, 255))
    castle.save_picture("game/dragon.tga", sheet(48, 48, 4, 8, 256, 512, draw_dragon))
    material("/game/dragon", "game/dragon.tga")
    obj("/game/dragon.kvo", kvo_quad("/game/dragon", 48, 48, 48 / 256, 48 / 512, script="brastel3DragonScript"))
    write("ini/monster/green_dragon.ini", animation_ini(
        "The dragon: speed in pixels a second, edge distance, and whether it homes in on a capturing player.",
        ["fly_" + c for c in COMPASS], 48, 4, 10, "speed = 130\nradius = 19\nhomingEnabled = 1\n"))

    tower = Picture(32, 32, CLEAR)
    tower.disc(16, 16, 14, (110, 104, 98, 255))
    tower.disc(16, 16, 8, (160, 60, 40, 255))
    castle.save_picture("game/tower.tga", tower)
    material("/game/tower", "game/tower.tga")
    obj("/game/tower.kvo", kvo_quad("/game/tower", 32, 32, script="brastel3TowerScript"))
    write("ini/monster/tower.ini", "// The tower.\nradius = 16\n")

    # The catapult: ready on the left half of its sheet, fired on the right.
    def draw_catapult(p, x, y, column, row):
        p.rect(x + 6, y + 10, x + 26, y + 22, (120, 80, 40, 255))
        arm = (200, 160, 90, 255)
        if column == 0:
            p.rect(x + 14, y + 2, x + 18, y + 16, arm)
        else:
            p.rect(x + 14, y + 14, x + 30, y + 18, arm)
    castle.save_picture("game/catapult.tga", sheet(32, 32, 2, 1, 64, 32, draw_catapult))
    material("/game/catapult", "game/catapult.tga")
    obj("/game/catapult.kvo", kvo_quad("/game/catapult", 32, 32, 0.5, 1.0, script="brastel3CatapultScript"))

    # The level picture, its flash mask and the white flash fill the 2048 x 1024 texture from
    # the window's top-left corner.
    material("whiteFlash", comment="The capture flash; the game gives it its memory texture.")
    for name, material_name in (("background", "background"), ("background_mask", "background_mask"),
                                ("whiteFlash", "whiteFlash")):
        obj("/levels/%s.kvo" % name, kvo_quad(material_name, TEXTURE_WIDTH, TEXTURE_HEIGHT))


def level(name, castles, seed, player, actors=(), level_time=120):
    picture, mask = level_pictures(castles, seed)
    castle.save_picture("levels/%s.tga" % name, picture)
    castle.save_picture("levels/%s_mask.tga" % name, mask)
    material("/levels/%s" % name, "levels/%s.tga" % name, shader="background",
             comment="The castle's picture; its alpha marks castle and captured pixels.")
    material("/levels/%s_mask" % name, "levels/%s_mask.tga" % name, comment="The castle pixels' flash.")
    text = ('<?xml version="1.0"?>\n<level version="0.1">\n\t<properties>\n'
            '\t\t<property key="script" value="brastel3GameScript" />\n'
            '\t\t<property key="backgroundMaterial" value="/levels/%s" />\n'
            '\t\t<property key="levelTime" value="%d" />\n'
            '\t</properties>\n\t<instances>\n' % (name, level_time))
    centre = (TEXTURE_WIDTH / 2, HEIGHT - TEXTURE_HEIGHT / 2)
    # The lines lie at 85 + 60 (their object's depth plus their points'): the picture, its mask
    # (and the white flash) lie behind them.
    text += instance("background", "/levels", "background.kvo", centre[0], centre[1], 150)
    text += instance("background_mask", "/levels", "background_mask.kvo", centre[0], centre[1], 149)
    text += instance("whiteFlash", "/levels", "whiteFlash.kvo", centre[0], centre[1], 148)
    # The sparkles' picture: the rules make their hundred sparkles from it.
    text += instance("magicPowder", "/game", "magicPowder.kvo", 40, 400, 21)
    text += locator("player", player[0], player[1], 60)
    for i, (kind, x, y, z) in enumerate(actors):
        text += instance("%s%d" % (kind, i), "/game", "%s.kvo" % kind, x, y, z)
    text += "\t</instances>\n</level>\n"
    write("levels/%s.kvl" % name, text)


def main():
    write("shaders/simple.shader", first.SPRITE_SHADER)
    write("shaders/cursor.shader", first.SPRITE_SHADER)
    write("shaders/flat.shader", castle.FLAT_SHADER)
    write("shaders/background.shader", first.BACKGROUND_SHADER)
    material("line", shader="flat", diffuse=(1.0, 0.95, 0.6), comment="The level edge.")
    material("line_capture", shader="flat", diffuse=(1, 0.15, 0.1), comment="The player's capture line.")
    game_objects()
    write("ini/options.ini", "// The third castle game's options: vertical sync keeps the frame rate at the screen's.\n"
          "verticalSync = 1\n")
    # The first level: one castle right of the middle, a giant and a tower; the player starts on
    # the lower edge right of the middle.
    level("level0", [(900, 360, 1080, 500)], 0, (760, AREA_MIN[1]),
          actors=[("giant", 400, 560, 50), ("tower", 1000, 640, 40)])
    # The second: two castles, two giants, a homing dragon, two towers and a catapult.
    level("level1", [(250, 520, 400, 640), (860, 180, 1020, 300)], 1, (AREA_MIN[0], 400),
          actors=[("giant", 600, 400, 50), ("giant", 900, 600, 50), ("dragon", 500, 250, 39),
                  ("tower", 320, 300, 40), ("tower", 1150, 700, 40), ("catapult", 1150, 120, 40)], level_time=180)


if __name__ == "__main__":
    main()
    # The game's sounds and music.
    subprocess.run([sys.executable, os.path.join(TOOLS, "make-sounds.py"), "brastel3"], check=True)
