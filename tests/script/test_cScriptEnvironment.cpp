/*
 * Checks the environment that keeps a script's named parameters in one block of memory, with a
 * type code, an offset and a size per entry. The fixture registers two native structs and empties
 * the log; a test then adds parameters and reads them back by name or by index. Values are written
 * straight into the block through the address getParameter returns, and commit fixes the state
 * that isChanged compares with. A struct has to be registered before it is added as a parameter.
 * The log is part of the result: many tests count the reports they provoke or expect none.
 */
#include "scriptTestSupport.h"

#include "engine/script/cScriptEnvironment.h"

#include <cstddef>
#include <cstdint>

namespace {

// Declares 20 bytes but lists only 17.
class cShortNativeStruct : public NativeStruct {
public:
    // The four int32 members end at byte 16 and e at byte 17, so the last three of the declared 20
    // bytes belong to no member. There is no addTailPadding call here, because the test needs
    // exactly this gap.
    cShortNativeStruct() : NativeStruct("cShortNativeStruct", 20)
    {
        addMember("a", "int32", 4);
        addMember("b", "int32", 4);
        addMember("c", "int32", 4);
        addMember("d", "int32", 4);
        addMember("e", "uint8", 1);
    }
};

class ScriptEnvironment : public cScriptTest {
protected:
    void SetUp() override
    {
        // The second argument is the key by which a parameter of type SCRIPT_PARAMETER_STRUCT
        // finds its layout, so the tests pass this same text to addParameter.
        container()->registerStruct(new cButtonNativeStruct, "cDefaultButtonScriptNativeStruct");
        container()->registerStruct(new cTestScriptNativeStruct, "cTestScriptNativeStruct");
        // Lines logged during set-up would otherwise count against the tests that expect an empty
        // log.
        log.lines.clear();
    }

    // The name must exist: getParameter answers null for a missing one, and copying from null is
    // undefined. The address is looked up on each call, so no pointer is held while parameters are
    // added, and memcpy makes no demand on its alignment.
    int32_t readInt(const char* name)
    {
        int32_t value = 0;
        std::memcpy(&value, environment.getParameter(name), sizeof(value));
        return value;
    }
    void writeInt(const char* name, int32_t value) { std::memcpy(environment.getParameter(name), &value, sizeof(value)); }

    // GoogleTest builds a new fixture for each test, so every test starts with an environment that
    // has no parameters.
    cScriptEnvironment environment;
};

TEST_F(ScriptEnvironment, EachTypeCodeHasItsSize)
{
    struct tCase {
        uint32_t type;
        uint32_t size;
    };
    const tCase cases[] = {
        {IScript::SCRIPT_PARAMETER_ROTATION, 36}, {IScript::SCRIPT_PARAMETER_POSITION, 12},
        {2, sizeof(void*)}, {3, sizeof(void*)}, {4, sizeof(void*)}, {5, sizeof(void*)},
        {IScript::SCRIPT_PARAMETER_INT32, 4}, {IScript::SCRIPT_PARAMETER_FLOAT, 4}, {8, sizeof(void*)},
        {IScript::SCRIPT_PARAMETER_VECTOR, 12}, {IScript::SCRIPT_PARAMETER_MATRIX, 36},
        {IScript::SCRIPT_PARAMETER_POINTER, sizeof(void*)}, {IScript::SCRIPT_PARAMETER_TEXT, 128},
        {IScript::SCRIPT_PARAMETER_ARRAY, sizeof(IScript::tArray)}, {IScript::SCRIPT_PARAMETER_UNKNOWN, 0},
        {16, 0}, {1000, 0},
    };
    for (const tCase& c : cases) {
        // The code makes the name unique, for example "p1000". Two constants with the same value
        // would give the same name twice, and the duplicate report would then break the empty-log
        // check at the end.
        const std::string name = "p" + std::to_string(c.type);
        environment.addParameter(c.type, name.c_str());
        SCOPED_TRACE(name);
        EXPECT_EQ(environment.getParameterSize(name.c_str()), c.size);
        EXPECT_EQ(environment.getParameterType(name.c_str()), c.type);
        EXPECT_TRUE(environment.hasParameter(name.c_str()));
    }
    // Entries of size 0 count as well: the unknown code and the codes 16 and 1000 take no room but
    // can still be found by name.
    EXPECT_EQ(environment.getParameterCount(), std::size(cases));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ScriptEnvironment, PointerParametersStartNull)
{
    for (uint32_t type : {2u, 3u, 4u, 5u, 8u, 11u}) {
        const std::string name = "p" + std::to_string(type);
        environment.addParameter(type, name.c_str());
        // Starting from 1 shows that the null really came out of the block; a variable that was
        // null from the start would prove nothing.
        void* value = reinterpret_cast<void*>(1);
        std::memcpy(&value, environment.getParameter(name.c_str()), sizeof(value));
        EXPECT_EQ(value, nullptr) << name;
    }
}

TEST_F(ScriptEnvironment, MissingNameAnswersNullZeroAndUnknown)
{
    environment.addParameter(IScript::SCRIPT_PARAMETER_INT32, "counter");
    EXPECT_EQ(environment.getParameter("Counter"), nullptr);
    EXPECT_EQ(environment.getParameterSize("Counter"), 0u);
    // A missing name gives the same type as a parameter that was added as unknown, so the type
    // alone can't tell the two apart. hasParameter can.
    EXPECT_EQ(environment.getParameterType("Counter"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN));
    EXPECT_FALSE(environment.hasParameter("Counter"));
    EXPECT_FALSE(environment.isChanged("Counter"));
    EXPECT_EQ(environment.getParameter(nullptr), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ScriptEnvironment, NativeStructBecomesOneEntryPerMember)
{
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cDefaultButtonScriptNativeStruct");
    struct tEntry {
        const char* name;
        uint32_t type;
        size_t offset;
        size_t size;
    };
    // The bytes behind the one-byte enabled up to the end of the record. If enabled sat at offset
    // 32 of a 40-byte record, this would be 40 - 32 - 1 = 7.
    const size_t tail = sizeof(tButtonRecord) - offsetof(tButtonRecord, enabled) - 1;
    const tEntry expected[] = {
        {"cDefaultButtonScriptNativeStruct", IScript::SCRIPT_PARAMETER_STRUCT, 0, 0},
        {"level", IScript::SCRIPT_PARAMETER_UNKNOWN, offsetof(tButtonRecord, level), sizeof(ILevel*)},
        {"object", IScript::SCRIPT_PARAMETER_UNKNOWN, offsetof(tButtonRecord, object), sizeof(IObject*)},
        {"text", IScript::SCRIPT_PARAMETER_UNKNOWN, offsetof(tButtonRecord, text), sizeof(IText*)},
        {"uvData", IScript::SCRIPT_PARAMETER_UNKNOWN, offsetof(tButtonRecord, uvData), sizeof(cUvData*)},
        {"enabled", IScript::SCRIPT_PARAMETER_UNKNOWN, offsetof(tButtonRecord, enabled), 1},
        {"padding", IScript::SCRIPT_PARAMETER_UNKNOWN, offsetof(tButtonRecord, enabled) + 1, tail},
    };
    ASSERT_EQ(environment.getParameterCount(), std::size(expected));
    // Entry 0 is the struct itself. It was added first and starts at offset 0, so offsets in the
    // block and offsets in the record are the same numbers here.
    auto* base = static_cast<uint8_t*>(environment.getParameterAt(0));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(environment.getParameterTypeAt(i), expected[i].type);
        EXPECT_EQ(environment.getParameterOffsetAt(i), expected[i].offset);
        EXPECT_EQ(environment.getParameterSize(expected[i].name), expected[i].size);
        EXPECT_EQ(static_cast<uint8_t*>(environment.getParameter(expected[i].name)), base + expected[i].offset);
    }
    // The struct's own entry has size 0 and adds nothing; its members and the padding together
    // make up the record.
    EXPECT_EQ(environment.getBlockSize(), sizeof(tButtonRecord));
    // The struct's own name reaches the whole record.
    auto* record = static_cast<tButtonRecord*>(environment.getParameter("cDefaultButtonScriptNativeStruct"));
    record->enabled = 1;
    EXPECT_EQ(*static_cast<uint8_t*>(environment.getParameter("enabled")), 1);
}

// A record with the member kinds that read as numbers and texts of their own size.
struct tLabelRecord {
    uint32_t volume;
    char name[32];
    uint8_t id;
};

class cLabelNativeStruct : public NativeStruct {
public:
    // volume ends at byte 4, name at 36 and id at 37. With uint32_t aligned to 4 the record is 40
    // bytes long, which leaves a tail of three bytes that the test looks up as "padding".
    cLabelNativeStruct() : NativeStruct("cLabelNativeStruct", sizeof(tLabelRecord))
    {
        NATIVE_STRUCT_MEMBER(tLabelRecord, volume, "uint32");
        NATIVE_STRUCT_MEMBER(tLabelRecord, name, "char[32]");
        NATIVE_STRUCT_MEMBER(tLabelRecord, id, "uint8");
        addTailPadding();
    }
};

TEST_F(ScriptEnvironment, MemberTypeTextsGiveArrayInt32AndFloatCodes)
{
    container()->registerStruct(new cLabelNativeStruct, "cLabelNativeStruct");
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cLabelNativeStruct");
    EXPECT_EQ(environment.getParameterType("volume"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_INT32));
    // A character array is a text of its own size; the alignment gap stays opaque.
    EXPECT_EQ(environment.getParameterType("name"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_TEXT));
    // The member keeps its own 32 bytes instead of the 128 that a separately added text parameter
    // gets.
    EXPECT_EQ(environment.getParameterSize("name"), 32u);
    EXPECT_EQ(environment.getParameterType("id"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN));
    EXPECT_EQ(environment.getParameterType("padding"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN));

    // Both structs now share one environment and one set of names. The names asked for below don't
    // occur in the first struct, so the lookup can't stop at one of its members.
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cTestScriptNativeStruct");
    EXPECT_EQ(environment.getParameterType("counter"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_INT32));
    EXPECT_EQ(environment.getParameterType("speed"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_FLOAT));
    EXPECT_EQ(environment.getParameterType("items"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_ARRAY));
    EXPECT_EQ(environment.getParameterType("object"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN));
    EXPECT_EQ(environment.getParameterType("enabled"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN));
    EXPECT_EQ(environment.getParameterSize("items"), sizeof(IScript::tArray));
}

TEST_F(ScriptEnvironment, MissingNativeStructIsReportedAndAddsNoMembers)
{
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cNoSuchNativeStruct");
    EXPECT_EQ(log.count("ASSERT stmp != NULL"), 1);
    // The one entry is the struct's own, which stays although no layout was found. Its size of 0
    // is no sign of the failure, since a registered struct has that size too; the count shows it.
    EXPECT_EQ(environment.getParameterCount(), 1u);
    EXPECT_EQ(environment.getParameterSize("cNoSuchNativeStruct"), 0u);
}

TEST_F(ScriptEnvironment, StructShorterThanItsSizeStillGetsItsWholeRecord)
{
    container()->registerStruct(new cShortNativeStruct, "cShortNativeStruct");
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cShortNativeStruct");
    environment.addParameter(IScript::SCRIPT_PARAMETER_INT32, "after");
    // One entry for the struct, five for a to e and one for "after", which therefore has index 6.
    EXPECT_EQ(environment.getParameterCount(), 7u);
    // Placed directly behind e, "after" would start at 17, inside the declared 20 bytes, and
    // writing it would change the record. The check is "at least" because alignment may move it
    // further.
    EXPECT_GE(environment.getParameterOffsetAt(6), 20u);
}

TEST_F(ScriptEnvironment, DuplicateNameIsReportedAndTheFirstWins)
{
    // This capture asks for the function field besides the text, so the expected line also proves
    // that addParameter made the report.
    cCaptureLog functionLog(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    environment.addParameter(IScript::SCRIPT_PARAMETER_INT32, "value");
    environment.addParameter(IScript::SCRIPT_PARAMETER_TEXT, "value");
    EXPECT_EQ(functionLog.count("cScriptEnvironment::addParameter ASSERT strcmp(paramNames[i], name) != 0"), 1);
    // The duplicate is reported but still gets an entry. Lookup by name stops at the first, so the
    // second can be reached by index alone.
    EXPECT_EQ(environment.getParameterCount(), 2u);
    EXPECT_EQ(environment.getParameterType("value"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_INT32));
    EXPECT_EQ(environment.getParameter("value"), environment.getParameterAt(0));
}

TEST_F(ScriptEnvironment, ChangedFlagsCompareWithTheLastCommit)
{
    environment.addParameter(IScript::SCRIPT_PARAMETER_INT32, "a");
    environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "b");
    // Sets the state to compare with; from here on a parameter counts as changed when its bytes
    // differ from it.
    environment.commit();
    EXPECT_FALSE(environment.isChanged("a"));

    writeInt("a", 5);
    EXPECT_TRUE(environment.isChanged("a"));
    // The suffix in 0u picks the overload that takes an index. A plain 0 is also a null pointer
    // constant, which would make the call ambiguous with the overload that takes a name.
    EXPECT_TRUE(environment.isChanged(0u));
    EXPECT_FALSE(environment.isChanged("b"));
    EXPECT_FALSE(environment.isChanged(1u));

    environment.commit();
    EXPECT_FALSE(environment.isChanged("a"));
    // Writing the value it already had is no change.
    writeInt("a", 5);
    EXPECT_FALSE(environment.isChanged("a"));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ScriptEnvironment, ChangedFlagPastTheCountIsReported)
{
    environment.addParameter(IScript::SCRIPT_PARAMETER_INT32, "a");
    EXPECT_FALSE(environment.isChanged(1u));
    // Counted before the two getters below run, so the single report belongs to isChanged. The
    // getters' null and unknown answers are checked without regard to the log.
    EXPECT_EQ(log.count("ASSERT index < nParameter"), 1);
    EXPECT_EQ(environment.getParameterAt(1), nullptr);
    EXPECT_EQ(environment.getParameterTypeAt(1), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN));
}

TEST_F(ScriptEnvironment, ValuesSurviveLaterAdditions)
{
    environment.addParameter(IScript::SCRIPT_PARAMETER_INT32, "first");
    writeInt("first", 1234);
    // Committing before the block grows means that both copies have to survive: the current value,
    // read back below, and the committed one, without which "first" would seem changed.
    environment.commit();
    // Fifty texts of 128 bytes add 6400 bytes. The string that holds each name dies at the end of
    // its statement, so finding "text49" later relies on the environment having its own copy of
    // the name.
    for (int i = 0; i < 50; ++i)
        environment.addParameter(IScript::SCRIPT_PARAMETER_TEXT, ("text" + std::to_string(i)).c_str());
    EXPECT_EQ(readInt("first"), 1234);
    EXPECT_FALSE(environment.isChanged("first"));
    // New values start zero.
    EXPECT_EQ(static_cast<const char*>(environment.getParameter("text49"))[0], '\0');
}

TEST_F(ScriptEnvironment, RecordsPointersAndArraysStartAligned)
{
    // The 12-byte positions push the next entry off an 8-byte boundary. With 8-byte pointers,
    // "pointer" can't follow at 12 and moves to 16; "pos2" then fills 24 to 36, and "array" has to
    // move on to 40.
    environment.addParameter(IScript::SCRIPT_PARAMETER_POSITION, "pos");
    environment.addParameter(IScript::SCRIPT_PARAMETER_POINTER, "pointer");
    environment.addParameter(IScript::SCRIPT_PARAMETER_POSITION, "pos2");
    environment.addParameter(IScript::SCRIPT_PARAMETER_ARRAY, "array");
    environment.addParameter(IScript::SCRIPT_PARAMETER_POSITION, "pos3");
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cTestScriptNativeStruct");
    // Called after the last addParameter, so the addresses belong to the finished block.
    auto address = [&](const char* name) { return reinterpret_cast<uintptr_t>(environment.getParameter(name)); };
    EXPECT_EQ(address("pointer") % alignof(void*), 0u);
    EXPECT_EQ(address("array") % alignof(IScript::tArray), 0u);
    // The start of a record has to suit whatever members it holds, hence the strictest standard
    // alignment and not that of a pointer.
    EXPECT_EQ(address("cTestScriptNativeStruct") % alignof(std::max_align_t), 0u);
    // Inside the struct, members sit where the record has them.
    EXPECT_EQ(address("items") - address("cTestScriptNativeStruct"), offsetof(tTestScriptRecord, items));
}

TEST_F(ScriptEnvironment, ArrayParameterHoldsItsBufferAndCounts)
{
    environment.addParameter(IScript::SCRIPT_PARAMETER_ARRAY, "items");
    IScript::tArray array;
    std::memcpy(&array, environment.getParameter("items"), sizeof(array));
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.nElem, 0u);
    EXPECT_EQ(array.nAllocatedElem, 0u);

    // The creator allocates maximum x element size bytes.
    float buffer[8] = {};
    // No elements in use, room for eight, four bytes each. The buffer belongs to the test; the
    // parameter merely refers to it.
    array = {buffer, 0, 8, sizeof(float)};
    std::memcpy(environment.getParameter("items"), &array, sizeof(array));
    environment.commit();

    // The parameter holds the buffer's address and counts, not its contents: filling the
    // buffer is no change, a new element count is.
    buffer[0] = 1.0f;
    EXPECT_FALSE(environment.isChanged("items"));
    auto* inPlace = static_cast<IScript::tArray*>(environment.getParameter("items"));
    inPlace->nElem = 1;
    EXPECT_TRUE(environment.isChanged("items"));
    // 8 x 4 = 32 bytes: the allocated count gives the buffer's size, whatever the number of
    // elements in use.
    EXPECT_EQ(inPlace->nAllocatedElem * inPlace->elemSize, sizeof(buffer));
}

TEST_F(ScriptEnvironment, StructMembersAreFoundByNameAndTypeThroughTheInterface)
{
    IScriptEnvironment* made = kernel.create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->classId, ClassID::SCRIPT_ENVIRONMENT);
    made->addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cTestScriptNativeStruct");
    // Written through the typed record and read back by member name, which shows that both ways
    // reach the same bytes.
    record(made)->counter = 7;
    int32_t counter = 0;
    std::memcpy(&counter, made->getParameter("counter"), sizeof(counter));
    EXPECT_EQ(counter, 7);
    releaseObject(made);
}

} // namespace
