/*
 * Turns short ini texts into setter calls on recording cameras and checks the values that arrive,
 * defaults for missing keys included. CameraConfig::apply writes the text to a temporary folder,
 * lets the loader pick the resource kind from the path, hands over the camera and only then calls
 * load. The cameras keep what they receive, so a test can also tell which setters were never
 * called.
 */
#include "engine/base/IFollowCamera.h"
#include "engine/base/IFreeCamera.h"
#include "engine/base/IWhiteCamera.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cFollowCameraConfigResource.h"
#include "engine/base/cFreeCameraConfigResource.h"
#include "engine/base/cWhiteCameraConfigResource.h"

#include "base/cConfigTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Cameras that record what their configuration sets.
class cRecordingFreeCamera : public IBase, public IFreeCamera {
public:
    cRecordingFreeCamera() { classId = ClassID::CAMERA_FREE; }
    void setPosition(const glm::vec4&) override {}
    void setRotationMatrix(const glm::vec4*) override {}
    void setInputEnabled(uint8_t) override {}
    void setSpeed(float value) override { speed = value; }
    // Neither the configured 2.5 nor the default 1.0, so a missing call shows up.
    float speed = -1.0f;
};

class cRecordingWhiteCamera : public IBase, public IWhiteCamera {
public:
    // The resource compares this id with the one it expects and logs an assertion when they
    // differ.
    cRecordingWhiteCamera() { classId = ClassID::CAMERA_WHITE; }
    void setLayerDepth(float value, uint8_t index) override { depths[index] = value; }
    void setDepthLimit(float value) override { depthLimit = value; }
    void setLayerBias(float value, uint8_t index) override { biases[index] = value; }
    void setResolution(uint8_t x, uint8_t y, uint8_t z) override { resolution = {x, y, z}; }
    void getResolution(uint8_t& x, uint8_t& y, uint8_t& z) override { x = y = z = 0; }
    // Keyed by layer index, so comparing a whole map also proves that no other layer was set.
    std::map<int, float> depths, biases;
    float depthLimit = -1.0f;
    std::vector<int> resolution;
};

class cRecordingFollowCamera : public IBase, public IFollowCamera {
public:
    struct tPoint {
        // Holds both curve kinds; the defaulted comparison looks at all six values.
        float speed, fov, blur, displacement, height, idle;
        bool operator==(const tPoint&) const = default;
    };
    cRecordingFollowCamera() { classId = ClassID::CAMERA_FOLLOW; }
    // Leaves no record, so a call to it does not show in the number of settings; the same goes for
    // setReverseDisplacement.
    void setObject(IObject*) override {}
    void setDisplacement(const glm::vec4& v) override { set("disp", {v.x, v.y, v.z, v.w}); }
    void setReverseDisplacement(const glm::vec4&) override {}
    void setView(const glm::vec4& v) override { set("view", {v.x, v.y, v.z, v.w}); }
    void setTurn(float v) override { set("turn", {v}); }
    void setLag(float lag, float vertical) override { set("lag", {lag, vertical}); }
    void setCurvePoint(uint8_t i, float s, float f, float b, float d, float h, float idle) override
    {
        points[i] = {s, f, b, d, h, idle};
    }
    void setNitroCurvePoint(uint8_t i, float n, float f, float b, float d, float h) override
    {
        // Nitro points have no idle value, so the sixth member is always 0 in comparisons.
        nitroPoints[i] = {n, f, b, d, h, 0.0f};
    }
    void setReverseSideAmplitude(float v) override { set("reverseSideAmplitude", {v}); }
    void setReverseHeightAmplitude(float v) override { set("reverseHeightAmplitude", {v}); }
    void setForwardToReverseTime(float v) override { set("forwardToReverseTime", {v}); }
    void setReverseToForwardTime(float v) override { set("reverseToForwardTime", {v}); }
    void setForwardToReverseLag(float v) override { set("forwardToReverseLag", {v}); }
    void setReverseToForwardLag(float v) override { set("reverseToForwardLag", {v}); }
    void setNitroFade(float v) override { set("nitroFade", {v}); }
    void setReverseTime(float v) override { set("reverseTime", {v}); }
    void setShakeFactor(float x, float y) override { set("shake", {x, y}); }
    void setCollisionShake(float t, float x, float y, float fx, float fy) override { set("collision", {t, x, y, fx, fy}); }
    void setIdleMovement(float x, float y, float s) override { set("idle", {x, y, s}); }

    // A repeated name overwrites its entry, so the size of the map counts different setters and
    // not calls.
    void set(const std::string& name, std::vector<float> values) { settings[name] = std::move(values); }
    std::map<std::string, std::vector<float>> settings;
    std::map<int, tPoint> points, nitroPoints;
};

class CameraConfig : public ::testing::Test {
protected:
    // Writes the file and applies it to the camera through the loader's resource for the path.
    template <class Kind> void apply(const std::string& path, const std::string& text, IBase* camera)
    {
        // The loader is given the path with backslashes, while the file is written with forward
        // slashes so that it lands in a real subfolder.
        std::string file = path;
        for (char& c : file)
            if (c == '\\')
                c = '/';
        env.tmp.write(file, text);
        // The resource lives only until apply returns; the camera stays the caller's and keeps the
        // recorded values.
        std::unique_ptr<IConfigResource> resource(loader.load(path.c_str()));
        // A failure here leaves apply only; the calling test carries on with its own checks.
        ASSERT_NE(dynamic_cast<Kind*>(resource.get()), nullptr);
        resource->setBase(camera);
        resource->load();
    }

    // Members are destroyed in reverse order: the loader goes first, then the test kernel, and the
    // log last.
    cCaptureLog log;
    cConfigTestKernel env;
    cConfigLoader loader;
};

} // namespace

TEST_F(CameraConfig, FreeCameraTakesItsSpeedFromSens)
{
    cRecordingFreeCamera camera;
    apply<cFreeCameraConfigResource>("ini\\camera_free.ini", "sens = 2.5\n", &camera);
    EXPECT_FLOAT_EQ(camera.speed, 2.5f);
    // Without a sens key the default of 1.0 is still sent, replacing the 2.5 from the first file.
    apply<cFreeCameraConfigResource>("ini\\camera_free_empty.ini", "", &camera);
    EXPECT_FLOAT_EQ(camera.speed, 1.0f);
}

TEST_F(CameraConfig, WhiteCameraSetsOnlyTheLayersItsFileNames)
{
    cRecordingWhiteCamera camera;
    // 300 keeps its lowest eight bits; 2.0 means "leave the layer alone".
    apply<cWhiteCameraConfigResource>("ini\\camera_white.ini",
                                      "resolution_x = 300\nresolution_y = 3\nzDistance_2 = 0.5\n"
                                      "zDistance_0 = 2.0\nshadowZBias_9 = 0.01\n",
                                      &camera);
    // 300 - 256 = 44, and the missing z resolution becomes 1.
    EXPECT_EQ(camera.resolution, (std::vector<int>{44, 3, 1}));
    EXPECT_FLOAT_EQ(camera.depthLimit, 0.9f);
    // Layer 0 is absent because its 2.0 was never passed on; layers the file doesn't name are
    // absent too.
    EXPECT_EQ(camera.depths, (std::map<int, float>{{2, 0.5f}}));
    EXPECT_EQ(camera.biases, (std::map<int, float>{{9, 0.01f}}));
}

TEST_F(CameraConfig, FollowCameraGetsEverySettingAndDefaultCurvePoints)
{
    cRecordingFollowCamera camera;
    apply<cFollowCameraConfigResource>("ini\\camera_follow_car.ini",
                                       "turn = 5\nnCurvePoint = 3\npoint0_speed = 50\nnNitroCurvePoint = 1\n", &camera);
    EXPECT_EQ(camera.settings["turn"], std::vector<float>{5.0f});
    // The file has no lag keys, so these are defaults, as are the three settings checked next.
    EXPECT_EQ(camera.settings["lag"], (std::vector<float>{4.0f, 10.0f}));
    EXPECT_EQ(camera.settings["disp"], (std::vector<float>{0.0f, 0.3f, -1.0f, 0.0f}));
    EXPECT_EQ(camera.settings["collision"], (std::vector<float>{2.0f, 2.0f, 2.0f, 200.0f, 200.0f}));
    EXPECT_EQ(camera.settings["idle"], (std::vector<float>{200.0f, 200.0f, 200.0f}));
    // One entry for each setter that records through set, so none of them was left out.
    EXPECT_EQ(camera.settings.size(), 15u);
    const cRecordingFollowCamera::tPoint defaults{0.0f, 65.0f, 1200.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_EQ(camera.points.size(), 3u);
    // Point 0 has only its speed in the file; points 1 and 2 exist because nCurvePoint is 3, and
    // they are all defaults.
    EXPECT_EQ(camera.points[0].speed, 50.0f);
    EXPECT_EQ(camera.points[1], defaults);
    EXPECT_EQ(camera.points[2], defaults);
    EXPECT_EQ(camera.nitroPoints[0], (cRecordingFollowCamera::tPoint{1, 1, 1, 1, 1, 0}));
}

TEST_F(CameraConfig, AWrongCameraIsReportedAndUsedAllTheSame)
{
    cRecordingWhiteCamera white;
    cRecordingFreeCamera notWhite;
    // The path decides the resource kind, so apply's type check passes and the mismatch only comes
    // to light when the camera is handed over.
    apply<cWhiteCameraConfigResource>("ini\\camera_white.ini", "resolution_y = 2\n", &notWhite);
    EXPECT_TRUE(log.contains("base->classId == ClassID::CAMERA_WHITE"));
    // The free camera is no white camera: nothing can be applied, nothing breaks.
    std::unique_ptr<IConfigResource> resource(loader.load("ini\\camera_follow.ini"));
    // The follow camera's resource takes no named bases, so even a valid camera is turned away
    // with an assertion.
    resource->addBaseNamed("x", &white);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
}
