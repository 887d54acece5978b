// The racing HUD in a real engine: a small HUD scene and glyph level written by the test, the
// glyph metrics the layout loader reads from the glyph objects' positions, the labels laid out
// on their frames for each alignment, digits measured when first drawn, the nitro motion and
// the object modifiers.

#include "cindervaleTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleHudLoader.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace cCindervaleHudScriptTests {

using tBlock = cCindervaleHudScriptNativeStruct::tStruct;

// A flat quad of the width and height centred on its origin.
std::string quad(float width, float height)
{
    // The corners are numbered lower left, lower right, upper left, upper right. A quad of 0.5 by
    // 0.4 reaches from -0.25 to 0.25 in x and from -0.2 to 0.2 in y.
    const float x = width / 2, y = height / 2;
    const float corners[4][2] = {{-x, -y}, {x, -y}, {-x, y}, {x, y}};
    std::string text = "<?xml version=\"1.0\"?>\n<object version=\"1.0\">\n\t<material id=\"0\" name=\"white\" />\n"
                       "\t<mesh>\n\t\t<vertices>\n";
    for (int i = 0; i < 4; ++i)
        text += "\t\t\t<vertex id=\"" + std::to_string(i) + "\">\n\t\t\t\t<position x=\"" + std::to_string(corners[i][0]) +
                "\" y=\"" + std::to_string(corners[i][1]) +
                "\" z=\"0\"/>\n\t\t\t\t<normal x=\"0\" y=\"0\" z=\"-1\"/>\n\t\t\t</vertex>\n";
    text += "\t\t</vertices>\n\t\t<polygons>\n";
    // The two triangles share the edge between corners 1 and 2. Both wind so that their face
    // points to -z, in agreement with the normals written above.
    for (const char* triangle : {"0 2 1", "2 3 1"}) {
        text += "\t\t\t<triangle materialid=\"0\">\n";
        // Takes one character as one index, which holds for four corners but would break from
        // index 10 on.
        for (const char* c = triangle; *c; ++c)
            if (*c != ' ')
                text += std::string("\t\t\t\t<index id=\"") + *c + "\">\n\t\t\t\t\t<uv id=\"1\" u=\"0\" v=\"0\">\n"
                        "\t\t\t\t</index>\n";
        text += "\t\t\t</triangle>\n";
    }
    return text + "\t\t</polygons>\n\t</mesh>\n</object>\n";
}

std::string instance(const std::string& name, const std::string& set, const std::string& file, float x, float y,
                     float z)
{
    std::string text = "\t\t<instance name=\"" + name + "\">\n";
    // An instance without a file has a frame but no mesh. The labels use this: they need only a
    // place in the scene to be laid out from.
    if (!file.empty())
        text += "\t\t\t<objectref set=\"" + set + "\" filename=\"" + file + "\" />\n";
    return text + "\t\t\t<frame time=\"0\">\n\t\t\t\t<position x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" z=\"" + std::to_string(z) +
           "\" />\n\t\t\t\t<rotation _11=\"1\" _12=\"0\" _13=\"0\" _21=\"0\" _22=\"1\" _23=\"0\" _31=\"0\" _32=\"0\" "
           "_33=\"1\" />\n\t\t\t</frame>\n\t\t</instance>\n";
}

std::string level(const std::string& instances)
{
    return "<?xml version=\"1.0\"?>\n<level version=\"0.1\">\n\t<instances>\n" + instances + "\t</instances>\n</level>\n";
}

class CindervaleHudScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp() at once and the test body does not run, but TearDown() does.
        // That is why environment and loader start as null.
        if (!engine.ready())
            GTEST_SKIP() << "no display";
        cTempFolder& folder = engine.folder;
        // Glyphs "A" (advance 0.5, shift 0.1) and "B" (advance 0.5) of height 0.4; digits of width 0.6.
        folder.write("objects/levels/tglyph/c065.kvo", quad(0.5f, 0.4f));
        folder.write("objects/levels/tglyph/c066.kvo", quad(0.5f, 0.4f));
        // In a glyph level the position is a measurement, not a place: x is the advance and y the
        // sideways shift. "A" at (0.5, 0.1) therefore advances by 0.5 and is drawn 0.1 further
        // along the line. The number in the instance name is the character's code.
        folder.write("levels/tglyph/tglyph.kvl",
                     level(instance("tglyph_65", "/levels/tglyph", "c065.kvo", 0.5f, 0.1f, 0.0f) +
                           instance("tglyph_66", "/levels/tglyph", "c066.kvo", 0.5f, 0.0f, 0.0f)));
        folder.write("objects/levels/tlcd/c048.kvo", quad(0.6f, 0.8f));
        // This level has no instances, so there are no positions to take digit metrics from; they
        // must come from the mesh.
        folder.write("levels/tlcd.kvl", level(""));
        // The three text labels share one position, so their layouts differ by alignment alone.
        // The digits sit at the origin, and the needle borrows the mesh of "A" to have something
        // to turn.
        folder.write("levels/hudtest.kvl",
                     level(instance("lab_left", "", "", 1, 2, 3) + instance("lab_right", "", "", 1, 2, 3) +
                           instance("lab_middle", "", "", 1, 2, 3) + instance("lab_digits", "", "", 0, 0, 0) +
                           instance("needle", "/levels/tglyph", "c065.kvo", 0, 0, 0)));
        // The character sets are written before the labels because a label naming a set that is
        // not yet defined is dropped.
        std::string hud = "<?xml version=\"1.0\"?>\n<hud version=\"1\">\n<loadScene name=\"hudtest.kvl\" />\n"
                          "<camera name=\"hudCamera\" />\n<characterSet name=\"t\" objectDir=\"tglyph\">\n"
                          "<char code=\"A\" objectname=\"c065\" />\n<char code=\"B\" objectname=\"c066\" />\n"
                          "</characterSet>\n<characterSet name=\"lcdnumbers\" objectDir=\"tlcd\">\n"
                          "<char code=\"0\" objectname=\"c048\" />\n</characterSet>\n";
        // This order fixes the label indices used in the tests: 0 is left, 1 right, 2 middle, and
        // the digits added afterwards are 3.
        for (const char* align : {"left", "right", "middle"})
            hud += std::string("<label name=\"lab_") + align + "\" dynamic=\"false\" align=\"" + align +
                   "\" fixSize=0 charset=\"t\" material=\"white\" refValue=\"carSpeed\" />\n";
        hud += "<label name=\"lab_digits\" dynamic=\"false\" align=\"right\" fixSize=0 charset=\"lcdnumbers\" "
               "material=\"white\" refValue=\"gear\" />\n<object name=\"needle\">\n"
               "<transform refValue=\"rpm\" type=\"rotationZ\" min=-120 max=120 />\n</object>\n</hud>\n";
        folder.write("hud.xml", hud);

        auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
        // The container is shared through the kernel, so the struct may already be there. It has
        // to be known before the environment is created, since the block is fetched from that
        // environment by the same name.
        if (!structs->findStruct(cCindervaleHudScriptNativeStruct::NAME))
            structs->registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
        environment = script.createEnvironment();
        block = static_cast<tBlock*>(environment->getParameter(cCindervaleHudScriptNativeStruct::NAME));
        block->renderTarget = engine.renderTarget;
        loader = new cCindervaleHudLoader();
        // The environment is set before load() so that the tables land in its block, where the
        // script and the tests read them.
        loader->setHudScriptEnvironment(environment);
        loader->load();
        // The tests look at the glyph metrics and the level only after the engine has run once
        // following load().
        engine.run(1);
    }
    void TearDown() override
    {
        // The script is killed before the loader is deleted, because the labels, character sets
        // and objects it works on were put into the block by that loader. After a skipped SetUp()
        // both pointers are null and nothing is done.
        if (environment) {
            script.kill(environment);
            script.deleteEnvironment(environment);
        }
        delete loader;
        if (engine.ready())
            engine.run(1);
    }

    // The x of the label's glyph centres, in text order.
    std::vector<float> centres(int label)
    {
        std::vector<float> xs;
        const char* text = script.getLastText(label);
        // Counts how often each character has come up so far. The cast to uint8_t below keeps
        // characters with a negative char value inside the 256 entries.
        std::vector<size_t> used(256, 0);
        for (const char* c = text; c && *c; ++c) {
            const auto* pool = script.getPool(label, static_cast<uint8_t>(*c));
            size_t seen = 0;
            // The pool holds the glyphs of one character of one label, so the nth occurrence in
            // the text is paired with the nth glyph in use. For "ABA" this takes A's first glyph,
            // B's first, then A's second. Glyphs not in use are passed over without being counted.
            for (const auto& glyph : *pool)
                if (glyph.inUse && seen++ == used[static_cast<uint8_t>(*c)]) {
                    xs.push_back(glyph.position[0]);
                    break;
                }
            ++used[static_cast<uint8_t>(*c)];
        }
        return xs;
    }

    // Declared first and so destroyed last, after the script that works with its objects.
    cCindervaleEngine engine;
    cCindervaleHudScript script;
    IScriptEnvironment* environment = nullptr;
    tBlock* block = nullptr;
    cCindervaleHudLoader* loader = nullptr;
};

TEST_F(CindervaleHudScript, GlyphMetricsComeFromTheGlyphObjectsPositions)
{
    const auto* sets = static_cast<cCindervaleHudLoader::tCharacterSet*>(block->characterSets);
    ASSERT_EQ(block->nCharacterSet, 2);
    EXPECT_NE(sets[0].characterObjectIDs['A'], cCindervaleHudLoader::NO_GLYPH);
    EXPECT_FLOAT_EQ(sets[0].characterAdvance['A'], 0.5f);
    // The quad is 0.5 wide, like the advance, but it is centred and has no shift of its own, so
    // the 0.1 can only come from the instance's position.
    EXPECT_FLOAT_EQ(sets[0].characterOffsetX['A'], 0.1f);
    EXPECT_NEAR(sets[0].characterHeight['A'], 0.4f, 1e-5f);
    EXPECT_EQ(sets[0].characterObjectIDs['C'], cCindervaleHudLoader::NO_GLYPH);
    // Digits are measured when first drawn.
    EXPECT_EQ(sets[1].characterAdvance['0'], FLT_MAX);
    EXPECT_EQ(sets[1].characterHeight['0'], FLT_MAX);
    EXPECT_NE(sets[1].characterObjectIDs['0'], cCindervaleHudLoader::NO_GLYPH);
    EXPECT_NE(block->level, nullptr);
    EXPECT_EQ(block->nLabel, 4);
}

TEST_F(CindervaleHudScript, LabelsAreLaidOutOnTheirFramesForEachAlignment)
{
    // init() comes before the first stepLabels(), and the text is put into the block member that
    // the labels name as their refValue.
    script.init(environment);
    std::strcpy(block->carSpeed, "AB");
    script.stepLabels(environment);
    // "AB" is 0.5 + 0.5 = 1 wide. From the frame at x = 1 the line starts at 1 when left-aligned,
    // at 0 when right-aligned and at 0.5 in the middle; each glyph's centre lies half its advance
    // further on. The shift moves only "A" itself, neither "B" nor the width.
    struct tCase {
        int label;
        float a;
        float b;
    };
    // Frame at x = 1; "A" shifted by 0.1 along the line.
    const tCase cases[] = {{0, 1.25f + 0.1f, 1.75f}, {1, 0.25f + 0.1f, 0.75f}, {2, 0.75f + 0.1f, 1.25f}};
    for (const tCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        EXPECT_STREQ(script.getLastText(entry.label), "AB");
        const std::vector<float> xs = centres(entry.label);
        // Both glyphs must be found before xs[0] and xs[1] are read.
        ASSERT_EQ(xs.size(), 2u);
        EXPECT_NEAR(xs[0], entry.a, 1e-5f);
        EXPECT_NEAR(xs[1], entry.b, 1e-5f);
    }
}

TEST_F(CindervaleHudScript, AStaticLabelIsLaidOutAgainOnlyWhenItsTextChangesOrOnRedraw)
{
    script.init(environment);
    std::strcpy(block->carSpeed, "A");
    script.stepLabels(environment);
    auto* labels = static_cast<cCindervaleHudLoader::tLabel*>(block->labels);
    const auto* pool = script.getPool(0, 'A');
    ASSERT_EQ(pool->size(), 1u);
    // Moved by hand: a step with the same text leaves it there, a redraw places it again.
    pool->front().object->getTransform()->setPosition(glm::vec4(9.0f, 0.0f, 0.0f, 0.0f));
    // The glyph keeps its own copy of the position beside the object's transform, and centres()
    // and the checks read that copy, so both are changed. getPool() hands out a const pool, hence
    // the cast.
    const_cast<cCindervaleHudScript::tGlyph&>(pool->front()).position[0] = 9.0f;
    script.stepLabels(environment);
    EXPECT_FLOAT_EQ(pool->front().position[0], 9.0f);
    labels[0].redraw = 1;
    script.stepLabels(environment);
    // Back where the layout puts it: frame 1, plus half the advance 0.25, plus the shift 0.1.
    EXPECT_NEAR(pool->front().position[0], 1.35f, 1e-5f);
    // The request is used up by one step. Otherwise the label would be laid out again on each
    // following one.
    EXPECT_EQ(labels[0].redraw, 0);
    // The redraw uses the existing glyph again instead of adding a second one to the pool.
    EXPECT_EQ(pool->size(), 1u);
}

TEST_F(CindervaleHudScript, DigitsAreMeasuredFromTheirGeometryWhenFirstDrawn)
{
    script.init(environment);
    std::strcpy(block->gear, "0");
    script.stepLabels(environment);
    const auto* sets = static_cast<cCindervaleHudLoader::tCharacterSet*>(block->characterSets);
    // The advance is the width of the mesh and the height its extent in y, the two sizes given to
    // quad() in SetUp().
    EXPECT_NEAR(sets[1].characterAdvance['0'], 0.6f, 1e-5f);
    EXPECT_NEAR(sets[1].characterHeight['0'], 0.8f, 1e-5f);
    // Right-aligned on its frame at x = 0: measured before the label's width is summed.
    const std::vector<float> xs = centres(3);
    ASSERT_EQ(xs.size(), 1u);
    // The width 0.6 puts the start of the line at -0.6 and the centre of the digit at -0.3. With
    // FLT_MAX still in place as the advance, the digit would land far outside the scene.
    EXPECT_NEAR(xs[0], -0.3f, 1e-5f);
}

TEST_F(CindervaleHudScript, AMissingRefValueWarnsAndLeavesTheLabel)
{
    auto* labels = static_cast<cCindervaleHudLoader::tLabel*>(block->labels);
    // The text is released with free(), so its replacement has to come from malloc() as well,
    // which strdup() uses. It is swapped before init(), so the unknown name is there whichever
    // call looks it up.
    std::free(labels[0].text);
    labels[0].text = strdup("noSuchMember");
    script.init(environment);
    script.stepLabels(environment);
    EXPECT_TRUE(engine.log.contains("There is no refValue with name <noSuchMember>!"));
    // The label keeps an empty text, not a null one, and the other labels are still stepped.
    EXPECT_STREQ(script.getLastText(0), "");
}

TEST_F(CindervaleHudScript, NitroMotionRisesAndFallsOverItsTimes)
{
    block->hudMovingTimeWhenNitroOn = 2.0f;
    block->hudMovingTimeWhenNitroOff = 2.0f;
    block->nitroLevel = 1.0f;
    // The level goes from 0 to 1, which starts the rise: 0.5 of 2 seconds gives 0.25.
    EXPECT_NEAR(script.updateNitroMotion(block, 0.5f), 0.25f, 1e-6f);
    // updateNitroMotion() tells a start from a continuation by comparing the level with the
    // previous one. The test moves the previous level on by hand; left at 0, the next call would
    // look like a new start.
    block->prevNitroLevel = 1.0f;
    EXPECT_NEAR(script.updateNitroMotion(block, 0.5f), 0.5f, 1e-6f);
    // Falling starts from the full motion even when the rise had not finished.
    block->nitroLevel = 0.0f;
    // The timer is set to the full 2 seconds and loses 0.5, so the motion is 1.5 / 2 = 0.75. Going
    // on from the unfinished rise at 0.5 would give 0.25.
    EXPECT_NEAR(script.updateNitroMotion(block, 0.5f), 0.75f, 1e-6f);
    block->prevNitroLevel = 0.0f;
    block->nitroLevel = 0.25f;
    // The new rise begins at zero again, not at the 0.75 where the fall stood. A level of 0.25
    // starts it just as a full one does and does not scale it, as the timer of 0.5 confirms.
    EXPECT_NEAR(script.updateNitroMotion(block, 0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(block->moveTimerWhenNitro, 0.5f, 1e-6f);
}

TEST_F(CindervaleHudScript, AModifierTurnsItsObjectAboutZFromItsBaseRotation)
{
    script.init(environment);
    auto* objects = static_cast<cCindervaleHudLoader::tObject*>(block->objectsWithModifier);
    // The object is found in the scene by its name; without it there would be no transform to
    // read.
    ASSERT_NE(objects[0].object, nullptr);
    for (const float value : {0.5f, 1.0f}) {
        SCOPED_TRACE(value);
        block->rpm = value;
        // The whole step() is needed here, since stepLabels() is concerned only with the labels.
        script.step(environment);
        float matrix[16];
        objects[0].object->getTransform()->getMatrix(matrix);
        // The value runs from min to max, so 0.5 gives -120 + 240 * 0.5 = 0 degrees and 1 gives
        // 120. The turn goes against the sign, hence -120 degrees, here converted to radians.
        const float angle = value == 0.5f ? 0.0f : -120.0f * 0.017453292f;
        EXPECT_NEAR(matrix[0], std::cos(angle), 1e-5f);
        EXPECT_NEAR(matrix[1], std::sin(angle), 1e-5f);
    }
}

} // namespace cCindervaleHudScriptTests

namespace cCindervaleHudScriptTests {

// The game's own layout and HUD scene, as the content generator writes them.
TEST(CindervaleHudSample, TheSampleLayoutLoadsEveryLabelWithItsGlyphs)
{
    cCindervaleEngine engine;
    if (!engine.ready())
        GTEST_SKIP() << "no display";
    auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    if (!structs->findStruct(cCindervaleHudScriptNativeStruct::NAME))
        structs->registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
    cCindervaleHudScript script;
    IScriptEnvironment* environment = script.createEnvironment();
    auto* block = static_cast<tBlock*>(environment->getParameter(cCindervaleHudScriptNativeStruct::NAME));
    block->renderTarget = engine.renderTarget;
    {
        // The loader lives only in this inner block. The script is killed before the block ends,
        // while the tables are still there, and the environment is deleted after the engine has
        // run once more without the loader.
        cCindervaleHudLoader loader;
        loader.setHudScriptEnvironment(environment);
        loader.load();
        engine.run(1);
        // These three messages mark a dropped label or a failed file. A sample layout that had
        // lost a few labels could still pass the count below.
        EXPECT_FALSE(engine.log.contains("Invalid characterSet name"));
        EXPECT_FALSE(engine.log.contains("is not supported"));
        EXPECT_FALSE(engine.log.contains("Hud load failed"));
        EXPECT_STREQ(loader.getCameraName(), "hudCamera");
        ASSERT_NE(block->level, nullptr);
        EXPECT_NE(block->hudGroupId, 255);
        EXPECT_GT(block->nLabel, 80);
        EXPECT_NE(block->level->getObjectByName("black_backline.002"), nullptr);
        const auto* sets = static_cast<cCindervaleHudLoader::tCharacterSet*>(block->characterSets);
        // The text font, the race screen's digits and the countdown's large set.
        ASSERT_EQ(block->nCharacterSet, 3);
        // Takes both ends of the upper-case, lower-case and digit ranges and two punctuation
        // marks, so a set cut short at either end is noticed.
        for (const char c : std::string("AZaz09!?")) {
            SCOPED_TRACE(c);
            EXPECT_NE(sets[0].characterObjectIDs[static_cast<uint8_t>(c)], cCindervaleHudLoader::NO_GLYPH);
            EXPECT_GT(sets[0].characterAdvance[static_cast<uint8_t>(c)], 0.05f);
            EXPECT_GT(sets[0].characterHeight[static_cast<uint8_t>(c)], 0.3f);
        }
        // Nothing has been drawn yet, so this set's digits still wait to be measured, while the
        // text font above already has its metrics.
        EXPECT_EQ(sets[1].characterAdvance['7'], FLT_MAX);
        EXPECT_NE(sets[1].characterObjectIDs['7'], cCindervaleHudLoader::NO_GLYPH);
        for (const char c : std::string("123START")) {
            SCOPED_TRACE(c);
            EXPECT_NE(sets[2].characterObjectIDs[static_cast<uint8_t>(c)], cCindervaleHudLoader::NO_GLYPH);
        }
        script.init(environment);
        std::strcpy(block->carSpeed, "123");
        std::strcpy(block->laps, "1/3");
        script.step(environment);
        // The step has looked up the values the labels refer to, so a name in the layout that the
        // block does not have would have left this warning.
        EXPECT_FALSE(engine.log.contains("There is no refValue"));
        script.kill(environment);
    }
    engine.run(1);
    script.deleteEnvironment(environment);
}

} // namespace cCindervaleHudScriptTests

