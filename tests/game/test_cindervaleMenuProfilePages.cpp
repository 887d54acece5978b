// The racing menu's pages behind the options on the sample content, driven by keys: profiles
// created in a text field, loaded and deleted (with the profile file after each step), control
// keys rebound with their conflicts, the video settings kept in the profile and applied when the
// game starts again, the volumes and music list of the audio page, and the achievements list.
// The boxes say their texts as the sample's language file gives them.

#include "cindervaleMenuFixture.h"
#include "cindervaleEffectTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/sound/ISound.h"
#include "engine/kernel/cKernel.h"
#include "engine/base/cTransform.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cindervaleMenuTests {

constexpr uint16_t KEY_A = 30, KEY_B = 48, KEY_C = 46, KEY_D = 32, KEY_F = 33, KEY_X = 45, BACKSPACE = 14, SPACE = 57,
                   COMMA = 51, JOY_X = 300, JOY_BUTTON = 400;

class CindervaleMenuPages : public CindervaleMenu {
protected:
    // From the main menu to the options and down to one of the pages behind them.
    void openFromOptions(const char* pointId, const char* pageName)
    {
        startOnMainMenu();
        openFromMainMenu(pointId, pageName);
    }
    void openFromMainMenu(const char* pointId, const char* pageName)
    {
        ASSERT_EQ(page(), "MainMenu");
        for (int i = 0; i < 3; ++i)
            key(DOWN);
        ASSERT_EQ(point(), "main_options");
        key(ENTER);
        ASSERT_EQ(page(), "Options");
        for (int i = 0; i < 8 && point() != pointId; ++i)
            key(DOWN);
        ASSERT_EQ(point(), pointId);
        key(ENTER);
        ASSERT_EQ(page(), pageName) << engine.log.all();
    }
    void moveTo(const char* pointId)
    {
        for (int i = 0; i < 16 && point() != pointId; ++i)
            key(DOWN);
        ASSERT_EQ(point(), pointId);
    }
    void type(std::initializer_list<uint16_t> codes)
    {
        for (uint16_t code : codes)
            key(code);
    }
    std::vector<uint8_t> profileFile()
    {
        std::ifstream in(engine.folder.path + "/profiles.dat", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static int32_t activeIn(const std::vector<uint8_t>& bytes)
    {
        int32_t active = -1;
        std::memcpy(&active, bytes.data() + 4, sizeof(active));
        return active;
    }
    static const uint8_t* recordIn(const std::vector<uint8_t>& bytes, int slot)
    {
        return bytes.data() + cCindervaleProfile::HEADER_SIZE + cCindervaleProfile::RECORD_SIZE * slot;
    }
    static std::string nameIn(const std::vector<uint8_t>& bytes, int slot)
    {
        const char* name = reinterpret_cast<const char*>(recordIn(bytes, slot) + offsetof(cCindervaleProfile::tProfile, name));
        return std::string(name, strnlen(name, MAX_CINDERVALE_PROFILENAME_LENGTH + 1));
    }
    static uint16_t controlKeyIn(const std::vector<uint8_t>& bytes, int slot, int control)
    {
        uint16_t code = 0;
        std::memcpy(&code, recordIn(bytes, slot) + offsetof(cCindervaleProfile::tProfile, controlKeys) + 2 * control, 2);
        return code;
    }
    // Selects the slot with Enter on its row, then the operation's point.
    void onSlot(int slot, const char* operation)
    {
        key(LEFT);
        const std::string row = "slot" + std::to_string(slot);
        for (int i = 0; i < 6 && point() != row; ++i)
            key(DOWN);
        ASSERT_EQ(point(), row);
        key(ENTER);
        ASSERT_EQ(menu->selectedProfileID, static_cast<uint32_t>(slot));
        ASSERT_EQ(point(), "load");
        moveTo(operation);
    }
    // Creates a profile in the slot by typing its name; the box's "OK" leads to the main menu,
    // and from there back to the profile page.
    void create(int slot, std::initializer_list<uint16_t> name)
    {
        onSlot(slot, "create");
        key(ENTER);
        ASSERT_NE(script->getActiveInputField(), nullptr);
        type(name);
        key(ENTER);
        ASSERT_EQ(page(), "MessageBox2");
        key(ENTER);
        ASSERT_EQ(page(), "MainMenu");
        openFromMainMenu("opt_profile", "Profile");
    }
    // The notice box's "OK": back to the page that opened it.
    void dismiss(const char* backTo)
    {
        ASSERT_EQ(page(), "MessageBox2");
        key(ENTER);
        ASSERT_EQ(page(), backTo);
    }
    // "yes" of the question box.
    void answerYes(const char* backTo)
    {
        ASSERT_EQ(page(), "AreYouSureBox");
        key(LEFT);
        ASSERT_EQ(point(), "yes");
        key(ENTER);
        ASSERT_EQ(page(), backTo);
    }
    std::string label(const char* name)
    {
        const tCindervaleMenuLabel* found = script->getActivePage()->findLabel(name);
        return found ? found->value : std::string("<none>");
    }
    // What a label of the active page shows now.
    std::string shown(const char* name)
    {
        const tCindervaleMenuLabel* found = script->getActivePage()->findLabel(name);
        return found ? found->currentText : std::string("<none>");
    }
    cCindervaleProfile* profile() { return menu->profile; }
};

// The restarts the video page asks for, counted in place of running the program again.
int videoRestarts = 0;
// Whether any of them asked for a switch to be set.
bool videoRestartSwitched = false;

bool countVideoRestart(const char* switchToSet)
{
    ++videoRestarts;
    videoRestartSwitched |= switchToSet != nullptr;
    return true;
}

class CindervaleVideoPage : public CindervaleMenuPages {
protected:
    void SetUp() override
    {
        CindervaleMenuPages::SetUp();
        keptRestart = cCindervaleMenuScript::restartProgram;
        cCindervaleMenuScript::restartProgram = countVideoRestart;
        videoRestarts = 0;
        videoRestartSwitched = false;
    }
    void TearDown() override
    {
        cCindervaleMenuScript::restartProgram = keptRestart;
        CindervaleMenuPages::TearDown();
    }
    // The seven video bytes of the profile file (its header's bytes 8 to 14).
    std::vector<uint8_t> videoBytesIn(const std::vector<uint8_t>& bytes)
    {
        return std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 15);
    }
    std::vector<int32_t> videoMembers()
    {
        return {menu->videoResolution, menu->videoMotionBlur, menu->videoDOF, menu->videoShadowDetail,
                menu->videoReflectionDetail, menu->videoParticleDetail, menu->videoDrawDistance};
    }

    cCindervaleMenuScript::tRestart keptRestart = nullptr;
};

TEST_F(CindervaleVideoPage, SettingsChangedOnThePageAreKeptInTheProfileAndTakeEffectWhenTheGameStartsAgain)
{
    openFromOptions("opt_video", "Video");
    // A fresh profile's settings, each with its text.
    EXPECT_EQ(videoMembers(), (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 2}));
    const std::vector<uint8_t> before = profileFile();
    engine.run(1);
    EXPECT_EQ(shown("video_01"), "1024 x 576");
    EXPECT_EQ(shown("video_07"), "FAR");

    // The resolutions one after the other, then the keys of each row: the switches go round, the
    // others stop at their ends.
    static const char* const RESOLUTIONS[] = {"800 x 450",   "1024 x 576",  "1280 x 720", "1280 x 720",
                                              "1366 x 768",  "1680 x 1050", "1920 x 1080"};
    key(LEFT);
    for (int n = 0; n < 7; ++n) {
        EXPECT_EQ(menu->videoResolution, n);
        EXPECT_EQ(shown("video_01"), RESOLUTIONS[n]) << n;
        key(RIGHT);
    }
    EXPECT_EQ(menu->videoResolution, 6);
    const struct {
        const char* point;
        std::vector<uint16_t> keys;
        const char* label;
        const char* text;
    } rows[] = {
        {"resolution", std::vector<uint16_t>(7, LEFT), "video_01", "800 x 450"},
        {"motionBlur", {RIGHT}, "video_02", "OFF"},
        {"depthOfField", {LEFT, LEFT, RIGHT}, "video_03", "OFF"},
        {"shadows", {LEFT, LEFT, LEFT}, "video_04", "OFF"},
        {"reflections", {LEFT}, "video_05", "LOW"},
        {"particles", {RIGHT}, "video_06", "HIGH"},
        {"drawDistance", {LEFT}, "video_07", "MEDIUM"},
    };
    for (const auto& row : rows) {
        moveTo(row.point);
        for (uint16_t code : row.keys)
            key(code);
        EXPECT_EQ(shown(row.label), row.text) << row.point;
    }
    const std::vector<int32_t> chosen{0, 0, 0, 0, 1, 2, 1};
    EXPECT_EQ(videoMembers(), chosen);
    // Nothing is stored before the page is left.
    EXPECT_EQ(videoBytesIn(profileFile()), videoBytesIn(before));

    // BACK stores them and asks to start again; the box's OK brings the options and the start.
    moveTo("back");
    key(ENTER);
    ASSERT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, "RESTART THE GAME");
    EXPECT_STREQ(menu->messageBoxLine1, "FOR THE CHANGES TO TAKE EFFECT!");
    EXPECT_EQ(videoBytesIn(profileFile()), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 1}));
    EXPECT_EQ(videoRestarts, 0);
    key(ENTER);
    EXPECT_EQ(page(), "Options");
    EXPECT_EQ(videoRestarts, 1);
    // The game starts again as it was started.
    EXPECT_FALSE(videoRestartSwitched);
    std::vector<uint8_t> bytes = profileFile();
    EXPECT_EQ(recordIn(bytes, 0)[offsetof(cCindervaleProfile::tProfile, optionsChangedRestart)], 1);

    // The game again, as the program runs it again, at the profile's resolution and shadows (the
    // test's small window and shadow passes taken out of its options).
    engine.game.reset();
    std::string options = engine.folder.read("ini/options.ini");
    for (const std::string& cut : {std::string(cCindervaleEngine::SMALL_WINDOW), std::string("shadow = 2\n")}) {
        const size_t at = options.find(cut);
        ASSERT_NE(at, std::string::npos) << cut;
        options.erase(at, cut.size());
    }
    engine.folder.write("ini/options.ini", options);
    start();
    EXPECT_EQ(game->width, 800);
    EXPECT_EQ(game->height, 450);
    auto* applied = kernelSingleton<cOptions>(ClassID::OPTIONS);
    EXPECT_EQ(applied->getMotionBlur(), 0);
    EXPECT_EQ(applied->getDepthOfField(), 0);
    EXPECT_EQ(applied->getShadow(), 0);
    EXPECT_EQ(game->sunCamera, nullptr);
    EXPECT_EQ(applied->getRealReflection(), 2);
    EXPECT_EQ(applied->getParticles(), 1);
    EXPECT_FLOAT_EQ(applied->getLodModifier(), 1.5f);
    // It opens on the options, once: the pending start is taken from the file.
    ASSERT_TRUE(runUntil([&] { return idle() && page() == "Options"; })) << engine.log.all();
    bytes = profileFile();
    EXPECT_EQ(recordIn(bytes, 0)[offsetof(cCindervaleProfile::tProfile, optionsChangedRestart)], 0);
    EXPECT_EQ(videoBytesIn(bytes), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 1}));
    moveTo("opt_video");
    key(ENTER);
    ASSERT_EQ(page(), "Video");
    EXPECT_EQ(videoMembers(), chosen);
    EXPECT_EQ(shown("video_05"), "LOW");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleVideoPage, LeavingWithTheSettingsAsStoredAsksNothing)
{
    openFromOptions("opt_video", "Video");
    const std::vector<uint8_t> before = profileFile();
    // Changed and changed back, left from a row with Escape, then untouched with BACK.
    key(RIGHT);
    key(LEFT);
    key(ESC);
    EXPECT_EQ(page(), "Options");
    moveTo("opt_video");
    key(ENTER);
    ASSERT_EQ(page(), "Video");
    moveTo("back");
    key(ENTER);
    EXPECT_EQ(page(), "Options");
    EXPECT_EQ(profileFile(), before);
    EXPECT_EQ(videoRestarts, 0);
    EXPECT_FALSE(script->isRestartPending());
}

TEST_F(CindervaleMenuPages, AProfileIsCreatedByTypingItsNameThenLoadedAndDeleted)
{
    openFromOptions("opt_profile", "Profile");
    EXPECT_STREQ(menu->profile1Name, "(EMPTY)");
    // Without a named profile the page cannot be left.
    key(ESC);
    EXPECT_EQ(page(), "Profile");
    EXPECT_EQ(nameIn(profileFile(), 1), "");

    // A, B, D, a space and a comma (not taken), an F taken back with Backspace.
    create(1, {KEY_A, KEY_B, KEY_D, SPACE, COMMA, KEY_F, BACKSPACE});
    EXPECT_EQ(script->getActiveInputField(), nullptr);
    std::vector<uint8_t> bytes = profileFile();
    ASSERT_EQ(bytes.size(), cCindervaleProfile::FILE_SIZE);
    EXPECT_EQ(nameIn(bytes, 1), "ABD");
    EXPECT_EQ(activeIn(bytes), 1);
    EXPECT_EQ(nameIn(bytes, 0), "");
    EXPECT_STREQ(menu->messageBoxLine0, "NEW PROFILE CREATED:");
    EXPECT_STREQ(menu->messageBoxLine1, "ABD");
    EXPECT_EQ(menu->audioSoundVol, 100);

    // A second profile becomes the active one; loading the first brings it back.
    create(3, {KEY_X});
    EXPECT_EQ(activeIn(profileFile()), 3);
    onSlot(1, "load");
    key(ENTER);
    bytes = profileFile();
    EXPECT_EQ(activeIn(bytes), 1);
    EXPECT_EQ(nameIn(bytes, 1), "ABD");
    EXPECT_EQ(nameIn(bytes, 3), "X");
    EXPECT_STREQ(menu->messageBoxLine0, "PROFILE LOADED:");
    EXPECT_STREQ(menu->messageBoxLine1, "ABD");
    dismiss("MainMenu");
    openFromMainMenu("opt_profile", "Profile");

    // The question first; "no" keeps the profile, "yes" deletes it.
    onSlot(1, "delete");
    key(ENTER);
    ASSERT_EQ(page(), "AreYouSureBox");
    EXPECT_STREQ(menu->areYouSureBoxMessage, "DELETE THIS PROFILE?");
    key(ENTER);
    ASSERT_EQ(page(), "Profile");
    EXPECT_EQ(nameIn(profileFile(), 1), "ABD");
    key(ENTER);
    answerYes("Profile");
    bytes = profileFile();
    EXPECT_EQ(nameIn(bytes, 1), "");
    EXPECT_EQ(nameIn(bytes, 3), "X");
    EXPECT_EQ(activeIn(bytes), 0);
    EXPECT_STREQ(menu->profile1Name, "(EMPTY)");
    EXPECT_STREQ(menu->profile3Name, "X - 0%");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenuPages, SlotOperationsThatDoNotFitTheSlotAreRefused)
{
    openFromOptions("opt_profile", "Profile");
    onSlot(2, "load");
    key(ENTER);
    EXPECT_STREQ(menu->messageBoxLine0, "THIS IS AN EMPTY PROFILE!");
    EXPECT_STREQ(menu->messageBoxLine1, "");
    dismiss("Profile");

    // Deleting an empty slot: the box alone, without the question or the action's sound.
    onSlot(2, "delete");
    {
        cindervaletest::cCueSound cues;
        ISound* kept = static_cast<ISound*>(gKernel->instance(ClassID::SOUND));
        gKernel->instance(ClassID::SOUND) = &cues;
        key(ENTER);
        gKernel->instance(ClassID::SOUND) = kept;
        EXPECT_EQ(page(), "MessageBox2");
        EXPECT_STREQ(menu->messageBoxLine0, "THIS IS AN EMPTY PROFILE!");
        EXPECT_EQ(std::count(cues.played.begin(), cues.played.end(), "menu_select"), 0);
        EXPECT_EQ(std::count(cues.played.begin(), cues.played.end(), "menu_unlockpopup"), 1);
    }
    dismiss("Profile");

    create(2, {KEY_A});
    // Enter on an empty name ends the entry and brings the slot texts back.
    onSlot(4, "create");
    key(ENTER);
    key(ENTER);
    EXPECT_EQ(script->getActiveInputField(), nullptr);
    EXPECT_STREQ(menu->profile4Name, "(EMPTY)");
    EXPECT_EQ(nameIn(profileFile(), 4), "");

    onSlot(2, "create");
    key(ENTER);
    EXPECT_EQ(script->getActiveInputField(), nullptr);
    EXPECT_STREQ(menu->messageBoxLine0, "THIS SLOT IS ALREADY IN USE!");
    EXPECT_STREQ(menu->messageBoxLine1, "CHOOSE AN EMPTY SLOT!");
    dismiss("Profile");

    // Esc while typing drops the name.
    onSlot(0, "create");
    key(ENTER);
    type({KEY_B, KEY_D});
    key(ESC);
    EXPECT_EQ(script->getActiveInputField(), nullptr);
    EXPECT_STREQ(menu->profile0Name, "(EMPTY)");
    EXPECT_EQ(nameIn(profileFile(), 0), "");
}

TEST_F(CindervaleMenuPages, ANameFieldKeepsTenCharactersAndItsCursorBlinks)
{
    openFromOptions("opt_profile", "Profile");
    onSlot(0, "create");
    key(ENTER);
    // Twelve characters: the two past the tenth are dropped.
    type({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, KEY_A, KEY_B});
    EXPECT_EQ(typed(menu->profile0Name), "1234567890");
    // The cursor comes back at once after a key, stays 0.6 s and is away 0.6 s.
    key(BACKSPACE);
    EXPECT_TRUE(script->isCursorShown());
    EXPECT_STREQ(menu->profile0Name, "123456789|");
    // 30 frames a second: 20 frames are more than 0.6 s, 18 more make it above 1.2 s.
    engine.run(20);
    EXPECT_FALSE(script->isCursorShown());
    EXPECT_STREQ(menu->profile0Name, "123456789");
    engine.run(18);
    EXPECT_TRUE(script->isCursorShown());
    for (int i = 0; i < 12; ++i)
        key(BACKSPACE);
    EXPECT_EQ(typed(menu->profile0Name), "");
    key(ENTER);
    EXPECT_STREQ(menu->profile0Name, "(EMPTY)");
}

TEST_F(CindervaleMenuPages, AControlKeyTakesOnlyAKeyNoOtherControlHolds)
{
    openFromOptions("opt_profile", "Profile");
    create(0, {KEY_A});
    key(ESC);
    ASSERT_EQ(page(), "Options");
    moveTo("opt_controls");
    key(ENTER);
    ASSERT_EQ(page(), "Controls");
    EXPECT_EQ(label("controls_01b"), "UP");
    EXPECT_EQ(label("controls_03b"), "A");
    EXPECT_STREQ(menu->inputDevice, "KEYBOARD ONLY");

    // Control 2 (A) to C, which control 7 holds: refused with a message.
    moveTo("control2");
    key(ENTER);
    EXPECT_EQ(menu->waitingForControlKey, 1);
    EXPECT_EQ(label("controls_03b"), "");
    key(KEY_C);
    EXPECT_EQ(menu->waitingForControlKey, 0);
    EXPECT_STREQ(menu->messageBoxLine0, "'C' IS ALREADY BOUND!");
    EXPECT_STREQ(menu->messageBoxLine1, "UNBIND IT FIRST, OR CHOOSE ANOTHER KEY!");
    EXPECT_EQ(profile()->getControlKey(2), KEY_A);
    EXPECT_EQ(controlKeyIn(profileFile(), 0, 2), KEY_A);
    dismiss("Controls");
    ASSERT_EQ(point(), "control2");

    // A free key is taken and saved.
    key(ENTER);
    key(KEY_F);
    EXPECT_EQ(menu->waitingForControlKey, 0);
    EXPECT_EQ(controlKeyIn(profileFile(), 0, 2), KEY_F);
    EXPECT_EQ(label("controls_03b"), "F");

    // Control 7 takes its own key again (the search skips the control being bound).
    moveTo("control7");
    key(ENTER);
    key(KEY_C);
    EXPECT_EQ(profile()->getControlKey(7), KEY_C);
    EXPECT_STREQ(menu->messageBoxLine0, "'C' IS ALREADY BOUND!");

    // Esc while a key is awaited binds nothing and shows the names again.
    key(ENTER);
    key(ESC);
    EXPECT_EQ(menu->waitingForControlKey, 0);
    EXPECT_EQ(label("controls_08b"), "C");
    EXPECT_EQ(page(), "Controls");
    EXPECT_EQ(controlKeyIn(profileFile(), 0, 7), KEY_C);
}

TEST_F(CindervaleMenuPages, AxesBindPairsAndOtherControlsWaitForAKey)
{
    openFromOptions("opt_profile", "Profile");
    create(0, {KEY_A});
    key(ESC);
    moveTo("opt_controls");
    key(ENTER);
    ASSERT_EQ(page(), "Controls");
    // Control 2 takes no axis: it keeps waiting, and a code without a name is ignored too.
    moveTo("control2");
    key(ENTER);
    script->handleKeyEvent(environment, JOY_X, FLT_MAX);
    script->handleKeyEvent(environment, 511, FLT_MAX);
    EXPECT_EQ(menu->waitingForControlKey, 1);
    script->handleKeyEvent(environment, JOY_BUTTON, FLT_MAX);
    EXPECT_EQ(menu->waitingForControlKey, 0);
    EXPECT_EQ(profile()->getControlKey(2), JOY_BUTTON);
    // Steering left to an axis takes steering right along.
    moveTo("control3");
    key(ENTER);
    script->handleKeyEvent(environment, JOY_X, FLT_MAX);
    const std::vector<uint8_t> bytes = profileFile();
    EXPECT_EQ(controlKeyIn(bytes, 0, 3), JOY_X);
    EXPECT_EQ(controlKeyIn(bytes, 0, 4), JOY_X);
    // Accelerating may not share the steering's axis.
    moveTo("control0");
    key(ENTER);
    script->handleKeyEvent(environment, JOY_X, FLT_MAX);
    EXPECT_EQ(profile()->getControlKey(0), 200);
    EXPECT_STREQ(menu->messageBoxLine0, "'JOY X AXIS' IS ALREADY BOUND!");
    dismiss("Controls");
    // The defaults come back with the question's "yes".
    moveTo("defaults");
    key(ENTER);
    answerYes("Controls");
    const std::vector<uint8_t> restored = profileFile();
    for (int control = 0; control < cCindervaleProfile::NUM_CONTROL_KEY; ++control)
        EXPECT_EQ(controlKeyIn(restored, 0, control), cCindervaleProfile::DEFAULT_CONTROL_KEYS[control]) << control;
    EXPECT_EQ(label("controls_04b"), "LEFT");
}

TEST_F(CindervaleMenuPages, TheVolumesStepByTenReachTheSoundSystemAndTheMusicListScrolls)
{
    openFromOptions("opt_profile", "Profile");
    create(0, {KEY_A});
    key(ESC);
    moveTo("opt_audio");
    key(ENTER);
    ASSERT_EQ(page(), "Audio");
    EXPECT_STREQ(menu->musicTrack0, "MENU THEME");
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    key(LEFT);
    key(LEFT);
    EXPECT_EQ(menu->audioSoundVol, 80);
    uint8_t effects = 0, music = 0;
    profile()->getVolumes(&effects, &music);
    EXPECT_EQ(effects, 80);
    if (sound) {
        EXPECT_FLOAT_EQ(sound->getVolume(ISound::VOLUME_FX, nullptr), 0.8f);
    }
    key(DOWN);
    for (int i = 0; i < 12; ++i)
        key(LEFT);
    EXPECT_EQ(menu->audioMusicVol, 0);
    key(RIGHT);
    EXPECT_EQ(menu->audioMusicVol, 10);
    profile()->getVolumes(&effects, &music);
    EXPECT_EQ(music, 10);
    if (sound) {
        EXPECT_FLOAT_EQ(sound->getVolume(ISound::VOLUME_MUSIC, nullptr), 0.075f);
    }

    // The list: five rows of eight tracks, the selection scrolls it at its ends.
    key(DOWN);
    ASSERT_EQ(point(), "tracks");
    for (int i = 0; i < 7; ++i)
        key(DOWN);
    EXPECT_EQ(menu->selectedMusicTrackID, 4);
    EXPECT_EQ(menu->musicTrackListStartIdx, 3);
    EXPECT_STREQ(menu->musicTrack4, "SUMMIT");
    key(UP);
    EXPECT_EQ(menu->selectedMusicTrackID, 3);

    // The defaults put both volumes back to 100.
    key(RIGHT);
    ASSERT_EQ(point(), "defaults");
    key(ENTER);
    answerYes("Audio");
    EXPECT_EQ(menu->audioSoundVol, 100);
    EXPECT_EQ(menu->audioMusicVol, 100);
    profile()->getVolumes(&effects, &music);
    EXPECT_EQ(effects, 100);
    EXPECT_EQ(music, 100);
}

TEST_F(CindervaleMenuPages, TheAchievementsListShowsTheSelectedOneInItsMiddleRow)
{
    openFromOptions("opt_profile", "Profile");
    create(0, {KEY_A});
    profile()->setAchievementStatus(0, -1);
    profile()->setAchievementStatus(2, -1);
    key(ESC);
    moveTo("opt_achievements");
    key(ENTER);
    ASSERT_EQ(page(), "Achivements");
    EXPECT_STREQ(menu->achievementCompleted, "2/30");
    EXPECT_STREQ(menu->achievementName, "Racer");
    EXPECT_STREQ(menu->achievementDescLine0, "Win a campaign race.");
    // The sample's second and third lines are blanks, never their refnames.
    EXPECT_STREQ(menu->achievementDescLine1, " ");
    // Rows 1 and 2 are empty at the top of the list; row 3 shows achievement 0, achieved.
    ILevel* level = menu->level;
    ASSERT_NE(level, nullptr);
    auto shown = [&](IObject* object) {
        auto* drawn = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
        return drawn && !drawn->isHidden();
    };
    EXPECT_FALSE(shown(level->getObjectByName("achi_i_01ch")));
    EXPECT_TRUE(shown(level->getObjectByName("achi_i_03ch")));
    EXPECT_FALSE(shown(level->getObjectByName("achi_i_04ch")));
    EXPECT_TRUE(shown(level->getObjectByName("achi_i_05ch")));
    EXPECT_TRUE(shown(script->getAchievementIcon(0)));
    EXPECT_TRUE(shown(script->getAchievementIcon(2)));
    EXPECT_FALSE(shown(script->getAchievementIcon(3)));

    // Each achievement's lines stand whole under the list's button, the last glyph of the longest
    // line a glyph short of its right end (the page's longest lines ran past the picture's edge).
    const auto worldOf = [](IObject* object) {
        float world[16];
        object->getTransform()->getMatrix(world);
        return glm::make_mat4(world);
    };
    IObject* button = level->getObjectByName("achi_btn_1");
    ASSERT_NE(button, nullptr);
    const glm::mat4 buttonPose = worldOf(button);
    const float rightEnd = buttonPose[3].x + glm::length(glm::vec3(buttonPose[0])) * 0.5f - 0.3f;
    const auto rightmost = [&] {
        float most = -FLT_MAX;
        for (const char* name : {"achi_desc0", "achi_desc1", "achi_desc2"})
            if (const tCindervaleMenuLabel* label = script->getActivePage()->findLabel(name))
                for (const tCindervaleMenuLabel::tPlacedGlyph& glyph : label->placed)
                    most = std::max(most, worldOf(glyph.object)[3].x);
        return most;
    };
    for (int i = 0; i < 40; ++i) {
        EXPECT_LT(rightmost(), rightEnd) << "achievement " << menu->achievementListStartIdx;
        key(DOWN);
    }
    EXPECT_EQ(menu->achievementListStartIdx, 29);
    EXPECT_STREQ(menu->achievementName, "Thank You For Playing");
    EXPECT_TRUE(shown(script->getAchievementIcon(27)));
    EXPECT_FALSE(shown(script->getAchievementIcon(0)));
    EXPECT_FALSE(shown(level->getObjectByName("achi_i_05ch")));

    // Leaving the page takes the icons away.
    key(ESC);
    EXPECT_EQ(page(), "Options");
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(shown(script->getAchievementIcon(i))) << i;
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// A profile page opened before any profile exists has no BACK and hides the plate that stands
// behind it (none of the sample's start-up sequences do it, so the test takes both away); entered
// from the options it has both again.
TEST_F(CindervaleMenuPages, TheProfilePageEnteredFromTheOptionsHasItsWayBackAgain)
{
    // The plate, outside every page's group, so that only the page rule shows it.
    std::string level = engine.folder.read("levels/menu.kvl");
    const size_t at = level.find("<instance group=\"profile\" name=\"profile_10\">");
    ASSERT_NE(at, std::string::npos);
    level.insert(at, "<instance name=\"menubackplane.064\"><objectref set=\"/levels/menu\" filename=\"button.kvo\" />"
                     "<frame time=\"0\"><position x=\"283.6\" y=\"-1.35\" z=\"0.2\" /></frame></instance>\n");
    engine.folder.write("levels/menu.kvl", level);
    startOnMainMenu();
    IObject* plate = menu->level ? menu->level->getObjectByName("menubackplane.064") : nullptr;
    ASSERT_NE(plate, nullptr);
    auto* drawn = dynamic_cast<IRenderComponent*>(plate->getComponent(IObject::RENDER_COMPONENT_SLOT));
    ASSERT_NE(drawn, nullptr);
    script->setLabelText("Profile", "profile_10", "");
    cCindervaleMenuScript::setObjectVisible(plate, false);

    openFromMainMenu("opt_profile", "Profile");
    EXPECT_EQ(label("profile_10"), "BACK");
    EXPECT_FALSE(drawn->isHidden());
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cindervaleMenuTests
