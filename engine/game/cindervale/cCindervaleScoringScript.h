#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleScoringScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

class IObject;

// A car's score: speed points flow in continuously; drift, drafting and score objects fill a
// combo that is paid once its sum has rested unchanged for timeToGetScore seconds; wall contact
// costs points and throws the gathering combo away. The score charges the nitro and the nitro
// burns it. For the local player's car it also drives the score part of the HUD. The script
// holds no state; the score objects' tables are shared by every car's scoring script.
class cCindervaleScoringScript : public cModuleScript {
public:
    using tStruct = cCindervaleScoringScriptNativeStruct::tStruct;
    static constexpr const char* STRUCT_NAME = cCindervaleScoringScriptNativeStruct::NAME;
    static constexpr float MAX_SCORE = 99999.0f;
    static constexpr int NUM_ENCOURAGE_TEXTS = 19;
    static constexpr const char* ENCOURAGE_TEXT_REFNAMES[NUM_ENCOURAGE_TEXTS] = {
        "Cool Drift",        "Stylish Spin",          "Excellent Swing",       "Drift King",  "Good Hit",
        "Wreak Havoc",       "Awesome Destruction",   "Demolition Man",        "Perfect Lap", "drafting 0",
        "drafting 1",        "drafting 2",            "drafting 3",            "Double Drift King",
        "Triple Drift King", "Double Demolition Man", "Triple Demolition Man", "Double drafting 3",
        "Triple drafting 3"};
    static constexpr const char* ENCOURAGE_TEXT_CUES[NUM_ENCOURAGE_TEXTS] = {
        "cooldrift01", "cooldrift01", "cooldrift01", "cooldrift01", "item01", "item01", "item01",
        "item01",      nullptr,       "wind01",      "wind01",      "wind01", "wind01", "cooldrift02",
        "cooldrift03", "item02",      "item03",      "wind02",      "wind03"};

    // Never called: reported, no link.
    uint32_t getBlocker(uint32_t index) override;
    uint32_t getDependent(uint32_t index) override;
    IScriptEnvironment* createEnvironment() override;
    // Loads "ini\score.ini" and joins the shared score-object tables (built by the first).
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    // Frees the file's lists; the last script frees the shared tables.
    void kill(IScriptEnvironment* environment) override;
    // "updateScore": runs the update; the parameter "f" pays any pending combo or penalty now.
    int callFunction(IScriptEnvironment* environment, const char* functionName, const char* parameters) override;

    static tStruct* dataOf(IScriptEnvironment* environment);
    // The update; answers 1.
    static int update(tStruct& data, bool force);
    // How many scoring scripts share the score-object tables.
    static uint8_t getItemTableUsers();

private:
    static void stepHud(tStruct& data, float dt, float prevScore, float prevDraft);
    static void payCombo(tStruct& data, bool force);
    static void chooseEncourageText(tStruct& data);
};

class cCindervaleScoringScriptResource : public IScriptResource {
public:
    cCindervaleScoringScriptResource() : IScriptResource(new cCindervaleScoringScript) {}
};
