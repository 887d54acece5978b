// The level rules of the second castle game without a level: scoring by area and difficulty,
// extra lives, the named calls, the win test, the first-appearance table and the triangulation
// of the ground.

#include "brastel2TestSupport.h"

#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/IFileManager.h"

#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cBrastel2GameScriptTests {

using namespace brastel2test;
using tData = tBrastel2GameScriptData;

// The playing field in square units, 1224 * 676 = 827424; it is the rectangle from (28, 96) to
// (1252, 772) that the triangulation test cuts up.
constexpr float FIELD_AREA = 1224.0f * 676.0f;

// Holds the level rules' data block and the player's, linked by hand because no level is loaded.
// The tests write the inputs straight into these blocks and read score, lives and counts back from
// them.
class Brastel2GameScript : public ::testing::Test {
protected:
    Brastel2GameScript()
    {
        // The cast is unchecked, so the name must be that of the level rules; the concrete type is
        // needed for rebuildTriangles.
        rulesScript = static_cast<cBrastel2GameScript*>(registry.script("brastel2LevelScript"));
        playerScript = registry.script("brastel2PlayerControlScript");
        rulesEnvironment = rulesScript->createEnvironment();
        playerEnvironment = playerScript->createEnvironment();
        rules = cBrastel2GameScript::dataOf(rulesEnvironment);
        me = cBrastel2PlayerControlScript::dataOf(playerEnvironment);
        // Score and lives are kept in the player's block, and the rules reach it through this
        // link, so it must be set before a test adds score.
        rules->playerControlScriptEnvironment = playerEnvironment;
        rules->totalLevelAreaSize = FIELD_AREA;
    }
    ~Brastel2GameScript() override
    {
        // This body runs before the members are destroyed, so the registry is still there while
        // the environments are given back to the scripts that created them.
        rulesScript->deleteEnvironment(rulesEnvironment);
        playerScript->deleteEnvironment(playerEnvironment);
    }

    // Answers 1 for a call that was carried out, 0 for an unknown name and -1 when the parameters
    // cannot be used.
    int call(const char* name, const char* parameters)
    {
        return rulesScript->callFunction(rulesEnvironment, name, parameters);
    }

    cBrastel2ScriptKernel registry;
    cBrastel2GameScript* rulesScript;
    IScript* playerScript;
    IScriptEnvironment* rulesEnvironment;
    IScriptEnvironment* playerEnvironment;
    tData* rules;
    tBrastel2PlayerControlScriptData* me;
};

// The whole field is worth 10000 points, and difficulties 0 to 3 multiply by 1, 1.5, 2 and 3. An
// area of 1000 gives 1000 / 827424 * 10000 = 12.08, so 12, and 18 at difficulty 1; an area of 50
// gives 0.6 and scores nothing.
TEST_F(Brastel2GameScript, ScoresByAreaAndDifficulty)
{
    struct tCase {
        float area;
        uint8_t difficulty;
        uint32_t score;
    } cases[] = {
        {1000.0f, 0, 12},                 // trunc(12.08)
        {1000.0f, 1, 18},
        {FIELD_AREA / 2.0f, 0, 5000},     // half the field
        {FIELD_AREA / 2.0f, 3, 15000},
        {472.0f * 676.0f, 0, 3856},
        {472.0f * 676.0f, 2, 7712},
        {50.0f, 0, 0},
    };
    for (const tCase& c : cases) {
        rules->difficulty = c.difficulty;
        // addScore accumulates, so the score starts from zero in each case to equal the returned
        // amount.
        me->score = 0;
        EXPECT_EQ(cBrastel2GameScript::addScore(rules, cBrastel2GameScript::areaScore(c.area, FIELD_AREA)), c.score)
            << c.area << " at difficulty " << int(c.difficulty);
        EXPECT_EQ(me->score, c.score);
    }
    // The factor rounds half away from zero; a difficulty beyond the last adds nothing.
    rules->difficulty = 1;
    // 3 * 1.5 = 4.5 becomes 5, where truncation would give 4.
    EXPECT_EQ(cBrastel2GameScript::addScore(rules, 3), 5u);
    rules->difficulty = 4;
    EXPECT_EQ(cBrastel2GameScript::addScore(rules, 1000), 0u);
    EXPECT_TRUE(registry.log.contains("ASSERT FAILED"));
    // The powder of a capture: the area over 1500, from 4 to 99 sprites.
    cBrastel2GameScript::startMagicPowder(rules, FIELD_AREA / 2.0f);
    // Half the field gives 413712 / 1500 = 275 and is cut to 99; an area of 100 gives less than
    // one sprite and is raised to 4.
    EXPECT_EQ(rules->nMagicPowders, 99u);
    cBrastel2GameScript::startMagicPowder(rules, 100.0f);
    EXPECT_EQ(rules->nMagicPowders, 4u);
    // A NaN area must not spoil the count either, which stays at the lower bound.
    cBrastel2GameScript::startMagicPowder(rules, NAN);
    EXPECT_EQ(rules->nMagicPowders, 4u);
}

TEST_F(Brastel2GameScript, OneExtraLifeForTheFirstThresholdAScoreCrosses)
{
    rules->difficulty = 0;
    me->life = 3;
    // Thresholds are measured on the total over the levels: 95000 + 150000 = 245000 passes two of
    // them in one step, yet one life is given. The next 1000 points reach 246000 and pass none.
    me->totalScoreOnLevelStart = 95000;
    cBrastel2GameScript::addScore(rules, 150000);   // crosses 100000 and 200000
    EXPECT_EQ(me->life, 4u);
    EXPECT_FLOAT_EQ(rules->extraLifeTextTime, 5.0f);
    cBrastel2GameScript::addScore(rules, 1000);
    EXPECT_EQ(me->life, 4u);
    // No lives are won in the tutorial.
    rules->currTerritory = IBrastel2Profile::TUTORIAL_TERRITORY;
    cBrastel2GameScript::addScore(rules, 100000);
    EXPECT_EQ(me->life, 4u);
    // The tutorial holds back the life but not the points: 150000 + 1000 + 100000 = 251000.
    EXPECT_EQ(me->score, 251000u);
}

TEST_F(Brastel2GameScript, NamedCalls)
{
    // Two towers, so that the one destroyed in the table leaves 1 and the tower of kind 3
    // afterwards brings the count to 0.
    rules->numActiveTowers = 2;
    struct tCase {
        const char* name;
        const char* parameters;
        int answer;
        uint32_t scoreAdded;
    } cases[] = {
        {"ballistaCapturedAtPosition", "10.5, 20", 1, 1000},
        {"magicOrbDestroyedAtPosition", "10, 20", 1, 2000},
        {"letsarbCapturedAtPosition", "1, 2", 1, 4000},
        {"zombieCapturedAtPosition", "1, 2", 1, 0},
        {"towerDestroyedAtPosition", "1, 2", 1, 500},
        {"triggerCapturedAtPosition", "1, 2, 1", 1, 500},
        {"ballistaCapturedAtPosition", "ten, twenty", -1, 0},
        {"ballistaCapturedAtPosition", nullptr, -1, 0},
        {"triggerCapturedAtPosition", "1, 2", -1, 0},
        {"noSuchCall", "1, 2", 0, 0},
        {"ballistaCapturedAtPositionX", "1, 2", 0, 0},
    };
    for (const tCase& c : cases) {
        // The score runs on through the table, so each row is judged by its difference. A zombie
        // is a known call worth 0 points, a trigger needs a third number, and a name must match as
        // a whole, as the row with the added X shows.
        const uint32_t before = me->score;
        EXPECT_EQ(call(c.name, c.parameters), c.answer) << c.name;
        EXPECT_EQ(me->score - before, c.scoreAdded) << c.name;
    }
    EXPECT_TRUE(rules->catapultsUsed);
    EXPECT_EQ(rules->numActiveTowers, 1u);
    // A tower of a kind beyond the three is reported and still counted.
    EXPECT_EQ(call("towerCapturedAtPosition", "10, 20, 3"), 1);
    EXPECT_TRUE(registry.log.contains("ASSERT type < 3"));
    EXPECT_EQ(rules->numActiveTowers, 0u);
    // A second report of a tower never wraps the count.
    call("towerDestroyedAtPosition", "10, 20");
    // The count is unsigned, and a win requires it to be 0; a wrap below zero would leave the
    // level impossible to win.
    EXPECT_EQ(rules->numActiveTowers, 0u);
    // Once the win sequence runs, reports score nothing.
    rules->playerWinPostCaptureState = tData::POSTCAPTURE_WAITING;
    const uint32_t before = me->score;
    // The call is still answered with 1, but neither the score nor the dragon flag, which counts
    // for the achievements at a win, may change after the level is decided.
    EXPECT_EQ(call("dragonGreenCapturedAtPosition", "1, 2"), 1);
    EXPECT_EQ(me->score, before);
    EXPECT_FALSE(rules->dragonsHarmed);
}

// The text is a member name, a space and a value. An unknown member, a member of a type that
// cannot be set and a missing value all answer -1, the first two with different messages.
TEST_F(Brastel2GameScript, SetPropertyWritesTheBlockByName)
{
    EXPECT_EQ(call("setProperty", "levelTime 90"), 1);
    EXPECT_FLOAT_EQ(rules->levelTime, 90.0f);
    // The rules append "_b" to the material name they are given.
    EXPECT_EQ(call("setProperty", "backgroundMaterial /levels/green12"), 1);
    EXPECT_STREQ(rules->backgroundMaterialName, "/levels/green12_b");
    EXPECT_EQ(call("setProperty", "noSuchMember 1"), -1);
    EXPECT_TRUE(registry.log.contains("Parameter not found with name <noSuchMember>"));
    EXPECT_EQ(call("setProperty", "paused 1"), -1);
    EXPECT_TRUE(registry.log.contains("The parameter type of <paused> is not supported"));
    EXPECT_EQ(call("setProperty", "levelTime"), -1);
    // Overlong names and values are cut at their buffers, never past them.
    const std::string name(200, 'n');
    EXPECT_EQ(call("setProperty", (name + " 1").c_str()), -1);
    EXPECT_TRUE(registry.log.contains("<" + std::string(63, 'n') + ">"));
    // 63 characters and the terminating zero remain of the 300, which leaves no room for the
    // suffix.
    const std::string material(300, 'm');
    EXPECT_EQ(call("setProperty", ("backgroundMaterial " + material).c_str()), 1);
    EXPECT_EQ(std::string(rules->backgroundMaterialName), std::string(63, 'm'));
}

// Towers must be gone in any case; then either no flag remains or more than 97 % of the field is
// captured. Exactly 97 % is not enough, as the second and third rows show.
TEST_F(Brastel2GameScript, TheLevelIsWonWithoutTowersAndWithoutFlagsOrWithAlmostAllTheField)
{
    struct tCase {
        uint32_t towers, flags;
        float captured;
        bool won;
    } cases[] = {
        {0, 0, 0.0f, true},                     // nothing to take: won at once
        {0, 1, 0.97f * FIELD_AREA, false},
        {0, 1, 0.9701f * FIELD_AREA, true},
        {1, 0, FIELD_AREA, false},
        {1, 1, FIELD_AREA, false},
    };
    for (const tCase& c : cases) {
        rules->numActiveTowers = c.towers;
        rules->numRemainingLevelFlags = c.flags;
        rules->capturedLevelAreaSize = c.captured;
        EXPECT_EQ(cBrastel2GameScript::isWon(rules), c.won) << c.towers << " " << c.flags << " " << c.captured;
    }
}

TEST_F(Brastel2GameScript, FirstAppearanceOfTheMonsters)
{
    // Creating a profile and completing territories may write files, so the file manager is rooted
    // in a temporary folder and registered before the profile is loaded.
    cTempFolder folder;
    cWin32FileManager files;
    files.setRootDirectory(folder.path.c_str());
    registry.kernel.instance(ClassID::FILE_MANAGER) = &files;
    cBrastel2Profile profile;
    profile.load("profiles.dat");
    profile.createProfile("Tester", 0);
    struct tCase {
        // Territory, castle and the monster expected, with -1 where nothing is introduced.
        uint8_t territory, castle;
        int32_t monster;
    } cases[] = {{0, 0, 0}, {2, 0, 14}, {3, 0, 13}, {5, 0, -1}, {7, 1, 5}, {9, 1, 13}, {11, 1, 6}, {16, 0, 7}, {12, 2, -1}};
    for (const tCase& c : cases)
        EXPECT_EQ(cBrastel2GameScript::firstAppearanceMonster(&profile, c.territory, c.castle), c.monster)
            << int(c.territory) << "/" << int(c.castle);
    // A completed territory shows nothing; territory 3 no longer shows once 9 is done.
    profile.setTerritoryCompleted(0);
    // Territories 3 and 9 both introduce monster 13 in the table above, which is why completing 9
    // silences 3.
    profile.setTerritoryCompleted(9);
    EXPECT_EQ(cBrastel2GameScript::firstAppearanceMonster(&profile, 0, 0), -1);
    EXPECT_EQ(cBrastel2GameScript::firstAppearanceMonster(&profile, 3, 0), -1);
    // The file manager is local to this test while the kernel lives on in the fixture, so the
    // pointer is taken out before it dangles.
    registry.kernel.instance(ClassID::FILE_MANAGER) = nullptr;
}

// The area the geometry's triangles cover, and whether every one of them faces the camera.
float coveredArea(const cBrastel2BackgroundGeometry& geometry, bool& facing)
{
    const float* p = geometry.getPositions();
    float area = 0.0f;
    facing = true;
    // Written as v + 2 < count because count - 2 would wrap for an empty geometry; that case gives
    // area 0 and facing true.
    for (uint32_t v = 0; v + 2 < geometry.getNumVertices(); v += 3) {
        // The z of the cross product of the two edges from the first corner, twice the signed
        // area. Corners (0, 0), (0, 1), (1, 0) give 0 * 0 - 1 * 1 = -1: area 0.5, facing the
        // camera.
        const float cross = (p[3 * v + 3] - p[3 * v]) * (p[3 * v + 7] - p[3 * v + 1]) -
                            (p[3 * v + 4] - p[3 * v + 1]) * (p[3 * v + 6] - p[3 * v]);
        // The absolute value keeps a triangle wound the wrong way in the sum, so winding errors
        // show in facing alone.
        area += std::fabs(cross) / 2.0f;
        // A degenerate triangle has a cross product of 0 and fails here too.
        facing = facing && cross < 0.0f;
    }
    return area;
}

TEST_F(Brastel2GameScript, TheGroundIsCutIntoTrianglesThatCoverIt)
{
    // Outlines are closed, with the first point repeated at the end. They run so that their cross
    // products are positive, while the triangles must come out negative, so the winding has to be
    // turned round.
    auto P = [](float x, float y) { return glm::vec4(x, y, 60.0f, 0.0f); };
    struct tCase {
        const char* what;
        std::vector<glm::vec4> polygon;
        uint32_t triangles;
    } cases[] = {
        {"rectangle", {P(28, 96), P(1252, 96), P(1252, 772), P(28, 772), P(28, 96)}, 2},
        {"rectangle with a straight run", {P(28, 96), P(500, 96), P(1252, 96), P(1252, 772), P(28, 772), P(28, 96)}, 2},
        {"L shape", {P(0, 0), P(200, 0), P(200, 100), P(100, 100), P(100, 200), P(0, 200), P(0, 0)}, 4},
        {"notched field", {P(28, 96), P(100, 96), P(100, 196), P(300, 196), P(300, 96), P(1252, 96), P(1252, 772),
                           P(28, 772), P(28, 96)}, 6},
    };
    // An outline of n distinct corners gives n - 2 triangles: 4 for the L shape with 6, 6 for the
    // notched field with 8. The point at (500, 96) lies on a straight edge and adds none.
    for (const tCase& c : cases) {
        cBrastel2BackgroundGeometry geometry;
        rulesScript->rebuildTriangles(c.polygon.data(), static_cast<uint32_t>(c.polygon.size()), &geometry);
        bool facing = false;
        EXPECT_EQ(geometry.getNumVertices(), 3 * c.triangles) << c.what;
        // A gap would make the sum smaller than the outline's area and an overlap would make it
        // larger.
        EXPECT_FLOAT_EQ(coveredArea(geometry, facing), polygonArea(static_cast<uint32_t>(c.polygon.size()), c.polygon.data()))
            << c.what;
        EXPECT_TRUE(facing) << c.what;
    }
    EXPECT_FALSE(registry.log.contains("Triangulation failed!")) << registry.log.all();
    // Too few points leave the geometry as it was.
    cBrastel2BackgroundGeometry geometry;
    // One triangle is put in first, so that a geometry left alone (3 vertices) can be told from
    // one that was cleared.
    geometry.addTriangle(glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
    const glm::vec4 two[2] = {P(0, 0), P(1, 1)};
    rulesScript->rebuildTriangles(two, 2, &geometry);
    EXPECT_EQ(geometry.getNumVertices(), 3u);
}

} // namespace cBrastel2GameScriptTests
