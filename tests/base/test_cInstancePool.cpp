/*
 * Checks how an instance pool turns surface lists into templates, and templates into objects with
 * render, physics, history or skeleton parts. A test describes surfaces, adds them under a name to
 * get a template id, creates instances from that id and inspects their components. The fixture
 * supplies the pool with its test kernel and an owning level, and destroys recorded instances
 * after the test body. LOD data is held per template surface and shared by instances; negative
 * keys select special levels, while other keys are squared distances. Settings such as masks,
 * render states and ini files have to be in place before the template or instance that reads them.
 */
#include "engine/base/cInstancePool.h"

#include "engine/base/cDummyObject.h"
#include "engine/base/IHistoryComponent.h"
#include "engine/base/IHistoryManager.h"
#include "engine/base/cLodConfigResource.h"

#include "base/instancePoolTestSupport.h"
#include "base/physicsTestDouble.h"
#include "support/cCaptureLog.h"
#include "support/cRecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Members are destroyed only after TearDown has run, so the pool, its kernel and the level are
// still alive when the recorded instances are given back.
class InstancePool : public ::testing::Test {
protected:
    // Covers the common case with fixed arguments and no render targets, and records the object
    // for TearDown. An object that the test destroys itself must be created on the pool directly,
    // or it would be destroyed twice. A null result is returned but not recorded.
    IObject* instance(int32_t id, const char* name, uint8_t dynamic = 0, IObject* parent = nullptr)
    {
        IObject* object = env.pool->createInstance(id, name, parent, &env.graph, 1, -1, dynamic, nullptr, nullptr);
        if (object)
            made.push_back(object);
        return object;
    }
    // Returns null when the object has no render component, as with collision instances, or when
    // its LOD data is of another type.
    static cLodData* lodDataOf(IObject* object)
    {
        auto* render = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
        return render ? dynamic_cast<cLodData*>(render->getLodData()) : nullptr;
    }
    void TearDown() override
    {
        for (IObject* object : made)
            env.pool->destroyInstance(object);
    }

    cCaptureLog log;
    cPoolTestKernel env;
    cPoolTestLevel level;
    // Instances still to be destroyed, in order of creation.
    std::vector<IObject*> made;
};

TEST_F(InstancePool, OneSurfaceInstancesAreNamedAfterTheInstanceAndTheTemplate)
{
    const auto list = env.surfaces({"wood"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/crate");
    IObject* first = instance(id, "crate.000");
    IObject* second = instance(id, "crate.001");

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->classId, ClassID::OBJECT);
    EXPECT_STREQ(first->getObjectName(), "crate.000(/set/crate)");
    EXPECT_STREQ(second->getObjectName(), "crate.001(/set/crate)");
    cLodData* lod = lodDataOf(first);
    ASSERT_NE(lod, nullptr);
    // Both instances use the same LOD data object, so a change to the template's levels reaches
    // them together.
    EXPECT_EQ(lod, lodDataOf(second));
    // The key -1 selects the base level, which holds the mesh and material given with the surface
    // list.
    EXPECT_EQ(lod->getGeometry(-1.0f), list.geometries[0]);
    EXPECT_EQ(lod->getMaterial(-1.0f), env.materials.peek("wood", -1.0f));
    EXPECT_NE(first->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT), nullptr);
    EXPECT_TRUE(dynamic_cast<cObject*>(first)->isInserted());
}

TEST_F(InstancePool, MultiSurfaceInstancesAreADummyWithOnePartPerSurface)
{
    const auto list = env.surfaces({"wood", "glass", "roof"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/house");
    IObject* root = instance(id, "x");

    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->classId, ClassID::DUMMY_OBJECT);
    // The root keeps the bare instance name. Only the parts carry the surface material and the
    // template name, as in "x-wood(/set/house)".
    EXPECT_STREQ(root->getObjectName(), "x");
    EXPECT_NE(root->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT), nullptr);
    auto* tree = dynamic_cast<cObjectTreeComponent*>(root->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->getNChild(), 3);
    const char* names[] = {"x-wood(/set/house)", "x-glass(/set/house)", "x-roof(/set/house)"};
    // Parts follow the order of the surface list, so part i must show geometry i.
    for (uint16_t i = 0; i < 3; ++i) {
        IObject* part = tree->getChild(i);
        EXPECT_STREQ(part->getObjectName(), names[i]);
        ASSERT_NE(lodDataOf(part), nullptr);
        EXPECT_EQ(lodDataOf(part)->getGeometry(-1.0f), list.geometries[i]);
    }
}

// The "coll_" prefix of the instance name makes the difference here; the template is built like
// that of any visible object. Without physics installed the object is still created, but has
// neither a render nor a space partition component.
TEST_F(InstancePool, ACollisionInstanceGetsNoRenderComponent)
{
    const auto list = env.surfaces({"wood"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/wall");
    IObject* object = instance(id, "coll_wall.000");

    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getObjectName(), "coll_wall.000(/set/wall)");
    EXPECT_EQ(object->getComponent(IObject::RENDER_COMPONENT_SLOT), nullptr);
    EXPECT_EQ(object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT), nullptr);
}

TEST_F(InstancePool, ACollisionInstanceGetsABodyConfiguredByItsMeshFileWhilePhysicsIsThere)
{
    cFakePhysics physics;
    // The kernel gets a pointer to a local object, so the entry is emptied again before the test
    // body ends.
    env.kernel.instance(ClassID::PHYSICS) = &physics;
    env.kernel.factory(ClassID::PHYSICS_GEOMETRY_COMPONENT) = kernelFactory<cFakePhysicsGeometryComponent>;
    // The call list is shared by all users of the test double, so entries left by earlier work
    // must go first.
    cPhysicsCalls::list().clear();
    // The template "/set/wall" leads to the file for the folder "set" and to the entry "wall" in
    // it. Its mass of 7 is expected back as the call "setMass 7.000000".
    env.tmp.write("ini/physics/set/set.ini", "wall = mass: 7\n");
    const auto list = env.surfaces({"wood"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/wall");

    // The second round shows that an instance made after the first was destroyed is configured and
    // registered anew, from the same template.
    for (int round = 0; round < 2; ++round) {
        IObject* object = env.pool->createInstance(id, "coll_wall", nullptr, &env.graph, 1, -1, 0, nullptr, nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(dynamic_cast<cFakePhysicsGeometryComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT)),
                  nullptr);
        const std::vector<std::string>& calls = cPhysicsCalls::list();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "setMass 7.000000"), calls.end()) << round;
        EXPECT_NE(std::find(calls.begin(), calls.end(), "register"), calls.end()) << round;
        env.pool->destroyInstance(object);
        // Taking the body out of the physics has to be the last call made for the object.
        EXPECT_EQ(cPhysicsCalls::list().back(), "unregister");
        cPhysicsCalls::list().clear();
    }
    env.kernel.instance(ClassID::PHYSICS) = nullptr;
}

TEST_F(InstancePool, DestroyingTheLastInstanceOfATemplateAnswersOne)
{
    // Instances 0 and 1 of a two-surface house, 2 of a one-surface shed; each order of
    // destruction with what each destruction answers.
    struct tOrder {
        // Positions in the objects array below, in the order in which they are destroyed.
        int instances[3];
        // The expected answer to the destruction at the same position: 1 if no instance of that
        // template remains, otherwise 0.
        uint8_t answers[3];
    };
    // In the last order the shed goes first and answers 1, being alone. House "b" answers 0
    // because "a" still lives, and "a" then answers 1. A house has two surfaces but counts as one
    // instance.
    const tOrder orders[] = {
        {{0, 1, 2}, {0, 1, 1}},
        {{0, 2, 1}, {0, 1, 1}},
        {{2, 1, 0}, {1, 0, 1}},
    };
    const auto houseList = env.surfaces({"wood", "glass"}, &level);
    const auto shedList = env.surfaces({"wood"}, &level);
    // Both templates serve all three orders, so a template has to stay usable after its last
    // instance is gone.
    const int32_t house = env.pool->addObject(&houseList, "/set/house");
    const int32_t shed = env.pool->addObject(&shedList, "/set/shed");
    for (const tOrder& order : orders) {
        IObject* objects[3] = {
            env.pool->createInstance(house, "a", nullptr, &env.graph, 1, -1, 0, nullptr, nullptr),
            env.pool->createInstance(house, "b", nullptr, &env.graph, 1, -1, 0, nullptr, nullptr),
            env.pool->createInstance(shed, "c", nullptr, &env.graph, 1, -1, 0, nullptr, nullptr),
        };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(env.pool->destroyInstance(objects[order.instances[i]]), order.answers[i])
                << "instance " << order.instances[i] << " of order " << (&order - orders);
    }
}

TEST_F(InstancePool, ATemplateIsFoundByNameAndOwner)
{
    cPoolTestLevel otherLevel;
    const auto list = env.surfaces({"wood"}, &level);
    const auto otherList = env.surfaces({"wood"}, &otherLevel);
    const int32_t id = env.pool->addObject(&list, "/set/crate");

    // Adding a known name for the same owner returns the existing id instead of building a second
    // template. The same name under another level is a template of its own, hence two in total.
    EXPECT_EQ(env.pool->addObject(&list, "/set/crate"), id);
    EXPECT_EQ(env.pool->find("/set/crate", &level), id);
    // A name that exists only for another owner counts as not found, which is answered with -1.
    EXPECT_EQ(env.pool->find("/set/crate", &otherLevel), -1);
    EXPECT_NE(env.pool->addObject(&otherList, "/set/crate"), id);
    EXPECT_EQ(env.pool->getNTemplates(), 2u);
}

TEST_F(InstancePool, TheOwnersRenderTargetsDecideTheSpecialLevels)
{
    struct tCase {
        uint32_t mask;
        int32_t renderState;
        // Expected distance keys by level index. The base level -1 comes first, followed by the
        // special levels in the order they were added.
        std::vector<float> keys;
    };
    // Both the mask and the render state decide: bit 4 adds -3 for state 0 but nothing for state
    // 10, and bit 5 adds both -3 and -5. Bits 2 and 3 together add -8 and -7, in that order,
    // unless the state is 18.
    const tCase cases[] = {
        {0, 0, {-1.0f}},
        {1u << 4, 0, {-1.0f, -3.0f}},
        {1u << 4, 10, {-1.0f}},
        {1u << 5, 0, {-1.0f, -3.0f, -5.0f}},
        {(1u << 2) | (1u << 3), 0, {-1.0f, -8.0f, -7.0f}},
        {(1u << 2) | (1u << 3), 18, {-1.0f}},
        {1u << 14, 2, {-1.0f}},
    };
    int n = 0;
    for (const tCase& c : cases) {
        // Each case needs its own names. With a reused template name the pool would return the
        // earlier template, with the levels of the earlier mask.
        const std::string material = "m" + std::to_string(n);
        const std::string name = "/set/t" + std::to_string(n++);
        env.materials.renderStates[material] = c.renderState;
        // Set before the template is added, because that is when the special levels are built and
        // their materials taken.
        level.mask = c.mask;
        const auto list = env.surfaces({material}, &level);
        cLodData* lod = env.pool->getLodData(env.pool->addObject(&list, name.c_str()), 0);
        ASSERT_NE(lod, nullptr);
        // Guards the loop below, which reads levels by index up to the expected count.
        ASSERT_EQ(lod->getNLodLevel(), c.keys.size()) << name;
        for (uint8_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(lod->getDistanceKey(i), c.keys[i]) << name;
            EXPECT_EQ(lod->getMaterialByIndex(i), env.materials.peek(material, c.keys[i])) << name;
        }
    }
}

TEST_F(InstancePool, RemovingATemplateGivesBackItsMaterialsAndDeletesItsLodData)
{
    // This bit gives the template a level -3 beside the base level, so there are two material
    // references to give back.
    level.mask = 1u << 4;
    const auto list = env.surfaces({"wood"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/crate");
    EXPECT_EQ(env.materials.references("wood", -1.0f), 1);
    EXPECT_EQ(env.materials.references("wood", -3.0f), 1);
    EXPECT_EQ(env.container.getNLodData(), 1u);

    env.pool->removeObject(id);
    EXPECT_EQ(env.materials.references("wood", -1.0f), 0);
    EXPECT_EQ(env.materials.references("wood", -3.0f), 0);
    EXPECT_EQ(env.container.getNLodData(), 0u);
    EXPECT_EQ(env.pool->getNTemplates(), 0u);
    // Unknown ids change nothing.
    env.pool->removeObject(id);
    env.pool->setOffDistance(id, 5.0f);
    env.pool->setLodLevel(id, nullptr, 5.0f);
}

TEST_F(InstancePool, AReloadedMaterialGivesLaterInstancesANewLodData)
{
    const auto list = env.surfaces({"wood"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/crate");
    IObject* first = instance(id, "a");
    // From here on the material stored in the shared LOD data is no longer the one handed out
    // under that name, so it cannot serve new instances.
    env.materials.replace("wood", -1.0f);
    IObject* second = instance(id, "b");

    ASSERT_NE(lodDataOf(second), lodDataOf(first));
    EXPECT_EQ(lodDataOf(second)->getMaterial(-1.0f), env.materials.peek("wood", -1.0f));
    // Only the material side is renewed; the old and the new LOD data still refer to the same
    // mesh.
    EXPECT_EQ(lodDataOf(first)->getGeometry(-1.0f), lodDataOf(second)->getGeometry(-1.0f));
}

TEST_F(InstancePool, AnInstanceWithAParentBecomesItsChild)
{
    const auto list = env.surfaces({"wood"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/crate");
    IObject* parent = instance(id, "parent");
    // Creating the parent has already made requests to the graph. Clearing them lets front() below
    // be the first request made for the child.
    env.graph.requested.clear();
    // Created on the pool directly because the helper passes a fixed 1 where this test needs the
    // recognisable value 7.
    IObject* child = env.pool->createInstance(id, "child", parent, &env.graph, 7, -1, 0, nullptr, nullptr);

    auto* tree = dynamic_cast<cObjectTreeComponent*>(parent->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->getNChild(), 1);
    EXPECT_EQ(tree->getChild(0), child);
    // The link runs from the parent's space partition component to its object tree component, and
    // carries the 7 given to createInstance.
    const cRecordingGraph::tLink link{parent->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT), tree, 7, 0};
    EXPECT_EQ(env.graph.requested.front(), link);
}

TEST_F(InstancePool, AnUnknownTemplateIsReported)
{
    // No template was added in this test, so any id is unknown. The call must answer null and log
    // the failed condition.
    EXPECT_EQ(env.pool->createInstance(42, "x", nullptr, &env.graph, 1, -1, 0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.contains("ASSERT otmp != NULL"));
}

// Hands out plain components in place of history components and counts them.
class cCountingHistoryManager : public IHistoryManager {
public:
    class cHistory : public IHistoryComponent {
    public:
        bool resolve() override { return true; }
        void setObject(IObject*) override {}
        uint8_t getStencilId() override { return 0; }
        void getMotionBlurMatrix(float*, const float*, const float*, const float*) override {}
        void getPreviousMatrix(float*) override {}
        void setStatic(bool) override {}
        void setStoredMatrix(const float*) override {}
        void getStoredMatrix(float*) override {}
        void update() override {}
        void undo() override {}
    };
    bool resolve() override { return true; }
    IHistoryComponent* addHistoryComponent() override
    {
        ++added;
        // The manager keeps no pointer to the new component, and its removeHistoryComponent does
        // nothing, so it never deletes what it handed out.
        return new cHistory;
    }
    void removeHistoryComponent(IHistoryComponent*) override {}
    void setStencilId(IHistoryComponent*, uint8_t) override {}
    uint8_t generateStencilID(IHistoryComponent*) override { return 0; }
    void setPaused(uint8_t) override {}
    void undoAll() override {}
    // Number of components handed out so far; it does not go down on removal.
    int added = 0;
};

TEST_F(InstancePool, DynamicInstancesGetAHistoryAndEveryListedTargetTheRenderComponents)
{
    cCountingHistoryManager history;
    env.kernel.instance(ClassID::HISTORY_MANAGER) = &history;
    cRecordingRenderTarget main;
    cRecordingRenderTarget reflection(7);
    // The array carries no count; the closing nullptr marks its end.
    IRenderTarget* targets[] = {&main, &reflection, nullptr};
    const auto list = env.surfaces({"body", "glass"}, &level);
    const int32_t id = env.pool->addObject(&list, "/cars/car1/car1body");
    IObject* car = env.pool->createInstance(id, "car", nullptr, &env.graph, 1, -1, 1, targets, nullptr);
    // Created without the helper, which passes no targets, so it is recorded by hand for TearDown.
    made.push_back(car);

    auto* tree = dynamic_cast<cObjectTreeComponent*>(car->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->getNChild(), 2);
    // One history per surface part: two surfaces give two, and the dummy root asks for none.
    EXPECT_EQ(history.added, 2);
    for (uint16_t i = 0; i < 2; ++i) {
        IObject* part = tree->getChild(i);
        EXPECT_NE(part->getComponent(IObject::HISTORY_COMPONENT_SLOT), nullptr);
        EXPECT_EQ(main.components[i], part->getComponent(IObject::RENDER_COMPONENT_SLOT));
    }
    // Both targets must have received the same render components in the same order, not components
    // of their own.
    EXPECT_EQ(reflection.components, main.components);
    // The history manager is a local object and TearDown runs after the body, so the kernel must
    // not keep pointing to it.
    env.kernel.instance(ClassID::HISTORY_MANAGER) = nullptr;
}

// The skeleton belongs to the template: each instance animates it, and destroying the
// instance leaves it to the template's owner.
TEST_F(InstancePool, ASkinnedInstanceAnimatesTheTemplatesSkeletonAndLeavesItWhenDestroyed)
{
    // The file is found by the instance name "hero.000", not by the template name "/people/hero".
    env.tmp.write("ini/anim_hero.000.ini", "nanim = 3\n");
    auto skeleton = std::make_unique<cBone>();
    auto list = env.surfaces({"skin"}, &level);
    // The list takes a plain pointer; ownership stays with the unique_ptr, which outlives the
    // instance.
    list.skeleton = skeleton.get();
    const int32_t id = env.pool->addObject(&list, "/people/hero");
    IObject* hero = env.pool->createInstance(id, "hero.000", nullptr, &env.graph, 1, -1, 0, nullptr, nullptr);

    auto* tree = dynamic_cast<cObjectTreeComponent*>(hero->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->getNChild(), 1);
    EXPECT_EQ(tree->getChild(0), skeleton.get());
    auto* skin = dynamic_cast<cSkinAnimComponent*>(hero->getComponent(IObject::SKINANIM_COMPONENT_SLOT));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getNAnimations(), 3);

    // It answers 1 as the last instance of its template, and even then the skeleton must not be
    // deleted.
    EXPECT_EQ(env.pool->destroyInstance(hero), 1);
    // Reads from the skeleton after the instance is gone; had the pool deleted it, this would
    // touch freed memory and the unique_ptr would delete it again.
    EXPECT_NE(skeleton->getTransform(), nullptr);
}

TEST_F(InstancePool, ShadowAndDepthLevelsLeaveOutSurfacesThatWriteNoDepth)
{
    const auto list = env.surfaces({"wood", "glow"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/lamp");
    env.materials.renderStates["shadowwood"] = 0;
    env.materials.renderStates["shadowglow"] = 10;
    // A description for one level has to list as many surfaces as the template, in the same order.
    // Here "shadowwood" belongs to "wood" and "shadowglow" to "glow".
    cInstancePool::tSurfaceList description = env.surfaces({"shadowwood", "shadowglow"});
    env.pool->setLodLevel(id, &description, -3.0f);

    EXPECT_EQ(env.pool->getLodData(id, 0)->getGeometry(-3.0f), description.geometries[0]);
    // Render state 10 keeps the second surface out of the level, so it gets no mesh there and no
    // material reference is held for it.
    EXPECT_EQ(env.pool->getLodData(id, 1)->getGeometry(-3.0f), nullptr);
    EXPECT_EQ(env.materials.references("shadowglow", -3.0f), 0);

    // The same level again takes no second reference; without a description the level goes.
    env.pool->setLodLevel(id, &description, -3.0f);
    EXPECT_EQ(env.materials.references("shadowwood", -3.0f), 1);
    env.pool->setLodLevel(id, nullptr, -3.0f);
    EXPECT_EQ(env.pool->getLodData(id, 0)->getGeometry(-3.0f), nullptr);
    EXPECT_EQ(env.materials.references("shadowwood", -3.0f), 0);

    // One surface against the template's two: the call is refused with a logged condition, since
    // the surfaces could not be paired.
    cInstancePool::tSurfaceList oneSurface = env.surfaces({"shadowwood"});
    env.pool->setLodLevel(id, &oneSurface, -3.0f);
    EXPECT_TRUE(log.contains("ASSERT nSurface == lodLevelObjectData->nSurface"));
}

TEST_F(InstancePool, AdditiveAndFlareSurfacesGetNearDataOfTheirOwn)
{
    env.materials.renderStates["glow"] = 10;
    env.materials.renderStates["flare"] = 18;
    const auto list = env.surfaces({"wood", "glow", "flare"}, &level);
    IObject* lamp = instance(env.pool->addObject(&list, "/set/lamp"), "lamp");
    auto* tree = dynamic_cast<cObjectTreeComponent*>(lamp->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    ASSERT_NE(tree, nullptr);
    // Render state 10 of "glow" and 18 of "flare" lead to near data of their own, while "wood"
    // keeps sharing the default object.
    const bool ownNearData[] = {false, true, true};
    for (uint16_t i = 0; i < 3; ++i) {
        auto* spacePartition =
            dynamic_cast<cSpacePartitionComponent*>(tree->getChild(i)->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT));
        ASSERT_NE(spacePartition, nullptr);
        EXPECT_EQ(spacePartition->getNearData() != &env.defaultNearData, ownNearData[i]) << i;
    }
}

TEST(InstancePoolKey, TheKeyIsTheFolderFollowedByItsLastPart)
{
    struct tCase {
        const char* name;
        const char* key;
        const char* fileName;
    };
    // For "/cars/car1/car1body" the folder is "/cars/car1" and its last part "car1", which gives
    // "/cars/car1/car1". The separator found in the name is kept, so backslashes stay. A folder
    // without any separator is the key by itself, "set" and not "set/set", and a bare name has an
    // empty key.
    const tCase cases[] = {
        {"/cars/car1/car1body", "/cars/car1/car1", "car1body"},
        {"levels\\town\\house", "levels\\town\\town", "house"},
        {"set/crate", "set", "crate"},
        {"crate", "", "crate"},
    };
    for (const tCase& c : cases) {
        std::string fileName;
        EXPECT_EQ(cInstancePool::configKeyOf(c.name, &fileName), c.key) << c.name;
        EXPECT_EQ(fileName, c.fileName) << c.name;
    }
}

// The LOD configuration of the template's key switches it to its "_lod" meshes at the file's
// distances, scaled by "lod_modifier", and a reload takes back what the last load applied.
TEST_F(InstancePool, TheLodConfigurationSwitchesMeshesAtTheIniDistance)
{
    env.tmp.write("ini/lod/set/set.ini", "lod_modifier = 2\ncrate = 50 off: 300\n");
    cGeometry* far = env.geometry(5.0f);
    // The level offers the mesh under the template name without its leading slash and with "_lod1"
    // added.
    level.meshes["set/crate_lod1"] = {"wood", far};
    const auto list = env.surfaces({"wood"}, &level);
    const int32_t id = env.pool->addObject(&list, "/set/crate");

    cLodData* lod = env.pool->getLodData(id, 0);
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(level.loaded.size(), 1u);
    EXPECT_EQ(level.loaded[0].first, "set/crate_lod1");
    // The distance of 50 is doubled by the modifier, so the mesh is requested for 100.
    EXPECT_EQ(level.loaded[0].second, 100.0f);
    // Levels are looked up by squared distance: 100 * 100 = 10000 is the first value that shows
    // the far mesh, and 9999 still shows the near one.
    EXPECT_EQ(lod->getGeometry(9999.0f), list.geometries[0]);
    EXPECT_EQ(lod->getGeometry(10000.0f), far);
    // The off distance is squared too, but not scaled by the modifier: 300 gives 90000, not
    // 360000.
    EXPECT_EQ(lod->getOffDistance(), 300.0f * 300.0f);

    env.tmp.write("ini/lod/set/set.ini", "crate = 80\n");
    // "/set/set" is the key that "/set/crate" maps to. Loading its configuration again updates the
    // existing template in place, so the lod pointer stays valid.
    env.pool->getLodConfig("/set/set")->load();
    // Two levels, not three: the switch at 10000 is withdrawn before the new one is added. The
    // modifier is gone as well, so 80 gives 80 * 80 = 6400.
    EXPECT_EQ(lod->getNLodLevel(), 2);
    EXPECT_EQ(lod->getGeometry(6399.0f), list.geometries[0]);
    EXPECT_EQ(lod->getGeometry(6400.0f), far);
    // The new text has no "off:" entry, so the earlier limit of 90000 must fall back to a
    // practically endless distance.
    EXPECT_GT(lod->getOffDistance(), 1e30f);
}

} // namespace
