"""Glyph levels of the racing game: the character sets its HUD and its menu write with. A
character set is a folder of glyph objects, one flat textured quad per character, and a level
that holds one instance of each:

    levels/<folder>/<folder>.kvl          the glyph level
    objects/levels/<folder>/cNNN.kvo      the glyph objects (NNN: the character code)
    textures/glyph_<folder>.tga           the glyphs' texture (white, coverage in alpha)
    ini/material/glyph_<folder>.ini       the material the objects name

The instance of a character is named "<folder>_<code>" in the level file (the level makes it
"<folder>_<code>(/levels/<folder>/cNNN)" when it loads) and its position
carries the glyph's metrics: x the advance (the width it takes on a line), y the shift added
along the line when it is placed. Its height is the height of its quad (the font's line).

A set read as "lcdnumbers" is measured from its geometry instead and its level lies directly
below "levels": glyph_level(..., lcd=True) writes "levels/<folder>.kvl", an empty level, beside
the same objects.

The glyphs come from a DejaVu font through the font generator (tools/fontgen.cpp, built as
build/kovrane-fontgen; the environment variable KOVRANE_FONTGEN names another one). Without it
the levels already under data/ stay as they are.

    import glyphs
    codes = glyphs.glyph_level("hudfont", "DejaVuSans-Bold.ttf", "ascii", em=0.05)
    lines = glyphs.charset_lines("hudfont", "hudfont", codes)   # the <characterSet> block

The menu and the HUD use the same writer, each with the sets and sizes it needs.
"""

import importlib.util
import os
import re
import shutil
import subprocess
import tempfile

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPOSITORY = os.path.dirname(TOOLS)
ROOT = os.path.normpath(os.path.join(REPOSITORY, "data", "cindervale"))
FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
PIXELS = 48


def _writers():
    spec = importlib.util.spec_from_file_location("cindervale_glyph_writers", os.path.join(TOOLS, "make-module-content.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


W = _writers()
W.ROOT = ROOT


def write(root):
    """Points the writer at the game's folder (the driver calls this; the glyph levels are
    written by the modules that use them)."""
    global ROOT
    ROOT = os.path.normpath(root)
    W.ROOT = ROOT


def fontgen():
    """The font generator's program, or None when it has not been built."""
    named = os.environ.get("KOVRANE_FONTGEN")
    for candidate in (named, os.path.join(REPOSITORY, "build", "kovrane-fontgen")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


def glyph_name(code):
    return "c%03d" % code


def instance_name(folder, code):
    """The name of the character's instance in the glyph level file. The level adds the object
    it was made from, so that the instance is found as "<folder>_<code>(/levels/<folder>/cNNN)"."""
    return "%s_%d" % (folder, code)


# Characters a character-set line can not carry: a double quote ends the code early and the
# line reader sets a blank before '>'.
UNWRITABLE = ('"', ">")


def _codes(characters):
    if characters == "ascii":
        characters = "".join(chr(c) for c in range(32, 127))
    codes = []
    for ch in characters:
        if ch not in UNWRITABLE and ord(ch) not in codes and ord(ch) < 256:
            codes.append(ord(ch))
    return codes


def _scaled_kvo(text, em, material):
    def scale(match):
        return '%s="%s"' % (match.group(1), W.fmt(float(match.group(2)) * em))
    text = re.sub(r'<position x="[^"]*" y="[^"]*"', lambda m: re.sub(r'([xy])="([^"]*)"', scale, m.group(0)), text)
    return re.sub(r'<material id="0" name="[^"]*"', '<material id="0" name="%s"' % material, text)


def glyph_level(folder, font="DejaVuSans-Bold.ttf", characters="ascii", em=1.0, shader="hud", lcd=False,
                shift=0.0, render_state="ALPHA_BLEND"):
    """Writes the glyph level of the character set in the folder from the DejaVu font (a file
    name in the DejaVu folder, or a path), em world units per em, and the glyphs' material with
    the render state. Answers {code: (object name, advance, height)} of the characters written;
    the glyphs already written when the font generator is missing (the files stay)."""
    font_file = font if os.path.isabs(font) else os.path.join(FONT_FOLDER, font)
    material = "glyph_" + folder
    W.write("ini/material/%s.ini" % material,
            "// The glyphs of the character set %s (%s).\nshader = %s\nrenderState = %s\n"
            "diffuse_r = 1\ndiffuse_g = 1\ndiffuse_b = 1\nnTexture = 1\ntexture_0_filename = %s.tga\n"
            "texture_0_addressmode = clamp\n" % (folder, os.path.basename(font_file), shader, render_state, material))
    program = fontgen()
    if program is None:
        print("glyphs: no font generator (build kovrane-fontgen); the glyph level %s is left as it is" % folder)
        return read_back(folder)
    codes = _codes(characters)
    glyphs = {}
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([program, font_file, str(PIXELS), "".join(chr(c) for c in codes), scratch, folder],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(scratch, "fonts", folder + ".xml")) as f:
            for code, name, size_x, size_y in re.findall(
                    r'<char code=.(.). objectName="(c\d{3})" sizeX="([^"]*)" sizeY="([^"]*)"', f.read()):
                glyphs[int(name[1:])] = (name, float(W.fmt(float(size_x) * em)), float(W.fmt(float(size_y) * em)))
        for code, (name, _, _) in glyphs.items():
            with open(os.path.join(scratch, "objects", "fonts", folder, name + ".kvo")) as f:
                W.write("objects/levels/%s/%s.kvo" % (folder, name), _scaled_kvo(f.read(), em, material))
        os.makedirs(os.path.join(ROOT, "textures"), exist_ok=True)
        shutil.copyfile(os.path.join(scratch, "textures", "font_%s.tga" % folder),
                        os.path.join(ROOT, "textures", material + ".tga"))
    if lcd:
        W.level("levels/%s.kvl" % folder, [], "The character set %s: its glyphs are measured when first drawn." % folder)
    else:
        instances = [W.instance(instance_name(folder, code), "/levels/" + folder, name + ".kvo", (advance, shift, 0.0))
                     for code, (name, advance, _) in sorted(glyphs.items())]
        W.level("levels/%s/%s.kvl" % (folder, folder), instances,
                "The character set %s: each glyph's position holds its advance (x) and shift (y)." % folder)
    return glyphs


def read_back(folder):
    """{code: (object name, advance, height)} of the glyph objects already written for the
    folder; the advance is the quad's width."""
    objects = os.path.join(ROOT, "objects", "levels", folder)
    glyphs = {}
    if not os.path.isdir(objects):
        return glyphs
    for file_name in sorted(os.listdir(objects)):
        match = re.fullmatch(r"c(\d{3})\.kvo", file_name)
        if not match:
            continue
        with open(os.path.join(objects, file_name)) as f:
            points = [(float(x), float(y)) for x, y in re.findall(r'<position x="([^"]*)" y="([^"]*)"', f.read())]
        if points:
            xs, ys = [p[0] for p in points], [p[1] for p in points]
            glyphs[int(match.group(1))] = (file_name[:-4], max(xs) - min(xs), max(ys) - min(ys))
    return glyphs


def charset_lines(name, folder, glyphs, indent="\t"):
    """The <characterSet> block of the set for "hud.xml" or "menu.xml"."""
    lines = ['%s<characterSet name="%s" objectDir="%s">' % (indent, name, folder)]
    for code in sorted(glyphs):
        lines.append('%s\t<char code="%s" objectname="%s" />' % (indent, chr(code), glyphs[code][0]))
    lines.append("%s</characterSet>" % indent)
    return lines


if __name__ == "__main__":
    # On its own: a sample set, to look at.
    print(len(glyph_level("sample", characters="0123456789")), "glyphs written")
