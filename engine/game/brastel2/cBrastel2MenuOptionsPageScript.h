#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IBrastel2Profile;
class cBrastel2;

// The environment block of the options page ("brastel2MenuOptionsPageScript").
struct tBrastel2MenuOptionsPageData {
    static constexpr int NUM_ARROW_IDS = 6;
    static constexpr int NUM_HAMSTERS = 3;

    ILevel* level;
    IBrastel2Profile* profile;
    IScriptComponent* achievementScriptComponent;
    cBrastel2* brastel2;
    IObject* arrowObjects[NUM_ARROW_IDS];
    cUvData* arrowUvData[NUM_ARROW_IDS];
    float arrowFlashTimer[NUM_ARROW_IDS];
    IObject* avatarGlow;
    IObject* lockObject;
    uint8_t numAvatars;
    uint8_t avatarId;
    bool hamstersHidden[NUM_HAMSTERS];
    char padding[3];
    uint32_t musicVol;
    uint32_t soundVol;
};

// The environment block of one hamster ("brastel2MenuOptionsHamsterScript").
struct tBrastel2MenuOptionsHamsterData {
    ILevel* level;
    IObject* object;
    void* optionsData;
    float timer;
    float position[3];
    float translation[3];
    uint8_t state;
    uint8_t hamsterId;
    bool isMouseOver;
    bool buttonWasPressed;
};

class cBrastel2MenuOptionsPageScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuOptionsPageScriptNativeStruct();
};

class cBrastel2MenuOptionsHamsterScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuOptionsHamsterScriptNativeStruct();
};

// The options page ("options"): music and sound volume, the player's avatar and the full-screen
// mode, each saved in the profile at once; the window mode changes on
// "applyAndSaveOptionsChanges". Three hamsters hit before they duck report "setHooligan" to the
// achievement script and unlock the fifth avatar.
class cBrastel2MenuOptionsPageScript : public IScript {
public:
    using tData = tBrastel2MenuOptionsPageData;
    enum tArrowId { MUSIC_DOWN, MUSIC_UP, SOUND_DOWN, SOUND_UP, AVATAR_PREVIOUS, AVATAR_NEXT };
    static constexpr float ARROW_FLASH_U = 0.01953125f;
    static constexpr float ARROW_FLASH_SECONDS = 0.2f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // Whether the avatar may be chosen: avatars 3 and 4 wait for achievements 14 and 15.
    static bool isAvatarFree(IBrastel2Profile* profile, uint8_t avatar);

private:
    static void onShow(tData* stmp);
    static void changeAvatar(tData* stmp, int offset);
    static void modifyVolume(tData* stmp, const char* step, bool music);
    static int handleKey(tData* stmp, const char* parameters, tArrowId left);
};

// A hamster of the options page ("menu_hamster0" to "menu_hamster2"): hidden, rising, up and
// ducking in turn; a click while it is up or rising sends it down and counts it as hit once it is
// back in its hole.
class cBrastel2MenuOptionsHamsterScript : public IScript {
public:
    using tData = tBrastel2MenuOptionsHamsterData;
    enum tState : uint8_t { HIDDEN, RISING, UP, DUCKING };
    static constexpr float RISE_SECONDS = 0.4f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // How far up the hamster stands after t seconds of rising: 0 at 0, overshooting to 1.06 at
    // 0.3 and settling at 1 at 0.4.
    static float riseCurve(float t);

private:
    static void enterState(tData* stmp, uint8_t state);
    static void placeAt(tData* stmp, float f);
};

// The full-screen check box ("fullscreenOnOff"): a highlighted frame and the check mark
// ("fullscreen_marked").
class cBrastel2MenuFullScreenButtonScript : public IScript {
public:
    static constexpr float SELECTED_U = 0.01953125f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

using cBrastel2MenuOptionsPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuOptionsPageScript>;
using cBrastel2MenuOptionsHamsterScriptResource = tBrastel2ScriptResource<cBrastel2MenuOptionsHamsterScript>;
using cBrastel2MenuFullScreenButtonScriptResource = tBrastel2ScriptResource<cBrastel2MenuFullScreenButtonScript>;
