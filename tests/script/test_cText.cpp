// Fonts read from their XML with one instance-pool template per character object, and 3-D
// texts laid out from character instances.

#include "script/menuTestSupport.h"

#include "engine/base/cLevel.h"
#include "engine/base/cTransform.h"
#include "engine/render/cRenderComponent.h"

namespace {

using namespace menutest;

class TextTest : public MenuTest {
protected:
    // Set in the constructor because GoogleTest runs it before SetUp, so the flag already holds
    // when MenuTest::SetUp is called.
    TextTest() { loadsMenu = false; }

    void SetUp() override
    {
        MenuTest::SetUp();
        level = static_cast<cLevel*>(newLevel());
    }
    void TearDown() override
    {
        // The order matters: texts go first because they were given the level, then the level,
        // then the base fixture, whose font manager has to be there to destroy the texts.
        for (IText* text : texts)
            fonts->destroyText(text);
        releaseObject(level);
        MenuTest::TearDown();
    }

    // Makes a text of the font "test", or returns null if that font isn't there. The single
    // resolve at the end does the layout for the level, alignment and value set before it, so the
    // instances can be inspected on return.
    cText* makeText(const char* value, int32_t alignment = IText::ALIGN_LEFT)
    {
        IText* text = fonts->createText("test");
        if (!text)
            return nullptr;
        // Recorded at once, so TearDown destroys the text even if the test stops early.
        texts.push_back(text);
        text->setLevel(level);
        text->setAlignment(alignment);
        text->setText(value);
        text->resolve();
        return static_cast<cText*>(text);
    }
    // The local x of each instance of the character in use.
    static std::vector<float> positionsOf(cText* text, char code)
    {
        std::vector<float> xs;
        // The cast keeps codes above 127 positive where char is signed.
        for (IObject* instance : text->getUsedInstances(static_cast<uint8_t>(code))) {
            float matrix[16];
            instance->getTransform()->getMatrix(matrix);
            // Of the 16 floats, the last four hold the translation, and element 12 is its x.
            xs.push_back(matrix[12]);
        }
        return xs;
    }

    cLevel* level = nullptr;
    std::vector<IText*> texts;
};

TEST_F(TextTest, AFontMapsItsCharactersAndLoadsEachObjectOnce)
{
    ASSERT_EQ(fonts->getNumFonts(), 1u);
    const cFontManager::tFont* font = fonts->getFont(0);
    EXPECT_EQ(font->name, "test");
    EXPECT_EQ(font->setName, "fonts/test");
    // The char without "code" is left out; the one without "objectName" has no object.
    EXPECT_EQ(font->characters.size(), 6u);
    // 'x' isn't in the font at all, whereas '?' below is a character that merely has no template.
    // Layout skips both.
    EXPECT_EQ(font->map[static_cast<uint8_t>('x')], cFontManager::NO_CHARACTER);
    const cFontManager::tCharacter* wide = fonts->getFontCharacter(0, 'H');
    const cFontManager::tCharacter* narrow = fonts->getFontCharacter(0, 'i');
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(wide->sizeX, 1.0f);
    EXPECT_EQ(narrow->offsetX, 0.1f);
    EXPECT_NE(wide->templateId, narrow->templateId);
    EXPECT_EQ(fonts->getFontCharacter(0, '4')->templateId, narrow->templateId);
    EXPECT_EQ(fonts->getFontCharacter(0, '?')->templateId, cFontManager::NO_TEMPLATE);
    // 'H' uses one object, 'i' and '4' share the other, and '?' has none, which makes two.
    EXPECT_EQ(fonts->getNumLoadedObjects(), 2u);

    // Loading it again keeps one record; a second font of the same set shares the objects.
    fonts->loadFont("test");
    // "WIDE" still finds the object loaded as "wide": the template is the same and the number of
    // loaded objects doesn't grow, so case doesn't matter here.
    folder.write("fonts/copy.xml", "<font name=\"fonts/test\"><char code=\"A\" objectName=\"WIDE\" sizeX=\"1\" /></font>");
    fonts->loadFont("copy");
    EXPECT_EQ(fonts->getNumFonts(), 2u);
    EXPECT_EQ(fonts->getNumLoadedObjects(), 2u);
    EXPECT_EQ(fonts->getFontCharacter(1, 'A')->templateId, wide->templateId);
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
    EXPECT_FALSE(log.contains("WRN")) << log.all();
}

TEST_F(TextTest, MissingFontsAndCharacterObjectsAreReportedAndReplaced)
{
    EXPECT_EQ(fonts->createText("nope"), nullptr);
    EXPECT_TRUE(log.contains("Font not found <nope>!"));
    folder.write("fonts/ghost.xml", "<font name=\"fonts/test\"><char code=\"g\" objectName=\"ghost\" sizeX=\"1\" /></font>");
    fonts->loadFont("ghost");
    EXPECT_TRUE(log.contains("Failed to load geometry from <ghost>!")) << log.all();
    // The character still has a template, made of the error geometry.
    EXPECT_NE(fonts->getFontCharacter(1, 'g')->templateId, cFontManager::NO_TEMPLATE);
    fonts->loadFont("nofile");
    // Font 0 is "test" and font 1 is "ghost". A font whose file is missing adds no record, and
    // neither does the one without a set name below.
    EXPECT_EQ(fonts->getNumFonts(), 2u);
    folder.write("fonts/noset.xml", "<font><char code=\"A\" objectName=\"wide\" /></font>");
    fonts->loadFont("noset");
    EXPECT_TRUE(log.contains("ASSERT setName != NULL"));
    EXPECT_EQ(fonts->getNumFonts(), 2u);
}

TEST_F(TextTest, HiIsLaidOutFromItsCharacterInstancesForEachAlignment)
{
    // H is 1 wide, i is 0.5 wide with an offset of 0.1: the text is 1.6 wide.
    const struct {
        int32_t alignment;
        // Expected centres. Left-aligned, H is at 1 / 2 = 0.5 and i at 1 + 0.1 + 0.5 / 2 = 1.35.
        // Middle takes off half the width of 1.6, giving -0.3 and 0.55; right takes off the whole,
        // giving -1.1 and -0.25.
        float h, i;
    } cases[] = {
        {IText::ALIGN_LEFT, 0.5f, 1.35f},
        {IText::ALIGN_MIDDLE, -0.3f, 0.55f},
        {IText::ALIGN_RIGHT, -1.1f, -0.25f},
    };
    for (const auto& c : cases) {
        cText* text = makeText("Hi", c.alignment);
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(positionsOf(text, 'H').size(), 1u) << c.alignment;
        ASSERT_EQ(positionsOf(text, 'i').size(), 1u) << c.alignment;
        EXPECT_NEAR(positionsOf(text, 'H')[0], c.h, 1e-5f) << c.alignment;
        EXPECT_NEAR(positionsOf(text, 'i')[0], c.i, 1e-5f) << c.alignment;
    }
    // The first text made, the left-aligned one. Its instance name is built from the font's index,
    // the character, the set and the object.
    IObject* h = static_cast<cText*>(texts[0])->getUsedInstances('H')[0];
    EXPECT_STREQ(h->getObjectName(), "font0.'H' char(fonts/test/wide)");
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(TextTest, CharactersTheFontLacksAreSkippedWithAWarningEachLayout)
{
    cText* text = makeText("H?xi");
    EXPECT_EQ(log.count("No '?' character object found!"), 1);
    EXPECT_EQ(log.count("No 'x' character object found!"), 1);
    // Nothing advances for them: i follows H as in "Hi".
    EXPECT_NEAR(positionsOf(text, 'i')[0], 1.35f, 1e-5f);
    // The same text again is not laid out again.
    text->setText("H?xi");
    // The warning is given once per layout, so its count tells how many layouts took place.
    text->resolve();
    EXPECT_EQ(log.count("No 'x' character object found!"), 1);
    text->setAlignment(IText::ALIGN_LEFT);
    text->resolve();
    EXPECT_EQ(log.count("No 'x' character object found!"), 1);
    text->setSpacing(1.0f);
    text->resolve();
    // Setting the spacing asks for a new layout, unlike the repeated text and alignment above, so
    // the warning comes a second time.
    EXPECT_EQ(log.count("No 'x' character object found!"), 2);
}

TEST_F(TextTest, FreedInstancesAreHiddenAndUsedAgain)
{
    cText* text = makeText("HH");
    EXPECT_EQ(positionsOf(text, 'H'), (std::vector<float>{0.5f, 1.5f}));
    text->setText("H");
    text->resolve();
    EXPECT_EQ(text->getUsedInstances('H').size(), 1u);
    // The second instance is no longer in use but stays in the pool. Going back to "HH" takes it
    // from there, so the pool remains at 2.
    EXPECT_EQ(text->getPoolSize('H'), 2u);
    text->setText("HH");
    text->resolve();
    EXPECT_EQ(text->getUsedInstances('H').size(), 2u);
    EXPECT_EQ(text->getPoolSize('H'), 2u);
    // Spacing scales the second half of each advance.
    text->setSpacing(3.0f);
    text->resolve();
    // The second half of the first H's advance grows from 0.5 to 0.5 x 3 = 1.5, so the next
    // character starts at 2 and its centre is at 2.5.
    EXPECT_EQ(positionsOf(text, 'H'), (std::vector<float>{0.5f, 2.5f}));
}

TEST_F(TextTest, TheBoundingQuadSurroundsTheTextInItsPlacement)
{
    cText* text = makeText("Hi");
    text->setPosition(glm::vec4(2.0f, 3.0f, 0.0f, 1.0f));
    text->resolve();
    // 1.6 wide, 1.5 high (the tallest character); left-aligned texts start at their position.
    const glm::vec4* quad = text->getBoundingQuad();
    // Clockwise from the top left, with y pointing up. x runs from 2 to 2 + 1.6, and the height of
    // 1.5 lies evenly about y = 3, giving 3.75 and 2.25.
    const glm::vec2 expected[4] = {{2.0f, 3.75f}, {3.6f, 3.75f}, {3.6f, 2.25f}, {2.0f, 2.25f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(quad[i].y, expected[i].y, 1e-5f) << i;
    }
    text->setAlignment(IText::ALIGN_RIGHT);
    // The quad follows the new alignment without a resolve: the right edge is now at the position,
    // so the left one is at 2 - 1.6 = 0.4.
    EXPECT_NEAR(text->getBoundingQuad()[0].x, 0.4f, 1e-5f);
    // Turned a quarter about z, the width runs along y.
    const glm::vec4 rows[3] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
    text->setRotation(rows);
    text->setAlignment(IText::ALIGN_MIDDLE);
    text->resolve();
    // Corner 1 is (0.8, 0.75) before the turn. The rows send x to +y and y to -x, so it ends at x
    // = 2 - 0.75 = 1.25 and y = 3 + 0.8 = 3.8.
    EXPECT_NEAR(text->getBoundingQuad()[1].y, 3.8f, 1e-5f);
    EXPECT_NEAR(text->getBoundingQuad()[1].x, 1.25f, 1e-5f);
}

TEST_F(TextTest, ColourGoesToEveryCharacterInUse)
{
    cText* text = makeText("Hi");
    text->setColor(1.0f, 0.5f, 0.0f, 1.0f);
    text->resolve();
    for (char code : {'H', 'i'}) {
        auto* render = dynamic_cast<cRenderComponent*>(
            text->getUsedInstances(static_cast<uint8_t>(code))[0]->getComponent(IObject::RENDER_COMPONENT_SLOT));
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(render->getColor()[1], 0.5f) << code;
    }
    text->setAlpha(0.25f);
    // "Hi" used one H, so "HH" brings in a second instance, which must get the text's colour and
    // alpha too.
    text->setText("HH");
    text->resolve();
    for (IObject* instance : text->getUsedInstances('H'))
        EXPECT_EQ(dynamic_cast<cRenderComponent*>(instance->getComponent(IObject::RENDER_COMPONENT_SLOT))->getColor()[3],
                  0.25f);
}

TEST_F(TextTest, TheTwoHundredFiftySixthFontAndCharacterAreRefused)
{
    std::string chars;
    // The same code 256 times: the limit counts entries, not distinct characters. The first 255
    // are kept.
    for (int i = 0; i < 256; ++i)
        chars += "<char code=\"A\" objectName=\"wide\" />";
    folder.write("fonts/many.xml", "<font name=\"fonts/test\">" + chars + "</font>");
    fonts->loadFont("many");
    EXPECT_EQ(fonts->getFont(1)->characters.size(), 255u);
    EXPECT_TRUE(log.contains("ASSERT font->nCharacter < 255"));
    for (int i = 0; i < 260; ++i) {
        const std::string name = "f" + std::to_string(i);
        // A font without characters still takes up a place among the fonts.
        folder.write("fonts/" + name + ".xml", "<font name=\"fonts/test\" />");
        fonts->loadFont(name.c_str());
    }
    EXPECT_EQ(fonts->getNumFonts(), 255u);
    EXPECT_TRUE(log.contains("ASSERT nFont < 255"));
    // The last font keeps index 254: texts of every font are made.
    EXPECT_EQ(static_cast<cText*>(makeText(""))->getFont(), 0);
    // "test" is font 0 and "many" font 1, so f0 has index 2 and f252 has 254, the last place. f253
    // to f259 are refused.
    IText* last = fonts->createText("f252");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<cText*>(last)->getFont(), 254);
    // Made without makeText, so it has to be added here for TearDown to destroy it.
    texts.push_back(last);
}

} // namespace
