#!/usr/bin/env python3
"""Writes the tutorial of the second castle game's sample content under data/brastel2: the
tutorial castle "levels/green/tutorial/tutorial.kvl" (two flags, water, a tower, a catapult) and
the HUD level's group "tutorial" (the nineteen messages on parchment, the narrator, the OK button).
The messages' words are drawn into their pictures with the glyphs of the generated font
"Otari-Bold_simple" already under data/brastel2. brastel2-content.py runs it at its end, after
the HUD level is written; it can also run alone (it adds its group to the HUD level once):

    python3 tools/brastel2-tutorial.py"""

import importlib.util
import os
import re
import struct

_spec = importlib.util.spec_from_file_location(
    "brastel2_content", os.path.join(os.path.dirname(os.path.abspath(__file__)), "brastel2-content.py"))
content = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(content)

Picture, kvo_quad, material, obj = content.Picture, content.kvo_quad, content.material, content.obj
write, ROOT = content.write, content.ROOT
save_picture, instance, CLEAR, GOLD = content.save_picture, content.instance, content.CLEAR, content.GOLD

FONT = "Otari-Bold_simple"
INK = (60, 24, 2, 255)
PARCHMENT = (236, 216, 168, 250)
PARCHMENT_EDGE = (150, 104, 52, 255)


# ---- words drawn with the generated font --------------------------------------------------------

def read_tga(path):
    """Width, height and RGBA rows (top row first) of a 32-bit TGA, run-length encoded or not."""
    with open(path, "rb") as f:
        data = f.read()
    id_length, _, kind = data[0], data[1], data[2]
    width, height, depth, descriptor = struct.unpack("<HHBB", data[12:18])
    if depth != 32 or kind not in (2, 10):
        raise ValueError("%s: only 32-bit true-colour pictures are read" % path)
    at = 18 + id_length
    pixels = []
    while len(pixels) < width * height:
        if kind == 2:
            b, g, r, a = data[at:at + 4]
            pixels.append((r, g, b, a))
            at += 4
            continue
        head = data[at]
        at += 1
        count = (head & 0x7F) + 1
        if head & 0x80:
            b, g, r, a = data[at:at + 4]
            pixels += [(r, g, b, a)] * count
            at += 4
        else:
            for _ in range(count):
                b, g, r, a = data[at:at + 4]
                pixels.append((r, g, b, a))
                at += 4
    rows = [pixels[y * width:(y + 1) * width] for y in range(height)]
    if not descriptor & 0x20:   # bottom row first
        rows.reverse()
    return width, height, rows


class Glyphs:
    """The font's atlas and, per character, its advance, its quad (in units of the font size)
    and its rectangle in the atlas."""

    def __init__(self, name):
        self.width, self.height, self.rows = read_tga(os.path.join(ROOT, "textures", "font_%s.tga" % name))
        self.chars = {}
        with open(os.path.join(ROOT, "fonts", "%s.xml" % name)) as f:
            # Each glyph's object is named after its character code: "c065" is "A".
            rows = re.findall(r'objectName="c(\d+)"\s+sizeX="([\d.]+)"', f.read())
        for code, size_x in rows:
            with open(os.path.join(ROOT, "objects", "fonts", name, "c%s.kvo" % code)) as f:
                kvo = f.read()
            xs = [float(x) for x in re.findall(r'position x="([-\d.]+)"', kvo)]
            us = [float(u) for u in re.findall(r'u="([-\d.]+)"', kvo)]
            vs = [float(v) for v in re.findall(r'v="([-\d.]+)"', kvo)]
            self.chars[chr(int(code))] = (float(size_x), max(xs) - min(xs) if xs else 0.0,
                                          (min(us), min(vs), max(us), max(vs)) if us else None)
        self.line_height = 1.1875

    def measure(self, text, size):
        # As draw() lays the text out: the advances are in units of the em, size / line_height.
        return sum(self.chars.get(c, self.chars[" "])[0] for c in text) * size / self.line_height

    def draw(self, picture, x, y, text, size, colour):
        """The text with its top-left corner at (x, y) and a line height of size pixels."""
        em = size / self.line_height
        pen = float(x)
        for c in text:
            advance, quad_width, uv = self.chars.get(c, self.chars[" "])
            if uv and quad_width > 0:
                u0, v0, u1, v1 = uv
                w, h = quad_width * em, size
                left = pen + advance * em / 2.0 - w / 2.0
                for py in range(int(h)):
                    sy = min(self.height - 1, int((v0 + (v1 - v0) * (py + 0.5) / h) * self.height))
                    for px in range(int(w)):
                        sx = min(self.width - 1, int((u0 + (u1 - u0) * (px + 0.5) / w) * self.width))
                        alpha = self.rows[sy][sx][3]
                        if alpha:
                            tx, ty = int(left) + px, int(y) + py
                            if 0 <= tx < picture.width and 0 <= ty < picture.height:
                                under = picture.pixels[ty * picture.width + tx]
                                k = alpha / 255.0
                                picture.pixels[ty * picture.width + tx] = tuple(
                                    int(under[i] * (1 - k) + colour[i] * k) for i in range(3)) + (max(under[3], alpha),)
            pen += advance * em

    def wrap(self, text, size, width):
        lines, line = [], ""
        for word in text.split():
            candidate = (line + " " + word).strip()
            if line and self.measure(candidate, size) > width:
                lines.append(line)
                line = word
            else:
                line = candidate
        return lines + ([line] if line else [])


def words_picture(glyphs, text, width, height, size, centred=False):
    """A clear picture with the text in ink, wrapped to its width and centred in its height."""
    picture = Picture(width, height, CLEAR)
    lines = glyphs.wrap(text, size, width - 8)
    top = (height - len(lines) * size * 1.15) / 2.0
    for i, line in enumerate(lines):
        left = (width - glyphs.measure(line, size)) / 2.0 if centred else 4
        glyphs.draw(picture, left, top + i * size * 1.15, line, size, INK)
    return picture


def parchment(width, height):
    picture = Picture(width, height, PARCHMENT)
    for i in range(3):
        picture.rect(0, i, width, i + 1, PARCHMENT_EDGE)
        picture.rect(0, height - 1 - i, width, height - i, PARCHMENT_EDGE)
        picture.rect(i, 0, i + 1, height, PARCHMENT_EDGE)
        picture.rect(width - 1 - i, 0, width - i, height, PARCHMENT_EDGE)
    for y in range(6, height - 6, 9):
        for x in range(6 + (y // 9) % 5, width - 6, 23):
            picture.set(x, y, (226, 202, 150, 250))
    return picture


# ---- the HUD level's tutorial group -------------------------------------------------------------

# The messages in their order: name, words, and the parchment they stand on.
MESSAGES = [
    ("tutorial.controlInfo", "Arrow keys or W A S D move you along the edge and across the land. "
     "Hold Ctrl to run on the edge. The left mouse button walks you to where it points. "
     "Escape pauses the game. Return or a click on OK closes a message.", "large"),
    ("tutorial.greetingsSir", "Welcome, Sir! I will show you how to conquer a castle.", "tiny"),
    ("tutorial.moving", "Walk along the edge of the land. Press Return when you are ready to conquer it.", "small"),
    ("tutorial.conquering", "Leave the edge and draw a line across the land. Close it on the edge: "
     "the ground you cut off is yours. Follow the blinking path.", "small"),
    ("tutorial.waterAndSwamp", "Water and swamp slow you down.", "water"),
    ("tutorial.firstLandConquered", "Well done! This land is yours now.", "tiny"),
    ("tutorial.captureTheBadge", "Conquer the ground under the flag to take it.", "tiny"),
    ("tutorial.firstBadgeCaptured", "You took your first flag!", "tiny"),
    ("tutorial.aimOfTheGame", "Take every flag of a castle to win it. Nothing must touch your line "
     "while you draw it.", "tiny"),
    ("tutorial.dragonIntroduction", "A dragon! If it touches your line, you lose a life.", "tiny"),
    ("tutorial.killADragon", "Cut the dragon off in a small piece of land to capture it.", "tiny"),
    ("tutorial.dragonKilled", "The dragon is captured.", "tiny"),
    ("tutorial.towerIntroduction", "Towers shoot at you while you draw. Keep out of their reach, or "
     "destroy them: a castle is only won when its towers are gone.", "small"),
    ("tutorial.catapultIntroduction", "Conquer the catapult: it throws a stone at the tower.", "tiny"),
    ("tutorial.towerDestroyed", "The tower is destroyed!", "tiny"),
    ("tutorial.powerupIntroduction", "Powerups help you for a while. Conquer the ground under one to "
     "take it.", "tiny"),
    ("tutorial.powerupCaptured", "This one makes you faster for a while.", "tiny"),
    ("tutorial.lastBadgeToCapture", "Take the last flag to finish the tutorial.", "tiny"),
    ("tutorial.completed", "The tutorial is done. Your campaign awaits you!", "tiny"),
]
LADY = ("tutorial.greetingsLady", "Welcome, Lady! I will show you how to conquer a castle.", "tiny")

# Parchment: centre, size; the words stand in the part right of the narrator. OK buttons stand
# at (355.5, 580), (355.5, 510) for the tower message and (640.5, 220) for the first message.
PARCHMENTS = {
    "tiny": ((380, 668), (440, 200)),
    "small": ((380, 630), (440, 276)),
    "large": ((640, 450), (760, 540)),
    "water": ((960, 676), (400, 140)),
}
WORDS = {
    "tiny": ((400, 684), (400, 140)),
    "small": ((400, 660), (400, 200)),
    "large": ((640, 480), (700, 380)),
    "water": ((960, 676), (360, 110)),
}


def tutorial_group():
    """The objects of the group and their instances in the HUD level."""
    glyphs = Glyphs(FONT)
    text = ""
    for kind, ((x, y), (w, h)) in PARCHMENTS.items():
        name = "tutorial/pergament_%s" % kind
        save_picture(name + ".tga", parchment(w // 2, h // 2))
        material("/" + name, name + ".tga")
        obj("/%s.kvo" % name, kvo_quad("/" + name, w, h))
        member = {"tiny": "Tiny", "small": "Small", "large": "Large", "water": "Water"}[kind]
        text += instance("tutorial.pergament%s(0)" % member, "/tutorial", "pergament_%s.kvo" % kind, x, y, 3.8,
                         group="tutorial")
    for i, (name, words, kind) in enumerate(MESSAGES + [LADY]):
        (x, y), (w, h) = WORDS[kind]
        size = 30 if kind == "large" else 24
        file_name = "tutorial/message_%s" % name.split(".")[1]
        save_picture(file_name + ".tga", words_picture(glyphs, words, w, h, size))
        material("/" + file_name, file_name + ".tga")
        obj("/%s.kvo" % file_name, kvo_quad("/" + file_name, w, h))
        text += instance("%s(%d)" % (name, i), "/tutorial", "message_%s.kvo" % name.split(".")[1], x, y, 3.4,
                         group="tutorial")

    # The narrator: a monk in a brown habit with a book, left of the small parchments.
    padre = Picture(64, 96, CLEAR)
    padre.disc(32, 20, 13, (240, 204, 170, 255))
    padre.disc(32, 12, 12, (110, 70, 36, 255))
    padre.rect(14, 34, 50, 94, (120, 76, 40, 255))
    padre.rect(10, 50, 54, 62, (120, 76, 40, 255))
    padre.rect(22, 52, 42, 70, (200, 30, 30, 255))
    padre.rect(30, 34, 34, 94, (90, 56, 28, 255))
    save_picture("tutorial/padre.tga", padre)
    material("/tutorial/padre", "tutorial/padre.tga")
    obj("/tutorial/padre.kvo", kvo_quad("/tutorial/padre", 96, 144))
    text += instance("tutorial.padreTuto(0)", "/tutorial", "padre.kvo", 120, 660, 3.4, group="tutorial")

    for name, colour in (("OK", (112, 72, 40, 255)), ("OKHighlighted", (200, 150, 60, 255))):
        button = Picture(96, 32, colour)
        button.rect(0, 0, 96, 2, GOLD)
        button.rect(0, 30, 96, 32, GOLD)
        glyphs.draw(button, (96 - glyphs.measure("OK", 24)) / 2.0, 4, "OK", 24, (255, 240, 200, 255))
        save_picture("tutorial/%s.tga" % name, button)
        material("/tutorial/%s" % name, "tutorial/%s.tga" % name)
        obj("/tutorial/%s.kvo" % name, kvo_quad("/tutorial/%s" % name, 96, 32))
        text += instance("tutorial.%s(0)" % name, "/tutorial", "%s.kvo" % name, 355.5, 580, 3, group="tutorial")
    return text


def add_to_hud_level(group_text):
    path = os.path.join(ROOT, "levels", "hud", "hud.kvl")
    with open(path) as f:
        hud = f.read()
    if 'group="tutorial"' in hud:
        hud = "".join(part for part in re.split(r"(?<=</instance>\n)", hud) if 'group="tutorial"' not in part)
    hud = hud.replace("\t</instances>\n</level>", group_text + "\t</instances>\n</level>")
    with open(path, "w", newline="\n") as f:
        f.write(hud)


# ---- the tutorial castle -------------------------------------------------------------------------

def tutorial_level():
    """The castle the messages walk through. The script opens it in four playing areas: the
    strip (28..800, 248..428) with water and the first flag, the band below it where a dragon
    appears, the upper right part with a tower and the catapult that destroys it, and the lower
    right part with the powerup's place (1050, 238) and the last flag."""
    name = "tutorial"
    captured, cover = content.ground_pictures(4, [(130, 24), (40, 84)])
    save_picture("levels/%s.tga" % name, captured)
    save_picture("levels/%s_b.tga" % name, cover)
    material("/levels/%s" % name, "levels/%s.tga" % name, comment="The ground once captured.")
    material("/levels/%s_b" % name, "levels/%s_b.tga" % name, comment="The ground not yet captured.")
    obj("/levels/%s/background.kvo" % name, kvo_quad("/levels/%s" % name, 1280, 800, 0.625, 0.78125))
    text = content.castle_level(name, player=(28, 300), flags=[(730, 340), (1180, 160)],
                                water={"graph.water.1": [(420, 300), (520, 300), (520, 380), (420, 380)]},
                                level_time=900)
    actors = (instance("tower1", "/sets/Green/tower", "tower.kvo", 1150, 520, 70) +
              instance("catapult1", "/Common/catapult", "catapult.kvo", 1032, 716, 70))
    end = "\t</instances>\n</level>"
    write("levels/green/tutorial/tutorial.kvl", text.replace(end, actors + end))


def main():
    add_to_hud_level(tutorial_group())
    tutorial_level()


if __name__ == "__main__":
    main()
