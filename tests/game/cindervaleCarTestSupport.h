#pragma once

// A racing car's script, component and block without the game: the native structs registered,
// the car control script run through the script system once per step.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "cindervaleTrackWorld.h"

#include <memory>

class cCindervaleCarTest : public cScriptTest {
protected:
    using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;

    cCindervaleCarTest()
    {
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, cCindervaleCarControlScript::STRUCT_NAME);
        structs.registerStruct(new cCindervaleAiControlScriptNativeStruct, cCindervaleAiControlScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleFollowCameraNativeStruct, cCindervaleFollowCameraNativeStruct::NAME);
    }

    // A component holding a fresh car block; its init has run.
    std::unique_ptr<cCindervaleScriptComponent> makeCar(cCindervaleCarControlScriptResource& resource)
    {
        auto component = std::make_unique<cCindervaleScriptComponent>();
        component->setResource(&resource);
        scriptSystem.execute(component.get());
        return component;
    }
    static tStruct& carOf(cCindervaleScriptComponent& component) { return *component.getCarData(); }
    static cCindervaleCarControlScript& scriptOf(cCindervaleCarControlScriptResource& resource)
    {
        return *static_cast<cCindervaleCarControlScript*>(resource.getScript());
    }
};
