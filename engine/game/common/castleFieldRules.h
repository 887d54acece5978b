#pragma once

#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"
#include "engine/base/cNearData.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cRenderComponent.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>

// The rules the castle games whose field is a picture share: the background texture's alpha
// tells castle pixels (255) from the rest of the field, a capture paints its pixels captured
// (254) and white in the flash texture, sparkles of magic powder burst over the captured piece,
// and the level's mask flashes once at the start. The rules blocks of those games name these
// members alike, so each routine takes any block that has them. Texture rows run downwards
// from the field's height: the texel of pixel (x, y) is row fieldHeight - y.
namespace castleField {

constexpr uint8_t CASTLE_ALPHA = 0xFF;
constexpr uint8_t CAPTURED_ALPHA = 0xFE;
constexpr uint32_t NUM_MAGIC_POWDERS = 100;
constexpr uint8_t MAGIC_POWDER_IDLE = 8;
constexpr float MAGIC_POWDER_Z = 21.0f;
// A captured piece that random draws keep missing gets no sparkle rather than a frozen frame.
constexpr int MAX_PLACEMENT_DRAWS = 64;
constexpr float WIN_AREA_FRACTION = 0.97f;

inline void markChanged(ITexture* texture)
{
    if (auto* resource = dynamic_cast<IRenderResource*>(texture))
        resource->setStateFlags(resource->getStateFlags() | IRenderResource::RESOURCE_DYNAMIC);
}

inline void setFade(cNearData* record, float value)
{
    if (record)
        record->factor = value;
}

// The outline along the capture area's current edge.
template <class T> void redrawFieldOutline(T* stmp)
{
    ILineGeometry* line = stmp->levelEdgeLineGeometry;
    ICaptureArea* area = stmp->captureArea;
    if (!line || !area)
        return;
    line->clearLines();
    const glm::vec4* edge = area->getLevelEdgePoints();
    for (uint32_t i = 1; edge && i < area->getNumLevelEdgePoints(); ++i)
        line->addLine(edge[i - 1], edge[i]);
}

// The capture area made through the class registry with the game area as its closed edge (at
// edgeZ), and the outline drawn round it by a line object of the rules' own.
template <class T> void createFieldOutline(T* stmp, float edgeZ, float lineZ, float lineWidth)
{
    const float x0 = stmp->gameAreaMin[0], y0 = stmp->gameAreaMin[1];
    const float x1 = stmp->gameAreaMax[0], y1 = stmp->gameAreaMax[1];
    const glm::vec4 rectangle[5] = {glm::vec4(x0, y0, edgeZ, 0), glm::vec4(x1, y0, edgeZ, 0), glm::vec4(x1, y1, edgeZ, 0),
                                    glm::vec4(x0, y1, edgeZ, 0), glm::vec4(x0, y0, edgeZ, 0)};
    stmp->captureArea = kernelNew<ICaptureArea>(ClassID::CAPTURE_AREA);
    if (stmp->captureArea)
        stmp->captureArea->setLevelEdge(rectangle, 5);
    // A level loaded without its game has no main render target to draw on.
    if (!stmp->mainRenderTarget) {
        LOG_WRN(GAME, "No main render target: the field's outline is not drawn.");
        return;
    }
    stmp->levelEdgeLineObject =
        createLineObject("line", lineZ, lineWidth, stmp->mainRenderTarget, &stmp->levelEdgeLineGeometry);
    if (cRenderComponent* render = renderComponentOf(stmp->levelEdgeLineObject))
        if (IMaterial* material = render->getLodData() ? render->getLodData()->getMaterial(-1.0f) : nullptr)
            material->preload();
    redrawFieldOutline(stmp);
}


// The background's painted texels return to the file's, the capture area and the outline go.
template <class T> void releaseField(T* stmp)
{
    if (stmp->backgroundTexture) {
        reloadTexture(stmp->backgroundTexture);
        stmp->backgroundTexture = nullptr;
    }
    releaseObject(stmp->captureArea);
    stmp->captureArea = nullptr;
    destroyOwnObject(stmp->levelEdgeLineObject, stmp->mainRenderTarget);
    stmp->levelEdgeLineGeometry = nullptr;
}

// One of the three game tunes, never the one before; the music volume of the start and the
// countdown's sound kept for the level's end. Nothing without a sound system.
template <class T> void startLevelMusic(T* stmp, bool fade)
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    if (!sound)
        return;
    unsigned track;
    do {
        track = static_cast<unsigned>(kvRand() % 3 + 1);
    } while (track == stmp->previouslyPlayedMusicId);
    stmp->previouslyPlayedMusicId = static_cast<decltype(stmp->previouslyPlayedMusicId)>(track);
    stmp->originalMusicVolume = sound->getVolume(ISound::VOLUME_MUSIC, nullptr);
    stmp->countdownSound = sound->createSoundInstance("countdown");
    char file[32];
    std::snprintf(file, sizeof(file), "music/game%u.ogg", track);
    sound->playMusic(file, fade);
}

// Castle and other pixels of the game area in the background texture.
template <class T> void countFieldPixels(T* stmp, uint32_t fieldHeight)
{
    stmp->nLevelPixels = stmp->nCastlePixels = 0;
    ITexture* texture = stmp->backgroundTexture;
    const uint8_t* pixels = texture ? texture->getData(0, 0) : nullptr;
    if (!pixels)
        return;
    const uint32_t width = texture->getWidth(), height = texture->getHeight();
    for (uint32_t y = stmp->gameAreaMin[1]; y < stmp->gameAreaMax[1]; ++y)
        for (uint32_t x = stmp->gameAreaMin[0]; x < stmp->gameAreaMax[0]; ++x) {
            if (y > fieldHeight || fieldHeight - y >= height || x >= width)
                continue;
            if (pixels[((fieldHeight - y) * width + x) * 4 + 3] == CASTLE_ALPHA)
                ++stmp->nCastlePixels;
            else
                ++stmp->nLevelPixels;
        }
}

// Every castle pixel taken, or more than 97 % of the whole area.
template <class T> bool isFieldWon(const T* stmp)
{
    const double all = static_cast<double>(stmp->nLevelPixels) + stmp->nCastlePixels;
    const double captured = static_cast<double>(stmp->nCapturedLevelPixels) + stmp->nCapturedCastlePixels;
    return stmp->nCapturedCastlePixels >= stmp->nCastlePixels || captured > WIN_AREA_FRACTION * all;
}

// The captured polygon's box, its pixels counted and painted captured, the flash texture white
// over them (and clear elsewhere).
template <class T> void paintCapturedArea(T* stmp, const glm::vec4* points, uint32_t n, uint32_t fieldHeight)
{
    if (!points || n == 0)
        return;
    glm::vec4 minimum = points[0], maximum = points[0];
    for (uint32_t i = 1; i < n; ++i) {
        minimum = glm::min(minimum, points[i]);
        maximum = glm::max(maximum, points[i]);
    }
    stmp->lastCapturedAreaMin[0] = minimum.x;
    stmp->lastCapturedAreaMin[1] = minimum.y;
    stmp->lastCapturedAreaMax[0] = maximum.x;
    stmp->lastCapturedAreaMax[1] = maximum.y;

    ITexture* mask = stmp->backgroundTexture;
    ITexture* flash = stmp->whiteFlashTexture;
    uint8_t* maskPixels = mask ? mask->getData(0, 0) : nullptr;
    uint8_t* flashPixels = flash ? flash->getData(0, 0) : nullptr;
    if (flashPixels)
        std::memset(flashPixels, 0, flash->getSize());
    if (mask && flash)
        KV_ASSERT_AS(GAME, mask->getWidth() == flash->getWidth(),
                     "stmp->backgroundTexture->getSizeX() == stmp->whiteFlashTexture->getSizeX()");
    const uint32_t maskWidth = mask ? mask->getWidth() : 0, maskHeight = mask ? mask->getHeight() : 0;
    const uint32_t flashWidth = flash ? flash->getWidth() : 0, flashHeight = flash ? flash->getHeight() : 0;

    // 16-bit counters over the box.
    const auto x0 = static_cast<uint16_t>(clampFloat(minimum.x, 0.0f, 65535.0f));
    const auto x1 = static_cast<uint16_t>(clampFloat(maximum.x, 0.0f, 65535.0f));
    const auto y0 = static_cast<uint16_t>(clampFloat(minimum.y, 0.0f, 65535.0f));
    const auto y1 = static_cast<uint16_t>(clampFloat(maximum.y, 0.0f, 65535.0f));
    for (uint16_t y = y0; y < y1; ++y) {
        if (y > fieldHeight)
            break;
        const uint32_t row = fieldHeight - y;
        for (uint16_t x = x0; x < x1; ++x) {
            if (!pointInPolygon(glm::vec4(x, y, 0.0f, 0.0f), points, n, true))
                continue;
            if (maskPixels && x < maskWidth && row < maskHeight) {
                uint8_t& alpha = maskPixels[(row * maskWidth + x) * 4 + 3];
                if (alpha == CASTLE_ALPHA)
                    ++stmp->nCapturedCastlePixels;
                else
                    ++stmp->nCapturedLevelPixels;
                alpha = CAPTURED_ALPHA;
            }
            if (flashPixels && x < flashWidth && row < flashHeight)
                std::memset(flashPixels + (row * flashWidth + x) * 4, 0xFF, 4);
        }
    }
    markChanged(mask);
    markChanged(flash);
}

// The sparkles a capture of this area shows: one per 1500 square pixels, 4 to 99.
inline uint32_t magicPowderCount(float capturedArea)
{
    return static_cast<uint32_t>(clampFloat(capturedArea * 0.00066666666f, 4.0f, 99.0f));
}

// The player's closed line cut out of the field: the outline redrawn, every capturable script
// told ("handlePlayerCapture") and the sparkles of the captured piece started. The area
// captured; 0, and nothing done, when the line captured nothing (or there is no line or field).
template <class T, class tPlayer>
float captureClosedLine(T* stmp, tPlayer* player, IScriptComponent* const* capturables, uint32_t nCapturables)
{
    ICaptureArea* area = stmp->captureArea;
    if (!player || !area || !player->linePoints())
        return 0.0f;
    area->capture(player->linePoints(), player->capturingLinePointArray.nElem + 1);
    const float captured = area->getCapturedArea();
    if (!(captured > 0.0f))
        return 0.0f;
    redrawFieldOutline(stmp);
    for (uint32_t i = 0; i < nCapturables; ++i)
        callScript(capturables[i], "handlePlayerCapture");
    stmp->nMagicPowders = magicPowderCount(captured);
    stmp->magicPowderTimer = 1.2f;
    stmp->isMagicPowderFinished = 0;
    return captured;
}

// The level's mask fades in from 0.2 s to 1.2 s, holds to 1.4 s and is gone by 2.4 s.
template <class T> void stepMaskFlash(T* stmp, float dt)
{
    if (stmp->levelMaskFlashTime > 2.4f)
        return;
    stmp->levelMaskFlashTime += dt;
    const float t = stmp->levelMaskFlashTime;
    if (t > 2.4f && stmp->level && stmp->levelMaskObj)
        stmp->level->hideObject(stmp->levelMaskObj);
    setFade(stmp->levelMaskNearData, clampFloat(t <= 1.4f ? t - 0.2f : 2.4f - t, 0.0f, 1.0f));
}

// The sparkles of the last capture, each an eight-frame sprite row at its own rate, and the
// white flash fading out over half a second. Empty slots (no object) run without a picture.
template <class T> void stepMagicPowder(T* stmp, float dt)
{
    stmp->magicPowderTimer -= dt;
    ICaptureArea* area = stmp->captureArea;
    const glm::vec4* polygon = area ? area->getCapturedPoints() : nullptr;
    const uint32_t corners = area ? area->getNumCapturedPoints() : 0;
    const int spanX = static_cast<int>(stmp->lastCapturedAreaMax[0] - stmp->lastCapturedAreaMin[0]);
    const int spanY = static_cast<int>(stmp->lastCapturedAreaMax[1] - stmp->lastCapturedAreaMin[1]);
    bool running = false;
    for (uint32_t i = 0; i < NUM_MAGIC_POWDERS; ++i) {
        uint8_t& frame = stmp->magicPowderActiveFrameIds[i];
        IObject* spark = stmp->magicPowderObjects[i];
        if (frame >= MAGIC_POWDER_IDLE) {
            if (stmp->magicPowderTimer < 0.0f || i >= stmp->nMagicPowders || !polygon || spanX < 1 || spanY < 1)
                continue;
            bool placed = false;
            for (int draw = 0; draw < MAX_PLACEMENT_DRAWS && !placed; ++draw) {
                const glm::vec4 at(stmp->lastCapturedAreaMin[0] + static_cast<float>(kvRand() % spanX),
                                   stmp->lastCapturedAreaMin[1] + static_cast<float>(kvRand() % spanY), MAGIC_POWDER_Z,
                                   0.0f);
                if (!pointInPolygon(at, polygon, corners, true))
                    continue;
                placeObject(spark, at.x, at.y, at.z);
                placed = true;
            }
            if (!placed)
                continue;
            stmp->magicPowderFpsValues[i] = static_cast<float>(kvRand() % 200) * 0.1f + 20.0f;
            stmp->magicPowderAnimationTimers[i] = 0.0f;
            frame = 0;
            if (stmp->magicPowderUvData[i])
                stmp->magicPowderUvData[i]->offset[0] = 0.0f;
            if (stmp->level && spark)
                stmp->level->showObject(spark);
        }
        running = true;
        stmp->magicPowderAnimationTimers[i] += dt;
        const float period = 1.0f / stmp->magicPowderFpsValues[i];
        while (frame < MAGIC_POWDER_IDLE && stmp->magicPowderAnimationTimers[i] >= period) {
            stmp->magicPowderAnimationTimers[i] -= period;
            ++frame;
            if (frame >= MAGIC_POWDER_IDLE) {
                if (stmp->level && spark)
                    stmp->level->hideObject(spark);
            } else if (stmp->magicPowderUvData[i]) {
                stmp->magicPowderUvData[i]->offset[0] = static_cast<float>(frame) * 0.125f;
            }
        }
    }
    if (!running) {
        stmp->isMagicPowderFinished = 1;
        stmp->nMagicPowders = 0;
    }
    setFade(stmp->whiteFlashNearData, clampFloat((stmp->magicPowderTimer - 0.7f) * 2.0f, 0.0f, 1.0f) * 0.9f);
}

} // namespace castleField
