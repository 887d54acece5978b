// The menu's pages read from the fixture's menu and page files, their labels with localised and
// formatted texts, and page switches.

#include "script/menuTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"

namespace {

using namespace menutest;

TEST_F(MenuTest, PagesItemsLabelsAndTabOrderComeFromThePageFiles)
{
    ASSERT_EQ(menu->getNumPages(), 2u);
    cMenu::tPage* main = page("main");
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->groupName, "main");
    ASSERT_EQ(main->items.size(), 3u);
    // The third item's label comes first among the labels, as it stands first in the file.
    ASSERT_EQ(main->labels.size(), 3u);
    EXPECT_EQ(main->items[2].label, 0);
    EXPECT_EQ(main->items[0].label, -1);
    // Without initItem and backItem: the first item is initial, the last goes back.
    EXPECT_EQ(main->initItem, 0);
    EXPECT_EQ(main->backItem, 2);
    const uint8_t next[] = {1, 2, 0};
    const uint8_t previous[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(main->items[i].next, next[i]) << i;
        EXPECT_EQ(main->items[i].previous, previous[i]) << i;
    }
    EXPECT_EQ(main->sequences.size(), 1u);
    EXPECT_EQ(menu->getGlobalSequences().size(), 4u);
    EXPECT_EQ(menu->getGlobalFunctions().size(), 2u);
    // The one level both pages name was loaded once, and every page starts hidden.
    ASSERT_NE(menu->getMenuLevel(), nullptr);
    EXPECT_EQ(menu->getActivePage(), nullptr);
    EXPECT_FALSE(log.contains("nLoadedLevel == 0")) << log.all();
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
    EXPECT_FALSE(log.contains("WRN")) << log.all();
}

TEST_F(MenuTest, ItemAndPageScriptsReceiveTheirElementsObjectsTextsAndLevel)
{
    cMenu::tPage* main = page("main");
    IScriptEnvironment* first = main->items[0].script->getEnvironment();
    auto* record = static_cast<tRecordingRecord*>(first->getParameter("cRecordingNativeStruct"));
    EXPECT_EQ(record->node, main->items[0].node);
    ASSERT_NE(record->object, nullptr);
    EXPECT_STREQ(record->object->getObjectName(), "button1(/menu/button)");
    EXPECT_EQ(record->level, menu->getMenuLevel());
    auto* third = static_cast<tRecordingRecord*>(main->items[2].script->getEnvironment()->getParameter(
        "cRecordingNativeStruct"));
    EXPECT_EQ(third->text, main->labels[0].text);

    tRecordingRecord* pageData = pageRecord("main");
    ASSERT_NE(pageData, nullptr);
    EXPECT_EQ(pageData->node, main->root);
    EXPECT_EQ(pageData->nLabel, 3);
    EXPECT_EQ(pageData->labelTexts[1], main->labels[1].text);
    EXPECT_EQ(pageData->labelNodes[2], main->labels[2].node);
    // The options page names no script: the default page script runs it.
    EXPECT_NE(page("options")->script, nullptr);
    EXPECT_EQ(menu->findItemById("main"), main->script);
    EXPECT_EQ(menu->findItemById("second"), main->items[1].script);
    EXPECT_EQ(menu->findItemById("back"), page("options")->items[0].script);
    EXPECT_EQ(menu->findItemById("nothing"), nullptr);
}

TEST_F(MenuTest, SetPageShowsTheGroupAndLabelsAndFocusesTheInitialItem)
{
    ILevel* level = menu->getMenuLevel();
    auto hidden = [&](const char* name) {
        IObject* object = level->getObjectByName(name);
        auto* render = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
        return render->isHidden();
    };
    EXPECT_TRUE(hidden("button1"));
    EXPECT_TRUE(hidden("backButton"));
    EXPECT_EQ(run("setPage", "'main'"), cMenu::COMMAND_DONE);
    EXPECT_FALSE(hidden("button1"));
    EXPECT_TRUE(hidden("backButton"));
    EXPECT_EQ(menu->getActivePage(), page("main"));
    EXPECT_EQ(page("main")->activeItem, 0);
    EXPECT_EQ(script.journal, (std::vector<std::string>{"main: onShow()", "first: record(enter first)"}));

    // The active page again changes nothing.
    EXPECT_EQ(run("setPage", "main"), cMenu::COMMAND_DONE);
    EXPECT_TRUE(script.journal.empty());

    // false keeps the old page's group shown.
    EXPECT_EQ(run("setPage", "'options', false"), cMenu::COMMAND_DONE);
    EXPECT_FALSE(hidden("button1"));
    EXPECT_FALSE(hidden("backButton"));
    EXPECT_EQ(script.journal, (std::vector<std::string>{"first: record(leave first)"}));
    EXPECT_EQ(run("setPage", "main,  true"), cMenu::COMMAND_DONE);
    EXPECT_TRUE(hidden("backButton"));
    // Back on the main page the item last focused there takes the focus again.
    EXPECT_EQ(page("main")->activeItem, 0);
}

TEST_F(MenuTest, LabelsShowLocalisedTextsWithTheirScriptParametersFormatted)
{
    run("setPage", "main");
    pageRecord("main")->score = 42;
    pass();
    EXPECT_EQ(labelText(0), "Hi");
    EXPECT_EQ(labelText(1), "00042");
    // A reference name the language file lacks shows as itself, reported once.
    EXPECT_EQ(labelText(2), "NO_SUCH_NAME");
    pass();
    EXPECT_EQ(log.count("No localized text with refname: NO_SUCH_NAME"), 1) << log.all();
    pageRecord("main")->score = 7;
    pass();
    EXPECT_EQ(labelText(1), "00007");
    // A hidden page's labels are empty.
    run("setPage", "options");
    EXPECT_STREQ(static_cast<cText*>(page("main")->labels[1].text)->getText(), "");
}

TEST_F(MenuTest, LabelFormatsPrintOnlyPlainConversionsOfTheParametersType)
{
    run("setPage", "main");
    tRecordingRecord* record = pageRecord("main");
    record->score = 42;
    record->speed = 2.5f;
    record->lives = 3;
    // A text member of four characters, full to its end: read no further than it.
    std::memcpy(record->tag, "ABCD", 4);
    IScriptEnvironment* environment = page("main")->script->getEnvironment();
    std::strcpy(static_cast<char*>(environment->getParameter("name")), "Ann");
    const struct {
        const char* text;
        const char* shown;   // NULL: the text is left as it was
    } cases[] = {
        {"score %d$(score)!", "score 42!"},
        {"[%-4d$(score)]", "[42  ]"},
        {"%+.1f$(speed)", "+2.5"},
        {"%s$(name) wins", "Ann wins"},
        {"%s$(tag)|%d$(lives)", "ABCD|3"},
        {"100%% sure", "100% sure"},
        {"%05d$(missing)|", "|"},
        // Conversions that do not fit the parameter, or are more than flags, width and
        // precision, show as they stand.
        {"%d$(speed)", "%d$(speed)"},
        {"%s$(score)", "%s$(score)"},
        {"%n$(score)", "%n$(score)"},
        {"%ld$(score)", "%ld$(score)"},
        {"%x$(score)", "%x$(score)"},
        {"%1$d$(score)", "%1$d$(score)"},
        {"%9999d$(score)", "%9999d$(score)"},
        // Without "$(" or ")" the label stays.
        {"%d no parameter", nullptr},
        {"%d$(score", nullptr},
        {"%0123456789012345d$(score)", nullptr},
    };
    for (const auto& c : cases) {
        std::string shown = "unchanged";
        const bool changed = menu->formatLabelText(c.text, shown);
        if (c.shown) {
            EXPECT_TRUE(changed) << c.text;
            EXPECT_EQ(shown, c.shown) << c.text;
        } else {
            EXPECT_FALSE(changed) << c.text;
        }
    }
    EXPECT_TRUE(log.contains("Invalid format: %x")) << log.all();
    EXPECT_TRUE(log.contains("ASSERT paramStart - ch < sizeof(formatStr)")) << log.all();
    // Expansions are bounded by the label's buffer.
    std::string shown;
    EXPECT_FALSE(menu->formatLabelText(std::string(1100, 'x').c_str(), shown));
}

TEST_F(MenuTest, UnloadDropsScriptsTextsAndTheLevel)
{
    run("setPage", "main");
    pass();
    menu->unload();
    EXPECT_EQ(menu->getActivePage(), nullptr);
    EXPECT_EQ(menu->getMenuLevel(), nullptr);
    for (size_t i = 0; i < menu->getNumPages(); ++i) {
        cMenu::tPage* each = menu->getPage(i);
        EXPECT_EQ(each->script, nullptr);
        for (const cMenu::tItem& item : each->items)
            EXPECT_EQ(item.script, nullptr);
        for (const cMenu::tLabel& label : each->labels)
            EXPECT_EQ(label.text, nullptr);
    }
    EXPECT_EQ(input->getScope(0)->activeInputComponent, IInput::NONE);
    pass();
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

// A sequence can start the menu again while it is loaded: the second load takes the place of the
// first, whose scripts and texts would otherwise run on unseen and never be freed.
TEST_F(MenuTest, LoadingAgainReplacesTheScriptsAndTextsOfTheFirstLoad)
{
    auto liveScripts = [] {
        int count = 0;
        for (int i = 0; i < gLiveObjectList->count; ++i)
            count += gLiveObjectList->items[i]->classId == ClassID::SCRIPT_COMPONENT ? 1 : 0;
        return count;
    };
    ASSERT_NE(gLiveObjectList, nullptr);
    const int scripts = liveScripts();
    const int objects = gLiveObjectList->count;
    ASSERT_GT(scripts, 0);
    run("setPage", "main");
    pass();

    menu->load();
    EXPECT_EQ(liveScripts(), scripts);
    EXPECT_EQ(gLiveObjectList->count, objects);
    // The new scripts have their elements, and the pages work as after the first load.
    cMenu::tPage* page = menu->getPage(0);
    ASSERT_NE(page->script, nullptr);
    EXPECT_NE(static_cast<tRecordingRecord*>(page->script->getEnvironment()->getParameter("cRecordingNativeStruct"))->node,
              nullptr);
    run("setPage", "main");
    pass();
    EXPECT_NE(menu->getActivePage(), nullptr);
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

} // namespace
