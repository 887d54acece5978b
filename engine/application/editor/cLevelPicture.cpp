#include "engine/application/editor/cLevelPicture.h"

#include "engine/base/ITexture.h"
#include "engine/base/cFileTexture.h"
#include "platform/gfx/gfxImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
    if (textureSized)
        return true;
    if (width != layout.fieldWidth || height != layout.fieldHeight) {
        const char* shown = layout.anySizeOfTheShape
                                ? "it is %u x %u: %s shows a picture shaped as %u x %u (of any size) with its %u x %u "
                                  "field at the top left, or the field alone, %u x %u"
                                : "it is %u x %u: %s shows a %u x %u picture with its %u x %u field at the top left, "
                                  "or the field alone, %u x %u";
        char text[400];
        std::snprintf(text, sizeof(text), shown, unsigned{width}, unsigned{height}, layout.game, tw, th,
                      unsigned{layout.fieldWidth}, unsigned{layout.fieldHeight}, unsigned{layout.fieldWidth},
                      unsigned{layout.fieldHeight});
        refusal = text;
        return false;
    }
    fieldOnly = true;
    bytesPerPixel = pictureFormat == ITexture::ARGB32 ? 4 : 3;
    pixels.assign(data, data + size_t{width} * height * bytesPerPixel);
    return true;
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
