// fontgen: turns a font file (TrueType, OpenType, anything FreeType reads) into the engine's
// font: the font XML, one small textured object per character and the glyph texture.
//
//   kovrane-fontgen <font file> <pixel size> <characters> <output folder> <name>
//
// <characters> lists the characters to include literally ("0123456789:"), or is "ascii" for
// the printable ASCII characters (32 to 126). Under the output folder it writes:
//   fonts/<name>.xml                     the font: set "fonts/<name>", one char per character
//   objects/fonts/<name>/cNNN.kvo        the character objects (NNN: the character code)
//   textures/font_<name>.tga             the glyph texture: white, coverage in alpha
//   ini/material/font_<name>.ini         the material the objects name
//   shaders/font.shader                  the shader of that material
// One em (the pixel size) is one unit in the world. Every character's object is a quad as wide
// as the character's advance and as high as the font's line, centred on the character's origin
// (the font XML's sizeX and sizeY), so that a text's bounding quad is centred on its line.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ATLAS_WIDTH = 512;
constexpr int PADDING = 1;

const char* const FONT_SHADER = R"(// Text of the generated fonts: the glyph texture's coverage in alpha, coloured by the material
// and the text's colour (a vertex-stage constant), darkened by the menu's fade (a pixel-stage one).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 color : TEXCOORD1;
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
    output.color = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float fade;

float4 main(float2 texCoord0 : TEXCOORD0, float4 color : TEXCOORD1) : COLOR0
{
    float coverage = tex2D(tex0, texCoord0).a;
    return float4(color.rgb * fade, coverage * color.a);
}
#endif
)";

struct tGlyph {
    unsigned char code;
    int cellX, cellY;
    int advance;
};

void usage()
{
    std::fprintf(stderr, "usage: kovrane-fontgen <font file> <pixel size> <characters|ascii> <output folder> <name>\n");
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

// The character as an XML attribute value with its quotes.
std::string quotedCode(unsigned char code)
{
    if (code == '"')
        return "'\"'";
    if (code == '&')
        return "\"&amp;\"";
    return std::string("\"") + static_cast<char>(code) + "\"";
}

// A run-length 32-bit TGA, top row first: white with the coverage in alpha. Most of the
// texture is empty, which runs pack small.
std::string tga(const std::vector<uint8_t>& coverage, int width, int height)
{
    std::string out(18, '\0');
    out[2] = 10;
    out[12] = static_cast<char>(width & 0xFF);
    out[13] = static_cast<char>(width >> 8);
    out[14] = static_cast<char>(height & 0xFF);
    out[15] = static_cast<char>(height >> 8);
    out[16] = 32;
    out[17] = 0x28;   // top-left origin, 8 alpha bits
    auto pixel = [&](uint8_t a) { out += "\xFF\xFF\xFF"; out += static_cast<char>(a); };
    // Packets never cross a row.
    for (int row = 0; row < height; ++row) {
        const uint8_t* line = coverage.data() + static_cast<size_t>(row) * width;
        int i = 0;
        while (i < width) {
            int run = 1;
            while (i + run < width && run < 128 && line[i + run] == line[i])
                ++run;
            if (run > 1) {
                out += static_cast<char>(0x80 | (run - 1));
                pixel(line[i]);
                i += run;
                continue;
            }
            int raw = 1;
            while (i + raw < width && raw < 128 && (i + raw + 1 >= width || line[i + raw] != line[i + raw + 1]))
                ++raw;
            out += static_cast<char>(raw - 1);
            for (int k = 0; k < raw; ++k)
                pixel(line[i + k]);
            i += raw;
        }
    }
    return out;
}

// One character's quad: x from -w/2 to w/2, y from -h/2 to h/2, facing -z, with the texture
// cell (u0, v0) - (u1, v1), v growing downwards.
std::string kvo(const std::string& material, float w, float h, float u0, float v0, float u1, float v1)
{
    const float x[4] = {-w / 2, w / 2, -w / 2, w / 2};
    const float y[4] = {-h / 2, -h / 2, h / 2, h / 2};
    const float u[4] = {u0, u1, u0, u1};
    const float v[4] = {v1, v1, v0, v0};
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<object version=\"1.0\">\n";
    out << "\t<material id=\"0\" name=\"" << material << "\" />\n\t<mesh>\n\t\t<vertices>\n";
    for (int i = 0; i < 4; ++i)
        out << "\t\t\t<vertex id=\"" << i << "\">\n\t\t\t\t<position x=\"" << number(x[i]) << "\" y=\""
            << number(y[i]) << "\" z=\"0\"/>\n\t\t\t\t<normal x=\"0\" y=\"0\" z=\"-1\"/>\n\t\t\t</vertex>\n";
    out << "\t\t</vertices>\n\t\t<polygons>\n";
    // Clockwise as seen from the camera in front (-z), which is the face drawn.
    const int triangles[2][3] = {{0, 2, 1}, {2, 3, 1}};
    for (const auto& triangle : triangles) {
        out << "\t\t\t<triangle materialid=\"0\">\n";
        for (int corner : triangle)
            out << "\t\t\t\t<index id=\"" << corner << "\">\n\t\t\t\t\t<uv id=\"1\" u=\"" << number(u[corner])
                << "\" v=\"" << number(v[corner]) << "\">\n\t\t\t\t</index>\n";
        out << "\t\t\t</triangle>\n";
    }
    out << "\t\t</polygons>\n\t</mesh>\n</object>\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        usage();
        return 2;
    }
    const char* fontFile = argv[1];
    const int pixelSize = std::atoi(argv[2]);
    const std::string characterArgument = argv[3];
    const std::filesystem::path output = argv[4];
    const std::string name = argv[5];
    if (pixelSize < 4 || pixelSize > 256 || name.empty() || name.find('/') != std::string::npos) {
        usage();
        return 2;
    }

    std::vector<unsigned char> codes;
    if (characterArgument == "ascii") {
        for (int c = 32; c < 127; ++c)
            codes.push_back(static_cast<unsigned char>(c));
    } else {
        for (unsigned char c : characterArgument)
            if (std::find(codes.begin(), codes.end(), c) == codes.end())
                codes.push_back(c);
    }
    if (codes.empty() || codes.size() > 255) {
        std::fprintf(stderr, "fontgen: between 1 and 255 characters, please\n");
        return 2;
    }

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: FreeType did not start\n");
        return 1;
    }
    if (FT_New_Face(library, fontFile, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0) {
        std::fprintf(stderr, "fontgen: cannot read the font %s\n", fontFile);
        FT_Done_FreeType(library);
        return 1;
    }
    const int ascender = static_cast<int>(std::ceil(face->size->metrics.ascender / 64.0));
    const int descender = static_cast<int>(std::floor(face->size->metrics.descender / 64.0));
    const int lineHeight = ascender - descender;

    // Cells in rows across the atlas.
    std::vector<tGlyph> glyphs;
    int x = PADDING, y = PADDING;
    for (unsigned char code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) {
            std::fprintf(stderr, "fontgen: the font has no character %d; left out\n", code);
            continue;
        }
        const int advance = std::max(1, static_cast<int>(std::lround(face->glyph->advance.x / 64.0)));
        if (x + advance + PADDING > ATLAS_WIDTH) {
            x = PADDING;
            y += lineHeight + PADDING;
        }
        glyphs.push_back({code, x, y, advance});
        x += advance + PADDING;
    }
    int atlasHeight = 1;
    while (atlasHeight < y + lineHeight + PADDING)
        atlasHeight *= 2;

    std::vector<uint8_t> coverage(static_cast<size_t>(ATLAS_WIDTH) * atlasHeight, 0);
    for (const tGlyph& glyph : glyphs) {
        if (FT_Load_Char(face, glyph.code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int left = glyph.cellX + face->glyph->bitmap_left;
        const int top = glyph.cellY + ascender - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int px = left + static_cast<int>(column);
                const int py = top + static_cast<int>(row);
                // What reaches past the character's cell is cut off.
                if (px < glyph.cellX || px >= glyph.cellX + glyph.advance || py < glyph.cellY ||
                    py >= glyph.cellY + lineHeight)
                    continue;
                coverage[static_cast<size_t>(py) * ATLAS_WIDTH + px] = bitmap.buffer[row * bitmap.pitch + column];
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const std::string material = "font_" + name;
    const std::string set = "fonts/" + name;
    const float em = static_cast<float>(pixelSize);
    std::ostringstream xml;
    xml << "<font name=\"" << set << "\" fixSize=\"0\">\n";
    bool ok = true;
    for (const tGlyph& glyph : glyphs) {
        char objectName[8];
        std::snprintf(objectName, sizeof(objectName), "c%03d", glyph.code);
        const float w = glyph.advance / em;
        const float h = lineHeight / em;
        xml << "\t<char code=" << quotedCode(glyph.code) << " objectName=\"" << objectName << "\" sizeX=\""
            << number(w) << "\" sizeY=\"" << number(h) << "\" offsetX=\"0\" />\n";
        const float u0 = static_cast<float>(glyph.cellX) / ATLAS_WIDTH;
        const float u1 = static_cast<float>(glyph.cellX + glyph.advance) / ATLAS_WIDTH;
        const float v0 = static_cast<float>(glyph.cellY) / atlasHeight;
        const float v1 = static_cast<float>(glyph.cellY + lineHeight) / atlasHeight;
        ok = writeFile(output / "objects" / set / (std::string(objectName) + ".kvo"), kvo(material, w, h, u0, v0, u1, v1)) && ok;
    }
    xml << "</font>\n";
    ok = writeFile(output / "fonts" / (name + ".xml"), xml.str()) && ok;
    ok = writeFile(output / "textures" / (material + ".tga"), tga(coverage, ATLAS_WIDTH, atlasHeight)) && ok;
    ok = writeFile(output / "ini" / "material" / (material + ".ini"),
                   "// The glyphs of the generated font " + name + ".\nshader = font\nrenderState = ALPHA_BLEND\n"
                   "diffuse_r = 1\ndiffuse_g = 1\ndiffuse_b = 1\nnTexture = 1\ntexture_0_filename = " + material +
                   ".tga\ntexture_0_addressmode = clamp\n") && ok;
    ok = writeFile(output / "shaders" / "font.shader", FONT_SHADER) && ok;
    if (!ok) {
        std::fprintf(stderr, "fontgen: could not write under %s\n", output.string().c_str());
        return 1;
    }
    std::printf("fontgen: %zu characters of %s at %d pixels written as %s\n", glyphs.size(), fontFile, pixelSize,
                name.c_str());
    return 0;
}
