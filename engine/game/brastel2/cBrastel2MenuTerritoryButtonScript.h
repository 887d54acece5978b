#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>

class IBrastel2Profile;
class IObject;
class IRenderTarget;
class IWindowComponent;
class cGraph;

// The environment block of a territory button ("brastel2MenuTerritoryButtonScript").
struct tBrastel2MenuTerritoryButtonData {
    static constexpr int NUM_MAGIC_POWDERS = 15;

    ILevel* level;
    IWindowComponent* view;
    IRenderTarget* mainRenderTarget;
    IBrastel2Profile* profile;
    IScript::tArray fadeInRenderComponents;
    float fadeInTimer;
    float territoryAreaMin[2];
    float territoryAreaMax[2];
    glm::vec4* territoryBoundaryPoints;
    uint32_t nTerritoryBoundaryPoint;
    IObject* magicPowderObjects[NUM_MAGIC_POWDERS];
    cUvData* magicPowderUvData[NUM_MAGIC_POWDERS];
    float magicPowderFpsValues[NUM_MAGIC_POWDERS];
    float magicPowderAnimationTimers[NUM_MAGIC_POWDERS];
    uint8_t magicPowderActiveFrameIds[NUM_MAGIC_POWDERS];
    uint8_t territoryId;
    void* mapData;
    IObject* glowObject;
    float glowTimer;
    bool justConquered;
    uint8_t showConqueringAnimation;
    char padding[2];
};

class cBrastel2MenuTerritoryButtonScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuTerritoryButtonScriptNativeStruct();
};

// One territory on the map ("territory%d", 0 to 16 and 254 for the tutorial): its outline from
// the menu level's graph "graph.%04d", whether the campaign has unlocked it, its conquered look
// with one crown per castle won perfectly, the walk from territory to territory with the keys, the
// glow under the cursor and the reveal of a territory just conquered. Calls:
// "isTerritoryUnlocked" (territory), "alignMouseToTerritory" (territory), "handleKeyEvent" ("%d,
// %d": key, event), "onMouseClick" and "onMouseEnter" ("%f, %f": cursor), "onShow".
class cBrastel2MenuTerritoryButtonScript : public IScript {
public:
    using tData = tBrastel2MenuTerritoryButtonData;
    static constexpr float REVEAL_SECONDS = 1.4f;
    enum tDirection { UP, DOWN, LEFT, RIGHT };

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The campaign's rule: which territories must be won (at the profile's difficulty) first.
    static bool isTerritoryUnlocked(IBrastel2Profile* profile, uint8_t territoryId);
    // The territory a move leads to; the same territory where the move stays.
    static uint8_t neighbourOf(uint8_t territoryId, tDirection direction);
    // Where the cursor goes for a territory, in pixels of the 1280 x 800 picture from its top
    // left corner; false for an unknown territory.
    static bool anchorOf(uint8_t territoryId, float& x, float& y);
    // Reads a closed outline: from the first node along the only link of each node back to the
    // first. False (nothing written past maxPoints) when a node has other than one link, the walk
    // visits other than every node once, or the outline does not fit.
    static bool readOutline(cGraph* graph, glm::vec4* points, uint32_t maxPoints, uint32_t& count);

private:
    static void readTerritoryOutline(tData* stmp);
    static void onShow(tData* stmp);
    static bool hits(tData* stmp, const char* parameters);
    static void alignMouseToTerritory(tData* stmp, uint8_t territoryId);
    static int handleKeyEvent(tData* stmp, const char* parameters);
    static void stepReveal(tData* stmp, float dt);
    static void stepMagicPowder(tData* stmp, float dt);
    static void stepGlow(tData* stmp, float dt);
    static IObject* territoryObject(tData* stmp, const char* prefix, int index);
    static void setFlashBit(tData* stmp, bool set);
};

using cBrastel2MenuTerritoryButtonScriptResource = tBrastel2ScriptResource<cBrastel2MenuTerritoryButtonScript>;
