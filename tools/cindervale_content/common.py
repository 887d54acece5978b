"""Shared writers of the racing game's content: files under the game's folder, pictures (TGA),
materials and meshes. They are the castle and module generators' own, pointed at the game's
folder, so every game's content is written the same way. The driver calls write(root) first,
which points every writer at the folder."""

import importlib.util
import os

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.normpath(os.path.join(TOOLS, "..", "data", "cindervale"))


def _load(name, file_name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(TOOLS, file_name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The castle writers: pictures, materials, objects and level pieces, written under castle.ROOT.
castle = _load("cindervale_castle", "brastel2-content.py")
# The module writers: meshes with normals and texture coordinates, kvo objects, under modules.ROOT.
modules = _load("cindervale_modules", "make-module-content.py")

Picture = castle.Picture
Mesh = modules.Mesh


def write(root):
    """Every writer writes under the folder from now on."""
    global ROOT
    ROOT = os.path.normpath(root)
    castle.ROOT = ROOT
    modules.ROOT = ROOT


write(ROOT)


def write_file(path, content, binary=False):
    """A text (or, with binary, a bytes) file at the path under the game's folder."""
    castle.write(path, content, binary)


def save_picture(name, picture):
    """The picture as "textures/<name>" (a TGA)."""
    castle.save_picture(name, picture)


def material(name, texture=None, shader="simple", diffuse=(1, 1, 1), address="clamp", comment=""):
    """"ini/material/<name>.ini" with one texture or none."""
    castle.material(name, texture, shader, diffuse, address, comment)


def ini(path, pairs, comment=None):
    """A configuration file of "key = value" lines, in the order given."""
    lines = ["// " + line for line in comment.splitlines()] if comment else []
    for key, value in pairs:
        if isinstance(value, float):
            value = ("%.4f" % value).rstrip("0").rstrip(".")
        lines.append("%s = %s" % (key, value))
    write_file(path, "\n".join(lines) + "\n")
