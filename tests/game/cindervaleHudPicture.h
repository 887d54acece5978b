#pragma once

// The racing game's race screen as drawn: the view's picture read back, and checks that a HUD
// label's every glyph, or an object, shows where the HUD camera puts it.

#include "engine/base/ICamera.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cLevel.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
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

// Empty when every character of text that has a glyph in the label's set shows in its place on
// the label's line, laid out as the HUD lays out a static label; otherwise the characters that
// do not show.
inline std::string missingGlyphs(const tHudBlock* hud, const tHudLabel* label, const char* text,
                                 const tHudPicture& picture, int threshold = 100)
{
    if (!hud || !label || !text || !hud->level || !hud->hudCamera)
        return "no label";
    const tHudCharacterSet& set = hudCharacterSets(hud)[label->characterSet];
    float position[4] = {0, 0, 0, 0};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    hud->level->getCameraFrame(label->name, position, rotation, nullptr);
    const glm::vec3 x(rotation[0], rotation[1], rotation[2]);
    const glm::vec3 y(rotation[4], rotation[5], rotation[6]);
    auto advance = [&](uint8_t c) { return label->fixSize != 0.0f ? label->fixSize : set.characterAdvance[c]; };
    float width = 0.0f;
    for (const char* c = text; *c; ++c)
        width += label->fixSize != 0.0f ? label->fixSize : set.characterAdvance[static_cast<uint8_t>(*c)];
    glm::vec3 base(position[0], position[1], position[2]);
    if (label->alignment == cCindervaleHudLoader::ALIGN_RIGHT)
        base -= width * x;
    else if (label->alignment == cCindervaleHudLoader::ALIGN_MIDDLE)
        base -= width * 0.5f * x;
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
