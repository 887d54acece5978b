// Every text the racing game shows has its line in the sample's language file: a walk through the
// menu's pages with the keys (every point of every page the main menu leads to, the values of the
// free play and car pages, the lobby a host opens), a race from the free play page to its summary,
// and every key name the controls page can show find their texts, and the log holds no
// "No localized text" line.

#include "cindervaleMenuFixture.h"

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTutorial.h"
#include "engine/game/cindervale/cCindervaleMessageBoxScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/IInput.h"

#include "support/sdlEvents.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace cindervaleMenuTests {

class CindervaleMenuTexts : public CindervaleMenu {
protected:
    // The lines the localisation kit logged for texts it has no line for, each once.
    std::string untranslated() const
    {
        std::set<std::string> found;
        std::istringstream lines(engine.log.all());
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find("No localized text with refname: "); at != std::string::npos)
                found.insert(line.substr(at + 32));
        std::string all;
        for (const std::string& text : found)
            all += "<" + text + "> ";
        return all;
    }
    static cCindervaleLoopScriptNativeStruct::tStruct* loop()
    {
        return static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(cindervaleLoopScriptStruct);
    }
    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = engine.perspective->getWindowData();
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }
    size_t points() { return script->getActivePage() ? script->getActivePage()->points.size() : 0; }
    // Every point of the page in turn, and the values of each with Left and Right; then the point
    // it began on again.
    void visitPoints(int values = 0)
    {
        const std::string first = point();
        for (size_t i = 0; i < points(); ++i) {
            for (int v = 0; v < values; ++v)
                key(RIGHT);
            for (int v = 0; v < values; ++v)
                key(LEFT);
            key(DOWN);
        }
        for (size_t i = 0; i < points() && point() != first; ++i)
            key(UP);
    }
    // Enter on each point of the page; a page it opens is visited and left with Escape.
    void visitPagesBehindPoints()
    {
        const std::string here = page(), first = point();
        for (size_t i = 0; i < points(); ++i) {
            for (size_t d = 0; d < i; ++d)
                key(DOWN);
            key(ENTER);
            if (page() != here) {
                visitPoints();
                for (int n = 0; n < 3 && page() != here; ++n)
                    key(ESC);
                // The profile page is not left without a named profile.
                if (page() != here)
                    script->setActivePage(menu, here.c_str());
            }
            ASSERT_EQ(page(), here) << "after point " << i;
            for (size_t u = 0; u < points() && point() != first; ++u)
                key(UP);
        }
    }
};

TEST_F(CindervaleMenuTexts, TheMenusPagesTheLobbyAndARaceShowOnlyTextsOfTheLanguageFile)
{
    // Without "-autousertest", which keeps the log to trigger lines.
    start("");
    ASSERT_TRUE(runUntil([&] { return idle() && page() == "MainMenu"; })) << engine.log.all();
    visitPoints();

    // Free play, its maps, races and laps, then its race with the profile's car: the cut scene,
    // the race driven by the player's car itself to its summary, and the way back.
    for (uint16_t code : {DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "FreePlay");
    visitPoints(8);
    script->setActivePagePoint(menu, "fp_start");
    key(ENTER);
    ASSERT_EQ(page(), "CarSelect");
    script->handleKeyEvent(environment, ENTER, FLT_MAX);
    ASSERT_TRUE(runUntil([&] { return loop() && loop()->cutSceneStarted == 1; }, 3000)) << engine.log.all();
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushKey(window(), SDL_SCANCODE_RETURN, true);
    engine.run(2);
    sdlEvents::pushKey(window(), SDL_SCANCODE_RETURN, false);
    ASSERT_TRUE(runUntil([&] { return loop()->cutSceneStarted == 2; })) << engine.log.all();
    // In longer frames: the physics keeps its own 50 Hz.
    game->playerCar->controlComponent->getCarData()->aiControl = 1;
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(12.5f);
    const auto summary = [&] {
        return static_cast<cCindervaleSummaryScreenScriptNativeStruct::tStruct*>(loop()->summaryScreenData);
    };
    ASSERT_NE(summary(), nullptr);
    ASSERT_TRUE(runUntil([&] { return summary()->visible != 0; }, 3000)) << engine.log.all();
    ASSERT_TRUE(runUntil([&] {
        if (loop())
            summary()->returnKeyPressed = 1;
        return !loop() && game->menuActive && idle();
    }, 3000)) << engine.log.all();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(30.0f);
    ASSERT_EQ(page(), "FreePlay");
    key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    script->setActivePagePoint(menu, "main_campaign");

    // Campaign: its maps, their races, the car page and its cars.
    key(ENTER);
    ASSERT_EQ(page(), "Campaign");
    visitPoints(8);
    script->setActivePagePoint(menu, "raceSelect");
    key(ENTER);
    if (page() == "CarSelect") {
        visitPoints(3);
        key(ESC);
    }
    for (int n = 0; n < 3 && page() != "MainMenu"; ++n)
        key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    script->setActivePagePoint(menu, "main_campaign");

    // Options and every page behind it.
    for (uint16_t code : {DOWN, DOWN, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "Options");
    visitPagesBehindPoints();
    key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    script->setActivePagePoint(menu, "main_campaign");

    // The question of QUIT, answered no.
    for (uint16_t code : {DOWN, DOWN, DOWN, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "AreYouSureBox");
    visitPoints();
    key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    script->setActivePagePoint(menu, "main_campaign");

    // The lobby a host opens, every point of it with its values.
    hostLobbyAndGoTo("chat");
    visitPoints(2);
    for (int n = 0; n < 3 && page() != "MainMenu"; ++n)
        key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    EXPECT_EQ(untranslated(), "");
}

std::string sourceFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The refnames of the sample's language file.
class CindervaleLanguageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("KV_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "KV_SOURCE_DIR";
        root = source;
        const std::string language = sourceFile(root / "data" / "cindervale" / "english.lang");
        ASSERT_FALSE(language.empty());
        std::istringstream lines(language);
        for (std::string line; std::getline(lines, line);)
            if (const size_t tab = line.find('\t'); tab != std::string::npos)
                refnames.insert(line.substr(0, tab));
    }
    std::filesystem::path root;
    std::set<std::string> refnames;
};

// Every text the game's code hands to the localisation kit by name, or puts on a label that shows
// its translation: the literal texts, and each text of a table it hands over by index.
TEST_F(CindervaleLanguageFile, EveryTextTheCodeNamesHasItsLine)
{
    std::map<std::string, std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(root / "engine" / "game" / "cindervale"))
        if (entry.path().extension() == ".cpp")
            sources[entry.path().filename().string()] = sourceFile(entry.path());
    static const std::regex literalCall(
        "\\b(?:\\w*LocText|localText|loc|safeFormat)\\s*\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*[,)]");
    // The scoring's bonus texts: formatted after translation, named in the call or held by the
    // variable it hands over.
    static const std::regex numberCall("\\bsetNumberText\\s*\\([^;]*?,\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*,");
    static const std::regex numberVariable("\\btext\\s*=\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    static const std::regex labelCall("\\b(?:setLabelText|replaceLabelText|setLabel)\\s*\\([^;]*?,\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)\\s*;");
    static const std::regex tableCall("\\b\\w*LocText\\s*\\(\\s*([A-Z][A-Z_0-9]*)\\s*\\[");
    static const std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::map<std::string, std::string> named;
    for (const auto& [file, text] : sources) {
        for (const std::regex* call : {&literalCall, &labelCall, &numberCall, &numberVariable})
            for (std::sregex_iterator it(text.begin(), text.end(), *call), end; it != end; ++it)
                named[(*it)[1]] = file;
        for (std::sregex_iterator it(text.begin(), text.end(), tableCall), end; it != end; ++it) {
            const std::regex definition("\\b" + std::string((*it)[1]) + "\\b[^=;(]*=\\s*\\{([^;]*)\\};");
            std::smatch table;
            ASSERT_TRUE(std::regex_search(text, table, definition)) << file << ": the table " << (*it)[1];
            const std::string rows = table[1];
            for (std::sregex_iterator l(rows.begin(), rows.end(), literal); l != end; ++l)
                named[(*l)[1]] = file + " " + std::string((*it)[1]);
        }
    }
    // What the gathering must at least have found: a literal, a label's text and a table's.
    for (const char* text : {"Keyboard Only", "Waiting for other players...", "NORMAL", "SUMMARY",
                             "+%d%% Speed Bonus Activated", "+%d Drift Bonus"})
        EXPECT_TRUE(named.count(text)) << text;
    std::string missing;
    for (const auto& [text, file] : named)
        if (!text.empty() && !refnames.count(text))
            missing += "<" + text + "> (" + file + ") ";
    EXPECT_EQ(missing, "");
}

// The refnames a race builds before it looks them up, from the tables it builds them with: the
// tutorial's message lines (every line of every stage that shows a message: a missing one would
// show its refname in the box) and the hints of its skill stages, filled with the points they ask
// for. The sample's races hold no tutorial; a race file can.
TEST_F(CindervaleLanguageFile, EveryRefnameTheTutorialBuildsHasItsLine)
{
    using tTutorial = cCindervaleLoopScriptTutorial;
    std::vector<std::string> built;
    char key[160];
    for (unsigned stage = 0; stage < tTutorial::NUM_MESSAGE_STAGES; ++stage)
        for (unsigned line = 0; line < cCindervaleMessageBoxScriptNativeStruct::NUM_MESSAGEBOX_LINES; ++line) {
            std::snprintf(key, sizeof(key), tTutorial::MESSAGE_KEY, stage, line);
            built.push_back(key);
        }
    for (const char* hint : tTutorial::SKILL_HINTS) {
        std::snprintf(key, sizeof(key), hint, static_cast<double>(tTutorial::SKILL_POINTS));
        built.push_back(key);
    }
    EXPECT_EQ(built.size(), 73u);
    EXPECT_EQ(built.back(), "Try to stay behind your opponent for at least 1000 total draft score.");
    std::string missing;
    for (const std::string& refname : built)
        if (!refnames.count(refname))
            missing += "<" + refname + "> ";
    EXPECT_EQ(missing, "");
}

// Every key the controls page can name: the input system's name of each key code has its line.
TEST_F(CindervaleLanguageFile, EveryKeyNameTheControlsPageCanShowHasItsText)
{
    std::string missing;
    for (uint32_t code = 0; code < IInput::NUM_KEY_NAMES; ++code)
        if (const char* name = IInput::getKeyName(code); name && !refnames.count(name))
            missing += std::string("<") + name + "> ";
    EXPECT_EQ(missing, "");
}

} // namespace cindervaleMenuTests
