// The level-start pieces the castle game classes share: where the player starts, and the list
// of a level's capturable script components.

#include "engine/game/common/cCastleGame.h"
#include "engine/game/common/castleLevelScripts.h"
#include "base/nullLevel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A level with an optional camera frame "player" and named script components.
class cFrameLevel : public cNullLevel {
public:
    bool hasFrame = false;
    float frame[3] = {0, 0, 0};
    // Three rows of four floats, a quarter turn about z. The first row differs from the
    // identity's, so a test can tell whether the frame's rotation was taken over.
    float rotation[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    std::map<std::string, std::vector<IScriptComponent*>> scripts;

    // On false neither output is written, so the caller's values stay as they were.
    bool getCameraFrame(const char* name, float* position, float* rows, uint8_t*) override
    {
        if (!hasFrame || std::strcmp(name, "player") != 0)
            return false;
        std::memcpy(position, frame, sizeof(frame));
        std::memcpy(rows, rotation, sizeof(rotation));
        return true;
    }
    // Null entries count too, so a caller walking the indices can meet a hole.
    uint32_t getNScriptComponents(const char* name) override
    {
        auto found = scripts.find(name);
        return found == scripts.end() ? 0 : static_cast<uint32_t>(found->second.size());
    }
    IScriptComponent* getScriptComponent(const char* name, uint32_t index) override
    {
        auto found = scripts.find(name);
        // A null answer has three causes: an unknown name, an index past the end, or a null stored
        // in the list.
        return found == scripts.end() || index >= found->second.size() ? nullptr : found->second[index];
    }
};

// Opens the protected start routine of the game classes.
struct tStart : cCastleGame {
    using cCastleGame::playerStartOnEdge;
};

// In the order left, lower, right, upper, as the edge cases below use them.
constexpr uint16_t AREA[4] = {41, 145, 980, 734};

} // namespace

TEST(CastleGameStart, ThePlayerStartsOnTheFrameWhenItLiesOnAnEdgeOtherwiseOnTheLowerEdge)
{
    struct tCase {
        const char* name;
        bool hasFrame;
        float x, y;
        float wantX, wantY;
        bool turned;
        bool warned;
    };
    // A position is rounded before it is compared with the edges: 40.6 becomes 41 and lies on the
    // left one, 734.4 becomes 734 on the upper. Otherwise the start falls back to x 512 on the
    // lower edge, y 145, with unturned rows.
    const tCase cases[] = {
        {"left edge, rounded", true, 40.6f, 300.2f, 41, 300, true, false},
        {"right edge", true, 980, 500, 980, 500, true, false},
        {"lower edge", true, 700, 145, 700, 145, true, false},
        {"upper edge", true, 200, 734.4f, 200, 734, true, false},
        {"inside the field", true, 500, 400, 512, 145, false, true},
        {"at x 0: not reported", true, 0, 400, 512, 145, false, false},
        {"no frame", false, 0, 0, 512, 145, false, false},
    };
    for (const tCase& c : cases) {
        cFrameLevel level;
        level.hasFrame = c.hasFrame;
        level.frame[0] = c.x;
        level.frame[1] = c.y;
        // Differs from the 60 passed below, so the expected z shows that the frame's own height is
        // ignored.
        level.frame[2] = 7.0f;
        cCaptureLog log;
        glm::vec4 at, rows[3];
        tStart::playerStartOnEdge(&level, AREA, 512.0f, 60.0f, at, rows);
        EXPECT_EQ(at, glm::vec4(c.wantX, c.wantY, 60.0f, 0.0f)) << c.name;
        const glm::vec4 firstRow = c.turned ? glm::vec4(0, -1, 0, 0) : glm::vec4(1, 0, 0, 0);
        EXPECT_EQ(rows[0], firstRow) << c.name;
        EXPECT_EQ(rows[2], glm::vec4(0, 0, 1, 0)) << c.name;
        EXPECT_EQ(log.contains("Player must be on the level edge"), c.warned) << c.name;
    }
}

TEST(CastleGameStart, CapturableScriptsAreListedNameByNameWithoutHolesAndReplaceTheOldList)
{
    cFrameLevel level;
    // Made-up addresses that serve only as identities: the test compares them and never
    // dereferences them.
    auto* a = reinterpret_cast<IScriptComponent*>(0x10);
    auto* b = reinterpret_cast<IScriptComponent*>(0x20);
    auto* c = reinterpret_cast<IScriptComponent*>(0x30);
    level.scripts["tower"] = {a, nullptr, b};
    level.scripts["dragon"] = {c};
    const char* const names[] = {"dragon", "missing", "tower"};

    // An old list of one entry, its content left unset. The call takes list and count by reference
    // and replaces both.
    auto** list = static_cast<IScriptComponent**>(std::malloc(sizeof(IScriptComponent*)));
    uint32_t n = 1;
    collectLevelScripts(&level, names, 3, list, n);
    // One from "dragon", none from "missing", two from "tower" with its null skipped. It asserts,
    // since the reads below need three entries.
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(list[1], a);
    EXPECT_EQ(list[2], b);

    // A level without any: no list at all; without a level the same.
    cFrameLevel empty;
    collectLevelScripts(&empty, names, 3, list, n);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0u);
    // List and count go in already null and zero here, so this also covers having no old list.
    collectLevelScripts(nullptr, names, 3, list, n);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0u);
}
