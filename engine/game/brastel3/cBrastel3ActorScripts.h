#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/brastel3/brastel3SpriteAnimation.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleScripts.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

class ILevel;
class IObject;
struct cUvData;
struct tBrastel3GameScriptData;
struct tBrastel3PlayerControlScriptData;

// The third castle game's level actors: giants and dragons that roam the field still to capture,
// towers that shoot at a player drawing a line, and catapults that, once captured, knock out the
// nearest tower. Each is captured when a capture takes in its position ("handlePlayerCapture"
// from the level rules); each stands still while the rules are paused or the time is stopped.

struct tBrastel3GiantScriptData {
    ILevel* level;
    IScriptEnvironment* levelScriptEnvironment;
    IObject* object;
    cUvData* uvData;
    char** animationNames;
    char iniFileName[64];
    uint8_t* animationFramesX;
    uint8_t* animationFramesY;
    uint8_t* animationFps;
    uint16_t* animationTop;
    uint16_t* animationLeft;
    float animationTimer;
    float attackTimer;
    float objPos[3];
    float radius;
    float rot;
    float speed;
    float initPosition[3];
    float initRotation[9];
    float walkTimer;
    float dirChangeTimeMin;
    float dirChangeTimeMax;
    float attackTimeIntervalMin;
    float attackTimeIntervalMax;
    uint16_t height;
    uint16_t width;
    uint16_t textureHeight;
    uint16_t textureWidth;
    uint8_t nAnimations;
    uint8_t activeAnimationId;
    uint8_t activeFrameId;
    uint8_t direction;
    int8_t active;
    int8_t lastActive;
    int8_t stopped;
    int8_t isAttacking;
};

struct tBrastel3DragonScriptData {
    ILevel* level;
    IScriptEnvironment* levelScriptEnvironment;
    IObject* object;
    cUvData* uvData;
    char** animationNames;
    char iniFileName[64];
    uint8_t* animationFramesX;
    uint8_t* animationFramesY;
    uint8_t* animationFps;
    uint16_t* animationTop;
    uint16_t* animationLeft;
    float animationTimer;
    float objPos[3];
    float radius;
    float rot;
    float speed;
    float initPosition[3];
    float initRotation[9];
    uint16_t height;
    uint16_t width;
    uint16_t textureHeight;
    uint16_t textureWidth;
    uint8_t nAnimations;
    uint8_t activeAnimationId;
    uint8_t activeFrameId;
    int8_t active;
    int8_t isMovingClockwise;
    int8_t lastActive;
    int8_t stopped;
    int8_t homingEnabled;
};

struct tBrastel3TowerScriptData {
    ILevel* level;
    IScriptEnvironment* levelScriptEnvironment;
    IObject* object;
    IObject* bulletObject;
    char iniFileName[64];
    float shootingTimer;
    float radius;
    float initPosition[3];
    float bulletPos[3];
    float bulletRot;
    int8_t active;
    int8_t lastActive;
    int8_t isTargeted;
};

struct tBrastel3CatapultScriptData {
    enum tState : int8_t { WAITING = 0, AIMING = 1, FLYING = 2, DONE = 3 };

    IScriptEnvironment* levelScriptEnvironment;
    IScriptEnvironment* targetEnvironment;
    IObject* object;
    IObject* bulletObject;
    ILevel* level;
    cUvData* uvData;
    float objRot;
    float initPosition[3];
    float initRotation[9];
    float bulletPos[3];
    float bulletRot;
    int8_t state;
};

class cBrastel3GiantScriptNativeStruct : public NativeStruct {
public:
    cBrastel3GiantScriptNativeStruct();
};

class cBrastel3DragonScriptNativeStruct : public NativeStruct {
public:
    cBrastel3DragonScriptNativeStruct();
};

class cBrastel3TowerScriptNativeStruct : public NativeStruct {
public:
    cBrastel3TowerScriptNativeStruct();
};

class cBrastel3CatapultScriptNativeStruct : public NativeStruct {
public:
    cBrastel3CatapultScriptNativeStruct();
};

// What the four actors share: stepping behind the frame timer, the level rules' block, and the
// test whether a point lies in the piece the last capture took.
class cBrastel3ActorScript : public IScript {
public:
    cBrastel3ActorScript() { blockers = {LINK_TIMER}; }

    static constexpr float MAX_SLICE = CASTLE_LONGEST_SUB_STEP;
    static constexpr float DEGREES = CASTLE_DEGREE;
    static constexpr float TWO_PI = CASTLE_TWO_PI;

    static tBrastel3GameScriptData* rulesOf(IScriptEnvironment* levelScriptEnvironment);
    static tBrastel3PlayerControlScriptData* playerOf(tBrastel3GameScriptData* rules);
    // The environment of the level's rules script; asserted.
    static IScriptEnvironment* levelRulesOf(ILevel* level);
    static bool isCaptured(tBrastel3GameScriptData* rules, float x, float y);
    // True while the rules are paused or the time stopped (or there are no rules).
    static bool isFrozen(const tBrastel3GameScriptData* rules);
    // A heading from a start rotation's first row: the angle of (r0, r1) from +x.
    static float headingOf(const float* rotationRows);

    // The capture call ("handlePlayerCapture", answered 1; any other name 0): an actor in play
    // whose position lies in the piece the last capture took leaves play.
    template <class T> static int answerCapture(T* stmp, const char* name, float (T::*position)[3])
    {
        if (!name || std::strcmp(name, "handlePlayerCapture") != 0)
            return 0;
        if (stmp && stmp->active &&
            isCaptured(rulesOf(stmp->levelScriptEnvironment), (stmp->*position)[0], (stmp->*position)[1]))
            stmp->active = 0;
        return 1;
    }

protected:
    // The start of a roaming monster (giant, dragon): its object (asserted) drawn from its sheet
    // at height z, the level rules linked, in play.
    template <class T> static void initMonster(T* stmp, float z)
    {
        KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
        brastel3Sprite::attachSprite(stmp, z);
        stmp->levelScriptEnvironment = levelRulesOf(stmp->level);
        stmp->active = 1;
        stmp->lastActive = 1;
    }

    // A new environment of the struct with the actor's ini file named in its iniFileName.
    template <class T> IScriptEnvironment* createWithIniFile(const char* structName, const char* iniFile)
    {
        IScriptEnvironment* environment = createNativeStructEnvironment(structName);
        if (T* stmp = blockOf<T>(environment, structName))
            std::snprintf(stmp->iniFileName, sizeof(stmp->iniFileName), "%s", iniFile);
        return environment;
    }
};

class cBrastel3GiantScript : public cBrastel3ActorScript {
public:
    using tData = tBrastel3GiantScriptData;
    static constexpr float Z = 50.0f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // Facing 0 to 7 (clockwise from north) and its walk animation from rot; false for a
    // heading outside [0, 2 pi).
    static bool updateDirection(tData* stmp);
    static void animate(tData* stmp, float dt);
    static void stepAttack(tData* stmp, tBrastel3GameScriptData* rules, float dt);
    static void stepWalk(tData* stmp, tBrastel3GameScriptData* rules, float dt);
};

class cBrastel3DragonScript : public cBrastel3ActorScript {
public:
    using tData = tBrastel3DragonScriptData;
    static constexpr float Z = 39.0f;
    static constexpr float HOMING_TURN = 1.2217305f;
    static constexpr float IDLE_TURN = 0.34906584f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The flight animation of the heading and the object turned by the rest of the angle.
    static void updateDirection(tData* stmp);
    static void fly(tData* stmp, tBrastel3GameScriptData* rules, float dt);
};

class cBrastel3TowerScript : public cBrastel3ActorScript {
public:
    using tData = tBrastel3TowerScriptData;
    static constexpr float BULLET_SPEED = 200.0f;
    static constexpr float FIRST_SHOT_DELAY = 0.4f;
    static constexpr float RANDOM_SECONDS = 0.00018311106f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
};

class cBrastel3CatapultScript : public cBrastel3ActorScript {
public:
    using tData = tBrastel3CatapultScriptData;
    static constexpr float TURN_SPEED = 0.349f;
    static constexpr float PROJECTILE_SPEED = 200.0f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The nearest tower no catapult has picked yet, when the capture took the catapult.
    static void chooseTarget(tData* stmp);
};

class cBrastel3GiantScriptResource : public IScriptResource {
public:
    cBrastel3GiantScriptResource() : IScriptResource(new cBrastel3GiantScript) {}
};

class cBrastel3DragonScriptResource : public IScriptResource {
public:
    cBrastel3DragonScriptResource() : IScriptResource(new cBrastel3DragonScript) {}
};

class cBrastel3TowerScriptResource : public IScriptResource {
public:
    cBrastel3TowerScriptResource() : IScriptResource(new cBrastel3TowerScript) {}
};

class cBrastel3CatapultScriptResource : public IScriptResource {
public:
    cBrastel3CatapultScriptResource() : IScriptResource(new cBrastel3CatapultScript) {}
};
