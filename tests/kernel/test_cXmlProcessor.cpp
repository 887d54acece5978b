/*
 * Tests an XML reader and writer that takes text from a string or a file, builds a tree of
 * elements and gives it back as text. Most tests parse a short text and then ask the tree for
 * names, typed property values, text and children, and ask the captured log which oddities were
 * reported. A document keeps the first root it gets, so tests over many texts make a fresh
 * processor for each one. Files come from an in-memory manager installed through a local kernel.
 * The long generated texts compare the quick ways of reading plain tags with the character by
 * character state machine, which is the reference for both tree and reports.
 */
#include "engine/kernel/cXmlProcessor.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

using IXmlNode = IXmlProcessor::IXmlNode;

// Holds one document and the log that its messages go to. The log is declared first, so it is
// there before the document and outlives it.
struct XmlProcessor : ::testing::Test {
    // Parses a copy of exactly the text's size, so the sanitizer sees any read past its end.
    IXmlNode* parse(const std::string& text)
    {
        // The copy dies when this returns, so a tree that still pointed into the caller's text
        // would show up in the checks that follow.
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        xml.parse(copy.get());
        return xml.getRootNode();
    }
    // The buffer from write belongs to the caller and has to be released with free. A null answer
    // becomes a visible text, so a comparison fails readably instead of crashing.
    std::string written()
    {
        char* text = xml.write();
        std::string result = text ? text : "(null)";
        std::free(text);
        return result;
    }

    cCaptureLog log;
    cXmlProcessor xml;
};

} // namespace

TEST_F(XmlProcessor, HasItsClassId)
{
    EXPECT_EQ(xml.classId, ClassID::XML_PROCESSOR);
    EXPECT_EQ(xml.getRootNode(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Property values and their types

TEST_F(XmlProcessor, ValuesAreTypedByHowTheyAreWritten)
{
    // Quotes make a string whatever is inside them. Without quotes the spelling decides: a decimal
    // point gives a float, true or false a bool, plain digits an integer. For the three unquoted
    // types just the column of the row's own type is checked; the others are fillers.
    const struct {
        const char* value;
        const char* type;
        const char* asString; // NULL when not a string property
        float asFloat;
        int asInt;
        bool asBool;
    } cases[] = {
        {"\"1.5\"", "string", "1.5", 1.5f, 1, false},
        {"1.5", "float", nullptr, 1.5f, 0, false},
        {"-0.25", "float", nullptr, -0.25f, 0, false},
        {"true", "bool", nullptr, 0.0f, 0, true},
        {"false", "bool", nullptr, 0.0f, 0, false},
        {"7", "integer", nullptr, 0.0f, 7, false},
        {"-12", "integer", nullptr, 0.0f, -12, false},
        {"\"true\"", "string", "true", 0.0f, 0, true},
        {"'single'", "string", "single", 0.0f, 0, false},
        {"\"it's\"", "string", "it's", 0.0f, 0, false},
        {"'say \"hi\"'", "string", "say \"hi\"", 0.0f, 0, false},
        {"\"a b\"", "string", "a b", 0.0f, 0, false},
        {"\"R&amp;D\"", "string", "R&D", 0.0f, 0, false},
        {"\"\"", "string", "", 0.0f, 0, false},
        {"\"42\"", "string", "42", 42.0f, 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A new document for each row, as a used one would keep the root of the row before.
        cXmlProcessor doc;
        const std::string text = std::string("<e v=") + c.value + " />";
        doc.parse(text.c_str());
        IXmlNode* e = doc.getRootNode();
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->getNumProperties(), 1);
        EXPECT_STREQ(e->getPropertyName(0), "v");
        EXPECT_STREQ(e->getPropertyType(0), c.type);
        // A string answers every getter by converting its text: "1.5" is 1.5 as a float, 1 as an
        // integer and false as a bool. The other types are asked through their own getter, since a
        // different one warns and gives an empty answer.
        if (c.asString) {
            EXPECT_STREQ(e->getPropertyString("v"), c.asString);
            EXPECT_FLOAT_EQ(e->getPropertyFloat("v"), c.asFloat);
            EXPECT_EQ(e->getPropertyInt("v"), c.asInt);
            EXPECT_EQ(e->getPropertyBool("v"), c.asBool);
        } else if (std::strcmp(c.type, "float") == 0) {
            EXPECT_FLOAT_EQ(e->getPropertyFloat("v"), c.asFloat);
        } else if (std::strcmp(c.type, "integer") == 0) {
            EXPECT_EQ(e->getPropertyInt("v"), c.asInt);
        } else {
            EXPECT_EQ(e->getPropertyBool("v"), c.asBool);
        }
    }
}

TEST_F(XmlProcessor, ValueEndsAtBlankCloseOrSelfClose)
{
    // An unquoted value ends at the slash of "/>" as well, so x is 3 and c is closed. An element
    // name does not end there, which has a test of its own further down.
    IXmlNode* root = parse("<r a=1 b=2><c x=3/><d y=\"q\"/></r>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNumProperties(), 2);
    EXPECT_EQ(root->getPropertyInt("a"), 1);
    EXPECT_EQ(root->getPropertyInt("b"), 2);
    ASSERT_EQ(root->getNumChildren(), 2u);
    EXPECT_EQ(root->getChild(0)->getPropertyInt("x"), 3);
    EXPECT_STREQ(root->getChild(1)->getPropertyString("y"), "q");
    EXPECT_EQ(root->getChild(0)->getNumChildren(), 0u);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(XmlProcessor, BlanksAroundEqualsAndAcrossLinesAreSkipped)
{
    // Covers line ends of two characters, spaces on both sides of "=", a tab before a quote and an
    // unquoted value that ends at a line break.
    IXmlNode* root = parse("<r\r\n   first = \"1\"\r\n   second=\t'2'\r\n   third=3\r\n/>");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumProperties(), 3);
    EXPECT_STREQ(root->getPropertyName(0), "first");
    EXPECT_STREQ(root->getPropertyName(1), "second");
    EXPECT_STREQ(root->getPropertyName(2), "third");
    EXPECT_STREQ(root->getPropertyString("second"), "2");
    EXPECT_EQ(root->getPropertyInt("third"), 3);
}

TEST_F(XmlProcessor, RepeatedBlanksAndBlanksBeforeCloseAreDroppedEvenInQuotes)
{
    IXmlNode* root = parse("<r   t=\"a  b >\"  >x</r>");
    ASSERT_NE(root, nullptr);
    // A blank is dropped when the same blank or ">" follows, and the rule runs before quotes are
    // looked at. So "a  b >" loses one of its two spaces and the one before the bracket.
    EXPECT_STREQ(root->getPropertyString("t"), "a b>");
    EXPECT_STREQ(root->getText(), "x");
}

// Plain name="value" properties are read whole; anything unusual in or right after one goes
// through the character rules, and both must give the same.
TEST_F(XmlProcessor, QuotedValuesKeepTheCharacterRulesAtEveryEdge)
{
    // The value buffer has 128 places and holds both quotes and the terminator. With 125
    // characters that is 127 + 1 and fits. With 126 the closing quote has no room: the value still
    // comes out whole, but the loss is reported.
    const std::string fits(125, 'f'), cut(126, 'c');
    // Each row puts one oddity into a value or next to it. Space then tab stays, because the two
    // blanks differ, while two spaces become one. A quote followed by a letter does not end the
    // value, so the rest is kept, as in a"x. A null name stands for 127 times "n", the longest
    // property name kept whole.
    const struct {
        std::string properties;
        const char* name;
        std::string value;
        int cuts;  // "propertyStrValueLength < sizeof(propertyStrValue)" reports
    } cases[] = {
        {"v=\"" + fits + "\"", "v", fits, 0},
        {"v=\"" + cut + "\"", "v", cut, 1},
        {"v=\"a b\"", "v", "a b", 0},
        {"v=\"a  b\"", "v", "a b", 0},
        {"v=\"a \tb\"", "v", "a \tb", 0},
        {"v=\"a\n b\"", "v", "a\n b", 0},
        {"v=\" a b \"", "v", " a b ", 0},
        {"v=\"a  \"", "v", "a ", 0},
        {"v=\"a >b\"", "v", "a>b", 0},
        {"v='a b'", "v", "a b", 0},
        {"v='a  b'", "v", "a b", 0},
        {"v=\"" + std::string(62, 'f') + " " + std::string(62, 'f') + "\"", "v", std::string(62, 'f') + " " + std::string(62, 'f'), 0},
        {"v=\"a&amp;b\"", "v", "a&b", 0},
        {"v=\"a&b\"", "v", "a&b", 0},
        {"v=\"<b>\"", "v", "<b>", 0},
        {"v=\"a<!-- c -->b\"", "v", "ab", 0},
        {"v='a\"b'", "v", "a\"b", 0},
        {"v=\"a\"x w=\"1\"", "v", "a\"x", 0},
        {"v=\"a\"  w=\"1\"", "w", "1", 0},
        {"v=\"a\"\t\nw=\"1\"", "w", "1", 0},
        {"v=\"a\" \t w=\"1\"", "w", "1", 0},
        {"v = \"a\"", "v", "a", 0},
        {"v\t=\r\n'a b'", "v", "a b", 0},
        {"v  =  \"a\"   w = \"1\"", "w", "1", 0},
        {"v = \"a\" \t\n w\t= '1'", "w", "1", 0},
        {"u = \"1\" v =\"" + fits + "\"", "v", fits, 0},
        {"v= \"" + cut + "\"", "v", cut, 1},
        {"v = \"a\"x w = \"1\"", "v", "a\"x", 0},
        {"v = 'a'  w = 1", "v", "a", 0},
        {"v = \"a\" w", "v", "a", 0},
        {std::string(127, 'n') + "=\"a\"", nullptr, "a", 0},
        {std::string(127, 'n') + " = \"a\"", nullptr, "a", 0},
    };
    for (const auto& c : cases) {
        // Each row is tried with every way a tag can end, since the characters after the last
        // value decide whether the tag still counts as plain.
        for (const char* end : {"/>", " />", ">", "  >", " \t/>", "\n >", "\t\t/>"}) {
            SCOPED_TRACE(c.properties + end);
            // The log is shared by all documents of the test, so it is emptied to make the count
            // below belong to this one text.
            log.lines.clear();
            cXmlProcessor doc;
            // An open tag gets its end tag; a self-closed one must not have a second end.
            const std::string text = "<r " + c.properties + end + (std::string_view(end).ends_with("/>") ? "" : "</r>");
            doc.parse(text.c_str());
            IXmlNode* r = doc.getRootNode();
            ASSERT_NE(r, nullptr);
            const std::string name = c.name ? c.name : std::string(127, 'n');
            ASSERT_NE(r->getPropertyString(name.c_str()), nullptr);
            EXPECT_EQ(r->getPropertyString(name.c_str()), c.value);
            EXPECT_EQ(log.count("propertyStrValueLength < sizeof(propertyStrValue)"), c.cuts);
            // Nothing of the tag's end may have been taken for a child element.
            EXPECT_EQ(r->getNumChildren(), 0u);
        }
    }
}

TEST_F(XmlProcessor, ElementNamesAndEndTagsKeepTheCharacterRules)
{
    // The names end at a tab, at a doubled space and at a line break. Of the two end tags with
    // blanks, the one for e has a line break right before ">", the one for f a space followed by a
    // tab.
    IXmlNode* root = parse("<r><a\tb=\"1\"/><c  d=\"2\" /><e\n>x</e\n><f></f \t></r>");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumChildren(), 4u);
    EXPECT_STREQ(root->getChild(0)->getName(), "a");
    EXPECT_STREQ(root->getChild(0)->getPropertyString("b"), "1");
    EXPECT_STREQ(root->getChild(1)->getName(), "c");
    EXPECT_STREQ(root->getChild(1)->getPropertyString("d"), "2");
    EXPECT_STREQ(root->getChild(2)->getName(), "e");
    EXPECT_STREQ(root->getChild(2)->getText(), "x");
    // A blank before ">" counts for nothing; one before another blank is compared with the name.
    EXPECT_EQ(log.count("currentNode->name[currentCharacter++] == c"), 1);
}

// Everything a document holds stays where it is while the document grows.
TEST_F(XmlProcessor, TextsStayWhereTheyAreWhileTheDocumentGrows)
{
    IXmlNode* root = parse("<level name=\"first\"><object id=\"7\" /></level>");
    ASSERT_NE(root, nullptr);
    // These pointers are taken before the growth and compared after it. Callers hold on to such
    // pointers, so storage that moves its texts when it grows would break them.
    const char* name = root->getPropertyString("name");
    const char* id = root->getChild(0)->getPropertyString("id");
    const char* element = root->getChild(0)->getName();
    // Two million characters of values and 20000 more elements force the storage to grow many
    // times.
    for (int i = 0; i < 20000; ++i) {
        IXmlNode* child = root->addChild(("added" + std::to_string(i)).c_str());
        child->addPropertyString("value", std::string(100, 'x').c_str());
        // Adds a further property of the same name each round and does not replace the earlier
        // one. The 20000 stay below the limit of 0xFFFF for one element.
        root->addPropertyInt("count", i);
    }
    EXPECT_STREQ(name, "first");
    EXPECT_STREQ(id, "7");
    EXPECT_STREQ(element, "object");
    // The object that was parsed plus the 20000 added.
    EXPECT_EQ(root->getNumChildren(), 20001u);
    // Compares the addresses, not the characters: the name must not have been moved or copied.
    EXPECT_EQ(root->getPropertyString("name"), name);
    EXPECT_STREQ(root->getChild(20000)->getName(), "added19999");
}

TEST_F(XmlProcessor, TypedGettersWarnAboutOtherTypesAndSearchOn)
{
    // x appears twice with different types, for the search that goes on after a misfit.
    IXmlNode* e = parse("<e s=\"abc\" i=7 f=1.5 b=true x=7 x=\"true\" />");
    ASSERT_NE(e, nullptr);

    // i exists, but as an integer. The getter warns, finds no other i and gives the same answer as
    // for a missing name.
    EXPECT_FALSE(e->getPropertyBool("i"));
    EXPECT_FLOAT_EQ(e->getPropertyFloat("i"), 0.0f);
    EXPECT_EQ(e->getPropertyInt("f"), 0);
    EXPECT_EQ(e->getPropertyString("b"), nullptr);
    EXPECT_FALSE(e->getPropertyBool("s"));
    EXPECT_EQ(log.count("WRN i type is not bool!"), 1);
    EXPECT_EQ(log.count("WRN i type is not float!"), 1);
    EXPECT_EQ(log.count("WRN f type is not integer!"), 1);
    EXPECT_EQ(log.count("WRN b type is not string!"), 1);
    EXPECT_EQ(log.count("WRN s type is not bool!"), 1);

    // The integer x does not fit a bool; the string "true" after it does.
    log.lines.clear();
    // The search passes over x=7 with a warning and goes on to the next x, whose text "true"
    // converts.
    EXPECT_TRUE(e->getPropertyBool("x"));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.contains("x type is not bool!"));
}

TEST_F(XmlProcessor, MissingNamesAnswerNothingSilently)
{
    IXmlNode* e = parse("<e a=1><c /></e>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->findChild("missing"), nullptr);
    // Names are compared with their case, so "C" does not find c.
    EXPECT_EQ(e->findChild("C"), nullptr);
    EXPECT_NE(e->findChild("c"), nullptr);
    EXPECT_FALSE(e->isProperty("b"));
    EXPECT_TRUE(e->isProperty("a"));
    EXPECT_FALSE(e->getPropertyBool("b"));
    EXPECT_FLOAT_EQ(e->getPropertyFloat("b"), 0.0f);
    EXPECT_EQ(e->getPropertyInt("b"), 0);
    EXPECT_EQ(e->getPropertyString("b"), nullptr);
    // Asking for something absent is ordinary and stays silent; a warning is kept for a name that
    // exists with another type.
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(XmlProcessor, IndexesOutOfRangeAreReportedAndAnswerNull)
{
    IXmlNode* e = parse("<e a=1><c /></e>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getChild(1), nullptr);
    // The largest index shows that the comparison is unsigned; as a signed -1 it would pass a
    // check against the count.
    EXPECT_EQ(e->getChild(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(e->getPropertyName(1), nullptr);
    // 70000 lies beyond what the 16 bits of the property count can hold.
    EXPECT_EQ(e->getPropertyType(70000), nullptr);
    EXPECT_EQ(log.count("ASSERT ASSERT idx < nChilds"), 2);
    EXPECT_EQ(log.count("ASSERT ASSERT idx < nProperties"), 2);
}

// ---------------------------------------------------------------------------------------------
// Elements, text, comments and the declaration

TEST_F(XmlProcessor, TextIsTakenVerbatimUpToTheEndTag)
{
    // Blanks after a start tag are passed over, so the root gets no text from its line break and "
    // lead" loses its spaces. From the first other character on, the content is text up to the
    // element's own end tag, with tags and blanks inside it left as they are.
    IXmlNode* root = parse("<r>\n  <t>x <b>y</b>\tz\n</t><u>  lead</u></r>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getText(), nullptr);
    ASSERT_EQ(root->getNumChildren(), 2u);
    IXmlNode* t = root->getChild(0);
    EXPECT_STREQ(t->getText(), "x <b>y</b>\tz\n");
    // The b inside the text did not become an element.
    EXPECT_EQ(t->getNumChildren(), 0u);
    EXPECT_STREQ(root->getChild(1)->getText(), "lead");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(XmlProcessor, EmptyElementNeedsTheBlankBeforeTheSlash)
{
    // e has the blank before its slash; f has neither a blank nor a property and so no end to its
    // name.
    IXmlNode* root = parse("<r><e /><f/><g></g></r>");
    ASSERT_NE(root, nullptr);
    // The root has two children and not three, because g went into the element that stayed open.
    ASSERT_EQ(root->getNumChildren(), 2u);
    EXPECT_STREQ(root->getChild(0)->getName(), "e");
    EXPECT_EQ(root->getChild(0)->getNumChildren(), 0u);
    // Without the blank the slash joins the name and the element stays open.
    IXmlNode* f = root->getChild(1);
    EXPECT_STREQ(f->getName(), "f/");
    ASSERT_EQ(f->getNumChildren(), 1u);
    EXPECT_STREQ(f->getChild(0)->getName(), "g");
    // "</r>" then closes "f/" and is reported as a mismatch.
    EXPECT_EQ(log.count("ASSERT ASSERT currentNode->name[currentCharacter++] == c"), 1);
}

TEST_F(XmlProcessor, CommentsAreSkippedEverywhere)
{
    // Has a comment before the root, one with a tag inside, an empty one and one that is cut off
    // by the end of the text.
    IXmlNode* root = parse("<!-- head -->\n<r><!-- a <b/> -->  <c /><!---->\n<d /></r><!-- tail");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumChildren(), 2u);
    EXPECT_STREQ(root->getChild(0)->getName(), "c");
    EXPECT_STREQ(root->getChild(1)->getName(), "d");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(XmlProcessor, DeclarationValuesFormTheVersion)
{
    parse("<?xml version=\"1.0\"?>\n<r/>");
    EXPECT_STREQ(xml.getVersion(), "1.0");

    cXmlProcessor joined;
    // The names in the declaration are ignored and the quoted values are strung together without
    // anything between them, so a declared encoding ends up behind the number.
    joined.parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r />");
    EXPECT_STREQ(joined.getVersion(), "1.0UTF-8");
    ASSERT_NE(joined.getRootNode(), nullptr);
    EXPECT_STREQ(joined.getRootNode()->getName(), "r");
}

TEST_F(XmlProcessor, ParsingClearsTheVersion)
{
    // The version set by hand does not survive, since a text without a declaration leaves the
    // document without one. A file that cannot be opened does not get this far and keeps it.
    xml.setVersion("2.0");
    parse("<r />");
    EXPECT_EQ(xml.getVersion(), nullptr);
}

TEST_F(XmlProcessor, MismatchedEndTagIsReportedOnceAndClosesTheElement)
{
    // The end tag is much longer than the name it is compared with, so the comparison has to stop
    // at the first difference and not run on past the name.
    IXmlNode* root = parse("<r><abc></xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz><d /></r>");
    ASSERT_NE(root, nullptr);
    // d is a child of the root, which shows that the wrong end tag did close abc.
    ASSERT_EQ(root->getNumChildren(), 2u);
    EXPECT_STREQ(root->getChild(1)->getName(), "d");
    EXPECT_EQ(log.count("currentNode->name[currentCharacter++] == c"), 1);
}

TEST_F(XmlProcessor, StrayEndTagsAreReportedWithoutHarm)
{
    // One end tag comes before there is an element, one after the root is closed, and one has no
    // name at all.
    IXmlNode* root = parse("</x><r /></r></>");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName(), "r");
    EXPECT_EQ(log.count("currentNode->name[currentCharacter++] == c"), 2);
}

// ---------------------------------------------------------------------------------------------
// Limits

TEST_F(XmlProcessor, OverlongElementNamesAreCutSilently)
{
    const std::string name(70, 'n');
    // The end tag has the full 70 characters while 63 of the name were kept. It must still count
    // as a match, or each long name would be reported.
    IXmlNode* root = parse("<" + name + "><c /></" + name + ">");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->getName()), name.substr(0, 63));
    EXPECT_EQ(root->getNumChildren(), 1u);
    EXPECT_TRUE(log.lines.empty()) << log.all();

    // Names added by code are cut at the same length as names that are parsed.
    IXmlNode* child = root->addChild(std::string(100, 'k').c_str());
    EXPECT_EQ(std::string(child->getName()), std::string(63, 'k'));
}

TEST_F(XmlProcessor, OverlongPropertyNamesAreCutAndReportedOnce)
{
    const std::string name(200, 'p');
    IXmlNode* root = parse("<r " + name + "=1 q=2 />");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumProperties(), 2);
    // 127 characters and the terminator fill the name's 128 places.
    EXPECT_EQ(std::string(root->getPropertyName(0)), name.substr(0, 127));
    EXPECT_EQ(root->getPropertyInt(name.substr(0, 127).c_str()), 1);
    // The cut name swallowed neither its value nor the next property.
    EXPECT_EQ(root->getPropertyInt("q"), 2);
    EXPECT_EQ(log.count("ASSERT ASSERT currentProperty->nameLength < sizeof(currentProperty->name)"), 1);
}

TEST_F(XmlProcessor, PropertyNamesOf127CharactersFit)
{
    // The longest name that fits whole; one more character would be cut and reported.
    const std::string name(127, 'p');
    IXmlNode* root = parse("<r " + name + "=1 />");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPropertyInt(name.c_str()), 1);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(XmlProcessor, OverlongValuesAreCutAndReportedOnce)
{
    // The buffer keeps the opening quote and 126 characters; the closing quote is lost.
    const std::string value(300, 'v');
    // Two values are too long here, one quoted and one of 150 digits, which makes the two reports
    // counted below. What number the digits give is left open; their type has to survive the cut.
    IXmlNode* root = parse("<r s=\"" + value + "\" i=" + std::string(150, '1') + " q=2 />");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->getPropertyString("s")), value.substr(0, 126));
    EXPECT_STREQ(root->getPropertyType(1), "integer");
    EXPECT_EQ(root->getPropertyInt("q"), 2);
    EXPECT_EQ(log.count("ASSERT ASSERT propertyStrValueLength < sizeof(propertyStrValue)"), 2);
}

TEST_F(XmlProcessor, AddedNamesAndValuesAreCut)
{
    IXmlNode* root = xml.setRootNode("r");
    // Here the value holds 127 characters, one more than the longest a parsed text can give,
    // because no opening quote takes up a place.
    root->addPropertyString(std::string(300, 'a').c_str(), std::string(300, 'b').c_str());
    EXPECT_EQ(std::string(root->getPropertyName(0)), std::string(127, 'a'));
    EXPECT_EQ(std::string(root->getPropertyString(std::string(127, 'a').c_str())), std::string(127, 'b'));
}

TEST_F(XmlProcessor, PropertyCountStopsAtItsWidth)
{
    // Writes 65546 properties and one more named "last", while the count stops at 65535. The ones
    // past that are dropped and reported, and the parse still reaches the end of the tag.
    std::string text = "<r";
    for (int p = 0; p < 0x10000 + 10; ++p)
        text += " p=1";
    text += " last=2 />";
    IXmlNode* root = parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNumProperties(), 0xFFFF);
    EXPECT_FALSE(root->isProperty("last"));
    EXPECT_TRUE(log.contains("ASSERT nProperties < 0xFFFF"));

    // The same limit holds for properties added by code.
    root->addPropertyInt("more", 1);
    EXPECT_EQ(root->getNumProperties(), 0xFFFF);
}

// A blank before "/>" begins a property that the end of the tag drops; with the tag full, the
// blank is one property too many and is reported.
TEST_F(XmlProcessor, BlankBeforeSelfCloseAddsNoProperty)
{
    // With 0xFFFE properties the one begun by the blank is number 0xFFFF and still fits, then is
    // dropped. With 0xFFFF there is no room to begin it, hence one report.
    const struct {
        int properties;
        int reports;
    } cases[] = {{1, 0}, {3, 0}, {0xFFFE, 0}, {0xFFFF, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        log.lines.clear();
        // The numbered names let the last real property be looked up by name, which shows that
        // dropping the empty one did not take it along.
        std::string text = "<r><e";
        for (int p = 0; p < c.properties; ++p)
            text += " p" + std::to_string(p) + "=\"" + std::to_string(p % 10) + "\"";
        text += " /><f /></r>";
        cXmlProcessor doc;
        doc.parse(text.c_str());
        IXmlNode* root = doc.getRootNode();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getNumChildren(), 2u);
        IXmlNode* e = root->getChild(0);
        EXPECT_EQ(e->getNumProperties(), c.properties);
        EXPECT_STREQ(e->getPropertyName(c.properties - 1), ("p" + std::to_string(c.properties - 1)).c_str());
        EXPECT_STREQ(e->getPropertyString(("p" + std::to_string(c.properties - 1)).c_str()),
                     std::to_string((c.properties - 1) % 10).c_str());
        EXPECT_EQ(e->getNumChildren(), 0u);
        // The next element is still found as a sibling, so the full tag was closed properly.
        EXPECT_STREQ(root->getChild(1)->getName(), "f");
        EXPECT_EQ(log.count("ASSERT nProperties < 0xFFFF"), c.reports);
    }
}

// ---------------------------------------------------------------------------------------------
// Documents and roots

TEST_F(XmlProcessor, SecondRootIsRefused)
{
    IXmlNode* root = xml.setRootNode("first");
    ASSERT_NE(root, nullptr);
    // A refused root answers null, which a caller has to check before adding to it.
    EXPECT_EQ(xml.setRootNode("second"), nullptr);
    EXPECT_EQ(xml.getRootNode(), root);
    EXPECT_STREQ(root->getName(), "first");
    EXPECT_EQ(log.count("ASSERT ASSERT rootNode == NULL"), 1);
}

TEST_F(XmlProcessor, ParsingIntoADocumentWithARootKeepsTheOldTree)
{
    IXmlNode* first = parse("<a><x /></a>");
    // The second text is read, but its elements find no place in the document, so the helper
    // returns the old root.
    IXmlNode* again = parse("<b><c><d /></c></b>");
    EXPECT_EQ(again, first);
    EXPECT_STREQ(again->getName(), "a");
    ASSERT_EQ(again->getNumChildren(), 1u);
    EXPECT_STREQ(again->getChild(0)->getName(), "x");
}

// A document has one root; a second element at the top is dropped with everything inside it.
TEST_F(XmlProcessor, ElementsAfterTheRootElementAreDropped)
{
    IXmlNode* root = parse("<a /><b><c /></b>");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName(), "a");
    EXPECT_EQ(root->getNumChildren(), 0u);
}

TEST_F(XmlProcessor, TextCanBeSetAndCleared)
{
    IXmlNode* root = xml.setRootNode("r");
    EXPECT_EQ(root->getText(), nullptr);
    root->setText("hello");
    EXPECT_STREQ(root->getText(), "hello");
    // Null takes the text away, so that getText answers null again.
    root->setText(nullptr);
    EXPECT_EQ(root->getText(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(XmlProcessor, WriteGivesTheExactIndentedText)
{
    // Covers each kind of property, an element without content, one with children and one with
    // text.
    xml.setVersion("1.0");
    IXmlNode* scene = xml.setRootNode("scene");
    scene->addPropertyString("name", "demo");
    IXmlNode* object = scene->addChild("object");
    object->addPropertyInt("id", -3);
    object->addPropertyFloat("scale", 1.5f);
    object->addPropertyBool("visible", true);
    object->addPropertyBool("hidden", false);
    object->addChild("empty");
    scene->addChild("note")->setText("hello");

    // Each level is indented by one tab and all values are quoted, numbers too, with six decimals
    // for floats. An empty element gets a space before its slash, which the reader needs. Text
    // stands directly between its tags, as blanks around it would change it.
    EXPECT_EQ(written(),
              "<?xml version=\"1.0\"?>\n"
              "<scene name=\"demo\">\n"
              "\t<object id=\"-3\" scale=\"1.500000\" visible=\"true\" hidden=\"false\">\n"
              "\t\t<empty />\n"
              "\t</object>\n"
              "\t<note>hello</note>\n"
              "</scene>\n");
}

TEST_F(XmlProcessor, WriteWithoutVersionOrRoot)
{
    // An empty document gives an empty text and not null, which the helper would show as "(null)".
    EXPECT_EQ(written(), "");
    xml.setRootNode("solo");
    EXPECT_EQ(written(), "<solo />\n");
}

TEST_F(XmlProcessor, WrittenDocumentReadsBackWithQuotedValues)
{
    xml.setVersion("1.0");
    IXmlNode* root = xml.setRootNode("level");
    // The ampersand is written as it is. Reading gives it back unchanged, because "&D" begins no
    // entity.
    root->addPropertyString("name", "R&D lab");
    IXmlNode* object = root->addChild("object");
    object->addPropertyFloat("x", 2.25f);
    object->addPropertyInt("n", 12);
    object->addPropertyBool("on", true);
    object->addChild("mesh")->addChild("part");
    // The "<" in the text is not escaped either; it comes back whole because text runs on to its
    // own end tag.
    root->addChild("script")->setText("print(1 < 2)");
    const std::string text = written();

    cXmlProcessor copy;
    copy.parse(text.c_str());
    EXPECT_STREQ(copy.getVersion(), "1.0");
    IXmlNode* level = copy.getRootNode();
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->getPropertyString("name"), "R&D lab");
    IXmlNode* o = level->findChild("object");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->getNumProperties(), 3);
    // Types do not survive the round trip, as quotes turn each value into a string. The getters
    // below still find the numbers and the bool by converting.
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_STREQ(o->getPropertyType(p), "string");
    EXPECT_STREQ(o->getPropertyString("x"), "2.250000");
    EXPECT_FLOAT_EQ(o->getPropertyFloat("x"), 2.25f);
    EXPECT_EQ(o->getPropertyInt("n"), 12);
    EXPECT_TRUE(o->getPropertyBool("on"));
    ASSERT_NE(o->findChild("mesh"), nullptr);
    EXPECT_NE(o->findChild("mesh")->findChild("part"), nullptr);
    EXPECT_STREQ(level->findChild("script")->getText(), "print(1 < 2)");

    char* again = copy.write();
    // Writing the copy gives the same text to the letter, although its properties are now strings.
    EXPECT_EQ(std::string(again), text);
    std::free(again);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(XmlProcessor, TextSwallowsChildrenOnTheWayBack)
{
    IXmlNode* root = xml.setRootNode("r");
    IXmlNode* mixed = root->addChild("m");
    // An element with both text and children, which the format cannot carry back as it was.
    mixed->setText("t");
    mixed->addChild("c");
    const std::string text = written();
    // The text is followed at once by the child's indentation, without a line break between them.
    EXPECT_EQ(text, "<r>\n\t<m>t\t\t<c />\n\t</m>\n</r>\n");

    cXmlProcessor copy;
    copy.parse(text.c_str());
    IXmlNode* m = copy.getRootNode()->findChild("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getNumChildren(), 0u);
    // On the way back the first "t" starts a text, so the tag of the child and the blanks around
    // it become characters of that text.
    EXPECT_STREQ(m->getText(), "t\t\t<c />\n\t");
}

// ---------------------------------------------------------------------------------------------
// Hostile input

// Damaged texts parse into what was read up to the damage and write out again: the root each
// one gives (NULL: none), and what a few of them write.
TEST_F(XmlProcessor, MalformedAndTruncatedTextsKeepWhatWasReadAndNeverCrash)
{
    // A single "<" already begins an element, so it gives a root with an empty name. A text that
    // opens no element gives none, and neither does a cut-off comment or declaration.
    const struct {
        const char* text;
        const char* root;
    } cases[] = {
        {"", nullptr}, {" ", nullptr}, {"<", ""}, {">", nullptr}, {"/>", nullptr}, {"</", nullptr},
        {"</>", nullptr}, {"</a>", nullptr}, {"<<<<", "<<<"}, {">>>>", nullptr}, {"<a", "a"}, {"<a ", "a"},
        {"<a b", "a"}, {"<a b=", "a"}, {"<a b=\"", "a"}, {"<a b='x", "a"}, {"<a b=\"x\"", "a"}, {"<a b=x", "a"},
        {"<a b=x/", "a"}, {"<a b=&amp", "a"}, {"<a b=&amp;", "a"}, {"<a =>", "a"}, {"<a ==== />", "a"},
        {"<a b c d>", "a"}, {"<a/></a></a></a>", "a/"}, {"<a><b></a></b></c></d>", "a"}, {"<?", nullptr},
        {"<?xml", nullptr}, {"<?xml \"", nullptr}, {"<?xml \"1.0", nullptr}, {"<?xml \"1.0\"?", nullptr},
        {"<!", "!"}, {"<!-", nullptr}, {"<!--", nullptr}, {"<!-->", nullptr}, {"<!-- x --", nullptr},
        {"<a>text", "a"}, {"<a>text</", "a"}, {"<a>text</a", "a"}, {"<a><!-- </a> -->", "a"}, {"x<a/>", "a/"},
        {"&amp;&amp;", nullptr}, {"<a \r\n\t", "a"}, {"<a b='\"' c=\"'\"/>", "a"}, {"<a b=\"\"\"/>", "a"},
        {"\t\t\t\r\r\r\n\n\n", nullptr},
    };
    // A document keeps its tree when parsed again: each text gets a fresh one.
    const auto parsedAndWritten = [](const std::string& text) {
        // The same exact-size copy as in the table loop, but here the written text is what counts.
        cXmlProcessor doc;
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        doc.parse(copy.get());
        char* out = doc.write();
        std::string written = out ? out : "(null)";
        std::free(out);
        return written;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        cXmlProcessor doc;
        // The terminator is the last byte of the block, so that a damaged text that leads the
        // parser past its end touches memory outside it.
        std::unique_ptr<char[]> copy(new char[std::strlen(c.text) + 1]);
        std::strcpy(copy.get(), c.text);
        doc.parse(copy.get());
        if (c.root) {
            ASSERT_NE(doc.getRootNode(), nullptr);
            EXPECT_STREQ(doc.getRootNode()->getName(), c.root);
        } else {
            EXPECT_EQ(doc.getRootNode(), nullptr);
        }
        char* out = doc.write();
        // Whatever was left of the document, writing it must work and give a text.
        ASSERT_NE(out, nullptr);
        std::free(out);
    }
    // An unquoted value that is no number is taken for a bool, and "x/" is not "true".
    EXPECT_EQ(parsedAndWritten("<a b=x/"), "<a b=\"false\" />\n");
    // "</a>" closes b despite its name and "</b>" then closes a; the two end tags after that find
    // nothing to close.
    EXPECT_EQ(parsedAndWritten("<a><b></a></b></c></d>"), "<a>\n\t<b />\n</a>\n");
    // The started end tag does not become part of the text.
    EXPECT_EQ(parsedAndWritten("<a>text</a"), "<a>text</a>\n");
}

// A document cut anywhere keeps every element and value read before the cut.
TEST_F(XmlProcessor, EveryPrefixOfADocumentKeepsWhatWasReadBeforeTheCut)
{
    const std::string document =
        "<?xml version=\"1.0\"?>\n<!-- c -->\n<menu id='m' scale=1.5 on=true>\n"
        "\t<page name=\"a&amp;b\" n=3>\n\t\t<item />\n\t\t<text>hi <b>x</b></text>\n\t</page>\n</menu>\n";
    // Each entry names the place after which the text is cut and what the parsed rest writes. An
    // element that is open at the cut is kept and written with an end. Menu, cut right after its
    // own tag, has no children yet and is written as an empty element.
    const struct {
        const char* cutAfter;
        const char* written;
    } checkpoints[] = {
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>\n"},
        {"on=true>", "<?xml version=\"1.0\"?>\n<menu id=\"m\" scale=\"1.500000\" on=\"true\" />\n"},
        {"<item />",
         "<?xml version=\"1.0\"?>\n<menu id=\"m\" scale=\"1.500000\" on=\"true\">\n\t<page name=\"a&b\" n=\"3\">\n"
         "\t\t<item />\n\t</page>\n</menu>\n"},
        {"hi <b>x",
         "<?xml version=\"1.0\"?>\n<menu id=\"m\" scale=\"1.500000\" on=\"true\">\n\t<page name=\"a&b\" n=\"3\">\n"
         "\t\t<item />\n\t\t<text>hi <b>x</text>\n\t</page>\n</menu>\n"},
    };
    for (const auto& c : checkpoints) {
        SCOPED_TRACE(c.cutAfter);
        // The cut falls right behind the text that was found.
        const size_t cut = document.find(c.cutAfter) + std::strlen(c.cutAfter);
        cXmlProcessor doc;
        const std::string prefix = document.substr(0, cut);
        doc.parse(prefix.c_str());
        char* out = doc.write();
        EXPECT_EQ(std::string(out ? out : "(null)"), c.written);
        std::free(out);
    }
    // Index of the first character after "<menu". A prefix of at least this length holds the whole
    // name.
    const size_t menuNamed = document.find("<menu ") + 5;
    // Runs from the empty text up to and including the whole document.
    for (size_t length = 0; length <= document.size(); ++length) {
        SCOPED_TRACE(length);
        cXmlProcessor doc;
        // No more than the prefix and a terminator, so each length puts the end of the block in
        // another state of the parser.
        std::unique_ptr<char[]> copy(new char[length + 1]);
        std::memcpy(copy.get(), document.data(), length);
        copy[length] = '\0';
        doc.parse(copy.get());
        // A shorter prefix may have no root yet, or one with part of the name, so nothing is asked
        // of it but to write.
        if (length >= menuNamed) {
            ASSERT_NE(doc.getRootNode(), nullptr);
            EXPECT_STREQ(doc.getRootNode()->getName(), "menu");
        }
        char* out = doc.write();
        ASSERT_NE(out, nullptr);
        std::free(out);
    }
    // The uncut document as a check that the text was a good one: the entity is replaced in a
    // value and the tags stay inside the text.
    cXmlProcessor whole;
    whole.parse(document.c_str());
    IXmlNode* page = whole.getRootNode()->findChild("page");
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->getPropertyString("name"), "a&b");
    EXPECT_STREQ(page->findChild("text")->getText(), "hi <b>x</b>");
}

// ---------------------------------------------------------------------------------------------
// Reading files

namespace {

// A binary file over a text in memory, read on from where the last read stopped. It can claim
// a size other than what it holds, as a file that shrinks between opening and reading does.
struct cMemoryFile : cBinaryFile {
    // The claimed size goes into the file's own size member, while read goes by the bytes that are
    // really there.
    cMemoryFile(std::string bytes, int64_t claimedSize) : bytes(std::move(bytes)) { size = claimedSize; }
    size_t read(void* buffer, size_t count) override
    {
        // Gives at most what is left, and 0 once the end is reached. The position never passes the
        // end, so the subtraction cannot go below zero.
        const size_t n = std::min(count, bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return n;
    }
    std::string bytes;
    size_t position = 0;
};

// A file manager with one file in memory (or none), remembering what it was asked.
struct cMemoryFileManager : IFileManager {
    void setRootDirectory(const char*) override {}
    const char* getRootDirectory() override { return ""; }
    cBinaryFile* openBinaryFile(const char* name, int flags) override
    {
        // Noted before the file is looked for, so a failed open can be checked too.
        askedName = name;
        askedFlags = flags;
        if (!hasFile)
            return nullptr;
        // Each opened file is a new object, read from its beginning; closeFile deletes it and
        // takes the count back down.
        ++openFiles;
        return new cMemoryFile(content, claimedSize);
    }
    // The processor reads through binary files, so the text side has nothing to give.
    cWin32TextFile* openTextFile(const char*, int) override { return nullptr; }
    void closeFile(IFile* file) override
    {
        --openFiles;
        delete file;
    }
    int64_t getFileTime(const char*) override { return -1; }
    // The one file holds the text, its size told truly.
    void holds(const std::string& text)
    {
        // Any name opens this one file. Tests that need a wrong size set the members themselves.
        hasFile = true;
        content = text;
        claimedSize = static_cast<int64_t>(text.size());
    }

    bool hasFile = false;
    std::string content;
    int64_t claimedSize = 0;
    std::string askedName;
    int askedFlags = 0;
    // Back at 0 after a parse when each file that was opened has been closed.
    int openFiles = 0;
};

} // namespace

TEST_F(XmlProcessor, FileIsReadWholeAndParsed)
{
    cMemoryFileManager files;
    files.hasFile = true;
    files.content = "<?xml version=\"1.0\"?>\n<menu page=\"main\">\n\t<item id=3 />\n</menu>\n";
    files.claimedSize = static_cast<int64_t>(files.content.size());
    // The processor is handed no file manager; it finds this one through the kernel. Declared
    // after the manager, so it is gone before the manager is.
    cLocalKernel local(&files);

    xml.parseFromFile("menu\\menu.xml");
    EXPECT_EQ(files.askedName, "menu\\menu.xml");
    EXPECT_EQ(files.askedFlags, IFile::READ);
    // The tree is read after the file was closed, so it has to own its names and values.
    EXPECT_EQ(files.openFiles, 0);
    EXPECT_STREQ(xml.getVersion(), "1.0");
    IXmlNode* menu = xml.getRootNode();
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->getPropertyString("page"), "main");
    ASSERT_NE(menu->findChild("item"), nullptr);
    EXPECT_EQ(menu->findChild("item")->getPropertyInt("id"), 3);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

namespace {

// Everything a reader can ask of a tree, types included.
std::string describe(IXmlNode* node)
{
    // Lets a test compare documents without a root like any others.
    if (!node)
        return "(none)";
    std::string out = std::string("<") + node->getName();
    for (uint32_t i = 0; i < node->getNumProperties(); ++i) {
        const char* name = node->getPropertyName(i);
        const std::string type = node->getPropertyType(i);
        // The type is written out as well, so that the integer 1 and the string "1" do not look
        // alike.
        out += std::string(" ") + name + ":" + type + "=";
        if (type == "string")
            out += std::string("[") + node->getPropertyString(name) + "]";
        else if (type == "float")
            out += std::to_string(node->getPropertyFloat(name));
        else if (type == "integer")
            out += std::to_string(node->getPropertyInt(name));
        else
            out += node->getPropertyBool(name) ? "true" : "false";
    }
    out += ">";
    // Text comes before the children, and an element without text shows nothing here.
    if (node->getText())
        out += std::string("text[") + node->getText() + "]";
    for (uint32_t i = 0; i < node->getNumChildren(); ++i)
        out += describe(node->getChild(i));
    return out + "</>";
}

// Values with blanks that are kept and blanks that are dropped (one before the same blank or
// ">") at every place of a stretch of the text.
std::string blanksInValues()
{
    // Kept or dropped depends on what follows: two spaces become one, a space before a tab stays,
    // a space before ">" goes.
    const char* const blanks[] = {" ", "  ", " \t", "\t\t", "\n ", " >", "\r\n"};
    std::string out = "<level>\n";
    for (int k = 0; k < 300; ++k) {
        // Lengths run from 0 to 99. The blank goes in at a place that moves by 7 and is kept
        // inside the value: for k = 8, two spaces go to place 56 % 9 = 2 among eight characters.
        std::string value(k % 100, 'v');
        value.insert(static_cast<size_t>(k * 7) % (value.size() + 1), blanks[k % 7]);
        // The element name grows from one to five letters and so shifts the value against any
        // fixed block of characters.
        out += "\t<e" + std::string(k % 5, 'x') + " a=\"" + value + "\" b=\"x y\"/>\n";
        // Every second round repeats the value in single quotes.
        if (k % 2)
            out += "\t<f c='" + value + "'/>\n";
    }
    return out + "</level>\n";
}

// Comments, "<" and "&" inside names and values of tags otherwise plain, at every place of a
// stretch of the text: each stops a plain tag where the state machine treats it apart.
std::string stopsInsideTags()
{
    // The choice goes by k % 6 and the place in the tag by k % 3, so the first and fourth entries
    // go into element names and the other four into values.
    const char* const inside[] = {"<!--c-->", "<!-- c -->", "<", "&amp;", "&", "<!---->"};
    std::string out = "<level>\n";
    for (int k = 0; k < 200; ++k) {
        const char* odd = inside[k % 6];
        // Names run from 1 to 40 letters and values from 0 to 49, so the odd part meets the search
        // for the tag's end at changing offsets.
        const std::string name(1 + k % 40, 'e'), value(k % 50, 'v');
        if (k % 3 == 0)
            out += "<" + name + odd + " a=\"" + value + "\"></" + name + ">\n";
        else
            out += "<" + name + " a" + (k % 3 == 1 ? "=" : " = ") + "\"" + std::string(value).insert(value.size() * k % 7 / 7, odd) +
                   "\" b=\"1\"/>\n";
    }
    return out + "</level>\n";
}

// Properties "p0" ... of the count, plainly written, or with the blanks given around "=".
std::string manyProperties(int count, const char* aroundEquals = "")
{
    // For a count of 2 this gives p0="0" p1="1", with a space after each, also after the last.
    std::string out;
    for (int k = 0; k < count; ++k)
        out += "p" + std::to_string(k) + aroundEquals + "=" + aroundEquals + "\"" + std::to_string(k) + "\" ";
    return out;
}

// Tags typed by hand: every run of blanks around "=", between properties and before ">" or
// "/>", with names and values of every length up to the longest kept whole and past it, single
// and double quotes, kept and dropped blanks inside values, end tags of their own, children and
// texts, so that each of them begins and ends at every place of a stretch of the text.
std::string handTyped()
{
    // The first entry is empty, meaning no blank at all, which is allowed around "=" and before
    // the end of a tag.
    const char* const blanks[] = {"", " ", "  ", "\t", " \t", "\t ", "\r\n", "\n\t\t", "   "};
    const char* const inValues[] = {"", " ", "  ", " \t", " >", "\n ", "&amp;", "&", "<", "x<!-- c -->y"};
    std::string out = "<level >\n";
    for (int k = 0; k < 600; ++k) {
        // 1 to 67 letters, so some names go past the 63 that are kept.
        const std::string name(1 + k % 67, static_cast<char>('a' + k % 26));
        // Now and then a comment directly after the name makes the tag one that is not plain.
        out += std::string(k % 3, '\t') + "<" + name + (k % 37 ? "" : "<!--c-->");
        for (int p = 0; p < k % 5; ++p) {
            // A different number for each of up to four properties. The lengths and blanks below
            // are taken from it with different divisors, so that the combinations keep changing.
            const int n = k * 5 + p;
            // At least one blank before every property.
            out += blanks[1 + n % 8];
            // 1 to 130 letters, past the 127 that are kept. The letter goes by p, which keeps the
            // names in one tag apart.
            out += std::string(1 + n * 7 % 130, static_cast<char>('m' + p));
            out += blanks[n % 9];
            out += "=";
            out += blanks[n / 9 % 9];
            // Up to 127 characters before something is put in, so some values are cut and
            // reported.
            std::string value(n * 3 % 128, 'v');
            value.insert(static_cast<size_t>(n) % (value.size() + 1), inValues[(k + 3 * p) % 10]);
            // One value in four gets single quotes.
            const char quote = n % 4 ? '"' : '\'';
            out += quote + value + quote;
        }
        out += blanks[k / 9 % 9];
        // Four shapes by turns: closed in the tag itself, or by an end tag for every fifth k; with
        // an empty content; with a child whose tag has blanks of its own; and with text.
        switch (k % 4) {
        case 0: out += k % 5 ? "/>\n" : "></" + name + ">\n"; break;
        case 1: out += "></" + name + ">\n"; break;
        case 2: out += ">\n\t<c" + std::string(blanks[k % 9]) + "></c>\n</" + name + ">\n"; break;
        default: out += ">text " + std::to_string(k) + "</" + name + ">\n"; break;
        }
    }
    return out + "</level>\n";
}

// Elements of every length of name and value up to the longest kept whole, nested, so that
// names, values and tags begin and end at every place of a stretch of the text.
std::string longDocument()
{
    std::string out = "<level>\n";
    for (int k = 0; k < 300; ++k) {
        // Names of 1 to 70 letters, so the last few lengths are cut.
        const std::string name(1 + k % 70, static_cast<char>('a' + k % 26));
        // The value has 0 to 126 characters, and the property name grows by up to eight letters to
        // shift it. Every third element has a second property, and three of four have a child.
        out += "\t<" + name + " n" + std::string(k % 9, 'x') + "=\"" + std::string(k % 127, 'v') + "\"" +
               (k % 3 ? "" : " m=\"1\"") + (k % 4 ? ">\n\t\t<c/>\n\t</" + name + ">\n" : " />\n");
    }
    return out + "</level>\n";
}

} // namespace

// A file's or a text's names and values stay in the text the document keeps (terminated where
// they end), and tags written plainly take a shorter path: the tree and the reports must be
// those of the state machine alone.
TEST_F(XmlProcessor, FileAndTextGiveTheTreeOfTheStateMachine)
{
    // Stand on both sides of the limits: 63 letters of an element name are kept and the 64th is
    // cut; a value of 125 fits with its quotes, one of 126 loses the closing quote and is
    // reported.
    const std::string longName(63, 'e'), cutName(64, 'k'), longValue(125, 'v'), cutValue(126, 'w');
    // First come small documents, then tags that are plain in part, then tags with blanks typed by
    // hand, and last the generated long texts.
    const std::string texts[] = {
        "<?xml version=\"1.0\"?>\n<level name=\"a\">\n\t<i x=\"1.5\" y='2' z=\"true\" />\n\t<j a=\"q\"/><k b=\"r\">t</k>\n</level>\n",
        "<r a=1 b=2><c x=3/><d y=\"q\"/></r>",
        "<r   t=\"a  b >\"  >x</r>",
        "<r\r\n   first = \"1\"\r\n   second=\t'2'\r\n   third=3\r\n/>",
        "<r v=\"a&amp;b\" w='a\"b' u=\"a\"x s=\"<b>\"/>",
        "<r v=\"a\"  w=\"1\"><s>say(\"<x/>\")</s><!-- c --><t/></r>",
        "<" + longName + " p=\"" + longValue + "\"><" + cutName + " q=\"" + cutValue + "\"/></" + longName + ">",
        "<" + cutName + " " + std::string(127, 'n') + "=\"a\"></" + cutName + ">",
        "<r><a>1</a><b c=\"2\"></r>",
        "<r a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\"><x/></r>",
        // Tags that are plain only in part, and the edges of plain tags.
        "<r a=\"1\" b=2 c=\"3\"><s a=\"1\"  b=\"2\"/><t a=\"1\" ></t><u a=\"1\"\t/><v a=\"1\"/ ></v></r>",
        "<r a=\"1\" <!-- c --> b=\"2\"><s a=\"1\" /x/><t a=\"1\"/x></t></r>",
        "<r a='1' b=\"2\" c='x\"y' d=\"x'y\" e=\"a&amp;b\" f=\"a b\" g=\"a<b\"/>",
        "<r\ta=\"1\"\r\n\tb=\"2\"\n/><s a=\"\" b=\"\"/>",
        "<a/><b c=\"1\"/>",
        "<r><!--c--><a/><!----></r><!--d-->",
        "<r><a/ ></r>",
        "</x><r><a></b><c d=\"1\"/></r>",
        "<r>text<c a=\"1\"/>more</r>",
        "<r><c a=\"1\"></c><c a=\"2\"></c ></r>",
        "<r " + manyProperties(32) + "/><s " + manyProperties(33) + "></s>",
        "<" + longName + "><" + cutName + "/></" + longName + "><" + longName + " a=\"1\"/>",
        "<r " + std::string(127, 'n') + "=\"" + std::string(124, 'v') + "\" " + std::string(128, 'm') + "=\"1\"/>",
        "<r a=\"" + longValue + "\" b=\"" + cutValue + "\" c=\"" + longValue + "x\"/>",
        "<r a=\"x y\" b=\"x  y\" c=\" x \" d=\"x \ty\" e=\"x >\" f=\"x  \"><s a=\"1 2\" /></r>",
        // Typed by hand, and where such a tag stops being plain.
        "<material id = \"1\"   name = \"x\" ></material>",
        "<r  a = \"1\"\t\tb\t=\t'2'\r\n  c =\"3\"  \n/><s  ></s \t><t\t\t/></r>",
        "<r a = \"1\" b = 2 c = \"3\"><s a = \"1\" b><t a = \"1\" = \"2\"></t></s></r>",
        "<r a ?\"1\" b = \"2\"/><s a \"1\"/><t a\t\t\"1\"></t>",
        "<r a = ><s a = \"1\"x b = \"2\"/><t a = \"1\"/ ></t><u a =\"1\" <!-- c --> b = \"2\"></u></r>",
        "<r a = \"x  y\" b = \"x >\" c = 'x \"y' d = \"a&amp;b\" e = \"a<b\" f = \"\"/>",
        "<r " + manyProperties(32, " ") + " ></r><s " + manyProperties(33, "\t") + "/>",
        "<r  " + std::string(127, 'n') + " = \"" + std::string(125, 'v') + "\"  " + std::string(128, 'm') + " = \"1\" />",
        handTyped(),
        stopsInsideTags(),
        longDocument(),
        blanksInValues(),
    };
    const auto writtenOf = [](cXmlProcessor& document) {
        char* text = document.write();
        std::string result = text ? text : "(null)";
        std::free(text);
        return result;
    };
    // Searches of the processor's widest kind where it has them, and of 16 characters.
    for (const bool wide : {true, false}) {
        // A switch of the class and not of one document, so it governs each parse in this round
        // and has to be set back at the end.
        cXmlProcessor::allowWideSearches(wide);
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            SCOPED_TRACE(wide ? "wide searches" : "16-character searches");
            log.lines.clear();
            cXmlProcessor reference;
            // This path reads character by character and does not use the quick ways, so its tree,
            // its reports and its written text are what the other two are compared with.
            reference.parseByStateMachine(text.c_str());
            const std::string referenceLog = log.all();

            // Emptied before each parse, so that each log holds the reports of one way of reading.
            log.lines.clear();
            cXmlProcessor fromText;
            {
                // The copy is gone before the tree is read.
                std::unique_ptr<char[]> copy(new char[text.size() + 1]);
                std::memcpy(copy.get(), text.c_str(), text.size() + 1);
                fromText.parse(copy.get());
            }
            // The whole log is compared, so the same reports have to come in the same order.
            EXPECT_EQ(log.all(), referenceLog);
            EXPECT_EQ(describe(fromText.getRootNode()), describe(reference.getRootNode()));
            // Written as well, since the writer goes over the same names and values by its own
            // way.
            EXPECT_EQ(writtenOf(fromText), writtenOf(reference));

            log.lines.clear();
            // A new file manager and kernel for each text, so nothing is left over from the text
            // before.
            cMemoryFileManager files;
            files.holds(text);
            cLocalKernel local(&files);
            cXmlProcessor fromFile;
            fromFile.parseFromFile("t.xml");
            EXPECT_EQ(describe(fromFile.getRootNode()), describe(reference.getRootNode()));
            // Only a file is said to end with elements left open.
            std::erase_if(log.lines, [](const std::string& line) { return line.find("left open") != std::string::npos; });
            EXPECT_EQ(log.all(), referenceLog);
            EXPECT_EQ(writtenOf(fromFile), writtenOf(reference));
        }
    }
    // Later tests get the setting back that this one started its rounds with.
    cXmlProcessor::allowWideSearches(true);
}

// Tags typed by hand give the properties their plain forms give, whatever blanks they hold.
TEST_F(XmlProcessor, BlanksTypedByHandGiveThePlainTree)
{
    // The last row has 40 properties with two spaces on each side of "=".
    const struct {
        std::string typed;
        std::string plain;
    } cases[] = {
        {"<material id = \"1\"   name = \"x\" ></material>", "<material id=\"1\" name=\"x\"></material>"},
        {"<r\ta\t=\t'1'\r\n\tb =\"2\"\r\n/>", "<r a='1' b=\"2\"/>"},
        {"<r  a  =  \"1\"  \t  ><c   /><d \n></d></r>", "<r a=\"1\"><c /><d></d></r>"},
        {"<r a = \"x  y\" b =  'p >q' ></r>", "<r a=\"x y\" b='p>q'></r>"},
        {"<r " + manyProperties(40, "  ") + "></r>", "<r " + manyProperties(40) + "></r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        cXmlProcessor typed, plain;
        typed.parse(c.typed.c_str());
        plain.parse(c.plain.c_str());
        ASSERT_NE(typed.getRootNode(), nullptr);
        EXPECT_EQ(describe(typed.getRootNode()), describe(plain.getRootNode()));
        // Blanks typed by hand are good XML here, so neither form may cause a report.
        EXPECT_TRUE(log.lines.empty()) << log.all();
    }
}

// The text handed to parse is read, never written, and the tree outlives it.
TEST_F(XmlProcessor, ParsedTextStaysAsItWasAndTheTreeOutlivesIt)
{
    const std::string text = "<level a = \"1\"><object name=\"crate\" /><t>x</t></level>";
    std::string given = text;
    cXmlProcessor document;
    document.parse(given.c_str());
    // A parser that puts terminators into the text it is given would be noticed here.
    EXPECT_EQ(given, text);
    // Overwrites the text in place. A name or value that still pointed into it would now read as a
    // row of "#".
    given.assign(given.size(), '#');
    IXmlNode* root = document.getRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(describe(root), "<level a:string=[1]><object name:string=[crate]></><t>text[x]</></>");
}

// What a second file reads into a document with a root is thrown away; the first file's
// names and values are still there.
TEST_F(XmlProcessor, SecondFileLeavesTheFirstTree)
{
    cMemoryFileManager files;
    files.holds("<first a=\"1\" b=\"x\"><c d=\"2\"/></first>");
    cLocalKernel local(&files);
    xml.parseFromFile("first.xml");
    // Kept as a string and not as pointers, so the comparison still works if the second file
    // spoils the tree.
    const std::string before = describe(xml.getRootNode());

    // The same manager now holds another text, which the second open hands out.
    files.holds("<second e=\"3\"><f g=\"4\"/></second>");
    xml.parseFromFile("second.xml");
    EXPECT_EQ(describe(xml.getRootNode()), before);
    // Checks the first description on its own, as two equally wrong ones would also be equal.
    EXPECT_EQ(before, "<first a:string=[1] b:string=[x]><c d:string=[2]></></>");
    EXPECT_EQ(files.openFiles, 0);
}

TEST_F(XmlProcessor, ShortReadEndsTheTextWhereTheBytesEnd)
{
    cMemoryFileManager files;
    files.hasFile = true;
    files.content = "<r><c /></r>";
    // The file claims 4096 bytes and gives 12. The text has to end after those 12, or what lies
    // behind them in the buffer would be parsed too.
    files.claimedSize = 4096;
    cLocalKernel local(&files);

    xml.parseFromFile("r.xml");
    EXPECT_EQ(files.openFiles, 0);
    ASSERT_NE(xml.getRootNode(), nullptr);
    EXPECT_EQ(xml.getRootNode()->getNumChildren(), 1u);
}

// Files of many read pieces (a level file is megabytes), read whole; a zero byte ends the text
// wherever it stands, as it ends a text parsed from a string.
TEST_F(XmlProcessor, LargeFileIsReadWholeAndAZeroEndsItsText)
{
    std::string children;
    // One mebibyte of children, each on a line of its own and numbered from 0.
    for (int i = 0; children.size() < (1u << 20); ++i)
        children += "\t<c n=\"" + std::to_string(i) + "\" />\n";
    // One line for each child, so counting the line breaks counts the children.
    const auto count = static_cast<size_t>(std::count(children.begin(), children.end(), '\n'));
    // Starts at an element, so that the zero put there does not cut a tag in two.
    const size_t half = children.find("<c", children.size() / 2);
    struct tCase {
        const char* name;
        std::string content;
        size_t children;
    };
    // In the second case the root's end tag lies behind the zero, and the root keeps the children
    // read before it. The third case gives the length of its literal, 14, because without it the
    // string would end at the zero.
    const tCase cases[] = {
        {"whole", "<r>\n" + children + "</r>\n", count},
        {"zero in a later piece", "<r>\n" + children.substr(0, half) + std::string(1, '\0') + children.substr(half) + "</r>\n",
         static_cast<size_t>(std::count(children.begin(), children.begin() + half, '\n'))},
        {"zero in the first piece", std::string("<r><c /></r>\0", 14) + children, 1},
    };
    for (const tCase& test : cases) {
        SCOPED_TRACE(test.name);
        cMemoryFileManager files;
        files.holds(test.content);
        cLocalKernel local(&files);
        cXmlProcessor document;
        document.parseFromFile("level.xml");
        ASSERT_NE(document.getRootNode(), nullptr);
        EXPECT_EQ(document.getRootNode()->getNumChildren(), test.children);
        IXmlNode* last = document.getRootNode()->getChild(document.getRootNode()->getNumChildren() - 1);
        // The number of the last child has to be its index, which shows that nothing was lost or
        // read twice between pieces. The third case has no n, and the getter's 0 equals 1 - 1.
        EXPECT_EQ(last->getPropertyInt("n"), static_cast<int32_t>(test.children - 1));
        EXPECT_EQ(files.openFiles, 0);
    }
}

TEST_F(XmlProcessor, EmptyFileGivesAnEmptyDocument)
{
    cMemoryFileManager files;
    // The file exists and holds nothing: content and claimed size stay at their defaults.
    files.hasFile = true;
    cLocalKernel local(&files);
    xml.parseFromFile("empty.xml");
    // Opened and closed again, although there was nothing to read.
    EXPECT_EQ(files.openFiles, 0);
    EXPECT_EQ(xml.getRootNode(), nullptr);
}

TEST_F(XmlProcessor, FileThatCannotBeOpenedLeavesTheDocument)
{
    cMemoryFileManager files;
    cLocalKernel local(&files);
    // A parse would clear the version, so finding it below shows that none was started.
    xml.setVersion("1.0");
    xml.setRootNode("kept");

    xml.parseFromFile("menu\\missing.xml");
    EXPECT_EQ(files.askedName, "menu\\missing.xml");
    // The warning names the path as it was asked for.
    EXPECT_EQ(log.count("WRN Failed to open file <menu\\missing.xml>!"), 1);
    EXPECT_STREQ(xml.getRootNode()->getName(), "kept");
    EXPECT_STREQ(xml.getVersion(), "1.0");
}

TEST_F(XmlProcessor, NoFileManagerMeansNoFile)
{
    // A kernel without a file manager is treated like a file that does not open: the same warning,
    // and an untouched document.
    cLocalKernel local(nullptr);
    xml.parseFromFile("a.xml");
    EXPECT_EQ(log.count("WRN Failed to open file <a.xml>!"), 1);
    EXPECT_EQ(xml.getRootNode(), nullptr);
}
