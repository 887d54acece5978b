// The ship of the space-flight module: its rigid body's arithmetic for given key floats and
// frame times, the distance hysteresis against its target, its keys and the scenery scripts.

#include "scriptTestSupport.h"

#include "engine/game/ostrane/cOstraneAnubisScript.h"
#include "engine/game/ostrane/cOstraneSceneryScripts.h"
#include "engine/game/ostrane/cOstraneShipInputComponent.h"
#include "engine/kernel/IInput.h"

#include <glm/glm.hpp>

#include <cmath>
#include <memory>

namespace cOstraneAnubisScriptTests {

// Steps the ship's script one frame at a time on a hand-set clock and compares the position and
// rotation it leaves in its environment with worked-out values. The constructor registers a
// component with the script system, hands it the resource and runs the script's init. After that
// frame() writes the key floats and the frame time before it calls step, and pos() and row() read
// the result back. The registration matters because step needs a registered component as its
// target. Other tests send key events to the input component or step the scenery scripts.
class OstraneShip : public cScriptTest {
protected:
    OstraneShip()
    {
        component = std::make_unique<cScriptComponent>();
        scriptSystem.addScriptComponent(component.get());
        environment = component->setResource(&resource);
        script = static_cast<cOstraneAnubisScript*>(resource.getScript());
        script->init(environment);
    }
    ~OstraneShip() override
    {
        // The component leaves the script system before it is destroyed, so the system is not left
        // with a pointer to a dead object.
        scriptSystem.removeScriptComponent(component.get());
        component.reset();
    }

    // One frame with these key floats.
    void frame(float dt, float up = 0, float down = 0, float left = 0, float right = 0)
    {
        // All four floats are written on each call, so a key left at its default of 0 is released
        // even if the frame before held it.
        setFloat(environment, "keyTurnUp", up);
        setFloat(environment, "keyTurnDown", down);
        setFloat(environment, "keyTurnLeft", left);
        setFloat(environment, "keyTurnRight", right);
        timer.delta = dt;
        script->step(environment);
    }
    glm::vec3 pos() const
    {
        const auto* p = static_cast<const float*>(environment->getParameter("pos"));
        return glm::vec3(p[0], p[1], p[2]);
    }
    glm::vec3 row(int r) const
    {
        // The nine floats lie row by row, so row r starts at r * 3 and r must be 0 to 2. Row 2 is
        // the axis the thrust pushes along.
        const auto* rot = static_cast<const float*>(environment->getParameter("rot"));
        return glm::vec3(rot[r * 3], rot[r * 3 + 1], rot[r * 3 + 2]);
    }

    // Declared before the component that uses it, so it is destroyed later.
    cOstraneAnubisScriptResource resource;
    std::unique_ptr<cScriptComponent> component;
    IScriptEnvironment* environment = nullptr;
    cOstraneAnubisScript* script = nullptr;
};

void expectNear(const glm::vec3& a, const glm::vec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(OstraneShip, KeysTurnTheShipAsItsRigidBodyComputes)
{
    // dt 0.02: the thrust moves 50000 x dt^2 = 20 along z; a pitch turns 50 x dt^2 = 0.02 rad
    // about x (torque 50000 over the inertia 1000), a roll 40 x dt^2 = 0.016 rad about z.
    const float pitch = 0.02f, roll = 0.016f;
    // The turned axis is the old one plus a small sideways step, brought back to length 1. For
    // 0.02 rad this gives y = 0.019996 where the sine is 0.019999, far inside the 1e-4 that
    // expectNear allows.
    const glm::vec3 pitchedUp = glm::normalize(glm::vec3(0, pitch, 1));
    struct tCase {
        const char* keys;
        float up, down, left, right;
        glm::vec3 row0, row2;
    };
    // Opposite keys cancel out. UP tips row 2 towards +y and leaves row 0 alone, while LEFT tips
    // row 0 towards -y and leaves row 2 alone.
    const tCase cases[] = {
        {"none", 0, 0, 0, 0, glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)},
        {"UP", 1, 0, 0, 0, glm::vec3(1, 0, 0), pitchedUp},
        {"DOWN", 0, 1, 0, 0, glm::vec3(1, 0, 0), glm::vec3(0, -pitchedUp.y, pitchedUp.z)},
        {"UP and DOWN", 1, 1, 0, 0, glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)},
        {"LEFT", 0, 0, 1, 0, glm::normalize(glm::vec3(1, -roll, 0)), glm::vec3(0, 0, 1)},
        {"RIGHT", 0, 0, 0, 1, glm::normalize(glm::vec3(1, roll, 0)), glm::vec3(0, 0, 1)},
        {"LEFT and RIGHT", 0, 0, 1, 1, glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)},
    };
    for (const tCase& c : cases) {
        cOstraneRigidBody& body = script->getRigidBody();
        // The reference reaches the script's own body, so each case starts from the origin with no
        // rotation. Without this the 20 units of each case would add up.
        body = cOstraneRigidBody();
        frame(0.02f, c.up, c.down, c.left, c.right);
        // The thrust pushes along the axis as it was at the frame's start.
        expectNear(pos(), glm::vec3(0, 0, 20), c.keys);
        expectNear(row(0), c.row0, c.keys);
        expectNear(row(2), c.row2, c.keys);
        // z cross x is y, so this holds only while the three rows stay perpendicular, of length 1
        // and right-handed.
        expectNear(row(1), glm::cross(row(2), row(0)), c.keys);
        EXPECT_EQ(body.velocity, glm::vec4(0.0f)) << "no motion carries over";
        EXPECT_EQ(body.angularVelocity, glm::vec4(0.0f));
    }
}

TEST_F(OstraneShip, WithoutKeysItMovesByThrustTimesTheSquareOfEachFrame)
{
    frame(0.02f);
    frame(0.05f);
    frame(0.01f);
    // The steps are 20 + 125 + 5 = 150. A velocity carried from frame to frame would take the ship
    // further.
    expectNear(pos(), glm::vec3(0, 0, 50000.0f * (0.0004f + 0.0025f + 0.0001f)), "three frames");
    EXPECT_EQ(row(0), glm::vec3(1, 0, 0));
}

TEST_F(OstraneShip, AFrameOverOneSecondKeepsItsPushesForTheNext)
{
    // Nothing moves in a frame this long, but its thrust and its pitch torque stay stored in the
    // body.
    frame(1.5f, 1);
    expectNear(pos(), glm::vec3(0.0f), "the long frame");
    expectNear(row(2), glm::vec3(0, 0, 1), "the long frame");
    // Two frames' thrust and pitch act over the next frame.
    frame(0.02f);
    // Two thrusts are now summed, so 2 x 50000 x 0.0004 = 40. UP was held in the long frame only,
    // so the pitch is a single 0.02 rad.
    expectNear(pos(), glm::vec3(0, 0, 40), "after");
    expectNear(row(2), glm::normalize(glm::vec3(0, 0.02f, 1)), "only the long frame's pitch");
}

TEST_F(OstraneShip, TheStateFollowsTheDistanceToTheTargetWithHysteresis)
{
    // Alone, the ship is its own target: a state of 0 becomes 1 at once, without moving.
    setInt(environment, "state", 0);
    frame(0.02f);
    EXPECT_EQ(intOf(environment, "state"), 1);
    expectNear(pos(), glm::vec3(0.0f), "the frame that switched");
    frame(0.02f);
    expectNear(pos(), glm::vec3(0, 0, 20), "flying");

    // A target (kind 2) at 10000: between the two distances the state stays as it is.
    cOstraneAnubisScriptResource targetResource(2);
    // Once a second component is registered, the ship measures its distance to that one instead of
    // to itself.
    cScriptComponent target;
    scriptSystem.addScriptComponent(&target);
    IScriptEnvironment* targetEnvironment = target.setResource(&targetResource);
    EXPECT_EQ(targetResource.getInputComponent(), nullptr);
    auto* targetPos = static_cast<float*>(targetEnvironment->getParameter("pos"));
    struct tStep {
        float targetZ;
        int32_t stateBefore, stateAfter;
        bool moves;
    };
    // The ship starts at z = 20 and gains 20 in each moving step. The distances are therefore
    // 10000, 24960, 10000, 3940 and 18940. A frame that changes the state does not move the ship,
    // whichever way the state changes.
    const tStep steps[] = {
        {10020.0f, 1, 1, true},    // 10000 away
        {25000.0f, 1, 0, false},   // past 20000: off
        {10040.0f, 0, 0, true},    // off, but not near: the ship still flies
        {4000.0f, 0, 1, false},    // under 5000: on
        {19000.0f, 1, 1, true},
    };
    for (const tStep& step : steps) {
        targetPos[2] = step.targetZ;
        // Each row builds on the state the row before it left, so a wrong state here ends the test
        // at once.
        ASSERT_EQ(intOf(environment, "state"), step.stateBefore) << step.targetZ;
        const float z = pos().z;
        frame(0.02f);
        EXPECT_EQ(intOf(environment, "state"), step.stateAfter) << step.targetZ;
        EXPECT_EQ(pos().z > z, step.moves) << step.targetZ;
    }
    // The target is a local object and must leave the script system before the test returns.
    scriptSystem.removeScriptComponent(&target);
}

TEST_F(OstraneShip, WithoutAnyScriptComponentTheStepReportsAndDoesNothing)
{
    scriptSystem.removeScriptComponent(component.get());
    frame(0.02f);
    EXPECT_TRUE(log.contains("ASSERT target != NULL"));
    expectNear(pos(), glm::vec3(0.0f), "no step");
    // Registered again because the fixture's destructor removes it.
    scriptSystem.addScriptComponent(component.get());
}

TEST_F(OstraneShip, ArrowKeysSetTheKeyFloatsAndTheLinksAreChecked)
{
    auto* keys = static_cast<cOstraneShipInputComponent*>(resource.getInputComponent());
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->getNumKeys(), 6);
    const struct {
        uint16_t code;
        const char* name;
    } bindings[] = {{200, "keyTurnUp"}, {208, "keyTurnDown"}, {203, "keyTurnLeft"},
                    {205, "keyTurnRight"}, {21, "keyAccelerate"}, {35, "keyBrake"}};
    // Events name a key by its index in the keymap, not by its code, so i serves for both lookups.
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(keys->getKeymapCode(i), bindings[i].code);
        EXPECT_EQ(keys->getControlState(i), 0);
        keys->handleKeyevent(i, IInput::EVENT_PRESS);
        EXPECT_EQ(floatOf(environment, bindings[i].name), 1.0f) << bindings[i].name;
        // A held event must leave the float at 1; the release is what clears it.
        keys->handleKeyevent(i, IInput::EVENT_HELD);
        EXPECT_EQ(floatOf(environment, bindings[i].name), 1.0f) << bindings[i].name;
        keys->handleKeyevent(i, IInput::EVENT_RELEASE);
        EXPECT_EQ(floatOf(environment, bindings[i].name), 0.0f) << bindings[i].name;
    }
    // Checked before the calls below, which log an assertion on purpose.
    EXPECT_FALSE(log.contains("ASSERT"));
    EXPECT_EQ(keys->getKeymapCode(6), 0);
    EXPECT_TRUE(log.contains("ASSERT index < nKeymap"));

    EXPECT_EQ(script->getNumBlockers(), 2u);
    EXPECT_EQ(script->getBlocker(1), IScript::LINK_INPUT_COMPONENT);
    EXPECT_EQ(script->getDependent(0), IScript::LINK_OBJECT);
    // Valid indices are 0 and 1, so 2 gives the invalid link.
    EXPECT_EQ(script->getBlocker(2), IScript::LINK_INVALID);
    EXPECT_TRUE(log.contains("ASSERT nBlocker >= index"));
    EXPECT_EQ(script->getDependent(1), IScript::LINK_INVALID);
    EXPECT_TRUE(log.contains("ASSERT nDependent >= index"));
}

TEST_F(OstraneShip, SceneryScriptsTurnWithTheClock)
{
    // The angle comes from the clock's total seconds, not from the frame time: 0.5 s gives -0.5
    // rad after a single step.
    timer.seconds = 0.5f;
    cOstraneBattleCruiserScript cruiser;
    IScriptEnvironment* cruiserEnvironment = cruiser.createEnvironment();
    cruiser.step(cruiserEnvironment);
    const auto* rot = static_cast<const float*>(cruiserEnvironment->getParameter("rot"));
    EXPECT_FLOAT_EQ(rot[0], std::cos(-0.5f));
    EXPECT_FLOAT_EQ(rot[1], -std::sin(-0.5f));
    EXPECT_FLOAT_EQ(rot[8], 1.0f);
    // The environment goes back to the script that created it. rot points into it and is fetched
    // anew from the planet's environment below.
    cruiser.deleteEnvironment(cruiserEnvironment);

    cOstranePlanetScript planet;
    IScriptEnvironment* planetEnvironment = planet.createEnvironment();
    planet.step(planetEnvironment);
    rot = static_cast<const float*>(planetEnvironment->getParameter("rot"));
    EXPECT_FLOAT_EQ(rot[0], std::sin(-0.5f));
    EXPECT_FLOAT_EQ(rot[4], -1.0f);
    EXPECT_FLOAT_EQ(rot[8], -std::sin(-0.5f));
    EXPECT_EQ(static_cast<const float*>(planetEnvironment->getParameter("pos"))[0], -5000.0f);
    planet.deleteEnvironment(planetEnvironment);
}

} // namespace cOstraneAnubisScriptTests
