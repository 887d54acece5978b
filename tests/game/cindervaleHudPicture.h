#pragma once

// The racing game's race screen as drawn: the view's picture read back, checks that a HUD
// label's every glyph, or an object, shows where the HUD camera puts it, and the boxes a label's
// text and an object cover in it.

#include "engine/base/ICamera.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cTransform.h"
#include "engine/base/cLevel.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The view draws into the top left width x height pixels of its surface, which may be larger.
struct tHudPicture {
    std::vector<uint8_t> bgra;
    int width = 0;
    int height = 0;
    int stride = 0;

    bool read(IRenderTarget* target)
    {
        auto* data = target ? static_cast<cWin32DX9RenderTargetData*>(target->getRenderData()) : nullptr;
        if (!data || !data->surface || !data->surface->readPixels(bgra) || data->surface->getWidth() == 0)
            return false;
        stride = static_cast<int>(data->surface->getWidth());
        const int rows = static_cast<int>(bgra.size() / 4 / static_cast<size_t>(stride));
        width = std::min(stride, static_cast<int>(target->getWidth()));
        height = std::min(rows, static_cast<int>(target->getHeight()));
        return width > 0 && height > 0;
    }
    const uint8_t* pixel(int x, int y) const { return &bgra[(static_cast<size_t>(y) * stride + x) * 4]; }
    // The brightest channel of the pixel.
    int value(int x, int y) const
    {
        const uint8_t* p = pixel(x, y);
        return std::max({p[0], p[1], p[2]});
    }
    // Pixels in the box (inclusive, clipped to the picture) whose brightest channel passes the
    // threshold.
    int count(int x0, int y0, int x1, int y1, int threshold) const
    {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x)
                n += value(x, y) > threshold;
        return n;
    }
    // Pixels within r of at (in both directions, clipped to the picture) whose red, green and
    // blue pass test.
    template <class tTest> int countAround(const glm::vec2& at, int r, tTest test) const
    {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(at.y) - r); y <= std::min(height - 1, static_cast<int>(at.y) + r); ++y)
            for (int x = std::max(0, static_cast<int>(at.x) - r); x <= std::min(width - 1, static_cast<int>(at.x) + r);
                 ++x)
                n += test(pixel(x, y)[2], pixel(x, y)[1], pixel(x, y)[0]);
        return n;
    }
    // A copy under the build folder's "screenshots/cindervale" for a person to look at.
    void save(const char* name) const
    {
        const char* binary = std::getenv("KV_BINARY_DIR");
        if (!binary || bgra.empty())
            return;
        const std::filesystem::path folder = std::filesystem::path(binary) / "screenshots" / "cindervale";
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out << pixel(x, y)[2] << pixel(x, y)[1] << pixel(x, y)[0];
    }
};

// A world point of the HUD scene in pixels of the picture.
inline glm::vec2 hudPixelOf(ICamera* camera, const tHudPicture& picture, const glm::vec3& world)
{
    const glm::mat4 view = glm::inverse(glm::make_mat4(camera->getViewMatrix()));
    const glm::mat4 projection = glm::make_mat4(camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    const glm::vec3 screen = screenPointOf(view, projection, world);
    return glm::vec2(screen.x * picture.width, screen.y * picture.height);
}

// The line a static label lays its text out on: the left end, the line's axes and the text's
// width along it.
struct tLabelLine {
    glm::vec3 base{0.0f}, x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f};
    float width = 0.0f;
};

inline tLabelLine labelLine(const tHudBlock* hud, const tHudLabel* label, const char* text)
{
    tLabelLine line;
    const tHudCharacterSet& set = hudCharacterSets(hud)[label->characterSet];
    float position[4] = {0, 0, 0, 0};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    hud->level->getCameraFrame(label->name, position, rotation, nullptr);
    line.x = glm::vec3(rotation[0], rotation[1], rotation[2]);
    line.y = glm::vec3(rotation[4], rotation[5], rotation[6]);
    for (const char* c = text; *c; ++c)
        line.width += label->fixSize != 0.0f ? label->fixSize : set.characterAdvance[static_cast<uint8_t>(*c)];
    line.base = glm::vec3(position[0], position[1], position[2]);
    if (label->alignment == cCindervaleHudLoader::ALIGN_RIGHT)
        line.base -= line.width * line.x;
    else if (label->alignment == cCindervaleHudLoader::ALIGN_MIDDLE)
        line.base -= line.width * 0.5f * line.x;
    return line;
}

// Empty when every character of text that has a glyph in the label's set shows in its place on
// the label's line, laid out as the HUD lays out a static label; otherwise the characters that
// do not show.
inline std::string missingGlyphs(const tHudBlock* hud, const tHudLabel* label, const char* text,
                                 const tHudPicture& picture, int threshold = 100)
{
    if (!hud || !label || !text || !hud->level || !hud->hudCamera)
        return "no label";
    const tHudCharacterSet& set = hudCharacterSets(hud)[label->characterSet];
    auto advance = [&](uint8_t c) { return label->fixSize != 0.0f ? label->fixSize : set.characterAdvance[c]; };
    const tLabelLine line = labelLine(hud, label, text);
    const glm::vec3 base = line.base, x = line.x, y = line.y;
    std::string missing;
    float at = 0.0f;
    for (const char* c = text; *c; ++c) {
        const uint8_t ch = static_cast<uint8_t>(*c);
        if (set.characterObjectIDs[ch] == 0xFFFFFFFFu)
            continue;
        const float a = advance(ch);
        // The middle of the character's room, a quarter of its advance either side, and a line
        // of a fifth of a unit above and below the frame.
        const glm::vec2 from = hudPixelOf(hud->hudCamera, picture, base + (at + a * 0.25f) * x + 0.2f * y);
        const glm::vec2 to = hudPixelOf(hud->hudCamera, picture, base + (at + a * 0.75f) * x - 0.2f * y);
        at += a;
        if (*c == ' ')
            continue;
        if (picture.count(static_cast<int>(std::min(from.x, to.x)), static_cast<int>(std::min(from.y, to.y)),
                          static_cast<int>(std::max(from.x, to.x)), static_cast<int>(std::max(from.y, to.y)),
                          threshold) == 0)
            missing += *c;
    }
    return missing;
}

// A box of the picture's pixels, edges included; empty until a pixel is added.
struct tPixelBox {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    bool empty() const { return x0 > x1 || y0 > y1; }
    void add(int x, int y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // Less than margin pixels apart, or over each other.
    bool within(const tPixelBox& other, int margin) const
    {
        return !empty() && !other.empty() && x0 - margin <= other.x1 && other.x0 <= x1 + margin &&
               y0 - margin <= other.y1 && other.y0 <= y1 + margin;
    }
};

// The box of the pixels that pass test (red, green, blue) in the room a static label lays text
// out in: the text's width along the line, the height of its glyphs across it.
template <class tTest>
tPixelBox inkBox(const tHudBlock* hud, const tHudLabel* label, const char* text, const tHudPicture& picture, tTest test)
{
    tPixelBox ink;
    if (!hud || !label || !text || !*text || !hud->level || !hud->hudCamera)
        return ink;
    const tLabelLine line = labelLine(hud, label, text);
    const float half = 0.5f * hudCharacterSets(hud)[label->characterSet].characterHeight[static_cast<uint8_t>(text[0])];
    const glm::vec2 a = hudPixelOf(hud->hudCamera, picture, line.base + half * line.y);
    const glm::vec2 b = hudPixelOf(hud->hudCamera, picture, line.base + line.width * line.x - half * line.y);
    for (int y = std::max(0, static_cast<int>(std::min(a.y, b.y))); y <= std::min(picture.height - 1, static_cast<int>(std::max(a.y, b.y))); ++y)
        for (int x = std::max(0, static_cast<int>(std::min(a.x, b.x))); x <= std::min(picture.width - 1, static_cast<int>(std::max(a.x, b.x))); ++x)
            if (test(picture.pixel(x, y)[2], picture.pixel(x, y)[1], picture.pixel(x, y)[0]))
                ink.add(x, y);
    return ink;
}

// The box of the picture an object's drawn geometry covers: the corners of its bounds, placed by
// its transform, as the HUD camera sees them.
inline tPixelBox objectBox(ICamera* camera, const tHudPicture& picture, IObject* object)
{
    tPixelBox box;
    IRenderComponent* render = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
    ILodData* lod = render ? render->getLodData() : nullptr;
    IGeometry* geometry = lod ? lod->getGeometry(-1.0f) : nullptr;
    if (!geometry)
        return box;
    glm::vec4 low(0.0f), high(0.0f);
    geometry->getMinMax(low, high);
    float matrix[16];
    object->getTransform()->getMatrix(matrix);
    const glm::mat4 placed = glm::make_mat4(matrix);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 local(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z, 1.0f);
        const glm::vec2 at = hudPixelOf(camera, picture, glm::vec3(placed * local));
        box.add(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
    }
    return box;
}
