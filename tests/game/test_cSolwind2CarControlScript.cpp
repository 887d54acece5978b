// The test car's driver and the component that holds it: key floats into torques, braking,
// steering, the reset request, the handbrake and the skid switches of the wheels' emitters.

#include "scriptTestSupport.h"

#include "engine/game/solwind2/cCarControlScriptComponent.h"
#include "engine/game/solwind2/cSolwind2CarControlScript.h"
#include "engine/game/solwind2/cSolwind2CarControlScriptInputComponent.h"
#include "engine/kernel/IInput.h"

#include <cmath>
#include <memory>
#include <string>

namespace cSolwind2CarControlScriptTests {

// Feeds the car's driver script named floats and compares the torques, stiffnesses, steering
// angles and switches it writes with computed values. The fixture's constructor gives the
// component its resource and executes it once, which runs init; each later step() executes the
// script again on whatever keys() and axleSpeeds() have written. Wheels 0 and 2 are driven and
// wheels 1 and 3 steer. Emitter switches and lamps are reached through pointers kept in the
// environment, so the tests place their own variables behind these and watch them change.
std::string wheel(int w, const char* suffix)
{
    return "wheel" + std::to_string(w) + suffix;
}

class Solwind2Car : public cScriptTest {
protected:
    Solwind2Car()
    {
        component = std::make_unique<cCarControlScriptComponent>();
        environment = component->setResource(&resource);
        // The first execution runs init and not a step, so the tests start from the initial values
        // and their own step() calls do the driving.
        scriptSystem.execute(component.get());   // init
    }

    float value(const std::string& name) { return floatOf(environment, name.c_str()); }
    void set(const std::string& name, float v) { setFloat(environment, name.c_str(), v); }
    // Writes all six key floats, so nothing stays pressed from an earlier case; reset and
    // handbrake are released unless given.
    void keys(float accelerate, float brake, float left, float right, float reset = 0, float handbrake = 0)
    {
        set("keyAccelerate", accelerate);
        set("keyBrake", brake);
        set("keyTurnLeft", left);
        set("keyTurnRight", right);
        set("keyReset", reset);
        set("keyHandbrake", handbrake);
    }
    void axleSpeeds(float s0, float s1, float s2, float s3)
    {
        const float speeds[4] = {s0, s1, s2, s3};
        for (int w = 0; w < 4; ++w)
            set(wheel(w, "AxleSpeed"), speeds[w]);
    }
    // The same call as in the constructor: once init has run, it makes the script step.
    void step() { scriptSystem.execute(component.get()); }

    // Declared before the component that uses it, so it is destroyed later.
    cSolwind2CarControlScriptResource resource;
    std::unique_ptr<cCarControlScriptComponent> component;
    IScriptEnvironment* environment = nullptr;
};

TEST_F(Solwind2Car, InitGivesTheStartValues)
{
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(value(wheel(w, "Damper")), 5.0f);
        EXPECT_EQ(value(wheel(w, "Spring")), 80000.0f);
        EXPECT_EQ(value(wheel(w, "SuspensionTravel")), 0.2f);
        EXPECT_EQ(value(wheel(w, "LateralStiffness")), 10000.0f);
        EXPECT_EQ(value(wheel(w, "LongitudalStiffness")), 10000.0f);
        EXPECT_EQ(value(wheel(w, "Torque")), 0.0f);
    }
    EXPECT_EQ(intOf(environment, "carReset"), 0);
    // 12 bytes are three floats. The lamp and emitter parameters below are pointer-sized because
    // they hold addresses of values kept elsewhere.
    EXPECT_EQ(environment->getParameterSize("velocity"), 12u);
    EXPECT_EQ(environment->getParameterSize("feklampa_bal"), sizeof(void*));
    EXPECT_EQ(environment->getParameterSize("wheel3GenerateParticle"), sizeof(void*));
}

TEST_F(Solwind2Car, KeysBecomeTorquesBrakingAndSteering)
{
    struct tCase {
        const char* keys;
        float accelerate, brake, left, right;
        float carSpeed;
        float speeds[4];
        float torque0, torque2, steer;
    };
    // Equal driven wheels at 10: ratio 10 / 10.001, just under 1.
    const float share = 10.0f / 10.001f;
    // A driven wheel's ratio is its speed over the pair's mean plus 0.001, kept between 0.2 and
    // 1.8, and the drive is 400 times that. At rest 0 becomes 0.2 and gives 80. With wheels 0 and
    // 2 at 30 and 0 the ratios are about 2 and 0, which become 1.8 and 0.2 and give 720 and 80.
    const tCase cases[] = {
        {"UP at rest: every ratio 0.2", 1, 0, 0, 0, 0.0f, {0, 0, 0, 0}, 80.0f, 80.0f, 0.0f},
        {"UP at speed 18: no drive", 1, 0, 0, 0, 18.0f, {10, 10, 10, 10}, 0.0f, 0.0f, 0.0f},
        {"UP at speed 36: nearly all again", 1, 0, 0, 0, 36.0f, {10, 10, 10, 10}, 400.0f * share, 400.0f * share,
         0.0f},
        {"UP rolling", 1, 0, 0, 0, 0.0f, {10, 10, 10, 10}, 400.0f * share, 400.0f * share, 0.0f},
        {"UP with one driven wheel spinning", 1, 0, 0, 0, 0.0f, {30, 10, 0, 10}, 720.0f, 80.0f, 0.0f},
        {"UP and DOWN: the brake wins", 1, 1, 0, 0, 0.0f, {0, 0, 0, 0}, -800.0f, -800.0f, 0.0f},
        {"LEFT", 0, 0, 1, 0, 0.0f, {0, 0, 0, 0}, 0.0f, 0.0f, -0.45f},
        {"RIGHT", 0, 0, 0, 1, 0.0f, {0, 0, 0, 0}, 0.0f, 0.0f, 0.45f},
        {"LEFT and RIGHT: left", 0, 0, 1, 1, 0.0f, {0, 0, 0, 0}, 0.0f, 0.0f, -0.45f},
    };
    for (const tCase& c : cases) {
        keys(c.accelerate, c.brake, c.left, c.right);
        set("carSpeed", c.carSpeed);
        axleSpeeds(c.speeds[0], c.speeds[1], c.speeds[2], c.speeds[3]);
        step();
        // Braking by key shows up as a negative drive torque of -800, which is why the separate
        // BrakeTorque is expected to stay 0 in every case.
        EXPECT_NEAR(value("wheel0Torque"), c.torque0, 0.05f) << c.keys;
        EXPECT_NEAR(value("wheel2Torque"), c.torque2, 0.05f) << c.keys;
        EXPECT_EQ(value("wheel1Torque"), 0.0f) << c.keys;
        // The steered wheels get the exact angle, negative for left, whatever their speeds are.
        EXPECT_EQ(value("wheel1SteerAngle"), c.steer) << c.keys;
        EXPECT_EQ(value("wheel3SteerAngle"), c.steer) << c.keys;
        EXPECT_EQ(value("wheel0SteerAngle"), 0.0f) << c.keys;
        EXPECT_EQ(value("wheel0BrakeTorque"), 0.0f) << c.keys;
    }
}

TEST_F(Solwind2Car, StiffnessesFollowTheWheelsSharesAndTheHandbrakeLocksTheDrivenWheels)
{
    keys(1, 0, 0, 0);
    axleSpeeds(10, 10, 10, 10);
    step();
    const float share = 10.0f / 10.001f;
    // With equal speeds each ratio is just under 1, so the stiffnesses come out slightly below
    // their full 70500, 10078 and 20000. The steered wheels' longitudinal stiffness is not scaled
    // and is compared exactly.
    EXPECT_NEAR(value("wheel1LateralStiffness"), share * 70500.0f, 0.5f);
    EXPECT_NEAR(value("wheel0LateralStiffness"), share * 10078.0f, 0.5f);
    EXPECT_NEAR(value("wheel0LongitudalStiffness"), share * 20000.0f, 0.5f);
    EXPECT_EQ(value("wheel1LongitudalStiffness"), 20000.0f);

    // The handbrake is pulled with the accelerator still down: the drive torque must drop to 0 all
    // the same.
    keys(1, 0, 0, 0, 0, 1);
    axleSpeeds(4, 10, 10, 10);
    step();
    // Ratios: wheel 0 4 / 7.001, wheel 2 10 / 7.001; each takes the other's.
    const float r0 = 4.0f / 7.001f, r2 = 10.0f / 7.001f;
    EXPECT_EQ(value("wheel0Torque"), 0.0f);
    EXPECT_EQ(value("wheel2Torque"), 0.0f);
    // Wheel 0 turns slower, yet gets the stronger brake: 10 / 7.001 x 1000 = 1428.4 against 571.3
    // for wheel 2.
    EXPECT_NEAR(value("wheel0BrakeTorque"), r2 * 1000.0f, 0.05f);
    EXPECT_NEAR(value("wheel2BrakeTorque"), r0 * 1000.0f, 0.05f);
    // The other wheel's ratio also divides the sideways grip: wheel 0 falls to about 403, where
    // its own ratio alone would leave 5758. A locked wheel can slide.
    EXPECT_NEAR(value("wheel0LateralStiffness"), r0 * 10078.0f / (r2 * 10.0f), 0.05f);
    EXPECT_NEAR(value("wheel2LateralStiffness"), r2 * 10078.0f / (r0 * 10.0f), 0.05f);
}

TEST_F(Solwind2Car, SkidsSwitchTheEmittersOfTheirPairOfWheels)
{
    // The emitters' switches, as the component hands them over.
    struct tEmitter {
        // Stands in for an emitter: an environment of its own with the one parameter that the
        // car's script switches.
        std::unique_ptr<cScriptEnvironment> environment = std::make_unique<cScriptEnvironment>();
        int32_t generate() { return *static_cast<int32_t*>(environment->getParameter("generate")); }
    } particles[4], polygons[4];
    for (uint8_t w = 0; w < 4; ++w) {
        particles[w].environment->addParameter(IScript::SCRIPT_PARAMETER_INT32, "generate");
        polygons[w].environment->addParameter(IScript::SCRIPT_PARAMETER_INT32, "generate");
        // Hands over the emitter's environment so that the car's parameter for this wheel leads to
        // its generate value. The emitter keeps the value; the car's script just writes to it.
        component->setWheelParticleEmitterEnvironment(particles[w].environment.get(), w);
        component->setWheelPolygonEmitterEnvironment(polygons[w].environment.get(), w);
    }
    struct tCase {
        const char* what;
        float speeds[4];
        float left;
        int32_t skid02, skid13;
    };
    // The driven pair at 6 and 14 has ratios near 0.6 and 1.4, each 0.4 away from 1, with 3800 /
    // 10078 being about 0.377. The steered pair at 4 and 16 lies 0.6 away, with 28000 / 70500
    // about 0.397.
    const tCase cases[] = {
        {"equal pairs while steering: no skid", {10, 10, 10, 10}, 1, 0, 0},
        {"driven pair apart by more than 3800 / 10078", {6, 10, 14, 10}, 0, 1, 0},
        {"steered pair apart by more than 28000 / 70500", {10, 4, 10, 16}, 0, 0, 1},
        {"both", {0, 0, 10, 10}, 0, 1, 1},
    };
    for (const tCase& c : cases) {
        keys(0, 0, c.left, 0);
        axleSpeeds(c.speeds[0], c.speeds[1], c.speeds[2], c.speeds[3]);
        step();
        for (int w = 0; w < 4; ++w) {
            // One result serves both wheels of a pair, so even wheels follow skid02 and odd ones
            // skid13, for smoke and skid marks alike.
            const int32_t expected = w % 2 == 0 ? c.skid02 : c.skid13;
            EXPECT_EQ(particles[w].generate(), expected) << c.what << " wheel " << w;
            EXPECT_EQ(polygons[w].generate(), expected) << c.what << " wheel " << w;
        }
    }

    // A fifth wheel and a missing environment change nothing.
    cScriptEnvironment other;
    other.addParameter(IScript::SCRIPT_PARAMETER_INT32, "generate");
    // Wheel numbers run from 0 to 3, so 4 is refused with a log entry, as is the null environment
    // below. Neither call may replace an emitter that is already connected.
    component->setWheelParticleEmitterEnvironment(&other, 4);
    component->setWheelPolygonEmitterEnvironment(nullptr, 2);
    EXPECT_TRUE(log.contains("ASSERT wheelID < 4"));
    EXPECT_TRUE(log.contains("ASSERT env != NULL"));
    // Keys and speeds are still those of the last case, where both pairs skid, so wheel 2 is
    // switched on again.
    step();
    EXPECT_EQ(polygons[2].generate(), 1) << "still the wheel's own emitter";
    // Writing through the component's parameter reaches the emitter.
    **static_cast<int32_t**>(environment->getParameter("wheel2GenerateParticle")) = 7;
    EXPECT_EQ(particles[2].generate(), 7);
}

TEST_F(Solwind2Car, ResetIsAskedOnceWhileRHeldAndLampsGoOutAsTheDriveSays)
{
    keys(0, 0, 0, 0, 1);
    step();
    EXPECT_EQ(intOf(environment, "carReset"), 1);
    // carReset goes from 0 to 1 as the request and to 2 when the car has done it, which the test
    // plays here. Only the release of the key brings it back to 0, so holding the key cannot ask
    // twice.
    setInt(environment, "carReset", 2);   // the car has reset itself
    step();
    EXPECT_EQ(intOf(environment, "carReset"), 2) << "not asked again while R is held";
    keys(0, 0, 0, 0, 0);
    step();
    EXPECT_EQ(intOf(environment, "carReset"), 0);

    float lamps[4] = {1, 1, 1, 1};
    const char* names[4] = {"feklampa_bal", "feklampa_jobb", "tolatolampa_bal", "tolatolampa_jobb"};
    for (int i = 0; i < 4; ++i) {
        float* address = &lamps[i];
        // Copies the address, not the brightness, into the parameter, so the script writes
        // straight into lamps.
        std::memcpy(environment->getParameter(names[i]), &address, sizeof(address));
    }
    auto* velocity = static_cast<float*>(environment->getParameter("velocity"));
    auto* orientation = static_cast<float*>(environment->getParameter("orientation"));
    // The car faces +x and moves at -3 along it, which is how the script can tell backing from
    // rolling forward.
    velocity[0] = -3.0f;
    orientation[0] = 1.0f;
    keys(0, 1, 0, 0);
    step();
    // Backing with the reversing lamps lit: the brake lamps go out.
    EXPECT_EQ(lamps[0], 0.0f);
    EXPECT_EQ(lamps[2], 1.0f);
    velocity[0] = 3.0f;
    // The step before put a brake lamp out, so both are lit again; otherwise the check below would
    // prove nothing.
    lamps[0] = lamps[1] = 1.0f;
    keys(0, 0, 0, 0);
    step();
    // Rolling forward: the reversing lamps go out; without the brake the brake lamps too.
    EXPECT_EQ(lamps[2], 0.0f);
    EXPECT_EQ(lamps[3], 0.0f);
    EXPECT_EQ(lamps[1], 0.0f);
}

TEST_F(Solwind2Car, TheComponentNeverRunsTheScriptItselfAndKillsItWhenItGoes)
{
    // With the accelerator down, a step at rest would raise the torque from 0 to 80, so an
    // unchanged value shows that resolve ran none.
    keys(1, 0, 0, 0);
    const float before = value("wheel0Torque");
    EXPECT_TRUE(component->resolve());
    EXPECT_EQ(component->getState(), IScriptComponent::STATE_RUNNING);
    EXPECT_EQ(value("wheel0Torque"), before) << "resolve did not step";
    EXPECT_EQ(component->classId, ClassID::CAR_SCRIPT_COMPONENT);
    // Destroys the component while its resource still exists. environment must not be used after
    // this.
    component.reset();
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(Solwind2Car, TheArrowsRAndXSetTheKeyFloats)
{
    auto* script = static_cast<cSolwind2CarControlScript*>(resource.getScript());
    // The input component belongs to the script and writes into the same environment that value()
    // reads.
    cSolwind2CarControlScriptInputComponent* input = script->getInputComponent();
    const struct {
        uint16_t code;
        const char* name;
    } bindings[] = {{200, "keyAccelerate"}, {208, "keyBrake"}, {203, "keyTurnLeft"},
                    {205, "keyTurnRight"},  {19, "keyReset"},  {45, "keyHandbrake"}};
    ASSERT_EQ(input->getNumKeys(), 6);
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(input->getKeymapCode(i), bindings[i].code);
        // The event names the key by its place in the keymap, so the order of bindings must match
        // the order of the keymap.
        input->handleKeyevent(i, IInput::EVENT_PRESS);
        EXPECT_EQ(value(bindings[i].name), 1.0f) << bindings[i].name;
        input->handleKeyevent(i, IInput::EVENT_RELEASE);
        EXPECT_EQ(value(bindings[i].name), 0.0f) << bindings[i].name;
    }
    EXPECT_EQ(script->getNumBlockers(), 0u);
    // The script has no blockers, so even index 0 is out of range and must be logged.
    script->getBlocker(0);
    EXPECT_TRUE(log.contains("ASSERT nBlocker >= index"));
}

} // namespace cSolwind2CarControlScriptTests
