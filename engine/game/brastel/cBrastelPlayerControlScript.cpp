// cBrastelPlayerControlScript: the block, the life cycle and the shared routines.

#include "engine/game/brastel/cBrastelPlayerControlScript.h"

#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScriptInputComponent.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/cRenderComponent.h"

#include <cstring>
#include <new>

namespace {

using tData = tBrastelPlayerControlScriptData;

constexpr const char* STRUCT_NAME = "cBrastelPlayerControlScriptNativeStruct";
constexpr uint8_t NO_INPUT_INDEX = 255;

IInput* inputSystem()
{
    return kernelSingleton<IInput>(ClassID::INPUT);
}

// Room for the points of an array parameter: 1000 points of 16 bytes, aligned to 16.
void allocatePoints(IScript::tArray& array)
{
    array.elemSize = sizeof(glm::vec4);
    array.nElem = 0;
    array.nAllocatedElem = tData::MAX_LINE_POINTS;
    array.data = ::operator new(tData::MAX_LINE_POINTS * sizeof(glm::vec4), std::align_val_t(16), std::nothrow);
    if (array.data)
        std::memset(array.data, 0, tData::MAX_LINE_POINTS * sizeof(glm::vec4));
    else
        array.nAllocatedElem = 0;
}

void freePoints(IScript::tArray& array)
{
    if (array.data)
        ::operator delete(array.data, std::align_val_t(16));
    array = {};
}

// A frame count below one would divide by zero, a rate not above zero never advance: both
// take the default with a warning.
uint8_t atLeastOneFrame(int value, const char* key)
{
    const auto frames = static_cast<uint8_t>(value);
    if (frames >= 1)
        return frames;
    LOG_WRN(GAME, "<%s> of ini/config/player.ini must be at least 1; 1 is used.", key);
    return 1;
}

float positiveRate(float value, float fallback, const char* key)
{
    if (value > 0.0f)
        return value;
    LOG_WRN(GAME, "<%s> of ini/config/player.ini must be above 0; %g is used.", key, fallback);
    return fallback;
}

} // namespace

cBrastelPlayerControlScriptNativeStruct::cBrastelPlayerControlScriptNativeStruct()
    : NativeStruct(STRUCT_NAME, sizeof(tData))
{
    using T = tData;
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor *");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, mainRenderTarget, "IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint32");
    NATIVE_STRUCT_MEMBER(T, life, "uint32");
    NATIVE_STRUCT_MEMBER(T, score, "uint32");
    NATIVE_STRUCT_MEMBER(T, totalScoreOnLevelStart, "uint32");
    NATIVE_STRUCT_MEMBER(T, object, "IObject *");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, posX, "float");
    NATIVE_STRUCT_MEMBER(T, posY, "float");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData *");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, pathPointArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, currPathPoint, "uint32");
    NATIVE_STRUCT_MEMBER(T, capturingLinePointArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, capturingLineObject, "IObject *");
    NATIVE_STRUCT_MEMBER(T, capturingLineGeometry, "ILineGeometry *");
    NATIVE_STRUCT_MEMBER(T, capturingLineMaterial, "IMaterial *");
    NATIVE_STRUCT_MEMBER(T, capturingLineFlashTimer, "float");
    NATIVE_STRUCT_MEMBER(T, isCapturingLineFlashInc, "uint8");
    NATIVE_STRUCT_MEMBER(T, updateCapturingLineGeometry, "uint8");
    NATIVE_STRUCT_MEMBER(T, isCapturing, "uint8");
    NATIVE_STRUCT_MEMBER(T, waitForMouseButtonRelease, "uint8");
    NATIVE_STRUCT_MEMBER(T, movingDir, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, prevMovingDir, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, lastMovedDir, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, overrideDirection, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, waitAtCornerTimer, "float");
    NATIVE_STRUCT_MEMBER(T, keyUp, "float");
    NATIVE_STRUCT_MEMBER(T, keyDown, "float");
    NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
    NATIVE_STRUCT_MEMBER(T, keyRight, "float");
    NATIVE_STRUCT_MEMBER(T, keyEsc, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, mouseX, "float");
    NATIVE_STRUCT_MEMBER(T, mouseY, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseX, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseY, "float");
    NATIVE_STRUCT_MEMBER(T, mouseControlState, "int32");
    NATIVE_STRUCT_MEMBER(T, playerCapturedState, "eBrastelPlayerCaptureState");
    NATIVE_STRUCT_MEMBER(T, playerFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, isPlayerFlashIncreasing, "uint8");
    NATIVE_STRUCT_MEMBER(T, isInvulnerable, "uint8");
    NATIVE_STRUCT_MEMBER(T, collidedWithEnemy, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeDeathAnimationFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, playerInvulnerableAfterDieTime, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, destinationCursorObj, "IObject *");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    addTailPadding();
}

void cBrastelPlayerControlScriptResource::attachObject(IObject* object, IScriptEnvironment* environment)
{
    auto* script = dynamic_cast<cBrastelPlayerControlScript*>(getScript());
    if (tData* stmp = cBrastelPlayerControlScript::dataOf(environment))
        stmp->object = object;
    if (object && script)
        object->setComponent(IObject::INPUT_COMPONENT_SLOT, script->getInputComponent());
}

cBrastelPlayerControlScript::cBrastelPlayerControlScript()
    : inputComponent(new cBrastelPlayerControlScriptInputComponent())
{
    blockers = {LINK_TIMER, LINK_INPUT_COMPONENT};
}

cBrastelPlayerControlScript::~cBrastelPlayerControlScript()
{
    delete inputComponent;
}

cBrastelPlayerControlScript::tData* cBrastelPlayerControlScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, STRUCT_NAME);
}

IDependencyNode* cBrastelPlayerControlScript::getUserDefinedBlocker(uint32_t index)
{
    KV_ASSERT_AS(GAME, index < blockers.size(), "index < nBlockers");
    return nullptr;
}

IDependencyNode* cBrastelPlayerControlScript::getUserDefinedDependent(uint32_t index)
{
    if (!KV_ASSERT_AS(GAME, index < dependents.size(), "index < nDependents"))
        return nullptr;
    return dependentNodes[index];
}

void cBrastelPlayerControlScript::addUserDefinedDependent(IDependencyNode* node)
{
    dependents.push_back(LINK_USER_DEFINED);
    dependentNodes.push_back(node);
}

void cBrastelPlayerControlScript::removeUserDefinedDependent(IDependencyNode* node)
{
    for (size_t i = 0; i < dependents.size(); ++i) {
        if (dependents[i] != LINK_USER_DEFINED && dependentNodes[i] != node)
            continue;
        dependents[i] = dependents.back();
        dependentNodes[i] = dependentNodes.back();
        dependents.pop_back();
        dependentNodes.pop_back();
        return;
    }
}

IScriptEnvironment* cBrastelPlayerControlScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(STRUCT_NAME);
    if (tData* stmp = dataOf(environment)) {
        allocatePoints(stmp->pathPointArray);
        allocatePoints(stmp->capturingLinePointArray);
    }
    return environment;
}

void cBrastelPlayerControlScript::deleteEnvironment(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment)) {
        freePoints(stmp->pathPointArray);
        freePoints(stmp->capturingLinePointArray);
    }
    IScript::deleteEnvironment(environment);
}

void cBrastelPlayerControlScript::bindKeys(tData* stmp)
{
    const struct {
        uint16_t keyCode;
        float* target;
    } bindings[] = {
        {240, &stmp->mouseX}, {241, &stmp->mouseY}, {243, &stmp->mouseButton0}, {200, &stmp->keyUp},
        {208, &stmp->keyDown}, {203, &stmp->keyLeft}, {205, &stmp->keyRight}, {1, &stmp->keyEsc},
        {17, &stmp->keyUp},    {31, &stmp->keyDown},  {30, &stmp->keyLeft},  {32, &stmp->keyRight},
    };
    for (const auto& binding : bindings)
        inputComponent->bindKey(binding.keyCode, binding.target);
}

void cBrastelPlayerControlScript::readConfig(tData* stmp)
{
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load("ini/config/player.ini", false);
    stmp->animationFramesX = atLeastOneFrame(reader->getInt("animationFramesX", 1), "animationFramesX");
    stmp->animationFramesY = atLeastOneFrame(reader->getInt("animationFramesY", 1), "animationFramesY");
    stmp->animationFps = positiveRate(reader->getFloat("animationFps", 10.0f), 10.0f, "animationFps");
    stmp->deathAnimationFramesX = atLeastOneFrame(reader->getInt("deathAnimationFramesX", 1), "deathAnimationFramesX");
    stmp->deathAnimationFramesY = atLeastOneFrame(reader->getInt("deathAnimationFramesY", 1), "deathAnimationFramesY");
    stmp->deathAnimationFps = positiveRate(reader->getFloat("deathAnimationFps", 25.0f), 25.0f, "deathAnimationFps");
    releaseObject(reader);
}

void cBrastelPlayerControlScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    bindKeys(stmp);
    if (IInput* input = inputSystem()) {
        stmp->inputComponentIndex = input->registerInputComponent(inputComponent, 0) & 0xFFu;
        input->setActiveInputComponent(0, static_cast<uint8_t>(stmp->inputComponentIndex));
    }

    KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    placePlayer(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));

    stmp->uvData = attachUvData(stmp->object);
    stmp->movingDir = stmp->prevMovingDir = stmp->lastMovedDir = tData::DIR_NONE;
    stmp->overrideDirection = tData::DIR_NONE;
    stmp->speed = cBrastelGameScript::PLAYER_SPEED;
    stmp->isCapturing = 0;

    tSpriteSize size;
    readSpriteSize(stmp->object, size);
    stmp->textureWidth = size.textureWidth;
    stmp->textureHeight = size.textureHeight;
    stmp->width = size.width;
    stmp->height = size.height;
    if (stmp->textureWidth)
        setUvOffset(stmp->uvData, static_cast<float>(stmp->width * STANDING_FRAME) / stmp->textureWidth, 0.0f);
    stmp->activeFrameId = STANDING_FRAME;

    stmp->capturingLineObject =
        createLineObject("line_capture", LINE_Z, 1.0f, stmp->mainRenderTarget, &stmp->capturingLineGeometry);
    if (cRenderComponent* render = renderComponentOf(stmp->capturingLineObject)) {
        stmp->capturingLineMaterial = render->getLodData() ? render->getLodData()->getMaterial(-1.0f) : nullptr;
        if (stmp->capturingLineMaterial)
            stmp->capturingLineMaterial->preload();
    }

    KV_ASSERT_AS(GAME, stmp->deathAnimationObject != nullptr, "stmp->deathAnimationObject != NULL");
    if (stmp->deathAnimationObject) {
        stmp->deathAnimationUvData = attachUvData(stmp->deathAnimationObject);
        setObjectHidden(stmp->deathAnimationObject, true);
        tSpriteSize death;
        readSpriteSize(stmp->deathAnimationObject, death);
        stmp->deathAnimationTextureWidth = death.textureWidth;
        stmp->deathAnimationTextureHeight = death.textureHeight;
        stmp->deathAnimationWidth = static_cast<uint8_t>(death.width);
        stmp->deathAnimationHeight = static_cast<uint8_t>(death.height);
    }
    setObjectHidden(stmp->destinationCursorObj, true);
    readConfig(stmp);
}

void cBrastelPlayerControlScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (IInput* input = inputSystem())
        input->unregisterInputComponent(inputComponent);
    stmp->inputComponentIndex = NO_INPUT_INDEX;
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(stmp->objectPos);
    detachUvData(stmp->object, stmp->uvData);
    if (stmp->capturingLineObject) {
        destroyOwnObject(stmp->capturingLineObject, stmp->mainRenderTarget);
        stmp->capturingLineGeometry = nullptr;
        stmp->capturingLineMaterial = nullptr;
    }
    detachUvData(stmp->deathAnimationObject, stmp->deathAnimationUvData);
    stmp->pathPointArray.nElem = 0;
    stmp->capturingLinePointArray.nElem = 0;
}

void cBrastelPlayerControlScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (stmp->playerCapturedState == tData::CAPTURE_DONE) {
        cancelCapturingLine(stmp);
        stmp->playerCapturedState = tData::CAPTURE_FREE;
    }
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if ((game && game->paused) || stmp->life == 0)
        return;
    const float dt = frameSeconds();
    if (stmp->playerCapturedState == tData::CAPTURE_FREE) {
        stepInputHandling(stmp);
        stepMoving(stmp, dt);
    }
    if (stmp->updateCapturingLineGeometry) {
        stmp->updateCapturingLineGeometry = 0;
        rebuildLineGeometry(stmp);
    }
    if (IObject* marker = stmp->destinationCursorObj) {
        const bool walking = stmp->currPathPoint < stmp->pathPointArray.nElem;
        setObjectHidden(marker, !walking);
        if (walking) {
            const glm::vec4& last = stmp->pathPoints()[stmp->pathPointArray.nElem - 1];
            placeObject(marker, last.x, last.y, DESTINATION_Z);
        }
    }
    stepAnimations(stmp, dt);
}

void cBrastelPlayerControlScript::rebuildLineGeometry(tData* stmp)
{
    ILineGeometry* geometry = stmp->capturingLineGeometry;
    const glm::vec4* line = stmp->linePoints();
    if (!geometry || !line)
        return;
    geometry->clearLines();
    // While the line is drawn its moving end is drawn too.
    const uint32_t k = stmp->capturingLinePointArray.nElem + (stmp->playerCapturedState == tData::CAPTURE_FREE ? 1 : 0);
    for (uint32_t i = 1; i < k && i < tData::MAX_LINE_POINTS; ++i)
        geometry->addLine(line[i - 1], line[i]);
}

void cBrastelPlayerControlScript::placePlayer(tData* stmp, const glm::vec4& point)
{
    stmp->posX = point.x;
    stmp->posY = point.y;
    const glm::vec4 q(roundFloat(point.x), roundFloat(point.y), PLAYER_Z, 0.0f);
    placeObject(stmp->object, q.x, q.y, q.z);
    // The object's transform writes objectPos at once; without an object it is kept here.
    if (!stmp->object) {
        stmp->objectPos[0] = q.x;
        stmp->objectPos[1] = q.y;
        stmp->objectPos[2] = q.z;
    }
    if (glm::vec4* line = stmp->linePoints()) {
        if (stmp->isCapturing) {
            line[stmp->capturingLinePointArray.nElem] = q;
            stmp->updateCapturingLineGeometry = 1;
        } else {
            line[0] = q;
        }
    }
    stmp->lastMovedDir = tData::DIR_NONE;
    stmp->prevMovingDir = tData::DIR_NONE;
}

void cBrastelPlayerControlScript::cancelCapturingLine(tData* stmp)
{
    stmp->isCapturing = 0;
    stmp->capturingLinePointArray.nElem = 0;
    if (stmp->capturingLineGeometry)
        stmp->capturingLineGeometry->clearLines();
    stmp->updateCapturingLineGeometry = 0;
    stmp->pathPointArray.nElem = 0;
    stmp->movingDir = tData::DIR_NONE;
    if (stmp->mouseControlState != 0) {
        if (IInput* input = inputSystem())
            input->releaseMouse();
        putMouseOnPlayer(stmp);
        stmp->mouseControlState = 0;
    }
}

void cBrastelPlayerControlScript::putMouseOnPlayer(tData* stmp)
{
    moveSystemPointerTo(stmp->mainRenderTarget, stmp->view,
                        glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));
}
