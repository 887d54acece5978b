#!/usr/bin/env python3
"""Writes the sample content of the second castle game under data/brastel2: levels, objects,
materials, shaders, configuration, the menu, the language file and generated textures. Everything
is simple geometry and pictures drawn here; the game's three fonts come from DejaVu Sans Bold
through the engine's font generator. Run it again after changing it:

    python3 tools/brastel2-content.py [build/kovrane-fontgen]

Without the font generator's path the fonts already under data/brastel2 stay as they are."""

import math
import os
import re
import struct
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "brastel2")


def write(path, text, binary=False):
    full = os.path.join(ROOT, path.lstrip("/"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    if binary:
        with open(full, "wb") as f:
            f.write(text)
    else:
        with open(full, "w", newline="\n") as f:
            f.write(text)


# ---- pictures ---------------------------------------------------------------------------------

def inside(points, px, py):
    """Whether the point lies inside the polygon of (x, y) corners (even-odd rule)."""
    found = False
    for i in range(len(points)):
        (x0, y0), (x1, y1) = points[i], points[i - 1]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            found = not found
    return found


class Picture:
    """RGBA pixels, top row first."""

    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [colour] * (width * height)

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = colour

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def polygon(self, points, colour):
        """Fills the convex or concave polygon of (x, y) corners, pixel centres inside."""
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.height, int(max(ys)) + 1)):
            for x in range(max(0, int(min(xs))), min(self.width, int(max(xs)) + 1)):
                if inside(points, x + 0.5, y + 0.5):
                    self.pixels[y * self.width + x] = colour

    def line(self, a, b, colour):
        """A line one pixel wide from point a to point b."""
        steps = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        for k in range(steps + 1):
            t = k / float(steps)
            self.set(int(a[0] + t * (b[0] - a[0])), int(a[1] + t * (b[1] - a[1])), colour)

    def arrow(self, x0, y0, size, colour, right=True):
        """An arrow in the size by size square at (x0, y0), pointing right or left."""
        s = size / 40.0
        shape = [(4, 15), (20, 15), (20, 5), (37, 20), (20, 35), (20, 25), (4, 25)]
        self.polygon([(x0 + (x if right else 40 - x) * s, y0 + y * s) for x, y in shape], colour)

    def ring(self, cx, cy, r, width, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if (r - width) ** 2 <= d <= r * r:
                    self.set(x, y, colour)

    def tga(self):
        """Run-length encoded 32-bit TGA, top-left origin."""
        header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, self.width, self.height, 32, 0x28)
        out = bytearray(header)
        bgra = [bytes(max(0, min(255, int(c))) for c in (b, g, r, a)) for (r, g, b, a) in self.pixels]
        for row in range(self.height):
            line = bgra[row * self.width:(row + 1) * self.width]
            i = 0
            while i < len(line):
                run = 1
                while i + run < len(line) and run < 128 and line[i + run] == line[i]:
                    run += 1
                if run > 1:
                    out.append(0x80 | (run - 1))
                    out += line[i]
                    i += run
                else:
                    start = i
                    while i < len(line) and i - start < 128 and (i + 1 >= len(line) or line[i + 1] != line[i]):
                        i += 1
                    out.append(i - start - 1)
                    for p in line[start:i]:
                        out += p
        return bytes(out)


def save_picture(name, picture):
    write("textures/" + name, picture.tga(), binary=True)


_glyphs = None


def glyphs():
    """The glyphs of the generated font under data/brastel2 (the tutorial writer reads them), to
    draw words into pictures."""
    global _glyphs
    if _glyphs is None:
        import importlib.util
        spec = importlib.util.spec_from_file_location(
            "brastel2_tutorial", os.path.join(os.path.dirname(os.path.abspath(__file__)), "brastel2-tutorial.py"))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        _glyphs = module.Glyphs(module.FONT)
    return _glyphs


# The pictures of worded objects share one sheet and one material per level (a level draws a
# limited number of materials): each object shows its own part of its sheet. The HUD level's
# sheet is "hud", the menu level's "menu".
WORDS_WIDTH = 1024
WORDS_HEIGHTS = {"hud": 2048, "hudBuildings": 1024, "menu": 512, "tutorial": 1024}
_sheets = {}


def worded(name, words, width, height, colour, ink=(255, 240, 200, 255), size=24, sheet_name="hud",
           text_height=None, decorate=None, box=None):
    """An object "<name>.kvo" of the size showing the words, centred, on a plain ground with a
    gold edge (none on a clear ground), drawn into the words sheet that save_words writes. With
    text_height the words are centred in that many rows from the top; with box (x0, y0, x1, y1)
    the ground and the words fill only that part and the rest stays clear; decorate(picture)
    draws more onto the picture. Answers the object's file name."""
    WORDS_HEIGHT = WORDS_HEIGHTS[sheet_name]
    if sheet_name not in _sheets:
        _sheets[sheet_name] = {"sheet": Picture(WORDS_WIDTH, WORDS_HEIGHT, CLEAR), "x": 0, "y": 0, "row": 0}
    _words = _sheets[sheet_name]
    if _words["x"] + width > WORDS_WIDTH:
        _words["x"], _words["y"], _words["row"] = 0, _words["y"] + _words["row"], 0
    x0, y0 = _words["x"], _words["y"]
    if y0 + height > WORDS_HEIGHT:
        raise ValueError("the words sheet is full at %s" % name)
    _words["x"] += width
    _words["row"] = max(_words["row"], height)
    bx0, by0, bx1, by1 = box or (0, 0, width, height)
    picture = Picture(width, height, colour if not box else CLEAR)
    picture.rect(bx0, by0, bx1, by1, colour)
    if colour[3]:
        picture.rect(bx0, by0, bx1, by0 + 2, GOLD)
        picture.rect(bx0, by1 - 2, bx1, by1, GOLD)
        picture.rect(bx0, by0, bx0 + 2, by1, GOLD)
        picture.rect(bx1 - 2, by0, bx1, by1, GOLD)
    font = glyphs()
    lines = font.wrap(words, size, bx1 - bx0 - 16)
    top = by0 + ((text_height or by1 - by0) - len(lines) * size * 1.15) / 2.0
    for i, line in enumerate(lines):
        font.draw(picture, bx0 + (bx1 - bx0 - font.measure(line, size)) / 2.0, top + i * size * 1.15, line, size, ink)
    if decorate:
        decorate(picture)
    sheet = _words["sheet"]
    for y in range(height):
        sheet.pixels[(y0 + y) * WORDS_WIDTH + x0:(y0 + y) * WORDS_WIDTH + x0 + width] = \
            picture.pixels[y * width:(y + 1) * width]
    # Half a texel in from the picture's edges: filtering there would take in its neighbour's.
    obj("/%s.kvo" % name, kvo_quad("/%s/words" % sheet_name, width, height, (x0 + width - 0.5) / WORDS_WIDTH,
                                   (y0 + height - 0.5) / WORDS_HEIGHT, u0=(x0 + 0.5) / WORDS_WIDTH,
                                   v0=(y0 + 0.5) / WORDS_HEIGHT))
    return name.split("/")[-1] + ".kvo"


def save_words(sheet_name="hud", render_state=None, comment=""):
    """A words sheet and its material ("/hud/words", "/menu/words"), once every worded object
    of it is made."""
    if sheet_name in _sheets:
        save_picture("%s/words.tga" % sheet_name, _sheets[sheet_name]["sheet"])
        material("/%s/words" % sheet_name, "%s/words.tga" % sheet_name, render_state=render_state, comment=comment)


GRASS = (74, 152, 58, 255)
GRASS_DARK = (58, 128, 46, 255)
FOG = (46, 52, 74, 255)
FOG_DARK = (36, 40, 60, 255)
STONE = (150, 146, 138, 255)
STONE_DARK = (104, 100, 96, 255)
ROOF = (176, 52, 40, 255)
WATER = (52, 104, 196, 255)
SWAMP = (86, 104, 52, 255)
SWAMP_DARK = (60, 74, 36, 255)
WHITE = (255, 255, 255, 255)
GOLD = (240, 200, 40, 255)
CLEAR = (0, 0, 0, 0)


# The ground of each land: captured (light, dark) and cover (light, dark).
LANDS = {
    "green": (GRASS, GRASS_DARK, FOG, FOG_DARK),
    "orc": ((176, 146, 92, 255), (156, 124, 76, 255), (58, 50, 62, 255), (46, 40, 52, 255)),
    "dark": ((112, 104, 120, 255), (92, 84, 102, 255), (40, 36, 70, 255), (30, 26, 56, 255)),
}


def ground_pictures(seed, castle_cells, land="green"):
    """The captured look (the land's ground with a castle) and the cover of the ground not yet
    captured, both mapped like the ground geometry: a 2048 x 1024 layout (here at one eighth)
    whose top-left 160 x 100 texels show the 1280 x 800 screen."""
    light, dark, fog, fog_dark = LANDS[land]
    captured = Picture(256, 128, light)
    cover = Picture(256, 128, fog)
    for y in range(128):
        for x in range(256):
            if (x // 4 + y // 4 + seed) % 2 == 0:
                captured.set(x, y, dark)
            if (x // 8 + y // 8) % 2 == 0:
                cover.set(x, y, fog_dark)
    # The castle: walls, towers and roofs, in screen eighths (y down).
    for (cx, cy) in castle_cells:
        captured.rect(cx - 14, cy - 8, cx + 14, cy + 10, STONE)
        for tx in (cx - 14, cx + 10):
            captured.rect(tx, cy - 16, tx + 5, cy + 10, STONE_DARK)
            captured.rect(tx - 1, cy - 20, tx + 6, cy - 16, ROOF)
        captured.rect(cx - 3, cy + 2, cx + 3, cy + 10, STONE_DARK)
    return captured, cover


def sheet(frame_w, frame_h, columns, rows, tex_w, tex_h, draw):
    picture = Picture(tex_w, tex_h, CLEAR)
    for row in range(rows):
        for column in range(columns):
            draw(picture, column * frame_w, row * frame_h, column, row)
    return picture


# ---- objects ----------------------------------------------------------------------------------

def kvo_quad(material, width, height, u1=1.0, v1=1.0, script=None, u0=0.0, v0=0.0):
    """A flat quad centred on the object's origin facing the castle camera, its texture
    coordinates (u0, v0) at the top-left corner and (u1, v1) at the bottom-right."""
    w, h = width / 2.0, height / 2.0
    corners = [(-w, -h, u0, v1), (w, -h, u1, v1), (-w, h, u0, v0), (w, h, u1, v0)]
    lines = ['<?xml version="1.0"?>', '<object version="1.0">']
    if script:
        lines.append('\t<script name="%s" />' % script)
    lines.append('\t<material id="0" name="%s" />' % material)
    lines.append("\t<mesh>")
    lines.append("\t\t<vertices>")
    for i, (x, y, _, _) in enumerate(corners):
        lines.append('\t\t\t<vertex id="%d">' % i)
        lines.append('\t\t\t\t<position x="%g" y="%g" z="0"/>' % (x, y))
        lines.append('\t\t\t\t<normal x="0" y="0" z="-1"/>')
        lines.append("\t\t\t</vertex>")
    lines.append("\t\t</vertices>")
    lines.append("\t\t<polygons>")
    for triangle in ((0, 2, 1), (2, 3, 1)):
        lines.append('\t\t\t<triangle materialid="0">')
        for index in triangle:
            u, v = corners[index][2], corners[index][3]
            lines.append('\t\t\t\t<index id="%d">' % index)
            lines.append('\t\t\t\t\t<uv id="1" u="%g" v="%g">' % (u, v))
            lines.append("\t\t\t\t</index>")
        lines.append("\t\t\t</triangle>")
    lines.append("\t\t</polygons>")
    lines.append("\t</mesh>")
    lines.append("</object>")
    return "\n".join(lines) + "\n"


def material(name, texture=None, shader="simple", diffuse=(1, 1, 1), address="clamp", comment="", render_state=None):
    lines = []
    if comment:
        lines.append("// " + comment)
    lines.append("shader = %s" % shader)
    if render_state:
        lines.append("renderState = %s" % render_state)
    lines.append("diffuse_r = %g" % diffuse[0])
    lines.append("diffuse_g = %g" % diffuse[1])
    lines.append("diffuse_b = %g" % diffuse[2])
    if texture:
        lines.append("nTexture = 1")
        lines.append("texture_0_filename = %s" % texture)
        lines.append("texture_0_addressmode = %s" % address)
    else:
        lines.append("nTexture = 0")
    write("ini/material/%s.ini" % name.lstrip("/"), "\n".join(lines) + "\n")


def obj(path, text):
    write("objects/" + path.lstrip("/"), text)


# ---- shaders ----------------------------------------------------------------------------------

SPRITE_SHADER = """// Flat sprites of the castle game: the texture moved by the object's frame offset, times the
// material's colour and the object's colour and alpha.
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
float4 uvOffset;

float4 main(float2 texCoord0 : TEXCOORD0, float4 colour : TEXCOORD1) : COLOR0
{
    return tex2D(tex0, texCoord0 + uvOffset.xy) * colour;
}
#endif
"""

FLAT_SHADER = """// Lines of the castle game: the material's colour and the object's alpha.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 colour : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.colour = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(float4 colour : TEXCOORD0) : COLOR0
{
    return colour;
}
#endif
"""

DISPLAY_SHADER = """// The game's picture in the window: the main render target (tex0, over the part of its texture
// that the 1280 x 800 picture fills) with the top texture (tex1) laid over it by its alpha.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv = uv;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
sampler2D tex1;

float4 main(VS_OUTPUT input) : COLOR0
{
    float4 picture = tex2D(tex0, input.uv);
    float4 top = tex2D(tex1, input.uv / float2(0.625, 0.78125));
    return float4(lerp(picture.rgb, top.rgb, top.a), 1.0);
}
#endif
"""


def top_texture(edge):
    """A frame round the window, clear inside."""
    picture = Picture(256, 128, CLEAR)
    for y in range(128):
        for x in range(256):
            border = min(x, y, 255 - x, 127 - y)
            if border < 2:
                picture.set(x, y, edge)
            elif border < 4:
                # Opaque too: clouds drifting out of the window pass under the frame.
                picture.set(x, y, (edge[0] + 40, edge[1] + 30, edge[2] + 20, 255))
    return picture


# ---- the game's content -----------------------------------------------------------------------

def main():
    write("shaders/simple.shader", SPRITE_SHADER)
    write("shaders/letsarb.shader", SPRITE_SHADER)
    write("shaders/cursor.shader", SPRITE_SHADER)
    write("shaders/flat.shader", FLAT_SHADER)
    write("shaders/display.shader", DISPLAY_SHADER)
    write("textures/Common/toptexture/top_texture.kvt", top_texture((60, 36, 20, 255)).tga(), binary=True)
    write("textures/Common/toptexture/top_texture_zombie.kvt", top_texture((40, 90, 30, 255)).tga(), binary=True)

    material("line", shader="flat", diffuse=(1.0, 0.95, 0.6), comment="The level edge.")
    material("line_capture", shader="flat", diffuse=(1, 0, 0), comment="The player's capture line.")
    white = Picture(8, 8, WHITE)
    save_picture("Common/white.tga", white)
    material("plane", "Common/white.tga", comment="The white flash over a captured polygon.")

    # The ground of the two sample castles: captured look and cover.
    for name, seed, castles in (("green12", 0, [(40, 30), (120, 70)]), ("green13", 1, [(80, 24), (30, 80)])):
        captured, cover = ground_pictures(seed, castles)
        save_picture("levels/%s.tga" % name, captured)
        save_picture("levels/%s_b.tga" % name, cover)
        material("/levels/%s" % name, "levels/%s.tga" % name, comment="The ground once captured.")
        material("/levels/%s_b" % name, "levels/%s_b.tga" % name, comment="The ground not yet captured.")
        # The level's picture covers the screen, mapped like the ground geometry.
        obj("/levels/%s/background.kvo" % name, kvo_quad("/levels/%s" % name, 1280, 800, 0.625, 0.78125))

    # The player: walking frames in row 0 (frame 4 stands), an idle animation in row 1; one
    # figure per avatar of the options page (five), each in its own colour.
    for index, colour in enumerate(((60, 90, 210), (200, 60, 60), (80, 170, 80), (170, 90, 200), (230, 160, 40))):
        def draw_player(p, x, y, column, row, colour=colour):
            body = colour + (255,) if row == 0 else tuple(min(255, c + 30) for c in colour) + (255,)
            p.disc(x + 16, y + 16, 11, body)
            p.disc(x + 16, y + 8 + (column % 2) * 2, 5, (250, 220, 180, 255))
            p.rect(x + 10 + column % 3, y + 26, x + 14 + column % 3, y + 31, (40, 40, 40, 255))
            p.rect(x + 18 - column % 3, y + 26, x + 22 - column % 3, y + 31, (40, 40, 40, 255))
        picture = "player" if index == 0 else "player%02d" % index
        save_picture("characters/%s.tga" % picture, sheet(32, 32, 8, 2, 256, 64, draw_player))
        material("/characters/player/%s" % picture, "characters/%s.tga" % picture)
        obj("/characters/player/player%02d.kvo" % index,
            kvo_quad("/characters/player/%s" % picture, 32, 32, 32 / 256, 32 / 64, script="brastel2PlayerControlScript"))
    ring = Picture(64, 64, CLEAR)
    ring.ring(32, 32, 30, 4, GOLD)
    save_picture("characters/player_ring.tga", ring)
    material("/characters/player/player_ring", "characters/player_ring.tga")
    obj("/characters/player/player_ring.kvo", kvo_quad("/characters/player/player_ring", 40, 40))

    def draw_death(p, x, y, column, row):
        frame = row * 4 + column
        p.ring(x + 16, y + 16, 4 + frame, 3, (255, 120 - frame * 6, 40, 255 - frame * 12))
    save_picture("Common/playerDeathAnimation.tga", sheet(32, 32, 4, 4, 128, 128, draw_death))
    material("/Common/playerDeathAnimation/playerDeathAnimation", "Common/playerDeathAnimation.tga")
    obj("/Common/playerDeathAnimation/playerDeathAnimation.kvo",
        kvo_quad("/Common/playerDeathAnimation/playerDeathAnimation", 32, 32, 0.25, 0.25, script="brastel2DeathScript"))

    marker = Picture(32, 32, CLEAR)
    marker.ring(16, 16, 12, 3, WHITE)
    save_picture("Common/destination_cursor.tga", marker)
    material("/Common/destination_cursor/destination_cursor", "Common/destination_cursor.tga")
    obj("/Common/destination_cursor/destination_cursor.kvo",
        kvo_quad("/Common/destination_cursor/destination_cursor", 24, 24))

    cursor = Picture(32, 32, CLEAR)
    for i in range(20):
        cursor.rect(2, 2 + i, 2 + max(1, 20 - i), 3 + i, WHITE)
    save_picture("Common/cursor.tga", cursor)
    material("/Common/cursor/cursor", "Common/cursor.tga", shader="cursor")

    # Flags: ten frames, five a row; frame 0 rests, 1 to 9 flutter.
    def draw_flag(p, x, y, column, row):
        frame = row * 5 + column
        p.rect(x + 6, y + 4, x + 9, y + 46, (90, 60, 30, 255))
        wave = frame % 3
        p.rect(x + 9, y + 6 + wave, x + 28, y + 20 + wave, (220, 30, 30, 255))
        p.rect(x + 15, y + 10 + wave, x + 22, y + 16 + wave, GOLD)
    save_picture("Common/flag.tga", sheet(32, 48, 5, 2, 256, 128, draw_flag))
    material("/Common/flag/flag", "Common/flag.tga")
    obj("/Common/flag/flag.kvo", kvo_quad("/Common/flag/flag", 32, 48, 32 / 256, 48 / 128, script="brastel2LevelFlagScript"))

    # Powerups: thirteen animation frames in row 0, the nine kinds in row 1.
    def draw_powerup(p, x, y, column, row):
        if row == 0:
            p.disc(x + 16, y + 16, 10 + column % 4, (240, 200 - column * 8, 60, 255))
        elif column < 9:
            p.disc(x + 16, y + 16, 12, (60 + column * 20, 200, 255 - column * 20, 255))
    save_picture("Common/powerups.tga", sheet(32, 32, 16, 2, 512, 64, draw_powerup))
    material("/Common/powerups/powerup", "Common/powerups.tga")
    obj("/Common/powerups/powerup.kvo", kvo_quad("/Common/powerups/powerup", 32, 32, 32 / 512, 0.5))

    # Magic powder: eight frames across, five kinds down.
    def draw_powder(p, x, y, column, row):
        p.disc(x + 8, y + 8, max(1, 7 - column), (255, 255 - row * 30, 120 + row * 20, 255 - column * 25))
    save_picture("Common/magicPowder.tga", sheet(16, 16, 8, 8, 128, 128, draw_powder))
    material("/Common/magicPowder/magicPowder", "Common/magicPowder.tga")
    obj("/Common/magicPowder/magicPowder.kvo", kvo_quad("/Common/magicPowder/magicPowder", 16, 16, 0.125, 0.125))

    # Moving texts: banners, and the score sprite whose cells show the amounts.
    texts = Picture(64, 32, CLEAR)
    texts.rect(0, 6, 64, 26, (250, 230, 120, 220))
    texts.rect(4, 10, 60, 22, (200, 80, 40, 255))
    save_picture("Common/texts.tga", texts)
    material("/Common/texts/texts", "Common/texts.tga")
    score = Picture(256, 256, CLEAR)
    for y in range(0, 256, 12):
        for x in range(0, 256, 25):
            score.rect(x + 2, y + 2, x + 23, y + 10, (255, 240, 140, 255))
    save_picture("Common/score.tga", score)
    material("/Common/texts/score", "Common/score.tga")
    for name in ("textComboBonus2x", "textComboBonus3x", "textComboBonus4x", "textComboBonus5x",
                 "textPowerupCaptured", "textCatapultCaptured", "textDragonCaptured", "textTurretDestroyed",
                 "textTurretCaptured", "textLetsarbCaptured", "textBloodbatCaptured", "textBallistaCaptured",
                 "textBallistaDestroyed", "textBatcaveCaptured", "textGateKeyCaptured", "textMagicOrbDestroyed",
                 "textOgreCaptured"):
        obj("/Common/texts/%s.kvo" % name, kvo_quad("/Common/texts/texts", 96, 24))
    obj("/Common/texts/textComboScore.kvo", kvo_quad("/Common/texts/score", 100, 24, 0.3046875, 0.048828125))
    obj("/Common/texts/textCaptureScore.kvo", kvo_quad("/Common/texts/score", 80, 20, 0.09765625, 0.048828125))
    obj("/Common/texts/extraLifeTexts.kvo", kvo_quad("/Common/texts/score", 200, 40, 0.5, 0.048828125))

    # Everything else a level preloads: small markers of one material.
    props = Picture(32, 32, CLEAR)
    props.disc(16, 16, 12, STONE)
    props.disc(16, 16, 7, STONE_DARK)
    save_picture("Common/props.tga", props)
    material("/Common/props", "Common/props.tga")
    for path in ("/characters/green_dragon/dragon_green.kvo", "/characters/letsarb/letsarb_lighting/letsarbLightning.kvo",
                 "/characters/letsarb/fission_blur.kvo", "/characters/letsarb/fission_glow.kvo",
                 "/characters/black_dragon/fireball/fireball.kvo", "/characters/bat/bloodBat.kvo",
                 "/Common/bat_cave/bat_eye.kvo", "/Common/key/gateKey.kvo", "/Common/key/gate_open.kvo",
                 "/Common/magic_orb/magicOrb.kvo", "/Common/magic_orb/magicOrbBroken.kvo",
                 "/Common/magic_orb/magicOrb_magic.kvo", "/Common/catapult/bullet.kvo",
                 "/Common/catapult/catapult_flare.kvo", "/Common/catapult/catapult_marker.kvo",
                 "/Common/death/dragonDeath.kvo", "/Common/ballista/ballista_arrow.kvo",
                 "/Common/ballista/ballista_explosion.kvo", "/sets/Green/cannonball/cannonball.kvo",
                 "/sets/Green/ruins/ruins.kvo", "/sets/Green/explosion/explosion.kvo"):
        obj(path, kvo_quad("/Common/props", 24, 24))

    # The HUD level: a bar along the bottom and the achievement pop-up.
    bar = Picture(64, 16, (70, 46, 28, 235))
    bar.rect(0, 13, 64, 16, GOLD)
    save_picture("hud/bar.tga", bar)
    material("/hud/bar", "hud/bar.tga")
    obj("/hud/bar.kvo", kvo_quad("/hud/bar", 1280, 48))
    popup = Picture(64, 32, (230, 210, 160, 240))
    popup.rect(0, 0, 64, 2, GOLD)
    popup.rect(0, 30, 64, 32, GOLD)
    save_picture("hud/popup.tga", popup)
    material("/hud/popup", "hud/popup.tga")
    obj("/hud/achiUnlocked_bck.kvo", kvo_quad("/hud/popup", 360, 80))
    obj("/hud/achiUnlocked_title.kvo", kvo_quad("/hud/popup", 200, 24))
    obj("/hud/achiUnlocked_icon.kvo", kvo_quad("/Common/props", 56, 56, 0.1005859375, 0.201171875))

    write("levels/hud/hud.kvl", hud_level())
    save_words()
    save_words("hudBuildings")
    write("levels/green/12/green_level_12.kvl", castle_level(
        "green12", player=(500, 96), flags=[(220, 400), (1000, 600)],
        walls={"graph.wall.1": [(800, 300), (880, 300), (880, 380), (800, 380)]}, level_time=180,
        # The first land's castle holds the tower its first page describes, in the far corner
        # with the second flag: its balls need seconds to reach a line drawn up from the start.
        actors=[("tower1", "/sets/Green/tower", "tower.kvo", 1100, 660)]))
    write("levels/green/13/green_level_13.kvl", castle_level(
        "green13", player=(1252, 400), flags=[(400, 300), (900, 500), (640, 700)],
        walls={"graph.wall.1": [(300, 500), (380, 500), (380, 560), (300, 560)]},
        water={"graph.water.1": [(600, 200), (760, 200), (760, 320), (600, 320)]}, level_time=150,
        # The second land's castle meets the player with the green dragon its first page describes.
        actors=[("dragon1", "/characters/green_dragon", "dragon_green.kvo", 900, 560)]))

    write("ini/config/powerup.ini", "powerupFrames = 13\npowerupAnimationFps = 13\npowerupPopTime = 10\nradius = 6\n")
    write("ini/config/player.ini", "\n".join([
        "// The player of the sample content: five avatars (00 to 04), each with five walking frames",
        "// and an idle animation in the second row of its sheet.",
        "ringAnimationCount = 2", "ringFadeDuration = 1", "ringZoomDuration = 1", "runningModifier = 2",
        "deathAnimationFramesX = 4", "deathAnimationFramesY = 4", "deathAnimationFps = 25", "radius = 10"] +
        ["animation%02dFramesX = 5\nanimation%02dFramesY = 1\nanimation%02dFps = 10\nnIdleAnims%02d = 1\n"
         "idleAnim%02dFps = 8\nidleTimer%02dMin = 4\nidleTimer%02dMax = 8" % ((avatar,) * 7) for avatar in range(5)] +
        [""]))


def frame(x, y, z):
    return ('\t\t\t<frame time="0">\n\t\t\t\t<position x="%g" y="%g" z="%g" />\n'
            '\t\t\t\t<rotation _11="1" _12="0" _13="0" _21="0" _22="1" _23="0" _31="0" _32="0" _33="1" />\n'
            '\t\t\t</frame>\n' % (x, y, z))


def instance(name, set_name, file_name, x, y, z, group=None):
    group_text = ' group="%s"' % group if group else ""
    return ('\t\t<instance name="%s"%s>\n\t\t\t<objectref set="%s" filename="%s" />\n%s\t\t</instance>\n'
            % (name, group_text, set_name, file_name, frame(x, y, z)))


def locator(name, x, y, z, group=None):
    group_text = ' group="%s"' % group if group else ""
    return '\t\t<instance name="%s"%s>\n%s\t\t</instance>\n' % (name, group_text, frame(x, y, z))


def graph_file(points):
    lines = ['<?xml version="1.0"?>', '<graph version="0.1">', "\t<points>"]
    for i, (x, y) in enumerate(points):
        lines.append('\t\t<point id="%d">' % i)
        lines.append('\t\t\t<position x="%g" y="%g" z="60" />' % (x, y))
        lines.append("\t\t</point>")
    lines.append("\t</points>")
    lines.append("\t<edges>")
    for i in range(len(points)):
        lines.append('\t\t<edge start="%d" end="%d" />' % (i, (i + 1) % len(points)))
    lines.append("\t</edges>")
    lines.append("</graph>")
    return "\n".join(lines) + "\n"


def castle_level(name, player, flags, walls=None, water=None, level_time=180, actors=(), swamps=None, paths=()):
    """A castle's level text: its ground, the player's start, flags, walls, water and swamps
    (name: corners, each shown as a picture over the ground), the actors (name, set, file, x, y)
    and the graphs (name, points) its patrols walk."""
    body = ['<?xml version="1.0"?>', '<level version="0.1">', "\t<properties>",
            '\t\t<property key="backgroundMaterial" value="/levels/%s" />' % name,
            '\t\t<property key="levelTime" value="%d" />' % level_time,
            '\t\t<property key="script" value="brastel2LevelScript" />',
            "\t</properties>", "\t<instances>"]
    text = "\n".join(body) + "\n"
    text += instance("background", "/levels/%s" % name, "background.kvo", 640, 400, 95)
    text += locator("player", player[0], player[1], 60)
    for i, (x, y) in enumerate(flags):
        text += instance("flag%d" % i, "/Common/flag", "flag.kvo", x, y, 78, group="level_flag")

    def graph(graph_name, points):
        file_name = graph_name.replace(".", "_")
        write("objects/levels/%s/%s.kvg" % (name, file_name), graph_file(points))
        return ('\t\t<instance name="%s">\n\t\t\t<graphref set="/levels/%s" filename="%s" />\n\t\t</instance>\n'
                % (graph_name, name, file_name))

    for look, kind in (("wall", walls), ("water", water), ("swamp", swamps)):
        for graph_name, points in (kind or {}).items():
            text += graph(graph_name, points)
            # The wall, water or swamp shows as a picture over the ground.
            file_name = graph_name.replace(".", "_")
            cx = (min(p[0] for p in points) + max(p[0] for p in points)) / 2.0
            cy = (min(p[1] for p in points) + max(p[1] for p in points)) / 2.0
            w = max(p[0] for p in points) - min(p[0] for p in points)
            h = max(p[1] for p in points) - min(p[1] for p in points)
            obj_name = "%s_%s.kvo" % (look, file_name)
            obj("/levels/%s/%s" % (name, obj_name), kvo_quad("/levels/%s" % look, w, h))
            text += instance("%s_%s" % (look, file_name), "/levels/%s" % name, obj_name, cx, cy, 86)
    for graph_name, points in paths:
        text += graph(graph_name, points)
    for actor_name, set_name, file_name, x, y in actors:
        text += instance(actor_name, set_name, file_name, x, y, 70)
    text += "\t</instances>\n</level>\n"
    wall = Picture(16, 16, STONE)
    wall.rect(0, 7, 16, 9, STONE_DARK)
    save_picture("levels/wall.tga", wall)
    material("/levels/wall", "levels/wall.tga", address="repeat")
    save_picture("levels/water.tga", Picture(16, 16, WATER))
    material("/levels/water", "levels/water.tga", address="repeat")
    swamp = Picture(16, 16, SWAMP)
    swamp.rect(3, 5, 7, 7, SWAMP_DARK)
    swamp.rect(10, 11, 14, 13, SWAMP_DARK)
    save_picture("levels/swamp.tga", swamp)
    material("/levels/swamp", "levels/swamp.tga", address="repeat")
    return text


POWERUP_WORDS = (
    "Swift boots: castles may now hold a powerup that makes you run faster for 10 seconds.",
    "Castles may now hold an extra life.",
    "Castles may now hold a spell that banishes one enemy.",
    "Castles may now hold an hourglass that stops the clock for 8 seconds.",
    "Castles may now hold a spell that silences the towers for 12 seconds.",
    "Castles may now hold a spell that freezes the monsters for 12 seconds.",
    "Castles may now hold a minute more on the clock.",
    "Castles may now hold a shield: nothing can hurt you for 7 seconds.",
    "Castles may now hold wings: fly over walls and water for 10 seconds.",
)


def hud_level():
    text = '<?xml version="1.0"?>\n<level version="0.1">\n\t<properties>\n\t</properties>\n\t<instances>\n'
    # The bar lies under the field: above it the window's frame would cover it.
    text += instance("hudBar", "/hud", "bar.kvo", 640, 52, 5)
    text += locator("score", 640, 52, 4)
    text += locator("time_remaining", 120, 52, 4)
    text += locator("level", 330, 52, 4)
    text += locator("lives", 930, 52, 4)
    text += locator("toDo_shields", 1080, 52, 4)
    text += locator("toDo_towers", 1210, 52, 4)
    # Each number's caption before it.
    for name, words, x in (("time", "Time", 75), ("level", "Castle", 270), ("score", "Score", 515),
                           ("lives", "Lives", 880), ("flags", "Flags", 1045), ("towers", "Towers", 1165)):
        text += instance("hudCaption_%s" % name, "/hud/words",
                         worded("hud/words/hudCaption_%s" % name, words, 80, 28, CLEAR, size=18), x, 52, 4)
    text += instance("achiUnlocked.bck", "/hud", "achiUnlocked_bck.kvo", 640, 700, 3, group="achievement")
    text += instance("achiUnlocked.title", "/hud", "achiUnlocked_title.kvo", 640, 726, 2.5, group="achievement")
    text += instance("achiUnlocked.icon", "/hud", "achiUnlocked_icon.kvo", 500, 694, 2.5, group="achievement")
    text += locator("achiUnlocked.text", 540, 690, 2.5)
    text += hud_dialogs()
    text += "\t</instances>\n</level>\n"
    return text


# The HUD's dialogs: a panel each, buttons with their highlighted look, and the places of their
# texts. Objects of a group show and hide with their dialog.
HUD_MONSTERS = ("tower", "greenDragon", "boneDragon", "bloodBat", "ancientTower", "blackDragon", "redDragon", "letsarb",
                "ballista", "orcTower", "darkTower", "magicOrb", "batCave", "ogre", "wall", "gate")


BUTTON_WORDS = {"pause.return_to_game": "Back to the game", "pause.retry": "Try again", "pause.back_to_map": "To the map",
                "confirm.ok": "Give up", "confirm.back": "Go on playing", "lose.retry": "Try again",
                "lose.back_to_map": "To the map", "lose.quit_to_menu": "To the menu", "win.continue": "Continue",
                "monsterDescription_OK": "OK"}
SIGN_WORDS = {"pause.title": "Paused", "lose.run_out_of_time": "Time is up!", "lose.run_out_of_lives": "No lives left!",
              "win.title": "The castle is yours!", "win.perfect": "Perfect!",
              "monsterDescription_newMonster": "A new monster!", "monsterDescription_newBuilding": "A new building!"}
MONSTER_WORDS = {
    "tower": "Towers shoot at you while you draw a line. Enclose them to take them.",
    "greenDragon": "The green dragon flies around the field. Keep your line away from it.",
    "boneDragon": "The bone dragon hunts you while you draw a line.",
    "bloodBat": "The blood bat flies along the edge. Do not let it catch you there.",
    "ancientTower": "The ancient tower shoots further than the others.",
    "blackDragon": "The black dragon breathes fireballs at your line.",
    "redDragon": "The red dragon circles the field faster than the green one.",
    "letsarb": "Letsarb casts lightnings and splits into mirror images.",
    "ballista": "The ballista shoots along its line. Capture its trigger to turn it.",
    "orcTower": "The orc tower shoots at your line.",
    "darkTower": "The dark tower's balls follow you.",
    "magicOrb": "The magic orb protects the ground around it. A catapult can break it.",
    "batCave": "Blood bats fly out of the bat cave.",
    "ogre": "The ogre patrols its path. Enclose it to get rid of it.",
    "wall": "Walls stop your line. Go around them.",
    "gate": "A gate stops your line until you open it.",
}


def draw_tower(top, body, roof, window):
    """A tower three times the size of its sprite, standing in the middle of the picture's top."""
    def draw(p):
        p.rect(214, 50, 286, 150, body)
        p.rect(206, 34, 294, 56, roof)
        for x in range(206, 294, 22):
            p.rect(x, 24, x + 12, 36, roof)
        p.rect(240, 80, 260, 106, window)
        p.rect(232, 130, 268, 150, top)
    return draw


def draw_wall(p):
    for row in range(3):
        for x in range(130 - (row % 2) * 30, 370, 60):
            p.rect(max(130, x), 72 + 24 * row, min(370, x + 56), 94 + 24 * row, STONE)
        p.rect(130, 94 + 24 * row, 370, 96 + 24 * row, STONE_DARK)


def draw_gate(p):
    for x0 in (120, 300):
        p.rect(x0, 62, x0 + 80, 146, STONE)
        p.rect(x0, 102, x0 + 80, 106, STONE_DARK)
    p.rect(202, 56, 298, 146, (110, 70, 30, 255))
    for x in range(210, 298, 16):
        p.rect(x, 56, x + 4, 146, (80, 50, 20, 255))
    p.ring(410, 92, 14, 4, GOLD)
    p.rect(422, 89, 460, 96, GOLD)
    p.rect(450, 96, 455, 106, GOLD)


# The buildings whose description shows no object: their pictures.
BUILDING_PICTURES = {
    "tower": draw_tower((90, 80, 70, 255), STONE, STONE_DARK, (40, 30, 20, 255)),
    "orcTower": draw_tower((90, 62, 36, 255), (120, 86, 50, 255), (170, 50, 30, 255), (40, 30, 20, 255)),
    "darkTower": draw_tower((30, 24, 40, 255), (40, 40, 48, 255), (70, 50, 90, 255), (130, 60, 170, 255)),
    "wall": draw_wall,
    "gate": draw_gate,
}


def hud_dialogs():
    # Opaque: the field's objects must not show through a dialog.
    panel = Picture(32, 32, (226, 206, 156, 255))
    for i in range(2):
        panel.rect(0, i, 32, i + 1, (60, 24, 2, 255))
        panel.rect(0, 31 - i, 32, 32 - i, (60, 24, 2, 255))
        panel.rect(i, 0, i + 1, 32, (60, 24, 2, 255))
        panel.rect(31 - i, 0, 32 - i, 32, (60, 24, 2, 255))
    save_picture("hud/panel.tga", panel)
    material("/hud/panel", "hud/panel.tga")
    obj("/hud/panel.kvo", kvo_quad("/hud/panel", 560, 400))
    obj("/hud/monsterPanel.kvo", kvo_quad("/hud/panel", 700, 460))
    for look, colour in (("button", (112, 72, 40, 255)), ("button_highlighted", (200, 150, 60, 255)),
                         ("sign", (150, 40, 30, 255)), ("note", (90, 150, 220, 255))):
        picture = Picture(16, 16, colour)
        picture.rect(0, 0, 16, 1, GOLD)
        picture.rect(0, 15, 16, 16, GOLD)
        save_picture("hud/%s.tga" % look, picture)
        material("/hud/%s" % look, "hud/%s.tga" % look)
    obj("/hud/button.kvo", kvo_quad("/hud/button", 220, 48))
    obj("/hud/button_highlighted.kvo", kvo_quad("/hud/button_highlighted", 220, 48))
    obj("/hud/sign.kvo", kvo_quad("/hud/sign", 300, 40))
    obj("/hud/note.kvo", kvo_quad("/hud/note", 400, 60))
    obj("/hud/line.kvo", kvo_quad("/hud/button_highlighted", 360, 4))
    text = ""

    def button(name, y, group):
        # Each button and its highlighted look carry their caption.
        words = BUTTON_WORDS[name]
        plain = worded("hud/words/%s" % name, words, 220, 48, (112, 72, 40, 255), size=20)
        lit = worded("hud/words/%s_highlighted" % name, words, 220, 48, (200, 150, 60, 255), ink=(60, 24, 2, 255),
                     size=20)
        return (instance(name, "/hud/words", plain, 640, y, 3, group=group) +
                instance(name + "_highlighted", "/hud/words", lit, 640, y, 2.9, group=group))

    def sign(name, x, y, group, width=300, height=40, colour=(150, 40, 30, 255)):
        return instance(name, "/hud/words", worded("hud/words/%s" % name, SIGN_WORDS[name], width, height, colour),
                        x, y, 3, group=group)

    def dialog(group, panel_file, buttons, extras=()):
        nonlocal text
        text += instance("%s.panel" % group, "/hud", panel_file, 640, 400, 3.5, group=group)
        # The buttons stay inside the panel (200 to 600).
        for i, name in enumerate(buttons):
            text += button(name, 380 - 60 * i if len(buttons) > 1 else 260, group)
        for name, x, y in extras:
            text += sign(name, x, y, group)

    dialog("pause", "panel.kvo", ("pause.return_to_game", "pause.retry", "pause.back_to_map"),
           (("pause.title", 640, 540),))
    text += instance("pause.squirrelBlink", "/hud", "sign.kvo", 640, 470, 3, group="pause")
    dialog("confirm", "panel.kvo", ("confirm.ok", "confirm.back"))
    for i in range(2):
        text += locator("confirm.question_line%d" % i, 640, 530 - 40 * i, 2.5)
    dialog("player_lose", "panel.kvo", ("lose.retry", "lose.back_to_map", "lose.quit_to_menu"),
           (("lose.run_out_of_time", 640, 520), ("lose.run_out_of_lives", 640, 520)))
    dialog("player_win", "panel.kvo", ("win.continue",), (("win.title", 640, 560),))
    text += sign("win.perfect", 640, 310, "player_win", 160, 40, (200, 150, 60, 255))
    text += instance("playerWin.line", "/hud", "line.kvo", 640, 340, 3, group="player_win")
    for j in range(4):
        text += locator("win_stats_%d_description" % j, 400, 500 - 40 * j, 2.5)
        # The total starts at its place (left-aligned, larger): it starts further left so that it
        # ends within the column of the other values.
        text += locator("win_stats_%d_score" % j, 840 if j < 3 else 725, 500 - 40 * j, 2.5)
    # The total's yellow figures stand on a dark plate, as the score on the bar does.
    obj("/hud/totalPlate.kvo", kvo_quad("/hud/bar", 150, 44))
    text += instance("playerWin.totalPlate", "/hud", "totalPlate.kvo", 790, 380, 2.8, group="player_win")
    dialog("monster_description", "monsterPanel.kvo", ("monsterDescription_OK",),
           (("monsterDescription_newMonster", 640, 580), ("monsterDescription_newBuilding", 640, 580)))
    text = text.replace('name="monster_description.panel"', 'name="monsterDescription_background"')
    for monster in HUD_MONSTERS:
        name = "monsterDescription_%s" % monster
        if monster in BUILDING_PICTURES:
            # A building the dialog makes no object of: its picture stands above the words, where
            # the dialog shows a monster.
            file_name = worded("hud/words/%s" % name, MONSTER_WORDS[monster], 500, 250, (236, 216, 168, 255),
                               ink=(60, 24, 2, 255), size=22, sheet_name="hudBuildings", box=(0, 154, 500, 250),
                               decorate=BUILDING_PICTURES[monster])
            text += instance(name, "/hud/words", file_name, 640, 447, 3, group="monster_description")
            continue
        text += instance(name, "/hud/words", worded("hud/words/%s" % name, MONSTER_WORDS[monster], 560, 96,
                                                      (236, 216, 168, 250), ink=(60, 24, 2, 255), size=22),
                         640, 370, 3, group="monster_description")
    # The monster stands three times its size in the dialog: the frame's rotation carries the
    # scale the dialog gives it.
    text += locator("monsterDescription_monsterIcon", 640, 490, 2.5).replace('_11="1"', '_11="3"').replace(
        '_22="1"', '_22="3"')
    return text


FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONTS = {"Otari-Bold": (1, 1, 1), "Otari-Bold_simple": (1, 1, 1), "Otari-Bold_yellow": (1, 0.85, 0.2)}


def fonts(fontgen):
    for name, colour in FONTS.items():
        subprocess.run([fontgen, FONT_FILE, "48", "ascii", ROOT, name], check=True)
        path = os.path.join(ROOT, "ini/material/font_%s.ini" % name)
        with open(path) as f:
            text = f.read()
        for channel, value in zip("rgb", colour):
            text = text.replace("diffuse_%s = 1\n" % channel, "diffuse_%s = %g\n" % (channel, value))
        with open(path, "w", newline="\n") as f:
            f.write(text)


MENU = """<menu>
	<page source="menus/main_menu.xml" />
	<page source="menus/profiles.xml" />
	<page source="menus/messageBoxSelectTutorial.xml" />
	<page source="menus/map.xml" />
	<page source="menus/options.xml" />
	<page source="menus/profile_settings.xml" />
	<page source="menus/changeDifficulty.xml" />
	<page source="menus/msgBoxTryOtherDifficulty.xml" />
	<page source="menus/messageBoxDeleteProgress.xml" />
	<page source="menus/castleSelect.xml" />
	<page source="menus/newLandType.xml" />
	<page source="menus/final_win.xml" />
	<page source="menus/achievements.xml" />
	<page source="menus/leaderboard.xml" />
	<page source="menus/high_scores.xml" />
	<script>
		sequence initMainMenu() { initMenu(); waitFrame(1); setPage('main_menu'); }
		sequence goToMapSeq() { setPage('main_menu'); setPage('map'); }
		sequence backToMenu() { setPage('main_menu'); }
		sequence startTerritory() { killMenu(); initGame(); waitFrame(1); unpauseGame(); }
		sequence retryAndContinue() { killGame(); initGame(); waitFrame(1); unpauseGame(); }
		sequence backToMapFromGame() { killGame(); initMenu(); waitFrame(1); setPage('map'); startConqueringAnimation(); wait(1.5); showNewLandTypeIfNeeded(); }
		sequence backToMenuFromGame() { killGame(); initMenu(); waitFrame(1); setPage('main_menu'); }
		sequence showFinalWin() { killGame(); initMenu(); waitFrame(1); setPage('main_menu'); waitFrame(1); setPage('final_win', false); }
		sequence switchZombieMode() { switchZombieMode(); }
		sequence quitGame() { exit(); }
		function hoverLit() { setColor(1, 0.85, 0.3); playSound('menu_move'); }
		function hoverSelect() { select(); playSound('menu_move'); }
	</script>
</menu>
"""

MENU_LEVEL = "levels/menu/menu.kvl"
FONT = "Otari-Bold"
# Every move onto a button, by the pointer or the keys, sounds "menu_move"; every choice of one
# "menu_select" (heard() below).
BUTTON_EVENTS = 'onMouseEnter="runFunction(\'hoverLit\')" onMouseLeave="setColor(1, 1, 1)"'
SCRIPTED_BUTTON_EVENTS = 'onMouseEnter="runFunction(\'hoverSelect\')" onMouseLeave="unselect()"'


def heard(page):
    """The page with each choice of a button that sounds its moves heard too: its click runs a
    function of the page that plays "menu_select" first (but for the page scripts' calls that
    play it themselves)."""
    functions = []

    def choice(match):
        item, call = match.group(2), match.group(3)
        if call.split("(")[0] in ("startCastle", "onSelectDifficulty"):
            return match.group(0)
        function = "choose_" + item
        functions.append("\t\tfunction %s() { playSound('menu_select'); %s; }\n" % (function, call))
        return '%sonClick="runFunction(\'%s\')"' % (match.group(1), function)
    page = re.sub(r'(<item id="([^"]+)"[^>]*runFunction\(\'hover(?:Lit|Select)\'\)[^>]*?)onClick="([^"]*)"', choice, page)
    if not functions:
        return page
    if "\t<script>\n" in page:
        return page.replace("\t<script>\n", "\t<script>\n" + "".join(functions), 1)
    return page.replace("</page>", "\t<script>\n" + "".join(functions) + "\t</script>\n</page>")

# The main menu's options come right after the play button: the first key down reaches them.
PAGES = {
    "main_menu": """<page id="main_menu" groupName="main_menu" source="%(level)s" script="brastel2MenuMainMenuPageScript">
	<label font="%(font)s" object="menu_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">MENU_TITLE</label>
	<label font="%(font)s" object="menu_greetingText" align="middle" colorR="0.1" colorG="0.16" colorB="0.4">MENU_GREETING</label>
	<item id="button_new_game" object="menu_newGame" script="brastel2MenuNewGameButtonScript" initItem=""
		%(scriptedEvents)s onClick="onClick()">
		<label font="%(font)s" object="menu_newGameText" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">MENU_PLAY</label>
	</item>
	<item id="menu_options" object="menu_optionsButton" %(events)s onClick="setPage('options')">
		<label font="%(font)s" object="menu_optionsText" align="middle">MENU_OPTIONS</label>
	</item>
	<item id="menu_profiles" object="menu_profilesButton" %(events)s onClick="setPage('profiles')">
		<label font="%(font)s" object="menu_profilesText" align="middle">MENU_PROFILES</label>
	</item>
	<item id="menu_quit" object="menu_quitButton" backItem="" %(events)s onClick="runSequence('quitGame')">
		<label font="%(font)s" object="menu_quitText" align="middle">MENU_QUIT</label>
	</item>
	<item id="menu_achievements" object="menu_achievementsButton" %(events)s onClick="setPage('achievements')">
		<label font="%(font)s" object="menu_achievementsText" align="middle">MENU_ACHIEVEMENTS</label>
	</item>
	<item id="menu_highScores" object="menu_highScoresButton" %(events)s onClick="setPage('high_scores')">
		<label font="%(font)s" object="menu_highScoresText" align="middle">MENU_HIGH_SCORES</label>
	</item>
	<item id="menu_leaderboard" object="menu_leaderboardButton" %(events)s onClick="setPage('leaderboard')">
		<label font="%(font)s" object="menu_leaderboardText" align="middle">MENU_LEADERBOARD</label>
	</item>
	<item id="menu_bird" object="menu_bird" script="brastel2MenuBirdScript" onMouseEnter="mouseEnter()" onMouseLeave="mouseLeave()" />
</page>
""",
    "profiles": """<page id="profiles" groupName="profiles" source="%(level)s" script="brastel2MenuProfilePageScript">
	<label font="%(font)s" object="profiles_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">PROFILES_TITLE</label>
	<label id="profile_text_sir" font="%(font)s" object="profiles_sirText" align="left" colorR="0.24" colorG="0.09" colorB="0.01">Sir</label>
	<label id="profile_text_lady" font="%(font)s" object="profiles_ladyText" align="left" colorR="0.24" colorG="0.09" colorB="0.01">Lady</label>
%(fields)s	<item id="profile_details" object="profile_details" script="brastel2MenuProfileDetailsButtonScript" dynamic="true"
		onMouseEnter="highlight()" onMouseLeave="unhighlight()" onKey="handleKeyEvent()" onClick="onProfilesOK()" />
	<item id="profiles_sir" object="genderSir" script="brastel2MenuGenderCheckboxScript"
		onMouseEnter="highlight()" onMouseLeave="unhighlight()" onKey="handleKeyEvent()" onClick="setGender(0)" />
	<item id="profiles_lady" object="genderLady" script="brastel2MenuGenderCheckboxScript"
		onMouseEnter="highlight()" onMouseLeave="unhighlight()" onKey="handleKeyEvent()" onClick="setGender(1)" />
	<item id="profiles_delete" object="profiles_deleteButton" %(events)s onKey="handleKeyEvent()" onClick="deleteSelectedProfile()">
		<label font="%(font)s" object="profiles_deleteText" align="middle">PROFILES_DELETE</label>
	</item>
	<item id="profiles_back" object="profiles_backButton" backItem="" %(events)s onKey="handleKeyEvent()" onClick="setPage('main_menu')">
		<label font="%(font)s" object="profiles_backText" align="middle">PROFILES_DONE</label>
	</item>
</page>
""",
    "messageBoxSelectTutorial": """<page id="messageBoxSelectTutorial" groupName="messageBoxSelectTutorial" source="%(level)s" script="brastel2MenuMsgBoxSelectTutorialScript">
	<label font="%(font)s" object="msgBox_questionText" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">TUTORIAL_QUESTION</label>
	<item id="selectTutorial_no" object="msgBox_noButton" initItem="" backItem="" %(events)s onClick="runFunction('skipTutorial')">
		<label font="%(font)s" object="msgBox_noText" align="middle">NO</label>
	</item>
	<item id="selectTutorial_yes" object="msgBox_yesButton" %(events)s onClick="runFunction('playTutorial')">
		<label font="%(font)s" object="msgBox_yesText" align="middle">YES</label>
	</item>
	<script>
		function skipTutorial() { setTutorialSkipped(); runSequence('goToMapSeq'); }
		function playTutorial() { setTutorial(); runSequence('startTerritory'); }
	</script>
</page>
""",
    "map": """<page id="map" groupName="map" source="%(level)s" script="brastel2MapPageScript">
	<label font="%(font)s" object="map_titleText" align="middle" colorR="1" colorG="0.92" colorB="0.6">MAP_TITLE</label>
%(territories)s	<item id="map_powerupClose" object="map_powerupClose" %(events)s onClick="onCloseClick()" />
	<item id="map_back" object="map_backButton" backItem="" %(events)s onKey="backButtonOnKey()" onClick="runSequence('backToMenu')">
		<label font="%(font)s" object="map_backText" align="middle">MAP_BACK</label>
	</item>
	<script>
		function prepareTerritory() { selectCastleIfNecessary(); }
	</script>
</page>
""",
}

# The pages beyond the map: options with its hamsters, the player's settings and difficulty, the
# castle choice and new land, the final victory, achievements and the two score tables.
MORE_PAGES = {
    "options": """<page id="options" groupName="options" source="%(level)s" script="brastel2MenuOptionsPageScript">
	<label font="%(font)s" object="options_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">OPTIONS_TITLE</label>
	<item id="musicVol" object="options_musicRow" initItem="" tabPrev="options_back" tabNext="soundVol" %(events)s onKey="handleMusicKeyEvent()">
		<label font="%(font)s" object="options_musicText" align="middle">OPTIONS_MUSIC</label>
	</item>
	<item id="musicVolDec" object="musicVol_minus" onClick="modifyMusicVol(-10)" />
	<item id="musicVolInc" object="musicVol_plus" onClick="modifyMusicVol(10)" />
	<item id="soundVol" object="options_soundRow" tabPrev="musicVol" tabNext="avatar" %(events)s onKey="handleSoundKeyEvent()">
		<label font="%(font)s" object="options_soundText" align="middle">OPTIONS_SOUND</label>
	</item>
	<item id="soundVolDec" object="soundVol_minus" onClick="modifySoundVol(-10)" />
	<item id="soundVolInc" object="soundVol_plus" onClick="modifySoundVol(10)" />
	<item id="avatar" object="options_avatarFrame" tabPrev="soundVol" tabNext="fullscreenOnOff" onMouseEnter="mouseEnterAvatar()" onMouseLeave="mouseLeaveAvatar()" onKey="handleAvatarKeyEvent()" />
	<item id="avatar_previous" object="avatar_previous" onClick="changeAvatar(-1)" />
	<item id="avatar_next" object="avatar_next" onClick="changeAvatar(1)" />
	<item id="fullscreenOnOff" object="fullscreen_box" script="brastel2MenuFullScreenButtonScript" tabPrev="avatar" tabNext="options_back"
		%(scriptedEvents)s onClick="fullscreenOnOff()">
		<label font="%(font)s" object="options_fullscreenText" align="left" colorR="0.24" colorG="0.09" colorB="0.01">OPTIONS_FULLSCREEN</label>
	</item>
%(hamsters)s	<item id="options_back" object="options_backButton" backItem="" tabPrev="fullscreenOnOff" tabNext="musicVol" %(events)s onClick="runFunction('leaveOptions')">
		<label font="%(font)s" object="options_backText" align="middle">BACK</label>
	</item>
	<script>
		function leaveOptions() { applyAndSaveOptionsChanges(); setPage('main_menu'); }
	</script>
</page>
""",
    "profile_settings": """<page id="profile_settings" groupName="profile_settings" source="%(level)s" script="brastel2MenuProfileSettingsPageScript">
	<label font="%(font)s" object="profileSettings_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">SETTINGS_TITLE</label>
	<label font="%(font)s" object="profileSettings_stats0" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">SETTINGS_STATS_0</label>
	<label font="%(font)s" object="profileSettings_stats1" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">SETTINGS_STATS_1</label>
%(difficulties)s	<item id="profileSettings_back" object="profileSettings_backButton" backItem="" %(events)s onClick="setPage('main_menu')">
		<label font="%(font)s" object="profileSettings_backText" align="middle">BACK</label>
	</item>
</page>
""",
    "changeDifficulty": """<page id="changeDifficulty" groupName="changeDifficulty" source="%(level)s" script="brastel2MenuChangeDifficultyPageScript">
	<label font="%(font)s" object="changeDifficulty_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">CHANGE_DIFFICULTY_TITLE</label>
%(choices)s	<item id="changeDifficulty4" object="changeDifficulty_backButton" backItem="" %(events)s onClick="setPage('profile_settings')">
		<label font="%(font)s" object="changeDifficulty_backText" align="middle">BACK</label>
	</item>
	<script>
		function chosen() { setPage('profile_settings'); }
	</script>
</page>
""",
    "msgBoxTryOtherDifficulty": """<page id="msgBoxTryOtherDifficulty" groupName="msgBoxTryOtherDifficulty" source="%(level)s">
	<label font="%(font)s" object="tryOther_questionText" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">TRY_OTHER_DIFFICULTY</label>
	<item id="tryOther_no" object="tryOther_noButton" initItem="" backItem="" %(events)s onClick="setPage('profile_settings')">
		<label font="%(font)s" object="tryOther_noText" align="middle">NO</label>
	</item>
	<item id="tryOther_yes" object="tryOther_yesButton" %(events)s onClick="setPage('changeDifficulty')">
		<label font="%(font)s" object="tryOther_yesText" align="middle">YES</label>
	</item>
</page>
""",
    "messageBoxDeleteProgress": """<page id="messageBoxDeleteProgress" groupName="messageBoxDeleteProgress" source="%(level)s" script="brastel2MenuMsgBoxDeleteProgressScript">
	<label font="%(font)s" object="deleteProgress_questionText" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">DELETE_PROGRESS_QUESTION</label>
	<item id="deleteProgress_no" object="deleteProgress_noButton" initItem="" backItem="" %(events)s onClick="setPage('profile_settings')">
		<label font="%(font)s" object="deleteProgress_noText" align="middle">NO</label>
	</item>
	<item id="deleteProgress_yes" object="deleteProgress_yesButton" %(events)s onClick="runFunction('deleteIt')">
		<label font="%(font)s" object="deleteProgress_yesText" align="middle">YES</label>
	</item>
	<script>
		function deleteIt() { deleteProgress(); setPage('profile_settings'); }
	</script>
</page>
""",
    "castleSelect": """<page id="castleSelect" groupName="castleSelect" source="%(level)s" script="brastel2MenuCastleSelectPageScript">
%(castles)s	<item id="castleSelect_back" object="castleSelect_backButton" backItem="" %(events)s onClick="setPage('map')">
		<label id="castleSelect_backText" font="%(font)s" object="castleSelect_backText" align="middle">BACK</label>
	</item>
</page>
""",
    "newLandType": """<page id="newLandType" groupName="newLandType" source="%(level)s" script="brastel2NewLandTypePageScript">
	<label font="%(font)s" object="newLandType_text" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">NEW_LAND</label>
	<item id="newLandType_ok" object="newLandType_okButton" initItem="" backItem="" %(events)s onClick="setPage('map')">
		<label font="%(font)s" object="newLandType_okText" align="middle">OK</label>
	</item>
</page>
""",
    "final_win": """<page id="final_win" groupName="final_win" source="%(level)s" script="brastel2MenuFinalWinPageScript">
	<item id="finalWin_continue" object="finalWin_continueButton" initItem="" backItem="" %(events)s onClick="runFunction('toHighScores')">
		<label font="%(font)s" object="finalWin_continueText" align="middle">CONTINUE</label>
	</item>
	<script>
		function toHighScores() { setPage('main_menu'); setPage('high_scores'); comingFromFinalWin(); }
	</script>
</page>
""",
    "achievements": """<page id="achievements" groupName="achievements" source="%(level)s" script="brastel2MenuAchievementsPageScript">
	<label font="%(font)s" object="achievements_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">ACHIEVEMENTS_TITLE</label>
	<label font="%(font)s" object="achievements_nameText" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">ACHIEVEMENT_NAME</label>
	<label font="%(font)s" object="achievements_desc0Text" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">ACHIEVEMENT_DESC_0</label>
	<label font="%(font)s" object="achievements_desc1Text" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">ACHIEVEMENT_DESC_1</label>
%(icons)s	<item id="achievements_prevPage" object="achievements_prevPage" %(events)s onKey="onPrevPageKey()" onClick="changePage(-1)" />
	<item id="achievements_nextPage" object="achievements_nextPage" %(events)s onKey="onNextPageKey()" onClick="changePage(1)" />
	<item id="achievements_back" object="achievements_backButton" backItem="" %(events)s onKey="onBackKey()" onClick="setPage('main_menu')">
		<label font="%(font)s" object="achievements_backText" align="middle">BACK</label>
	</item>
</page>
""",
    "leaderboard": """<page id="leaderboard" groupName="leaderboard" source="%(level)s" script="brastel2MenuLeaderboardPageScript">
	<label font="%(font)s" object="leaderboard_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">LEADERBOARD_TITLE</label>
	<label font="%(font)s" object="leaderboard_emptyText" align="middle" colorR="0.24" colorG="0.09" colorB="0.01">LEADERBOARD_OFFLINE</label>
%(rows)s	<item id="leaderboard_top12" object="leaderboard_top12" %(events)s onClick="tabSelect(0)">
		<label font="%(font)s" object="leaderboard_top12Text" align="middle">LEADERBOARD_TOP</label>
	</item>
	<item id="leaderboard_aroundUser" object="leaderboard_aroundUser" %(events)s onClick="tabSelect(1)">
		<label font="%(font)s" object="leaderboard_aroundUserText" align="middle">LEADERBOARD_AROUND</label>
	</item>
	<item id="leaderboard_friends" object="leaderboard_friends" %(events)s onClick="tabSelect(2)">
		<label font="%(font)s" object="leaderboard_friendsText" align="middle">LEADERBOARD_FRIENDS</label>
	</item>
	<item id="leaderboard_back" object="leaderboard_backButton" initItem="" backItem="" %(events)s onClick="onClickBack()">
		<label font="%(font)s" object="leaderboard_backText" align="middle">BACK</label>
	</item>
</page>
""",
    "high_scores": """<page id="high_scores" groupName="high_scores" source="%(level)s" script="brastel2MenuHighScoresPageScript">
	<label font="%(font)s" object="highScores_titleText" align="middle" colorR="0.55" colorG="0.12" colorB="0.02">HIGH_SCORES_TITLE</label>
%(scores)s	<item id="highScores_back" object="highScores_backButton" initItem="" backItem="" %(events)s onClick="onClickBack()">
		<label font="%(font)s" object="highScores_backText" align="middle">BACK</label>
	</item>
</page>
""",
}

DIFFICULTY_NAMES = ["Easy", "Normal", "Hard", "Impossible"]
# Where each achievement's icon sits on its page: five columns, rows from the top. The page
# script walks the icons with the arrow keys by a fixed table; the icons stand where that table
# leads: Right and Left run along a row (round at its ends, or on to the page arrows beside the
# top row), Up and Down along a column, Back lying between the lower rows at the right.
ACHIEVEMENT_GRID = [[[7, 15, 12, 4, 10], [5, 6, 17, 0, 2], [3, 9, 19, 8, 16]],
                    [[21, 22, 23, 18, 20], [24, 14, 1, 11, 13]]]
ACHIEVEMENT_TOP_ROW_Y = [560, 450]


def icon_place(achievement):
    for page, rows in enumerate(ACHIEVEMENT_GRID):
        for row, members in enumerate(rows):
            if achievement in members:
                return 340 + 150 * members.index(achievement), ACHIEVEMENT_TOP_ROW_Y[page] - 110 * row


def more_pages_values(font):
    """The repeated parts of the pages above."""
    label = '\t\t<label font="%s" object="%%s" align="%%s" colorR="0.24" colorG="0.09" colorB="0.01">%%s</label>\n' % font
    hamsters = "".join('\t<item id="menu_hamster%d" object="menu_hamster%d" script="brastel2MenuOptionsHamsterScript" '
                       'dynamic="true" onClick="mouseClick()" />\n' % (i, i) for i in range(3))
    difficulties = ""
    for d in range(4):
        difficulties += ('\t<item id="profileSettings_difficulty%d" object="profileSettings_difficulty%dButton" '
                         'script="brastel2MenuDifficultyButtonScript"%s onMouseEnter="highlight()" '
                         'onMouseLeave="unhighlight()" onClick="onSelectDifficulty(%d)">\n'
                         % (d, d, ' initItem=""' if d == 0 else "", d)
                         + label % ("profileSettings_difficulty%dText" % d, "left", "DIFFICULTY_PROGRESS_%d" % d)
                         + "\t</item>\n")
        difficulties += ('\t<item id="profileSettings_deleteProgress%d" object="profileSettings_deleteProgress%d" '
                         'onClick="deleteProgress(%d)" />\n' % (d, d, d))
    choices = ""
    for d in range(4):
        choices += ('\t<item id="changeDifficulty%d" object="changeDifficulty%dButton"%s %s '
                    'onClick="onSelectDifficulty(%d)" onKey="runFunction(\'chosen\')">\n'
                    % (d, d, ' initItem=""' if d == 0 else "", BUTTON_EVENTS, d)
                    + label % ("changeDifficulty%dText" % d, "middle", "DIFFICULTY_%d" % d) + "\t</item>\n")
    castles = ""
    for c in range(3):
        castles += ('\t<item id="castleSelect_item%d" object="castleSelect_item%d"%s %s onClick="startCastle(%d)">\n'
                    '\t\t<label id="castleSelect_%d" font="%s" object="castleSelect_%d" align="middle">CASTLE_%d</label>\n'
                    '\t</item>\n' % (c, c, ' initItem=""' if c == 0 else "", BUTTON_EVENTS, c, c, font, c, c))
    icons = ""
    for a in range(25):
        icons += ('\t<item id="achi_%02d" object="achi_%02d"%s onMouseEnter="onAchievementEnter(%d)" '
                  'onMouseLeave="onAchievementLeave()" onKey="onAchievementKey()" />\n'
                  % (a, a, ' initItem=""' if a == 0 else "", a))
    rows = "".join(label % ("leaderboard_row%d" % n, "left", "LEADERBOARD_ROW_%d" % n) for n in range(12))
    scores = "".join(label % ("highScores_name%d" % n, "left", "HIGH_SCORE_NAME_%d" % n)
                     + label % ("highScores_score%d" % n, "right", "HIGH_SCORE_%d" % n) for n in range(8))
    return {"hamsters": hamsters, "difficulties": difficulties, "choices": choices, "castles": castles,
            "icons": icons, "rows": rows.replace("\t\t<label", "\t<label"),
            "scores": scores.replace("\t\t<label", "\t<label")}


def more_pages_content(add, spot, button, parchment, brown):
    """The pages' objects in the menu level, one group a page."""
    def background(group):
        add("%s_background" % group, "parchment.kvo", 640, 400, 95, group)

    def back(name, group, x=1100, y=60):
        add(name + "Button", button, x, y, 50, group)
        spot(name + "Text", x, y)

    small = rect_quad("smallButton", (112, 72, 40, 255), 200, 44, border=GOLD)
    # The rows as dark as the buttons: their white and gold captions read on them.
    row = rect_quad("optionsRow", (112, 72, 40, 255), 420, 56, border=brown)
    # Arrows: the plain picture, then the flashed one a frame offset (5/256 of the width) on.
    for side, right in (("Left", False), ("Right", True)):
        arrow = Picture(2048, 40, CLEAR)
        arrow.arrow(0, 0, 40, (110, 60, 20, 255), right)
        arrow.arrow(40, 0, 40, GOLD, right)
        save_picture("menu/arrow%s.tga" % side, arrow)
        material("/menu/arrow%s" % side, "menu/arrow%s.tga" % side, address="repeat")
        obj("/menu/arrow%s.kvo" % side, kvo_quad("/menu/arrow%s" % side, 40, 40, 5.0 / 256, 1.0))

    # Options: two volume rows with their arrows, the avatar with its neighbours, lock and glow,
    # the full-screen box with its mark, and three hamsters under the bottom edge.
    background("options")
    spot("options_titleText", 640, 720)
    for name, y in (("music", 600), ("sound", 510)):
        add("options_%sRow" % name, row, 640, y, 50, "options")
        spot("options_%sText" % name, 640, y)
        add("%sVol_minus" % name, "arrowLeft.kvo", 390, y, 45, "options")
        add("%sVol_plus" % name, "arrowRight.kvo", 890, y, 45, "options")
    add("options_avatarGlow", rect_quad("avatarGlow", (255, 240, 150, 255), 136, 136), 640, 370, 48, "options")
    add("options_avatarFrame", rect_quad("avatarFrame", brown, 124, 124), 640, 370, 47, "options")
    for i, colour in enumerate(((200, 60, 60, 255), (60, 120, 200, 255), (80, 170, 80, 255), (170, 90, 200, 255),
                                (230, 160, 40, 255))):
        add("options_avatar%02d" % i, rect_quad("avatar%d" % i, colour, 110, 110), 640, 370, 46, "options")
    add("options_lock", rect_quad("lock", (50, 50, 60, 255), 40, 48, border=GOLD), 640, 370, 40, "options")
    add("avatar_previous", "arrowLeft.kvo", 540, 370, 45, "options")
    add("avatar_next", "arrowRight.kvo", 740, 370, 45, "options")
    # The full-screen box: plain, then lit under the mouse a frame offset (5/256) on.
    box = Picture(2048, 40, CLEAR)
    for x0, edge in ((0, (110, 60, 20, 255)), (40, GOLD)):
        box.rect(x0 + 2, 2, x0 + 38, 38, edge)
        box.rect(x0 + 6, 6, x0 + 34, 34, WHITE)
    save_picture("menu/fullscreenBox.tga", box)
    material("/menu/fullscreenBox", "menu/fullscreenBox.tga", address="repeat")
    obj("/menu/fullscreenBox.kvo", kvo_quad("/menu/fullscreenBox", 36, 36, 5.0 / 256, 1.0))
    add("fullscreen_box", "fullscreenBox.kvo", 520, 240, 45, "options")
    add("fullscreen_marked", rect_quad("fullscreenMark", (60, 140, 40, 255), 20, 20), 520, 240, 40, "options")
    spot("options_fullscreenText", 550, 240)
    hamster = Picture(48, 48, CLEAR)
    hamster.disc(24, 26, 20, (170, 120, 70, 255))
    hamster.disc(16, 18, 4, (20, 20, 20, 255))
    hamster.disc(32, 18, 4, (20, 20, 20, 255))
    save_picture("menu/hamster.tga", hamster)
    material("/menu/hamster", "menu/hamster.tga")
    obj("/menu/hamster.kvo", kvo_quad("/menu/hamster", 48, 48))
    for i, x in enumerate((110, 210, 880)):
        # Fully up above the frame's edge, hidden under it.
        add("menu_hamster%d" % i, "hamster.kvo", x, 44, 30, "options")
    back("options_back", "options")

    # The player's settings: a row per difficulty with its highlight, mark and delete button,
    # the leaf beside the chosen one and the statistics.
    background("profile_settings")
    spot("profileSettings_titleText", 640, 720)
    difficulty_rows = rows_quad("difficultyButton", [(0.0, (200, 170, 120, 255)), (0.12890625, (240, 220, 160, 255))],
                                460, 56, 0.12)
    marks = ("Easy", "Normal", "Hard", "Impossible")
    # Deleting a difficulty's progress: a white cross on red.
    cross = Picture(32, 32, (170, 40, 30, 255))
    for i in range(6, 26):
        cross.rect(i - 2, i - 2, i + 2, i + 2, WHITE)
        cross.rect(29 - i, i - 2, 33 - i, i + 2, WHITE)
    for edge in ((0, 0, 32, 2), (0, 30, 32, 32), (0, 0, 2, 32), (30, 0, 32, 32)):
        cross.rect(*edge, GOLD)
    save_picture("menu/deleteProgress.tga", cross)
    material("/menu/deleteProgress", "menu/deleteProgress.tga")
    obj("/menu/deleteProgress.kvo", kvo_quad("/menu/deleteProgress", 36, 36))
    for d in range(4):
        y = 600 - 80 * d
        add("profileSettings_difficulty%dHighlight" % d, rect_quad("difficultyHighlight", WHITE, 480, 68), 600, y, 55,
            "profile_settings")
        add("profileSettings_difficulty%dButton" % d, difficulty_rows, 600, y, 50, "profile_settings")
        # The words start right of the leaf that marks the chosen difficulty (24 wide at x 395).
        spot("profileSettings_difficulty%dText" % d, 418, y)
        # The difficulty's mark: one skull-dark pip for easy up to four for impossible.
        mark = Picture(64, 16, CLEAR)
        for pip in range(d + 1):
            mark.disc(8 + 16 * pip, 8, 6, (60, 24, 2, 255))
        save_picture("menu/difficultyMark%d.tga" % d, mark)
        material("/menu/difficultyMark%d" % d, "menu/difficultyMark%d.tga" % d)
        obj("/menu/difficultyMark%d.kvo" % d, kvo_quad("/menu/difficultyMark%d" % d, 80, 20))
        add("profileSettings_difficulty%s" % marks[d], "difficultyMark%d.kvo" % d, 770, y, 45, "profile_settings")
        add("profileSettings_deleteProgress%d" % d, "deleteProgress.kvo", 890, y, 45, "profile_settings")
    add("profileSettings_leaf", "leaf.kvo", 395, 600, 15, "profile_settings")
    spot("profileSettings_stats0", 640, 240, size=26)
    spot("profileSettings_stats1", 640, 190, size=26)
    back("profileSettings_back", "profile_settings")

    # The difficulty on its own, and the two questions of the settings page.
    background("changeDifficulty")
    spot("changeDifficulty_titleText", 640, 720)
    for d in range(4):
        add("changeDifficulty%dButton" % d, button, 640, 560 - 90 * d, 50, "changeDifficulty")
        spot("changeDifficulty%dText" % d, 640, 560 - 90 * d)
    back("changeDifficulty_back", "changeDifficulty")
    for box in ("tryOther", "deleteProgress"):
        group = "msgBoxTryOtherDifficulty" if box == "tryOther" else "messageBoxDeleteProgress"
        add("%s_background" % box, "msgBox.kvo", 640, 400, 12, group)
        add("%s_noButton" % box, button, 500, 330, 10, group)
        add("%s_yesButton" % box, button, 780, 330, 10, group)
        spot("%s_noText" % box, 500, 330, 5)
        spot("%s_yesText" % box, 780, 330, 5)
        spot("%s_questionText" % box, 640, 470, 5)

    # The castle choice: its group moves beside the territory's halberd; the labels' places are
    # members too.
    for c in range(3):
        y = 80 - 56 * c
        add("castleSelect_item%d" % c, small, 110, y, 20, "castleSelect")
        spot("castleSelect_%d" % c, 110, y, 15, size=24, group="castleSelect")
        add("castleSelect_crown_%d" % c, "crown.kvo", 230, y, 15, "castleSelect")
    add("castleSelect_backButton", small, 110, -88, 20, "castleSelect")
    spot("castleSelect_backText", 110, -88, 15, group="castleSelect")

    # A new land: the marker shows one of three land pictures side by side in its texture.
    add("newLandType_background", "msgBox.kvo", 640, 400, 12, "newLandType")
    # Each land's picture: its ground under a sky, a tree, an orc tower or a dead tree on it.
    lands = Picture(512, 64, CLEAR)
    for i, (ground, sky) in enumerate((((90, 170, 70, 255), (150, 200, 240, 255)),
                                       ((150, 110, 60, 255), (230, 190, 130, 255)),
                                       ((70, 60, 90, 255), (40, 36, 60, 255)))):
        x0 = 128 * i
        lands.rect(x0 + 4, 4, x0 + 124, 40, sky)
        lands.rect(x0 + 4, 40, x0 + 124, 60, ground)
        if i == 0:
            lands.rect(x0 + 60, 26, x0 + 66, 44, (100, 70, 40, 255))
            lands.disc(x0 + 63, 20, 12, (50, 130, 50, 255))
        elif i == 1:
            lands.rect(x0 + 52, 16, x0 + 76, 46, (120, 86, 50, 255))
            lands.rect(x0 + 48, 10, x0 + 80, 18, (170, 50, 30, 255))
        else:
            lands.rect(x0 + 61, 14, x0 + 65, 46, (24, 20, 30, 255))
            lands.rect(x0 + 52, 20, x0 + 62, 23, (24, 20, 30, 255))
            lands.rect(x0 + 64, 26, x0 + 76, 29, (24, 20, 30, 255))
            lands.disc(x0 + 100, 14, 6, (220, 220, 190, 255))
    save_picture("menu/landTypes.tga", lands)
    material("/menu/landTypes", "menu/landTypes.tga", address="repeat")
    obj("/menu/landTypes.kvo", kvo_quad("/menu/landTypes", 128, 64, 0.25, 1.0))
    add("newLandType_worldMarker", "landTypes.kvo", 640, 420, 10, "newLandType")
    spot("newLandType_text", 640, 500, 5)
    add("newLandType_okButton", button, 640, 320, 10, "newLandType")
    spot("newLandType_okText", 640, 320, 5)

    # The final victory over the main menu: the victory banner and the credits start below the
    # screen and scroll up.
    font = glyphs()
    victory = Picture(512, 128, (120, 30, 20, 255))
    for edge in ((0, 0, 512, 4), (0, 124, 512, 128), (0, 0, 4, 128), (508, 0, 512, 128)):
        victory.rect(*edge, GOLD)
    for text, size, top in (("Victory!", 44, 26), ("Every land is yours.", 24, 78)):
        font.draw(victory, (512 - font.measure(text, size)) / 2.0, top, text, size, GOLD)
    save_picture("menu/victory.tga", victory)
    material("/menu/victory", "menu/victory.tga")
    obj("/menu/victory.kvo", kvo_quad("/menu/victory", 700, 160))
    credits = Picture(256, 512, (40, 30, 60, 255))
    for i, text in enumerate(("Castle Conquest", "", "A game of the", "Kovrane engine", "", "Its lands, pictures,",
                              "words and sounds", "are made by the", "engine's own tools", "", "Thank you",
                              "for playing!")):
        font.draw(credits, (256 - font.measure(text, 20)) / 2.0, 40 + 34 * i, text, 20, WHITE)
    save_picture("menu/credits.tga", credits)
    material("/menu/credits", "menu/credits.tga")
    obj("/menu/credits.kvo", kvo_quad("/menu/credits", 500, 600))
    add("finalWin_victory", "victory.kvo", 640, -100, 30, "final_win")
    add("finalWin_credits", "credits.kvo", 640, -500, 31, "final_win")
    back("finalWin_continue", "final_win")

    # Achievements: two pages of icons over their empty slots, the highlight frame, the page
    # arrows.
    background("achievements")
    spot("achievements_titleText", 640, 720)
    # A page's icons not yet earned show as empty, locked slots where the icons will sit.
    for page, rows in enumerate(ACHIEVEMENT_GRID):
        rows_used = len(rows)
        height = 110 * rows_used + 20
        slots = Picture(700, height, (190, 170, 130, 255))
        for slot in range(5 * rows_used):
            x, y = 50 + 150 * (slot % 5), 65 + 110 * (slot // 5)
            slots.rect(x - 40, y - 40, x + 40, y + 40, (120, 96, 64, 255))
            slots.rect(x - 36, y - 36, x + 36, y + 36, (160, 136, 96, 255))
            slots.ring(x, y - 6, 12, 4, (90, 70, 45, 255))
            slots.rect(x - 16, y - 2, x + 16, y + 20, (90, 70, 45, 255))
        save_picture("menu/notEarned%02d.tga" % page, slots)
        material("/menu/notEarned%02d" % page, "menu/notEarned%02d.tga" % page)
        obj("/menu/notEarned%02d.kvo" % page, kvo_quad("/menu/notEarned%02d" % page, 700, height))
        add("achievement_notearned%02d" % page, "notEarned%02d.kvo" % page, 640,
            ACHIEVEMENT_TOP_ROW_Y[page] - 55 * (rows_used - 1), 60, "achievements")
    for a in range(25):
        x, y = icon_place(a)
        shade = (60 + 7 * a, 200 - 5 * a, 120 + 4 * a, 255)
        add("achi_%02d" % a, rect_quad("achievement%02d" % a, shade, 80, 80, border=GOLD), x, y, 50, "achievements")
    # The highlight is a frame round the icon, which shows through it.
    frame = Picture(48, 48, CLEAR)
    for edge in ((0, 0, 48, 4), (0, 44, 48, 48), (0, 0, 4, 48), (44, 0, 48, 48)):
        frame.rect(*edge, (255, 240, 150, 255))
    save_picture("menu/achievementHighlight.tga", frame)
    material("/menu/achievementHighlight", "menu/achievementHighlight.tga")
    obj("/menu/achievementHighlight.kvo", kvo_quad("/menu/achievementHighlight", 96, 96))
    add("achi_hlight", "achievementHighlight.kvo", 340, 560, 7, "achievements")
    add("achievements_prevPage", "arrowLeft.kvo", 200, 505, 45, "achievements")
    add("achievements_nextPage", "arrowRight.kvo", 1080, 505, 45, "achievements")
    spot("achievements_nameText", 640, 240)
    spot("achievements_desc0Text", 640, 195, size=24)
    spot("achievements_desc1Text", 640, 160, size=24)
    back("achievements_back", "achievements", x=1125, y=395)

    # The online board: three tabs with the marker behind the chosen one, twelve rows.
    background("leaderboard")
    spot("leaderboard_titleText", 640, 740)
    # The tabs wide enough for their captions.
    tab = rect_quad("leaderboardTabButton", (112, 72, 40, 255), 260, 44, border=GOLD)
    for i, name in enumerate(("top12", "aroundUser", "friends")):
        add("leaderboard_%s" % name, tab, 340 + 300 * i, 660, 50, "leaderboard")
        spot("leaderboard_%sText" % name, 340 + 300 * i, 660)
    add("leaderboard_tab", rect_quad("leaderboardTab", GOLD, 276, 56), 340, 660, 55, "leaderboard")
    for n in range(12):
        spot("leaderboard_row%d" % n, 360, 600 - 38 * n, size=24)
    spot("leaderboard_emptyText", 640, 400)
    back("leaderboard_back", "leaderboard")

    # The profile file's eight best totals.
    background("high_scores")
    spot("highScores_titleText", 640, 720)
    for n in range(8):
        spot("highScores_name%d" % n, 400, 620 - 56 * n)
        spot("highScores_score%d" % n, 880, 620 - 56 * n)
    back("highScores_back", "high_scores")


MORE_LANGUAGE = """OPTIONS_TITLE\tOptions
OPTIONS_MUSIC\tMusic  %d$(musicVol)
OPTIONS_SOUND\tSound  %d$(soundVol)
OPTIONS_FULLSCREEN\tFull screen
MENU_OPTIONS\tOptions
MENU_ACHIEVEMENTS\tAchievements
MENU_HIGH_SCORES\tHigh scores
MENU_LEADERBOARD\tHall of Fame
BACK\tBack
OK\tOK
CONTINUE\tContinue
SETTINGS_TITLE\t%s$(gender) %s$(playername)
SETTINGS_STATS_0\tTowers %d$(towers)   Monsters %d$(monsters)   Powerups %d$(powerups)
SETTINGS_STATS_1\tCaptures a castle %.1f$(captures)   Distance %.0f$(distance)
DIFFICULTY_PROGRESS_0\tEasy  %d$(progress0)%%
DIFFICULTY_PROGRESS_1\tNormal  %d$(progress1)%%
DIFFICULTY_PROGRESS_2\tHard  %d$(progress2)%%
DIFFICULTY_PROGRESS_3\tImpossible  %d$(progress3)%%
DIFFICULTY_0\tEasy
DIFFICULTY_1\tNormal
DIFFICULTY_2\tHard
DIFFICULTY_3\tImpossible
CHANGE_DIFFICULTY_TITLE\tChoose the difficulty
TRY_OTHER_DIFFICULTY\tTry another difficulty?
DELETE_PROGRESS_QUESTION\tDelete the progress of this difficulty?
CASTLE_0\tFirst castle
CASTLE_1\tSecond castle
CASTLE_2\tThird castle
NEW_LAND\tA new kind of land lies ahead!
ACHIEVEMENTS_TITLE\tAchievements
ACHIEVEMENT_NAME\t%s$(achiName)
ACHIEVEMENT_DESC_0\t%s$(achiDesc0)
ACHIEVEMENT_DESC_1\t%s$(achiDesc1)
LEADERBOARD_TITLE\tHall of Fame
LEADERBOARD_OFFLINE\tNo online scores: this game plays offline.
LEADERBOARD_TOP\tTop 12
LEADERBOARD_AROUND\tAround me
LEADERBOARD_FRIENDS\tFriends
HIGH_SCORES_TITLE\tHigh scores
Anonymous\tAnonymous
""" + "".join("LEADERBOARD_ROW_%d\t%%s$(leaderboard_rank%d) %%s$(leaderboard_name%d) %%s$(leaderboard_score%d)\n"
              % (n, n, n, n) for n in range(12)) + "".join(
    "HIGH_SCORE_NAME_%d\t%%s$(highScore%dName)\nHIGH_SCORE_%d\t%%d$(highScore%dScore)\n" % (n, n, n, n)
    for n in range(8))

# The achievements page's texts (the pop-ups show the names too): a name and two lines of
# description for every achievement, none of them empty (the language file skips empty texts).
ACHIEVEMENT_NAMES = {0: "Perfectionist", 1: "Castle Breaker", 2: "Flawless", 3: "Half the Field", 4: "Zoo Keeper",
                     5: "Dragon Tamer", 6: "Dragon Master", 7: "Siege Breaker", 8: "Super Combo", 9: "Quick Hands",
                     10: "Three of a Kind", 11: "Orb Breaker", 12: "Collector", 13: "Few Strokes",
                     14: "Tower Toppler", 15: "Hooligan", 16: "Let There Be Light", 17: "Wanderer",
                     18: "Night of the Dead", 19: "Dragon Friend", 20: "Unfound", 21: "Perfect Square",
                     22: "Merry-Go-Round", 23: "Bare Hands", 24: "Flag Sweep"}
ACHIEVEMENT_DESCRIPTIONS = {
    0: ("Win every castle of every land", "perfectly, at one difficulty."),
    1: ("On Impossible, conquer every land", "and set a score in every castle."),
    2: ("On Impossible, win every castle", "perfectly."),
    3: ("Take 45 percent of a castle's ground", "in a single capture."),
    4: ("Capture a green, a bone, a black and a red", "dragon, a blood bat and an ogre."),
    5: ("Capture a hundred dragons:", "green, bone and black ones count."),
    6: ("Capture three hundred dragons:", "green, bone and black ones count."),
    7: ("Capture three catapults", "in a single capture."),
    8: ("Chain captures of monsters", "into a super combo."),
    9: ("Capture a catapult", "before it has fired."),
    10: ("Capture exactly three Letsarbs", "in a single capture."),
    11: ("Destroy one of the magic orbs", "that guard the castles."),
    12: ("Collect every one of the nine", "kinds of powerup."),
    13: ("Win a castle of a late land", "with fewer than ten captures."),
    14: ("Capture twenty orc towers,", "in as many castles as you like."),
    15: ("Catch the three hamsters", "that hide in the options."),
    16: ("Light up every land", "on the map."),
    17: ("Walk a thousand miles", "along the lines you draw."),
    18: ("A secret of the bird", "on the main menu."),
    19: ("Win a castle without", "harming a dragon."),
    20: ("A secret that no one", "has found yet."),
    21: ("Capture a piece of land", "that is a perfect square."),
    22: ("Let a dark tower's shot circle you", "while you draw a line."),
    23: ("Win a castle of the ninth, eleventh, thirteenth", "or fifteenth land without a catapult."),
    24: ("Take every flag of a castle", "in a single capture."),
}
ACHIEVEMENT_TEXTS = "".join("achiName%d\t%s\n" % item for item in sorted(ACHIEVEMENT_NAMES.items())) + "".join(
    "achiDesc%d_0\t%s\nachiDesc%d_1\t%s\n" % (a, ACHIEVEMENT_DESCRIPTIONS[a][0], a, ACHIEVEMENT_DESCRIPTIONS[a][1])
    for a in range(25))


# The map: where the cursor stands on each territory (y up), the territory's name and land.
# The territories are the parts of the island nearest to their anchors; the tutorial has an
# islet of its own.
MAP_ANCHORS = {0: (345, 647), 1: (487, 596), 2: (299, 531), 3: (155, 444), 4: (215, 384), 5: (289, 319),
               6: (260, 232), 7: (317, 174), 8: (460, 263), 9: (512, 478), 10: (568, 336), 11: (832, 347),
               12: (698, 438), 13: (917, 281), 14: (906, 466), 15: (1069, 431), 16: (1088, 170), 254: (647, 688)}
MAP_NAMES = {0: "Greenmarch", 1: "Dragonmoor", 2: "Stonewall", 3: "Ogre Wood", 4: "Gatehold", 5: "Brightfield",
             6: "Batcliff", 7: "Two Keeps", 8: "Orcwater", 9: "Bonevale", 10: "Bolt Fens", 11: "Darkspire",
             12: "Redcrag", 13: "Orbfall", 14: "Irontusk", 15: "Ghostmere", 16: "Last Keep", 254: "Training"}
MAP_LANDS = {8: "orc", 10: "orc", 12: "orc", 14: "orc", 11: "dark", 13: "dark", 15: "dark", 16: "dark"}
MAP_COAST = [(120, 560), (200, 640), (260, 720), (420, 725), (540, 680), (600, 640), (700, 620), (780, 600),
             (880, 620), (1000, 600), (1150, 560), (1200, 450), (1190, 300), (1180, 150), (1120, 90), (980, 100),
             (860, 150), (760, 170), (640, 150), (520, 170), (420, 110), (300, 100), (200, 130), (100, 220),
             (80, 350), (90, 460)]
MAP_SEA = (52, 96, 150, 255)
MAP_LAND_LOOKS = {"green": ((150, 190, 100, 255), (96, 140, 64, 255)), "orc": ((196, 160, 104, 255), (150, 116, 70, 255)),
                  "dark": ((130, 116, 146, 255), (88, 76, 104, 255))}


def clip_polygon(points, outside):
    """The part of the polygon where outside(point) <= 0 (one half-plane, outside linear)."""
    kept = []
    for i in range(len(points)):
        a, b = points[i - 1], points[i]
        fa, fb = outside(a), outside(b)
        if (fa > 0) != (fb > 0):
            t = fa / (fa - fb)
            kept.append((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])))
        if fb <= 0:
            kept.append(b)
    return kept


def map_outlines():
    """Each territory's outline: the part of the island nearer to its anchor than to any other."""
    outlines = {}
    sites = {t: a for t, a in MAP_ANCHORS.items() if t != 254}
    for t, (sx, sy) in sites.items():
        outline = list(MAP_COAST)
        for u, (ox, oy) in sites.items():
            if u != t:
                c = (ox * ox + oy * oy - sx * sx - sy * sy) / 2.0
                outline = clip_polygon(outline, lambda p, ox=ox, oy=oy, c=c: p[0] * (ox - sx) + p[1] * (oy - sy) - c)
        corners = []
        for x, y in outline:
            point = (int(round(x)), int(round(y)))
            if not corners or corners[-1] != point:
                corners.append(point)
        if corners[0] == corners[-1]:
            corners.pop()
        outlines[t] = corners
    ax, ay = MAP_ANCHORS[254]
    outlines[254] = [(int(round(ax + 56 * math.cos(a * math.pi / 4))), int(round(ay + 12 + 40 * math.sin(a * math.pi / 4))))
                     for a in range(8)]
    return outlines


# Castles of each territory (the rest have one), for the crowns on the map.
CASTLES_PER_TERRITORY = {7: 2, 8: 2, 9: 2, 10: 2, 11: 2, 12: 3, 13: 3, 14: 3, 15: 3}


def map_background():
    """The sea with the island's beach and the tutorial's islet, at half the screen's
    resolution; the territories' land lies over it."""
    picture = Picture(1024, 512, MAP_SEA)
    for y in range(0, 400, 8):
        for x in range((y // 8) % 3 * 11, 640, 33):
            picture.rect(x, y, x + 6, y + 1, (80, 126, 178, 255))

    def half(points):
        return [(x / 2.0, (800 - y) / 2.0) for x, y in points]
    sand = (222, 204, 150, 255)
    for outline in (MAP_COAST, map_outlines()[254]):
        for dx, dy in ((-4, 0), (4, 0), (0, -4), (0, 4), (-3, -3), (3, 3), (-3, 3), (3, -3)):
            picture.polygon([(x + dx, y + dy) for x, y in half(outline)], sand)
    save_picture("menu/map.tga", picture)
    material("/menu/map", "menu/map.tga", comment="The map's sea and beaches.")
    obj("/menu/map.kvo", kvo_quad("/menu/map", 1280, 800, 0.625, 0.78125))
    return "map.kvo"


def map_atlases(outlines):
    """Three pictures of every territory, each in an atlas of its own (at half the screen's
    resolution): its land, its conquered look and its glow. Answers per territory its bounding
    box and the three objects."""
    width, height = 1024, 512
    land_atlas, won_atlas, glow_atlas = (Picture(width, height, CLEAR) for _ in range(3))
    placed, x, y, row = {}, 0, 0, 0
    for territory, outline in outlines.items():
        xs, ys = [p[0] for p in outline], [p[1] for p in outline]
        box = (min(xs), min(ys), max(xs), max(ys))
        w, h = (box[2] - box[0]) // 2 + 2, (box[3] - box[1]) // 2 + 2
        if x + w > width:
            x, y, row = 0, y + row, 0
        if y + h > height:
            raise ValueError("the map's atlas is full at territory %d" % territory)
        shape = [(x + 1 + (px - box[0]) / 2.0, y + 1 + (box[3] - py) / 2.0) for px, py in outline]
        light, dark = MAP_LAND_LOOKS[MAP_LANDS.get(territory, "green")]
        land_atlas.polygon(shape, light)
        # A few marks of the land inside its part: trees, hills or crags.
        for k in range(40):
            mx = x + 1 + (k * 37 + territory * 11) % max(1, w - 2)
            my = y + 1 + (k * 53 + territory * 7) % max(1, h - 2)
            if inside(shape, mx + 0.5, my + 0.5) and inside(shape, mx + 3.5, my + 3.5):
                land_atlas.rect(mx, my, mx + 3, my + 3, dark)
        # A conquered land keeps its look under the conqueror's blue.
        won_atlas.polygon(shape, (90, 150, 220, 150))
        # The land under the cursor glows bright over the sea's blues and the lands' greens.
        glow_atlas.polygon(shape, (255, 236, 120, 215))
        for atlas, edge in ((land_atlas, (70, 46, 28, 255)), (won_atlas, (40, 80, 150, 255)), (glow_atlas, WHITE)):
            for i in range(len(shape)):
                atlas.line(shape[i - 1], shape[i], edge)
        placed[territory] = (box, (x, y, w, h))
        x += w
        row = max(row, h)
    result = {}
    for look, atlas in (("mapLand", land_atlas), ("mapWon", won_atlas), ("mapGlow", glow_atlas)):
        save_picture("menu/%s.tga" % look, atlas)
        material("/menu/%s" % look, "menu/%s.tga" % look)
    for territory, (box, (x, y, w, h)) in placed.items():
        files = []
        for look in ("mapLand", "mapWon", "mapGlow"):
            name = "%s%d.kvo" % (look, territory)
            obj("/menu/%s" % name, kvo_quad("/menu/%s" % look, box[2] - box[0], box[3] - box[1],
                                           (x + w - 1) / width, (y + h - 1) / height, u0=(x + 1) / width,
                                           v0=(y + 1) / height))
            files.append(name)
        result[territory] = (box, *files)
    return result


def rect_quad(name, colour, width, height, u1=1.0, v1=1.0, border=None, size=(16, 16)):
    picture = Picture(size[0], size[1], colour)
    if border:
        w, h = size
        picture.rect(0, 0, w, 1, border)
        picture.rect(0, h - 1, w, h, border)
        picture.rect(0, 0, 1, h, border)
        picture.rect(w - 1, 0, w, h, border)
    save_picture("menu/%s.tga" % name, picture)
    material("/menu/%s" % name, "menu/%s.tga" % name)
    obj("/menu/%s.kvo" % name, kvo_quad("/menu/%s" % name, width, height, u1, v1))
    return name + ".kvo"


def rows_quad(name, rows, width, height, row_height):
    """A sheet of coloured rows, the quad showing one row_height high strip of it."""
    picture = Picture(64, 256, CLEAR)
    for top, colour in rows:
        picture.rect(2, int(top * 256) + 2, 62, int(top * 256 + row_height * 256) - 2, colour)
    save_picture("menu/%s.tga" % name, picture)
    material("/menu/%s" % name, "menu/%s.tga" % name)
    obj("/menu/%s.kvo" % name, kvo_quad("/menu/%s" % name, width, height, 1.0, row_height))
    return name + ".kvo"


def menu_content():
    parchment = (226, 206, 156, 255)
    brown = (60, 24, 2, 255)
    # A bronze edge: only the gold caption of the button under the pointer or the keys reads as lit.
    button = rect_quad("button", (112, 72, 40, 255), 260, 56, border=(150, 104, 52, 255))
    text = ""

    def add(name, file_name, x, y, z, group):
        nonlocal text
        text += instance(name, "/menu", file_name, x, y, z, group=group)

    def spot(name, x, y, z=20, size=30, group=None):
        # A label's place; its rotation rows carry the text's height in menu units.
        nonlocal text
        text += locator(name, x, y, z, group).replace('_11="1"', '_11="%g"' % size).replace(
            '_22="1"', '_22="%g"' % size).replace('_33="1"', '_33="%g"' % size)

    # The main menu: sky, clouds, the play button (new game and continue, idle and highlighted
    # rows), profiles, quit and the bird with its note.
    add("menu_background", rect_quad("sky", (120, 170, 230, 255), 1280, 800), 640, 400, 95, "main_menu")
    cloud = Picture(64, 32, CLEAR)
    cloud.disc(20, 18, 12, WHITE)
    cloud.disc(36, 14, 13, WHITE)
    cloud.disc(48, 19, 10, WHITE)
    save_picture("menu/cloud.tga", cloud)
    material("/menu/cloud", "menu/cloud.tga")
    obj("/menu/cloudBig.kvo", kvo_quad("/menu/cloud", 256, 128))
    obj("/menu/cloudSmall.kvo", kvo_quad("/menu/cloud", 128, 64))
    for i, (x, y) in enumerate(((300, 380), (900, 430))):
        add("menu_cloudBig_%d" % i, "cloudBig.kvo", x, y, 90, "main_menu")
    for i, (x, y) in enumerate(((150, 600), (1100, 560))):
        add("menu_cloudSmall_%d" % i, "cloudSmall.kvo", x, y, 91, "main_menu")
    play = rows_quad("newGame", [(0.0, (90, 170, 70, 255)), (0.375, (200, 150, 60, 255)),
                                 (0.5, (140, 230, 110, 255)), (0.875, (250, 200, 90, 255))], 320, 80, 0.125)
    add("menu_newGame", play, 640, 430, 50, "main_menu")
    spot("menu_newGameText", 640, 430)
    add("menu_profilesButton", button, 640, 330, 50, "main_menu")
    spot("menu_profilesText", 640, 330)
    add("menu_quitButton", button, 640, 250, 50, "main_menu")
    spot("menu_quitText", 640, 250)
    for i, name in enumerate(("options", "achievements", "highScores", "leaderboard")):
        add("menu_%sButton" % name, button, 205 + 290 * i, 110, 50, "main_menu")
        spot("menu_%sText" % name, 205 + 290 * i, 110, size=26)
    spot("menu_titleText", 640, 690)
    spot("menu_greetingText", 640, 560)
    bird = Picture(64, 32, CLEAR)
    bird.disc(14, 16, 10, (90, 60, 40, 255))
    bird.disc(46, 16, 10, (200, 60, 40, 255))
    save_picture("menu/bird.tga", bird)
    material("/menu/bird", "menu/bird.tga", address="repeat")
    obj("/menu/bird.kvo", kvo_quad("/menu/bird", 64, 64, 0.5, 1.0))
    add("menu_bird", "bird.kvo", 1040, 520, 50, "main_menu")
    add("menu_note", rect_quad("note", (30, 30, 30, 255), 16, 20), 1070, 560, 49, "main_menu")

    # The profiles page: six fields (idle, highlighted and selected rows), the arrow to the
    # player's settings, the leaf beside the selected field and the gender tick boxes.
    add("profiles_background", rect_quad("parchment", parchment, 1280, 800), 640, 400, 95, "profiles")
    # The leaf and the arrow take their places right of the selected field (x 447.5 and 501.5):
    # the fields end before them, so that the arrow is no part of a field under the mouse.
    field = rows_quad("profileField", [(0.0, (180, 150, 100, 255)), (0.12890625, (120, 84, 50, 255)),
                                       (0.2578125, (240, 220, 160, 255))], 330, 52, 0.12)
    for i in range(6):
        y = 620 - 70 * i
        add("profile_field_%d" % i, field, 265, y, 50, "profiles")
        spot("profile_field_text_%d" % i, 265, y, size=21)
    # The arrow's pictures side by side: one per difficulty, then the highlighted one.
    details = Picture(512, 64, CLEAR)
    for k, colour in enumerate(((90, 160, 60, 255), (200, 170, 50, 255), (220, 110, 40, 255), (180, 40, 40, 255),
                                GOLD)):
        details.arrow(k * 84 + 6, 0, 64, colour)
    save_picture("menu/details.tga", details)
    material("/menu/details", "menu/details.tga", address="repeat")
    obj("/menu/details.kvo", kvo_quad("/menu/details", 48, 48, 0.15, 1.0))
    add("profile_details", "details.kvo", 880, 620, 45, "profiles")
    add("profile_leaf", rect_quad("leaf", (70, 150, 50, 255), 24, 24), 400, 620, 45, "profiles")
    tick = rows_quad("tick", [(0.0, WHITE), (0.12109375, GOLD), (0.24609375, (60, 140, 40, 255))], 24, 24, 0.12)
    add("genderSir", tick, 278, 300, 40, "profiles")
    add("genderLady", tick, 374, 300, 40, "profiles")
    spot("profiles_sirText", 294, 300, 10)
    spot("profiles_ladyText", 390, 300, 10)
    # While a new name is typed the two buttons are hidden: their captions stay, on a plate that
    # shows them out of use.
    slot = rect_quad("buttonSlot", (128, 112, 96, 255), 260, 56, border=(90, 76, 62, 255))
    add("profiles_deleteSlot", slot, 400, 120, 52, "profiles")
    add("profiles_backSlot", slot, 880, 120, 52, "profiles")
    add("profiles_deleteButton", button, 400, 120, 50, "profiles")
    spot("profiles_deleteText", 400, 120)
    add("profiles_backButton", button, 880, 120, 50, "profiles")
    spot("profiles_backText", 880, 120)
    spot("profiles_titleText", 640, 720)

    # The tutorial question.
    # In front of the main menu's texts, which stay under the question.
    add("msgBox_background", rect_quad("msgBox", parchment, 700, 300, border=brown), 640, 400, 12,
        "messageBoxSelectTutorial")
    add("msgBox_noButton", button, 500, 330, 10, "messageBoxSelectTutorial")
    add("msgBox_yesButton", button, 780, 330, 10, "messageBoxSelectTutorial")
    spot("msgBox_noText", 500, 330, 5)
    spot("msgBox_yesText", 780, 330, 5)
    spot("msgBox_questionText", 640, 470, 5)

    # The map: the sea and the island, each territory's land, conquered picture, glow, name,
    # halberd and crowns (one per castle), its outline as a graph, the powerup panel and the way
    # back.
    outlines = map_outlines()
    add("map_background", map_background(), 640, 400, 95, "map")
    atlases = map_atlases(outlines)
    halberd = rect_quad("halberd", (120, 30, 20, 255), 20, 40, border=GOLD)
    crown = rect_quad("crown", GOLD, 24, 16)
    for territory, outline in outlines.items():
        (x0, y0, x1, y1), land, won, glow = atlases[territory]
        cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        add("map_territoryLand%d" % territory, land, cx, cy, 80, "map")
        add("map_territory_glow%d_0" % territory, glow, cx, cy, 68, "map")
        ax, ay = MAP_ANCHORS[territory]
        add("map_halberd%d_0" % territory, halberd, ax, ay, 60, "map")
        # The tutorial is never conquered: its islet has no conquered look and no crowns.
        if territory != 254:
            add("map_territory%d_0" % territory, won, cx, cy, 70, "map")
            for c in range(CASTLES_PER_TERRITORY.get(territory, 1)):
                add("map_crownPerfect%d_%d" % (territory, c), crown, ax + 26 + 26 * c, ay + 10, 60, "map")
        text += instance("map_name%d" % territory, "/menu/words",
                         worded("menu/words/map_name%d" % territory, MAP_NAMES[territory], 150, 26, CLEAR,
                                ink=(50, 22, 6, 255), size=18, sheet_name="menu"), ax, ay + 34, 64, group="map")
        graph = "graph_%04d" % territory
        write("objects/menu/%s.kvg" % graph, graph_file(outline))
        text += ('\t\t<instance name="graph.%04d">\n\t\t\t<graphref set="/menu" filename="%s" />\n\t\t</instance>\n'
                 % (territory, graph))
    add("map_powerupBackground", rect_quad("powerupPanel", parchment, 400, 200, border=brown), 900, 200, 30, "map")
    # The panel's title, close box and descriptions carry their words (description i tells of
    # powerup type i + 1).
    def words(name, said, width, height, colour, x, y, ink=(60, 24, 2, 255)):
        return instance(name, "/menu/words", worded("menu/words/%s" % name, said, width, height, colour, ink=ink,
                                                     size=20, sheet_name="menu"), x, y, 25, group="map")
    text += words("map_powerupUnlocked", "A new powerup!", 300, 30, GOLD, 900, 270)
    text += words("map_powerupClose", "X", 30, 30, (160, 40, 30, 255), 1080, 280, ink=(255, 240, 200, 255))
    for i, said in enumerate(POWERUP_WORDS):
        text += words("map_powerupDescription%02d" % i, said, 340, 100, CLEAR, 900, 180)
    add("map_backButton", button, 1100, 60, 50, "map")
    spot("map_backText", 1100, 60)
    spot("map_titleText", 640, 760)

    more_pages_content(add, spot, button, parchment, brown)

    level = ('<?xml version="1.0"?>\n<level version="0.1">\n\t<properties>\n\t</properties>\n\t<instances>\n' + text +
             "\t</instances>\n</level>\n")
    write(MENU_LEVEL, level)

    fields = ""
    for i in range(6):
        fields += ('\t<item id="profile_field_%d" object="profile_field_%d" script="brastel2MenuProfileFieldScript"%s\n'
                   '\t\tonMouseEnter="highlight()" onMouseLeave="unhighlight()" onKey="handleKeyEvent()" '
                   'onClick="selectProfile(%d)">\n'
                   '\t\t<label font="%s" object="profile_field_text_%d" align="middle" colorR="0.24" colorG="0.09" '
                   'colorB="0.01">PROFILE_NAME_%d</label>\n\t</item>\n'
                   % (i, i, ' initItem=""' if i == 0 else "", i, FONT, i, i))
    territories = ""
    for territory in MAP_ANCHORS:
        territories += ('\t<item id="territory%d" object="map_territoryLand%d" script="brastel2MenuTerritoryButtonScript"%s '
                        'onKey="handleKeyEvent()" onClick="runFunction(\'prepareTerritory\')" />\n'
                        % (territory, territory, ' initItem=""' if territory == 0 else ""))
    values = {"level": MENU_LEVEL, "font": FONT, "events": BUTTON_EVENTS, "scriptedEvents": SCRIPTED_BUTTON_EVENTS,
              "fields": fields, "territories": territories}
    values.update(more_pages_values(FONT))
    for name, page in list(PAGES.items()) + list(MORE_PAGES.items()):
        write("menus/%s.xml" % name, heard(page % values))
    write("ini/config/main_menu.ini", "\n".join([
        "// The clouds of the main menu: speeds in units a second, heights of the menu's 800.",
        "cloudSmallSpeedMin = 12", "cloudSmallSpeedMax = 18", "cloudSmallYMin = 500", "cloudSmallYMax = 650",
        "cloudBigSpeedMin = 18", "cloudBigSpeedMax = 26", "cloudBigYMin = 300", "cloudBigYMax = 450",
        "finalWinTranslationYMin = 0", "finalWinTranslationYMax = 0", ""]))

LANGUAGE = """__LANG__\teng
MENU_TITLE\tCastle Conquest
MENU_GREETING\tWelcome, %s$(gender) %s$(playername)!
MENU_PLAY\tPlay
MENU_PROFILES\tPlayers
MENU_QUIT\tQuit
PROFILES_TITLE\tWho is playing?
PROFILES_DELETE\tDelete
PROFILES_DONE\tDone
(create a new profile)\t(create a new profile)
PROFILE_NAME_0\t%s$(profileName0)
PROFILE_NAME_1\t%s$(profileName1)
PROFILE_NAME_2\t%s$(profileName2)
PROFILE_NAME_3\t%s$(profileName3)
PROFILE_NAME_4\t%s$(profileName4)
PROFILE_NAME_5\t%s$(profileName5)
Sir\tSir
Lady\tLady
TUTORIAL_QUESTION\tPlay the tutorial first?
YES\tYes
NO\tNo
MAP_TITLE\tChoose a land to conquer
MAP_BACK\tBack
Your progress on this level\tYour progress on this level
will be lost!\twill be lost!
Capture Bonus:\tCapture bonus:
Time Bonus:\tTime bonus:
Perfect Bonus:\tPerfect bonus:
TOTAL SCORE:\tTOTAL SCORE:
BNQYNGV\tcheat
"""


if __name__ == "__main__":
    main()
    menu_content()
    save_words("menu")
    write("menu.xml", MENU)
    write("language.lang", LANGUAGE + MORE_LANGUAGE + ACHIEVEMENT_TEXTS)
    write("ini/options.ini", "// The second castle game's options: vertical sync keeps the frame rate at the screen's.\n"
          "verticalSync = 1\n")
    if len(sys.argv) > 1:
        fonts(sys.argv[1])
    # The level actors, their objects and the castles that use them.
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "brastel2-actors.py")],
                   check=True)
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "brastel2-tutorial.py")],
                   check=True)
    # The castles of the rest of the campaign.
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "brastel2-campaign.py")],
                   check=True)
    # The game's sounds and music.
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-sounds.py"),
                    "brastel2"], check=True)
