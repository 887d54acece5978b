#pragma once

#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// The result table after a race: up to five lines revealed one by one, each car's score
// turned into seconds off its time (the score buys time), the time bonus added, the table
// sorted again and the winner named; then CONTINUE or RESTART. After a tutorial race, a short
// congratulation instead. It draws nothing itself: it writes the HUD block's texts, colours
// and pulse timers, and shows the HUD scene's groups.
class cCindervaleSummaryScreenScript : public IScript {
public:
    using tBlock = cCindervaleSummaryScreenScriptNativeStruct::tStruct;
    static constexpr int NUM_LINES = 5;
    static constexpr int MAX_ENTRIES = 8;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tBlock* blockOf(IScriptEnvironment* environment);
    static void sortEntriesByTime(tBlock* block);
    // Line 0 to 4 of the table, or 5: the winner line.
    static void showLine(tBlock* block, int32_t index);
    static void clearSummaryLines(tBlock* block);
    // Whether the pointer may pick a button this frame: it moved, or the left button was pressed
    // (the award screen asks too: it reads the same input).
    static bool pointerActs(tBlock* block);

private:
    static void stepRaceSummary(tBlock* block);
    static void stepTutorialSummary(tBlock* block);
    static void calculateButtonBoundingBoxes(tBlock* block);
    static void countScores(tBlock* block, float dt);
    static void handleKeys(tBlock* block);
    static void skipCounting(tBlock* block);
    static void setAfterSummary(tBlock* block);
    static void openRestartQuestion(tBlock* block);
};

class cCindervaleSummaryScreenScriptResource : public IScriptResource {
public:
    cCindervaleSummaryScreenScriptResource() : IScriptResource(new cCindervaleSummaryScreenScript) {}
};
