#include "physicsTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

// The race's own calls, as the racing game makes them: the group set-up once at start, and per
// car the calls of the car builder and of the start-point placement.
namespace {

void setUpRaceGroups(IPhysics* physics)
{
    physics->setGroupParameters(7, 2, 4);
    physics->setGroupParameters(7, 3, 4);
    physics->setGroupParameters(2, 1, 2);
    physics->setGroupFlag(3, 5, 0);
    physics->setGroupFlag(9, 5, 0);
    physics->setGroupFlag(9, 9, 0);
    physics->setGroupFlag(9, 3, 0);
    physics->setGroupFlag(9, 2, 0);
    physics->setGroupFlag(9, 8, 0);
    physics->resetGroups(0, 0, 0);
    physics->setGroupPairResponse(0, 1, 1.0f, 1.0f);
    physics->setGroupPairResponse(0, 2, 1.0f, 1.0f);
    physics->setGroupPairResponse(0, 3, 0.0f, 1.0f);
    physics->setGroupPairResponse(1, 2, 0.0f, 1.0f);
    physics->setGroupPairResponse(1, 3, 0.0f, 1.0f);
    physics->setGroupPairResponse(2, 3, 0.0f, 1.0f);
}

class RacePhysics : public ::testing::Test {
protected:
    // Car n of the race, built as the car builder builds it (outside a LAN race), then put on
    // its start point raised by one unit.
    cPhysicsTestWorld::tTestCar& raceCar(int n, bool ai, const glm::vec3& startPoint)
    {
        world.cars.push_back(std::make_unique<cPhysicsTestWorld::tTestCar>());
        cPhysicsTestWorld::tTestCar& made = *world.cars.back();
        made.car = new cCarPhysicsComponent();
        made.chassis = world.object();
        made.chassis->setComponent(IObject::PHYSICS_COMPONENT_SLOT, made.car);
        for (uint8_t w = 0; w < 4; ++w) {
            made.wheels[w] = world.object();
            made.car->setWheel(w, made.wheels[w]);
        }
        ICarPhysicsComponent* car = made.car;
        car->setScriptComponent(&world.scripts, made.script.get());
        car->setPhysics(world.physics, ai ? 3 : 2);
        world.physics->addCar(car);
        car->setCollisionGroupMask(1u << (n + 1), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
        car->setCarKind(n == 0 ? 1 : 2);
        world.physics->getCarRegistry()->registerCar(n == 0 ? 7 : 3, car);
        car->setScalarSetting(1.8f);
        const float p[4] = {startPoint.x, startPoint.y + 1.0f, startPoint.z, 1.0f};
        car->setPose(p, cPhysicsTestWorld::IDENTITY);
        return made;
    }
    static glm::vec3 at(ICarPhysicsComponent* car)
    {
        float p[4];
        car->getPosition(p);
        return glm::vec3(p[0], p[1], p[2]);
    }
    static void push(cPhysicsTestWorld::tTestCar& car, float torque)
    {
        car.carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, torque, torque);
    }
    static bool touched(cPhysicsTestWorld::tTestCar& car, IObject* object)
    {
        cCarTestEnvironment& s = car.carStruct();
        auto** objects = *static_cast<IObject***>(s.getParameter("contactObjects"));
        for (int32_t i = 0; i < s.i("nContactObjets"); ++i)
            if (objects[i] == object)
                return true;
        return false;
    }
    static bool onItsWheels(cPhysicsTestWorld::tTestCar& car)
    {
        for (const char* name : {"wheelHaveContactFrontLeft", "wheelHaveContactFrontRight", "wheelHaveContactRearLeft",
                                 "wheelHaveContactRearRight"})
            if (car.carStruct().i(name) != 1)
                return false;
        return true;
    }
    IComponent* hitFromAbove(const glm::vec3& where, uint32_t mask)
    {
        glm::vec4 hit;
        IComponent* component = nullptr;
        if (!world.physics->raycast(glm::vec4(where.x, 30.0f, where.z, 1.0f), glm::vec4(0.0f, -60.0f, 0.0f, 0.0f), &hit,
                                    &component, mask))
            return nullptr;
        return component;
    }

    cPhysicsTestWorld world;
};

TEST_F(RacePhysics, TwoCarsStayOnTheTrackHitEachOtherAndTheBarrierAndTheRaysSeeThem)
{
    setUpRaceGroups(world.physics);
    world.body(world.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
    cPhysicsComponent* barrier = world.body(world.block(glm::vec3(40.0f, 0.0f, -20.0f), glm::vec3(41.0f, 2.0f, 20.0f)),
                                            false, 6, glm::vec3(0.0f));
    cPhysicsComponent* roof = world.body(world.block(glm::vec3(24.0f, 4.0f, -5.0f), glm::vec3(28.0f, 4.5f, 5.0f)), false,
                                         4, glm::vec3(0.0f));
    cPhysicsTestWorld::tTestCar& player = raceCar(0, false, glm::vec3(12.0f, 0.0f, 0.0f));
    cPhysicsTestWorld::tTestCar& opponent = raceCar(1, true, glm::vec3(0.0f, 0.0f, 0.0f));

    // Both settle on the track, on all four wheels, in their groups, with the kind apart.
    world.run(2.0f);
    for (auto* car : {&player, &opponent}) {
        EXPECT_NEAR(at(car->car).y, 0.35f, 0.2f);
        EXPECT_TRUE(onItsWheels(*car));
    }
    EXPECT_EQ(player.car->getMode(), 2);
    EXPECT_EQ(opponent.car->getMode(), 3);
    EXPECT_EQ(player.car->getCarKind(), 1);
    uint32_t words[4];
    opponent.car->getCollisionGroups(words);
    EXPECT_EQ(words[0], 4u);

    // The AI's and the camera's rays: 108 sees both cars, 100 the player's car only, 96 and 64
    // the barrier, 4 the player's car.
    EXPECT_EQ(hitFromAbove(at(opponent.car), 108), opponent.car);
    EXPECT_EQ(hitFromAbove(at(player.car), 108), player.car);
    EXPECT_EQ(hitFromAbove(at(player.car), 100), player.car);
    EXPECT_EQ(hitFromAbove(at(opponent.car), 100), nullptr);
    EXPECT_EQ(hitFromAbove(at(player.car), 4), player.car);
    EXPECT_EQ(hitFromAbove(glm::vec3(40.5f, 0.0f, 0.0f), 96), barrier);
    EXPECT_EQ(hitFromAbove(glm::vec3(40.5f, 0.0f, 0.0f), 64), barrier);
    EXPECT_EQ(hitFromAbove(at(opponent.car), 64), nullptr);
    // The roof test looks straight up with 16: a "_sound" roof answers, the open sky does not.
    IComponent* above = nullptr;
    EXPECT_TRUE(world.physics->raycast(glm::vec4(26.0f, 1.0f, 0.0f, 1.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f) * 20.0f,
                                       nullptr, &above, 16));
    EXPECT_EQ(above, roof);
    EXPECT_FALSE(world.physics->raycast(glm::vec4(at(player.car), 1.0f), glm::vec4(0.0f, 20.0f, 0.0f, 0.0f), nullptr,
                                        nullptr, 16));

    // The opponent runs into the player's car from behind and shoves it on.
    push(opponent, 1500.0f);
    world.run(3.0f);
    EXPECT_TRUE(touched(opponent, player.chassis));
    EXPECT_TRUE(touched(player, opponent.chassis));
    EXPECT_GT(at(player.car).x, 13.0f);

    // Both end against the barrier, not through it, still on the track.
    push(player, 1500.0f);
    world.run(6.0f);
    EXPECT_TRUE(touched(player, barrier->getObject()));
    for (auto* car : {&player, &opponent}) {
        EXPECT_LT(at(car->car).x, 40.0f);
        EXPECT_GT(at(car->car).y, 0.0f);
        EXPECT_LT(at(car->car).y, 1.5f);
    }
}

TEST_F(RacePhysics, AnAiRayFromTheCarsOwnFlankSeesTheCarAheadNotItself)
{
    setUpRaceGroups(world.physics);
    world.body(world.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
    cPhysicsTestWorld::tTestCar& player = raceCar(0, false, glm::vec3(20.0f, 0.0f, 0.0f));
    cPhysicsTestWorld::tTestCar& opponent = raceCar(1, true, glm::vec3(0.0f, 0.0f, 0.0f));
    world.run(1.0f);
    // The plus and minus rays start 0.8 to either side of the car's centre, inside its body.
    for (float side : {0.8f, -0.8f}) {
        const glm::vec3 from = at(opponent.car) + glm::vec3(0.0f, 0.3f, side);
        glm::vec4 hit;
        IComponent* component = nullptr;
        ASSERT_TRUE(world.physics->raycast(glm::vec4(from, 1.0f), glm::vec4(100.0f, 0.0f, 0.0f, 0.0f), &hit, &component,
                                           108));
        EXPECT_EQ(component, player.car);
        EXPECT_NEAR(hit.x, at(player.car).x - 2.1f, 0.3f);
    }
}

// A car just reset is switched to mode 9 and drives through the others, still on the track;
// mode 3 makes it solid again.
TEST_F(RacePhysics, ACarInModeNineDrivesThroughTheOtherCarOnTheTrack)
{
    setUpRaceGroups(world.physics);
    world.body(world.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
    cPhysicsTestWorld::tTestCar& player = raceCar(0, false, glm::vec3(10.0f, 0.0f, 0.0f));
    cPhysicsTestWorld::tTestCar& opponent = raceCar(1, true, glm::vec3(0.0f, 0.0f, 0.0f));
    world.run(1.0f);
    opponent.car->setMode(9);
    push(opponent, 1500.0f);
    world.run(4.0f);
    EXPECT_GT(at(opponent.car).x, 20.0f);
    EXPECT_NEAR(at(player.car).x, 10.0f, 0.05f);
    EXPECT_TRUE(onItsWheels(opponent));
    // Back in its group, pushed the other way, it stops at the player's car.
    opponent.car->setMode(3);
    push(opponent, 0.0f);
    const float p[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    opponent.car->setPose(p, cPhysicsTestWorld::IDENTITY);
    world.run(1.0f);
    push(opponent, 1500.0f);
    world.run(3.0f);
    EXPECT_GT(at(player.car).x, 10.5f);
    EXPECT_LT(at(opponent.car).x, at(player.car).x);
}

// An environment as the race registers it with 128: the object and time arrays of its struct.
class cTouchEnvironment {
public:
    explicit cTouchEnvironment(uint32_t room)
    {
        for (const char* name : {"collidedObjectArray", "objectCollisionTimeArray", "objectPathModifyTimeArray"}) {
            environment.add(name, sizeof(tScriptArray));
            auto* array = static_cast<tScriptArray*>(environment.getParameter(name));
            buffers.emplace_back(room * sizeof(void*), 0xEE);
            *array = {buffers.back().data(), 0, room, name[0] == 'c' ? uint32_t(sizeof(void*)) : uint32_t(sizeof(float))};
        }
    }
    tScriptArray& array(const char* name) { return *static_cast<tScriptArray*>(environment.getParameter(name)); }
    IObject* object(uint32_t i) { return static_cast<IObject**>(array("collidedObjectArray").data)[i]; }

    cCarTestEnvironment environment;
    std::vector<std::vector<uint8_t>> buffers;
};

TEST_F(RacePhysics, ThePlayersTouchesOfDynamicObjectsReachTheRaceOnceEach)
{
    setUpRaceGroups(world.physics);
    world.body(world.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
    cTouchEnvironment loop(8), full(1), deaf(8);
    world.physics->registerEnvironment(&loop.environment, 128);
    world.physics->registerEnvironment(&full.environment, 128);
    world.physics->registerEnvironment(&deaf.environment, 0);
    cPhysicsTestWorld::tTestCar& player = raceCar(0, false, glm::vec3(0.0f, 0.0f, 0.0f));
    cPhysicsTestWorld::tTestCar& opponent = raceCar(1, true, glm::vec3(0.0f, 0.0f, 20.0f));
    cPhysicsComponent* first = world.dynamicBox(glm::vec3(0.3f), glm::vec3(8.0f, 0.3f, 0.0f));
    cPhysicsComponent* second = world.dynamicBox(glm::vec3(0.3f), glm::vec3(14.0f, 0.3f, -0.7f));
    cPhysicsComponent* opponentsBox = world.dynamicBox(glm::vec3(0.3f), glm::vec3(8.0f, 0.3f, 20.0f));
    world.run(1.0f);
    push(player, 1200.0f);
    push(opponent, 1200.0f);
    world.run(4.0f);

    ASSERT_EQ(loop.array("collidedObjectArray").nElem, 2u);
    EXPECT_EQ(loop.object(0), first->getObject());
    EXPECT_EQ(loop.object(1), second->getObject());
    EXPECT_EQ(loop.array("objectCollisionTimeArray").nElem, 2u);
    EXPECT_EQ(loop.array("objectPathModifyTimeArray").nElem, 2u);
    EXPECT_EQ(static_cast<float*>(loop.array("objectPathModifyTimeArray").data)[1], 0.0f);
    // A full array takes no more; an environment registered without 128 hears nothing.
    EXPECT_EQ(full.array("collidedObjectArray").nElem, 1u);
    EXPECT_EQ(deaf.array("collidedObjectArray").nElem, 0u);
    // The opponent pushed its box too, but only the player's touches count.
    EXPECT_GT(cPhysicsTestWorld::positionOf(opponentsBox->getObject()).x, 9.0f);
    for (uint32_t i = 0; i < loop.array("collidedObjectArray").nElem; ++i)
        EXPECT_NE(loop.object(i), opponentsBox->getObject());
    world.physics->unregisterEnvironment(&loop.environment);
    world.physics->unregisterEnvironment(&full.environment);
    world.physics->unregisterEnvironment(&deaf.environment);
}

// The race's dynamic-object script has no per-object parameter: it runs once every step (its
// pushes count in steps), through the script system, until the hook is cleared.
TEST_F(RacePhysics, TheRacesDynamicObjectScriptRunsOnceEveryStep)
{
    world.kernel.instance(ClassID::SCRIPT_SYSTEM) = &world.scripts;
    cCarTestScriptComponent dynamicObjects;
    world.physics->setDynamicObjectEnvironment(dynamicObjects.getEnvironment());
    world.physics->setDynamicObjectComponent(&dynamicObjects);
    world.run(1.0f);
    EXPECT_EQ(world.scripts.executed, 50);
    world.physics->setDynamicObjectComponent(nullptr);
    world.physics->setDynamicObjectEnvironment(nullptr);
    world.run(1.0f);
    EXPECT_EQ(world.scripts.executed, 50);
    world.kernel.instance(ClassID::SCRIPT_SYSTEM) = nullptr;
}

TEST_F(RacePhysics, LanCarsStartAsThisMachinesPlayerOrAsACarDrivenFromElsewhere)
{
    world.body(world.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
    // In a LAN race the builder gives no kind and registers every car with 3.
    auto lanCar = [this](int n, const glm::vec3& at) -> cPhysicsTestWorld::tTestCar& {
        cPhysicsTestWorld::tTestCar& made = raceCar(n, false, at);
        made.car->setCarKind(0);
        world.physics->getCarRegistry()->registerCar(3, made.car);
        return made;
    };
    cPhysicsTestWorld::tTestCar& local = lanCar(0, glm::vec3(0.0f, 0.0f, 0.0f));
    cPhysicsTestWorld::tTestCar& remote = lanCar(1, glm::vec3(0.0f, 0.0f, 10.0f));
    local.car->startLanCar(1);
    remote.car->startLanCar(0);
    EXPECT_EQ(local.car->getCarKind(), 1);
    EXPECT_EQ(remote.car->getCarKind(), 3);
    EXPECT_EQ(world.physics->getRegistry().getFlags(local.car), 7u);
    EXPECT_EQ(world.physics->getRegistry().getFlags(remote.car), 2u);
    EXPECT_EQ(local.car->getMode(), 2);
    EXPECT_EQ(remote.car->getMode(), 2);

    // Only the local car runs its script and drives; the remote one rolls where the network
    // puts it, with its speed.
    world.scripts.executed = 0;
    push(local, 1200.0f);
    push(remote, 1200.0f);
    world.run(1.0f);
    EXPECT_EQ(world.scripts.executed, 50);
    EXPECT_GT(at(local.car).x, 1.0f);
    EXPECT_NEAR(at(remote.car).x, 0.0f, 0.05f);
    const float velocity[3] = {8.0f, 0.0f, 0.0f};
    remote.car->setLinearVelocity(velocity);
    world.run(0.5f);
    EXPECT_GT(at(remote.car).x, 3.0f);
}

} // namespace
