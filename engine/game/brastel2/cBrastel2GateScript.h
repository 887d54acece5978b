#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;
struct tBrastel2GateOpeningScriptData;

// The environment block of a green or orc gate ("brastel2GateScript").
struct tBrastel2GateScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* flashObject;
    IObject* triggerObj;
    IObject* flagObjects[2];
    cUvData* triggerUvData;
    cUvData* uvData;
    cUvData* flagUvData[2];
    float initPosition[3];
    float initRotation[9];
    float triggerPosition[2];
    float flagAnimationTimer;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint8_t width;
    uint8_t height;
    uint8_t flagActiveFrameId[2];
    uint8_t isGateClosed;
    uint8_t isOrcGate;
    uint8_t doOpen;
    char padding[1];
    glm::vec4* gateBoundaries;
    ISoundInstance* openingSound;
};

class cBrastel2GateScriptNativeStruct : public NativeStruct {
public:
    cBrastel2GateScriptNativeStruct();
};

// What the gate and the dark gate share: the gate's number and key ("key.%03u"), the rectangle
// that blocks the way, the hand-over to the gate-opening object, the key's capture and the
// "isGateInTheWay" answer. The blocks differ, so these take the block as it is.
namespace brastel2gate {

constexpr float GATE_Z = 87.0f;
constexpr float KEY_Z = 71.0f;
// A key within this distance of the captured polygon's edge is taken.
constexpr float KEY_CAPTURE_RADIUS = 2.0f;
constexpr const char* OPENING_FILE = "/Common/key/gate_open";
constexpr const char* OPENING_SCRIPT = "brastel2GateOpeningScript";

// The number after the object name's first "." ("%03u"); false (number 0) without one.
bool readGateNumber(IObject* object, uint32_t& number);
// The key of the number: shown, opaque, at (its x, y, 71) unturned, with its picture among eight.
IObject* findKey(ILevel* level, uint32_t number, float* triggerPosition, cUvData** triggerUvData);
// The rectangle of a horizontal (70 x 14) or vertical (14 x 70) gate at the position.
glm::vec4* makeBoundaries(float x, float y, bool horizontal);
// 1 when the closed gate blocks the point of "%f, %f" or the circle of "%f, %f, %f", else -1.
int isInTheWay(const glm::vec4* boundaries, bool closed, const char* parameters);
// Whether the newest captured polygon takes the key: inside, or within 2 units of an edge.
bool isKeyCaptured(ICaptureArea* area, const float* triggerPosition);
// Makes the gate-opening object and fills its block; answers it.
tBrastel2GateOpeningScriptData* makeOpening(ILevel* level, IObject*& flashObject, float x, float y, bool vertical,
                                            uint8_t gateId, IObject* key, uint8_t* doOpen);
// The opening object's block, or NULL.
tBrastel2GateOpeningScriptData* openingOf(IObject* flashObject);
// The key captured: reported, and the opening started. False when nothing happened.
bool captureKey(ILevel* level, IScriptEnvironment* gameEnvironment, IObject* flashObject, const float* triggerPosition);

// The level's key of the gate's number while the level still holds it, else NULL.
IObject* keyInLevel(ILevel* level, IObject* gate);

// The openings the level still holds that would set the open flag through doOpen forget it.
void forgetOpenFlag(ILevel* level, uint8_t* doOpen);

// Kill of a gate: its frame record and rectangle go. The key's picture record goes too, and a
// key still in the level (the editor deletes a gate alone) must not keep drawing with it; the
// key may be gone already (a level deletes its instances in turn), so the pointer kept is not
// touched: the key is looked up again by the gate's number. For the same reason the opening,
// which a dark gate leaves in the level and which may be playing, is found among the level's
// scripts: it must not set the flag in the block that goes with the gate.
template <class T> void killGateBody(T* stmp)
{
    detachUvData(stmp->object, stmp->uvData);
    detachUvData(keyInLevel(stmp->level, stmp->object), stmp->triggerUvData);
    forgetOpenFlag(stmp->level, &stmp->doOpen);
    stmp->triggerObj = nullptr;
    delete[] stmp->gateBoundaries;
    stmp->gateBoundaries = nullptr;
}

} // namespace brastel2gate

// A green or orc gate: it blocks the player's path and capture lines, zombies and graves until
// the player captures its key. Its picture is one of nine variants by where it stands on the
// field; an orc gate carries two waving flags. When the key is captured the gate-opening object
// plays its scene and sets the gate open; the picture switches to the open variant.
//
// Named calls: "prepareForFadeIn" (invisible; 1), "handlePlayerCapture" (the key test; 1),
// "isGateInTheWay" (1 blocked, -1 free).
class cBrastel2GateScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2GateScriptData;

    static constexpr float FLAG_FRAME_TIME = 0.125f;
    static constexpr uint8_t FLAG_FRAMES = 5;

    cBrastel2GateScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The flag file of an orc gate: its colour by number, "Flipped" in row 2.
    static void flagFile(uint32_t number, int row, char* file, size_t size);
    // The offset of flag 0 or 1 from the gate, by orientation (0 horizontal, 1 vertical), row
    // and column.
    static glm::vec4 flagOffset(int orientation, int row, int column, int flag);
};

class cBrastel2GateScriptResource : public IScriptResource {
public:
    cBrastel2GateScriptResource() : IScriptResource(new cBrastel2GateScript) {}
};
