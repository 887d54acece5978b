#!/usr/bin/env python3
"""Writes the castles of the second castle game's campaign that the other scripts do not: one
level for every castle of the seventeen territories, each on the ground of its land (green,
orc or dark) with the actors its territory brings in. The first two territories' castles come
from brastel2-content.py, "levels/green/02" and "levels/dark/01" from brastel2-actors.py.
brastel2-content.py runs it after those; it can also run alone:

    python3 tools/brastel2-campaign.py"""

import importlib.util
import os

_spec = importlib.util.spec_from_file_location(
    "brastel2_content", os.path.join(os.path.dirname(os.path.abspath(__file__)), "brastel2-content.py"))
content = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(content)


# Actors by kind: the object's set and file, and the name's prefix (a tower's name with "orc"
# makes an orc tower, a dragon's with "dragon_red" a red dragon).
KINDS = {
    "tower": ("tower", "/sets/Green/tower", "tower.kvo"),
    "orcTower": ("tower_orc", "/sets/Orc/tower_orc", "tower_orc.kvo"),
    "darkTower": ("tower_dark", "/sets/Dark/tower_dark", "tower_dark.kvo"),
    "greenDragon": ("dragon", "/characters/green_dragon", "dragon_green.kvo"),
    "redDragon": ("dragon_red", "/characters/red_dragon", "dragon_red.kvo"),
    "blackDragon": ("dragonBlack", "/characters/black_dragon", "dragon_black.kvo"),
    "boneDragon": ("dragonBone", "/characters/bone_dragon", "dragon_bone.kvo"),
    "bloodBat": ("bloodBat", "/characters/bat", "bloodBat.kvo"),
    "batCave": ("batcave", "/Common/bat_cave", "bat_cave.kvo"),
    "letsarb": ("letsarb", "/characters/letsarb", "letsarb.kvo"),
    "ballista": ("ballista", "/Common/ballista", "ballista.kvo"),
    "catapult": ("catapult", "/Common/catapult", "catapult.kvo"),
    "magicOrb": ("magicOrb", "/Common/magic_orb", "magicOrbStand.kvo"),
    "grave": ("grave", "/Common/grave", "grave.kvo"),
}
# Gates take their number from the name, and their key is "key.<number>".
GATES = {"gate": ("gate", "/sets/Green/gate", "gate.kvo"), "orcGate": ("gate_orc", "/sets/Orc/gate_orc", "gate_orc.kvo"),
         "darkGate": ("gate_dark", "/sets/Dark/gate_dark", "gate_dark.kvo")}


def box(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


# territory, castle, the level's name (its land and number), the ground's seed and castle cells
# (in eighths of the screen, y down), the player's start on the edge, the flags, the actors
# (kind, x, y), patrols (number, path corners), gates (kind, number, gate, key), walls, water
# and swamps (corners), the time limit. Each territory brings in the monster or building its
# first castle describes (green08 the ogre, green14 the gate and so on); later lands mix them.
CASTLES = [
    dict(territory=3, castle=0, name="green08", seed=5, cells=[(30, 20), (130, 80)], player=(640, 96),
         flags=[(250, 620), (1050, 250)], actors=[("tower", 220, 260)],
         patrols=[(31, box(700, 450, 1000, 650))]),
    dict(territory=4, castle=0, name="green14", seed=6, cells=[(120, 24)], player=(28, 400),
         flags=[(900, 650), (1100, 250)], actors=[("tower", 1100, 660)],
         gates=[("gate", 1, (800, 450), (300, 250))], walls=[box(560, 300, 600, 600)]),
    dict(territory=5, castle=0, name="green01", seed=7, cells=[(50, 70)], player=(1252, 300),
         flags=[(300, 300), (700, 650), (1000, 200)], actors=[("greenDragon", 500, 500), ("tower", 150, 650)],
         walls=[box(800, 380, 900, 460)]),
    dict(territory=6, castle=0, name="green03", seed=8, cells=[(80, 30)], player=(640, 96),
         flags=[(300, 650), (1000, 600)],
         actors=[("bloodBat", 100, 700), ("tower", 1100, 300), ("greenDragon", 600, 450)]),
    dict(territory=7, castle=0, name="green05", seed=9, cells=[(130, 30), (30, 70)], player=(28, 300),
         flags=[(700, 650), (1100, 300)], actors=[("batCave", 900, 500), ("tower", 400, 600)],
         water=[box(500, 200, 700, 320)]),
    dict(territory=7, castle=1, name="green10", seed=10, cells=[(70, 50)], player=(640, 96),
         flags=[(250, 450), (1000, 650), (900, 250)],
         actors=[("blackDragon", 640, 500), ("tower", 200, 700), ("tower", 1150, 150)]),
    dict(territory=8, castle=0, name="orc01", land="orc", seed=11, cells=[(40, 30)], player=(640, 96),
         flags=[(300, 600), (950, 550)],
         actors=[("orcTower", 200, 300), ("orcTower", 1100, 650), ("catapult", 400, 200)],
         water=[box(560, 380, 760, 520)]),
    dict(territory=8, castle=1, name="orc05", land="orc", seed=12, cells=[(110, 60)], player=(1252, 400),
         flags=[(200, 250), (600, 650), (900, 200)],
         actors=[("orcTower", 300, 650), ("greenDragon", 700, 600)],
         patrols=[(52, box(500, 250, 750, 450))], water=[box(850, 500, 1050, 650)]),
    dict(territory=9, castle=0, name="green09", seed=13, cells=[(60, 20)], player=(640, 96),
         flags=[(250, 650), (1050, 600)], actors=[("boneDragon", 640, 450), ("tower", 1100, 250)]),
    dict(territory=9, castle=1, name="green06", seed=14, cells=[(120, 80)], player=(28, 500),
         flags=[(600, 650), (1100, 300)], actors=[("boneDragon", 900, 500), ("tower", 1150, 700)],
         patrols=[(61, box(300, 200, 600, 350))]),
    dict(territory=10, castle=0, name="orc03", land="orc", seed=15, cells=[(40, 70)], player=(640, 96),
         flags=[(250, 600), (1000, 650)],
         actors=[("ballista", 800, 400), ("orcTower", 250, 300), ("catapult", 1100, 200)],
         water=[box(400, 450, 560, 560)]),
    dict(territory=10, castle=1, name="orc04", land="orc", seed=16, cells=[(130, 40)], player=(28, 400),
         flags=[(500, 650), (1100, 600), (900, 200)], actors=[("ballista", 600, 300), ("orcTower", 1150, 400)],
         gates=[("orcGate", 2, (800, 550), (300, 650))], swamps=[box(350, 150, 550, 260)]),
    dict(territory=11, castle=1, name="dark02", land="dark", seed=17, cells=[(50, 30)], player=(640, 96),
         flags=[(300, 600), (1000, 500)],
         actors=[("redDragon", 640, 450), ("darkTower", 1100, 700), ("grave", 200, 300), ("grave", 900, 250)]),
    dict(territory=12, castle=0, name="orc02", land="orc", seed=18, cells=[(70, 80)], player=(1252, 300),
         flags=[(200, 650), (700, 250)],
         actors=[("orcTower", 250, 300), ("orcTower", 800, 650), ("ballista", 500, 500), ("catapult", 1000, 150)],
         water=[box(900, 350, 1100, 500)]),
    dict(territory=12, castle=1, name="orc06", land="orc", seed=19, cells=[(20, 80), (140, 20)], player=(640, 772),
         flags=[(250, 250), (1000, 250), (640, 450)], actors=[("orcTower", 150, 650), ("redDragon", 900, 550)],
         patrols=[(62, box(350, 500, 550, 650))], swamps=[box(700, 150, 900, 300)]),
    dict(territory=12, castle=2, name="orc07", land="orc", seed=20, cells=[(80, 20)], player=(640, 96),
         flags=[(200, 700), (1100, 650), (640, 620)],
         actors=[("orcTower", 300, 300), ("orcTower", 1000, 300), ("ballista", 640, 420), ("catapult", 640, 200)],
         water=[box(420, 580, 540, 740)]),
    dict(territory=13, castle=0, name="dark03", land="dark", seed=21, cells=[(40, 40)], player=(640, 96),
         flags=[(250, 650), (1050, 650)],
         actors=[("darkTower", 640, 600), ("blackDragon", 400, 350), ("grave", 1000, 300)],
         gates=[("darkGate", 3, (900, 500), (200, 250))]),
    dict(territory=13, castle=1, name="dark04", land="dark", seed=22, cells=[(120, 70)], player=(28, 400),
         flags=[(700, 650), (1100, 250)],
         actors=[("magicOrb", 900, 500), ("catapult", 300, 650), ("darkTower", 500, 250), ("boneDragon", 700, 400)]),
    dict(territory=13, castle=2, name="dark05", land="dark", seed=23, cells=[(30, 80)], player=(1252, 400),
         flags=[(200, 250), (300, 650), (800, 700)],
         actors=[("darkTower", 200, 450), ("darkTower", 700, 250), ("blackDragon", 600, 500),
                 ("redDragon", 900, 600)]),
    dict(territory=14, castle=0, name="orc08", land="orc", seed=24, cells=[(100, 30)], player=(640, 96),
         flags=[(200, 600), (1050, 700), (700, 500)],
         actors=[("orcTower", 300, 250), ("orcTower", 1100, 300), ("ballista", 900, 550), ("catapult", 500, 650)],
         water=[box(550, 250, 750, 380)]),
    dict(territory=14, castle=1, name="orc09", land="orc", seed=25, cells=[(60, 60)], player=(28, 300),
         flags=[(600, 700), (1100, 600), (900, 200)],
         actors=[("orcTower", 400, 550), ("orcTower", 1150, 450), ("redDragon", 1000, 650)],
         patrols=[(92, box(600, 250, 800, 450))], swamps=[box(250, 150, 450, 300)]),
    dict(territory=14, castle=2, name="orc10", land="orc", seed=26, cells=[(20, 30), (140, 70)], player=(640, 772),
         flags=[(200, 200), (1100, 200), (640, 350)],
         actors=[("orcTower", 250, 550), ("orcTower", 1050, 550), ("ballista", 640, 550), ("catapult", 640, 150)],
         gates=[("orcGate", 4, (400, 300), (900, 650))], water=[box(800, 250, 950, 400)]),
    dict(territory=15, castle=0, name="dark06", land="dark", seed=27, cells=[(90, 40)], player=(640, 96),
         flags=[(250, 600), (1000, 650), (640, 700)],
         actors=[("darkTower", 300, 300), ("darkTower", 1000, 300), ("boneDragon", 640, 450), ("grave", 150, 700)]),
    dict(territory=15, castle=1, name="dark07", land="dark", seed=28, cells=[(30, 60)], player=(1252, 500),
         flags=[(200, 300), (500, 700), (900, 200)],
         actors=[("magicOrb", 400, 450), ("catapult", 800, 650), ("darkTower", 200, 650), ("blackDragon", 700, 400)]),
    dict(territory=15, castle=2, name="dark08", land="dark", seed=29, cells=[(130, 80)], player=(28, 500),
         flags=[(600, 200), (1100, 650), (900, 400)],
         actors=[("darkTower", 1100, 250), ("blackDragon", 500, 500), ("boneDragon", 800, 600), ("grave", 1000, 700)],
         gates=[("darkGate", 5, (700, 350), (300, 700))]),
    dict(territory=16, castle=0, name="dark09", land="dark", seed=30, cells=[(80, 50)], player=(640, 96),
         flags=[(200, 650), (1100, 650), (640, 700)],
         actors=[("letsarb", 640, 450), ("darkTower", 250, 300), ("darkTower", 1050, 300), ("blackDragon", 900, 550),
                 ("catapult", 640, 250)], level_time=240),
]


def castle(spec):
    name, land = spec["name"], spec.get("land", "green")
    captured, cover = content.ground_pictures(spec["seed"], spec["cells"], land)
    content.save_picture("levels/%s.tga" % name, captured)
    content.save_picture("levels/%s_b.tga" % name, cover)
    content.material("/levels/%s" % name, "levels/%s.tga" % name, comment="The ground once captured.")
    content.material("/levels/%s_b" % name, "levels/%s_b.tga" % name, comment="The ground not yet captured.")
    content.obj("/levels/%s/background.kvo" % name, content.kvo_quad("/levels/%s" % name, 1280, 800, 0.625, 0.78125))

    actors, count = [], {}
    for kind, x, y in spec.get("actors", ()):
        prefix, set_name, file_name = KINDS[kind]
        count[kind] = count.get(kind, 0) + 1
        actors.append(("%s%d" % (prefix, count[kind]), set_name, file_name, x, y))
    paths = []
    for number, corners in spec.get("patrols", ()):
        actors.append(("patrol.%d" % number, "/characters/patrol", "patrol.kvo", corners[0][0], corners[0][1]))
        paths.append(("graph.path.%04d" % number, corners))
    for kind, number, (gx, gy), (kx, ky) in spec.get("gates", ()):
        prefix, set_name, file_name = GATES[kind]
        actors.append(("%s.%03d" % (prefix, number), set_name, file_name, gx, gy))
        actors.append(("key.%03d" % number, "/Common/key", "gateKey.kvo", kx, ky))

    def named(kind, key):
        return {"graph.%s.%d" % (kind, i + 1): corners for i, corners in enumerate(spec.get(key, ()))}

    text = content.castle_level(name, spec["player"], spec["flags"], walls=named("wall", "walls"),
                                water=named("water", "water"), level_time=spec.get("level_time", 180), actors=actors,
                                swamps=named("swamp", "swamps"), paths=paths)
    number = name[-2:]
    content.write("levels/%s/%s/%s_level_%s.kvl" % (name[:-2], number, name[:-2], number), text)


def main():
    for spec in CASTLES:
        castle(spec)


if __name__ == "__main__":
    main()
