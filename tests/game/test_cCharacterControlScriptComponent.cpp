// The character's control component: its state table (each transition for its input), the
// movement it hands the physics character, the character's script and its keys and mouse.

#include "scriptTestSupport.h"

#include "base/sceneTestSupport.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cBone.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/game/vosk/cCharacterControlScriptComponent.h"
#include "engine/game/vosk/cVoskCharacterControlScript.h"
#include "engine/game/vosk/cVoskCharacterControlScriptInputComponent.h"
#include "engine/kernel/IInput.h"
#include "engine/render/c3rdCamera.h"
#include "support/cNullPhysicsComponent.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace cCharacterControlScriptComponentTests {

// Keeps the movement it was last given.
class cRecordingCharacter : public cNullPhysicsComponent<ICharacterPhysicsComponent> {
public:
    void setMovement(const glm::vec4& value) override { movement = value; }
    void setFacing(const glm::vec4& value) override { facing = value; }

    // Both vectors start at -1 in all four components, a value the tests never expect. A zero
    // found later therefore proves that the component called the setter with zero, and not that
    // nothing was sent.
    glm::vec4 movement{-1.0f};
    glm::vec4 facing{-1.0f};
};

// The animation timeline: each animation one second long, its root moving 3 units a second
// along z, except idle and the two kneeling ones.
const struct {
    const char* name;
    // Units per second along z. The position of a row in the table also fixes its place on the
    // timeline: row i starts at 1.25 * i seconds.
    float speed;
} ANIMATIONS[] = {{"idle", 0.0f},         {"idle-to-run", 3.0f}, {"run-start", 3.0f},
                  {"move-forward", 3.0f}, {"move-backward", 3.0f}, {"jump", 3.0f},
                  {"climb", 3.0f},        {"kneel", 0.0f},       {"on-kneel", 0.0f}};

// Fixture with a real skin animation and a real control component around a recording physics
// double. The tests write the inputs straight into the script's block, advance the skin and the
// component by hand through timer.delta, and read back the current animation, the block's
// stepOffset and the recorded movement.
class CharacterControl : public cScriptTest {
protected:
    CharacterControl()
    {
        kernel.factory(ClassID::OBJECT_TREE_COMPONENT) = kernelFactory<cObjectTreeComponent>;
        // A root bone whose z keys give each animation its speed; ranges apart by three keys.
        root = new cBone();
        float z = 0.0f;
        // 46 keys, a quarter second apart, five to an animation. With speed 3 the first key of a
        // group is followed by four steps of 0.75, and the step to the next group is flat, so one
        // animation's slope does not run into the next.
        for (int k = 0; k <= 9 * 5; ++k) {
            const float t = 0.25f * static_cast<float>(k);
            const int animation = k / 5;
            root->addKey(2, t, z);
            // The last key, k = 45, gives animation 9, one past the table, so the index has to be
            // tested before the speed is read.
            if (k % 5 < 4 && animation < 9)
                z += ANIMATIONS[animation].speed * 0.25f;
        }
        character.setComponent(IObject::RENDER_COMPONENT_SLOT, new cFakeRenderComponent);
        auto* skin = new cSkinAnimComponent;
        skin->setSkinObject(&character, root);
        // Row i covers 0.75 seconds from 1.25 * i, which is three key steps. Row 3, move-forward,
        // runs from 3.75 to 4.5. The curve keeps its slope for one more step after that, so the
        // speed at the end of the range is still the full one.
        for (int i = 0; i < 9; ++i)
            skin->addAnimation(ANIMATIONS[i].name, 1.25f * static_cast<float>(i), 1.25f * static_cast<float>(i) + 0.75f);
        character.setComponent(IObject::SKINANIM_COMPONENT_SLOT, skin);

        component = std::make_unique<cCharacterControlScriptComponent>();
        // The returned block is the one the component's script works on. The fixture writes keys
        // and distances into it and does not delete it.
        environment = component->setResource(&resource);
        component->setObject(&character);
        component->setPhysicsCharacterComponent(&physics);
        camera.getTransform()->setPosition(glm::vec4(0, 2, -4, 1));
        component->setCamera(&camera);
        // Drops what the setup logged, so that the log checks in the tests see only what the test
        // itself caused.
        log.lines.clear();
    }
    ~CharacterControl() override
    {
        // The component was handed pointers to the character, the physics double and the camera,
        // so it goes before the bone and before the other members. The bone was made with new in
        // the constructor and is deleted here.
        component.reset();
        delete root;
    }

    // Asks the component instead of keeping the pointer from the constructor, so the tests use the
    // skin animation the component itself found. The helpers below use the result without a null
    // check and need an object that has one.
    cSkinAnimComponent* skin() { return component->getSkinAnim(); }
    // Makes the animation current, from its start; at its end when asked.
    void playing(const char* name, bool atEnd = false)
    {
        // Restarting from time 0 gives each table case the same beginning, whatever the case
        // before it left playing.
        skin()->playAnimation(name, 0.0f, 0);
        if (atEnd) {
            // Five seconds is far more than the 0.75 of a range, so one resolve runs it out. The
            // delta stays at 5 afterwards, and a caller has to set its own before the next frame.
            timer.delta = 5.0f;
            skin()->resolve();
        }
    }
    std::string current()
    {
        const char* name = skin()->getCurrentAnimation(nullptr);
        // A std::string must not be built from a null pointer, so a missing animation gets a name
        // that matches no table entry.
        return name ? name : "none";
    }
    // One frame of the component, then the rest of the current animation.
    std::string stepAndFinish()
    {
        timer.delta = 0.1f;
        component->resolve();
        timer.delta = 5.0f;
        skin()->resolve();
        return current();
    }
    // Writes all five inputs on each call, because the block keeps its values between frames and a
    // key left over from an earlier case would change the next transition.
    void keys(float accelerate, float brake, float kneel, float distance, float height)
    {
        setFloat(environment, "keyAccelerate", accelerate);
        setFloat(environment, "keyBrake", brake);
        setFloat(environment, "keyKneel", kneel);
        setFloat(environment, "distanceToWall", distance);
        setFloat(environment, "wallHeight", height);
    }
    void turnCamera(float yaw)
    {
        // The yaw goes in as radians about y. Only the rotation is replaced; the position set in
        // the constructor stays.
        glm::vec4 rows[3];
        cTransform::rotationRows(glm::vec4(0.0f, yaw, 0.0f, 0.0f), rows);
        camera.getTransform()->setRotationMatrix(rows);
    }

    cObject character;
    cBone* root = nullptr;
    c3rdCamera camera;
    cRecordingCharacter physics;
    cVoskCharacterControlScriptResource resource;
    // Declared after the character, the camera, the physics double and the resource, and so
    // destroyed before them.
    std::unique_ptr<cCharacterControlScriptComponent> component;
    IScriptEnvironment* environment = nullptr;
};

TEST_F(CharacterControl, EachTransitionOfTheStateTableForItsInput)
{
    // A wall distance at which no case starts a jump or a climb. The nearer distances in the table
    // are the ones that do.
    constexpr float FAR = 20.0f;
    struct tCase {
        const char* from;
        bool fromAtEnd;
        float accelerate, brake, kneel, distance, height;
        // When now still names the starting animation and later another one, the change waits for
        // the running animation to end. Jump, climb and kneel cut in at once, as does idle-to-run
        // out of idle.
        const char* now;    // right after the component's frame
        const char* later;  // once the current animation has run out
        // Belongs to the state chosen in this frame, even while the old animation is still
        // playing: a jump at its end with accelerate held is still "jump", but its offset is
        // already the 0.1 of running and no longer 0.8.
        float stepOffset;
    };
    // The wall rows come in pairs around a limit. At distance 4.5 a wall 2.0 high is climbed and
    // one 2.5 high is not; with the kneel key and a wall 3.0 high, distance 3.5 kneels at once and
    // 5.0 only leads to idle.
    const tCase cases[] = {
        {"idle", false, 1, 0, 0, FAR, 0, "idle-to-run", "idle-to-run", 0.1f},
        {"idle-to-run", false, 1, 0, 0, FAR, 0, "idle-to-run", "run-start", 0.1f},
        {"run-start", false, 1, 0, 0, FAR, 0, "run-start", "move-forward", 0.1f},
        {"move-forward", false, 1, 0, 0, FAR, 0, "move-forward", "move-forward", 0.1f},
        {"jump", true, 1, 0, 0, FAR, 0, "jump", "move-forward", 0.1f},
        {"move-forward", false, 0, 1, 0, FAR, 0, "move-forward", "move-backward", 0.1f},
        {"move-forward", false, 0, 0, 0, 3.0f, 0.5f, "jump", "jump", 0.8f},
        {"idle", false, 0, 0, 1, 3.0f, 0.5f, "kneel", "kneel", 0.0f},  // no jump with the kneel key
        {"move-forward", false, 1, 0, 0, 4.5f, 2.0f, "climb", "climb", 2.1f},
        {"move-forward", false, 1, 0, 0, 4.5f, 2.5f, "move-forward", "move-forward", 0.1f},
        {"jump", false, 0, 0, 0, 3.0f, 0.5f, "jump", "jump", 0.8f},
        {"climb", false, 0, 0, 0, 4.5f, 2.0f, "climb", "climb", 2.1f},
        {"move-forward", false, 0, 0, 1, 5.0f, 3.0f, "move-forward", "idle", 0.1f},
        {"move-forward", false, 0, 0, 1, 3.5f, 3.0f, "kneel", "kneel", 0.0f},
        {"kneel", true, 0, 0, 0, FAR, 0, "on-kneel", "on-kneel", 0.0f},
        {"kneel", true, 1, 1, 1, FAR, 0, "on-kneel", "on-kneel", 0.0f},  // keys do not count while kneeling
        {"on-kneel", false, 0, 0, 0, FAR, 0, "on-kneel", "on-kneel", 0.0f},
        {"on-kneel", false, 1, 0, 0, FAR, 0, "on-kneel", "idle", 0.1f},
        {"move-forward", false, 0, 0, 0, FAR, 0, "move-forward", "idle", 0.1f},
    };
    for (const tCase& c : cases) {
        playing(c.from, c.fromAtEnd);
        keys(c.accelerate, c.brake, c.kneel, c.distance, c.height);
        // Needed in each round, since both the end of the last round and playing() at the end
        // leave the delta at 5, which would run the animation out before the first check.
        timer.delta = 0.1f;
        component->resolve();
        const std::string label = std::string(c.from) + (c.fromAtEnd ? " at its end" : "") +
                                  " A" + std::to_string(int(c.accelerate)) + " B" + std::to_string(int(c.brake)) +
                                  " K" + std::to_string(int(c.kneel)) + " D" + std::to_string(c.distance) +
                                  " H" + std::to_string(c.height);
        EXPECT_EQ(current(), c.now) << label;
        EXPECT_FLOAT_EQ(floatOf(environment, "stepOffset"), c.stepOffset) << label;
        timer.delta = 5.0f;
        // Only the skin advances here, not the component, so the animation that follows is the one
        // already queued in the frame above.
        skin()->resolve();
        EXPECT_EQ(current(), c.later) << label;
    }
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(CharacterControl, MovementFollowsTheCameraOnTheGroundAtTheAnimationsSpeed)
{
    playing("move-forward");
    keys(1, 0, 0, 20.0f, 0);
    turnCamera(0.5f);
    timer.delta = 0.1f;
    // The skin moves first, so the root has travelled 3 * 0.1 = 0.3 units when the component runs.
    // The expected movement is still 3, a speed per second that does not shrink with the frame
    // time.
    skin()->resolve();
    component->resolve();
    // Forward is the camera's third row, flattened: (sin 0.5, 0, cos 0.5) here, at 3 a second.
    EXPECT_NEAR(physics.movement.x, 3.0f * std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(physics.movement.z, 3.0f * std::cos(0.5f), 1e-3f);
    // Compared exactly, because a flattened direction has a y of zero and not merely a small one.
    EXPECT_EQ(physics.movement.y, 0.0f);
    EXPECT_EQ(physics.facing, glm::vec4(0.0f)) << "the facing is left alone";

    // Idle does not move, whatever the key.
    playing("idle");
    // Accelerate is up here: pressed in idle it would start idle-to-run at once, which has a speed
    // of 3.
    keys(0, 0, 0, 20.0f, 0);
    component->resolve();
    EXPECT_EQ(physics.movement, glm::vec4(0.0f));
}

TEST_F(CharacterControl, ACameraWithoutAGroundDirectionGivesNoMovementAndNoCameraGivesItsZ)
{
    // Looking straight down: the forward row has no ground part, and the character stands still
    // instead of taking a direction divided by zero.
    const glm::vec4 down[3] = {glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0)};
    // The third row is (0, -1, 0), so its x and z are both zero and so is their length. A NaN from
    // dividing by it would compare unequal to zero in the check below.
    camera.getTransform()->setRotationMatrix(down);
    playing("move-forward");
    keys(1, 0, 0, 20.0f, 0);
    timer.delta = 0.1f;
    skin()->resolve();
    component->resolve();
    EXPECT_EQ(physics.movement, glm::vec4(0.0f));

    // Before any camera is given the character runs along the world's z axis.
    cCharacterControlScriptComponent unseen;
    // A second component on the same character and physics double. The keys have to go into the
    // block it returned, not into the fixture's.
    IScriptEnvironment* block = unseen.setResource(&resource);
    unseen.setObject(&character);
    unseen.setPhysicsCharacterComponent(&physics);
    setFloat(block, "keyAccelerate", 1.0f);
    setFloat(block, "distanceToWall", 20.0f);
    unseen.resolve();
    EXPECT_EQ(physics.movement.x, 0.0f);
    // The double held a zero movement from the first half, so a positive z can only have come from
    // this component.
    EXPECT_GT(physics.movement.z, 0.0f);
    EXPECT_FALSE(std::isnan(physics.movement.z));
}

TEST_F(CharacterControl, AJumpKeepsItsDirectionWhenTheCameraTurns)
{
    playing("move-forward");
    // A wall 0.5 high at distance 3.0 triggers the jump without any key, as in the state table.
    keys(0, 0, 0, 3.0f, 0.5f);
    timer.delta = 0.1f;
    skin()->resolve();
    component->resolve();
    ASSERT_EQ(current(), "jump");
    const glm::vec4 direction = component->getJumpDirection();
    EXPECT_NEAR(direction.z, 1.0f, 1e-5f);
    // If the jump followed the camera, forward would now be about (0.997, 0, 0.071) and the
    // movement about 2.99 in x and 0.21 in z, instead of 0 and 3.
    turnCamera(1.5f);
    // The wall is far away again, so the 0.8 offset checked at the end comes from the jump in
    // progress and not from a new trigger.
    keys(0, 0, 0, 20.0f, 0);
    timer.delta = 0.1f;
    skin()->resolve();
    component->resolve();
    EXPECT_NEAR(physics.movement.z, 3.0f, 1e-3f) << "along the stored direction";
    EXPECT_NEAR(physics.movement.x, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(floatOf(environment, "stepOffset"), 0.8f);
}

TEST_F(CharacterControl, ASpeedCurveAbove100StopsTheMovement)
{
    // Replaces the fixture's z curve by one straight line of 200 units a second from 0 to 10
    // seconds, which covers the move-forward range.
    root->getKeys(2).clear();
    for (int k = 0; k <= 40; ++k)
        root->addKey(2, 0.25f * static_cast<float>(k), 200.0f * 0.25f * static_cast<float>(k));
    // The same name and range as the fixture gave row 3, registered again now that the keys below
    // it have changed.
    skin()->addAnimation("move-forward", 3.75f, 4.5f);
    playing("move-forward");
    keys(1, 0, 0, 20.0f, 0);
    timer.delta = 0.1f;
    skin()->resolve();
    component->resolve();
    EXPECT_EQ(physics.movement, glm::vec4(0.0f));
    EXPECT_TRUE(log.contains("DBG 200.000000"));
}

TEST_F(CharacterControl, TheSkinAnimationMayBeOnTheSecondOfTwoChildren)
{
    cObject holder;
    auto* tree = new cObjectTreeComponent;
    holder.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    cObject first;
    tree->addChild(&first);
    tree->addChild(&character);
    // The holder has no skin animation of its own, so a result here must have come from its
    // children.
    component->setObject(&holder);
    EXPECT_NE(component->getSkinAnim(), nullptr);
    // With one child left, setting the object again logs the assertion and drops the skin
    // animation, although the remaining child is the character that has one.
    tree->removeChild(&first);
    component->setObject(&holder);
    EXPECT_TRUE(log.contains("ASSERT otmp->getNChild() == 2"));
    EXPECT_EQ(component->getSkinAnim(), nullptr);
    tree->removeChild(&character);
    // Without a skin animation the component only reports itself valid.
    EXPECT_TRUE(component->resolve());
    // The holder is a local that ends with this test, while the component lives on in the fixture,
    // so the component is pointed back at the character.
    component->setObject(&character);
}

TEST_F(CharacterControl, TheScriptDeclaresTheBlockAndTheKeysAndMouseFillIt)
{
    EXPECT_FLOAT_EQ(floatOf(environment, "stepOffset"), 0.1f);
    EXPECT_EQ(floatOf(environment, "distanceToWall"), 0.0f);
    auto* script = static_cast<cVoskCharacterControlScript*>(resource.getScript());
    cVoskCharacterControlScriptInputComponent* input = script->getInputComponent();
    // Stops the test here on a different count, because the loop below indexes eight bindings.
    ASSERT_EQ(input->getNumKeys(), 8);
    const struct {
        uint16_t code;
        const char* name;
    } bindings[] = {{17, "keyAccelerate"}, {31, "keyBrake"}, {30, "keyTurnLeft"}, {32, "keyTurnRight"},
                    {240, nullptr},        {241, nullptr},   {57, "keyJump"},     {18, "keyKneel"}};
    for (uint16_t i = 0; i < 8; ++i) {
        EXPECT_EQ(input->getKeymapCode(i), bindings[i].code);
        if (!bindings[i].name)
            continue;
        // Takes the index of the binding, not the key code. Bindings 4 and 5 are skipped above,
        // since they are the mouse axes and have no press.
        input->handleKeyevent(i, IInput::EVENT_PRESS);
        EXPECT_EQ(floatOf(environment, bindings[i].name), 1.0f) << bindings[i].name;
        input->handleKeyevent(i, IInput::EVENT_RELEASE);
        EXPECT_EQ(floatOf(environment, bindings[i].name), 0.0f) << bindings[i].name;
    }

    // 200 pixels of mouse x turn the camera by 0.2; y tilts it; without a camera nothing moves.
    c3rdCamera turned;
    turned.setObject(&character);
    input->setCamera(&turned);
    input->setControlValue(4, 100.0f);
    // Control values are absolute positions and each turns the camera by the difference to the
    // last: 100 - 0 gives 0.1, then 300 - 100 gives 0.2.
    input->setControlValue(4, 300.0f);
    input->setControlValue(13, 50.0f);  // 13 is binding 5, the mouse y
    turned.resolve();
    float matrix[16];
    turned.getTransform()->getMatrix(matrix);
    // Elements 8 and 10 are the x and z of the third row. Tilting scales both alike, so their
    // angle is the yaw alone and the mouse y above does not disturb it.
    EXPECT_NEAR(std::atan2(matrix[8], matrix[10]), 0.3f, 1e-4f) << "0.1 from the first value, then 0.2";
    input->setCamera(nullptr);
    // Nothing is compared after this call; the test passes if it returns with no camera set.
    input->setControlValue(4, 900.0f);
}

TEST_F(CharacterControl, ThePointLightCirclesWithTheClock)
{
    cVoskPointLightAnimScript light;
    IScriptEnvironment* lightEnvironment = light.createEnvironment();
    // At 0.2 seconds the angle is 1, so the light turns by 5 radians a second on a circle of
    // radius 10 at height 5, here at about (8.41, -5.40, 5).
    timer.seconds = 0.2f;
    light.step(lightEnvironment);
    const auto* pos = static_cast<const float*>(lightEnvironment->getParameter("pos"));
    EXPECT_FLOAT_EQ(pos[0], 10.0f * std::sin(1.0f));
    EXPECT_FLOAT_EQ(pos[1], -10.0f * std::cos(1.0f));
    EXPECT_FLOAT_EQ(pos[2], 5.0f);
    light.deleteEnvironment(lightEnvironment);
}

} // namespace cCharacterControlScriptComponentTests
