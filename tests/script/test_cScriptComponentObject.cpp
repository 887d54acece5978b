// The script component on a scene object: links to the object and its input component, and
// the position and rotation parameters that follow the object's transform.

#include "scriptTestSupport.h"

#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"

namespace {

// Gives each test an object with a transform and a component already attached to it. The component
// has its environment before setObject() is called, and no frame has run yet, so the first
// resolve() in a test is always the init.
class ScriptComponentObject : public cScriptTest {
protected:
    class cInputNode : public IComponent {
    public:
        bool resolve() override { return true; }
        void setObject(IObject*) override {}
    };

    ScriptComponentObject()
    {
        // Installed before the object is made and uninstalled after it is deleted, so the
        // transform class is known for the object's whole life.
        kernel.install(ClassID::TRANSFORM, kernelFactory<cTransform>, false);
        script = registerTestScript();
        object = new cObject;
        component = newTestComponent();
        component->setObject(object);
    }
    ~ScriptComponentObject() override
    {
        // The component goes first, since the object's transform keeps a pointer for updating the
        // component's world matrix. A test that deleted the component itself leaves null here,
        // which delete ignores.
        delete component;
        delete object;
        kernel.uninstall(ClassID::TRANSFORM);
    }

    glm::vec3 localPosition()
    {
        float m[16];
        // This is the matrix relative to the parent; its translation stands in elements 12 to 14.
        object->getTransform()->getMatrix(m);
        return {m[12], m[13], m[14]};
    }
    glm::vec3 parameter(const char* name)
    {
        glm::vec3 value;
        std::memcpy(&value, component->getEnvironment()->getParameter(name), sizeof(value));
        return value;
    }
    // Static, so that step callbacks without captures can call it. The count is in floats: 3 for a
    // position, 9 for a rotation.
    static void write(IScriptEnvironment* environment, const char* name, const float* values, size_t count)
    {
        std::memcpy(environment->getParameter(name), values, count * sizeof(float));
    }

    cTestScript* script;
    cObject* object;
    cScriptComponent* component;
    cDependencyGraph graph;
};

TEST_F(ScriptComponentObject, ObjectParameterReceivesTheObject)
{
    EXPECT_EQ(component->getObject(), object);
    EXPECT_EQ(record(component->getEnvironment())->object, object);
}

TEST_F(ScriptComponentObject, PositionParameterHoldsTheWorldPositionDuringTheStep)
{
    cTransform parent;
    parent.setPosition(glm::vec4(10.0f, 0.0f, 0.0f, 0.0f));
    object->getTransform()->setParent(&parent);
    object->getTransform()->setPosition(glm::vec4(1.0f, 2.0f, 3.0f, 0.0f));
    glm::vec3 seen(0.0f);
    // Copied inside the step, because the test is about what the script sees while it runs; 12
    // bytes are the three floats.
    script->onStep = [&](IScriptEnvironment* environment) { std::memcpy(&seen, environment->getParameter("pos"), 12); };
    component->resolve();   // init
    component->resolve();   // step
    // Parent x 10 plus local x 1 gives 11; y and z are the local 2 and 3.
    EXPECT_EQ(seen, glm::vec3(11.0f, 2.0f, 3.0f));
    // Nothing was written: the local position stays, though it differs from the world one.
    EXPECT_EQ(localPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    // The parent is a local while the object lives until the fixture's destructor, so the two
    // transforms are parted in both directions before the parent goes.
    object->getTransform()->setParent(nullptr);
    parent.unRegisterUpdatePointer(object->getTransform());
}

TEST_F(ScriptComponentObject, WritingTheSamePositionDoesNotMoveAndANewOneMovesInTheSameFrame)
{
    cTransform parent;
    parent.setPosition(glm::vec4(10.0f, 0.0f, 0.0f, 0.0f));
    object->getTransform()->setParent(&parent);
    object->getTransform()->setPosition(glm::vec4(1.0f, 2.0f, 3.0f, 0.0f));
    component->resolve();

    // Read back and written unchanged: the world position would land in the local matrix if
    // it were written.
    script->onStep = [](IScriptEnvironment* environment) {
        float position[3];
        std::memcpy(position, environment->getParameter("pos"), sizeof(position));
        // Puts back the 11, 2, 3 it has just read. The component sees no change and leaves the
        // local position at 1, 2, 3.
        write(environment, "pos", position, 3);
    };
    component->resolve();
    EXPECT_EQ(localPosition(), glm::vec3(1.0f, 2.0f, 3.0f));

    script->onStep = [](IScriptEnvironment* environment) {
        const float position[3] = {4.0f, 5.0f, 6.0f};
        write(environment, "pos", position, 3);
    };
    component->resolve();
    // A changed value goes into the local matrix as it stands, not converted from world space, so
    // the object ends up at world x 10 + 4 = 14.
    EXPECT_EQ(localPosition(), glm::vec3(4.0f, 5.0f, 6.0f));
    // The transform has already written the new world matrix back into the component.
    EXPECT_EQ(component->getWorldMatrix()[12], 14.0f);
    object->getTransform()->setParent(nullptr);
    parent.unRegisterUpdatePointer(object->getTransform());
}

TEST_F(ScriptComponentObject, RotationIsAppliedOnlyInFramesThatChangeIt)
{
    // Row 0 is (0, 1, 0) here and (1, 0, 0) in the identity, so the first row is enough to tell
    // the two apart.
    const float quarterTurn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const glm::vec4 identity[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    auto row0 = [&] {
        float m[16];
        object->getTransform()->getMatrix(m);
        return glm::vec3(m[0], m[1], m[2]);
    };
    component->resolve();
    script->onStep = [&](IScriptEnvironment* environment) { write(environment, "rot", quarterTurn, 9); };
    component->resolve();
    EXPECT_EQ(row0(), glm::vec3(0.0f, 1.0f, 0.0f));

    // Someone else turns the object back; the script keeps its value, which is no change.
    object->getTransform()->setRotationMatrix(identity);
    // The step writes the quarter turn again, but the parameter already holds it. A change is
    // judged against the parameter's earlier value, not against the object's present rotation, so
    // the identity stays.
    component->resolve();
    EXPECT_EQ(row0(), glm::vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(ScriptComponentObject, ObjectAndInputComponentCodesLinkAroundTheComponent)
{
    cInputNode input;
    // The input link code finds the component in this slot.
    object->setComponent(6, &input);
    script->setLinks({IScript::LINK_INPUT_COMPONENT}, {IScript::LINK_OBJECT});
    component->insert(&graph, 1);
    graph.applyLinkRequests();
    tDependencyNodeData* data = component->getGraphData();
    ASSERT_NE(data, nullptr);
    // Checked with ASSERT, so the test stops before it reads element 0 of an empty list.
    ASSERT_EQ(data->nBlocker, 1);
    ASSERT_EQ(data->nDependent, 1);
    EXPECT_EQ(data->blockers[0]->node, &input);
    EXPECT_EQ(data->dependents[0]->node, object);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    component->remove(&graph);
    EXPECT_EQ(component->getGraphData(), nullptr);
    // The input node is a local and the object outlives it, so the slot is emptied before the test
    // ends.
    object->removeComponent(6);
}

TEST_F(ScriptComponentObject, InputCodeWithoutAnInputComponentIsReported)
{
    script->setLinks({IScript::LINK_INPUT_COMPONENT}, {});
    component->insert(&graph, 1);
    // The report comes from insert() itself; no link requests have been applied yet.
    EXPECT_EQ(log.count("ASSERT ntmp != NULL"), 1);
}

TEST_F(ScriptComponentObject, DestroyedComponentNoLongerReceivesTheWorldMatrix)
{
    cTransform* transform = object->getTransform();
    // Taken while the component is still registered, so its destruction must lower the count by
    // exactly one.
    const size_t registered = transform->getNUpdatePointers();
    delete component;
    // Keeps the fixture's destructor from deleting it a second time.
    component = nullptr;
    EXPECT_EQ(transform->getNUpdatePointers(), registered - 1);
    // Moving the object updates the registered matrices; a pointer left behind would make this
    // write into freed memory.
    transform->setPosition(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
}

} // namespace
