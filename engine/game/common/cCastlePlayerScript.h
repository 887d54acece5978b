#pragma once

#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castlePlayer.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderComponent.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// The frame around the castle players' own rules: the key map the script owns (it goes into
// slot 6 of the player object), the walk and line point buffers of the block, the key map's
// registration, the figure's position kept by its transform, its frame offsets and sprite size,
// and the capture line's own object. tData is the game's block, tKeyMap its key map.
template <class tData, class tKeyMap> class cCastlePlayerScript : public castlePlayer::cPlayerScript {
public:
    static constexpr uint8_t NO_INPUT_INDEX = 255;

    explicit cCastlePlayerScript(const char* structName) : inputComponent(new tKeyMap()), structName(structName)
    {
        blockers = {LINK_TIMER, LINK_INPUT_COMPONENT};
    }
    ~cCastlePlayerScript() override { delete inputComponent; }

    IScriptEnvironment* createEnvironment() override
    {
        IScriptEnvironment* environment = createNativeStructEnvironment(structName);
        if (tData* stmp = blockOf<tData>(environment, structName)) {
            castlePlayer::allocatePoints(stmp->pathPointArray);
            castlePlayer::allocatePoints(stmp->capturingLinePointArray);
        }
        return environment;
    }

    void deleteEnvironment(IScriptEnvironment* environment) override
    {
        if (tData* stmp = blockOf<tData>(environment, structName)) {
            castlePlayer::freePoints(stmp->pathPointArray);
            castlePlayer::freePoints(stmp->capturingLinePointArray);
        }
        IScript::deleteEnvironment(environment);
    }

    tKeyMap* getInputComponent() { return inputComponent; }

protected:
    // The key map active in scope 0 (when takeKeys); the transform writing the figure's world
    // position into objectPos; the figure's frame offsets and its sprite's sizes. The key map is
    // bound first.
    void startFigure(tData* stmp, bool takeKeys = true)
    {
        stmp->inputComponentIndex = NO_INPUT_INDEX;
        if (IInput* input = takeKeys ? kernelSingleton<IInput>(ClassID::INPUT) : nullptr) {
            stmp->inputComponentIndex = input->registerInputComponent(inputComponent, 0);
            input->setActiveInputComponent(0, static_cast<uint8_t>(stmp->inputComponentIndex));
        }
        KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
        if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
            transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
        stmp->uvData = attachUvData(stmp->object);
        tSpriteSize size;
        readSpriteSize(stmp->object, size);
        stmp->textureWidth = size.textureWidth;
        stmp->textureHeight = size.textureHeight;
        stmp->width = size.width;
        stmp->height = size.height;
    }

    // The capture line's object on the target and its material, preloaded where asked.
    void createCaptureLine(tData* stmp, float z, float lineWidth, IRenderTarget* target, bool preload)
    {
        stmp->capturingLineObject =
            createLineObject("line_capture", z, lineWidth, target, &stmp->capturingLineGeometry);
        if (cRenderComponent* render = renderComponentOf(stmp->capturingLineObject)) {
            stmp->capturingLineMaterial = render->getLodData() ? render->getLodData()->getMaterial(-1.0f) : nullptr;
            if (preload && stmp->capturingLineMaterial)
                stmp->capturingLineMaterial->preload();
        }
    }

    // Undoes startFigure and createCaptureLine; the point buffers stay, empty.
    void releaseFigure(tData* stmp, IRenderTarget* target)
    {
        if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT))
            input->unregisterInputComponent(inputComponent);
        stmp->inputComponentIndex = NO_INPUT_INDEX;
        if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
            transform->unRegisterUpdatePointer(stmp->objectPos);
        detachUvData(stmp->object, stmp->uvData);
        if (stmp->capturingLineObject) {
            destroyOwnObject(stmp->capturingLineObject, target);
            stmp->capturingLineGeometry = nullptr;
            stmp->capturingLineMaterial = nullptr;
        }
        stmp->pathPointArray.nElem = 0;
        stmp->capturingLinePointArray.nElem = 0;
    }

    tKeyMap* inputComponent;

private:
    const char* structName;
};

// The players that walk the edge through castlePlayer's routines (the first and third games):
// one frame, placing the figure, dropping and closing the line. tScript names PLAYER_Z and
// DESTINATION_Z and gives, for a block, the render target its line is drawn on (targetOf) and
// what the level rules say (rulesOf).
template <class tScript, class tData, class tKeyMap> class cCastleEdgePlayerScript : public cCastlePlayerScript<tData, tKeyMap> {
public:
    using cCastlePlayerScript<tData, tKeyMap>::cCastlePlayerScript;

    void step(IScriptEnvironment* environment) override
    {
        tData* stmp = tScript::dataOf(environment);
        if (!stmp)
            return;
        castlePlayer::stepFrame(static_cast<tScript*>(this), stmp, tScript::rulesOf(stmp).paused, frameSeconds(),
                                tScript::DESTINATION_Z);
    }

    // The figure on the point: posX, posY exact, the object at the rounded point; the line's
    // moving end (or its start) there.
    void placePlayer(tData* stmp, const glm::vec4& point) { castlePlayer::placePlayer(stmp, point, tScript::PLAYER_Z); }
    // Drops the line and any walk; a drag ends with the system pointer on the figure.
    void cancelCapturingLine(tData* stmp) { castlePlayer::cancelLine(stmp, tScript::targetOf(stmp)); }
    // The figure back where its line started (where it stands without a line); the line dropped.
    void returnToLineStart(tData* stmp)
    {
        const glm::vec4 start = stmp->linePoints() ? stmp->linePoints()[0] : glm::vec4(0.0f);
        stmp->isCapturing = 0;
        placePlayer(stmp, start);
        cancelCapturingLine(stmp);
    }
    // True when the line ended (closed on the edge or dropped).
    bool checkCapturingLineEnd(tData* stmp)
    {
        return castlePlayer::checkLineEnd(stmp, tScript::rulesOf(stmp).captureArea, tScript::targetOf(stmp),
                                          tScript::PLAYER_Z);
    }
};

// Puts the script's key map into slot 6 of the player object and the object into the block.
template <class tScript> class cCastlePlayerScriptResource : public IScriptResource {
public:
    cCastlePlayerScriptResource() : IScriptResource(new tScript) {}
    void attachObject(IObject* object, IScriptEnvironment* environment) override
    {
        auto* script = dynamic_cast<tScript*>(getScript());
        if (auto* stmp = tScript::dataOf(environment))
            stmp->object = object;
        if (object && script)
            object->setComponent(IObject::INPUT_COMPONENT_SLOT, script->getInputComponent());
    }
};
