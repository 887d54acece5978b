/*
 * Checks that a native struct's member table describes a C++ record byte for byte, and that the
 * container accepts, reports or refuses structs by that table and their name. The table tests
 * compute the expected padding from offsetof and sizeof, then hand the list to one helper that
 * walks the table with a running offset. The container tests use hand-sized structs whose sum can
 * be made wrong on purpose, and read the outcome from captured log lines. A registered struct
 * belongs to its container, which deletes it, so accepted structs are allocated with new while
 * refused ones can live on the stack.
 */
#include "scriptTestSupport.h"

#include <cstddef>

namespace {

// A gap inside the record, where this build's alignment puts one.
struct tGapRecord {
    uint8_t flag;
    void* pointer;
    float value;
};

// With 8-byte pointers the record is flag at 0, seven unused bytes, pointer at 8, value at 16 and
// four unused bytes, 24 in all.
class cGapNativeStruct : public NativeStruct {
public:
    cGapNativeStruct() : NativeStruct("cGapNativeStruct", sizeof(tGapRecord))
    {
        NATIVE_STRUCT_MEMBER(tGapRecord, flag, "uint8");
        // The constructor asks for no inner padding itself; the test expects the gap before this
        // member to be listed all the same. Members go in declaration order, since offsets are
        // read back as a running sum of sizes.
        NATIVE_STRUCT_MEMBER(tGapRecord, pointer, "void*");
        NATIVE_STRUCT_MEMBER(tGapRecord, value, "float");
        // Comes last because it fills what remains between the final member and the struct size.
        addTailPadding();
    }
};

// Members and size given by hand, for the container's sum check.
class cHandNativeStruct : public NativeStruct {
public:
    // The struct size is passed apart from the member sizes, so the two can disagree. Names and
    // types are the same for all members here, as only the sizes count in the sum.
    cHandNativeStruct(std::vector<uint32_t> sizes, uint32_t structSize) : NativeStruct("cHandNativeStruct", structSize)
    {
        for (uint32_t size : sizes)
            addMember("member", "uint8", size);
    }
    void addPadding3() { addMember("padding", "char[3]", 3); }
    // Counts destructions, which lets a test see that the container deleted a struct it no longer
    // can reach.
    ~cHandNativeStruct() override { ++deleted; }
    static inline int deleted = 0;
};

// Holds borrowed text pointers, so a padding type built in a std::string must outlive the
// expectMembers call.
struct tExpectedMember {
    const char* name;
    const char* type;
    size_t offset;
    size_t size;
};

// Walks the table: names, type texts and sizes as expected, each member starting where the
// sizes before it end, the sizes adding up to the struct size.
void expectMembers(NativeStruct& nativeStruct, const std::vector<tExpectedMember>& expected, size_t structSize)
{
    // A fatal check: on a differing count the helper returns before the loop can index past the
    // table. The calling test still carries on after it.
    ASSERT_EQ(nativeStruct.getMemberCount(), expected.size());
    size_t offset = 0;
    for (uint16_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(nativeStruct.getMemberName(i), expected[i].name);
        EXPECT_STREQ(nativeStruct.getMemberType(i), expected[i].type);
        EXPECT_EQ(nativeStruct.getMemberSize(i), expected[i].size);
        // The offset is not read from the struct but summed up, so it matches only if the gaps are
        // listed too: in the gap record flag 1 plus padding 7 gives 8, where pointer starts.
        EXPECT_EQ(offset, expected[i].offset);
        offset += nativeStruct.getMemberSize(i);
    }
    // The sum catches missing tail padding; the next check catches a wrong size given to the
    // constructor.
    EXPECT_EQ(offset, structSize);
    EXPECT_EQ(nativeStruct.getStructSize(), structSize);
}

TEST(NativeStruct, MembersFollowTheRecordWithCompilerSizesAndOffsets)
{
    cButtonNativeStruct button;
    // The last 1 is the size of enabled itself. With 8-byte pointers it sits at 32 in a 40-byte
    // record, leaving 7 bytes and the type text "char[7]".
    const size_t tail = sizeof(tButtonRecord) - offsetof(tButtonRecord, enabled) - 1;
    const std::string padding = "char[" + std::to_string(tail) + "]";
    expectMembers(button,
                  {{"level", "ILevel*", offsetof(tButtonRecord, level), sizeof(ILevel*)},
                   {"object", "IObject *", offsetof(tButtonRecord, object), sizeof(IObject*)},
                   {"text", "IText *", offsetof(tButtonRecord, text), sizeof(IText*)},
                   {"uvData", "cUvData *", offsetof(tButtonRecord, uvData), sizeof(cUvData*)},
                   {"enabled", "uint8", offsetof(tButtonRecord, enabled), sizeof(uint8_t)},
                   {"padding", padding.c_str(), offsetof(tButtonRecord, enabled) + 1, tail}},
                  sizeof(tButtonRecord));
    EXPECT_EQ(button.classId, ClassID::NATIVE_STRUCT);
}

TEST(NativeStruct, AlignmentGapInsideTheRecordIsListedAsPadding)
{
    cGapNativeStruct gap;
    // The gap runs from the end of the one-byte flag to the pointer: 8 - 1 = 7 with 8-byte
    // pointers.
    const size_t inner = offsetof(tGapRecord, pointer) - sizeof(uint8_t);
    // With 8-byte pointers this is 24 - 16 - 4 = 4 bytes.
    const size_t tail = sizeof(tGapRecord) - offsetof(tGapRecord, value) - sizeof(float);
    const std::string innerType = "char[" + std::to_string(inner) + "]";
    const std::string tailType = "char[" + std::to_string(tail) + "]";
    expectMembers(gap,
                  {{"flag", "uint8", 0, 1},
                   {"padding", innerType.c_str(), 1, inner},
                   {"pointer", "void*", offsetof(tGapRecord, pointer), sizeof(void*)},
                   {"value", "float", offsetof(tGapRecord, value), sizeof(float)},
                   {"padding", tailType.c_str(), offsetof(tGapRecord, value) + sizeof(float), tail}},
                  sizeof(tGapRecord));
}

TEST(NativeStruct, TestScriptRecordNeedsNoInnerPadding)
{
    cTestScriptNativeStruct testStruct;
    const size_t tail = sizeof(tTestScriptRecord) - offsetof(tTestScriptRecord, enabled) - 1;
    const std::string padding = "char[" + std::to_string(tail) + "]";
    // The two 4-byte members together fill 8 bytes after the object pointer, so items starts
    // aligned and only the tail needs padding.
    expectMembers(testStruct,
                  {{"object", "IObject *", offsetof(tTestScriptRecord, object), sizeof(IObject*)},
                   {"counter", "int32", offsetof(tTestScriptRecord, counter), sizeof(int32_t)},
                   {"speed", "float", offsetof(tTestScriptRecord, speed), sizeof(float)},
                   {"items", "IScript::tArray", offsetof(tTestScriptRecord, items), sizeof(IScript::tArray)},
                   {"enabled", "uint8", offsetof(tTestScriptRecord, enabled), 1},
                   {"padding", padding.c_str(), offsetof(tTestScriptRecord, enabled) + 1, tail}},
                  sizeof(tTestScriptRecord));
}

TEST(NativeStruct, IndexPastTheCountIsReportedUnderTheClassName)
{
    // Only the function and text fields are kept, so a line starts with the name given to the
    // NativeStruct constructor, not with the C++ class name.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cButtonNativeStruct button;
    // The count is the first invalid index, as valid ones end at count - 1.
    const uint16_t count = button.getMemberCount();
    EXPECT_EQ(button.getMemberName(count), nullptr);
    EXPECT_EQ(button.getMemberType(count), nullptr);
    EXPECT_EQ(button.getMemberSize(count), 0u);
    EXPECT_EQ(log.count("cDefaultButtonScriptNativeStruct::getMemberName ASSERT idx < nMember"), 1);
    EXPECT_EQ(log.count("cDefaultButtonScriptNativeStruct::getMemberType ASSERT idx < nMember"), 1);
    EXPECT_EQ(log.count("cDefaultButtonScriptNativeStruct::getMemberSize ASSERT idx < nMember"), 1);
}

// ---- the container ------------------------------------------------------------------------

TEST(NativeStructContainer, StructWhoseMembersAddUpRegistersSilently)
{
    cCaptureLog log;
    cNativeStructContainer container;
    auto* button = new cButtonNativeStruct;
    container.registerStruct(button, "cDefaultButtonScriptNativeStruct");
    EXPECT_EQ(container.findStruct("cDefaultButtonScriptNativeStruct"), button);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(NativeStructContainer, MissingPaddingIsReportedAndTheStructStaysRegistered)
{
    cCaptureLog log;
    cNativeStructContainer container;
    // The members add up to 4 * 4 + 1 = 17 against a size of 20, so three bytes are unaccounted
    // for.
    auto* shortStruct = new cHandNativeStruct({4, 4, 4, 4, 1}, 20);
    container.registerStruct(shortStruct, "short");
    EXPECT_EQ(log.count("WRN some padding bytes not added!"), 1);
    EXPECT_EQ(log.count("ASSERT structsize == structSize"), 1);
    EXPECT_EQ(container.findStruct("short"), shortStruct);

    // Drops the expected warnings, so the empty check below speaks for the second struct alone.
    log.lines.clear();
    auto* padded = new cHandNativeStruct({4, 4, 4, 4, 1}, 20);
    // Must come before registering, where the sum is checked: 17 + 3 = 20.
    padded->addPadding3();
    container.registerStruct(padded, "padded");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(NativeStructContainer, TakenNameIsRefusedAndTheFirstStructStays)
{
    cCaptureLog log;
    cNativeStructContainer container;
    auto* first = new cButtonNativeStruct;
    // On the stack because the container refuses it and so never takes ownership.
    cButtonNativeStruct second;
    container.registerStruct(first, "button");
    container.registerStruct(&second, "button");
    EXPECT_EQ(log.count("WRN NativeStruct already registered with name <button>!"), 1);
    EXPECT_EQ(container.findStruct("button"), first);
    EXPECT_EQ(container.getNumStructs(), 1u);
}

TEST(NativeStructContainer, LookUpIsExactAndCaseSensitive)
{
    cCaptureLog log;
    cNativeStructContainer container;
    container.registerStruct(new cButtonNativeStruct, "cDefaultButtonScriptNativeStruct");
    // Differs from the registered name only in the case of its second letter; the next look-up is
    // a mere prefix of it.
    EXPECT_EQ(container.findStruct("cdefaultButtonScriptNativeStruct"), nullptr);
    EXPECT_EQ(container.findStruct("cDefaultButtonScript"), nullptr);
    EXPECT_EQ(container.findStruct(nullptr), nullptr);
}

TEST(NativeStructContainer, NullNameIsReported)
{
    cCaptureLog log;
    cNativeStructContainer container;
    // Stays owned by the test, since a struct without a name is not added.
    cButtonNativeStruct button;
    container.registerStruct(&button, nullptr);
    EXPECT_EQ(log.count("ASSERT name != NULL"), 1);
    EXPECT_EQ(container.getNumStructs(), 0u);
}

TEST(NativeStructContainer, DestroyingTheContainerDeletesEveryStruct)
{
    cCaptureLog log;
    // The counter is static and other tests in the same process also destroy such structs, so it
    // starts from zero here.
    cHandNativeStruct::deleted = 0;
    {
        // The inner block ends the container's life before the count is read.
        cNativeStructContainer container;
        container.registerStruct(new cHandNativeStruct({4}, 4), "a");
        container.registerStruct(new cHandNativeStruct({8}, 8), "b");
    }
    EXPECT_EQ(cHandNativeStruct::deleted, 2);
}

} // namespace
