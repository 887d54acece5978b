#include "engine/game/brastel/cBrastelDragonGreenScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using tData = tBrastelDragonGreenScriptData;

constexpr const char* STRUCT_NAME = "cBrastelDragonGreenScriptNativeStruct";
constexpr float DEGREE = 0.017453292f;
constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;

} // namespace

cBrastelDragonGreenScriptNativeStruct::cBrastelDragonGreenScriptNativeStruct() : NativeStruct(STRUCT_NAME, sizeof(tData))
{
    using T = tData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, rot, "float");
    NATIVE_STRUCT_MEMBER(T, rotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    addTailPadding();
}

cBrastelDragonGreenScript::tData* cBrastelDragonGreenScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, STRUCT_NAME);
}

float cBrastelDragonGreenScript::speedFactor(int32_t difficulty)
{
    static constexpr float FACTORS[cBrastelProfile::NUM_DIFFICULTIES] = {0.5f, 0.7f, 0.9f, 1.0f};
    return difficulty >= 0 && difficulty < cBrastelProfile::NUM_DIFFICULTIES ? FACTORS[difficulty] : 1.0f;
}

IScriptEnvironment* cBrastelDragonGreenScript::createEnvironment()
{
    return createNativeStructEnvironment(STRUCT_NAME);
}

void cBrastelDragonGreenScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    IScriptComponent* rules = stmp->level ? stmp->level->getLevelScript() : nullptr;
    stmp->gameScriptEnvironment = environmentOf(rules);
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    stmp->playerScriptEnvironment = game ? game->playerControlScriptEnvironment : nullptr;
    stmp->difficulty = static_cast<int8_t>(game && game->profile ? game->profile->getDifficulty() : 0);

    // Without an object there is nothing to fly: the dragon stays out of play.
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    if (stmp->level)
        stmp->level->showObject(stmp->object);
    if (cTransform* transform = stmp->object->getTransform())
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    stmp->rot = static_cast<float>(kvRand() % 360) * DEGREE;
    turnObject(stmp->object, stmp->rot);
    stmp->initPosition[2] = Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], Z);
    stmp->uvData = attachUvData(stmp->object);
    tSpriteSize size;
    readSpriteSize(stmp->object, size);
    stmp->textureWidth = size.textureWidth;
    stmp->textureHeight = size.textureHeight;
    stmp->width = size.width;
    stmp->height = size.height;
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2);
    stmp->canBeKilledByPowerup = 1;

    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load(CONFIG_FILE, false);
    stmp->speed = reader->getFloat("speed", 0.0f) * speedFactor(stmp->difficulty);
    stmp->radius = reader->getFloat("radius", 19.0f);
    stmp->animationFramesX = static_cast<uint8_t>(reader->getInt("animationFramesX", 0));
    stmp->animationFramesY = static_cast<uint8_t>(reader->getInt("animationFramesY", 0));
    stmp->animationFps = reader->getFloat("animationFps", 10.0f);
    stmp->rotationSpeed = reader->getFloat("rotationSpeed", 0.0f);
    releaseObject(reader);
    if (!(stmp->animationFps > 0.0f) && stmp->animationFramesX && stmp->animationFramesY) {
        LOG_WRN(GAME, "<animationFps> of %s must be above 0; the dragon is not animated.", CONFIG_FILE);
        stmp->animationFramesX = 0;
    }
    if (stmp->animationFramesX && stmp->animationFramesY)
        stmp->activeFrameId = static_cast<uint16_t>(kvRand() % (stmp->animationFramesX * stmp->animationFramesY));
}

void cBrastelDragonGreenScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(stmp->objectPos);
    detachUvData(stmp->object, stmp->uvData);
}

void cBrastelDragonGreenScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!stmp->active && stmp->lastActive) {
        stmp->lastActive = 0;
        if (stmp->level && stmp->object)
            stmp->level->hideObject(stmp->object);
    }
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if (game && game->paused)
        return;
    const float dt = frameSeconds();
    fly(stmp, dt);
    animate(stmp, dt);
    testPlayerLine(stmp);
}

int cBrastelDragonGreenScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    testCapture(stmp);
    return 1;
}

void cBrastelDragonGreenScript::fly(tData* stmp, float dt)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if (!stmp->active || (game && (game->timeStopped || game->monsterStop)))
        return;
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    glm::vec4 position(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    for (float remaining = dt; remaining > 0.0f;) {
        const float h = remaining < MAX_SUB_STEP ? remaining : MAX_SUB_STEP;
        stmp->rot += stmp->rotationSpeed * h * (stmp->isMovingClockwise ? 1.0f : -1.0f);
        if (stmp->rot > TWO_PI)
            stmp->rot -= TWO_PI;
        else if (stmp->rot < -TWO_PI)
            stmp->rot += TWO_PI;
        glm::vec4 direction(std::cos(stmp->rot + HALF_PI), std::sin(stmp->rot + HALF_PI), 0.0f, 0.0f);
        direction *= 1.0f / std::sqrt(direction.x * direction.x + direction.y * direction.y);
        glm::vec4 d = direction * (stmp->speed * h);
        // A sub-step that would come within the radius of the edge is spent turning away.
        for (uint32_t i = 1; edge && n >= 2 && i < n; ++i) {
            if (!pointNearSegment(edge[i - 1], edge[i], position + d, stmp->radius))
                continue;
            stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2 != 0);
            stmp->rot += static_cast<float>(kvRand() % 180 + 90) * DEGREE;
            d = glm::vec4(0.0f);
            break;
        }
        position += d;
        remaining -= h;
    }
    placeObject(stmp->object, position.x, position.y, position.z);
    turnObject(stmp->object, stmp->rot);
}

void cBrastelDragonGreenScript::animate(tData* stmp, float dt)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    const uint32_t frames = static_cast<uint32_t>(stmp->animationFramesX) * stmp->animationFramesY;
    if (!stmp->active || (game && game->timeStopped) || frames == 0 || !(stmp->animationFps > 0.0f))
        return;
    const float period = 1.0f / stmp->animationFps;
    stmp->animationTimer += dt;
    while (stmp->animationTimer >= period) {
        stmp->animationTimer -= period;
        stmp->activeFrameId = static_cast<uint16_t>((stmp->activeFrameId + 1) % frames);
        if (stmp->textureWidth && stmp->textureHeight)
            setUvOffset(stmp->uvData,
                        static_cast<float>((stmp->activeFrameId % stmp->animationFramesX) * stmp->width) / stmp->textureWidth,
                        static_cast<float>((stmp->activeFrameId / stmp->animationFramesX) * stmp->height) /
                            stmp->textureHeight);
    }
}

void cBrastelDragonGreenScript::testPlayerLine(tData* stmp)
{
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerScriptEnvironment);
    if (!player || player->isInvulnerable || player->playerInvulnerableAfterDieTime > 0.0f || !stmp->active ||
        !player->isCapturing)
        return;
    const glm::vec4* line = player->linePoints();
    const glm::vec4 at(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    const uint32_t n = player->capturingLinePointArray.nElem;
    for (uint32_t i = 1; line && i <= n && i < tBrastelPlayerControlScriptData::MAX_LINE_POINTS; ++i)
        if (pointNearSegment(line[i - 1], line[i], at, stmp->radius)) {
            player->collidedWithEnemy = 1;
            return;
        }
}

bool cBrastelDragonGreenScript::testCapture(tData* stmp)
{
    if (!stmp->active)
        return false;
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* captured = area ? area->getCapturedPoints() : nullptr;
    const uint32_t n = area ? area->getNumCapturedPoints() : 0;
    const glm::vec4 at(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    bool caught = captured && pointInPolygon(at, captured, n, true);
    for (uint32_t i = 1; !caught && captured && n >= 2 && i < n; ++i)
        caught = pointNearSegment(captured[i - 1], captured[i], at, stmp->radius);
    if (!caught)
        return false;
    stmp->active = 0;
    char text[32];
    std::snprintf(text, sizeof(text), "%f, %f", stmp->objectPos[0], stmp->objectPos[1]);
    IScriptComponent* rules = stmp->level ? stmp->level->getLevelScript() : nullptr;
    callScript(rules, "dragonGreenCapturedAtPosition", text);
    return true;
}
