// The first castle game's campaign as its sample levels hold it: every castle holds the monsters
// its opening notes describe, and no castle holds a monster before its note, whichever way over
// the map a player comes there.

#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelMenuMapPageScript.h"
#include "engine/game/brastel/cBrastelMenuScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/kernel/cXmlProcessor.h"

#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brastelCastleMonstersTests {

// The object each note shows and describes, by the note's monster type.
const char* const NOTE_OBJECTS[] = {"game/tower.kvo",     "game/dragon_green.kvo", "game/dragon_bone.kvo",
                                    "game/ellenseg2.kvo", "game/tower2.kvo",       "game/dragon_black.kvo",
                                    "game/letsarb.kvo"};
constexpr int NUM_NOTES = 7;
// The tower's note is followed at once by the green dragon's.
constexpr int TOWER_NOTE = 0, GREEN_DRAGON_NOTE = 1;

using tCastle = std::pair<int, int>;

std::string levelPath(int territory, int castle)
{
    char file[64];
    cBrastelMenuScript::levelFileName(territory, castle, file, sizeof(file));
    const char* source = std::getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/data/brastel/" + file;
}

// The object files the level's instances are made of ("game/tower.kvo"), read as the level loader
// reads them: set and file name of each instance's object reference.
std::set<std::string> objectsOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    cXmlProcessor xml;
    xml.parse(text.str().c_str());
    std::set<std::string> objects;
    IXmlProcessor::IXmlNode* root = xml.getRootNode();
    IXmlProcessor::IXmlNode* instances = root ? root->findChild("instances") : nullptr;
    for (uint32_t i = 0; instances && i < instances->getNumChildren(); ++i) {
        IXmlProcessor::IXmlNode* reference = instances->getChild(i)->findChild("objectref");
        if (!reference)
            continue;
        std::string set = reference->getPropertyString("set") ? reference->getPropertyString("set") : "";
        if (!set.empty() && set[0] == '/')
            set.erase(0, 1);
        objects.insert(set + "/" + (reference->getPropertyString("filename") ? reference->getPropertyString("filename") : ""));
    }
    return objects;
}

class BrastelCastleMonsters : public ::testing::Test {
protected:
    // A new player with the territories conquered.
    cBrastelProfile& playerWith(const std::set<int>& conquered)
    {
        profile = std::make_unique<cBrastelProfile>();
        std::filesystem::remove(local.tmp.path + "/profiles.dat");
        profile->load("profiles.dat");
        profile->createProfile("Tester", cBrastelProfile::GENDER_MALE);
        for (int territory : conquered)
            profile->setTerritoryCompleted(static_cast<uint8_t>(territory));
        return *profile;
    }

    // The notes a castle opens with for a player who has conquered nothing yet.
    std::vector<int> notesOf(const tCastle& castle)
    {
        const int32_t first = cBrastelGameScript::levelStartMonster(&playerWith({}), static_cast<uint8_t>(castle.first),
                                                                    static_cast<uint8_t>(castle.second));
        if (first < 0)
            return {};
        return first == TOWER_NOTE ? std::vector<int>{TOWER_NOTE, GREEN_DRAGON_NOTE} : std::vector<int>{first};
    }

    static std::vector<tCastle> campaign()
    {
        std::vector<tCastle> castles;
        for (int territory = 0; territory < cBrastelProfile::NUM_BRASTEL_TERRITORIES; ++territory)
            for (int castle = 0; castle < cBrastelProfile::getNumTerritoryCastles(static_cast<uint8_t>(territory)); ++castle)
                castles.emplace_back(territory, castle);
        return castles;
    }

    cFileTestKernel local;
    std::unique_ptr<cBrastelProfile> profile;
};

TEST_F(BrastelCastleMonsters, EveryCastleHoldsTheMonstersItsNotesDescribe)
{
    int described = 0;
    for (const tCastle& castle : campaign()) {
        const std::string path = levelPath(castle.first, castle.second);
        SCOPED_TRACE(path);
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::set<std::string> objects = objectsOf(path);
        for (int note : notesOf(castle)) {
            ++described;
            EXPECT_EQ(objects.count(NOTE_OBJECTS[note]), 1u) << "the note shows " << NOTE_OBJECTS[note];
        }
    }
    // Towers and the green dragon, the bone dragon, the blood bat, the ancient tower, the black
    // dragon where either of its castles comes first, and Letsarb.
    EXPECT_EQ(described, 8);
}

// A monster stands only in the castles a player reaches after its note, whichever territories the
// map opens first: a castle that can be reached by conquering only territories without its note's
// castle, and without passing that castle in its own territory, must not hold it.
TEST_F(BrastelCastleMonsters, NoCastleHoldsAMonsterBeforeItsNote)
{
    std::set<tCastle> noteCastles[NUM_NOTES];
    for (const tCastle& castle : campaign())
        for (int note : notesOf(castle))
            noteCastles[note].insert(castle);

    for (int note = 0; note < NUM_NOTES; ++note) {
        SCOPED_TRACE(NOTE_OBJECTS[note]);
        ASSERT_FALSE(noteCastles[note].empty());
        auto holdsNote = [&](int territory) {
            for (const tCastle& castle : noteCastles[note])
                if (castle.first == territory)
                    return true;
            return false;
        };
        // The territories a player can conquer without meeting the note.
        std::set<int> conquered;
        for (bool grew = true; grew;) {
            grew = false;
            for (int territory = 0; territory < cBrastelProfile::NUM_BRASTEL_TERRITORIES; ++territory)
                if (!conquered.count(territory) && !holdsNote(territory) &&
                    tBrastelMap::isAvailable(&playerWith(conquered), territory)) {
                    conquered.insert(territory);
                    grew = true;
                }
        }
        cBrastelProfile& player = playerWith(conquered);
        for (const tCastle& castle : campaign()) {
            if (!tBrastelMap::isAvailable(&player, castle.first))
                continue;
            bool passed = false;
            for (int before = 0; before <= castle.second; ++before)
                passed = passed || noteCastles[note].count({castle.first, before}) > 0;
            if (passed)
                continue;
            const std::string path = levelPath(castle.first, castle.second);
            EXPECT_EQ(objectsOf(path).count(NOTE_OBJECTS[note]), 0u) << path << " comes before the note";
        }
    }
}

} // namespace brastelCastleMonstersTests
