// The capture line of the first and third castle games' players, drawn across the game's field
// by the player script's input and movement alone, without a level or a window (thousands of
// lines take well under a second). Whatever line a player draws with the keys or a drag of the
// mouse (random turns, taps, frames of any length, tight inward spirals that end in a pocket of
// the line itself), walking back along it, corner by corner, always reaches the edge where it
// began, and the line is gone.

#include "brastel3TestSupport.h"
#include "brastelTestSupport.h"
#include "castleLineWalk.h"

#include "engine/game/common/cBrastelCaptureArea.h"
#include "engine/game/common/castleLineWalk.h"

#include <gtest/gtest.h>

#include <memory>

namespace castleEdgePlayerLineWalkTests {

// The first game's field, walked a pixel at a time.
struct tFirstGame {
    using tGame = cBrastel;
    using tScript = cBrastelPlayerControlScript;
    using tRules = tBrastelGameScriptData;
    static constexpr const char* PLAYER_SCRIPT = "brastelPlayerControlScript";
    static constexpr const char* RULES_SCRIPT = "brastelGameScript";
    static constexpr float LEFT = cBrastel::GAME_AREA_MIN_X, BOTTOM = cBrastel::GAME_AREA_MIN_Y;
    static constexpr float RIGHT = cBrastel::GAME_AREA_MAX_X, TOP = cBrastel::GAME_AREA_MAX_Y;
    static constexpr float GRID = 1.0f;
    static tRules* rulesOf(IScriptEnvironment* environment) { return cBrastelGameScript::dataOf(environment); }
};

// The third game's field, walked in steps of 4 pixels.
struct tThirdGame {
    using tGame = cBrastel3;
    using tScript = cBrastel3PlayerControlScript;
    using tRules = tBrastel3GameScriptData;
    static constexpr const char* PLAYER_SCRIPT = "brastel3PlayerControlScript";
    static constexpr const char* RULES_SCRIPT = "brastel3GameScript";
    static constexpr float LEFT = cBrastel3::GAME_AREA_MIN_X, BOTTOM = cBrastel3::GAME_AREA_MIN_Y;
    static constexpr float RIGHT = cBrastel3::GAME_AREA_MAX_X, TOP = cBrastel3::GAME_AREA_MAX_Y;
    static constexpr float GRID = cBrastel3PlayerControlScript::STEP_PIXELS;
    static tRules* rulesOf(IScriptEnvironment* environment) { return cBrastel3GameScript::dataOf(environment); }
};

// The game's scripts as it registers them, and the field's capture area.
template <class G> struct tGameScripts {
    tGameScripts()
    {
        const glm::vec4 edge[] = {glm::vec4(G::LEFT, G::BOTTOM, 60, 0), glm::vec4(G::RIGHT, G::BOTTOM, 60, 0),
                                  glm::vec4(G::RIGHT, G::TOP, 60, 0), glm::vec4(G::LEFT, G::TOP, 60, 0),
                                  glm::vec4(G::LEFT, G::BOTTOM, 60, 0)};
        area.setLevelEdge(edge, 5);
        player = static_cast<typename G::tScript*>(registry.script(G::PLAYER_SCRIPT));
        rules = registry.script(G::RULES_SCRIPT);
    }

    castletest::cCastleScriptKernel<typename G::tGame> registry;
    cBrastelCaptureArea area;
    typename G::tScript* player = nullptr;
    IScript* rules = nullptr;
};

// The player's block in an environment of its own beside the level rules', which hold the area.
template <class G> class cEdgeLineWalk : public castletest::cLineWalk<cEdgeLineWalk<G>, typename G::tScript::tData> {
public:
    using tPlayer = typename G::tScript::tData;
    static constexpr float LEFT = G::LEFT, BOTTOM = G::BOTTOM, RIGHT = G::RIGHT, TOP = G::TOP, GRID = G::GRID;

    cEdgeLineWalk(tGameScripts<G>& scripts, uint32_t seed)
        : castletest::cLineWalk<cEdgeLineWalk, tPlayer>(seed), scripts(scripts),
          playerEnvironment(scripts.player->createEnvironment()), rulesEnvironment(scripts.rules->createEnvironment()),
          me(*G::tScript::dataOf(playerEnvironment))
    {
        G::rulesOf(rulesEnvironment)->captureArea = &scripts.area;
        me.gameScriptEnvironment = rulesEnvironment;
        me.speed = 110.0f;
        me.life = 3;
        me.movingDir = me.prevMovingDir = me.lastMovedDir = me.overrideDirection = tPlayer::DIR_NONE;
    }
    ~cEdgeLineWalk()
    {
        scripts.player->deleteEnvironment(playerEnvironment);
        scripts.rules->deleteEnvironment(rulesEnvironment);
    }
    cEdgeLineWalk(const cEdgeLineWalk&) = delete;
    cEdgeLineWalk& operator=(const cEdgeLineWalk&) = delete;

    void step(float dt)
    {
        scripts.player->stepInputHandling(&me);
        scripts.player->stepMoving(&me, dt);
    }
    void placeAt(const glm::vec4& point) { scripts.player->placePlayer(&me, point); }
    glm::vec2 position() const { return glm::vec2(me.objectPos[0], me.objectPos[1]); }

    tGameScripts<G>& scripts;
    IScriptEnvironment* playerEnvironment;
    IScriptEnvironment* rulesEnvironment;
    tPlayer& me;
};

template <class G> void walkEveryLineBack()
{
    tGameScripts<G> scripts;
    ASSERT_NE(scripts.player, nullptr);
    ASSERT_NE(scripts.rules, nullptr);
    // Every fourth line is drawn and walked back with the mouse.
    castletest::walkEveryLineBack([&scripts](uint32_t seed) { return std::make_unique<cEdgeLineWalk<G>>(scripts, seed); },
                                  [](uint32_t seed) { return seed % 4 == 1; });
    EXPECT_EQ(scripts.registry.log.count("ASSERT"), 0) << scripts.registry.log.all();
}

template <class G> void aLongFrameWalksNoFurtherThanAShortOne()
{
    tGameScripts<G> scripts;
    ASSERT_NE(scripts.player, nullptr);
    castletest::aLongFrameWalksNoFurtherThanAShortOne(
        [&scripts](uint32_t seed) { return std::make_unique<cEdgeLineWalk<G>>(scripts, seed); }, LONGEST_WALK_SECONDS);
    EXPECT_EQ(scripts.registry.log.count("ASSERT"), 0) << scripts.registry.log.all();
}

TEST(BrastelLineWalk, ALongFrameWalksNoFurtherThanAShortOne)
{
    aLongFrameWalksNoFurtherThanAShortOne<tFirstGame>();
}

TEST(Brastel3LineWalk, ALongFrameWalksNoFurtherThanAShortOne)
{
    aLongFrameWalksNoFurtherThanAShortOne<tThirdGame>();
}

TEST(BrastelLineWalk, EveryLineWalkedBackReachesTheEdgeWhereItBegan)
{
    walkEveryLineBack<tFirstGame>();
}

TEST(Brastel3LineWalk, EveryLineWalkedBackReachesTheEdgeWhereItBegan)
{
    walkEveryLineBack<tThirdGame>();
}

} // namespace castleEdgePlayerLineWalkTests
