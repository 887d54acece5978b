#pragma once

#include "engine/base/IObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/common/castleObjects.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The third castle game's monsters draw named animations from one texture sheet, each a block of
// framesX x framesY frames at its top-left pixel, described in the monster's ini file. The
// giant's and the dragon's blocks name these members alike.
namespace brastel3Sprite {

// Frame counts below one would divide by zero and rates of zero would never advance: both
// become one.
inline uint8_t atLeastOne(int value)
{
    return static_cast<uint8_t>(value < 1 ? 1 : (value > 255 ? 255 : value));
}

template <class T> uint32_t frameCount(const T* stmp)
{
    const uint8_t a = stmp->activeAnimationId;
    return a < stmp->nAnimations ? static_cast<uint32_t>(stmp->animationFramesX[a]) * stmp->animationFramesY[a] : 1u;
}

// The texture offset of the current frame; with cutToLast a frame past the end shows the last.
template <class T> void updateUv(T* stmp, bool cutToLast)
{
    const uint8_t a = stmp->activeAnimationId;
    if (a >= stmp->nAnimations || !stmp->uvData || !stmp->textureWidth || !stmp->textureHeight)
        return;
    const uint32_t framesX = stmp->animationFramesX[a];
    uint32_t f = stmp->activeFrameId;
    if (cutToLast && f >= frameCount(stmp) - 1)
        f = frameCount(stmp) - 1;
    f %= frameCount(stmp);
    setUvOffset(stmp->uvData,
                static_cast<float>(stmp->animationLeft[a] + stmp->width * (f % framesX)) / stmp->textureWidth,
                static_cast<float>(stmp->animationTop[a] + stmp->height * (f / framesX)) / stmp->textureHeight);
}

// The first animation of exactly that name becomes current; frame and timer stay.
template <class T> void setAnimation(T* stmp, const char* name, bool cutToLast)
{
    if (!stmp->animationNames || !name)
        return;
    if (stmp->activeAnimationId < stmp->nAnimations && stmp->animationNames[stmp->activeAnimationId] &&
        std::strcmp(stmp->animationNames[stmp->activeAnimationId], name) == 0)
        return;
    for (uint8_t i = 0; i < stmp->nAnimations; ++i)
        if (stmp->animationNames[i] && std::strcmp(stmp->animationNames[i], name) == 0) {
            stmp->activeAnimationId = i;
            updateUv(stmp, cutToLast);
            return;
        }
}

// The ini file's animations (keys "nAnimations" and "animation%d_name", _top, _left, _framesX,
// _framesY, _fps) into freshly allocated arrays; the reader stays open for the caller's keys.
template <class T> void readAnimations(T* stmp, cConfigReader* reader)
{
    const int count = reader->getInt("nAnimations", 1);
    stmp->nAnimations = static_cast<uint8_t>(count < 0 ? 0 : (count > 255 ? 255 : count));
    const uint8_t n = stmp->nAnimations;
    stmp->animationNames = static_cast<char**>(std::calloc(n ? n : 1, sizeof(char*)));
    stmp->animationFramesX = static_cast<uint8_t*>(std::calloc(n ? n : 1, 1));
    stmp->animationFramesY = static_cast<uint8_t*>(std::calloc(n ? n : 1, 1));
    stmp->animationFps = static_cast<uint8_t*>(std::calloc(n ? n : 1, 1));
    stmp->animationTop = static_cast<uint16_t*>(std::calloc(n ? n : 1, sizeof(uint16_t)));
    stmp->animationLeft = static_cast<uint16_t*>(std::calloc(n ? n : 1, sizeof(uint16_t)));
    if (!stmp->animationNames || !stmp->animationFramesX || !stmp->animationFramesY || !stmp->animationFps ||
        !stmp->animationTop || !stmp->animationLeft) {
        stmp->nAnimations = 0;
        return;
    }
    char key[48];
    for (uint8_t i = 0; i < n; ++i) {
        std::snprintf(key, sizeof(key), "animation%d_name", i);
        stmp->animationNames[i] = strdup(reader->getText(key, "NULL").c_str());
        std::snprintf(key, sizeof(key), "animation%d_top", i);
        stmp->animationTop[i] = static_cast<uint16_t>(reader->getInt(key, 0));
        std::snprintf(key, sizeof(key), "animation%d_left", i);
        stmp->animationLeft[i] = static_cast<uint16_t>(reader->getInt(key, 0));
        std::snprintf(key, sizeof(key), "animation%d_framesX", i);
        stmp->animationFramesX[i] = atLeastOne(reader->getInt(key, 1));
        std::snprintf(key, sizeof(key), "animation%d_framesY", i);
        stmp->animationFramesY[i] = atLeastOne(reader->getInt(key, 1));
        std::snprintf(key, sizeof(key), "animation%d_fps", i);
        stmp->animationFps[i] = atLeastOne(reader->getInt(key, 1));
    }
}

template <class T> void freeAnimations(T* stmp)
{
    for (uint8_t i = 0; stmp->animationNames && i < stmp->nAnimations; ++i)
        std::free(stmp->animationNames[i]);
    std::free(stmp->animationNames);
    std::free(stmp->animationFramesX);
    std::free(stmp->animationFramesY);
    std::free(stmp->animationFps);
    std::free(stmp->animationTop);
    std::free(stmp->animationLeft);
    stmp->animationNames = nullptr;
    stmp->animationFramesX = stmp->animationFramesY = stmp->animationFps = nullptr;
    stmp->animationTop = stmp->animationLeft = nullptr;
    stmp->nAnimations = 0;
}

// The object's world position into objPos from now on, its sprite offset and sizes.
template <class T> void attachSprite(T* stmp, float z)
{
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->registerUpdatePointer(stmp->objPos, cTransform::UPDATE_WORLD_POSITION);
    stmp->objPos[2] = z;
    stmp->uvData = attachUvData(stmp->object);
    tSpriteSize size;
    KV_ASSERT_AS(GAME, readSpriteSize(stmp->object, size) && size.textureWidth > 0, "material->getTextureNumber() > 0");
    stmp->textureWidth = size.textureWidth;
    stmp->textureHeight = size.textureHeight;
    stmp->width = size.width;
    stmp->height = size.height;
}

template <class T> void detachSprite(T* stmp)
{
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(stmp->objPos);
    detachUvData(stmp->object, stmp->uvData);
    freeAnimations(stmp);
}

} // namespace brastel3Sprite
