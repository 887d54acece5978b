/*
 * Checks the script system from registering resources to running components and passing calls to
 * their scripts. A resource is registered under a name, components find their script through it,
 * and execute drives a component by its state: init first, then a step per call, then kill. The
 * test script writes what it was asked to do into a journal, which most checks compare with the
 * expected order. The system deletes the resources it accepts, while components belong to the test
 * and are deleted by it. The last part drives the same calls from the scheduler, with a clock and
 * a solver made for the purpose.
 */
#include "scriptTestSupport.h"

#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cScheduler.h"
#include "engine/script/cScriptEnvironment.h"

namespace {

class ScriptSystem : public cScriptTest {};

TEST_F(ScriptSystem, ResourcesAreFoundByTheirExactName)
{
    auto* first = new cTestScriptResource;
    auto* second = new cTestScriptResource;
    scriptSystem()->registerScriptResource(first, "defaultButtonScript");
    scriptSystem()->registerScriptResource(second, "defaultPageScript");
    EXPECT_EQ(scriptSystem()->findScriptResource("defaultButtonScript"), first);
    EXPECT_EQ(scriptSystem()->findScriptResource("defaultPageScript"), second);
    // Names are compared whole and with their case: neither a different first letter nor a mere
    // beginning of the name finds anything. A null name gives null without a report.
    EXPECT_EQ(scriptSystem()->findScriptResource("DefaultButtonScript"), nullptr);
    EXPECT_EQ(scriptSystem()->findScriptResource("defaultButton"), nullptr);
    EXPECT_EQ(scriptSystem()->findScriptResource(nullptr), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ScriptSystem, SameResourceTwiceUnderOneNameIsSilentAndKeepsOneEntry)
{
    auto* resource = new cTestScriptResource;
    scriptSystem()->registerScriptResource(resource, "testScript");
    scriptSystem()->registerScriptResource(resource, "testScript");
    // Repeating the same pair changes nothing. One resource under two different names is allowed
    // as well and gives two entries.
    EXPECT_EQ(scriptSystem()->getNumScriptResources(), 1u);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ScriptSystem, DifferentResourceUnderATakenNameIsRefused)
{
    auto* first = new cTestScriptResource;
    cTestScriptResource refused;   // stays with its caller
    scriptSystem()->registerScriptResource(first, "testScript");
    // A refused resource must not be taken over. This one lives on the stack, so if the system
    // kept it, it would be deleted there and destroyed again at the end of the test.
    scriptSystem()->registerScriptResource(&refused, "testScript");
    EXPECT_EQ(log.count("WRN A different resource already registered with name <testScript>"), 1);
    EXPECT_EQ(scriptSystem()->findScriptResource("testScript"), first);
    EXPECT_EQ(scriptSystem()->getNumScriptResources(), 1u);
}

TEST_F(ScriptSystem, MissingResourceOrNameIsReported)
{
    cTestScriptResource resource;
    // Each call lacks one of its two arguments and brings its own report. Neither adds an entry,
    // so the resource on the stack stays with the test.
    scriptSystem()->registerScriptResource(nullptr, "testScript");
    scriptSystem()->registerScriptResource(&resource, nullptr);
    EXPECT_EQ(log.count("ASSERT resource != NULL"), 1);
    EXPECT_EQ(log.count("ASSERT scriptName != NULL"), 1);
    EXPECT_EQ(scriptSystem()->getNumScriptResources(), 0u);
}

TEST_F(ScriptSystem, DestroyingTheSystemDeletesEveryResourceAndItsScript)
{
    // The counter is static and shared by the tests of this program, so it has to start from zero
    // here.
    cTestScript::deleted = 0;
    {
        // A separate system in its own block, so that its destructor runs before the count is read
        // and the fixture's system stays untouched.
        cScriptSystem system;
        auto* shared = new cTestScriptResource;
        system.registerScriptResource(new cTestScriptResource, "a");
        system.registerScriptResource(shared, "b");
        // One resource under two names is deleted once.
        system.registerScriptResource(shared, "c");
    }
    // Three names but two resources, with one script each. A count of 3 would mean that the shared
    // one was deleted twice.
    EXPECT_EQ(cTestScript::deleted, 2);
}

TEST_F(ScriptSystem, ExecuteRunsInitOnceThenStepAndKillInStateTwo)
{
    cTestScript* script = registerTestScript();
    cScriptComponent* component = newTestComponent();
    EXPECT_EQ(component->getState(), IScriptComponent::STATE_INIT);
    // The first execute runs init and moves the state on to running. It runs no step, so the two
    // calls that follow give the two steps in the journal.
    scriptSystem()->execute(component);
    EXPECT_EQ(component->getState(), IScriptComponent::STATE_RUNNING);
    scriptSystem()->execute(component);
    scriptSystem()->execute(component);
    component->setState(IScriptComponent::STATE_KILL);
    scriptSystem()->execute(component);
    EXPECT_EQ(script->journal, (std::vector<std::string>{"init", "step", "step", "kill"}));
    EXPECT_EQ(record(component->getEnvironment())->counter, 2);

    component->setState(IScriptComponent::STATE_RESERVED);
    // This state runs nothing and gives the warning.
    scriptSystem()->execute(component);
    EXPECT_EQ(log.count("WRN TODO implement it"), 1);
    component->setState(IScriptComponent::STATE_RUNNING);
    delete component;
}

TEST_F(ScriptSystem, InitAndKillRunAtOnce)
{
    cTestScript* script = registerTestScript();
    cScriptComponent* component = newTestComponent();
    EXPECT_EQ(scriptSystem()->initScriptComponent(component), 0);
    EXPECT_EQ(component->getState(), IScriptComponent::STATE_RUNNING);
    EXPECT_EQ(scriptSystem()->killScriptComponent(component), 0);
    // Kill at once leaves the state at running; the component isn't marked as finished.
    EXPECT_EQ(component->getState(), IScriptComponent::STATE_RUNNING);
    EXPECT_EQ(script->journal, (std::vector<std::string>{"init", "kill"}));
    // Emptied so that what is compared below can come from the destructor alone. The script may be
    // read after the delete because it belongs to the registered resource and not to the
    // component.
    script->journal.clear();
    delete component;
    // Destruction runs kill once more, as the last execute.
    EXPECT_EQ(script->journal, (std::vector<std::string>{"kill"}));
}

TEST_F(ScriptSystem, SuspendedScriptIsNeitherRunNorCalled)
{
    cTestScript* script = registerTestScript();
    cScriptComponent* component = newTestComponent();
    // Any value but 0 would do; 3 can't be confused with the call answers 1, 0 and -1. Init and
    // kill hand it back to their caller.
    script->suspended = 3;
    scriptSystem()->execute(component);
    // The state hasn't moved, so init isn't taken as done while the script is suspended.
    EXPECT_EQ(component->getState(), IScriptComponent::STATE_INIT);
    EXPECT_EQ(scriptSystem()->initScriptComponent(component), 3);
    EXPECT_EQ(scriptSystem()->killScriptComponent(component), 3);
    // A suspended script answers 0 even to a function it knows, so to the caller it looks like one
    // that doesn't handle the call.
    EXPECT_EQ(scriptSystem()->callFunction(component, "known", ""), 0);
    delete component;
    // Read after the delete, so it also covers the kill that destruction would otherwise run.
    EXPECT_TRUE(script->journal.empty());
}

TEST_F(ScriptSystem, ScriptCallsAnswerHandledUnknownOrRefused)
{
    cTestScript* script = registerTestScript();
    cScriptComponent* component = newTestComponent();
    struct tCase {
        const char* name;
        int answer;
    };
    // 1 means handled, 0 means the script doesn't know the function, and -1 means it refused the
    // call.
    for (const tCase& c : {tCase{"known", 1}, tCase{"onMouseOver", 0}, tCase{"refuse", -1}})
        EXPECT_EQ(scriptSystem()->callFunction(component, c.name, "x=1.000000; y=2.000000;"), c.answer) << c.name;
    EXPECT_EQ(scriptSystem()->callFunction(component, "known", nullptr), 1);
    EXPECT_EQ(script->lastEnvironment, component->getEnvironment());
    // A null argument reaches the script as null, not as an empty text.
    EXPECT_EQ(script->journal.back(), "known(NULL)");
    delete component;
}

// What a caller does with the answers: it passes a call on only while scripts answer 0.
TEST_F(ScriptSystem, CallerPassesACallOnOnlyOnZero)
{
    registerTestScript();
    cScriptComponent* item = newTestComponent();
    cScriptComponent* page = newTestComponent();
    auto* itemScript = static_cast<cTestScript*>(item->getScript());
    // Offers the call to the item and then to the page until one answers other than 0. Returns the
    // last answer and the number of calls made: "known" gives 1 after one call, "other" gives 0
    // after two.
    auto passOn = [&](const char* name) {
        // Without this the entries of the previous name would be counted again.
        itemScript->journal.clear();
        int answer = 0;
        for (cScriptComponent* component : {item, page}) {
            answer = scriptSystem()->callFunction(component, name, "");
            if (answer != 0)
                break;
        }
        return std::make_pair(answer, itemScript->journal.size());
    };
    // Both components run the same script object: the journal counts the calls made.
    EXPECT_EQ(passOn("known"), std::make_pair(1, size_t{1}));
    EXPECT_EQ(passOn("refuse"), std::make_pair(-1, size_t{1}));
    EXPECT_EQ(passOn("other"), std::make_pair(0, size_t{2}));
    delete item;
    delete page;
}

TEST_F(ScriptSystem, CallOnNoComponentAnswersZeroSilently)
{
    EXPECT_EQ(scriptSystem()->callFunction(nullptr, "known", "1"), 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ScriptSystem, ComponentListKeepsOrderAndForgetsDestroyedComponents)
{
    registerTestScript();
    cScriptComponent* a = newTestComponent();
    cScriptComponent* b = newTestComponent();
    scriptSystem()->addScriptComponent(a);
    scriptSystem()->addScriptComponent(b);
    ASSERT_EQ(scriptSystem()->getNumScriptComponents(), 2u);
    EXPECT_EQ(scriptSystem()->getScriptComponent(0), a);
    EXPECT_EQ(scriptSystem()->getScriptComponent(1), b);
    // The index one past the end gives null and a report, unlike a missing resource name, which is
    // silent.
    EXPECT_EQ(scriptSystem()->getScriptComponent(2), nullptr);
    EXPECT_EQ(log.count("ASSERT index < nComponent"), 1);
    // The destructor takes the component out of the system's list, and b moves down from index 1
    // to 0.
    delete a;
    ASSERT_EQ(scriptSystem()->getNumScriptComponents(), 1u);
    EXPECT_EQ(scriptSystem()->getScriptComponent(0), b);
    delete b;
}

TEST_F(ScriptSystem, ScriptModuleInstallsItsClassesAndTheCallHook)
{
    EXPECT_EQ(scriptSystem()->classId, ClassID::SCRIPT_SYSTEM);
    EXPECT_EQ(container()->classId, ClassID::NATIVE_STRUCT_CONTAINER);
    IBase* component = kernel.get(ClassID::SCRIPT_COMPONENT);
    IBase* environment = kernel.get(ClassID::SCRIPT_ENVIRONMENT);
    EXPECT_NE(dynamic_cast<cScriptComponent*>(component), nullptr);
    EXPECT_NE(dynamic_cast<cScriptEnvironment*>(environment), nullptr);
    delete component;
    delete environment;
    EXPECT_NE(gScriptCallFunction, nullptr);

    // Takes away the instances, the factories and the call hook together. Pointers to the script
    // system or the struct container taken before this no longer count.
    uninstallScriptModule();
    EXPECT_EQ(kernel.instance(ClassID::SCRIPT_SYSTEM), nullptr);
    EXPECT_EQ(kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER), nullptr);
    EXPECT_EQ(kernel.factory(ClassID::SCRIPT_COMPONENT), nullptr);
    EXPECT_EQ(gScriptCallFunction, nullptr);
    // Leaves the kernel as the test found it, with the module installed, for whatever still runs
    // after the test body.
    installScriptModule();
}

// ---- the scheduler's timed script calls ---------------------------------------------------

// A frame clock of fixed 16 ms frames, and a solver that ends the loop after some passes.
class cFrameClock : public IKernelTimer {
public:
    // Time moves when update is called and at no other moment, so the results don't depend on the
    // speed of the machine.
    void update() override { milliseconds += 16; }
    void setFixedStep(float) override {}
    void setTimeScale(float) override {}
    uint32_t getMilliseconds() override { return milliseconds; }
    // The ull suffix makes this a 64-bit product. In 32 bits it would wrap beyond 4294967 ms, a
    // little over 71 minutes.
    uint64_t getMicroseconds() override { return milliseconds * 1000ull; }
    float getSeconds() override { return milliseconds / 1000.0f; }
    uint32_t getDeltaMilliseconds() override { return 16; }
    uint64_t getDeltaMicroseconds() override { return 16000; }
    float getDeltaSeconds() override { return 0.016f; }
    void setWrapTime(float) override {}

    uint32_t milliseconds = 0;
};

class cPassSolver : public IDependencySolver {
public:
    void setGraph(cDependencyGraph*) override {}
    void resolve(uint32_t, int) override
    {
        // The pass is counted before the comparison, so with maxPasses 4 the fourth call quits.
        // With 0 the first call already does.
        if (++passes >= maxPasses)
            scheduler->quit();
    }
    void pause() override {}
    void resume() override {}

    // Must be set before the scheduler runs, since resolve calls quit through it.
    cScheduler* scheduler = nullptr;
    int passes = 0;
    int maxPasses = 0;
};

TEST_F(ScriptSystem, SchedulerScriptCallReachesTheScriptWithTheRemainingTime)
{
    cTestScript* script = registerTestScript();
    cScriptComponent* component = newTestComponent();
    cFrameClock clock;
    kernel.instance(ClassID::KERNEL_TIMER) = &clock;
    cScheduler scheduler;
    cPassSolver solver;
    solver.scheduler = &scheduler;
    // One pass more than the three frames the 40 ms event needs, so an event that fired again in
    // the next frame would show in the journal.
    solver.maxPasses = 4;
    scheduler.setSolver(&solver);

    // 40 ms: 24 and 8 remain after two frames; the third frame fires it with "8".
    scheduler.addScriptCallEvent(40, component, "onTimer", false);
    // Added second but due at once, so it comes first in the journal, with a remaining time of 0.
    scheduler.addScriptCallEvent(0, component, "known", false);
    scheduler.run();
    // The clock is a local variable, and the kernel's slot must not point to it once the test has
    // ended.
    kernel.instance(ClassID::KERNEL_TIMER) = nullptr;

    EXPECT_EQ(script->journal, (std::vector<std::string>{"known(0)", "onTimer(8)"}));
    EXPECT_EQ(script->lastEnvironment, component->getEnvironment());
    delete component;
}

} // namespace
