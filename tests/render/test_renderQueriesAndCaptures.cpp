// Occlusion queries on points, the video texture, screenshots, the frame dump and dumps of
// render targets.

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/userDataFolder.h"

#include "render/renderTargetTestSupport.h"
#include "support/cCaptureLog.h"
#include "support/cFileSizeLimit.h"
#include "support/cTempFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace rendertest;

// Draws small scenes and checks what comes back: visibility of query points, pixels of the back
// buffer and of targets, and picture files read from a temporary folder. The fixture supplies a
// box scene, a red square, that folder and a log in which reported misuse is looked up. Saved
// pictures are checked through their header fields, which u32At and u16At read at the offsets of
// the BMP and TGA formats. Visibility is read only after the target was resolved or drawn and the
// results were fetched, directly or by presenting the frame.
uint32_t u32At(const std::string& bytes, size_t at)
{
    // Copied rather than read through a cast pointer, since fields such as the bitmap width at
    // offset 18 are not aligned to four bytes. The caller makes sure that four bytes exist at the
    // offset.
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

uint16_t u16At(const std::string& bytes, size_t at)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// Runs with the working folder moved into a temporary folder.
class cInFolder {
public:
    explicit cInFolder(const std::string& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Being a local of the test, it goes back before the fixture's temporary folder is destroyed,
    // also when an ASSERT leaves the test early.
    ~cInFolder() { std::filesystem::current_path(previous); }

private:
    std::filesystem::path previous;
};

class RenderQueriesAndCaptures : public RenderTargetTest {
protected:
    // The camera 10 units in front of a unit box at the origin.
    IRenderTarget* boxScene()
    {
        IRenderTarget* target = addTarget(SIZE, SIZE);
        target->setCamera(addCamera(glm::vec3(0, 0, -10)));
        cObject* box = addObject(addBox(1.0f), addTintMaterial(), glm::vec3(0, 0, 0));
        target->addRenderComponent(renderComponentOf(box));
        return target;
    }

    // A red square in the back buffer's top-left quarter.
    void drawRedSquare()
    {
        const float red[4] = {1, 0, 0, 1};
        draw(addQuad(SIZE / 2), addMaterial(addShader(TINT_SHADER)), translation(0, 0), red);
    }

    cTempFolder tmp;
    cCaptureLog log;
};

TEST_F(RenderQueriesAndCaptures, AQueryPointIsVisibleInViewAndHiddenBehindABox)
{
    IRenderTarget* target = boxScene();
    // Seen from the camera at z = -10, x = 3 is clear of the box, while (0, 0, 3) lies straight
    // behind it.
    const float inView[3] = {3, 0, 0};
    const float behindTheBox[3] = {0, 0, 3};
    const uint8_t seen = renderer->addVertexToQuery(inView, target);
    const uint8_t hidden = renderer->addVertexToQuery(behindTheBox, target);
    ASSERT_NE(seen, IRender::NO_QUERY);
    ASSERT_NE(hidden, IRender::NO_QUERY);
    target->resolve();
    renderer->fetchQueryResults();
    EXPECT_TRUE(renderer->vertexIsVisible(seen));
    EXPECT_FALSE(renderer->vertexIsVisible(hidden));

    // Moved out from behind the box, the point shows from the next frame on.
    const float aside[3] = {-3, 0, 3};
    // The line from the camera to (-3, 0, 3) crosses z = 0 at x = -3 * 10 / 13, about -2.3, well
    // beside the box.
    renderer->refreshQueryVertex(hidden, aside);
    drawFrame(target);
    renderer->fetchQueryResults();
    EXPECT_TRUE(renderer->vertexIsVisible(hidden));
    // The query pass left the box drawn as before.
    EXPECT_TRUE(nearColor(readTarget(target)[SIZE / 2 * SIZE + SIZE / 2], 0xFFFFFFFF));
}

TEST_F(RenderQueriesAndCaptures, PresentingAFrameFetchesTheCountsAndQueriesOutliveADeviceReset)
{
    IRenderTarget* target = boxScene();
    const float inView[3] = {3, 0, 0};
    const float behindTheBox[3] = {0, 0, 3};
    const uint8_t seen = renderer->addVertexToQuery(inView, target);
    const uint8_t hidden = renderer->addVertexToQuery(behindTheBox, target);
    // The reset falls between adding the points and drawing, so the results below come from
    // queries that had to survive it.
    renderer->reset();
    drawFrame(target);
    // No fetchQueryResults here: presenting has to do the fetching.
    renderer->presentFrame();
    EXPECT_TRUE(renderer->vertexIsVisible(seen));
    EXPECT_FALSE(renderer->vertexIsVisible(hidden));
    EXPECT_FALSE(log.contains("ASSERT"));
}

TEST_F(RenderQueriesAndCaptures, AFreedQueryIdIsHandedOutAgainAndTheCountStays)
{
    IRenderTarget* target = addTarget(SIZE, SIZE);
    const float point[3] = {0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(renderer->addVertexToQuery(point, target), i);
    renderer->removeQueryVertex(3, target);
    // The target's own list closes the gap and keeps the order of the remaining ids.
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(target)->getQueryIds(), (std::vector<uint8_t>{0, 1, 2, 4}));
    EXPECT_EQ(renderer->addVertexToQuery(point, target), 3);
    // Id 3 filled the gap, so the count is 5 and did not grow to 6.
    EXPECT_EQ(renderer->getNQuery(), 5);

    // Misuse is reported and changes nothing outside the arrays.
    renderer->removeQueryVertex(7, target);
    EXPECT_TRUE(log.contains("ASSERT queryID < nQuery"));
    IRenderTarget* other = addTarget(SIZE, SIZE);
    // Id 4 is in use, but by the first target, so the search through this one's ids finds nothing.
    renderer->removeQueryVertex(4, other);
    EXPECT_TRUE(log.contains("ASSERT i < rt->nQueryID"));
}

TEST_F(RenderQueriesAndCaptures, TheHundredAndFirstQueryIsRefused)
{
    IRenderTarget* target = addTarget(SIZE, SIZE);
    const float point[3] = {0, 0, 0};
    // Stops at the first refusal, so the log holds exactly one report. The bound only keeps the
    // loop finite should no refusal come.
    for (int i = 0; i < IRender::NO_QUERY; ++i)
        if (renderer->addVertexToQuery(point, target) == IRender::NO_QUERY)
            break;
    EXPECT_EQ(renderer->getNQuery(), cWin32DX9Render::MAX_QUERY);
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(target)->getQueryIds().size(), cWin32DX9Render::MAX_QUERY);
    EXPECT_EQ(log.count("ASSERT nQuery < MAX_QUERY"), 1);
}

TEST_F(RenderQueriesAndCaptures, AScreenshotHoldsTheFrameAsABitmap)
{
    drawRedSquare();
    renderer->takeScreenshot((tmp / "shot").c_str());
    const std::string bmp = tmp.read("shot.bmp");
    // A bitmap starts with a 14-byte file header and a 40-byte info header, 54 bytes before any
    // pixel.
    ASSERT_GT(bmp.size(), 54u);
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    // Offset 10 holds where the pixels start, 18 and 22 the width and height, 28 the bits per
    // pixel. The positive height means that rows are stored from the bottom up.
    const uint32_t offset = u32At(bmp, 10);
    EXPECT_EQ(u32At(bmp, 18), SIZE);
    EXPECT_EQ(u32At(bmp, 22), SIZE);
    ASSERT_EQ(u16At(bmp, 28), 24);
    const std::vector<uint32_t> frame = readBackBuffer();
    // Bitmap rows are padded to a multiple of four bytes. For 64 pixels that is (192 + 3) & ~3 =
    // 192, so nothing is added.
    const size_t stride = (SIZE * 3 + 3) & ~size_t(3);
    ASSERT_GE(bmp.size(), offset + stride * SIZE);
    int differing = 0;
    for (uint32_t y = 0; y < SIZE; ++y)
        for (uint32_t x = 0; x < SIZE; ++x) {
            // Bitmap rows run from the bottom up, blue first.
            const auto* p = reinterpret_cast<const uint8_t*>(bmp.data() + offset + (SIZE - 1 - y) * stride + x * 3);
            const uint32_t color = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            // The bitmap has no alpha, so both colours are made opaque before they are compared.
            differing += (color != (frame[y * SIZE + x] | 0xFF000000u));
        }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(nearColor(frame[4 * SIZE + 4], RED));
    EXPECT_TRUE(nearColor(frame[60 * SIZE + 60], BLACK));
}

// A screenshot refused for its size (a file-size limit, as a full disk) leaves no part of a
// picture, and the log says why.
TEST_F(RenderQueriesAndCaptures, AScreenshotRefusedForItsSizeLeavesNoFile)
{
    drawRedSquare();
    // Hides the fixture's log of the same name, so the checks below read only what is logged from
    // here on.
    cCaptureLog log;
    {
        // A 64 x 64 picture takes 54 + 192 * 64 = 12342 bytes, so the limit strikes while it is
        // being written. The limit ends with this block, before the folder is examined.
        cFileSizeLimit limit(1024);
        ASSERT_TRUE(limit.set);
        renderer->takeScreenshot((tmp / "shot").c_str());
    }
    EXPECT_FALSE(tmp.exists("shot.bmp"));
    EXPECT_TRUE(log.contains("shot.bmp> not saved (File too large).")) << log.all();
}

TEST_F(RenderQueriesAndCaptures, WithoutANameTheScreenshotIsScreenshotBmpInTheWorkingFolder)
{
    cInFolder here(tmp.path);
    renderer->takeScreenshot(nullptr);
    const uintmax_t first = std::filesystem::file_size(tmp / "screenshot.bmp");
    drawRedSquare();
    renderer->takeScreenshot(nullptr);
    // The same size and, below, a single file in the folder show that the second picture replaced
    // the first.
    EXPECT_EQ(std::filesystem::file_size(tmp / "screenshot.bmp"), first);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path), std::filesystem::directory_iterator()), 1);
}

TEST_F(RenderQueriesAndCaptures, TheFrameDumpNumbersItsFramesAcrossPauses)
{
    cInFolder here(tmp.path);
    renderer->dumpFrame();
    EXPECT_FALSE(tmp.exists("frames"));
    renderer->setFrameDump(true);
    // The folder comes with switching the dump on, not with the first frame.
    EXPECT_TRUE(tmp.exists("frames"));
    renderer->dumpFrame();
    renderer->dumpFrame();
    renderer->setFrameDump(false);
    renderer->dumpFrame();
    renderer->setFrameDump(true);
    renderer->presentFrame(); // dumps as it presents
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "frames"))
        frames += entry.path().extension() == ".bmp";
    // Two frames before the pause, none during it, one from presenting.
    EXPECT_EQ(frames, 3);
    // The number is the process's: another test may have counted before, never back.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "frames"))
        names.push_back(entry.path().filename().string());
    // Sorting by name is sorting by number, since the numbers are padded with zeros to five
    // digits.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    // From "shot00007.bmp" this takes "00007", which is 7; the last name must then be
    // "shot00009.bmp", the 9 padded with four zeros.
    const int firstNumber = std::stoi(names[0].substr(4, 5));
    EXPECT_EQ(names[0].substr(0, 4), "shot");
    EXPECT_EQ(names[2], "shot" + std::string(5 - std::to_string(firstNumber + 2).size(), '0') +
                            std::to_string(firstNumber + 2) + ".bmp");
}

TEST_F(RenderQueriesAndCaptures, PrintingATargetLogsItAndSavesItIntoTheUserDataFolder)
{
    IRenderTarget* target = addTarget(40, 20);
    target->setName("scene");
    renderer->setClearColor(0, 0, 255);
    // Making the target current gives it a surface and clears it to the blue set above, which is
    // what the saved picture holds.
    renderer->setRenderTarget(target);
    std::snprintf(gUserDataFolder, sizeof(gUserDataFolder), "%s/", tmp.path.c_str());
    renderer->printRenderTarget(target);
    // The folder is a global of the process, so it is emptied for the tests that follow.
    gUserDataFolder[0] = '\0';
    EXPECT_TRUE(log.contains("RenderTarget name=scene"));
    EXPECT_TRUE(log.contains("width: 40 height: 20"));
    EXPECT_TRUE(log.contains("number of render components: 0"));
    EXPECT_TRUE(log.contains("RenderTarget data saved to: " + (tmp / "scene.tga")));
    const std::string tga = tmp.read("scene.tga");
    // An 18-byte TGA header, then four bytes per pixel. The 40 x 20 target is saved as 64 x 32,
    // each side rounded up to a power of two.
    ASSERT_EQ(tga.size(), 18u + 64 * 32 * 4);
    EXPECT_EQ(u32At(tga, 18), 0xFF0000FFu);

    // A container saves each of its targets; one never bound has nothing to save.
    IRenderTarget* container = addTarget(16, 16, IRender::RENDER_TARGET_MULTI);
    container->setName("gbuffer");
    container->addSubRenderTarget(addTarget(16, 16));
    std::snprintf(gUserDataFolder, sizeof(gUserDataFolder), "%s/", tmp.path.c_str());
    // Printed before the container is bound, its target has no surface and the log says so; the
    // second print, after the binding, writes the file.
    renderer->printRenderTarget(container);
    renderer->bindRenderTarget(container);
    renderer->printRenderTarget(container);
    gUserDataFolder[0] = '\0';
    EXPECT_TRUE(log.contains((tmp / "gbuffer_subRenderTarget_0.tga") + " cannot save surface is NULL!"));
    EXPECT_TRUE(tmp.exists("gbuffer_subRenderTarget_0.tga"));
}

TEST_F(RenderQueriesAndCaptures, ACubeIsSavedAsOneImageOfItsFacesStackedFromTheTop)
{
    cWin32FileManager files;
    files.setRootDirectory(tmp.path.c_str());
    // The cube is saved under a bare name, which lands in the root directory of this file manager.
    // The manager is a local, so it is taken out of the kernel again after the save.
    registry.kernel.instance(ClassID::FILE_MANAGER) = &files;
    IRenderTarget* cube = addTarget(8, 8, IRender::RENDER_TARGET_CUBE);
    for (int k = 0; k < 6; ++k)
        cube->addSubRenderTarget(addTarget(8, 8, IRender::RENDER_TARGET_CUBE_FACE));
    renderer->bindRenderTarget(cube);
    for (uint8_t k = 0; k < 6; ++k) {
        // Each face gets its own red, 0, 40 and so on up to 200, so a face in the wrong place
        // shows up.
        renderer->setClearColor(static_cast<uint8_t>(40 * k), 0, 0);
        renderer->setRenderTarget(cube->getSubRenderTarget(k));
    }
    renderer->saveRenderTargetTextureToFile(cube, "cube.tga");
    registry.kernel.instance(ClassID::FILE_MANAGER) = nullptr;

    const std::string tga = tmp.read("cube.tga");
    ASSERT_EQ(tga.size(), 18u + 6 * 8 * 8 * 4);
    EXPECT_EQ(u16At(tga, 12), 8);
    // Six faces of 8 rows make 48. The last header byte, 0x28, stands for rows from the top down
    // and 8 bits of alpha.
    EXPECT_EQ(u16At(tga, 14), 48);
    EXPECT_EQ(static_cast<uint8_t>(tga[16]), 32);
    EXPECT_EQ(static_cast<uint8_t>(tga[17]), 0x28);
    // A face takes 8 * 8 * 4 = 256 bytes, so face 2 starts at 18 + 512 = 530 and must read
    // 0xFF500000, red 80.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(u32At(tga, 18 + k * 8 * 8 * 4), 0xFF000000u | uint32_t(40 * k) << 16) << k;

    // Anything else is saved through the image writer.
    IRenderTarget* plain = addTarget(8, 8);
    renderer->setRenderTarget(plain);
    renderer->saveRenderTargetTextureToFile(plain, (tmp / "plain.tga").c_str());
    EXPECT_EQ(tmp.read("plain.tga").size(), 18u + 8 * 8 * 4);
    renderer->saveRenderTargetTextureToFile(nullptr, "x.tga");
    EXPECT_TRUE(log.contains("ASSERT i_renderTarget != NULL"));
}

TEST_F(RenderQueriesAndCaptures, AVideoFrameFillsTheWindowWidthAndKeepsItsAspect)
{
    // 32 x 16 in a 64 x 64 window: 64 x 32 pixels from y = 16.
    renderer->createVideoTexture(32, 16);
    std::vector<uint32_t> pixels(32 * 16, 0xFF00FF00);
    for (uint32_t i = 0; i < 32 * 4; ++i)
        pixels[i] = 0xFFFF0000;  // the top four rows red
    renderer->drawVideoFrame(pixels.data());
    const std::vector<uint32_t> frame = readBackBuffer();
    // Rows 12 and 52 lie in the bars above and below the picture. The four red rows are drawn
    // twice as high, over y = 16 to 23, so row 20 is red and row 36 is green.
    EXPECT_TRUE(nearColor(frame[12 * SIZE + 32], BLACK));
    EXPECT_TRUE(nearColor(frame[20 * SIZE + 32], RED));
    EXPECT_TRUE(nearColor(frame[36 * SIZE + 2], 0xFF00FF00));
    EXPECT_TRUE(nearColor(frame[44 * SIZE + 61], 0xFF00FF00));
    EXPECT_TRUE(nearColor(frame[52 * SIZE + 32], BLACK));
    renderer->releaseVideoTexture();
    // Drawing after the release must simply return; no picture is expected of it.
    renderer->drawVideoFrame(pixels.data());
}

} // namespace
