// Render, replay render and light components: what objects write into them, their links, render
// modes, clones, the frozen hide flag of replays and the light's values.

#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/render/cLightComponent.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cReplayRenderComponent.h"
#include "engine/render/tLightData.h"

#include "render/cameraTestKernel.h"
#include "render/renderTargetTestSupport.h"
#include "support/largePages.h"

#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class RenderComponents : public ::testing::Test {
protected:
    RenderComponents()
    {
        // The kernel makes plain render components here unless a test replaces the factory, as the
        // replay test does.
        kernel.kernel.factory(ClassID::RENDER_COMPONENT) = kernelFactory<cRenderComponent>;
    }
    cCameraTestKernel kernel;
};

// The transform keeps addresses inside the component and writes through them, so setPosition alone
// updates matrix and position, with no resolve between.
TEST_F(RenderComponents, TheObjectsTransformWritesWorldMatrixAndPosition)
{
    auto object = std::make_unique<cObject>();
    auto* component = new cRenderComponent;
    object->setComponent(IObject::RENDER_COMPONENT_SLOT, component);
    object->getTransform()->setPosition(glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(component->getObject(), object.get());
    // The translation is the matrix's last row, elements 12 to 14, so 13 is y.
    EXPECT_FLOAT_EQ(component->getMatrixPointer()[13], 2.0f);
    EXPECT_EQ(glm::make_vec4(component->getWorldPosition()), glm::vec4(1, 2, 3, 1));
    EXPECT_STREQ(component->getName(), "Render Component");
    // Taken out, the object withdraws the matrix; deleted, the component withdraws its position.
    const size_t targets = object->getTransform()->getNUpdatePointers();
    // removeComponent hands the component back and the test deletes it. Both addresses must be
    // gone from the transform by then, or the next move of the object would write into freed
    // memory.
    delete object->removeComponent(IObject::RENDER_COMPONENT_SLOT);
    EXPECT_EQ(object->getTransform()->getNUpdatePointers(), targets - 2);
}

// A component with an object asks the graph for one link, from the object to itself, however often
// it is inserted. Removing is as tolerant: before any insert, or a second time, it does nothing.
TEST_F(RenderComponents, ItLinksBehindItsObjectOnce)
{
    cObject object;
    cRenderComponent component;
    cRecordingGraph graph;
    component.insert(&graph, 7);
    EXPECT_TRUE(graph.requested.empty());  // without an object: nothing to follow
    component.remove(&graph);
    component.setObject(&object);
    component.insert(&graph, 7);
    component.insert(&graph, 7);
    ASSERT_EQ(graph.requested.size(), 1u);
    EXPECT_EQ(graph.requested[0], (cRecordingGraph::tLink{&object, &component, 7, 0}));
    component.remove(&graph);
    component.remove(&graph);
    // Counts all three remove calls: only the one that followed an insert reached the graph.
    EXPECT_EQ(graph.removed.size(), 1u);
}

TEST_F(RenderComponents, ToggleRenderModeSwitchesBetweenTheHookAndNormalDrawing)
{
    // Only mode 2 toggles to 0; every other mode goes to 2. The mode it started from is not
    // remembered: 5 becomes 2 and then 0, not 5 again.
    const struct {
        int32_t from;
        int32_t once;
        int32_t twice;
    } cases[] = {{0, 2, 0}, {1, 2, 0}, {2, 0, 2}, {5, 2, 0}};
    for (const auto& c : cases) {
        cRenderComponent component;
        component.setRenderMode(c.from);
        component.toggleRenderMode();
        EXPECT_EQ(component.getRenderMode(), c.once) << c.from;
        component.toggleRenderMode();
        EXPECT_EQ(component.getRenderMode(), c.twice) << c.from;
    }
}

TEST_F(RenderComponents, ACloneSharesTheLodDataAndStartsFresh)
{
    rendertest::cTestLodData lod(nullptr, nullptr);
    tLightData light;
    cRenderComponent original;
    original.setLodData(&lod);
    original.setLightData(&light);
    original.setColor(0.5f, 0.5f, 0.5f, 0.5f);
    // Sets the bits of two render targets. A copy that took them over would pass for a member of
    // targets that do not list it, so the clone has to start at 0.
    original.membershipMask = 3;
    // The LOD data is shared by pointer, while the light data is dropped and the colour goes back
    // to four ones.
    std::unique_ptr<cRenderComponent> copy(original.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLodData(), &lod);
    EXPECT_EQ(copy->getLightData(), nullptr);
    EXPECT_EQ(glm::make_vec4(copy->getColor()), glm::vec4(1.0f));
    EXPECT_EQ(copy->membershipMask, 0u);
}

TEST_F(RenderComponents, AFrozenReplayComponentKeepsItsHiddenFlag)
{
    // From here on the kernel answers the same class ID with the replay kind, so code that asks
    // for a render component need not know the difference.
    useReplayRenderComponents();
    std::unique_ptr<IBase> made(gKernel->get(ClassID::RENDER_COMPONENT));
    auto* component = dynamic_cast<cReplayRenderComponent*>(made.get());
    ASSERT_NE(component, nullptr);
    EXPECT_STREQ(component->getName(), "Replay Render Component");
    EXPECT_EQ(component->classId, ClassID::RENDER_COMPONENT);

    IRenderComponent* asSeenByReplays = component;
    asSeenByReplays->setHidden(true);
    asSeenByReplays->setFrozen(true);
    // Ignored while frozen: the flag stays as it was when the component was frozen. Once unfrozen,
    // the next setHidden counts again.
    asSeenByReplays->setHidden(false);
    EXPECT_TRUE(asSeenByReplays->isHidden());
    asSeenByReplays->setFrozen(false);
    asSeenByReplays->setHidden(false);
    EXPECT_FALSE(asSeenByReplays->isHidden());

    // The plain component has no frozen state.
    cRenderComponent plain;
    // Has no effect here, so the setHidden that follows is still obeyed.
    plain.setFrozen(true);
    plain.setHidden(true);
    EXPECT_TRUE(plain.isHidden());
}

// As numbers, addresses can be tested for alignment and compared across separate objects, which
// pointer arithmetic does not allow.
uintptr_t addressOf(const void* block)
{
    return reinterpret_cast<uintptr_t>(block);
}

TEST_F(RenderComponents, ComponentsMadeInARowStandSideBySideAndAFreedSlotIsTakenFirst)
{
    // More than one slab's worth (a slab is a large page, 8,192 of them), made the ways the
    // engine makes them.
    constexpr size_t MADE = 9000;
    std::vector<cRenderComponent*> made;
    // Plain new and the kernel's factory take turns, so the components stand in a row only if both
    // draw from the same slabs.
    for (size_t i = 0; i < MADE; ++i)
        made.push_back(i % 2 ? new cRenderComponent : dynamic_cast<cRenderComponent*>(kernelFactory<cRenderComponent>()));
    int apart = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(addressOf(made[i]) % 64, 0u);
        // Counts the places where a component does not follow directly on the one before. Slab
        // ends alone account for one or two of them in 9,000.
        if (i > 0 && addressOf(made[i]) != addressOf(made[i - 1]) + sizeof(cRenderComponent))
            ++apart;
    }
    // Only where a slab ends.
    EXPECT_LE(apart, 4);
    // Where the system has large pages, the slabs are advised to stand in them.
    if (largePagesAvailable()) {
        // The first and the last component stand in different slabs. On Linux "hg" among a
        // mapping's flags says that huge pages were advised for it.
        for (size_t i : {size_t(0), MADE - 1})
            EXPECT_NE(mappingFlags(made[i]).find(" hg "), std::string::npos) << i;
    }

    // The slabs before the last one are full: a freed slot is the next one taken.
    for (size_t freed : {size_t(7000), size_t(3), MADE - 1}) {
        // Noted before the delete, since the pointer must not be used afterwards. The new
        // component goes back into the same element, so the loop at the end deletes each one once.
        const uintptr_t slot = addressOf(made[freed]);
        delete made[freed];
        made[freed] = new cRenderComponent;
        EXPECT_EQ(addressOf(made[freed]), slot) << freed;
    }
    for (cRenderComponent* component : made)
        delete component;
}

// A derived class inherits the way its base is allocated but asks for more bytes. Given a slot of
// the base's size it would run into its neighbour, so it has to come from elsewhere.
TEST_F(RenderComponents, DerivedComponentsOfAnotherSizeAreMadeApart)
{
    struct tLargerComponent : cRenderComponent {
        float extra[40] = {};
    };
    std::vector<std::unique_ptr<IBase>> made;
    for (int i = 0; i < 8; ++i) {
        made.emplace_back(new tLargerComponent);
        made.emplace_back(new cRenderComponent);
    }
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(addressOf(made[i].get()) % 64, 0u);
        // Plain components have the odd indices, so i - 2 is the plain one made before, and 3 is
        // the first index that has one. Had the larger ones taken slots in between, the distance
        // would be more than one component.
        if (i >= 3 && i % 2) {
            EXPECT_EQ(addressOf(made[i].get()), addressOf(made[i - 2].get()) + sizeof(cRenderComponent)) << i;
        }
    }
}

TEST_F(RenderComponents, ALightComponentStartsWithItsDefaultsAndAnswersWhatItIsGiven)
{
    cLightComponent light;
    EXPECT_EQ(light.classId, ClassID::LIGHT_COMPONENT);
    EXPECT_FLOAT_EQ(light.getLightParameter(), 10.0f);
    EXPECT_FLOAT_EQ(light.getEnergy(), 1.0f);
    EXPECT_EQ(light.getSpecular(), 1);
    EXPECT_EQ(light.getShadowCaster(), 0);
    float values[4];
    // The getter fills four floats of the caller's, so one array serves for colour and attenuation
    // in turn.
    light.getColor(values);
    EXPECT_EQ(glm::make_vec4(values), glm::vec4(1, 1, 1, 0));
    light.getAttenuation(values);
    EXPECT_EQ(glm::make_vec4(values), glm::vec4(0, 0, 1, 0));

    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    light.setColor(color);
    light.setType(cLightComponent::POINT);
    light.getColor(values);
    EXPECT_EQ(glm::make_vec4(values), glm::make_vec4(color));
    EXPECT_EQ(light.getType(), cLightComponent::POINT);

    // Its direction and position come from the object: rows 1 and 3 of its matrix.
    cObject object;
    auto* component = new cLightComponent;
    object.setComponent(IObject::LIGHT_COMPONENT_SLOT, component);
    object.getTransform()->setPosition(glm::vec4(4, 5, 6, 1));
    // Element 12 is the x of row 3, where the position stands.
    EXPECT_FLOAT_EQ(component->getMatrixPointer()[12], 4.0f);
    EXPECT_EQ(component->getObject(), &object);
    cRecordingGraph graph;
    component->insert(&graph, 1);
    // Unlike a render component, a light with an object still asks the graph for no link.
    EXPECT_TRUE(graph.requested.empty());
}

} // namespace
