#include "engine/application/editor/cLevelPicture.h"

#include "engine/base/ITexture.h"
#include "engine/base/cFileTexture.h"
#include "platform/gfx/gfxImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Below this alpha a pixel is drawn at under 3 % of its colour: as good as not at all.
constexpr uint8_t UNSEEN_ALPHA = 8;
// A picture this much of whose field is unseen, in percent, is no picture of the field.
constexpr uint64_t UNSEEN_PERCENT = 95;

// How much of the top left fieldWidth x fieldHeight of a B, G, R, A picture, in percent, a game
// that draws alpha as opacity leaves unseen.
uint64_t unseenPercent(const uint8_t* pixels, uint32_t width, uint32_t fieldWidth, uint32_t fieldHeight)
{
    uint64_t unseen = 0;
    for (uint32_t y = 0; y < fieldHeight; ++y)
        for (uint32_t x = 0; x < fieldWidth; ++x)
            unseen += pixels[(size_t{y} * width + x) * 4 + 3] < UNSEEN_ALPHA;
    return unseen * 100 / (uint64_t{fieldWidth} * fieldHeight);
}

} // namespace

bool cLevelPicture::read(const char* fileName)
{
    refusal.clear();
    fieldOnly = false;
    cFileTexture picture(fileName);
    picture.preload();
    const int32_t pictureFormat = picture.getFormat();
    const uint8_t* data = picture.getData(0, 0);
    if (!data || (pictureFormat != ITexture::RGB24 && pictureFormat != ITexture::ARGB32)) {
        refusal = "it is no picture the editor can read (a TGA file of 24 or 32 bits a pixel, uncompressed or "
                  "run-length)";
        return false;
    }
    if (layout.alphaMarksTheCastle && pictureFormat != ITexture::ARGB32) {
        refusal = std::string("it has 24 bits a pixel: ") + layout.game +
                  " reads the castle from the alpha of a 32-bit picture (255 the castle, below 253 the ground to "
                  "capture)";
        return false;
    }
    width = picture.getWidth();
    height = picture.getHeight();
    const uint32_t tw = layout.textureWidth, th = layout.textureHeight;
    const bool textureSized = layout.anySizeOfTheShape ? uint32_t{width} * th == uint32_t{height} * tw
                                                       : width == tw && height == th;
    if (!textureSized && (width != layout.fieldWidth || height != layout.fieldHeight)) {
        char text[400];
        std::snprintf(text, sizeof(text), "it is %u x %u: %s shows %s, or the field alone, %u x %u", unsigned{width},
                      unsigned{height}, layout.game, shownAsItIs().c_str(), unsigned{layout.fieldWidth},
                      unsigned{layout.fieldHeight});
        refusal = text;
        return false;
    }
    // A game that does not read the castle from the alpha draws it as the picture's opacity: a
    // picture saved with its ground transparent (as the other games take it) would not be seen.
    if (!layout.alphaMarksTheCastle && pictureFormat == ITexture::ARGB32) {
        const uint32_t fieldWidth = textureSized ? std::max(1u, uint32_t{width} * layout.fieldWidth / tw) : width;
        const uint32_t fieldHeight = textureSized ? std::max(1u, uint32_t{height} * layout.fieldHeight / th) : height;
        const uint64_t unseen = unseenPercent(data, width, fieldWidth, fieldHeight);
        if (unseen >= UNSEEN_PERCENT) {
            char text[400];
            std::snprintf(text, sizeof(text),
                          "its alpha is below %u over %u %% of its field: %s draws a picture's alpha as its opacity, "
                          "so the field would not be seen (make the picture opaque, or save it with 24 bits a pixel)",
                          unsigned{UNSEEN_ALPHA}, unsigned(unseen), layout.game);
            refusal = text;
            return false;
        }
    }
    if (textureSized)
        return true;
    fieldOnly = true;
    bytesPerPixel = pictureFormat == ITexture::ARGB32 ? 4 : 3;
    pixels.assign(data, data + size_t{width} * height * bytesPerPixel);
    return true;
}

bool cLevelPicture::readAsItIs(const char* fileName)
{
    if (!read(fileName))
        return false;
    if (!fieldOnly)
        return true;
    char text[400];
    std::snprintf(text, sizeof(text), "it is the field alone, %u x %u: %s draws it as it is, so it must be %s",
                  unsigned{width}, unsigned{height}, layout.game, shownAsItIs().c_str());
    refusal = text;
    return false;
}

std::string cLevelPicture::shownAsItIs() const
{
    char text[200];
    std::snprintf(text, sizeof(text),
                  layout.anySizeOfTheShape ? "a picture shaped as %u x %u (of any size) with its %u x %u field at the top left"
                                           : "a %u x %u picture with its %u x %u field at the top left",
                  unsigned{layout.textureWidth}, unsigned{layout.textureHeight}, unsigned{layout.fieldWidth},
                  unsigned{layout.fieldHeight});
    return text;
}

std::vector<uint8_t> cLevelPicture::fittedTgaFile() const
{
    const uint32_t tw = layout.textureWidth, th = layout.textureHeight;
    std::vector<uint8_t> fitted(size_t{tw} * th * 4);
    if (width == 0 || height == 0 || pixels.size() < size_t{width} * height * bytesPerPixel)
        return platform::encodeTga(fitted, tw, th);
    for (uint32_t y = 0; y < th; ++y)
        for (uint32_t x = 0; x < tw; ++x) {
            // Beyond the field its edge goes on, so that nothing dark seeps in at its border.
            const uint32_t sx = std::min<uint32_t>(x, width - 1u), sy = std::min<uint32_t>(y, height - 1u);
            const uint8_t* from = pixels.data() + (size_t{sy} * width + sx) * bytesPerPixel;
            uint8_t* to = fitted.data() + (size_t{y} * tw + x) * 4;
            std::memcpy(to, from, 3);
            to[3] = bytesPerPixel == 4 ? from[3] : 0xFF;
        }
    return platform::encodeTga(fitted, tw, th);
}
