#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>

class ILevel;
class IObject;
class IRenderTarget;
class IWindowComponent;
class cBrastelProfile;
struct cUvData;

// The environment block of a territory button of the map ("brastelTerritoryButtonScript").
struct tBrastelMenuTerritoryButtonScriptData {
    static constexpr int NUM_BRASTEL_MAP_MAGIC_POWDERS = 15;
    static constexpr uint32_t MAX_FADE_RECORDS = 4;

    IWindowComponent* view;
    IRenderTarget* mainRenderTarget;
    cBrastelProfile* profile;
    IScript::tArray fadeInNearData;
    float fadeInTimer;
    float territoryAreaMin[2];
    float territoryAreaMax[2];
    IObject* magicPowderObjects[NUM_BRASTEL_MAP_MAGIC_POWDERS];
    cUvData* magicPowderUvData[NUM_BRASTEL_MAP_MAGIC_POWDERS];
    float magicPowderFpsValues[NUM_BRASTEL_MAP_MAGIC_POWDERS];
    float magicPowderAnimationTimers[NUM_BRASTEL_MAP_MAGIC_POWDERS];
    uint8_t magicPowderActiveFrameIds[NUM_BRASTEL_MAP_MAGIC_POWDERS];
    uint8_t territoryId;
    int32_t justConquered;
    ILevel* level;
};

class cBrastelMenuTerritoryButtonScriptNativeStruct : public NativeStruct {
public:
    cBrastelMenuTerritoryButtonScriptNativeStruct();
};

// The map of the first castle game's menu: twelve territories, each a button item that knows
// its outline, may be attacked once its neighbours are conquered, shows its state (conquered
// overlay, halberd, a crown per castle) and plays the conquering animation after a win.
//
// The territory's shape and the map's layout, shared by the page and its buttons.
struct tBrastelMap {
    static constexpr int NUM_TERRITORIES = 12;
    static constexpr int MAX_OUTLINE_POINTS = 38;
    static const uint8_t OUTLINE_COUNTS[NUM_TERRITORIES];
    static const float OUTLINES[NUM_TERRITORIES][MAX_OUTLINE_POINTS][2];
    static const uint16_t CURSOR_ANCHORS[NUM_TERRITORIES][2];
    // Neighbours by key: up, down, left, right; -1 keeps the territory.
    static const int8_t NEIGHBOURS[NUM_TERRITORIES][4];

    // Whether the territory may be attacked with the current profile's conquests.
    static bool isAvailable(cBrastelProfile* profile, int territory);
    // The outline as closed-by-count points (x, y, 0, 0); answers the count (0 for no territory).
    static uint32_t outlineOf(int territory, glm::vec4* points);
    // The neighbour of a territory for an arrow key code (200, 203, 205, 208), or itself.
    static int neighbourOf(int territory, int keyCode);
};

// The map page ("brastelMapPageScript", page "map"): hands a just conquered territory to its
// button, starts the conquering animation and puts the cursor on the territory that comes next.
class cBrastelMenuMapPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The first territory not conquered (11 once 0 to 10 are).
    static int nextTerritory(cBrastelProfile* profile);
};

class cBrastelMenuTerritoryButtonScript : public IScript {
public:
    using tData = tBrastelMenuTerritoryButtonScriptData;
    static constexpr float ANIMATION_SECONDS = 1.4f;
    static constexpr float SPRITE_Z = 21.0f;

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The overlay, halberd and crowns as the profile stands.
    static void refreshMarkers(tData* stmp);
    // Available and inside the outline, for a point in normalised view coordinates.
    static bool hitTest(tData* stmp, float x, float y);
    // The cursor onto the territory's anchor; the map page points at this button's territory.
    static void alignMouseToTerritory(tData* stmp, int territory);
    static void stepSprites(tData* stmp, float dt);
    static int handleKeyEvent(tData* stmp, const char* parameters);
};

class cBrastelMenuMapPageScriptResource : public IScriptResource {
public:
    cBrastelMenuMapPageScriptResource() : IScriptResource(new cBrastelMenuMapPageScript) {}
};

class cBrastelMenuTerritoryButtonScriptResource : public IScriptResource {
public:
    cBrastelMenuTerritoryButtonScriptResource() : IScriptResource(new cBrastelMenuTerritoryButtonScript) {}
};
