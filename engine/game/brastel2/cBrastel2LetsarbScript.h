#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// A point of a replica's recorded path: where it bounced off the level edge while splitting.
struct tBreakPoint {
    float x;
    float y;
    tBreakPoint* next;
};

// The environment block of Letsarb and of its two replicas ("brastel2LetsarbScript").
struct tBrastel2LetsarbScriptData {
    static constexpr int NUM_LIGHTNINGS = 8;
    static constexpr int NUM_REPLICAS = 2;
    // The replication cycle.
    enum tReplicationState : uint8_t {
        REPLICATION_WAITING = 0,
        REPLICATION_TURNING = 1,
        REPLICATION_TREMBLING = 2,
        REPLICATION_SPLITTING = 3,
        REPLICATION_ROAMING = 4,
        REPLICATION_GATHERING = 5,
        REPLICATION_MERGING = 6,
    };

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
    float replicationTimer;
    float maxTimeBetweenReplication;
    float shootingTimer;
    float shootingTimeInterval;
    ISoundInstance* firingSound;
    ISoundInstance* replicatingSound;
    cUvData* uvData;
    float animationFps;
    float animationTimer;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    uint8_t activeFrameId;
    int8_t isMovingClockwise;
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t isReplica;
    int8_t lightningActive[NUM_LIGHTNINGS];
    IObject* lightningObject[NUM_LIGHTNINGS];
    float lightningPosX[NUM_LIGHTNINGS];
    float lightningPosY[NUM_LIGHTNINGS];
    float lightningRot[NUM_LIGHTNINGS];
    float lightningSpeed;
    float lightningRadius;
    IObject* replicaBlur;
    IObject* replicaGlow;
    cUvData* replicaGlowUvData;
    tBrastel2LetsarbScriptData* replicaData[NUM_REPLICAS];
    tBreakPoint* firstBreakPoint;
    tBreakPoint* lastBreakPoint;
    tBreakPoint* currentBreakPoint;
    float replicaGlowPos[3];
    float replicaGlowFrameTimer;
    float maxLifeTime;
    float maxDistanceToCover;
    uint8_t replicationState;
    uint8_t isTurningClockwise;
    int8_t replicaGlowFrameId;
    uint8_t deathAnimationFramesPerLine;
    uint8_t deathAnimationFramesTotal;
    uint8_t deathAnimationActiveFrameId;
    uint8_t deathAnimationWidth;
    uint8_t deathAnimationHeight;
    uint16_t deathAnimationTextureWidth;
    uint16_t deathAnimationTextureHeight;
    float deathAnimationFps;
    cUvData* deathAnimationUvData;
    IObject* deathAnimationObj;
};

class cBrastel2LetsarbScriptNativeStruct : public NativeStruct {
public:
    cBrastel2LetsarbScriptNativeStruct();
};

// Letsarb, and with the same script its two mirror images. Letsarb wanders through the field
// turning slowly, bounces off the level edge and casts a ring of eight lightnings every few
// seconds; it and its lightnings hurt the player only through the capture line. Every
// maxTimeBetweenReplication seconds it splits in three: two replicas fly out sideways, roam and
// cast with it, and after lifeTime seconds fly back and merge. A capture around Letsarb kills it
// unless a replica is out, which then dies in its place. Every death reports
// "letsarbCapturedAtPosition".
//
// The level object runs the master; the master makes the replicas at its init as further
// instances of its object, marked isReplica.
//
// Named calls: "castLightnings" (a ring when active; 1), "canCastLightnings" (1 when none of its
// lightnings flies, else 0), "handlePlayerCapture" (the capture test when active; 1).
class cBrastel2LetsarbScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2LetsarbScriptData;

    static constexpr float LETSARB_Z = 37.0f;
    static constexpr const char* LETSARB_FILE = "/characters/letsarb/letsarb";
    static constexpr const char* LETSARB_SCRIPT = "brastel2LetsarbScript";
    // Where the ring of lightnings starts, from the body's centre.
    static constexpr float LIGHTNING_OFFSET = 42.0f;
    static constexpr float GLOW_FRAME_TIME = 0.02727273f;
    static constexpr float GLOW_FRAME_WIDTH = 0.15234375f;
    static constexpr int GLOW_FRAMES = 7;
    // The split and return flights cover their distance in 0.3 s: speed = cos(t w) d w.
    static constexpr float FLIGHT_RATE = 5.2359877f;

    cBrastel2LetsarbScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    // ---- cBrastel2LetsarbScript.cpp: body, lightnings, tests ----
    void stepLetsarb(tData* stmp, tBrastel2GameScriptData* game, float dt);
    void stepLightnings(tData* stmp, tBrastel2GameScriptData* game, float dt);
    void castLightnings(tData* stmp);
    bool canCastLightnings(const tData* stmp) const;
    void hitTest(tData* stmp, const glm::vec4& point);
    void handlePlayerCapture(tData* stmp);
    static void freeBreakPoints(tData* stmp);
    // A replica that goes: a master the level still holds forgets its block (the editor deletes
    // a replica alone; the master is found among the level's scripts, as it may be gone).
    static void leaveMaster(tData* replica);
    // The game lists the level's capturable scripts when it starts; a level reset starts it
    // before Letsarb, whose kill and init then delete and make replicas. While the game holds
    // a list, the master has it made again after each.
    static void relistCapturables(const tData* master);

    // ---- cBrastel2LetsarbScriptReplication.cpp: the replication cycle ----
    // The master's cycle (its states in replicationState).
    void stepReplication(tData* stmp, float dt);
    // A replica's speed on its split and return flights, and its age.
    void stepReplicaSpeed(tData* stmp, float dt);
    // Turns the master toward the heading 0 at factor times its turning rate; true once there.
    bool turnToZero(tData* stmp, float factor, float dt);
    // The master's orange tint, 0 (none) to 1.
    void setTint(tData* stmp, float level);
    // The glow and blur of a replica following its path behind it.
    void stepTrail(tData* master, tData* replica, float dt);
    void stepGlowFrames(tData* stmp);
    static void setGlowSize(IObject* glow, float size);
    static IScriptComponent* replicaComponent(const tData* replica);
};

class cBrastel2LetsarbScriptResource : public IScriptResource {
public:
    cBrastel2LetsarbScriptResource() : IScriptResource(new cBrastel2LetsarbScript) {}
};
