/*
 * Takes a script component through its life against a test script that notes its calls in a
 * journal. Setting a resource gives the component its environment, the first resolve() runs init
 * and later ones run step, and deletion runs kill. insert() only asks the graph for links, so
 * applyLinkRequests() has to run before a test looks at the neighbours. Results are read from the
 * journal, the environment's record and the captured log, where an empty log means that no
 * assertion or warning was raised on the way.
 */
#include "scriptTestSupport.h"

#include "engine/kernel/cDependencyGraph.h"

namespace {

class ScriptComponent : public cScriptTest {
protected:
    // A node of the script's own choice for link code 3.
    class cNode : public IDependencyNode {
    public:
        // Nothing resolves these nodes through the graph here; they serve as link ends and only
        // their addresses are compared.
        bool resolve() override { return true; }
    };

    // The nodes linked before and after the component, once the graph applied the requests.
    static std::vector<IDependencyNode*> blockersOf(IDependencyNode* node)
    {
        std::vector<IDependencyNode*> nodes;
        // A node without links can have no graph data at all, so null gives an empty list and the
        // helper also works after remove().
        if (tDependencyNodeData* data = node->getGraphData())
            for (uint16_t i = 0; i < data->nBlocker; ++i)
                nodes.push_back(data->blockers[i]->node);
        return nodes;
    }
    static std::vector<IDependencyNode*> dependentsOf(IDependencyNode* node)
    {
        std::vector<IDependencyNode*> nodes;
        if (tDependencyNodeData* data = node->getGraphData())
            for (uint16_t i = 0; i < data->nDependent; ++i)
                nodes.push_back(data->dependents[i]->node);
        return nodes;
    }

    // A member of the fixture, so it outlives the components and nodes that a test body makes.
    cDependencyGraph graph;
};

// What a game does: registers its script class and struct by name, makes a component through
// the class registry, gives it the resource found by name; the graph then resolves it.
TEST_F(ScriptComponent, RegisteredScriptRunsInitStepAndKillThroughTheComponent)
{
    cTestScript* script = registerTestScript();
    auto* component = kernel.create<cScriptComponent>(ClassID::SCRIPT_COMPONENT);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->classId, ClassID::SCRIPT_COMPONENT);
    IScriptResource* resource = scriptSystem()->findScriptResource("testScript");
    IScriptEnvironment* environment = component->setResource(resource);
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(component->getEnvironment(), environment);
    EXPECT_EQ(component->getResource(), resource);
    EXPECT_EQ(component->getScript(), script);

    // Three frames give two steps: the first resolve() runs init alone, the second and third run
    // step, which leaves the counter at 2.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(component->resolve());
    EXPECT_EQ(record(environment)->counter, 2);
    EXPECT_EQ(script->journal, (std::vector<std::string>{"init", "step", "step"}));
    delete component;
    // The journal is read after the delete, because kill is run by the component's destruction;
    // the script itself outlives the component.
    EXPECT_EQ(script->journal.back(), "kill");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// Nothing is resolved here, so these values come from making the environment and not from the
// script's init.
TEST_F(ScriptComponent, EnvironmentStartsWithTheZeroedStructAndTheScriptsValues)
{
    registerTestScript();
    cScriptComponent* component = newTestComponent();
    IScriptEnvironment* environment = component->getEnvironment();
    tTestScriptRecord* values = record(environment);
    EXPECT_EQ(values->object, nullptr);
    EXPECT_EQ(values->counter, 0);
    EXPECT_EQ(values->enabled, 0);
    // The array is the exception among the zeroed members: it has its storage, with room for
    // MAX_ITEMS elements, before the first frame.
    EXPECT_NE(values->items.data, nullptr);
    EXPECT_EQ(values->items.nAllocatedElem, cTestScript::MAX_ITEMS);
    EXPECT_EQ(environment->getParameterType("pos"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_POSITION));
    EXPECT_EQ(environment->getParameterType("rot"), static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_ROTATION));
    delete component;
}

// The assertion only reports: setResource() goes on and still returns an environment.
TEST_F(ScriptComponent, UnknownResourceTypeIsReportedAndUsed)
{
    class cUnknownResource : public cTestScriptResource {
    public:
        int getResourceType() override { return UNKNOWN; }
    };
    registerTestScript();
    cUnknownResource resource;
    // Declared after the resource, so it is destroyed first, while the resource it uses is still
    // there.
    cScriptComponent component;
    EXPECT_NE(component.setResource(&resource), nullptr);
    EXPECT_EQ(log.count("ASSERT resource->getResourceType() != IScriptResource::UNKNOWN"), 1);
}

TEST_F(ScriptComponent, PositionParametersWithoutAnObjectKeepWhatTheScriptWrote)
{
    registerTestScript();
    cScriptComponent* component = newTestComponent();
    const float position[3] = {1.0f, 2.0f, 3.0f};
    std::memcpy(component->getEnvironment()->getParameter("pos"), position, sizeof(position));
    // The first call runs init and the second a step. With no object there is no transform to
    // follow, so neither may overwrite the 1, 2, 3 put in beforehand.
    component->resolve();
    component->resolve();
    EXPECT_EQ(std::memcmp(component->getEnvironment()->getParameter("pos"), position, sizeof(position)), 0);
    delete component;
}

// No setLinks() call here: these are the links the test script has from the start, the timer as
// blocker and no dependent.
TEST_F(ScriptComponent, TimerBlockerLinksTheRootBeforeTheComponent)
{
    registerTestScript();
    cScriptComponent* component = newTestComponent();
    component->insert(&graph, 1);
    graph.applyLinkRequests();
    EXPECT_EQ(blockersOf(component), std::vector<IDependencyNode*>{timer()});
    EXPECT_TRUE(dependentsOf(component).empty());

    component->remove(&graph);
    // remove() acts at once, without another applyLinkRequests().
    EXPECT_TRUE(blockersOf(component).empty());
    EXPECT_TRUE(log.lines.empty()) << log.all();
    delete component;
}

TEST_F(ScriptComponent, UserDefinedLinksGoBothWays)
{
    cTestScript* script = registerTestScript();
    cNode before, after;
    // This code names no fixed node: the component asks the script for one, so both user nodes are
    // set before insert(). The resulting order is before, component, after.
    script->setLinks({IScript::LINK_USER_DEFINED}, {IScript::LINK_USER_DEFINED});
    script->userBlocker = &before;
    script->userDependent = &after;
    cScriptComponent* component = newTestComponent();
    component->insert(&graph, 1);
    graph.applyLinkRequests();
    EXPECT_EQ(blockersOf(component), std::vector<IDependencyNode*>{&before});
    EXPECT_EQ(dependentsOf(component), std::vector<IDependencyNode*>{&after});

    // Both nodes are locals of this test, so the links are taken off while they still exist. With
    // the last link gone the component has no graph data left.
    component->remove(&graph);
    EXPECT_EQ(component->getGraphData(), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    delete component;
}

TEST_F(ScriptComponent, CodesWithoutANodeAreReportedAndNotLinked)
{
    struct tCase {
        std::vector<uint32_t> blockers;
        std::vector<uint32_t> dependents;
        int failed;   // "ASSERT FAILED" lines
    };
    // Each row holds one code that yields no node, and each logs the null check once; LINK_INVALID
    // also logs a failure of its own. The component has no object, so LINK_OBJECT finds nothing,
    // and the timer, valid as a blocker above, is not available as a dependent.
    const tCase cases[] = {
        {{IScript::LINK_INVALID}, {}, 1},
        {{}, {IScript::LINK_INVALID}, 1},
        {{IScript::LINK_OBJECT}, {}, 0},
        {{}, {IScript::LINK_TIMER}, 0},
        {{}, {IScript::LINK_INPUT_COMPONENT}, 0},
        {{7}, {}, 0},
        {{IScript::LINK_USER_DEFINED}, {}, 0},   // the script answers no node
    };
    cTestScript* script = registerTestScript();
    for (const tCase& c : cases) {
        // The counts below are per row, so the lines of the row before must go.
        log.lines.clear();
        script->setLinks(c.blockers, c.dependents);
        cScriptComponent* component = newTestComponent();
        component->insert(&graph, 1);
        graph.applyLinkRequests();
        EXPECT_EQ(log.count("ASSERT FAILED"), c.failed);
        EXPECT_EQ(log.count("ASSERT ntmp != NULL"), 1);
        // A code that fails leaves no half-made link behind, so the component can be deleted
        // without remove().
        EXPECT_EQ(component->getGraphData(), nullptr);
        delete component;
    }
}

TEST_F(ScriptComponent, ScriptWithoutLinksAnswersInvalidCodes)
{
    cTestScript* script = registerTestScript();
    script->setLinks({}, {});
    EXPECT_EQ(script->getNumBlockers(), 0u);
    EXPECT_EQ(script->getNumDependents(), 0u);
    // With an empty list even index 0 is past the end, yet it is answered with LINK_INVALID and no
    // report.
    EXPECT_EQ(script->getBlocker(0), static_cast<uint32_t>(IScript::LINK_INVALID));
    EXPECT_EQ(script->getDependent(0), static_cast<uint32_t>(IScript::LINK_INVALID));
    EXPECT_TRUE(log.lines.empty()) << log.all();
    // A script with a list reports an index past it.
    script->setLinks({IScript::LINK_TIMER}, {});
    // One blocker allows index 0 only: 1 < 1 fails, so the answer is the same LINK_INVALID, this
    // time with an assertion.
    EXPECT_EQ(script->getBlocker(1), static_cast<uint32_t>(IScript::LINK_INVALID));
    EXPECT_EQ(log.count("ASSERT index < nBlockers"), 1);
}

TEST_F(ScriptComponent, SecondResourceReplacesTheEnvironment)
{
    cTestScript* script = registerTestScript();
    auto* other = new cTestScriptResource;
    scriptSystem()->registerScriptResource(other, "otherScript");
    cScriptComponent* component = newTestComponent();
    // The component already holds the first script's environment, so this call has to give that
    // one up before taking the new one.
    component->setResource(other);
    EXPECT_EQ(component->getScript(), other->testScript());
    delete component;
    // The first script's environment went back to it, so only the second one runs kill.
    EXPECT_TRUE(script->journal.empty());
    // The component was never resolved, so there is no init or step before it: kill runs on
    // deletion even when init never did.
    EXPECT_EQ(other->testScript()->journal, (std::vector<std::string>{"kill"}));
}

TEST_F(ScriptComponent, DestructionWithoutAScriptSystemStillFreesTheEnvironment)
{
    cTestScript* script = registerTestScript();
    auto* component = newTestComponent();
    IBase* system = kernel.instance(ClassID::SCRIPT_SYSTEM);
    // The system is hidden only for the delete and put back right after, so that the fixture's own
    // clean-up finds it again.
    kernel.instance(ClassID::SCRIPT_SYSTEM) = nullptr;
    delete component;
    kernel.instance(ClassID::SCRIPT_SYSTEM) = system;
    // Without the system the destructor does not reach the script, so kill is not run on this
    // path.
    EXPECT_TRUE(script->journal.empty());
}

} // namespace
