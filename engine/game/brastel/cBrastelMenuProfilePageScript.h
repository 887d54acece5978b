#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstddef>
#include <cstdint>

// The player-profile screens of the first castle game's menu: the profile page with its seven
// name fields (choose a profile, type the name of a new one, pick Sir or Lady), its fields and
// gender check boxes, the delete confirmation, and the profile-settings page with the chosen
// profile's name, title and progress per difficulty.

// The page "profiles". Choosing mode (profileState 0) or typing mode (1) on the free field.
class cBrastelMenuProfilePageScript : public IScript {
public:
    static constexpr int MAX_PROFILES = 7;
    // A name holds at most 10 characters; the typed text adds the cursor.
    static constexpr size_t MAX_TYPED_LENGTH = 11;
    static constexpr float CURSOR_PERIOD = 1.2f;
    static constexpr float KEY_DELAY = 0.5f;
    static constexpr float KEY_REPEAT = 0.05f;

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The character a key code types, or 0 for a key that types none.
    static char characterOf(int keyCode, bool shift);

private:
    void onShow(IScriptEnvironment* environment);
    int selectProfile(IScriptEnvironment* environment, int field);
    void selectField(IScriptEnvironment* environment, int field, bool select);
    void startTyping(IScriptEnvironment* environment, int field);
    void endTyping(IScriptEnvironment* environment, int field, bool placeLabel);
    bool confirmName(IScriptEnvironment* environment);
    void cancelTyping(IScriptEnvironment* environment, int newSelection);
    int setGender(IScriptEnvironment* environment, const char* parameters);
    int handleKeyEvent(IScriptEnvironment* environment, const char* parameters);
    void collectCheckboxes(IScriptEnvironment* environment);
};

// A name field "profile_field_%d": its looks by the v offset (0 normal, 0.25 highlighted,
// 0.5 selected); only the existing profiles and the first free field take the hover.
class cBrastelMenuProfileFieldScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The Sir and Lady check boxes: they take the hover only while enabled.
class cBrastelMenuGenderCheckboxScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The delete confirmation: "deleteProfile" deletes the profile page's selection.
class cBrastelMenuMsgBoxDeleteProfileScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The page "profile_settings": name, title and progress per difficulty of the current profile.
class cBrastelMenuProfileSettingsPageScript : public IScript {
public:
    static constexpr const char* DIFFICULTY_OBJECTS[4] = {
        "profileSettings_difficultyEasy", "profileSettings_difficultyNormal", "profileSettings_difficultyHard",
        "profileSettings_difficultyImpossible"};

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

class cBrastelMenuProfilePageScriptResource : public IScriptResource {
public:
    cBrastelMenuProfilePageScriptResource() : IScriptResource(new cBrastelMenuProfilePageScript) {}
};
class cBrastelMenuProfileFieldScriptResource : public IScriptResource {
public:
    cBrastelMenuProfileFieldScriptResource() : IScriptResource(new cBrastelMenuProfileFieldScript) {}
};
class cBrastelMenuGenderCheckboxScriptResource : public IScriptResource {
public:
    cBrastelMenuGenderCheckboxScriptResource() : IScriptResource(new cBrastelMenuGenderCheckboxScript) {}
};
class cBrastelMenuMsgBoxDeleteProfileScriptResource : public IScriptResource {
public:
    cBrastelMenuMsgBoxDeleteProfileScriptResource() : IScriptResource(new cBrastelMenuMsgBoxDeleteProfileScript) {}
};
class cBrastelMenuProfileSettingsPageScriptResource : public IScriptResource {
public:
    cBrastelMenuProfileSettingsPageScriptResource() : IScriptResource(new cBrastelMenuProfileSettingsPageScript) {}
};
