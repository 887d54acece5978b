// cBrastel3PlayerControlScript: the block, the life cycle, keys and mouse.

#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleEdgePath.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/cRenderComponent.h"
#include "engine/window/IWindowComponent.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using tData = tBrastel3PlayerControlScriptData;

constexpr const char* STRUCT_NAME = "cBrastel3PlayerControlScriptNativeStruct";
constexpr uint8_t NO_INPUT_INDEX = 255;

IInput* inputSystem()
{
    return kernelSingleton<IInput>(ClassID::INPUT);
}

void requestMouse(bool exclusive)
{
    if (IInput* input = inputSystem()) {
        if (exclusive)
            input->captureMouse();
        else
            input->releaseMouse();
    }
}

void showCursor(tData* stmp, bool visible)
{
    if (stmp->cursor)
        stmp->cursor->setVisible(visible ? 1 : 0);
}

// Room for 1000 points of 16 bytes, aligned to 16.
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

} // namespace

cBrastel3PlayerControlScriptNativeStruct::cBrastel3PlayerControlScriptNativeStruct()
    : NativeStruct(STRUCT_NAME, sizeof(tData))
{
    using T = tData;
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor *");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint32");
    NATIVE_STRUCT_MEMBER(T, life, "uint32");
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
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint32");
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
    NATIVE_STRUCT_MEMBER(T, isInvulnerable, "uint8");
    NATIVE_STRUCT_MEMBER(T, movingDir, "eBrastel3PlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, prevMovingDir, "eBrastel3PlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, lastMovedDir, "eBrastel3PlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, overrideDirection, "eBrastel3PlayerMoveDirection");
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
    NATIVE_STRUCT_MEMBER(T, waitForMouseButtonRelease, "int32");
    NATIVE_STRUCT_MEMBER(T, mouseControlState, "int32");
    NATIVE_STRUCT_MEMBER(T, playerCapturedState, "ePlayerCaptureState");
    NATIVE_STRUCT_MEMBER(T, playerFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, isPlayerFlashIncreasing, "uint8");
    NATIVE_STRUCT_MEMBER(T, collidedWithEnemy, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeDeathAnimationFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, playerInvulnerableAfterDieTime, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, destinationCursorObj, "IObject *");
    addTailPadding();
}

void cBrastel3PlayerControlScriptResource::attachObject(IObject* object, IScriptEnvironment* environment)
{
    auto* script = dynamic_cast<cBrastel3PlayerControlScript*>(getScript());
    if (tData* stmp = cBrastel3PlayerControlScript::dataOf(environment))
        stmp->object = object;
    if (object && script)
        object->setComponent(IObject::INPUT_COMPONENT_SLOT, script->getInputComponent());
}

cBrastel3PlayerControlScript::cBrastel3PlayerControlScript() : inputComponent(new cCastlePlayerInputComponent())
{
    blockers = {LINK_TIMER, LINK_INPUT_COMPONENT};
}

cBrastel3PlayerControlScript::~cBrastel3PlayerControlScript()
{
    delete inputComponent;
}

cBrastel3PlayerControlScript::tData* cBrastel3PlayerControlScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, STRUCT_NAME);
}

IDependencyNode* cBrastel3PlayerControlScript::getUserDefinedBlocker(uint32_t index)
{
    KV_ASSERT_AS(GAME, index < blockers.size(), "index < nBlockers");
    return nullptr;
}

IDependencyNode* cBrastel3PlayerControlScript::getUserDefinedDependent(uint32_t index)
{
    if (!KV_ASSERT_AS(GAME, index < dependents.size(), "index < nDependents"))
        return nullptr;
    return dependentNodes[index];
}

void cBrastel3PlayerControlScript::addUserDefinedDependent(IDependencyNode* node)
{
    dependents.push_back(LINK_USER_DEFINED);
    dependentNodes.push_back(node);
}

void cBrastel3PlayerControlScript::removeUserDefinedDependent(IDependencyNode* node)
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

IScriptEnvironment* cBrastel3PlayerControlScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(STRUCT_NAME);
    if (tData* stmp = dataOf(environment)) {
        allocatePoints(stmp->pathPointArray);
        allocatePoints(stmp->capturingLinePointArray);
    }
    return environment;
}

void cBrastel3PlayerControlScript::deleteEnvironment(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment)) {
        freePoints(stmp->pathPointArray);
        freePoints(stmp->capturingLinePointArray);
    }
    IScript::deleteEnvironment(environment);
}

IRenderTarget* cBrastel3PlayerControlScript::renderTarget(tData* stmp) const
{
    return stmp->view ? stmp->view->getRenderTarget() : nullptr;
}

void cBrastel3PlayerControlScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->speed = SPEED;
    stmp->isCapturing = 0;
    stmp->movingDir = stmp->prevMovingDir = stmp->lastMovedDir = tData::DIR_NONE;
    stmp->overrideDirection = tData::DIR_NONE;
    stmp->activeFrameId = 0;
    stmp->mouseControlState = 0;
    stmp->playerCapturedState = tData::CAPTURE_FREE;
    stmp->isInvulnerable = 0;
    stmp->collidedWithEnemy = 0;
    stmp->animationTimer = stmp->waitAtCornerTimer = stmp->playerFlashTime = 0.0f;
    stmp->playerInvulnerableAfterDieTime = stmp->deathAnimationTimer = 0.0f;
    stmp->activeDeathAnimationFrameId = 0;

    // Escape stays unbound: this game has no pause.
    const struct {
        uint16_t keyCode;
        float* target;
    } bindings[] = {
        {240, &stmp->mouseX}, {241, &stmp->mouseY},  {243, &stmp->mouseButton0}, {200, &stmp->keyUp},
        {17, &stmp->keyUp},   {208, &stmp->keyDown}, {31, &stmp->keyDown},        {203, &stmp->keyLeft},
        {30, &stmp->keyLeft}, {205, &stmp->keyRight}, {32, &stmp->keyRight},
    };
    for (const auto& binding : bindings)
        inputComponent->bindKey(binding.keyCode, binding.target);
    if (IInput* input = inputSystem()) {
        stmp->inputComponentIndex = input->registerInputComponent(inputComponent, 0) & 0xFFu;
        input->setActiveInputComponent(0, static_cast<uint8_t>(stmp->inputComponentIndex));
    }

    KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    placePlayer(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));

    stmp->uvData = attachUvData(stmp->object);
    tSpriteSize size;
    readSpriteSize(stmp->object, size);
    stmp->textureWidth = size.textureWidth;
    stmp->textureHeight = size.textureHeight;
    stmp->width = size.width;
    stmp->height = size.height;

    stmp->capturingLineObject =
        createLineObject("line_capture", LINE_Z, 2.0f, renderTarget(stmp), &stmp->capturingLineGeometry);
    if (cRenderComponent* render = renderComponentOf(stmp->capturingLineObject)) {
        stmp->capturingLineMaterial = render->getLodData() ? render->getLodData()->getMaterial(-1.0f) : nullptr;
        if (stmp->capturingLineMaterial)
            stmp->capturingLineMaterial->preload();
    }
    setObjectHidden(stmp->destinationCursorObj, true);
}

void cBrastel3PlayerControlScript::kill(IScriptEnvironment* environment)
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
        destroyOwnObject(stmp->capturingLineObject, renderTarget(stmp));
        stmp->capturingLineGeometry = nullptr;
        stmp->capturingLineMaterial = nullptr;
    }
    stmp->pathPointArray.nElem = 0;
    stmp->capturingLinePointArray.nElem = 0;
}

void cBrastel3PlayerControlScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (stmp->playerCapturedState == tData::CAPTURE_DONE) {
        cancelCapturingLine(stmp);
        stmp->playerCapturedState = tData::CAPTURE_FREE;
    }
    const tBrastel3GameScriptData* game = cBrastel3GameScript::dataOf(stmp->gameScriptEnvironment);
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

void cBrastel3PlayerControlScript::rebuildLineGeometry(tData* stmp)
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

void cBrastel3PlayerControlScript::placePlayer(tData* stmp, const glm::vec4& point)
{
    stmp->posX = point.x;
    stmp->posY = point.y;
    const glm::vec4 q(roundFloat(point.x), roundFloat(point.y), PLAYER_Z, 0.0f);
    placeObject(stmp->object, q.x, q.y, q.z);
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

void cBrastel3PlayerControlScript::cancelCapturingLine(tData* stmp)
{
    stmp->isCapturing = 0;
    stmp->capturingLinePointArray.nElem = 0;
    if (stmp->capturingLineGeometry)
        stmp->capturingLineGeometry->clearLines();
    stmp->updateCapturingLineGeometry = 0;
    stmp->pathPointArray.nElem = 0;
    stmp->movingDir = tData::DIR_NONE;
    if (stmp->mouseControlState != 0) {
        requestMouse(false);
        moveSystemPointerTo(renderTarget(stmp), stmp->view,
                            glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));
        stmp->mouseControlState = 0;
    }
}

void cBrastel3PlayerControlScript::stepInputHandling(tData* stmp)
{
    stmp->movingDir = tData::DIR_NONE;
    if (stmp->keyLeft != 0.0f)
        stmp->movingDir = tData::DIR_LEFT;
    else if (stmp->keyRight != 0.0f)
        stmp->movingDir = tData::DIR_RIGHT;
    else if (stmp->keyUp != 0.0f)
        stmp->movingDir = tData::DIR_UP;
    else if (stmp->keyDown != 0.0f)
        stmp->movingDir = tData::DIR_DOWN;
    if (stmp->keyEsc != 0.0f)
        setParameter<int8_t>(stmp->gameScriptEnvironment, "paused", 1);
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = stmp->keyEsc = 0.0f;

    const auto dx = static_cast<int16_t>(static_cast<int32_t>(stmp->mouseX - stmp->prevMouseX));
    const auto dy = static_cast<int16_t>(static_cast<int32_t>(stmp->mouseY - stmp->prevMouseY));
    if (dx > 0 || dy > 0)
        showCursor(stmp, true);
    const bool buttonDown = stmp->mouseButton0 != 0.0f;

    if (stmp->mouseControlState == 1) {
        if (!buttonDown && !stmp->isCapturing) {
            requestMouse(false);
            stmp->mouseControlState = 0;
            showCursor(stmp, true);
        } else {
            stmp->waitForMouseButtonRelease = 1;
            showCursor(stmp, false);
            requestMouse(true);
            if (std::abs(dx) > 1 || std::abs(dy) > 1) {
                int32_t direction;
                int32_t along;
                if (std::abs(dx) >= std::abs(dy)) {
                    direction = dx >= 0 ? tData::DIR_RIGHT : tData::DIR_LEFT;
                    along = std::abs(dx);
                } else {
                    direction = dy >= 0 ? tData::DIR_DOWN : tData::DIR_UP;
                    along = std::abs(dy);
                }
                // A small wobble of the mouse does not turn the figure away.
                if (stmp->prevMovingDir != tData::DIR_NONE && direction != stmp->prevMovingDir && along <= 5)
                    direction = stmp->prevMovingDir;
                stmp->movingDir = direction;
            }
            if (buttonDown && stmp->movingDir == tData::DIR_NONE)
                stmp->movingDir = stmp->prevMovingDir;
        }
    } else if (!stmp->isCapturing) {
        const bool click = buttonDown && stmp->lastMouseButton0 == 0.0f;
        if (click) {
            const tBrastel3GameScriptData* game = cBrastel3GameScript::dataOf(stmp->gameScriptEnvironment);
            ICaptureArea* area = game ? game->captureArea : nullptr;
            glm::vec4 k = worldPointAtPixel(renderTarget(stmp), stmp->view, stmp->mouseX, stmp->mouseY);
            k.z = PLAYER_Z;
            const glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
            glm::vec4* path = stmp->pathPoints();
            const uint32_t count =
                area && path ? planEdgePath(area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), p, k, FIELD_WIDTH,
                                            FIELD_HEIGHT, path, stmp->pathPointArray.nAllocatedElem)
                             : 0;
            if (count > 0) {
                stmp->pathPointArray.nElem = count;
                stmp->currPathPoint = 0;
            }
        } else if (!stmp->waitForMouseButtonRelease && buttonDown && stmp->currPathPoint >= stmp->pathPointArray.nElem &&
                   (std::abs(dx) > 1 || std::abs(dy) > 1)) {
            showCursor(stmp, false);
            requestMouse(true);
            placePlayer(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));
            stmp->mouseControlState = 1;
        }
    }

    stmp->prevMouseX = stmp->mouseX;
    stmp->prevMouseY = stmp->mouseY;
    stmp->lastMouseButton0 = stmp->mouseButton0;
    if (stmp->waitForMouseButtonRelease && !buttonDown)
        stmp->waitForMouseButtonRelease = 0;
}
