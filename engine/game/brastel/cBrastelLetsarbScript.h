#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of Letsarb ("brastelLetsarbScript"). The game class's emergeDragon
// call-back reads eggObject.
struct tBrastelLetsarbScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float initRotation[9];
    float rot;
    float rotationSpeed;
    float shootingTimer;
    ISoundInstance* firingSound;
    cUvData* uvData;
    float animationFps;
    float animationTimer;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    uint16_t activeFrameId;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    float defaultEggLayTime;
    float eggLayTimer;
    float eggHatchTimer;
    IObject* eggObject;
    cUvData* eggUvData;
    float eggAnimationTimer;
    float eggAnimationFps;
    uint8_t eggActiveFrameId;
    int8_t eggIsAnimated;
    uint8_t eggWidth;
    uint8_t eggHeight;
    uint16_t eggTextureWidth;
    uint16_t eggTextureHeight;
    uint16_t eggFrames;
    int8_t active;
    int8_t lastActive;
    IObject* lightningObject;
    float lightningPosX;
    float lightningPosY;
    float lightningRot;
    int8_t lightningActive;
    int8_t difficulty;
    int8_t isMovingClockwise;
    char padding[1];
};

class cBrastelLetsarbScriptNativeStruct : public NativeStruct {
public:
    cBrastelLetsarbScriptNativeStruct();
};

// Letsarb flies as the green dragon; every eggLayTime seconds it lays an egg that hatches into a
// green dragon after 8 s (the game class's emergeDragon) unless a capture takes it first, and
// every 4 s it casts a bolt that flies fast along its heading, bending toward the player, until
// the level edge or the screen's border. Letsarb or its bolt on the line kills the player.
// Caught, it reports "letsarbCapturedAtPosition".
class cBrastelLetsarbScript : public IScript {
public:
    using tData = tBrastelLetsarbScriptData;

    static constexpr float Z = 37.0f;
    static constexpr float EGG_Z = 38.0f;
    static constexpr float HATCH_TIME = 8.0f;
    static constexpr float BOLT_PERIOD = 4.0f;
    static constexpr float BOLT_SPEED = 330.0f;
    static constexpr float BOLT_TURN_RATE = 2.618f;
    static constexpr float BOLT_RADIUS = 4.0f;
    static constexpr float NO_EGG = 3.4028235e38f;
    static constexpr const char* CONFIG_FILE = "ini/config/letsarb.ini";

    cBrastelLetsarbScript() { blockers = {LINK_TIMER}; }

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void stepEgg(tData* stmp, float dt);
    void flyBolt(tData* stmp, float dt);
    void layAndCast(tData* stmp, float dt);
    void testPlayerLine(tData* stmp);
    void testCapture(tData* stmp);
};

class cBrastelLetsarbScriptResource : public IScriptResource {
public:
    cBrastelLetsarbScriptResource() : IScriptResource(new cBrastelLetsarbScript) {}
};
