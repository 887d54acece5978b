#include "physics/cPhysics.h"
#include "physics/cPhysicsMaterial.h"

#include "physicsTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

class PhysicsWorld : public ::testing::Test {
protected:
    cPhysicsTestWorld world;
};

TEST_F(PhysicsWorld, ABoxDroppedOnTheGroundComesToRestOnIt)
{
    world.body(world.grid(20.0f, 4), false, 1, glm::vec3(0.0f));
    cPhysicsComponent* box = world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 5.0f, 0.0f));
    box->setExtraSetting(3);

    // A free fall of 4.5 units takes just under a second; two seconds leave it settled.
    world.run(2.0f);

    const glm::vec3 at = cPhysicsTestWorld::positionOf(box->getObject());
    EXPECT_NEAR(at.y, 0.5f, 0.03f);
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    EXPECT_NEAR(at.z, 0.0f, 0.01f);
    EXPECT_LT(box->getBody()->getLinearVelocity().length(), 0.05f);
}

// The contact pools are small; more touching pairs than they hold still collide.
TEST_F(PhysicsWorld, MoreContactsThanThePoolsHoldStillKeepTheBodiesUp)
{
    world.body(world.grid(80.0f, 4), false, 1, glm::vec3(0.0f));
    constexpr int SIDE = 24;
    static_assert(SIDE * SIDE > cPhysics::CONTACT_POOL_SIZE);
    std::vector<cPhysicsComponent*> boxes;
    for (int i = 0; i < SIDE; ++i)
        for (int k = 0; k < SIDE; ++k)
            boxes.push_back(world.dynamicBox(glm::vec3(0.5f), glm::vec3(3.0f * (i - SIDE / 2) + 1.5f, 0.6f,
                                                                        3.0f * (k - SIDE / 2) + 1.5f)));

    world.run(0.5f);

    EXPECT_GT(world.physics->getWorld()->getDispatcher()->getNumManifolds(), cPhysics::CONTACT_POOL_SIZE);
    // On the ground, none through it.
    int resting = 0;
    for (cPhysicsComponent* box : boxes)
        resting += std::fabs(cPhysicsTestWorld::positionOf(box->getObject()).y - 0.5f) < 0.1f;
    EXPECT_EQ(resting, SIDE * SIDE);
}

// Columns of boxes set up as a level sets them up: each body enters the world at the origin
// and is then placed. After the next step the broadphase holds only pairs whose boxes meet,
// in the order the bodies were made.
TEST_F(PhysicsWorld, PairsOfManyNewBodiesFollowTheOrderTheBodiesWereMade)
{
    world.body(world.grid(200.0f, 8), false, 1, glm::vec3(0.0f));
    for (int i = 0; i < 300; ++i)
        world.dynamicBox(glm::vec3(0.5f), glm::vec3(2.5f * static_cast<float>(i / 10 % 6), 0.5f + 1.01f * static_cast<float>(i % 10),
                                                    2.5f * static_cast<float>(i / 60)));
    world.run(0.02f);

    // Nine in each column of ten and each column's lowest on the ground, none with a body that
    // stood at the origin for a while.
    btBroadphasePairArray& pairs = world.physics->getWorld()->getPairCache()->getOverlappingPairArray();
    ASSERT_EQ(pairs.size(), 300);
    std::pair<int, int> before(0, 0);
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphaseProxy* a = pairs[i].m_pProxy0;
        const btBroadphaseProxy* b = pairs[i].m_pProxy1;
        EXPECT_TRUE(TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax)) << "pair " << i;
        const std::pair<int, int> ids(std::min(a->m_uniqueId, b->m_uniqueId), std::max(a->m_uniqueId, b->m_uniqueId));
        EXPECT_LT(before, ids) << "pair " << i;
        before = ids;
    }
}

// Putting the pairs in order keeps each pair's contacts: a resting stack keeps its manifolds
// (and the bodies stay at rest) when many bodies arrive elsewhere.
TEST_F(PhysicsWorld, ManyNewBodiesLeaveTheContactsOfOthersInPlace)
{
    world.body(world.grid(200.0f, 8), false, 1, glm::vec3(0.0f));
    std::vector<cPhysicsComponent*> stack;
    for (int i = 0; i < 5; ++i)
        stack.push_back(world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 0.5f + 1.01f * static_cast<float>(i), 0.0f)));
    world.run(1.0f);
    btDispatcher* dispatcher = world.physics->getWorld()->getDispatcher();
    std::vector<btPersistentManifold*> manifolds;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
        manifolds.push_back(dispatcher->getManifoldByIndexInternal(m));
    ASSERT_EQ(manifolds.size(), 5u);

    for (int i = 0; i < 200; ++i)
        world.dynamicBox(glm::vec3(0.5f), glm::vec3(20.0f + 2.5f * static_cast<float>(i % 20), 0.5f, 20.0f + 2.5f * static_cast<float>(i / 20)));
    world.run(0.02f);

    for (btPersistentManifold* manifold : manifolds) {
        bool still = false;
        for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
            still |= dispatcher->getManifoldByIndexInternal(m) == manifold;
        EXPECT_TRUE(still);
        EXPECT_GT(manifold->getNumContacts(), 0);
    }
    for (cPhysicsComponent* box : stack)
        EXPECT_LT(box->getBody()->getLinearVelocity().length(), 0.05f);
}

// Bodies made one after another lie side by side, however often each was rebuilt while its
// component was set up; a body rebuilt later takes a freed place, and a deleted component's
// place serves the next body.
TEST_F(PhysicsWorld, BodiesMadeInARowLieSideBySide)
{
    std::vector<cPhysicsComponent*> boxes;
    for (int i = 0; i < 300; ++i)
        boxes.push_back(world.dynamicBox(glm::vec3(0.5f), glm::vec3(2.0f * static_cast<float>(i), 0.5f, 0.0f)));
    auto address = [](cPhysicsComponent* box) { return reinterpret_cast<uintptr_t>(box->getBody()); };
    // Their broadphase proxies too.
    auto proxy = [](cPhysicsComponent* box) { return reinterpret_cast<uintptr_t>(box->getBody()->getBroadphaseHandle()); };
    auto expectInARow = [&boxes](auto addressOf, size_t size) {
        const uintptr_t stride = addressOf(boxes[1]) - addressOf(boxes[0]);
        EXPECT_GE(stride, size);
        EXPECT_LT(stride, size + 16);
        int inARow = 0;
        for (size_t i = 1; i < boxes.size(); ++i)
            inARow += addressOf(boxes[i]) - addressOf(boxes[i - 1]) == stride;
        // One step between two blocks of places at most.
        EXPECT_GE(inARow, static_cast<int>(boxes.size()) - 2);
    };
    expectInARow(address, sizeof(btRigidBody));
    expectInARow(proxy, sizeof(btDbvtProxy));

    const uintptr_t freed = address(boxes[7]);
    const uintptr_t freedProxy = proxy(boxes[7]);
    boxes[7]->setMass(2.0f);
    boxes[7]->setDynamic(0);
    const uintptr_t rebuilt = address(boxes[7]);
    EXPECT_EQ(rebuilt, freed);
    EXPECT_EQ(proxy(boxes[7]), freedProxy);
    world.physics->unregisterComponent(boxes[7]);
    cPhysicsComponent* next = world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 5.0f, 9.0f));
    EXPECT_EQ(address(next), freed);
    EXPECT_EQ(proxy(next), freedProxy);
    world.run(0.2f);
    EXPECT_LT(cPhysicsTestWorld::positionOf(next->getObject()).y, 5.0f);
}

// The walks keep the order the bodies came in whatever leaves or comes back, through the
// closing of the holes; a second registration adds nothing, a second removal does nothing, and a
// world's body moved to another world leaves the first one's walks.
TEST_F(PhysicsWorld, BodiesKeepTheirRegistrationOrderAsOthersComeAndGo)
{
    std::vector<cPhysicsComponent*> boxes;
    for (int i = 0; i < 40; ++i)
        boxes.push_back(world.dynamicBox(glm::vec3(0.5f), glm::vec3(2.0f * static_cast<float>(i), 3.0f, 0.0f)));
    std::vector<cPhysicsComponent*> expected = boxes;
    auto leave = [&](cPhysicsComponent* box) {
        world.physics->unregisterComponent(box);
        expected.erase(std::find(expected.begin(), expected.end(), box));
        EXPECT_EQ(box->getBody(), nullptr);
    };
    // Every third, then most of the rest: the second round closes the holes more than once.
    for (size_t i = 0; i < boxes.size(); i += 3)
        leave(boxes[i]);
    EXPECT_EQ(world.physics->registeredBodies(), expected);
    world.physics->registerComponent(boxes[3]);
    expected.push_back(boxes[3]);
    world.physics->registerComponent(boxes[4]);
    world.physics->unregisterComponent(boxes[0]);
    EXPECT_EQ(world.physics->registeredBodies(), expected);
    for (size_t i = 1; i < 30; i += 3)
        leave(boxes[i]);
    EXPECT_EQ(world.physics->registeredBodies(), expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(expected[i]->getBody(), nullptr) << i;

    cPhysics other;
    other.registerComponent(boxes[5]);
    expected.erase(std::find(expected.begin(), expected.end(), boxes[5]));
    EXPECT_EQ(world.physics->registeredBodies(), expected);
    EXPECT_EQ(other.registeredBodies(), std::vector<cPhysicsComponent*>{boxes[5]});
    other.unregisterComponent(boxes[5]);

    // What is left still falls, and only it moves.
    world.run(0.5f);
    for (cPhysicsComponent* box : expected) {
        EXPECT_GT(cPhysicsTestWorld::positionOf(box->getObject()).y, 0.0f);
        EXPECT_LT(cPhysicsTestWorld::positionOf(box->getObject()).y, 3.0f);
    }
    // Never written back: the object is where it was made.
    EXPECT_EQ(cPhysicsTestWorld::positionOf(boxes[0]->getObject()).y, 0.0f);
}

// The write-back follows bodies that change kind or leave: a static body made dynamic moves its
// object from then on, one made static or taken away moves its object no more.
TEST_F(PhysicsWorld, OnlyTheBodiesDynamicNowMoveTheirObjects)
{
    auto height = [](cPhysicsComponent* body) { return cPhysicsTestWorld::positionOf(body->getObject()).y; };
    cPhysicsComponent* madeDynamic = world.body(world.block(glm::vec3(-0.5f), glm::vec3(0.5f)), false, 7,
                                                glm::vec3(0.0f, 5.0f, 0.0f));
    cPhysicsComponent* madeStatic = world.dynamicBox(glm::vec3(0.5f), glm::vec3(3.0f, 5.0f, 0.0f));
    cPhysicsComponent* taken = world.dynamicBox(glm::vec3(0.5f), glm::vec3(6.0f, 5.0f, 0.0f));
    // A falling body's object is written where it fell to: under 5, above 4 after 0.2 s.
    world.run(0.2f);
    EXPECT_EQ(height(madeDynamic), 0.0f);
    EXPECT_GT(height(madeStatic), 4.0f);
    EXPECT_LT(height(madeStatic), 5.0f);

    madeDynamic->setDynamic(1);
    madeStatic->setDynamic(0);
    const float heldAt = height(madeStatic);
    world.run(0.2f);
    EXPECT_GT(height(madeDynamic), 4.0f);
    EXPECT_LT(height(madeDynamic), 5.0f);
    EXPECT_EQ(height(madeStatic), heldAt);

    const float movedTo = height(madeDynamic);
    delete taken->getObject()->removeComponent(IObject::PHYSICS_COMPONENT_SLOT);
    world.run(0.2f);
    EXPECT_LT(height(madeDynamic), movedTo);
}

// Boxes of one size and scale share one shape; another size or scale has its own, and a shape
// outlives the box it was made for while others still use it.
TEST_F(PhysicsWorld, BoxesOfOneSizeShareTheirShape)
{
    cPhysicsComponent* first = world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 0.5f, 0.0f));
    cPhysicsComponent* same = world.dynamicBox(glm::vec3(0.5f), glm::vec3(3.0f, 0.5f, 0.0f));
    cPhysicsComponent* larger = world.dynamicBox(glm::vec3(0.5f, 1.0f, 0.5f), glm::vec3(6.0f, 1.0f, 0.0f));
    cPhysicsComponent* scaled = world.dynamicBox(glm::vec3(0.5f), glm::vec3(9.0f, 1.0f, 0.0f));
    const float doubled[12] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0};
    scaled->setRotation(doubled);
    auto shapeOf = [](cPhysicsComponent* box) { return box->getBody()->getCollisionShape(); };
    EXPECT_EQ(shapeOf(first), shapeOf(same));
    EXPECT_NE(shapeOf(first), shapeOf(larger));
    EXPECT_NE(shapeOf(first), shapeOf(scaled));
    EXPECT_FLOAT_EQ(shapeOf(scaled)->getLocalScaling().x(), 2.0f);
    EXPECT_FLOAT_EQ(shapeOf(first)->getLocalScaling().x(), 1.0f);

    world.physics->unregisterComponent(first);
    world.body(world.grid(40.0f, 4), false, 1, glm::vec3(0.0f));
    world.run(0.5f);
    EXPECT_NEAR(cPhysicsTestWorld::positionOf(same->getObject()).y, 0.5f, 0.05f);
}

TEST_F(PhysicsWorld, AForceAtALocalPointPushesAndTurnsTheBody)
{
    struct tCase {
        glm::vec4 point;
        float expectedTurn;  // sign of the turn about y: (point x force).y
    };
    const tCase cases[] = {{glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), -1.0f}, {glm::vec4(-1.0f, 0.0f, 0.0f, 0.0f), 1.0f}};
    for (const tCase& c : cases) {
        cPhysicsTestWorld fresh;
        fresh.physics->getWorld()->setGravity(btVector3(0.0f, 0.0f, 0.0f));
        cPhysicsComponent* box = fresh.dynamicBox(glm::vec3(1.0f, 0.5f, 0.5f), glm::vec3(0.0f, 3.0f, 0.0f));
        box->addForceAtLocalPos(glm::vec4(0.0f, 0.0f, 50.0f, 0.0f), c.point);
        fresh.run(0.5f);

        const btVector3 spin = box->getBody()->getAngularVelocity();
        EXPECT_EQ(spin.y() > 0.0f ? 1.0f : -1.0f, c.expectedTurn) << c.point.x;
        EXPECT_NEAR(spin.x(), 0.0f, 1e-4f);
        EXPECT_GT(box->getBody()->getLinearVelocity().z(), 0.0f);
        // The object turned with the body: its x axis now leans towards -z or +z.
        float m[16];
        box->getObject()->getTransform()->getMatrix(m);
        EXPECT_EQ(m[2] < 0.0f ? 1.0f : -1.0f, c.expectedTurn) << "x axis z " << m[2];
    }
}

TEST_F(PhysicsWorld, ARayHitsTheNearestBodyOfTheMaskedGroupsOnly)
{
    world.physics->getWorld()->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    IPhysicsComponent* near = world.dynamicBox(glm::vec3(0.5f), glm::vec3(5.0f, 0.0f, 0.0f), 7);
    IPhysicsComponent* middle = world.dynamicBox(glm::vec3(0.5f), glm::vec3(10.0f, 0.0f, 0.0f), 4);
    IPhysicsComponent* far = world.body(world.block(glm::vec3(-0.5f), glm::vec3(0.5f)), false, 6,
                                        glm::vec3(15.0f, 0.0f, 0.0f));
    struct tCase {
        uint32_t mask;
        IComponent* expected;
        float hitX;
    };
    const tCase cases[] = {
        {(1u << 7) | (1u << 4) | (1u << 6), near, 4.5f},
        {(1u << 4) | (1u << 6), middle, 9.5f},
        {1u << 6, far, 14.5f},
        {1u << 5, nullptr, 0.0f},
    };
    for (const tCase& c : cases) {
        glm::vec4 hit(0.0f);
        IComponent* component = nullptr;
        const bool found = world.physics->raycast(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), glm::vec4(20.0f, 0.0f, 0.0f, 0.0f),
                                                  &hit, &component, c.mask);
        EXPECT_EQ(found, c.expected != nullptr) << c.mask;
        EXPECT_EQ(component, c.expected) << c.mask;
        if (found) {
            EXPECT_NEAR(hit.x, c.hitX, 0.02f) << c.mask;
        }
    }
    // Too short a ray reaches nothing; no hit object asked for is fine.
    EXPECT_FALSE(world.physics->raycast(glm::vec4(0.0f), glm::vec4(4.0f, 0.0f, 0.0f, 0.0f), nullptr, nullptr, ~0u));
}

TEST_F(PhysicsWorld, FramesRunWholeFixedStepsAndCapALongFrame)
{
    struct tCase {
        float delta;
        int frames;
        uint64_t steps;
    };
    const tCase cases[] = {
        {0.01f, 4, 2},    // two frames make one step
        {0.05f, 2, 5},    // 0.1 s: five steps, leftovers carried over
        {1.0f, 1, 5},     // a stall runs the cap and drops the rest
        {1.0f, 2, 10},
    };
    for (const tCase& c : cases) {
        cPhysicsTestWorld fresh;
        fresh.timer.delta = c.delta;
        for (int f = 0; f < c.frames; ++f)
            fresh.physics->resolve();
        EXPECT_EQ(fresh.physics->getStepCount(), c.steps) << c.delta << " x " << c.frames;
    }
}

TEST_F(PhysicsWorld, PausedOrReplayingWorldsStandStill)
{
    cPhysicsComponent* box = world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 5.0f, 0.0f));
    world.timer.delta = 0.1f;
    world.physics->setPaused(true);
    world.physics->resolve();
    world.physics->setPaused(false);
    world.physics->setReplay(true);
    world.physics->resolve();
    EXPECT_EQ(world.physics->getStepCount(), 0u);
    world.physics->setReplay(false);
    world.physics->resolve();
    EXPECT_EQ(world.physics->getStepCount(), 5u);
    EXPECT_LT(cPhysicsTestWorld::positionOf(box->getObject()).y, 5.0f);

    // A reset puts the body back where it was placed, at rest.
    world.physics->reset();
    world.run(0.02f);
    EXPECT_NEAR(box->getBody()->getCenterOfMassPosition().y(), 5.0f, 0.01f);
}

// The friction of the first contact point between the body and another, -1 with none.
float contactFriction(cPhysicsTestWorld& w, cPhysicsComponent* body)
{
    btDispatcher* dispatcher = w.physics->getWorld()->getDispatcher();
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        if ((manifold->getBody0() == body->getBody() || manifold->getBody1() == body->getBody()) &&
            manifold->getNumContacts() > 0)
            return manifold->getContactPoint(0).m_combinedFriction;
    }
    return -1.0f;
}

// A contact takes the material and group its bodies have when it is found, whatever changed
// after they joined the world, and whoever made the material.
TEST_F(PhysicsWorld, ContactsTakeTheMaterialAndGroupTheBodiesHaveNow)
{
    cPhysicsMaterial foreign("foreign");
    foreign.setDynamicFriction(0.3f);
    foreign.setFrictionCombineMode(IPhysicsMaterial::COMBINE_MIN);
    struct tCase {
        const char* what;
        std::function<void(cPhysicsTestWorld&, cPhysicsComponent*)> change;
        float friction;
    };
    const tCase cases[] = {
        {"defaults: the average", [](cPhysicsTestWorld&, cPhysicsComponent*) {}, 0.5f},
        {"material given in the world",
         [](cPhysicsTestWorld& w, cPhysicsComponent* box) { box->setMaterial(w.physics->getMaterial("grip")); },
         0.9f},
        {"material's friction changed after it was given",
         [](cPhysicsTestWorld& w, cPhysicsComponent* box) {
             box->setMaterial(w.physics->getMaterial("grip"));
             w.physics->getMaterial("grip")->setDynamicFriction(0.7f);
         },
         0.7f},
        {"group changed to one with a pair response",
         [](cPhysicsTestWorld&, cPhysicsComponent* box) { box->setMode(8); }, 0.25f},
        {"pair response set after the contact was made",
         [](cPhysicsTestWorld& w, cPhysicsComponent*) { w.physics->setGroupPairResponse(1, 7, 0.4f, -1.0f); }, 0.2f},
        {"material of no world", [&foreign](cPhysicsTestWorld&, cPhysicsComponent* box) { box->setMaterial(&foreign); },
         0.3f},
    };
    for (const tCase& c : cases) {
        cPhysicsTestWorld w;
        IPhysicsMaterial* grip = w.physics->getMaterial("grip");
        grip->setDynamicFriction(0.9f);
        grip->setFrictionCombineMode(IPhysicsMaterial::COMBINE_MAX);
        w.physics->setGroupPairResponse(1, 8, 0.5f, -1.0f);
        w.body(w.grid(20.0f, 2), false, 1, glm::vec3(0.0f));
        cPhysicsComponent* box = w.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 0.5f, 0.0f));
        w.run(0.2f);
        ASSERT_NEAR(contactFriction(w, box), 0.5f, 1e-6f) << c.what;
        c.change(w, box);
        w.run(0.1f);
        EXPECT_NEAR(contactFriction(w, box), c.friction, 1e-6f) << c.what;
    }
}

TEST_F(PhysicsWorld, MaterialsAndPairResponsesSetTheBounce)
{
    IPhysicsMaterial* rubber = world.physics->getMaterial("rubber");
    EXPECT_EQ(world.physics->getMaterial("rubber"), rubber);
    EXPECT_FALSE(rubber->isConfigured());
    rubber->setRestitution(0.9f);
    rubber->setRestitutionCombineMode(IPhysicsMaterial::COMBINE_MAX);
    EXPECT_TRUE(rubber->isConfigured());

    auto highestAfterBounce = [](cPhysicsTestWorld& w, IPhysicsMaterial* material) {
        w.body(w.grid(20.0f, 2), false, 1, glm::vec3(0.0f));
        cPhysicsComponent* ball = w.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 3.0f, 0.0f));
        ball->setMaterial(material);
        w.run(0.9f);  // just past the first touch at about 0.64 s
        float highest = 0.0f;
        for (int i = 0; i < 50; ++i) {
            w.physics->step();
            highest = std::max(highest, ball->getBody()->getCenterOfMassPosition().y());
        }
        return highest;
    };
    EXPECT_GT(highestAfterBounce(world, rubber), 2.0f);
    cPhysicsTestWorld dull;
    EXPECT_LT(highestAfterBounce(dull, nullptr), 0.6f);
    cPhysicsTestWorld paired;
    paired.physics->setGroupPairResponse(7, 1, -1.0f, 0.0f);
    EXPECT_LT(highestAfterBounce(paired, paired.physics->getMaterial("rubber")), 0.6f);
}

} // namespace
