#!/usr/bin/env python3
"""Writes the racing game's sample content under data/cindervale (the game's working folder).
The content is split into modules in tools/cindervale_content/, each owning one part: common
(shared writers, borrowed from the castle and module generators), ini (options, environment,
the shaders of the car and scene variants, the menu, unlock and physics settings), track, cars,
race (the default race, free play, the campaign races on their maps' tracks, the race environment),
glyphs (the glyph levels of the character sets, written for the HUD and the menu by the modules
that use them), hud, menu and effects (the effects' tuning, pictures and emitter shaders). A
module file that does not exist yet is skipped. Run from anywhere:

    python3 tools/cindervale-content.py

The output is deterministic, so the files under data/cindervale only change when a module does.
"""

import importlib.util
import os
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
MODULE_FOLDER = os.path.join(TOOLS, "cindervale_content")
ROOT = os.path.normpath(os.path.join(TOOLS, "..", "data", "cindervale"))
MODULES = ("common", "ini", "track", "cars", "race", "glyphs", "hud", "menu", "effects")


def load(name):
    """The module of the folder by its file, or None when it does not exist yet. It is entered
    under its own name, so that later modules reach the earlier ones with a plain import."""
    path = os.path.join(MODULE_FOLDER, name + ".py")
    if not os.path.exists(path):
        return None
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    return module


def main():
    for name in MODULES:
        module = load(name)
        if module is None:
            print("%s: not written yet, skipped" % name)
            continue
        if hasattr(module, "write"):
            module.write(ROOT)


if __name__ == "__main__":
    main()
