/*
 * Checks how a replay system loads its file: a good one in full, a damaged one as an empty replay,
 * and an oversized element count cut to what its entry holds. The tests build the file in memory,
 * write it to the temporary folder and load it with setFileName. A file holds the header size and
 * bytes, the entry count, a name and size per entry, the frame count, the data size and then the
 * frames.
 */
#include "engine/base/cReplaySystem.h"
#include "engine/base/cReplayTransform.h"
#include "engine/script/IScript.h"
#include "engine/script/cReplayScriptEnvironment.h"
#include "replayTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The head of a file with one transform entry "box" and one render-component entry "lamp".
cReplayBytes head()
{
    // The first 2 is the length of "HD", the second the number of entries.
    cReplayBytes file;
    file.u32(2).raw("HD").u32(2).text("box").u32(76).text("lamp").u32(1);
    return file;
}

// Two frames of 81 bytes.
std::string goodFile()
{
    // A frame is a 4-byte float time plus its entries: 4 + 76 + 1 = 81.
    cReplayBytes file = head();
    file.u32(2).u32(2 * 81);
    file.f32(0.0f).transform(1, 0, 0).byte(0);
    file.f32(0.5f).transform(2, 0, 0).byte(1);
    return file.bytes;
}

struct tDamagedCase {
    const char* what;
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const tDamagedCase& value, std::ostream* out)
{
    *out << value.what;
}

std::string cut(const std::string& bytes, size_t length)
{
    return bytes.substr(0, length);
}

// Where the frame arithmetic is at fault, the data is as long as declared, so that its length
// alone gives no reason to refuse it. For example, 161 bytes do not divide into 2 frames, and 2 *
// 82 bytes divide evenly but into frames one byte larger than the 81 the entries need.
const tDamagedCase kDamaged[] = {
    {"Empty", ""},
    {"HeaderPastTheEnd", cReplayBytes().u32(1000).raw("HD").bytes},
    {"EntryCountPastTheEnd", cReplayBytes().u32(0).u32(0xFFFFFFFFu).text("box").u32(76).bytes},
    {"NameWithoutItsEnd", cReplayBytes().u32(0).u32(1).raw("box").bytes},
    {"EntrySizeCut", cReplayBytes().u32(0).u32(1).text("box").raw("\x4c").bytes},
    {"EntryOfSizeZero", cReplayBytes().u32(0).u32(1).text("box").u32(0).u32(0).u32(0).bytes},
    {"FrameCountsCut", head().u32(2).bytes},
    {"FrameDataPastTheEnd", cut(goodFile(), goodFile().size() - 1)},
    {"FrameDataSizePastTheEnd", head().u32(1).u32(0x7FFFFFFFu).bytes},
    {"DataNotWholeFrames", head().u32(2).u32(161).raw(std::string(161, '\0')).bytes},
    {"FramesLargerThanTheEntries", head().u32(2).u32(2 * 82).raw(std::string(2 * 82, '\0')).bytes},
    {"FramesSmallerThanTheEntries", head().u32(2).u32(2 * 80).raw(std::string(2 * 80, '\0')).bytes},
    {"DataWithoutFrames", head().u32(0).u32(81).raw(std::string(81, '\0')).bytes},
    // 4 + 0xFFFFFFFF + 5 wraps to 8 in 32 bits.
    {"EntrySizesThatWrap",
     cReplayBytes().u32(0).u32(2).text("a").u32(0xFFFFFFFFu).text("b").u32(5).u32(1).u32(8).raw(std::string(8, '\0')).bytes},
};

class ReplayFile : public cReplayTest {};

class DamagedReplayFile : public cReplayTest, public ::testing::WithParamInterface<tDamagedCase> {};

} // namespace

TEST_F(ReplayFile, GoodFileLoadsEveryField)
{
    tmp.write("replay.dat", goodFile());
    cReplaySystem system(1024);
    system.setFileName("replay.dat");
    const tReplayFileData* replay = system.getReplay();
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->entryNames, (std::vector<std::string>{"box", "lamp"}));
    EXPECT_EQ(replay->entrySizes, (std::vector<uint32_t>{76, 1}));
    EXPECT_EQ(replay->nFrames, 2u);
    EXPECT_EQ(replay->dataSize, 162u);
    // The block takes the larger of the constructor's size and the data size: 1024 against 162
    // here, 162 against 100 in the next test.
    EXPECT_EQ(replay->bufferSize, 1024u);
    int32_t size = 0;
    system.getHeaderData(&size);
    EXPECT_EQ(size, 2);
    EXPECT_FALSE(log.contains("damaged"));
}

TEST_F(ReplayFile, LargerFileGetsABlockOfItsOwnSize)
{
    tmp.write("replay.dat", goodFile());
    cReplaySystem system(100);
    system.setFileName("replay.dat");
    EXPECT_EQ(system.getReplay()->bufferSize, 162u);
}

TEST_F(ReplayFile, NewReplayGetsTheFullBlock)
{
    cReplaySystem system;
    cReplayTransform box;
    system.registerTransform("box", &box);
    system.setFileName("replay.dat");
    system.recordNew();
    // The default block is 200 * 1024 * 1024 bytes.
    EXPECT_EQ(system.getReplay()->bufferSize, 209715200u);
    system.stop();
    // With no header and no frames: header size, entry count, "box" with its terminating zero,
    // entry size, frame count and data size, 4 bytes each.
    EXPECT_EQ(tmp.read("replay.dat").size(), 4u + 4 + 4 + 4 + 4 + 4);
}

TEST_P(DamagedReplayFile, IsRefusedAsAnEmptyReplay)
{
    tmp.write("replay.dat", GetParam().bytes);
    cReplaySystem system(1024);
    cReplayTransform box;
    cTestRenderComponent lamp;
    system.registerTransform("box", &box);
    system.registerRenderComponent("lamp", &lamp);
    // Set before loading, so the size of 4 read back below shows that a refused file leaves the
    // caller's header in place.
    system.setHeaderData("MINE", 4);
    system.setFileName("replay.dat");
    EXPECT_TRUE(log.contains("Replay file <replay.dat> is damaged")) << log.all();
    const tReplayFileData* replay = system.getReplay();
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->getNumEntries(), 0u);
    EXPECT_EQ(replay->nFrames, 0u);
    EXPECT_EQ(replay->dataSize, 0u);
    int32_t size = 0;
    system.getHeaderData(&size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(system.getTotalTime(), 0.0f);

    // Nothing plays, nothing steps, and the file stays as it was.
    system.play();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_IDLE);
    system.recordReplay();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_IDLE);
    system.step();
    system.stop();
    EXPECT_EQ(tmp.read("replay.dat"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedReplayFile, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<tDamagedCase>& info) { return std::string(info.param.what); });

TEST_F(ReplayFile, ElementCountPastTheFrameIsCutToTheEntry)
{
    // An array entry with room for 2 elements of 4 bytes, whose frame claims a million.
    cReplayBytes file;
    // The entry is a 4-byte count plus 2 * 4 bytes of elements, 12 in all; with the time in front,
    // the one frame is 16 bytes.
    file.u32(0).u32(1).text("points").u32(4 + 8).u32(1).u32(16);
    file.f32(0.0f).u32(1000000).u32(7).u32(8);
    tmp.write("replay.dat", file.bytes);

    cReplayScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_ARRAY, "points");
    std::vector<uint32_t> elements(64, 0);
    auto* array = static_cast<IScript::tArray*>(environment.getParameter("points"));
    *array = {elements.data(), 0, 2, 4};
    cReplaySystem system(1024);
    system.registerScriptEnvironment("points", &environment, "points");
    // The script's buffer grows afterwards: only the frame bounds what is read from it.
    array->nAllocatedElem = 64;
    system.setFileName("replay.dat");
    system.play();
    // The entry's 12 bytes less the count leave 8, room for 2 elements, so the claimed million
    // becomes 2 and elements[2] keeps its zero.
    EXPECT_EQ(array->nElem, 2u);
    EXPECT_EQ(elements[0], 7u);
    EXPECT_EQ(elements[1], 8u);
    EXPECT_EQ(elements[2], 0u);
    system.stop();
}
