#!/usr/bin/env python3
"""Writes the level actors of the second castle game's sample content under data/brastel2: an
object (a flat quad with a generated sprite sheet) and a configuration file per actor, the path
graph of the patrol, and two sample castles that use them: "levels/green/02" (third territory)
with the green land's actors and "levels/dark/01" with the dark land's. brastel2-content.py runs
it at its end; it can also run alone:

    python3 tools/brastel2-actors.py"""

import importlib.util
import os

_spec = importlib.util.spec_from_file_location(
    "brastel2_content", os.path.join(os.path.dirname(os.path.abspath(__file__)), "brastel2-content.py"))
content = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(content)

Picture, sheet, kvo_quad, material, obj, write = (content.Picture, content.sheet, content.kvo_quad, content.material,
                                                  content.obj, content.write)
save_picture, instance, locator, graph_file = content.save_picture, content.instance, content.locator, content.graph_file
CLEAR, WHITE, GOLD, STONE, STONE_DARK = content.CLEAR, content.WHITE, content.GOLD, content.STONE, content.STONE_DARK


def sprite(path, texture, frame, columns, rows, tex, draw, script=None):
    """A sprite sheet of columns x rows frames of frame x frame texels on a tex x tex texture, its
    material named after the object, and the object: one frame shown at a time."""
    name = path[:-len(".kvo")]
    save_picture(texture, sheet(frame, frame, columns, rows, tex, tex, draw))
    material(name, texture)
    obj(path, kvo_quad(name, frame, frame, frame / tex, frame / tex, script=script))


def still(path, texture, size, draw):
    """A still picture of size x size texels and units, drawn by draw(picture), its material
    named after the object."""
    name = path[:-len(".kvo")]
    picture = Picture(size, size, CLEAR)
    draw(picture)
    save_picture(texture, picture)
    material(name, texture)
    obj(path, kvo_quad(name, size, size))


def body(colour, accent):
    """A round body with a lighter spot that walks round the rim from frame to frame."""
    def draw(p, x, y, column, row):
        r = 12
        p.disc(x + 16, y + 16, r, colour)
        spot = [(0, -7), (7, 0), (0, 7), (-7, 0)][(column + row) % 4]
        p.disc(x + 16 + spot[0], y + 16 + spot[1], 3, accent)
    return draw


def pulse(colour):
    """An expanding ring, one step a frame: explosions and deaths."""
    def draw(p, x, y, column, row):
        frame = row * 4 + column
        p.ring(x + 16, y + 16, 4 + frame % 12, 3, colour)
    return draw


def actor_objects():
    red, dark_red = (200, 40, 30, 255), (120, 20, 20, 255)
    green, dark_green = (60, 170, 60, 255), (30, 100, 30, 255)
    black, grey = (40, 40, 48, 255), (150, 150, 160, 255)
    bone, purple = (230, 224, 200, 255), (130, 60, 170, 255)

    # Towers: one picture per cell of the 3 x 3 field (it stands differently in each).
    def draw_tower(p, x, y, column, row):
        p.rect(x + 6, y + 8, x + 26, y + 30, STONE)
        p.rect(x + 4, y + 2 + row, x + 28, y + 10 + row, STONE_DARK)
        p.rect(x + 12 + column * 2, y + 14, x + 18 + column * 2, y + 22, (40, 30, 20, 255))
    sprite("/sets/Green/tower/tower.kvo", "sets/tower.tga", 32, 3, 3, 128, draw_tower, "brastel2TowerScript")
    sprite("/sets/Green/explosion/explosion.kvo", "sets/explosion.tga", 32, 4, 4, 128, pulse((255, 160, 40, 255)))
    sprite("/sets/Green/ruins/ruins.kvo", "sets/ruins.tga", 32, 4, 1, 128,
           lambda p, x, y, c, r: p.rect(x + 6 + c, y + 18, x + 26 - c, y + 30, STONE_DARK))
    sprite("/sets/Green/cannonball/cannonball.kvo", "sets/cannonball.tga", 16, 1, 1, 16,
           lambda p, x, y, c, r: p.disc(x + 8, y + 8, 6, black))

    def draw_dark_tower(p, x, y, column, row):
        p.rect(x + 8, y + 4, x + 24, y + 30, black)
        p.disc(x + 16, y + 10, 4, purple)
    sprite("/sets/Dark/tower_dark/tower_dark.kvo", "sets/tower_dark.tga", 32, 1, 1, 32, draw_dark_tower,
           "brastel2TowerDarkScript")
    sprite("/sets/Dark/tower_dark/tower_dark_flash.kvo", "sets/tower_dark_flash.tga", 32, 8, 1, 256,
           lambda p, x, y, c, r: p.disc(x + 16, y + 16, 2 + c, (200, 120, 255, 255 - c * 25)))
    sprite("/sets/Dark/ruins_dark/ruins.kvo", "sets/ruins_dark.tga", 32, 4, 1, 128,
           lambda p, x, y, c, r: p.rect(x + 6 + c, y + 18, x + 26 - c, y + 30, black))
    sprite("/sets/Dark/cannonball_dark/cannonball.kvo", "sets/cannonball_dark.tga", 16, 1, 1, 16,
           lambda p, x, y, c, r: p.disc(x + 8, y + 8, 6, purple))

    # The ballista: eight loading frames (the string drawn back), then it fires.
    def draw_ballista(p, x, y, column, row):
        frame = row * 4 + column
        p.rect(x + 4, y + 14, x + 28, y + 18, (120, 80, 40, 255))
        p.rect(x + 15, y + 4, x + 17, y + 28, (90, 60, 30, 255))
        p.rect(x + 6, y + 18 + frame // 2, x + 26, y + 19 + frame // 2, WHITE)
    sprite("/Common/ballista/ballista.kvo", "Common/ballista.tga", 32, 4, 2, 128, draw_ballista,
           "brastel2BallistaScript")
    sprite("/Common/ballista/ballista_arrow.kvo", "Common/ballista_arrow.tga", 32, 1, 1, 32,
           lambda p, x, y, c, r: p.rect(x + 15, y + 2, x + 17, y + 30, (80, 50, 20, 255)))
    sprite("/Common/ballista/ballista_explosion.kvo", "Common/ballista_explosion.tga", 32, 4, 4, 128,
           pulse((255, 200, 60, 255)))

    # The catapult: waiting (u 0) and thrown (u 0.5); its stone, flare and marker.
    save_picture("Common/catapult.tga", sheet(32, 32, 2, 1, 64, 64, lambda p, x, y, c, r: (
        p.rect(x + 8, y + 10, x + 24, y + 26, (140, 100, 50, 255)),
        p.rect(x + 15, y + (2 if c else 10), x + 17, y + 18, (90, 60, 30, 255)))))
    material("/Common/catapult/catapult", "Common/catapult.tga")
    obj("/Common/catapult/catapult.kvo", kvo_quad("/Common/catapult/catapult", 32, 32, 0.5, 0.5,
                                                  script="brastel2CatapultScript"))
    sprite("/Common/catapult/bullet.kvo", "Common/catapult_bullet.tga", 16, 1, 1, 16,
           lambda p, x, y, c, r: p.disc(x + 8, y + 8, 6, STONE_DARK))
    sprite("/Common/catapult/catapult_flare.kvo", "Common/catapult_flare.tga", 64, 1, 1, 64,
           lambda p, x, y, c, r: p.disc(x + 32, y + 32, 28, (255, 240, 150, 160)))
    sprite("/Common/catapult/catapult_marker.kvo", "Common/catapult_marker.tga", 64, 1, 1, 64,
           lambda p, x, y, c, r: p.ring(x + 32, y + 32, 30, 4, GOLD))

    # The magic orb: a stand, the orb's twelve frames, the broken orb and the wave.
    sprite("/Common/magic_orb/magicOrbStand.kvo", "Common/magicOrbStand.tga", 32, 3, 3, 128,
           lambda p, x, y, c, r: p.rect(x + 8, y + 20, x + 24, y + 30, STONE), "brastel2MagicOrbScript")
    sprite("/Common/magic_orb/magicOrb.kvo", "Common/magicOrb.tga", 32, 4, 3, 128,
           lambda p, x, y, c, r: p.disc(x + 16, y + 14, 9 + (c + r) % 3, (120, 160 + c * 20, 255, 255)))
    sprite("/Common/magic_orb/magicOrbBroken.kvo", "Common/magicOrbBroken.tga", 32, 1, 1, 32,
           lambda p, x, y, c, r: p.rect(x + 8, y + 14, x + 24, y + 20, (80, 100, 160, 255)))
    sprite("/Common/magic_orb/magicOrb_magic.kvo", "Common/magicOrb_magic.tga", 64, 1, 1, 64,
           lambda p, x, y, c, r: p.ring(x + 32, y + 32, 30, 3, (140, 200, 255, 200)))

    # Enemies that walk or fly: four frames each, and the death animation they share.
    sprite("/characters/green_dragon/dragon_green.kvo", "characters/dragon_green.tga", 32, 4, 1, 128,
           body(green, dark_green), "brastel2DragonGreenScript")
    sprite("/characters/black_dragon/dragon_black.kvo", "characters/dragon_black.tga", 32, 4, 1, 128,
           body(black, red), "brastel2DragonBlackScript")
    sprite("/characters/black_dragon/fireball/fireball.kvo", "characters/fireball.tga", 16, 1, 1, 16,
           lambda p, x, y, c, r: p.disc(x + 8, y + 8, 6, (255, 120, 20, 255)))
    sprite("/characters/bone_dragon/dragon_bone.kvo", "characters/dragon_bone.tga", 32, 4, 1, 128,
           body(bone, grey), "brastel2DragonBoneScript")
    sprite("/characters/zombie/zombie.kvo", "characters/zombie.tga", 32, 4, 1, 128, body(dark_green, grey),
           "brastel2ZombieScript")
    sprite("/characters/patrol/patrol.kvo", "characters/patrol.tga", 32, 4, 1, 128, body(grey, red),
           "brastel2PatrolScript")
    sprite("/characters/bat/bloodBat.kvo", "characters/bloodBat.tga", 32, 4, 1, 128, body(dark_red, black),
           "brastel2BloodBatScript")
    sprite("/characters/letsarb/letsarb.kvo", "characters/letsarb.tga", 32, 4, 1, 128, body(purple, WHITE),
           "brastel2LetsarbScript")
    sprite("/Common/death/dragonDeath.kvo", "Common/dragonDeath.tga", 32, 4, 4, 128, pulse((200, 200, 200, 255)))
    sprite("/Common/grave/grave.kvo", "Common/grave.tga", 32, 8, 4, 256,
           lambda p, x, y, c, r: (p.rect(x + 10, y + 8, x + 22, y + 28, STONE_DARK),
                                  p.rect(x + 4, y + 30 - (r * 8 + c) * 8 // 32, x + 28, y + 32, (90, 60, 30, 255))),
           "brastel2GraveScript")
    sprite("/Common/bat_cave/bat_cave.kvo", "Common/bat_cave.tga", 64, 1, 1, 64,
           lambda p, x, y, c, r: p.disc(x + 32, y + 36, 26, (60, 50, 44, 255)), "brastel2BatcaveScript")
    sprite("/Common/bat_cave/bat_eye.kvo", "Common/bat_eye.tga", 32, 4, 4, 128,
           lambda p, x, y, c, r: (p.disc(x + 10, y + 16, 3 - c % 4 // 2, (255, 40, 40, 255)),
                                  p.disc(x + 22, y + 16, 3 - c % 4 // 2, (255, 40, 40, 255))))

    # The orc land's set: its tower (the name makes it an orc tower), cannonball, ruins and
    # explosion, its gate and the two flags an orc gate carries, in the colour of its number.
    orc_brown, orc_red = (120, 86, 50, 255), (170, 50, 30, 255)

    def draw_orc_tower(p, x, y, column, row):
        p.rect(x + 7, y + 10, x + 25, y + 30, orc_brown)
        p.rect(x + 5, y + 4 + row, x + 27, y + 12 + row, (90, 62, 36, 255))
        p.rect(x + 14, y + 2, x + 18, y + 6, orc_red)
        p.rect(x + 12 + column * 2, y + 16, x + 18 + column * 2, y + 24, (40, 30, 20, 255))
    sprite("/sets/Orc/tower_orc/tower_orc.kvo", "sets/tower_orc.tga", 32, 3, 3, 128, draw_orc_tower,
           "brastel2TowerScript")
    sprite("/sets/Orc/explosion_orc/explosion.kvo", "sets/explosion_orc.tga", 32, 4, 4, 128,
           pulse((255, 120, 40, 255)))
    sprite("/sets/Orc/ruins_orc/ruins.kvo", "sets/ruins_orc.tga", 32, 4, 1, 128,
           lambda p, x, y, c, r: p.rect(x + 6 + c, y + 18, x + 26 - c, y + 30, (90, 62, 36, 255)))
    sprite("/sets/Orc/cannonball_orc/cannonball.kvo", "sets/cannonball_orc.tga", 16, 1, 1, 16,
           lambda p, x, y, c, r: p.disc(x + 8, y + 8, 6, (70, 40, 20, 255)))
    sprite("/sets/Orc/gate_orc/gate_orc.kvo", "sets/gate_orc.tga", 32, 3, 3, 128,
           lambda p, x, y, c, r: (p.rect(x + 11, y, x + 21, y + 32, orc_brown),
                                  p.rect(x + 11, y + 14, x + 21, y + 18, (70, 40, 20, 255))), "brastel2GateScript")
    # The flags share one sheet: a row of waving frames for each colour, plain and flipped.
    flags = Picture(256, 512, CLEAR)
    kinds = []
    for colour_name, colour in (("Yellow", (240, 210, 40, 255)), ("Green", (60, 170, 60, 255)),
                                ("Blue", (60, 100, 220, 255)), ("Orange", (240, 140, 30, 255)),
                                ("Red", (210, 40, 30, 255)), ("Pink", (240, 120, 180, 255)),
                                ("White", WHITE), ("Black", black)):
        for flipped in ("", "Flipped"):
            row = len(kinds)
            kinds.append(colour_name + flipped)
            for column in range(8):
                x, y = column * 32, row * 32
                pole = x + (25 if flipped else 6)
                flags.rect(pole, y + 2, pole + 2, y + 30, (90, 60, 30, 255))
                left = x + (6 if flipped else 8)
                flags.rect(left, y + 4 + column % 2, left + 18, y + 14 + column % 2, colour)
    save_picture("sets/flags_orc.tga", flags)
    material("/sets/Orc/gate_orc/flags", "sets/flags_orc.tga")
    for row, kind in enumerate(kinds):
        obj("/sets/Orc/gate_orc/flag%s.kvo" % kind,
            kvo_quad("/sets/Orc/gate_orc/flags", 32, 32, 0.125, (row + 1) / 16.0, v0=row / 16.0))

    # The red dragon flies as the green one does (its name tells them apart).
    sprite("/characters/red_dragon/dragon_red.kvo", "characters/dragon_red.tga", 32, 4, 1, 128,
           body(red, (250, 170, 40, 255)), "brastel2DragonGreenScript")

    # What the monster description shows of a building or monster whose level object it does
    # not take: still pictures, at the dialog's size.
    still("/sets/Green/tower/tower2.kvo", "sets/tower2.tga", 64, lambda p: (
        p.rect(16, 14, 48, 62, STONE_DARK), p.rect(12, 4, 52, 18, STONE), p.rect(28, 30, 36, 44, black)))
    still("/Common/magic_orb/magicOrb_base.kvo", "Common/magicOrb_base.tga", 64, lambda p: (
        p.rect(18, 40, 46, 62, STONE), p.disc(32, 26, 16, (120, 180, 255, 255)), p.disc(26, 20, 5, WHITE)))
    still("/Common/bat_cave/batCave.kvo", "Common/batCave.tga", 96, lambda p: (
        p.disc(48, 54, 40, (90, 80, 70, 255)), p.disc(48, 62, 24, (30, 24, 20, 255)),
        p.disc(40, 58, 3, (255, 40, 40, 255)), p.disc(56, 58, 3, (255, 40, 40, 255))))
    still("/characters/walking_monster/patrol.kvo", "characters/walking_monster.tga", 64, lambda p: (
        p.disc(32, 34, 24, grey), p.disc(32, 18, 10, (170, 170, 180, 255)), p.disc(28, 16, 2, red),
        p.disc(36, 16, 2, red), p.rect(14, 40, 22, 60, (110, 110, 120, 255))))

    # Gates: the gate (one picture per field cell), its key (eight kinds in a row), the opening.
    sprite("/sets/Green/gate/gate.kvo", "sets/gate.tga", 32, 3, 3, 128,
           lambda p, x, y, c, r: (p.rect(x + 12, y, x + 20, y + 32, (110, 70, 30, 255)),
                                  p.rect(x + 12, y + 14, x + 20, y + 18, STONE_DARK)), "brastel2GateScript")
    # The dark gate: eight gate pictures (2 across, 4 down), each four animation frames wide.
    save_picture("sets/gate_dark.tga", sheet(32, 32, 8, 4, 256, 128, lambda p, x, y, c, r: p.rect(
        x + 12, y + (c % 4) * 2, x + 20, y + 32 - (c % 4) * 2, purple)))
    material("/sets/Dark/gate_dark/gate_dark", "sets/gate_dark.tga")
    obj("/sets/Dark/gate_dark/gate_dark.kvo", kvo_quad("/sets/Dark/gate_dark/gate_dark", 32, 32, 32 / 256, 32 / 128,
                                                       script="brastel2GateDarkScript"))
    sprite("/Common/key/gateKey.kvo", "Common/gateKey.tga", 32, 8, 1, 256,
           lambda p, x, y, c, r: (p.ring(x + 10, y + 16, 6, 2, GOLD), p.rect(x + 14, y + 15, x + 28, y + 18, GOLD)))
    sprite("/Common/key/gate_open.kvo", "Common/gate_open.tga", 32, 4, 1, 128,
           lambda p, x, y, c, r: p.disc(x + 16, y + 16, 4 + c * 3, (255, 255, 200, 200 - c * 40)),
           "brastel2GateOpeningScript")


def configs():
    files = {
        "ballista": ["rotationSpeed = 1.5", "shootingInterval = 4", "animationFramesX = 4", "animationFramesY = 2"],
        "tower": ["radius = 19"],
        "towerDark": ["animationFramesX = 0", "flashAnimationFramesX = 8", "flashAnimationFps = 20"],
        "catapult": ["rotationSpeed = 0.7"],
        "magicOrb": ["orbFramesX = 4", "orbTotalFrames = 12", "orbAnimationFps = 12", "waveSpeed = 10"],
        "dragon_green": ["speed = 70", "animationFramesX = 4", "animationFramesY = 1", "animationFps = 8",
                         "deathAnimationFramesX = 4", "deathAnimationFramesY = 4", "deathAnimationFps = 25"],
        "dragon_black": ["speed = 60", "animationFramesX = 4", "animationFramesY = 1", "animationFps = 8",
                         "deathAnimationFramesX = 4", "deathAnimationFramesY = 4", "deathAnimationFps = 25"],
        "dragon_bone": ["speed = 80", "animationFramesX = 4", "animationFramesY = 1", "animationFps = 8",
                        "deathAnimationFramesX = 4", "deathAnimationFramesY = 4", "deathAnimationFps = 25"],
        "zombie": ["speed = 40", "rotationSpeed = 2", "animationFramesTotal = 4", "animationFramesPerLine = 4",
                   "deathAnimationFramesTotal = 16", "deathAnimationFramesPerLine = 4", "deathAnimationFps = 25"],
        "grave": ["wakeTimeMin = 5", "wakeTimeMax = 15", "totalFrames = 32", "framesPerLine = 8"],
        "patrol": ["speed = 60", "animationFramesX = 4", "animationFramesY = 1",
                   "deathAnimationFramesX = 4", "deathAnimationFramesY = 4"],
        "bloodBat": ["speed = 90", "animationFramesX = 4", "animationFramesY = 1",
                     "deathAnimationFramesX = 4", "deathAnimationFramesY = 4", "deathAnimationFps = 25"],
        "batcave": ["nBats = 3", "releaseTime = 5"],
        "letsarb": ["speed = 50", "rotationSpeed = 1", "animationFramesX = 4", "animationFramesY = 1",
                    "maxTimeBetweenReplication = 30", "lifeTime = 15",
                    "deathAnimationFramesPerLine = 4", "deathAnimationFramesTotal = 16", "deathAnimationFps = 25"],
        "gateDark": ["animationFramesPerLine = 4", "totalAnimationFrames = 4", "animationFps = 10"],
        "gateOpening": ["framesTotal = 4", "framesPerLine = 4", "animationFps = 10"],
    }
    for name, lines in files.items():
        write("ini/config/%s.ini" % name, "// The sample content's %s.\n" % name + "\n".join(lines) + "\n")


def level(name, folder, ground_seed, castles, actors, graphs, flags, level_time=180, player=(640, 96)):
    """A castle: its ground, the player's start, flags, the actors (name, set, file, x, y) and
    the graphs (name, points) its actors walk."""
    captured, cover = content.ground_pictures(ground_seed, castles)
    save_picture("levels/%s.tga" % name, captured)
    save_picture("levels/%s_b.tga" % name, cover)
    material("/levels/%s" % name, "levels/%s.tga" % name, comment="The ground once captured.")
    material("/levels/%s_b" % name, "levels/%s_b.tga" % name, comment="The ground not yet captured.")
    obj("/levels/%s/background.kvo" % name, kvo_quad("/levels/%s" % name, 1280, 800, 0.625, 0.78125))
    text = ('<?xml version="1.0"?>\n<level version="0.1">\n\t<properties>\n'
            '\t\t<property key="backgroundMaterial" value="/levels/%s" />\n'
            '\t\t<property key="levelTime" value="%d" />\n'
            '\t\t<property key="script" value="brastel2LevelScript" />\n\t</properties>\n\t<instances>\n'
            % (name, level_time))
    text += instance("background", "/levels/%s" % name, "background.kvo", 640, 400, 95)
    text += locator("player", player[0], player[1], 60)
    for i, (x, y) in enumerate(flags):
        text += instance("flag%d" % i, "/Common/flag", "flag.kvo", x, y, 78, group="level_flag")
    for graph_name, points in graphs:
        file_name = graph_name.replace(".", "_")
        write("objects/levels/%s/%s.kvg" % (name, file_name), graph_file(points))
        text += ('\t\t<instance name="%s">\n\t\t\t<graphref set="/levels/%s" filename="%s" />\n\t\t</instance>\n'
                 % (graph_name, name, file_name))
    for actor_name, set_name, file_name, x, y in actors:
        text += instance(actor_name, set_name, file_name, x, y, 70)
    text += "\t</instances>\n</level>\n"
    write("levels/%s/%s_level_%s.kvl" % (folder, name[:-2] if name[-2:].isdigit() else name, name[-2:]), text)


def levels():
    # The green land. Walking up from the start at x = 250 captures the strip on the left: it
    # holds the catapult's spot, a patrol on its path, a bat cave and the gate's key. The
    # catapult then has a tower and a ballista at the same distance and chooses the tower.
    level("green02", "green/02", 2, [(60, 20)], [
        ("catapult1", "/Common/catapult", "catapult.kvo", 200, 200),
        ("patrol.12", "/characters/patrol", "patrol.kvo", 80, 300),
        ("batcave1", "/Common/bat_cave", "bat_cave.kvo", 100, 560),
        ("key.001", "/Common/key", "gateKey.kvo", 180, 680),
        ("tower1", "/sets/Green/tower", "tower.kvo", 500, 200),
        ("ballista1", "/Common/ballista", "ballista.kvo", 380, 440),
        ("tower2", "/sets/Green/tower", "tower.kvo", 1000, 250),
        ("dragon1", "/characters/green_dragon", "dragon_green.kvo", 900, 450),
        ("magicOrb1", "/Common/magic_orb", "magicOrbStand.kvo", 640, 650),
        ("gate.001", "/sets/Green/gate", "gate.kvo", 700, 400),
    ], [("graph.path.0012", [(80, 300), (200, 300), (200, 450), (80, 450)])], [(820, 300), (1000, 600)],
        player=(250, 96))
    # The dark land: a dark tower, a black and a bone dragon, Letsarb, graves that raise zombies,
    # a zombie already up and a dark gate with its key.
    level("dark01", "dark/01", 3, [(120, 30)], [
        ("tower_dark1", "/sets/Dark/tower_dark", "tower_dark.kvo", 950, 550),
        ("dragonBlack1", "/characters/black_dragon", "dragon_black.kvo", 400, 300),
        ("dragonBone1", "/characters/bone_dragon", "dragon_bone.kvo", 800, 250),
        ("letsarb1", "/characters/letsarb", "letsarb.kvo", 640, 450),
        ("grave1", "/Common/grave", "grave.kvo", 300, 600),
        ("grave2", "/Common/grave", "grave.kvo", 1000, 300),
        ("zombie1", "/characters/zombie", "zombie.kvo", 200, 400),
        ("gate_dark.002", "/sets/Dark/gate_dark", "gate_dark.kvo", 640, 200),
        ("key.002", "/Common/key", "gateKey.kvo", 1100, 680),
    ], [], [(500, 620), (900, 400)], level_time=200)


def main():
    actor_objects()
    configs()
    levels()


if __name__ == "__main__":
    main()
