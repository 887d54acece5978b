/*
 * Loads a replay configuration from an ini file and checks the cameras and names that come out of
 * it. A fixture puts a kernel of its own into gKernel, with files rooted in a temporary folder and
 * factories that hand out recording cameras in place of real ones. The resource comes through the
 * config loader, gets its cameras from the kernel and pushes the configured values into them, and
 * the tests read those values back. A static count of destroyed cameras shows who owns them and
 * for how long.
 */
#include "engine/base/ICamera.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cReplayConfigResource.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A camera that keeps what configuration gives it.
class cTestCamera : public ICamera {
public:
    explicit cTestCamera(ClassID id) { classId = id; }
    ~cTestCamera() override { ++deleted; }
    bool resolve() override { return true; }
    void setPosition(const glm::vec4& value) override { position = value; }
    void setRotationMatrix(const glm::vec4* value) override
    {
        for (int i = 0; i < 3; ++i)
            rows[i] = value[i];
    }
    void setInputEnabled(uint8_t value) override { inputEnabled = value; }

    // The fields start at -1 so that a setter called with zeros can be told from one that was not
    // called. The blimp camera has no position keys, so its expected 0 proves that the default was
    // written.
    glm::vec4 position{-1.0f};
    glm::vec4 rows[3] = {glm::vec4(-1.0f), glm::vec4(-1.0f), glm::vec4(-1.0f)};
    int inputEnabled = -1;
    // Shared by the cameras of the whole process, so the fixture sets it back to 0 before a test
    // starts.
    static int deleted;
};
int cTestCamera::deleted = 0;

IBase* newTestTvCamera() { return new cTestCamera(ClassID::CAMERA_TV); }
IBase* newTestFreeCamera() { return new cTestCamera(ClassID::CAMERA_FREE); }

// nCameraToRecord says 2, but the name null is skipped, so one name is left and chase moves to
// index 0. The second free camera gives just a name, which leaves its position and rotation to the
// defaults.
const char* const kCamerasIni =
    "nCameraToRecord = 2\n"
    "cameraToRecord0 = null\n"
    "cameraToRecord1 = chase\n"
    "nTVCamera = 1\n"
    "tvCam0Name = grandstand\n"
    "tvCam0PosX = 1.5\n"
    "tvCam0PosY = 2\n"
    "tvCam0PosZ = -3\n"
    "nFreeCamera = 2\n"
    "freeCamera0Name = pit\n"
    "freeCamera0PosX = 10\n"
    "freeCamera0PosY = 11\n"
    "freeCamera0PosZ = 12\n"
    "freeCamera0Rot00 = 1\nfreeCamera0Rot01 = 2\nfreeCamera0Rot02 = 3\n"
    "freeCamera0Rot10 = 4\nfreeCamera0Rot11 = 5\nfreeCamera0Rot12 = 6\n"
    "freeCamera0Rot20 = 7\nfreeCamera0Rot21 = 8\nfreeCamera0Rot22 = 9\n"
    "freeCamera1Name = blimp\n"
    "recordCameraSwitch = 1\n";

class ReplayConfigResource : public ::testing::Test {
protected:
    // The old kernel is remembered in the initialiser list, before the body points gKernel at the
    // local one. Instance and factories are in place before the object lists are set up.
    ReplayConfigResource() : previous(gKernel)
    {
        cTestCamera::deleted = 0;
        manager.setRootDirectory(tmp.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
        kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>;
        kernel.factory(ClassID::REPLAY_CONFIG_RESOURCE) = newReplayConfigResource;
        kernel.factory(ClassID::CAMERA_TV) = newTestTvCamera;
        kernel.factory(ClassID::CAMERA_FREE) = newTestFreeCamera;
        gKernel = &kernel;
        initKernelObjectLists();
    }
    ~ReplayConfigResource() override
    {
        // The lists are freed while gKernel still points to this kernel. The file manager is a
        // member of the fixture, so its slot is emptied before the kernel is destroyed, and the
        // old kernel comes back last.
        freeKernelObjectLists();
        kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        gKernel = previous;
    }

    // The resource for "ini\<name>" through the config loader, as the game gets it.
    std::unique_ptr<cReplayConfigResource> load(const std::string& name)
    {
        cConfigLoader loader;
        // A null from the loader and an object of another class both end as a null pointer, which
        // the tests catch with ASSERT_NE. The caller owns the result.
        auto* resource = dynamic_cast<cReplayConfigResource*>(loader.load(("ini\\" + name).c_str()));
        if (resource)
            resource->load();
        return std::unique_ptr<cReplayConfigResource>(resource);
    }

    cCaptureLog log;
    cTempFolder tmp;
    cWin32FileManager manager;
    cKernel kernel;
    cKernel* previous;
};

} // namespace

TEST_F(ReplayConfigResource, KeysGiveTheCamerasAndTheNamesToRecord)
{
    tmp.write("ini/replay_race.ini", kCamerasIni);
    auto resource = load("replay_race.ini");
    ASSERT_NE(resource, nullptr);

    EXPECT_TRUE(resource->getRecordCameraSwitch());
    ASSERT_EQ(resource->getNumCamerasToRecord(), 1);
    EXPECT_STREQ(resource->getCameraNameToRecord(0), "chase");

    // TV cameras first, then the free cameras.
    ASSERT_EQ(resource->getNumCameras(), 3);
    EXPECT_STREQ(resource->getCameraName(0), "grandstand");
    EXPECT_STREQ(resource->getCameraName(1), "pit");
    EXPECT_STREQ(resource->getCameraName(2), "blimp");
    auto* tv = static_cast<cTestCamera*>(resource->getCamera(0));
    auto* pit = static_cast<cTestCamera*>(resource->getCamera(1));
    auto* blimp = static_cast<cTestCamera*>(resource->getCamera(2));
    EXPECT_EQ(tv->classId, ClassID::CAMERA_TV);
    EXPECT_EQ(tv->position, glm::vec4(1.5f, 2.0f, -3.0f, 0.0f));
    EXPECT_EQ(pit->classId, ClassID::CAMERA_FREE);
    EXPECT_EQ(pit->position, glm::vec4(10, 11, 12, 0));
    EXPECT_EQ(pit->rows[0], glm::vec4(1, 2, 3, 0));
    EXPECT_EQ(pit->rows[1], glm::vec4(4, 5, 6, 0));
    EXPECT_EQ(pit->rows[2], glm::vec4(7, 8, 9, 0));
    EXPECT_EQ(pit->inputEnabled, 0);
    // Missing keys answer their defaults.
    EXPECT_EQ(blimp->position, glm::vec4(0.0f));
    EXPECT_EQ(blimp->rows[1], glm::vec4(0.0f));

    resource.reset();
    // The resource owns its cameras: dropping it destroys one TV camera and two free ones, 1 + 2 =
    // 3.
    EXPECT_EQ(cTestCamera::deleted, 3);
}

TEST_F(ReplayConfigResource, MissingFileGivesTheDefaults)
{
    auto resource = load("replay_none.ini");
    ASSERT_NE(resource, nullptr);
    EXPECT_FALSE(resource->getRecordCameraSwitch());
    EXPECT_EQ(resource->getNumCamerasToRecord(), 0);
    EXPECT_EQ(resource->getNumCameras(), 0);
    // With a count of 0, index 0 is already out of range. The getter logs the failed assertion,
    // carries on and returns null.
    EXPECT_EQ(resource->getCamera(0), nullptr);
    EXPECT_TRUE(log.contains("ASSERT idx < nCamera")) << log.all();
    EXPECT_EQ(resource->getCameraName(0), nullptr);
    EXPECT_EQ(resource->getCameraNameToRecord(0), nullptr);
    EXPECT_TRUE(log.contains("ASSERT idx < nCameraToRecord"));
}

TEST_F(ReplayConfigResource, ReloadPlacesTheSameCamerasAgain)
{
    tmp.write("ini/replay_race.ini", kCamerasIni);
    auto resource = load("replay_race.ini");
    ASSERT_NE(resource, nullptr);
    ICamera* tv = resource->getCamera(0);
    ICamera* pit = resource->getCamera(1);

    // The TV camera count is read once; the rest follows the file.
    tmp.write("ini/replay_race.ini",
              "nTVCamera = 4\ntvCam0Name = tower\ntvCam0PosX = 7\nnFreeCamera = 1\nfreeCamera0Name = pit\n"
              "nCameraToRecord = 1\ncameraToRecord0 = tower\n");
    // Within the same second the reader would take the scrambled twin that the first load wrote.
    std::filesystem::remove(tmp / "ini/replay_race.dat");
    gConfigResourceRegistry->reloadAll();
    // The new nTVCamera = 4 is ignored and that count stays 1, while nFreeCamera = 1 is taken, so
    // 1 + 1 = 2.
    ASSERT_EQ(resource->getNumCameras(), 2);
    EXPECT_EQ(resource->getCamera(0), tv);
    EXPECT_EQ(resource->getCamera(1), pit);
    EXPECT_STREQ(resource->getCameraName(0), "tower");
    EXPECT_EQ(static_cast<cTestCamera*>(tv)->position.x, 7.0f);
    ASSERT_EQ(resource->getNumCamerasToRecord(), 1);
    EXPECT_STREQ(resource->getCameraNameToRecord(0), "tower");
    EXPECT_FALSE(resource->getRecordCameraSwitch());
    // The blimp is no longer counted but still exists. It goes together with the resource, so the
    // final count is 3 and not 2.
    EXPECT_EQ(cTestCamera::deleted, 0);

    resource.reset();
    EXPECT_EQ(cTestCamera::deleted, 3);
}
