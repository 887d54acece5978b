/*
 * Runs a gate that blocks a rectangle of the field until its numbered key is captured, and holds
 * the helpers it shares with the dark gate. init builds the picture variant, rectangle, key,
 * flags, sound and opening object from the gate's name and position, and hands the opening the
 * address of doOpen. A capture call tests the key and puts the opening in its start state. Once
 * doOpen is set, step clears isGateClosed and switches the picture, after which the way is free.
 * kill must cut the opening's pointer to doOpen before the block goes.
 */
#include "engine/game/brastel2/cBrastel2GateScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2GateOpeningScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_GATE_STRUCT_NAME = "cBrastel2GateScriptNativeStruct";
constexpr const char* FLAG_COLOURS[8] = {"Yellow", "Green", "Blue", "Orange", "Red", "Pink", "White", "Black"};

// Offsets (x, y) of the two flags from the gate: orientation (horizontal, vertical), row, column.
constexpr float FLAG_OFFSETS[2][3][3][2][2] = {
    {{{{-28, 12}, {43, 12}}, {{-23, 12}, {47, 12}}, {{-19, 12}, {51, 12}}},
     {{{-28, 11}, {43, 11}}, {{-23, 11}, {47, 11}}, {{-19, 11}, {51, 11}}},
     {{{-28, -11}, {43, -11}}, {{-23, -11}, {47, -11}}, {{-19, -11}, {51, -11}}}},
    {{{{10, 50}, {10, -22}}, {{15, 50}, {15, -22}}, {{20, 50}, {20, -22}}},
     {{{10, 43}, {10, -29}}, {{15, 43}, {15, -29}}, {{20, 43}, {20, -29}}},
     {{{10, 27}, {10, -45}}, {{15, 27}, {15, -45}}, {{20, 27}, {20, -45}}}},
};
constexpr float FLAG_Z_OFFSET = -0.5f;

} // namespace

// ---- shared with the dark gate ----

namespace brastel2gate {

using tActor = cBrastel2ActorScript;

// Reads at most three decimal digits after the first dot, so "gate.012" and "gate.0123" both give
// 12. A null object, a null name, no dot or no number after it gives false.
bool readGateNumber(IObject* object, uint32_t& number)
{
    number = 0;
    const char* name = object ? object->getObjectName() : nullptr;
    const char* dot = name ? std::strchr(name, '.') : nullptr;
    unsigned value = 0;
    if (!dot || std::sscanf(dot + 1, "%03u", &value) != 1)
        return false;
    number = value;
    return true;
}

namespace {

IObject* keyOfNumber(ILevel* level, uint32_t number)
{
    char name[32];
    std::snprintf(name, sizeof(name), "key.%03u", static_cast<unsigned>(number));
    return level ? level->getObjectByName(name) : nullptr;
}

} // namespace

IObject* keyInLevel(ILevel* level, IObject* gate)
{
    uint32_t number = 0;
    return readGateNumber(gate, number) ? keyOfNumber(level, number) : nullptr;
}

IObject* findKey(ILevel* level, uint32_t number, float* triggerPosition, cUvData** triggerUvData)
{
    IObject* key = keyOfNumber(level, number);
    if (!key)
        return nullptr;
    level->showObject(key);
    fadeObject(key, 1.0f);
    // Read before placeObject, so the key keeps its x and y and only its depth changes. The same x
    // and y become the point that capture is tested against.
    const glm::vec4 at = worldPositionOf(key);
    triggerPosition[0] = at.x;
    triggerPosition[1] = at.y;
    placeObject(key, at.x, at.y, KEY_Z);
    turnObject(key, 0.0f);
    *triggerUvData = attachUvData(key);
    // Eight key pictures in a row.
    setUvOffset(*triggerUvData, static_cast<float>(number) * 0.125f, 0.0f);
    return key;
}

glm::vec4* makeBoundaries(float x, float y, bool horizontal)
{
    // Half extents: a horizontal gate at (100, 200) spans x 65 to 135 and y 193 to 207.
    const float w = horizontal ? 35.0f : 7.0f;
    const float h = horizontal ? 7.0f : 35.0f;
    // The caller owns this array; killGateBody releases it with delete[]. The corners go round in
    // order, since isInTheWay takes each one and its successor as an edge.
    auto* corners = new glm::vec4[4];
    corners[0] = glm::vec4(x - w, y - h, GATE_Z, 0.0f);
    corners[1] = glm::vec4(x + w, y - h, GATE_Z, 0.0f);
    corners[2] = glm::vec4(x + w, y + h, GATE_Z, 0.0f);
    corners[3] = glm::vec4(x - w, y + h, GATE_Z, 0.0f);
    return corners;
}

int isInTheWay(const glm::vec4* boundaries, bool closed, const char* parameters)
{
    if (!closed || !boundaries)
        return -1;
    float x = 0.0f, y = 0.0f, radius = 0.0f;
    // The count of numbers read picks the test: two mean a bare point, three a circle. Null
    // parameters count as 0, fail the assertion and give -1.
    const int result = parameters ? std::sscanf(parameters, "%f, %f, %f", &x, &y, &radius) : 0;
    if (!KV_ASSERT_AS(GAME, result == 2 || result == 3, "result == 2 || result == 3"))
        return -1;
    const glm::vec4 point(x, y, GATE_Z, 0.0f);
    if (pointInPolygon(point, boundaries, 4, true))
        return 1;
    // Reached only when the centre is outside. The modulo pairs corner 3 with corner 0 to close
    // the outline. For the gate at (100, 200) and a radius of 10, a centre at (100, 215) is 8 from
    // the edge at y 207 and is blocked.
    if (result == 3)
        for (int i = 0; i < 4; ++i)
            if (pointNearSegment(boundaries[i], boundaries[(i + 1) % 4], point, radius))
                return 1;
    return -1;
}

bool isKeyCaptured(ICaptureArea* area, const float* triggerPosition)
{
    return tActor::isCapturedNow(area, triggerPosition[0], triggerPosition[1], KEY_CAPTURE_RADIUS);
}

tBrastel2GateOpeningScriptData* openingOf(IObject* flashObject)
{
    return cBrastel2GateOpeningScript::dataOf(environmentOf(tActor::scriptComponentOf(flashObject)));
}

// flashObject is set even when the new object has no opening block, so the gate still holds what
// it has to delete in kill; the result is then null.
tBrastel2GateOpeningScriptData* makeOpening(ILevel* level, IObject*& flashObject, float x, float y, bool vertical,
                                            uint8_t gateId, IObject* key, uint8_t* doOpen)
{
    flashObject = tActor::createInstance(level, OPENING_FILE, nullptr);
    tBrastel2GateOpeningScriptData* opening = openingOf(flashObject);
    if (!opening)
        return nullptr;
    opening->gatePos[0] = x;
    opening->gatePos[1] = y;
    opening->orientation = vertical ? 1 : 0;
    opening->gateId = gateId;
    opening->triggerObj = key;
    opening->state = tBrastel2GateOpeningScriptData::STATE_IDLE;
    // A raw pointer into the gate's block, valid only while that block lives; this is why killing
    // a gate runs forgetOpenFlag.
    opening->doOpenPtr = doOpen;
    return opening;
}

// The flag's address identifies the gate, so openings that belong to other gates keep their
// pointers. A null level counts as 0 openings.
void forgetOpenFlag(ILevel* level, uint8_t* doOpen)
{
    const uint32_t n = level ? level->getNScriptComponents(OPENING_SCRIPT) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (tBrastel2GateOpeningScriptData* opening =
                cBrastel2GateOpeningScript::dataOf(environmentOf(level->getScriptComponent(OPENING_SCRIPT, i))))
            if (opening->doOpenPtr == doOpen)
                opening->doOpenPtr = nullptr;
}

// Leaves the gate itself closed: it only starts the opening, and the gate opens when doOpen is set
// later. A missing opening block does not change the answer, as the capture has been reported by
// then.
bool captureKey(ILevel* level, IScriptEnvironment* gameEnvironment, IObject* flashObject, const float* triggerPosition)
{
    if (!isKeyCaptured(tActor::captureAreaOf(gameEnvironment), triggerPosition))
        return false;
    tActor::reportPosition(level, "gateKeyCapturedAtPosition", triggerPosition[0], triggerPosition[1]);
    if (tBrastel2GateOpeningScriptData* opening = openingOf(flashObject))
        opening->state = tBrastel2GateOpeningScriptData::STATE_START;
    return true;
}

} // namespace brastel2gate

// ---- the gate ----

cBrastel2GateScriptNativeStruct::cBrastel2GateScriptNativeStruct()
    : NativeStruct(BRASTEL2_GATE_STRUCT_NAME, sizeof(tBrastel2GateScriptData))
{
    using T = tBrastel2GateScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, flashObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, triggerObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, flagObjects, "IObject*[2]");
    NATIVE_STRUCT_MEMBER(T, triggerUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, flagUvData, "cUvData*[2]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, triggerPosition, "float[2]");
    NATIVE_STRUCT_MEMBER(T, flagAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint8");
    NATIVE_STRUCT_MEMBER(T, height, "uint8");
    NATIVE_STRUCT_MEMBER(T, flagActiveFrameId, "uint8[2]");
    NATIVE_STRUCT_MEMBER(T, isGateClosed, "uint8");
    NATIVE_STRUCT_MEMBER(T, isOrcGate, "uint8");
    NATIVE_STRUCT_MEMBER(T, doOpen, "uint8");
    // Fifteen floats, two uint16 and seven single bytes take 60 + 4 + 7 = 71 bytes; this byte
    // makes it 72, a multiple of 8, so the pointers that follow are aligned.
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    NATIVE_STRUCT_MEMBER(T, gateBoundaries, "Vector3*");
    NATIVE_STRUCT_MEMBER(T, openingSound, "ISoundInstance*");
    addTailPadding();
}

cBrastel2GateScript::cBrastel2GateScript() : cBrastel2ActorScript(BRASTEL2_GATE_STRUCT_NAME) {}

cBrastel2GateScript::tData* cBrastel2GateScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_GATE_STRUCT_NAME);
}

// Number 9 wraps to 1 and gives "flagGreen.kvo", or "flagGreenFlipped.kvo" in row 2.
void cBrastel2GateScript::flagFile(uint32_t number, int row, char* file, size_t size)
{
    std::snprintf(file, size, "/sets/Orc/gate_orc/flag%s%s.kvo", FLAG_COLOURS[number % 8], row >= 2 ? "Flipped" : "");
}

glm::vec4 cBrastel2GateScript::flagOffset(int orientation, int row, int column, int flag)
{
    // A gate outside the field has no entry: the nearest one serves.
    const float* offset = FLAG_OFFSETS[std::clamp(orientation, 0, 1)][std::clamp(row, 0, 2)][std::clamp(column, 0, 2)]
                                      [std::clamp(flag, 0, 1)];
    return glm::vec4(offset[0], offset[1], FLAG_Z_OFFSET, 0.0f);
}

void cBrastel2GateScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!linkToRules(stmp))
        return;
    showObject(stmp->level, stmp->object, true);
    static constexpr float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(stmp->initRotation, IDENTITY, sizeof(IDENTITY));
    const float x = stmp->initPosition[0];
    const float y = stmp->initPosition[1];
    stmp->initPosition[2] = brastel2gate::GATE_Z;
    placeObject(stmp->object, x, y, brastel2gate::GATE_Z);
    turnObject(stmp->object, 0.0f);

    const char* name = stmp->object->getObjectName();
    const bool horizontal = name && std::strstr(name, "horizontal");
    stmp->gateBoundaries = brastel2gate::makeBoundaries(x, y, horizontal);

    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    assertTexture(stmp->object);
    // Integer division splits a 1280 by 800 field into 3 by 3, with rows counting down as y grows.
    // A gate at (500, 700) gets column 1500 / 1280 = 1 and row 2 - 2100 / 800 = 0; at y 100 the
    // row is 2.
    const int column = 3 * static_cast<int>(x) / 1280;
    const int row = 2 - 3 * static_cast<int>(y) / 800;
    stmp->uvData = attachUvData(stmp->object);
    // Keeps a texture of size 0 out of the divisions. The offset moves by whole sprites: column 1
    // with a 128 wide sprite in a 512 wide texture gives 0.25.
    if (stmp->textureWidth && stmp->textureHeight)
        setUvOffset(stmp->uvData, static_cast<float>(stmp->width * column) / stmp->textureWidth,
                    static_cast<float>(row * stmp->height) / stmp->textureHeight);

    uint32_t number = 0;
    // A gate without a number looks for no key, but its number 0 still picks the flag colour and
    // the gate id below.
    if (brastel2gate::readGateNumber(stmp->object, number))
        stmp->triggerObj = brastel2gate::findKey(stmp->level, number, stmp->triggerPosition, &stmp->triggerUvData);

    stmp->isOrcGate = name && std::strstr(name, "orc") ? 1 : 0;
    if (stmp->isOrcGate) {
        for (int flag = 0; flag < 2; ++flag) {
            char file[64];
            flagFile(number, row, file, sizeof(file));
            stmp->flagObjects[flag] = createInstance(stmp->level, file, nullptr);
            if (!stmp->flagObjects[flag])
                continue;
            stmp->flagUvData[flag] = attachUvData(stmp->flagObjects[flag]);
            const glm::vec4 at = glm::vec4(x, y, brastel2gate::GATE_Z, 0.0f) + flagOffset(horizontal ? 0 : 1, row, column, flag);
            placeObject(stmp->flagObjects[flag], at.x, at.y, at.z);
        }
    }
    stmp->openingSound = createSound(stmp->isOrcGate ? "gate_orc" : "gate_green");
    stmp->isGateClosed = 1;
    stmp->flagAnimationTimer = 0.0f;
    stmp->doOpen = 0;
    if (stmp->isOrcGate)
        for (int flag = 0; flag < 2; ++flag) {
            stmp->flagActiveFrameId[flag] = static_cast<uint8_t>(kvRand() % FLAG_FRAMES);
            setUvOffset(stmp->flagUvData[flag], stmp->flagActiveFrameId[flag] * 0.125f, 0.0f);
        }
    // Has to follow the key search and the reset of doOpen, because the opening receives both the
    // key and the flag's address.
    brastel2gate::makeOpening(stmp->level, stmp->flashObject, x, y, !horizontal, static_cast<uint8_t>(number),
                              stmp->triggerObj, &stmp->doOpen);
}

void cBrastel2GateScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, {stmp->object, stmp->triggerObj, stmp->flagObjects[0], stmp->flagObjects[1]}))
        return;
    // Runs once, as isGateClosed is cleared at once. It stands before the pause test, so a gate
    // whose flag is set opens even in a paused game.
    if (stmp->isGateClosed && stmp->doOpen) {
        stmp->isGateClosed = 0;
        // The open variants lie half a texture further along v, so the row and column chosen in
        // init are kept.
        if (stmp->uvData)
            stmp->uvData->offset[1] += 0.5f;
    }
    if (game->paused || !stmp->isOrcGate)
        return;
    // Stopped time only keeps the timer from growing; the loop below then finds less than one
    // frame time and the flags hold still.
    if (!game->timeStopped)
        stmp->flagAnimationTimer += frameSeconds();
    // A long frame is caught up in several turns: 0.3 s on the timer advances both flags by two
    // frames and leaves 0.05 s.
    while (stmp->flagAnimationTimer >= FLAG_FRAME_TIME) {
        stmp->flagAnimationTimer -= FLAG_FRAME_TIME;
        for (int flag = 0; flag < 2; ++flag) {
            stmp->flagActiveFrameId[flag] = static_cast<uint8_t>((stmp->flagActiveFrameId[flag] + 1) % FLAG_FRAMES);
            setUvOffset(stmp->flagUvData[flag], stmp->flagActiveFrameId[flag] * 0.125f, 0.0f);
        }
    }
}

int cBrastel2GateScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tData* stmp = dataOf(environment);
    if (!name || !stmp)
        return 0;
    if (std::strcmp(name, "isGateInTheWay") == 0)
        return brastel2gate::isInTheWay(stmp->gateBoundaries, stmp->isGateClosed != 0, parameters);
    if (preparedForFadeIn(name, {stmp->object, stmp->triggerObj, stmp->flagObjects[0], stmp->flagObjects[1]}))
        return 1;
    if (std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    // An open gate or one without a key skips the test. The sound plays only when the key is
    // taken, yet the call answers 1 either way.
    if (stmp->isGateClosed && stmp->triggerObj &&
        brastel2gate::captureKey(stmp->level, stmp->gameScriptEnvironment, stmp->flashObject, stmp->triggerPosition))
        playOnce(stmp->openingSound);
    return 1;
}

void cBrastel2GateScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Goes first: it finds the key through the gate object's name and clears the opening's pointer
    // to doOpen while the opening object still exists.
    brastel2gate::killGateBody(stmp);
    for (int flag = 0; flag < 2; ++flag) {
        detachUvData(stmp->flagObjects[flag], stmp->flagUvData[flag]);
        deleteInstance(stmp->level, stmp->flagObjects[flag]);
    }
    deleteInstance(stmp->level, stmp->flashObject);
    releaseSound(stmp->openingSound);
}
