// Damaged and hostile menu, font and language files: each loads with logged errors and
// without a crash, and the menu still runs on what it could read.

#include "script/menuTestSupport.h"

#include "engine/base/cLevel.h"

#include <utility>

namespace {

using namespace menutest;

// Drives the menu, font and language loaders from a table of broken inputs. Each entry holds the
// files to write, the kind that picks the loader, and a text the log must contain at the end. The
// parameterised test writes the files first, loads them, then uses whatever came out: menus are
// walked page by page, fonts draw a short text, and language files are asked for a key. A separate
// test at the end looks at single font characters that lack a code or an object. Both fixtures
// clear loadsMenu in their constructors, ahead of SetUp.
enum tKind { MENU_FILE, FONT_FILE, LANGUAGE_FILE };

struct tCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    tKind kind;
    // Path and content, written in this order below the test's folder. The list may be empty, as
    // for a language file that is missing.
    std::vector<std::pair<std::string, std::string>> files;
    // One text that must occur somewhere in the log; other messages beside it do not fail the
    // case.
    const char* logged;
};

std::string many(const std::string& element, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += element;
    return text;
}

// A std::string rather than a char array, so that the literals in the table can be joined to it
// with +. It has to stay above kCases: both are initialised at run time, in the order they stand
// in this file.
const std::string kLevel = "source=\"levels/menu.kvl\"";

// Most broken files come with sound ones beside them, so that there is something left to run: the
// truncated menu file still names a good page. Counts and lengths lie just or far beyond a limit,
// such as 300 items against 255 or 260 pages against 255. The garbage language file gives its
// lengths, 11 and 6, because it holds a zero byte at which a plain literal would be cut off.
const tCase kCases[] = {
    {"EmptyMenuFile", MENU_FILE, {{"m.xml", ""}}, "Menu file <m.xml> has no root element."},
    {"TruncatedMenuFile", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /><scr"},
                                      {"p.xml", "<page id=\"p\" " + kLevel + "><item object=\"button1\" /></page>"}},
     "XML file <m.xml> ends with"},
    {"AlteredMenuFile", MENU_FILE, {{"m.xml", "<menu><paeg source=\"p.xml\" /></menu>"},
                                    {"p.xml", "<page id=\"p\" " + kLevel + "><item object=\"button1\" /></page>"}},
     "Menu file <m.xml> gives no page."},
    {"MissingPageFile", MENU_FILE, {{"m.xml", "<menu><page source=\"nope.xml\" /><page /></menu>"}},
     "Failed to open file <nope.xml>!"},
    {"TruncatedPageFile", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /></menu>"},
                                      {"p.xml", "<page id=\"p\" " + kLevel + "><item object=\"button1\" onClick=\"setPage('p')\"><label font=\"test\">HEL"}},
     "XML file <p.xml> ends with"},
    {"ElementsWithoutAttributes", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /></menu>"},
                                              {"p.xml", "<page><item /><item><label /></item><label /><script /></page>"}},
     "Page file <p.xml> gives its page no id"},
    {"UnknownCommandsAndScripts", MENU_FILE,
     {{"m.xml", "<menu><page source=\"p.xml\" /><script>sequence s() { noSuchCommand(1); setPage(p); }</script></menu>"},
      {"p.xml", "<page id=\"p\" " + kLevel + " script=\"noSuchPageScript\"><item id=\"a\" object=\"button1\" script=\"noSuchScript\" onClick=\"doesNotExist(1)\" onMouseEnter=\"alsoUnknown()\" onKey=\"keyed(\" /></page>"}},
     "Script not found: noSuchScript"},
    {"UnsupportedAlignment", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /></menu>"},
                                         {"p.xml", "<page id=\"p\" " + kLevel + "><label font=\"test\" align=\"diagonal\">HELLO</label></page>"}},
     "Not supported alignment: diagonal"},
    {"MissingFontAndObjects", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /></menu>"},
                                          {"p.xml", "<page id=\"p\" " + kLevel + "><label font=\"nope\" object=\"nowhere\">HELLO</label><item object=\"nothing\" /></page>"}},
     "Font not found <nope>!"},
    {"OverLongNames", MENU_FILE,
     {{"m.xml", "<menu><page source=\"p.xml\" /><script>sequence s() { setPage('" + std::string(40, 'p') + "'); playSound(" + std::string(200, 's') + "); }</script></menu>"},
      {"p.xml", "<page id=\"p\" " + kLevel + "><item object=\"button1\" onClick=\"" + std::string(100, 'n') + "()\" onMouseEnter=\"f(" + std::string(100, 'x') + ")\" /></page>"}},
     "Buffer too small!"},
    {"UnbalancedScript", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /><script>sequence s() { a(); sequence</script></menu>"},
                                     {"p.xml", "<page id=\"p\" " + kLevel + "><script>function f() { b(1) function</script></page>"}},
     "has no end"},
    {"TabOrderToNobody", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /></menu>"},
                                     {"p.xml", "<page id=\"p\" " + kLevel + "><item tabNext=\"nobody\" tabPrev=\"\" initItem=\"\" /><item initItem=\"\" backItem=\"\" backItem=\"\" /></page>"}},
     "ASSERT page->initItem == NULL"},
    {"TooManyItemsAndLabels", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /></menu>"},
                                          {"p.xml", "<page id=\"p\">" + many("<item object=\"button1\" />", 300) + many("<label>HELLO</label>", 300) + "</page>"}},
     "a page holds at most 255 items"},
    {"TooManyPages", MENU_FILE, {{"m.xml", "<menu>" + many("<page source=\"p.xml\" />", 260) + "</menu>"},
                                 {"p.xml", "<page id=\"p\" />"}},
     "ASSERT nPage < 255"},
    {"TwoLevels", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /><page source=\"q.xml\" /></menu>"},
                              {"p.xml", "<page id=\"p\" " + kLevel + " />"},
                              {"q.xml", "<page id=\"q\" source=\"levels/other.kvl\" />"},
                              {"levels/other.kvl", "<?xml version=\"1.0\"?>\n<level version=\"0.1\"><instances /></level>\n"}},
     "ASSERT nLoadedLevel == 0"},
    {"MissingLevel", MENU_FILE, {{"m.xml", "<menu><page source=\"p.xml\" /></menu>"},
                                 {"p.xml", "<page id=\"p\" source=\"levels/nope.kvl\"><item object=\"button1\" /><label font=\"test\">HELLO</label></page>"}},
     "Menu level <levels/nope.kvl> did not load."},
    {"EmptyFontFile", FONT_FILE, {{"fonts/f.xml", ""}}, "Font not found <f>!"},
    {"TruncatedFontFile", FONT_FILE, {{"fonts/f.xml", "<font name=\"fonts/test\"><char code=\"H\" objectName=\"wi"}},
     "XML file <fonts/f.xml> ends with"},
    {"FontWithoutSet", FONT_FILE, {{"fonts/f.xml", "<font><char code=\"H\" objectName=\"wide\" /></font>"}},
     "ASSERT setName != NULL"},
    {"BrokenCharacterObject", FONT_FILE, {{"fonts/f.xml", "<font name=\"fonts/f\"><char code=\"H\" objectName=\"broken\" sizeX=\"1\" /></font>"},
                                          {"objects/fonts/f/broken.kvo", "<?xml version=\"1.0\"?>\n<object version=\"1.0\">\n\t<mesh>\n\t\t<vertices>\n\t\t\t<vertex id=\"0\">\n"}},
     "Failed to load geometry from <broken>!"},
    {"OverLongObjectName", FONT_FILE, {{"fonts/f.xml", "<font name=\"fonts/test\"><char code=\"H\" objectName=\"" + std::string(600, 'o') + "\" /></font>"}},
     "Failed to load geometry from"},
    {"MissingLanguageFile", LANGUAGE_FILE, {}, "Language file not found <languages/l.txt>!"},
    {"GarbageLanguageFile", LANGUAGE_FILE, {{"languages/l.txt", std::string("\x01\x02\xff\tx\n\t\n\t\t\n", 11) + std::string("A\0B\tC\n", 6)}},
     "Language file <languages/l.txt>: 1 lines without a tab"},
    {"OverLongLanguageLines", LANGUAGE_FILE, {{"languages/l.txt", std::string(600, 'N') + "\tx\n" + "X\t" + std::string(5000, 'x') + "\n"}},
     "is longer than 1023 characters"},
};

class MalformedMenuContent : public MenuTest, public ::testing::WithParamInterface<tCase> {
protected:
    // The constructor runs before SetUp, so the flag is already cleared when the base fixture sets
    // up; the case's files are only written in the test body.
    MalformedMenuContent() { loadsMenu = false; }

    // Everything a player could do to a menu: each page shown, keys, the mouse and a sequence.
    void exerciseMenu()
    {
        menu->insert(graph, 1);
        menu->load();
        pass();
        for (size_t i = 0; i < menu->getNumPages(); ++i) {
            // A page without an id gives NULL here, which is replaced by an empty name before it
            // goes into setPage.
            const char* id = menu->getPage(i)->root->getPropertyString("id");
            menu->runCommand("setPage", id ? id : "");
            // The keys reach the page that was just shown, so broken event calls such as
            // onClick="doesNotExist(1)" are run and not merely loaded.
            for (uint16_t key : {208, 200, 28, 30, 1})
                press(key);
            click(pixelOf(-3.0f, 1.0f));
            pass();
        }
        // "s" and "f" are the names the table's scripts use; in the other cases the lookup simply
        // fails, and the result is ignored. The function runs at once, while the sequence only
        // starts here and needs the passes below to get through its commands.
        menu->runCommand("runSequence", "s");
        menu->runCommand("runFunction", "f");
        passes(3);
    }
};

TEST_P(MalformedMenuContent, LoadsWithLoggedErrorsAndWithoutACrash)
{
    const tCase& c = GetParam();
    // The files have to be in place before the loader is called, since it opens them by the same
    // relative paths.
    for (const auto& [path, content] : c.files)
        folder.write(path, content);
    switch (c.kind) {
    case MENU_FILE:
        menu->loadMenuXml("m.xml");
        // Runs even if nothing could be read: a menu without a page must still take its frames and
        // commands.
        exerciseMenu();
        break;
    case FONT_FILE:
        fonts->loadFont("f");
        // A font that did not load may leave no text to work with; the case then rests on the log
        // alone.
        if (IText* text = fonts->createText("f")) {
            // The text is resolved without a level, so it cannot count on one being there.
            text->setLevel(nullptr);
            // No font in the table defines "i", so the text always meets an unknown character,
            // besides an "H" that is broken or missing.
            text->setText("Hi");
            text->resolve();
            fonts->destroyText(text);
        }
        break;
    case LANGUAGE_FILE: {
        auto* kit = gKernel->getInstance<cLocKit>(ClassID::LOC_KIT);
        kit->loadLanguageFile("languages/l.txt");
        // A key without a translation comes back as itself. For the over-long file this also shows
        // that the 5000-character value of X is dropped whole, not cut to fit.
        EXPECT_STREQ(kit->getLocText("X"), "X");
        break;
    }
    }
    // Checked last, because some messages only appear once the content is used. The whole log is
    // printed if the text is missing.
    EXPECT_TRUE(log.contains(c.logged)) << log.all();
}

// Names each test after its entry in place of a bare index, so a failure tells which content
// caused it.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedMenuContent, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<tCase>& info) { return std::string(info.param.name); });

class MalformedFontCharacters : public MenuTest {
protected:
    MalformedFontCharacters() { loadsMenu = false; }
};

TEST_F(MalformedFontCharacters, CharactersWithoutACodeAreSkippedAndWithoutAnObjectDrawNothing)
{
    // Four characters: one without a code, one with an empty code, an H without objectName and an
    // i with an empty one. Only the first is dropped, which leaves the three records counted
    // below.
    folder.write("fonts/f.xml", "<font name=\"fonts/test\"><char /><char code=\"\" /><char code=\"H\" />"
                                "<char code=\"i\" objectName=\"\" /></font>");
    // Fonts are appended, so the count before loading is the index the new font will get.
    const uint8_t id = fonts->getNumFonts();
    const size_t objects = fonts->getNumLoadedObjects();
    fonts->loadFont("f");
    // Stops the test here on failure, as the lines below would otherwise ask for a font that is
    // not there.
    ASSERT_EQ(fonts->getNumFonts(), id + 1) << log.all();
    // The empty code is the text's end: a record no text reaches.
    EXPECT_EQ(fonts->getFont(id)->characters.size(), 3u);
    // A missing objectName and an empty one have to end alike: a record with no name and no
    // template.
    for (uint8_t code : {'H', 'i'}) {
        const cFontManager::tCharacter* character = fonts->getFontCharacter(id, code);
        ASSERT_NE(character, nullptr) << code;
        EXPECT_TRUE(character->objectName.empty()) << code;
        EXPECT_EQ(character->templateId, cFontManager::NO_TEMPLATE) << code;
    }
    // A code the font lacks gives NULL, unlike H and i, which are known but have nothing to draw.
    EXPECT_EQ(fonts->getFontCharacter(id, 'x'), nullptr);
    EXPECT_EQ(fonts->getNumLoadedObjects(), objects) << "no object loaded for characters without one";
    IText* text = fonts->createText("f");
    ASSERT_NE(text, nullptr);
    // Both characters lack a template, so resolve has to get through a text that yields no object
    // at all.
    text->setText("Hi");
    text->resolve();
    fonts->destroyText(text);
}

} // namespace
