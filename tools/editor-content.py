#!/usr/bin/env python3
"""Writes the level editor's sample content into each castle game's data folder (the folders
the editor roots at): the graph node box "/editor/box", the materials "cursor" (where the game
has none of that name), "editorLine" and the box's, and "ini/editor.ini".

    python3 tools/editor-content.py
"""

import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
GAMES = ("brastel", "brastel2", "brastel3")


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as out:
        out.write(text)


def kvo_box(material, size=1.0, depth=1.0):
    """A box of the size across and the depth along z, centred on the object's origin, each face
    with its own four corners."""
    h = size / 2.0
    d = depth / 2.0
    faces = [
        ((0, 0, -1), [(-h, -h, -d), (h, -h, -d), (-h, h, -d), (h, h, -d)]),
        ((0, 0, 1), [(h, -h, d), (-h, -h, d), (h, h, d), (-h, h, d)]),
        ((-1, 0, 0), [(-h, -h, d), (-h, -h, -d), (-h, h, d), (-h, h, -d)]),
        ((1, 0, 0), [(h, -h, -d), (h, -h, d), (h, h, -d), (h, h, d)]),
        ((0, -1, 0), [(-h, -h, d), (h, -h, d), (-h, -h, -d), (h, -h, -d)]),
        ((0, 1, 0), [(-h, h, -d), (h, h, -d), (-h, h, d), (h, h, d)]),
    ]
    uvs = [(0, 1), (1, 1), (0, 0), (1, 0)]
    lines = ['<?xml version="1.0"?>', '<object version="1.0">', '\t<material id="0" name="%s" />' % material,
             "\t<mesh>", "\t\t<vertices>"]
    for f, (normal, corners) in enumerate(faces):
        for c, (x, y, z) in enumerate(corners):
            lines.append('\t\t\t<vertex id="%d">' % (f * 4 + c))
            lines.append('\t\t\t\t<position x="%g" y="%g" z="%g"/>' % (x, y, z))
            lines.append('\t\t\t\t<normal x="%g" y="%g" z="%g"/>' % normal)
            lines.append("\t\t\t</vertex>")
    lines += ["\t\t</vertices>", "\t\t<polygons>"]
    for f in range(len(faces)):
        for triangle in ((0, 2, 1), (2, 3, 1)):
            lines.append('\t\t\t<triangle materialid="0">')
            for corner in triangle:
                lines.append('\t\t\t\t<index id="%d">' % (f * 4 + corner))
                lines.append('\t\t\t\t\t<uv id="1" u="%g" v="%g">' % uvs[corner])
                lines.append("\t\t\t\t</index>")
            lines.append("\t\t\t</triangle>")
    lines += ["\t\t</polygons>", "\t</mesh>", "</object>"]
    return "\n".join(lines) + "\n"


def material(shader, diffuse, texture=None, comment=""):
    lines = ["// " + comment] if comment else []
    lines += ["shader = %s" % shader, "diffuse_r = %g" % diffuse[0], "diffuse_g = %g" % diffuse[1],
              "diffuse_b = %g" % diffuse[2]]
    if texture:
        lines += ["nTexture = 1", "texture_0_filename = %s" % texture, "texture_0_addressmode = clamp"]
    else:
        lines.append("nTexture = 0")
    return "\n".join(lines) + "\n"


# Objects the game's scripts make when a level starts or while it runs (shots, effects, texts and
# the letters of the fonts they are written in, the player), never placed in a level: a saved level leaves them out, or every save would add
# them again beside the ones the scripts make. An entry is compared with the start of the object's
# "set/file" name: a closing ")" makes it that file alone, without one it is every file that
# begins so (numbered files). Files the levels also place cannot be told apart and are not listed:
# the third game's sparkles are made from the "magicPowder" object its levels place, so a level
# saved there keeps the sparkles.
RUNTIME_OBJECTS = {
    "brastel": [
        "/game/bullet)", "/game/destination_cursor)", "/game/explosion)", "/game/extraLifeTexts)", "/game/fireball)",
        "/game/letsarbEggs)", "/game/letsarbLightning)", "/game/magicPowder)", "/game/player)",
        "/game/playerDeathAnimation)", "/game/powerup)", "/game/textComboBonus2x_", "/game/textComboBonus3x_",
        "/game/textComboBonus4x_", "/game/textComboBonus5x_", "/game/textDragonKilled_", "/game/textLetsarbCaptured_",
        "/game/textPowerupCaptured_", "/game/textTriggerCaptured_", "/game/textTurretCaptured_",
        "/game/textTurretDestroyed_", "/tutorial/tutorialOK)", "/tutorial/tutorialOKHighlighted)", "/fonts/",
    ],
    "brastel2": [
        "/Common/ballista/ballista_arrow)", "/Common/bat_cave/bat_eye)", "/Common/key/gate_open)", "/Common/ballista/ballista_explosion)", "/Common/catapult/bullet)",
        "/Common/catapult/catapult_flare)", "/Common/catapult/catapult_marker)", "/Common/death/dragonDeath)",
        "/Common/destination_cursor/destination_cursor)", "/Common/magicPowder/magicPowder)",
        "/Common/magic_orb/magicOrb)", "/Common/magic_orb/magicOrbBroken)", "/Common/magic_orb/magicOrb_magic)",
        "/Common/playerDeathAnimation/playerDeathAnimation)", "/Common/powerups/powerup)", "/Common/texts/",
        "/characters/bat/bloodBat)", "/characters/black_dragon/fireball/fireball)",
        "/characters/letsarb/letsarb_lighting/letsarbLightning)", "/characters/player/player",
        "/sets/Dark/cannonball_dark/cannonball)", "/sets/Dark/ruins_dark/ruins)",
        "/sets/Dark/tower_dark/tower_dark_flash)", "/sets/Green/cannonball/cannonball)",
        "/sets/Green/explosion/explosion)", "/sets/Green/ruins/ruins)", "/sets/Orc/cannonball_orc/cannonball)",
        "/sets/Orc/explosion_orc/explosion)", "/sets/Orc/gate_orc/flag", "/sets/Orc/ruins_orc/ruins)", "/fonts/",
    ],
    "brastel3": ["/game/bullet)", "/game/player)", "/game/playerCursor)"],
}


# The field's pictures every level of the game places, which the game's rules find by name and
# draw, fade or paint themselves (the third game's capture flash is invisible until a capture):
# frozen, so that a click on empty ground picks nothing rather than the field itself.
FIELD_OBJECTS = {
    "brastel": ["background", "background_mask"],
    "brastel2": ["background"],
    "brastel3": ["background", "background_mask", "whiteFlash"],
}


def editor_ini(game):
    left_out = ["/editor/box"] + RUNTIME_OBJECTS[game]
    frozen = FIELD_OBJECTS[game]
    lines = ["// The level editor's settings for this game's levels.",
             "// Objects frozen against picking from the start (by level object name).",
             "nFrozenObjects = %d" % len(frozen)]
    lines += ["frozenObject_%d = %s" % (i, name) for i, name in enumerate(frozen)]
    lines += ["// Objects left out of saved levels (by the start of their object file's name): the graph",
              "// node boxes are the editor's own, the rest are made by the game's scripts.",
              "nObjectNamesNotToSave = %d" % len(left_out)]
    lines += ["objectNameNotToSave_%d = %s" % (i, name) for i, name in enumerate(left_out)]
    lines += ["// Line width of the graph lines.", "graphLineGeometryWidth = 2"]
    return "\n".join(lines) + "\n"


def main():
    for game in GAMES:
        folder = os.path.join(ROOT, game)
        # A slab a seventh as deep as it is wide: the editor scales node boxes by 7 and puts a new
        # node at z 1, one unit in front of the camera's plane, where a cube would reach behind
        # the camera and be cut open (and its inner faces are not drawn).
        write(folder, "objects/editor/box.kvo", kvo_box("/editor/box", depth=1.0 / 7.0))
        write(folder, "ini/material/editor/box.ini",
              material("flat", (1.0, 0.55, 0.1), comment="A graph node of the level editor."))
        write(folder, "ini/material/editorLine.ini",
              material("flat", (1.0, 1.0, 1.0), comment="The level editor's graph lines, tinted by graph kind."))
        write(folder, "ini/editor.ini", editor_ini(game))
        cursor = os.path.join(folder, "ini/material/cursor.ini")
        if not os.path.exists(cursor):
            write(folder, "ini/material/cursor.ini",
                  material("simple", (1, 1, 1), "Common/cursor.tga", comment="The level editor's pointer."))


if __name__ == "__main__":
    main()
