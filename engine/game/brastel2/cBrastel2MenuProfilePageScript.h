#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"

#include <cstdint>

// The menu page "profiles": up to six players to choose from, a new one made by typing a name
// and choosing a gender, and the selected one deleted. Four scripts, each keeping its state in
// plain named parameters of its environment.

// The page. Calls: "onShow"; "selectProfile" (field index); "onProfilesOK"; "setGender" ("0"
// sir, "1" lady); "deleteSelectedProfile"; "handleKeyEvent" ("%d, %d, %d": key, event,
// modifiers), which types the new name while the input is open.
class cBrastel2MenuProfilePageScript : public IScript {
public:
    static constexpr int32_t MAX_PROFILES = 6;
    // A name holds at most this many characters (the cursor comes on top).
    static constexpr size_t MAX_NAME_LENGTH = 10;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The character a key types, or 0 for a key that types none.
    static char characterOf(int key, bool upper);

private:
    static int onShow(IScriptEnvironment* environment);
    static int selectProfile(IScriptEnvironment* environment, int32_t index);
    static void startNameInput(IScriptEnvironment* environment, int32_t index);
    static void hideGenderChoice(IScriptEnvironment* environment);
    static int setGender(IScriptEnvironment* environment, const char* text);
    static int handleKeyEvent(IScriptEnvironment* environment, const char* text);
    static bool inputFieldConfirm(IScriptEnvironment* environment);
    static void inputFieldCanceled(IScriptEnvironment* environment, int32_t index);
    // The text parameter of a field's name ("profileName%d").
    static char* nameText(IScriptEnvironment* environment, int32_t index);
    static void setLabelPlacement(IScriptEnvironment* environment, const char* id, float alpha, const float* position);
};

// A player's field ("profile_field_%d"). Calls: "select", "unselect", "highlight",
// "unhighlight", "onMouseEnter", "handleKeyEvent".
class cBrastel2MenuProfileFieldScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The arrow beside the selected field that leads to the player's settings ("profile_details").
// Calls: "highlight", "unhighlight", "updatePositionAndColor" ("%f, %d": y, difficulty),
// "handleKeyEvent".
class cBrastel2MenuProfileDetailsButtonScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The gender tick boxes "profiles_sir" and "profiles_lady". Calls: "onMouseEnter", "enable",
// "disable", "highlight", "unhighlight", "select", "unselect".
class cBrastel2MenuGenderCheckboxScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

using cBrastel2MenuProfilePageScriptResource = tBrastel2ScriptResource<cBrastel2MenuProfilePageScript>;
using cBrastel2MenuProfileFieldScriptResource = tBrastel2ScriptResource<cBrastel2MenuProfileFieldScript>;
using cBrastel2MenuProfileDetailsButtonScriptResource = tBrastel2ScriptResource<cBrastel2MenuProfileDetailsButtonScript>;
using cBrastel2MenuGenderCheckboxScriptResource = tBrastel2ScriptResource<cBrastel2MenuGenderCheckboxScript>;
