#pragma once

// The black dragon's fireballs, as the castle games share them: a fan of NUM_FIREBALLS leaves
// the dragon once its timer has run out and none of the last fan still flies; each flies
// straight until it comes near the level edge or leaves the field; one timer moves all their
// sheets on together. The dragon blocks of the games name these members alike (fireballObjects,
// fireballPosX, ..., shootingTimer, firingSound, objectPos), so these take any of them; how an
// object is shown or hidden stays with each game.

#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/kvRandom.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>

class IObject;

namespace castleFireball {

constexpr float SPEED = 300.0f;
constexpr float RADIUS = 4.0f;
// A fan every 3 seconds; its side fireballs leave 12 degrees off the dragon's flight.
constexpr float FAN_PERIOD = 3.0f;
constexpr float FAN_SIDE_ANGLE = 0.20943952f;

// The sheet's keys of the dragon's file and a random first frame for each fireball; answers the
// number of frames (0: the fireballs are not animated).
template <class T> uint32_t readSheet(T* stmp, cCastleConfig& config)
{
    stmp->fireballAnimationFramesX = config.getByte("fireballAnimationFramesX", 0);
    stmp->fireballAnimationFramesY = config.getByte("fireballAnimationFramesY", 0);
    stmp->fireballAnimationFps = config.getFloat("fireballAnimationFps", 10.0f);
    const uint32_t frames = static_cast<uint32_t>(stmp->fireballAnimationFramesX) * stmp->fireballAnimationFramesY;
    if (frames)
        for (int k = 0; k < T::NUM_FIREBALLS; ++k)
            stmp->fireballActiveFrameId[k] = static_cast<uint8_t>(kvRand() % frames);
    return frames;
}

// A frame record on each fireball; the sheet sizes come from the last one.
template <class T> void attachSheets(T* stmp, const tSpriteSize& size)
{
    for (int k = 0; k < T::NUM_FIREBALLS; ++k)
        stmp->fireballUvData[k] = attachUvData(stmp->fireballObjects[k]);
    stmp->fireballTextureWidth = size.textureWidth;
    stmp->fireballTextureHeight = size.textureHeight;
    stmp->fireballWidth = static_cast<uint8_t>(size.width);
    stmp->fireballHeight = static_cast<uint8_t>(size.height);
    stmp->fireballAnimationTimer = 0.0f;
}

// The fan's timer runs; once out, with none of the last fan flying, the fan leaves from the
// dragon along the headings and the timer starts over at period. True when it left (the caller
// plays its sound).
template <class T> bool startFan(T* stmp, float period, const float (&headings)[T::NUM_FIREBALLS], float dt)
{
    stmp->shootingTimer -= dt;
    if (!(stmp->shootingTimer < 0.0f))
        return false;
    for (int k = 0; k < T::NUM_FIREBALLS; ++k)
        if (stmp->fireballActive[k])
            return false;
    stmp->shootingTimer = period;
    for (int k = 0; k < T::NUM_FIREBALLS; ++k) {
        stmp->fireballRot[k] = headings[k];
        stmp->fireballActive[k] = 1;
        stmp->fireballPosX[k] = stmp->objectPos[0];
        stmp->fireballPosY[k] = stmp->objectPos[1];
        turnObject(stmp->fireballObjects[k], headings[k]);
    }
    return true;
}

// Where fireball k flies: just above the dragon's height.
template <class T> glm::vec4 positionOf(const T* stmp, int k)
{
    return glm::vec4(stmp->fireballPosX[k], stmp->fireballPosY[k], stmp->objectPos[2] + 0.5f, 0.0f);
}

// One flight step of the flying fireballs on a field width x height with the level edge's n
// points. A fireball that comes within its radius of the edge or leaves the field stops, as
// every one does with stopAll. show(object, shown) shows each where it flies or hides it.
template <class T, class tShow>
void fly(T* stmp, const glm::vec4* edge, uint32_t n, bool stopAll, float width, float height, float dt, tShow show)
{
    for (int k = 0; k < T::NUM_FIREBALLS; ++k) {
        if (!stmp->fireballActive[k])
            continue;
        const float c = std::cos(stmp->fireballRot[k]);
        const float s = std::sin(stmp->fireballRot[k]);
        const float length = std::sqrt(c * c + s * s);
        const glm::vec2 heading = length > 0.0f ? glm::vec2(c / length, s / length) : glm::vec2(0.0f);
        stmp->fireballPosX[k] += heading.x * SPEED * dt;
        stmp->fireballPosY[k] += heading.y * SPEED * dt;
        const glm::vec4 at = positionOf(stmp, k);
        bool stopped = stopAll || at.x < 0.0f || at.x > width || at.y < 0.0f || at.y > height;
        for (uint32_t j = 1; !stopped && edge && j < n; ++j)
            stopped = pointNearSegment(edge[j - 1], edge[j], at, RADIUS);
        if (stopped) {
            stmp->fireballActive[k] = 0;
        } else {
            placeObject(stmp->fireballObjects[k], at.x, at.y, at.z);
        }
        show(stmp->fireballObjects[k], !stopped);
    }
}

// Moves every fireball's sheet on by the frames due, flying or not.
template <class T> void animate(T* stmp, float dt)
{
    const uint32_t frames = static_cast<uint32_t>(stmp->fireballAnimationFramesX) * stmp->fireballAnimationFramesY;
    if (!frames)
        return;
    const uint32_t due = castleFramesDue(stmp->fireballAnimationTimer, stmp->fireballAnimationFps, dt);
    for (uint32_t i = 0; i < due; ++i)
        for (int k = 0; k < T::NUM_FIREBALLS; ++k) {
            stmp->fireballActiveFrameId[k] = static_cast<uint8_t>((stmp->fireballActiveFrameId[k] + 1) % frames);
            castleShowFrame(stmp->fireballUvData[k], stmp->fireballActiveFrameId[k], stmp->fireballAnimationFramesX,
                            stmp->fireballWidth, stmp->fireballHeight, stmp->fireballTextureWidth,
                            stmp->fireballTextureHeight);
        }
}

} // namespace castleFireball
