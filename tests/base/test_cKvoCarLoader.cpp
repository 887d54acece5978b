/*
 * Runs the car loader against a fake level and a fake physics component that both write down what
 * is asked of them, so a test compares lists of calls. The loader asks the level for templates by
 * path, makes instances from the keys, takes the hull geometry out of the collision template and
 * hands body, hull and wheels to the physics. The geometries are small enough to work out by hand
 * which hull vertex is nearest to a drawn one. The list of physics calls is static and has to be
 * cleared before each test; the list of level calls belongs to the test's own level.
 */
#include "engine/base/ILevel.h"
#include "engine/base/ILodData.h"
#include "engine/base/cKvoCarLoader.h"
#include "nullLevel.h"
#include "physicsTestDouble.h"
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using tCalls = std::vector<std::string>;

class cFakeLodData : public ILodData {
public:
    float getOffDistance() override { return 0.0f; }
    // Answers to the key -1 alone; asking at a real distance gives null, so damage weights appear
    // just when the loader uses that key. -1 is exact as a float, so comparing with == works.
    IGeometry* getGeometry(float distanceKey) override { return distanceKey == -1.0f ? geometry : nullptr; }
    IMaterial* getMaterial(float) override { return nullptr; }
    IGeometry* geometry = nullptr;
};

// Makes vertices without triangles, numbered in list order from 0. The caller owns the result.
cKvoGeometryTightPacked* geometryOf(std::initializer_list<glm::vec3> positions)
{
    auto* geometry = new cKvoGeometryTightPacked();
    uint32_t v = 0;
    for (const glm::vec3& p : positions)
        geometry->addVertex(v++, p.x, p.y, p.z);
    return geometry;
}

// A level that hands out template keys in request order and makes plain objects named as asked.
// The body template's instance has a body part and a glass part in its object tree, each drawn
// with its own geometry; the hull template's first surface is the collision hull.
class cFakeLevel : public cNullLevel {
public:
    cFakeLevel()
    {
        // The fourth corner lies 0.0005 from the first and is merged by welding. It also gives
        // away which hull was searched: (1, 0, 0) is nearer to it than to corner 0, 0.9995 against
        // 1, so a search in the unwelded hull would give weight 3 instead of 0.
        hull.reset(geometryOf({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0.0005f, 0, 0}}));
        // The first three lie at a distance of 1 from corners 0, 1 and 2. The last, (5, 0, 0), is
        // 5 away from both 0 and 1.
        bodyGeometry.reset(geometryOf({{1, 0, 0}, {9, 0, 0}, {0, 9, 0}, {5, 0, 0}}));
        glassGeometry.reset(geometryOf({{0, 11, 0}}));
        bodyLod.geometry = bodyGeometry.get();
        glassLod.geometry = glassGeometry.get();
    }

    bool resolve() override { return true; }
    int32_t getObject(const char* fileName) override
    {
        calls.push_back(std::string("getObject ") + fileName);
        // The right side is evaluated before the entry is made, so the first path gets 0 and the
        // next new one 1. A path asked for again gets the present size as its key.
        keys[fileName] = static_cast<int32_t>(keys.size());
        return keys[fileName];
    }
    IObject* createInstanceAutoId(int32_t key, const char* name, uint8_t dynamic, IObject* parent) override
    {
        calls.push_back("createInstanceAutoId " + std::to_string(key) + " " + name + " " + std::to_string(dynamic) +
                        (parent ? " parent" : " none"));
        auto* object = new cObject();
        object->setObjectName(name);
        // The level keeps ownership and hands out a plain pointer; tests find the instances here
        // in the order of creation.
        instances.emplace_back(object);
        if (withParts && std::string(name).ends_with("car_Zeta")) {
            auto* tree = new cObjectTreeComponent();
            object->setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
            // The part without geometry comes first, so taking the first child for the body would
            // find nothing to put weights on.
            tree->addChild(part("car_Zeta-window(cars/zeta)", nullptr));
            tree->addChild(part("car_Zeta-body(cars/zeta)", &bodyLod));
            tree->addChild(part("car_Zeta-glass(cars/zeta)", &glassLod));
        } else if (std::string(name).ends_with("car_Zeta")) {
            object->setComponent(IObject::RENDER_COMPONENT_SLOT, renderComponent(&bodyLod));
        }
        return object;
    }
    IGeometry* getGeometry(int32_t key, uint32_t surface) override
    {
        calls.push_back("getGeometry " + std::to_string(key) + " " + std::to_string(surface));
        // The hull stays owned by the level, even after unloadObject, which just records the call.
        return hull.get();
    }
    void unloadObject(int32_t key) override { calls.push_back("unloadObject " + std::to_string(key)); }

    static IComponent* renderComponent(ILodData* lodData)
    {
        auto* render = new cFakeRenderComponent();
        render->lodData = lodData;
        return render;
    }
    static IObject* part(const char* name, ILodData* lodData)
    {
        auto* object = new cObject();
        object->setObjectName(name);
        object->setComponent(IObject::RENDER_COMPONENT_SLOT, renderComponent(lodData));
        return object;
    }

    bool withParts = true;
    tCalls calls;
    std::map<std::string, int32_t> keys;
    std::vector<std::unique_ptr<IObject>> instances;
    std::unique_ptr<cKvoGeometryTightPacked> hull;
    std::unique_ptr<cKvoGeometryTightPacked> bodyGeometry;
    std::unique_ptr<cKvoGeometryTightPacked> glassGeometry;
    cFakeLodData bodyLod;
    cFakeLodData glassLod;
};

// Joins the values of all damage buffers, so a geometry given two of them shows 8 values for 4
// vertices. The search starts at 3, behind indices, positions and normals.
std::vector<float> damageWeights(const cKvoGeometryTightPacked& geometry)
{
    std::vector<float> weights;
    for (uint8_t b = 3; b < geometry.getNBuffers(); ++b)
        if (geometry.getBufferType(b) == cKvoGeometryTightPacked::CODE_DAMAGE_WEIGHT)
            for (uint32_t v = 0; v < geometry.getNVertex(); ++v)
                weights.push_back(geometry.getElement(b, v)[0]);
    return weights;
}

// Keys follow the order of requests: 0 body, 1 hull, 2 right wheel, 3 left wheel. The hull is not
// made into an instance and is unloaded as soon as its geometry has been taken. Two wheel
// templates serve four wheels.
const tCalls kLevelCalls = {
    "getObject /cars/zeta/car_Zeta",
    "getObject /cars/zeta/car_Zeta_coll",
    "createInstanceAutoId 0 /cars/zeta/car_Zeta 1 none",
    "getGeometry 1 0",
    "unloadObject 1",
    "getObject /cars/wheels/std_right",
    "getObject /cars/wheels/std_left",
    "createInstanceAutoId 2 /cars/wheels/std_right 1 none",
    "createInstanceAutoId 3 /cars/wheels/std_left 1 none",
    "createInstanceAutoId 2 /cars/wheels/std_right 1 none",
    "createInstanceAutoId 3 /cars/wheels/std_left 1 none",
};

class KvoCarLoader : public testing::Test {
protected:
    void SetUp() override { cPhysicsCalls::list().clear(); }

    cCaptureLog log;
    cSceneTestKernel scene;
    // Declared after the scene kernel and so destroyed before it, along with the instances it
    // owns.
    cFakeLevel level;
    cKvoCarLoader loader;
};

} // namespace

TEST_F(KvoCarLoader, CarIsAssembledFromItsFilesAndHandedToThePhysics)
{
    scene.kernel.factory(ClassID::PHYSICS_CAR_COMPONENT) = kernelFactory<cFakePhysicsCarComponent>;
    loader.setCarDir("cars");
    EXPECT_STREQ(loader.getCarDir(), "cars");
    ICarPhysicsComponent* car = loader.loadCar("car_Zeta", "std", &level);
    ASSERT_NE(car, nullptr) << log.all();

    EXPECT_EQ(level.calls, kLevelCalls);
    IObject* body = level.instances[0].get();
    EXPECT_EQ(body->getComponent(IObject::PHYSICS_COMPONENT_SLOT), car);
    // The hull's corners 0.0005 apart are welded: three vertices. Wheels right 1, left 0,
    // right 3, left 2.
    EXPECT_EQ(cPhysicsCalls::list(), (tCalls{"setObject /cars/zeta/car_Zeta", "setObject /cars/zeta/car_Zeta",
                                             "setCollisionGeometry 3 vertices", "setWheel 1 /cars/wheels/std_right",
                                             "setWheel 0 /cars/wheels/std_left", "setWheel 3 /cars/wheels/std_right",
                                             "setWheel 2 /cars/wheels/std_left"}));
    EXPECT_EQ(static_cast<cFakePhysicsCarComponent*>(car)->collisionGeometry != level.hull.get(), true)
        << "the car gets a welded copy";
    // Each vertex's damage weight is its nearest hull vertex; the first of equal ones wins.
    EXPECT_EQ(damageWeights(*level.bodyGeometry), (std::vector<float>{0, 1, 2, 0}));
    EXPECT_EQ(damageWeights(*level.glassGeometry), (std::vector<float>{2}));
}

TEST_F(KvoCarLoader, WithoutPartsTheInstanceItselfIsBodyAndGlass)
{
    scene.kernel.factory(ClassID::PHYSICS_CAR_COMPONENT) = kernelFactory<cFakePhysicsCarComponent>;
    level.withParts = false;
    loader.setCarDir("cars");
    ASSERT_NE(loader.loadCar("car_Zeta", "std", &level), nullptr);
    // The same geometry is found as body and as glass, yet it must get its weights just once.
    EXPECT_EQ(damageWeights(*level.bodyGeometry), (std::vector<float>{0, 1, 2, 0})) << "one damage buffer";
    EXPECT_TRUE(damageWeights(*level.glassGeometry).empty());
}

TEST_F(KvoCarLoader, WithoutPhysicsTheCarIsAssembledButHasNoComponent)
{
    loader.setCarDir("cars");
    EXPECT_EQ(loader.loadCar("car_Zeta", "std", &level), nullptr);
    // The missing component stops neither the wheels nor the damage weights: the level sees the
    // same calls as with physics.
    EXPECT_EQ(level.calls, kLevelCalls);
    EXPECT_EQ(level.instances[0]->getComponent(IObject::PHYSICS_COMPONENT_SLOT), nullptr);
    EXPECT_EQ(damageWeights(*level.bodyGeometry).size(), 4u);
    EXPECT_TRUE(log.contains("WRN No physics car component: car </cars/zeta/car_Zeta> has no physics!"));
}

TEST_F(KvoCarLoader, WithoutACarFolderNothingIsLoaded)
{
    scene.kernel.factory(ClassID::PHYSICS_CAR_COMPONENT) = kernelFactory<cFakePhysicsCarComponent>;
    EXPECT_EQ(loader.loadCar("car_Zeta", "std", &level), nullptr);
    EXPECT_TRUE(log.contains("ASSERT carDir != NULL"));
    loader.setCarDir("cars");
    // A null folder clears the one set before, and loading is refused as it was at the start.
    loader.setCarDir(nullptr);
    EXPECT_EQ(loader.getCarDir(), nullptr);
    EXPECT_EQ(loader.loadCar("car_Zeta", "std", &level), nullptr);
    EXPECT_TRUE(level.calls.empty());
    EXPECT_TRUE(cPhysicsCalls::list().empty());
}

TEST_F(KvoCarLoader, FolderIsTheLowerCaseNameWithoutItsPrefix)
{
    loader.setCarDir("cars");
    struct tCase {
        const char* carName;
        const char* bodyPath;
    };
    // The folder is what follows the prefix, in lower case, while the file keeps the name as
    // given. A name with nothing after the prefix gives an empty folder and so a double slash.
    const tCase cases[] = {
        {"car_Zeta", "getObject /cars/zeta/car_Zeta"},
        {"CAR_GT-ONE", "getObject /cars/gt-one/CAR_GT-ONE"},
        {"car", "getObject /cars//car"},
        {"car_", "getObject /cars//car_"},
    };
    for (const tCase& c : cases) {
        level.calls.clear();
        // No physics factory is installed, so the result is of no use here; the first call tells
        // the path.
        loader.loadCar(c.carName, "std", &level);
        ASSERT_FALSE(level.calls.empty());
        EXPECT_EQ(level.calls[0], c.bodyPath);
    }
    // Paths are cut at 127 characters.
    level.calls.clear();
    // Uncut, the path would have 6 + 200 + 1 + 204 = 411 characters.
    const std::string longName = "car_" + std::string(200, 'x');
    loader.loadCar(longName.c_str(), "std", &level);
    EXPECT_EQ(level.calls[0].size(), std::string("getObject ").size() + 127);
}
