#!/usr/bin/env python3
"""Writes the top-level sample content under data/: the minimal game's (the start-up file, the
box texture, material and shader, the environment and the options) and the menu demo's (its
menu and page files, level, panel objects and materials, shader and language file). The panels
are flat quads and the box texture a checker drawn here (the object and material writers are the
second castle game's, the texture writer the modules'). Run it again after changing it:

    python3 tools/sample-content.py [--out FOLDER] [build/kovrane-fontgen]

With the font generator's path it also makes the menu demo's font from DejaVu Sans; without it the
font already under data/ stays as it is. --out writes into another folder than data/. The menu demo's sounds come from
`python3 tools/make-sounds.py menudemo`."""

import argparse
import importlib.util
import os
import subprocess

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(TOOLS, "..", "data"))


def load(name, file_name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(TOOLS, file_name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    module.ROOT = ROOT
    return module


castle = load("castle2", "brastel2-content.py")
modules = load("modules", "make-module-content.py")
write, material, obj, kvo_quad, frame = castle.write, castle.material, castle.obj, castle.kvo_quad, castle.frame

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

BOX_SHADER = """// The sample boxes: textured, lit by one fixed key light from above left in front of them and
// a little ambient light, so that their sides differ in brightness, and fading into the
// environment's object fog with their distance from the camera.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float light : TEXCOORD1;
    float distance : TEXCOORD2;
    float3 fog : TEXCOORD3;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 camPos;
float4 fogColor;

VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    float4 world = mul(position, matWorld);
    output.position = mul(mul(world, matView), matProj);
    float3 worldNormal = normalize(mul(normal, (float3x3)matWorld));
    float3 toLight = normalize(float3(-0.4, 0.8, -0.45));
    output.light = 0.3 + 0.7 * saturate(dot(worldNormal, toLight));
    output.texCoord0 = texCoord0;
    output.distance = length(world.xyz - camPos.xyz);
    output.fog = fogColor.rgb;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float objectFogStart;
float objectFogDistance;

float4 main(float2 texCoord0 : TEXCOORD0, float light : TEXCOORD1, float distance : TEXCOORD2,
            float3 fog : TEXCOORD3) : COLOR0
{
    float4 color = tex2D(tex0, texCoord0);
    // Linear from the start over the distance; no fog while the distance is 0.
    float amount = objectFogDistance > 0.0 ? saturate((distance - objectFogStart) / objectFogDistance) : 0.0;
    return float4(lerp(color.rgb * light, fog, amount), 1.0);
}
#endif
"""

MENU_SHADER = """// The menu demo's panels: the material's colour (a vertex-stage constant), darkened by the
// menu's fade (a pixel-stage one).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : TEXCOORD0;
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
    output.color = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float fade;

float4 main(float4 color : TEXCOORD0) : COLOR0
{
    return float4(color.rgb * fade, 1.0);
}
#endif
"""

ENVIRONMENT = """// A clear day with a thin layer of haze: one key light from above left in front of the scene.
fog_color_r = 0.72
fog_color_g = 0.78
fog_color_b = 0.85
object_fog_start = 40
object_fog_height = 0
object_fog_distance = 400
bloom_factor = 1
bloom_min = 0
bloom_max = 1
numLight = 1
light_specular = 0
light0_type = directional
light0_startX = 0
light0_startY = 0
light0_startZ = 0
light0_endX = -0.4
light0_endY = 0.8
light0_endZ = -0.45
light0_color_r = 1
light0_color_g = 0.95
light0_color_b = 0.9
light0_energy = 1
"""

OPTIONS = """// The sample's options. Vertical sync keeps the frame rate at the screen's, so that the sample
// does not draw hundreds of frames a second on a core of its own.
verticalSync = 1
"""

TEXTS = (
    ("MENU_TITLE", "Kovrane"),
    ("MENU_OPTIONS", "Options"),
    ("MENU_CLICK", "Click me"),
    ("MENU_QUIT", "Quit"),
    ("MENU_CLICKS", "Clicks: %03d$(clicks)"),
    ("OPTIONS_TITLE", "Options"),
    ("OPTIONS_LANGUAGE", "Language: English"),
    ("OPTIONS_HINT", "Type KOVRANE for 100 clicks"),
    ("OPTIONS_BACK", "Back"),
)

MENU = """<menu>
\t<page source="menus/demo/main.xml" />
\t<page source="menus/demo/options.xml" />
\t<script>
\t\tsequence intro() { waitFrame(1); playMusic('music/menu.ogg'); setPage('main'); fadeIn(0.8, true); }
\t\tsequence quit() { playSound('menu_select'); fadeOut(0.6, true); exit(); }
\t\tfunction hover() { setColor(0.45, 0.85, 1); playSound('menu_move'); }
\t\tfunction toOptions() { playSound('menu_select'); setPage('options'); }
\t\tfunction toMain() { playSound('menu_select'); setPage('main'); }
\t\tfunction click() { playSound('menu_select'); countClick(); }
\t</script>
</menu>
"""

# A page's title and footer labels, and its buttons: (item id, button, label frame, text,
# attributes, onClick).
TITLE = '\t<label font="dejavusans" object="titleFrame" align="middle" colorR="1" colorG="0.8" colorB="0.25">%s</label>\n'
FOOTER = '\t<label font="dejavusans" object="footerFrame" align="middle" colorR="0.7" colorG="0.8" colorB="1">%s</label>\n'
LABEL = '\t<label font="dejavusans" object="%s" align="middle">%s</label>\n'


def item(item_id, button, label, text, on_click, extra=""):
    return ('\t<item id="%s" object="%s"%s onMouseEnter="runFunction(\'hover\')" onMouseLeave="setColor(1, 1, 1)" '
            'onClick="%s">\n\t%s\t</item>\n' % (item_id, button, extra, on_click, LABEL % (label, text)))


def pages():
    write("menus/demo/menu.xml", MENU)
    write("menus/demo/main.xml",
          '<page id="main" groupName="main" source="levels/menudemo.kvl" script="menuDemoPageScript">\n' +
          TITLE % "MENU_TITLE" +
          item("options", "buttonTop", "labelTop", "MENU_OPTIONS", "runFunction('toOptions')", ' initItem=""') +
          item("click", "buttonMiddle", "labelMiddle", "MENU_CLICK", "runFunction('click')") +
          item("quit", "buttonBottom", "labelBottom", "MENU_QUIT", "runSequence('quit')", ' backItem=""') +
          FOOTER % "MENU_CLICKS" + "</page>\n")
    write("menus/demo/options.xml",
          '<page id="options" groupName="options" source="levels/menudemo.kvl">\n' +
          TITLE % "OPTIONS_TITLE" + LABEL % ("labelTop", "OPTIONS_LANGUAGE") + FOOTER % "OPTIONS_HINT" +
          item("back", "optionsBack", "labelBottom", "OPTIONS_BACK", "runFunction('toMain')") + "</page>\n")
    write("languages/english.txt", "".join("%s\t%s\n" % text for text in TEXTS))


def scaled_frame(name, x, y, z, scale):
    """A frame the menu draws a text in, scaled to the text's size."""
    return ('\t\t<instance name="%s">\n\t\t\t<frame time="0">\n\t\t\t\t<position x="%g" y="%g" z="%g" />\n'
            '\t\t\t\t<rotation _11="%g" _12="0" _13="0" _21="0" _22="%g" _23="0" _31="0" _32="0" _33="%g" />\n'
            '\t\t\t</frame>\n\t\t</instance>\n' % (name, x, y, z, scale, scale, scale))


def menu_level():
    """The backdrop, the main page's three buttons and the options page's one, and the frames of
    the texts just in front of them."""
    buttons = [("buttonTop", "main", 1.2), ("buttonMiddle", "main", 0), ("buttonBottom", "main", -1.2),
               ("optionsBack", "options", -1.2)]
    text = castle.instance("backdrop", "/menudemo", "backdrop.kvo", 0, 0, 2)
    text += "".join(castle.instance(name, "/menudemo", "button.kvo", 0, y, 0, group=group) for name, group, y in buttons)
    text += scaled_frame("titleFrame", 0, 2.9, -0.2, 1.2)
    text += "".join(scaled_frame(name, 0, y, -0.2, 0.55)
                    for name, y in (("labelTop", 1.2), ("labelMiddle", 0), ("labelBottom", -1.2)))
    text += scaled_frame("footerFrame", 0, -2.9, -0.2, 0.5)
    write("levels/menudemo.kvl", '<?xml version="1.0"?>\n<level version="0.1">\n\t<instances>\n%s\t</instances>\n</level>\n'
          % text)


def menu_demo():
    write("shaders/menu.shader", MENU_SHADER)
    material("menu_backdrop", shader="menu", diffuse=(0.04, 0.06, 0.12), comment="The backdrop behind the menu demo's pages.")
    material("menu_button", shader="menu", diffuse=(0.16, 0.24, 0.46),
             comment="The menu demo's buttons, drawn with shaders\\menu.shader.")
    # Untextured panels: every corner's texture coordinates are 0.
    obj("menudemo/backdrop.kvo", kvo_quad("menu_backdrop", 40, 24, u1=0, v1=0))
    obj("menudemo/button.kvo", kvo_quad("menu_button", 6, 0.9, u1=0, v1=0))
    menu_level()
    pages()


def box_texture(x, y):
    """An orange and cream checker of eight-pixel squares in a dark one-pixel frame."""
    if x in (0, 31) or y in (0, 31):
        return (40, 40, 40)
    return (230, 150, 60) if (x // 8 + y // 8) % 2 == 0 else (235, 220, 200)


def minimal_game():
    write("init", "minimalApplication\n")
    write("shaders/box.shader", BOX_SHADER)
    material("box", "box.tga", shader="box", address="repeat",
             comment="The sample boxes: a checker texture, drawn with shaders\\box.shader.")
    modules.tga("textures/box.tga", 32, 32, box_texture)
    write("ini/environment/environment_01_thinlayer.ini", ENVIRONMENT)
    write("ini/options.ini", OPTIONS)


def main():
    parser = argparse.ArgumentParser(description="Writes the minimal game's and the menu demo's content.")
    parser.add_argument("--out", default=ROOT, help="the folder to write into (data/)")
    parser.add_argument("fontgen", nargs="?", help="the font generator (build/kovrane-fontgen)")
    arguments = parser.parse_args()
    castle.ROOT = modules.ROOT = arguments.out
    minimal_game()
    menu_demo()
    if arguments.fontgen:
        subprocess.run([arguments.fontgen, FONT_FILE, "48", "ascii", arguments.out, "dejavusans"], check=True)


if __name__ == "__main__":
    main()
