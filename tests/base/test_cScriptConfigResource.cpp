// The script configuration: keys reach exactly the parameters a script declares, lists are
// rebuilt, and a car's cameras are configured, made once and taken back.

#include "engine/base/IAttachedCamera.h"
#include "engine/base/ICamera.h"
#include "engine/base/ICameraTV.h"
#include "engine/base/IFollowCamera.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cScriptConfigResource.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IFileManager.h"
#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptEnvironment.h"

#include "base/configTestDoubles.h"
#include "base/sceneTestSupport.h"
#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using P = IScript::tParameterType;

// Shared ground for the tests below: a test declares parameters in the environment, loads ini text
// from a temporary folder through the real config reader, and then reads the parameters back. The
// environment belongs to the fixture, not to the resource, so its values outlive a resource that
// is reset.
class ScriptConfig : public ::testing::Test {
protected:
    ScriptConfig()
    {
        files.setRootDirectory(tmp.path.c_str());
        scene.kernel.instance(ClassID::FILE_MANAGER) = &files;
        scene.kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>;
    }
    // The resource goes first, so that its destructor runs while the kernel still has its
    // instances. The body runs before the members are destroyed, so the kernel is also cleared
    // while the file manager it points at exists.
    ~ScriptConfig() override
    {
        resource.reset();
        scene.kernel.clear();
    }

    // A resource of the path's kind for the text, with the environment as its base, loaded.
    IConfigResource* load(const std::string& path, const std::string& text)
    {
        std::string file = path;
        // The loader is given the path with backslashes as it stands; the copy with forward
        // slashes serves to create the file in the temporary folder, so ini\score.ini is written
        // as ini/score.ini.
        for (char& c : file)
            if (c == '\\')
                c = '/';
        tmp.write(file, text);
        // The fixture keeps ownership. The returned pointer is good until the next load or reset,
        // and it is null when the loader makes no resource for the path.
        resource.reset(loader.load(path.c_str()));
        if (resource) {
            resource->setBase(&environment);
            resource->load();
        }
        return resource.get();
    }

    // The cast is unchecked: the name must have been declared with the matching type. The result
    // refers to the environment's own storage, so a test can preset a value through it before
    // loading.
    float& floatAt(const char* name) { return *static_cast<float*>(environment.getParameter(name)); }
    int32_t& intAt(const char* name) { return *static_cast<int32_t*>(environment.getParameter(name)); }
    // A list parameter stores a pointer, so its storage is read as a T** and followed once. The
    // list pointer comes back by value and has to be fetched again after a reload, which may
    // replace the list.
    template <class T> T* listAt(const char* name) { return *static_cast<T**>(environment.getParameter(name)); }

    cSceneTestKernel scene;
    cTempFolder tmp;
    cWin32FileManager files;
    cConfigLoader loader;
    cScriptEnvironment environment;
    std::unique_ptr<IConfigResource> resource;
};

TEST_F(ScriptConfig, OnlyDeclaredParametersTakeTheirKeysAndMissingKeysKeepTheirValues)
{
    environment.addParameter(P::SCRIPT_PARAMETER_FLOAT, "speedScore");
    environment.addParameter(P::SCRIPT_PARAMETER_FLOAT, "driftScore");
    environment.addParameter(P::SCRIPT_PARAMETER_INT32, "nitroPrice");
    environment.addParameter(P::SCRIPT_PARAMETER_INT32, "environmentLoaded");
    environment.addParameter(P::SCRIPT_PARAMETER_TEXT, "configuration1");
    // The value is set before loading and has no key in the file, so a default written for the
    // missing key would show up as something other than 7.
    floatAt("driftScore") = 7.0f;
    ASSERT_NE(load("ini\\score.ini", "speedScore = 2.5\nnitroPrice = 40\ncollisionScore = 9\n"), nullptr);
    EXPECT_EQ(floatAt("speedScore"), 2.5f);
    EXPECT_EQ(floatAt("driftScore"), 7.0f);  // not in the file
    EXPECT_EQ(intAt("nitroPrice"), 40);
    // The file has no such key: loading itself sets the flag to 1 when the script declares it.
    EXPECT_EQ(intAt("environmentLoaded"), 1);
    // Text without a key reads as the word NULL, a real string and not a null pointer.
    EXPECT_STREQ(static_cast<const char*>(environment.getParameter("configuration1")), "NULL");
    EXPECT_FALSE(environment.hasParameter("collisionScore"));
}

TEST_F(ScriptConfig, CurvesModifiersAndWheelSlipWriteOnlyWhatTheScriptDeclares)
{
    // The declarations have gaps on purpose. Points 0 to 2 are read, yet torquePoint1X and
    // torquePoint2Y do not exist in the script, so the loader has to check each name before it
    // writes.
    for (const char* name : {"nTorquePoints", "torquePoint0X", "torquePoint0Y", "torquePoint2X", "torquePoint3X",
                             "nGears", "gear0", "gear1", "wheelSlipMultiplierFront", "wheelSlipMultiplierRear",
                             "wheelSlipMultiplierFrontLeft", "aiModifier_0_0_value", "aiModifier_0_1_value",
                             "aiModifier_1_0_value", "aiModifier_1_1_value"})
        environment.addParameter(P::SCRIPT_PARAMETER_FLOAT, name);
    for (const char* name : {"nAiDriveModifier", "maxNumAiModifiers", "aiModifier_0_type", "aiModifier_1_type"})
        environment.addParameter(P::SCRIPT_PARAMETER_INT32, name);
    // The script states how many modifiers it has room for, and the loader reads this during the
    // load, so it must be set first. The file then asks for three.
    intAt("maxNumAiModifiers") = 2;
    // Point 3 lies just past the count in the file; the odd value shows whether the loop runs one
    // point too far.
    floatAt("torquePoint3X") = -5.0f;
    cCaptureLog log;
    load("ini\\cars\\test.ini",
         "nTorquePoints = 3.9\ntorquePoint0X = 1000\ntorquePoint2X = 3000\nnGears = 2\ngear1 = 2.5\n"
         "wheelSlipMultiplierFront = 0.25\nwheelSlipMultiplierRear = 0.5\n"
         "nAiDriveModifier = 3\ndriveModifier_0 = brakeForce\ndriveModifier_1 = brakeForce\n"
         "driveModifier_2 = brakeForce\nbrakeForce_0 = 0.2\nbrakeForce_1 = 0.8\n");

    // 3.9 torque points are points 0 to 2; a missing point key gives 1, not the old value.
    EXPECT_EQ(floatAt("torquePoint0X"), 1000.0f);
    EXPECT_EQ(floatAt("torquePoint0Y"), 1.0f);
    EXPECT_EQ(floatAt("torquePoint2X"), 3000.0f);
    EXPECT_EQ(floatAt("torquePoint3X"), -5.0f);
    EXPECT_EQ(floatAt("gear0"), 1.0f);
    EXPECT_EQ(floatAt("gear1"), 2.5f);
    // Both modifiers share the unindexed values; the third has no room in the script.
    EXPECT_TRUE(log.contains("ASSERT *nAiDriveModifier < *maxNumAiModifiers"));
    // The name brakeForce becomes type number 1. Its values come from brakeForce_0 and
    // brakeForce_1, which carry the value's index but not the modifier's, so modifiers 0 and 1
    // both get 0.2 and 0.8.
    for (const char* type : {"aiModifier_0_type", "aiModifier_1_type"})
        EXPECT_EQ(intAt(type), 1) << type;
    EXPECT_EQ(floatAt("aiModifier_1_0_value"), 0.2f);
    EXPECT_EQ(floatAt("aiModifier_1_1_value"), 0.8f);
    // An undeclared name that the loader tries to write is reported in the log, so silence here
    // means that the third modifier was not even tried.
    EXPECT_FALSE(log.contains("aiModifier_2"));
    // Of the four wheels only the declared one is written; the others are reported.
    EXPECT_EQ(floatAt("wheelSlipMultiplierFrontLeft"), 0.25f);
    EXPECT_TRUE(log.contains("no parameter wheelSlipMultiplierFrontRight"));
    EXPECT_TRUE(log.contains("no parameter wheelSlipMultiplierRearRight"));
}

TEST_F(ScriptConfig, ListsAreRebuiltFromTheFile)
{
    for (const char* name : {"nItem", "nCarProperty", "nRaceProperty", "nEncourageDriftText"})
        environment.addParameter(P::SCRIPT_PARAMETER_INT32, name);
    for (const char* name : {"itemNames", "itemScores", "carNames", "carHandlings", "carAccelerations", "carMaxSpeeds",
                             "raceNames", "raceTypes", "raceDifficulties", "raceGoldTrophyTimeSec",
                             "encourageDriftScores", "encourageDriftTextIDs"})
        environment.addParameter(P::SCRIPT_PARAMETER_POINTER, name);
    // The entries are left incomplete on purpose: item 0 has no score, item 1 no name, and the
    // races have neither names nor types. A missing key must still leave a usable entry in its
    // list.
    const std::string text =
        "nItem = 2\nitem_0_name = shield\nitem_1_score = 30\nnCarProperty = 1\ncar_0_Name = Comet\n"
        "car_0_MaxSpeed = 210\nnRaceProperty = 3\nrace_0_Difficulty = Hard\nrace_1_Difficulty = normal\n"
        "race_2_Difficulty = brutal\nrace_2_GoldTrophyTimeSec = 41\nnEncourageDriftText = 1\n"
        "encourageDriftText_0_textId = 12\n";
    cCaptureLog log;
    load("ini\\menu.ini", text);
    ASSERT_EQ(intAt("nItem"), 2);
    EXPECT_STREQ(listAt<char*>("itemNames")[0], "shield");
    EXPECT_STREQ(listAt<char*>("itemNames")[1], "NULL");
    EXPECT_EQ(listAt<int32_t>("itemScores")[1], 30);
    EXPECT_STREQ(listAt<char*>("carNames")[0], "Comet");
    EXPECT_EQ(listAt<int32_t>("carMaxSpeeds")[0], 210);
    ASSERT_EQ(intAt("nRaceProperty"), 3);
    // Difficulty words become numbers: Hard gives 2 and normal gives 1. An unknown word such as
    // brutal is logged and gives 0, so the race keeps its place in the list.
    EXPECT_EQ(listAt<int32_t>("raceDifficulties")[0], 2);
    EXPECT_EQ(listAt<int32_t>("raceDifficulties")[1], 1);
    EXPECT_EQ(listAt<int32_t>("raceDifficulties")[2], 0);
    EXPECT_TRUE(log.contains("Unrecognized difficulty: brutal"));
    EXPECT_EQ(listAt<int32_t>("raceGoldTrophyTimeSec")[2], 41);
    EXPECT_EQ(listAt<int32_t>("encourageDriftTextIDs")[0], 12);

    // Again, and then with counts a file cannot have: the lists follow without running away.
    resource->load();
    EXPECT_STREQ(listAt<char*>("carNames")[0], "Comet");
    tmp.write("ini/menu2.ini", "nCarProperty = -4\nnRaceProperty = 2000000000\n");
    // The same resource now reads another file, so the lists built from the first one have to give
    // way. A count of -4 becomes 0 with a null list, and 2000000000 is cut to MAX_LIST_COUNT
    // before it can size an allocation.
    resource->setFilename("ini\\menu2.ini");
    resource->load();
    EXPECT_EQ(intAt("nCarProperty"), 0);
    EXPECT_EQ(listAt<char*>("carNames"), nullptr);
    EXPECT_EQ(intAt("nRaceProperty"), cScriptConfigResource::MAX_LIST_COUNT);

    // The script owns what the lists point at.
    resource.reset();
    // Each name is an allocation of its own and must be freed before the array that holds the
    // pointers. The bounds come from the script's counts, which match the lists after the last
    // load.
    for (int k = 0; k < intAt("nItem"); ++k)
        std::free(listAt<char*>("itemNames")[k]);
    for (int k = 0; k < intAt("nRaceProperty"); ++k)
        std::free(listAt<char*>("raceNames")[k]);
    for (const char* name : {"itemNames", "itemScores", "carNames", "carHandlings", "carAccelerations",
                             "carMaxSpeeds", "raceNames", "raceTypes", "raceDifficulties", "raceGoldTrophyTimeSec",
                             "encourageDriftScores", "encourageDriftTextIDs"})
        std::free(listAt<void>(name));
}

// ---------------------------------------------------------------------------------------------
// The cameras of a car

class cTestFollowCamera : public cStubCamera, public IFollowCamera {
public:
    cTestFollowCamera() : cStubCamera(ClassID::CAMERA_FOLLOW) {}
    void setObject(IObject*) override {}
    void setDisplacement(const glm::vec4& value) override { displacement = value; }
    void setReverseDisplacement(const glm::vec4& value) override { reverse = value; }
    void setView(const glm::vec4& value) override { view = value; }
    void setTurn(float value) override { turn = value; }
    void setLag(float value, float vertical) override { lag = glm::vec2(value, vertical); }

    glm::vec4 displacement{0.0f}, reverse{0.0f}, view{0.0f};
    glm::vec2 lag{0.0f};
    float turn = 0.0f;
};

class cTestAttachedCamera : public cStubCamera, public IAttachedCamera {
public:
    cTestAttachedCamera() : cStubCamera(ClassID::CAMERA_ATTACHED) {}
    cTransform* getTransform() override { return &transform; }
    void setOffset(const float* value) override { offset = glm::vec3(value[0], value[1], value[2]); }
    void setDirection(const float* value) override { direction = glm::vec3(value[0], value[1], value[2]); }
    // Points are appended, not stored by index, so the length of the curve tells how many calls
    // were made. The index is kept as a float to share a vector with the field of view.
    void setCurvePoint(int index, float, float fov, float) override { curve.push_back({float(index), fov}); }
    void setNitroCurvePoint(int, float, float, float) override { ++nNitroPoints; }
    void setObject(IObject* value) override { object = value; }
    void setShakeFactor(float x, float y) override { shake = glm::vec2(x, y); }
    void setFadeShake(float time, float, float, float, float) override { fadeTime = time; }
    IScriptEnvironment* getEnvironment() override { return nullptr; }

    cTransform transform;
    IObject* object = nullptr;
    glm::vec3 offset{0.0f}, direction{0.0f};
    glm::vec2 shake{0.0f};
    std::vector<glm::vec2> curve;
    int nNitroPoints = 0;
    float fadeTime = 0.0f;
};

class cTestTvCamera : public cStubCamera, public ICameraTV {
public:
    cTestTvCamera() : cStubCamera(ClassID::CAMERA_TV) {}
    void setObject(IObject* value) override { object = value; }
    void setPosition(const glm::vec4&) override {}
    glm::vec4 getPosition() override { return glm::vec4(0.0f); }

    IObject* object = nullptr;
};

// The record of a car script as far as its extra cameras go.
struct tCarCameraRecord {
    int32_t nAttachedCamera;
    // Room for two cameras, which is exactly the number of attached ones in the test's file.
    ICamera* attachedCameras[2];
};

class cCarCameraNativeStruct : public NativeStruct {
public:
    // The environment's storage is cast to tCarCameraRecord later, so this description must agree
    // with that struct in order, size and types. The type names are plain strings: a change to the
    // record has to be repeated here by hand.
    cCarCameraNativeStruct() : NativeStruct("cCarCameraNativeStruct", sizeof(tCarCameraRecord))
    {
        NATIVE_STRUCT_MEMBER(tCarCameraRecord, nAttachedCamera, "int32");
        NATIVE_STRUCT_MEMBER(tCarCameraRecord, attachedCameras, "ICamera*[2]");
        addTailPadding();
    }
};

TEST_F(ScriptConfig, ACarsCamerasAreConfiguredMadeOnceAndTakenBack)
{
    cNativeStructContainer structs;
    scene.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = &structs;
    structs.registerStruct(new cCarCameraNativeStruct, "cCarCameraNativeStruct");
    environment.addParameter(P::SCRIPT_PARAMETER_STRUCT, "cCarCameraNativeStruct");
    // The resource makes its cameras through the kernel by class ID. Registering the test classes
    // here is what lets the casts further down succeed.
    scene.kernel.factory(ClassID::CAMERA_ATTACHED) = kernelFactory<cTestAttachedCamera>;
    scene.kernel.factory(ClassID::CAMERA_TV) = kernelFactory<cTestTvCamera>;

    cObject chassis;
    cCameraContainer container;
    cRecordingGraph graph;
    cTestFollowCamera follow;
    tmp.write("ini/hood.ini", "shakeFactorX = 0.5\nnCurvePoint = 2\npoint1_fov = 80\nnNitroCurvePoint = 1\n");
    const std::string car = "cameraFollow1_disp_x = 2\ncameraFollow1_lag = 6\nnCamera = 3\n"
                            "camera0Type = attached\ncamera0Name = hood\ncamera0Config = hood.ini\n"
                            "camera0PositionY = 1.5\ncamera0ViewDirectionZ = 4\n"
                            "camera1Type = TvCamera\ncamera1Name = tv\ncamera2Type = attached\ncamera2Name = roof\n";
    tmp.write("ini/cars/comet.ini", car);
    // The fixture's load() is not used, because the named bases have to be in place before the
    // resource is loaded.
    resource.reset(loader.load("ini\\cars\\comet.ini"));
    ASSERT_NE(resource, nullptr);
    resource->setBase(&environment);
    resource->addBaseNamed("chasisObject", &chassis);
    resource->addBaseNamed("cameraContainer", &container);
    resource->addBaseNamed("dependencyGraph", &graph);
    // The name carries data. The 1 at its end selects the cameraFollow1_ keys, while the leading 2
    // and the Ai_ part return in the names of the created cameras: hood is registered as
    // Ai_hood<2>.
    resource->addBaseNamed("2-Ai_followCamera1", &follow);
    resource->load();

    // Just disp_x = 2 and lag = 6 are in the file; 0.3, -1, the vertical lag 4 and the turn 9 are
    // defaults. The reverse displacement mirrors x to -2, and the view leaves x at 0.
    EXPECT_EQ(follow.displacement, glm::vec4(2, 0.3f, -1, 0));
    EXPECT_EQ(follow.reverse, glm::vec4(-2, 0.3f, -1, 0));
    EXPECT_EQ(follow.view, glm::vec4(0, 0.3f, -1, 0));
    EXPECT_EQ(follow.lag, glm::vec2(6, 4));
    EXPECT_EQ(follow.turn, 9.0f);

    auto* config = static_cast<cScriptConfigResource*>(resource.get());
    ASSERT_EQ(config->getNCreatedCameras(), 3u);
    auto* hood = dynamic_cast<cTestAttachedCamera*>(config->getCreatedCamera(0));
    auto* tv = dynamic_cast<cTestTvCamera*>(config->getCreatedCamera(1));
    ASSERT_NE(hood, nullptr);
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(container.getCameraByName("Ai_hood<2>"), hood);
    EXPECT_EQ(container.getCameraByName("Ai_tv<2>"), tv);
    EXPECT_EQ(hood->object, &chassis);
    EXPECT_EQ(tv->object, &chassis);
    EXPECT_EQ(hood->offset, glm::vec3(0, 1.5f, 0));
    // The file gives a direction of (0, 0, 4); the camera receives it at unit length.
    EXPECT_EQ(hood->direction, glm::vec3(0, 0, 1));
    EXPECT_EQ(hood->shake, glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(hood->fadeTime, 2.0f);
    ASSERT_EQ(hood->curve.size(), 2u);
    EXPECT_EQ(hood->curve[1], glm::vec2(1, 80));
    EXPECT_EQ(hood->nNitroPoints, 1);
    // This points into the environment's storage, so the same pointer shows the state after the
    // second load as well.
    const auto* record = static_cast<tCarCameraRecord*>(environment.getParameter("cCarCameraNativeStruct"));
    // Three cameras are made but two are counted, hood and roof: the TV camera does not enter the
    // record.
    EXPECT_EQ(record->nAttachedCamera, 2);
    EXPECT_EQ(record->attachedCameras[0], hood);
    EXPECT_EQ(std::count(graph.requested.begin(), graph.requested.end(),
                         cRecordingGraph::tLink{&chassis, hood, 1, 0}),
              1);

    // Loaded again, the same cameras are configured; none is added.
    resource->load();
    EXPECT_EQ(config->getNCreatedCameras(), 3u);
    EXPECT_EQ(container.getNumCameras(), 3);
    // The count has to start afresh with each load; carried on from the first one it would read 4
    // and pass the end of the array.
    EXPECT_EQ(record->nAttachedCamera, 2);

    // The container, the graph and the chassis are locals and would be gone before the fixture's
    // destructor runs, so the resource has to give its cameras back here. Afterwards hood is used
    // as an address to compare and is not followed.
    resource.reset();
    EXPECT_EQ(container.getNumCameras(), 0);
    EXPECT_EQ(std::count(graph.removed.begin(), graph.removed.end(), cRecordingGraph::tLink{&chassis, hood, 0, 0}), 1);
    // The struct container is a local too, so the kernel must not keep its address beyond the
    // test.
    scene.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = nullptr;
}

TEST_F(ScriptConfig, AFollowCameraOfAnotherKindOrWithoutANumberIsReported)
{
    cTestTvCamera notFollow;
    cTestFollowCamera unnumbered;
    cCaptureLog log;
    tmp.write("ini/cars/a.ini", "cameraFollow1_turn = 3\n");
    resource.reset(loader.load("ini\\cars\\a.ini"));
    resource->setBase(&environment);
    // The name fits a follow camera but the object's class ID is CAMERA_TV, so the name alone must
    // not decide the cast.
    resource->addBaseNamed("followCamera1", &notFollow);
    // There is no number after followCamera, so no key prefix can be formed. The camera stays
    // untouched although the file has a turn for camera 1.
    resource->addBaseNamed("followCameraX", &unnumbered);
    resource->load();
    EXPECT_TRUE(log.contains("ASSERT base[i]->classId == ClassID::CAMERA_FOLLOW"));
    EXPECT_TRUE(log.contains("ASSERT succesRead == 1"));
    EXPECT_EQ(unnumbered.turn, 0.0f);

    // removeBase forgets every entry of the object.
    resource->addBaseNamed("followCamera2", &unnumbered);
    // The object is now listed under followCameraX and followCamera2. If one call left the X entry
    // behind, the load below would log the failed number check again.
    resource->removeBase(&unnumbered);
    cCaptureLog quiet;
    resource->removeBase(&notFollow);
    resource->load();
    EXPECT_FALSE(quiet.contains("ASSERT"));
}

} // namespace
