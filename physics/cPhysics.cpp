#include "physics/cPhysics.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "physics/cCarPhysicsComponent.h"
#include "physics/cCharacterPhysicsComponent.h"
#include "physics/cPhysicsComponent.h"
#include "physics/cPhysicsMaterial.h"
#include "physics/physicsConvert.h"
#include "platform/crash/platformCrash.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

uint32_t groupBit(int32_t group)
{
    return group > 0 && group < cPhysics::NUM_GROUPS ? 1u << group : 0u;
}

// The world whose step is running: contacts are made only there, and the callback below is
// the whole process's.
thread_local const cPhysics* steppingWorld = nullptr;

// Every contact point of our bodies passes here at every step that finds it: it takes the
// materials' combined values, or the pair response of the two groups.
bool contactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                  const btCollisionObjectWrapper* second, int, int)
{
    const btCollisionObject* objectA = first->getCollisionObject();
    const btCollisionObject* objectB = second->getCollisionObject();
    const int keyA = objectA->getUserIndex(), keyB = objectB->getUserIndex();
    if (steppingWorld && keyA != cPhysics::NO_CONTACT_KEY && keyB != cPhysics::NO_CONTACT_KEY) {
        steppingWorld->combineKeys(keyA, keyB, point.m_combinedFriction, point.m_combinedRestitution);
        return true;
    }
    const auto* a = static_cast<const tBodyInfo*>(objectA->getUserPointer());
    const auto* b = static_cast<const tBodyInfo*>(objectB->getUserPointer());
    cPhysics* physics = a ? a->physics : nullptr;
    if (!a || !b || !physics)
        return false;
    float friction = point.m_combinedFriction;
    float restitution = point.m_combinedRestitution;
    physics->combineContact(a, b, friction, restitution);
    point.m_combinedFriction = friction;
    point.m_combinedRestitution = restitution;
    return true;
}

// The broadphase's proxies (what every pair of touching bodies points at, read for each pair
// at every step) from a store of its own: from the heap they lay wherever a level's loading
// left a hole, and the step's walks over the pairs waited on memory at each one. Otherwise as
// Bullet's own.
class cStoredProxyBroadphase : public btDbvtBroadphase {
public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int, void* userPointer,
                                   int filterGroup, int filterMask, btDispatcher*) override
    {
        btDbvtProxy* proxy = proxies.make(aabbMin, aabbMax, userPointer, filterGroup, filterMask);
        const btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
        proxy->stage = m_stageCurrent;
        proxy->m_uniqueId = ++m_gid;
        proxy->leaf = m_sets[DYNAMIC_SET].insert(volume, proxy);
        // First in its stage's list.
        proxy->links[0] = nullptr;
        proxy->links[1] = m_stageRoots[m_stageCurrent];
        if (proxy->links[1])
            proxy->links[1]->links[0] = proxy;
        m_stageRoots[m_stageCurrent] = proxy;
        if (!m_deferedcollide) {
            tNewPairs pairs(this, proxy);
            m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, volume, pairs);
            m_sets[FIXED_SET].collideTV(m_sets[FIXED_SET].m_root, volume, pairs);
        }
        return proxy;
    }

    void destroyProxy(btBroadphaseProxy* any, btDispatcher* dispatcher) override
    {
        auto* proxy = static_cast<btDbvtProxy*>(any);
        m_sets[proxy->stage == STAGECOUNT ? FIXED_SET : DYNAMIC_SET].remove(proxy->leaf);
        if (proxy->links[0])
            proxy->links[0]->links[1] = proxy->links[1];
        else
            m_stageRoots[proxy->stage] = proxy->links[1];
        if (proxy->links[1])
            proxy->links[1]->links[0] = proxy->links[0];
        m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
        proxies.free(proxy);
        m_needcleanup = true;
    }

private:
    // The pairs of a new proxy with the leaves its box meets.
    struct tNewPairs : btDbvt::ICollide {
        tNewPairs(btDbvtBroadphase* broadphase, btDbvtProxy* proxy) : broadphase(broadphase), proxy(proxy) {}
        void Process(const btDbvtNode* leaf) override
        {
            if (leaf == proxy->leaf)
                return;
            broadphase->m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(leaf->data), proxy);
            ++broadphase->m_newpairs;
        }
        btDbvtBroadphase* broadphase;
        btDbvtProxy* proxy;
    };

    cSlotStore<btDbvtProxy, 256> proxies;
};

} // namespace

void cCarRegistry::registerCar(uint32_t flags, ICarPhysicsComponent* car)
{
    if (!car)
        return;
    forget(car);
    cars.push_back({car, flags});
    physics->addCar(car);
}

uint32_t cCarRegistry::getFlags(ICarPhysicsComponent* car) const
{
    for (const auto& [known, flags] : cars)
        if (known == car)
            return flags;
    return ADDED;
}

void cCarRegistry::forget(ICarPhysicsComponent* car)
{
    cars.erase(std::remove_if(cars.begin(), cars.end(), [car](const auto& entry) { return entry.first == car; }),
               cars.end());
}

void tBodyDeleter::operator()(btRigidBody* body) const
{
    if (physics)
        physics->bodyStore.free(body);
    else
        delete body;
}

tBodyPtr cPhysics::makeBody(const btRigidBody::btRigidBodyConstructionInfo& construction)
{
    return tBodyPtr(bodyStore.make(construction), tBodyDeleter{this});
}

std::shared_ptr<btCollisionShape> cPhysics::sharedBox(const btVector3& half, const btVector3& scale)
{
    const std::array<float, 6> key = {half.x(), half.y(), half.z(), scale.x(), scale.y(), scale.z()};
    auto found = boxShapes.find(key);
    if (found != boxShapes.end())
        if (std::shared_ptr<btCollisionShape> shared = found->second.lock())
            return shared;
    if (boxShapes.size() >= sweepBoxShapesAt) {
        std::erase_if(boxShapes, [](const auto& entry) { return entry.second.expired(); });
        sweepBoxShapesAt = 2 * boxShapes.size() + 16;
    }
    auto made = std::make_shared<btBoxShape>(half);
    made->setLocalScaling(scale);
    boxShapes[key] = made;
    return made;
}

cPhysics* physicsWorld()
{
    return kernelSingleton<cPhysics>(ClassID::PHYSICS);
}

cPhysics::cPhysics()
{
    // Bullet is not written to run with the exceptions the crash report unmasks: every method of
    // this library that reaches it holds a masked scope.
    const platform::cMaskedFloatScope masked;
    classId = ClassID::PHYSICS;
    // Bullet writes its pools of contact manifolds and collision algorithms whole when the world
    // is made (4,096 of each by default: 4.4 MB, before the first frame). The scenes here keep far
    // fewer contacts; past the pools each comes from the heap.
    btDefaultCollisionConstructionInfo construction;
    construction.m_defaultMaxPersistentManifoldPoolSize = CONTACT_POOL_SIZE;
    construction.m_defaultMaxCollisionAlgorithmPoolSize = CONTACT_POOL_SIZE;
    configuration = std::make_unique<btDefaultCollisionConfiguration>(construction);
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<cStoredProxyBroadphase>();
    ghostPairCallback = std::make_unique<btGhostPairCallback>();
    broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairCallback.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
    gContactAddedCallback = contactAdded;
    defaultMaterial = std::make_unique<cPhysicsMaterial>("default");
    keyedMaterials.push_back(defaultMaterial.get());
    resetAllGroups();
}

cPhysics::~cPhysics()
{
    const platform::cMaskedFloatScope masked;
    // Components that outlive the world leave it now and stay without one.
    for (cCarPhysicsComponent* car : cars)
        car->detach();
    for (cCharacterPhysicsComponent* character : characters)
        character->detach();
    for (cPhysicsComponent* body : bodies)
        if (body) {
            body->setListing(nullptr, 0);
            body->detach();
        }
}

void cPhysics::insert(cDependencyGraph* graph, int word)
{
    (void)word;
    if (graph && gKernel)
        if (auto* root = dynamic_cast<IDependencyNode*>(gKernel->instance(ClassID::TIMER)))
            graph->queueLink(root, this, 1, 0);
}

void cPhysics::remove(cDependencyGraph* graph)
{
    if (graph && gKernel)
        if (auto* root = dynamic_cast<IDependencyNode*>(gKernel->instance(ClassID::TIMER)))
            graph->removeLink(root, this);
}

bool cPhysics::resolve()
{
    valid = 1;
    if (!timer || paused || replaying) {
        leftOver = 0.0f;
        return true;
    }
    leftOver += timer->getDeltaSeconds();
    int steps = 0;
    while (leftOver >= TIME_STEP && steps < MAX_STEPS_PER_FRAME) {
        step();
        leftOver -= TIME_STEP;
        ++steps;
    }
    if (steps == MAX_STEPS_PER_FRAME && leftOver >= TIME_STEP)
        leftOver = 0.0f;
    return true;
}

void cPhysics::step()
{
    for (cCarPhysicsComponent* car : cars)
        car->beforeStep(TIME_STEP);
    for (cCharacterPhysicsComponent* character : characters)
        character->beforeStep(TIME_STEP);
    // A zero sub-step count makes Bullet take exactly this step, with no clock of its own.
    // Bullet runs with the floating-point exceptions masked, as every library does.
    {
        const platform::cMaskedFloatScope masked;
        reorderPairsAfterManyNewBodies();
        steppingWorld = this;
        world->stepSimulation(TIME_STEP, 0);
        steppingWorld = nullptr;
    }
    ++stepCount;
    handCarsTheirManifolds();
    writeBackAll();
    touchedDynamicObjects.clear();
    playerTouchedDynamicObjects.clear();
    for (cCarPhysicsComponent* car : cars)
        car->afterStep(TIME_STEP);
    for (cCharacterPhysicsComponent* character : characters)
        character->writeBack();
    tellDynamicTouches();
    runDynamicObjectScript();
    tellEnvironments();
}

// Every pose goes to an object of its own, far from the last one in memory: the components,
// bodies, objects and transforms ahead are asked for while this one is written, or the walk
// waits on memory at every body.
void cPhysics::writeBackAll()
{
    if (moversStale) {
        movers.clear();
        for (cPhysicsComponent* body : bodies)
            if (body && body->isDynamic())
                movers.push_back(body);
        moversStale = false;
    }
    constexpr size_t MEMBERS_AHEAD = 16, BODY_AHEAD = 10, TRANSFORM_AHEAD = 5;
    const size_t count = movers.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + MEMBERS_AHEAD < count)
            movers[i + MEMBERS_AHEAD]->prefetchMembers();
        if (i + BODY_AHEAD < count)
            movers[i + BODY_AHEAD]->prefetchBodyAndObject();
        if (i + TRANSFORM_AHEAD < count)
            movers[i + TRANSFORM_AHEAD]->prefetchTransform();
        movers[i]->writeBack();
    }
}

// A body enters the world where it was made (the origin, before anything places it) and then
// moves to its place: its pairs with the bodies at the origin go stale, and removing a pair
// moves the last one into its slot. After a level's worth of new bodies the pairs lie in no
// order, and every step's walks over pairs and contacts reach the bodies at random instead
// of one after the other in memory (a step of 3,000 boxes took a fifth longer). So after
// many new bodies the stale pairs go and the others are put back in the order the bodies
// were made, each keeping its collision algorithm and so its contacts.
void cPhysics::reorderPairsAfterManyNewBodies()
{
    constexpr int FEWEST_NEW_BODIES = 64;
    const int newBodies = broadphase->m_gid - orderedAtBodyCount;
    if (newBodies < FEWEST_NEW_BODIES || newBodies < world->getNumCollisionObjects() / 4)
        return;
    orderedAtBodyCount = broadphase->m_gid;
    btOverlappingPairCache* cache = broadphase->getOverlappingPairCache();
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    struct tKept {
        btBroadphaseProxy* first;
        btBroadphaseProxy* second;
        btCollisionAlgorithm* algorithm;
    };
    std::vector<tKept> kept;
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> stale;
    kept.reserve(static_cast<size_t>(pairs.size()));
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphasePair& pair = pairs[i];
        // The broadphase's own test: a pair stays while the two leaves' boxes meet.
        const auto* first = static_cast<const btDbvtProxy*>(pair.m_pProxy0);
        const auto* second = static_cast<const btDbvtProxy*>(pair.m_pProxy1);
        if (Intersect(first->leaf->volume, second->leaf->volume))
            kept.push_back({pair.m_pProxy0, pair.m_pProxy1, pair.m_algorithm});
        else
            stale.emplace_back(pair.m_pProxy0, pair.m_pProxy1);
    }
    for (const auto& [first, second] : stale)
        cache->removeOverlappingPair(first, second, dispatcher.get());
    // Without the dispatcher the pair's algorithm is left as it is: it goes back on the pair. A
    // ghost (a character's) passes the removal on to its own pairs, whose algorithms would be
    // lost: its pairs start afresh.
    const auto isGhost = [](const btBroadphaseProxy* proxy) {
        return btGhostObject::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    };
    for (tKept& pair : kept) {
        if (isGhost(pair.first) || isGhost(pair.second)) {
            cache->removeOverlappingPair(pair.first, pair.second, dispatcher.get());
            pair.algorithm = nullptr;
        } else {
            cache->removeOverlappingPair(pair.first, pair.second, nullptr);
        }
    }
    const auto uids = [](const tKept& pair) {
        const int a = pair.first->m_uniqueId, b = pair.second->m_uniqueId;
        return std::make_pair(std::min(a, b), std::max(a, b));
    };
    std::sort(kept.begin(), kept.end(), [&uids](const tKept& a, const tKept& b) { return uids(a) < uids(b); });
    for (const tKept& pair : kept) {
        if (btBroadphasePair* added = cache->addOverlappingPair(pair.first, pair.second)) {
            added->m_algorithm = pair.algorithm;
        } else if (pair.algorithm) {
            pair.algorithm->~btCollisionAlgorithm();
            dispatcher->freeCollisionAlgorithm(pair.algorithm);
        }
    }
}

// One walk over the manifolds for all cars: each car walking all of them grew with the square of
// the number of cars. Each car's list keeps the dispatcher's order.
void cPhysics::handCarsTheirManifolds()
{
    if (cars.empty())
        return;
    for (cCarPhysicsComponent* car : cars)
        car->clearManifolds();
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        for (const btCollisionObject* body : {manifold->getBody0(), manifold->getBody1()}) {
            const auto* info = static_cast<const tBodyInfo*>(body->getUserPointer());
            if (info && info->car && info->physics == this)
                info->car->noteManifold(manifold);
        }
    }
}

void cPhysics::registerComponent(IComponent* component)
{
    if (auto* body = dynamic_cast<cPhysicsComponent*>(component)) {
        if (body->getListingWorld() != this) {
            // A body walks with one world only.
            if (cPhysics* other = body->getListingWorld())
                other->unlistBody(body);
            body->setListing(this, bodies.size());
            bodies.push_back(body);
        }
        body->attach(this);
    } else if (auto* car = dynamic_cast<cCarPhysicsComponent*>(component)) {
        addCar(car);
    } else if (auto* character = dynamic_cast<cCharacterPhysicsComponent*>(component)) {
        if (std::find(characters.begin(), characters.end(), character) == characters.end())
            characters.push_back(character);
        character->attach(this);
    } else if (component) {
        LOG_WRN(PHYSICS, "A component of class %d is no body of this world: not registered.",
                static_cast<int>(component->classId));
    }
}

void cPhysics::unregisterComponent(IComponent* component)
{
    if (auto* body = dynamic_cast<cPhysicsComponent*>(component)) {
        if (body->getListingWorld() == this) {
            unlistBody(body);
            body->detach();
        }
    } else if (auto* car = dynamic_cast<cCarPhysicsComponent*>(component)) {
        removeCar(car);
    } else if (auto* character = dynamic_cast<cCharacterPhysicsComponent*>(component)) {
        auto found = std::find(characters.begin(), characters.end(), character);
        if (found != characters.end()) {
            characters.erase(found);
            character->detach();
        }
    }
}

void cPhysics::unlistBody(cPhysicsComponent* body)
{
    bodies[body->getListPosition()] = nullptr;
    body->setListing(nullptr, 0);
    moversStale = true;
    if (++bodyHoles * 2 > bodies.size())
        closeBodyHoles();
}

void cPhysics::closeBodyHoles()
{
    size_t kept = 0;
    for (cPhysicsComponent* body : bodies)
        if (body) {
            body->setListing(this, kept);
            bodies[kept++] = body;
        }
    bodies.resize(kept);
    bodyHoles = 0;
}

std::vector<cPhysicsComponent*> cPhysics::registeredBodies() const
{
    std::vector<cPhysicsComponent*> listed;
    listed.reserve(bodies.size() - bodyHoles);
    for (cPhysicsComponent* body : bodies)
        if (body)
            listed.push_back(body);
    return listed;
}

IPhysicsMaterial* cPhysics::getMaterial(const char* name)
{
    auto& material = materials[name ? name : ""];
    if (!material) {
        material = std::make_unique<cPhysicsMaterial>(name);
        keyedMaterials.push_back(material.get());
    }
    return material.get();
}

void cPhysics::setPaused(bool value)
{
    paused = value;
    leftOver = 0.0f;
}

void cPhysics::reset()
{
    leftOver = 0.0f;
    for (cPhysicsComponent* body : bodies)
        if (body)
            body->restart();
    for (cCarPhysicsComponent* car : cars)
        car->reset();
    for (cCharacterPhysicsComponent* character : characters)
        character->restart();
}

void cPhysics::refresh()
{
    refilterAll();
}

bool cPhysics::raycast(const glm::vec4& origin, const glm::vec4& direction, glm::vec4* hitPoint,
                       IComponent** hitComponent, uint32_t groupMask)
{
    if (hitComponent)
        *hitComponent = nullptr;
    const btVector3 from = toBullet(origin);
    const btVector3 to = from + toBullet(direction);
    if (from == to)
        return false;
    // The ray looks only at the bodies' groups, not at what they collide with.
    struct tCallback : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0;
        }
    } callback(from, to);
    callback.m_collisionFilterMask = static_cast<int>(groupMask);
    {
        const platform::cMaskedFloatScope masked;
        world->rayTest(from, to, callback);
    }
    if (!callback.hasHit())
        return false;
    if (hitPoint)
        *hitPoint = toEngine(callback.m_hitPointWorld, 1.0f);
    if (hitComponent)
        if (const auto* info = static_cast<const tBodyInfo*>(callback.m_collisionObject->getUserPointer()))
            *hitComponent = info->component;
    return true;
}

void cPhysics::addCar(ICarPhysicsComponent* car)
{
    auto* ours = dynamic_cast<cCarPhysicsComponent*>(car);
    if (!ours)
        return;
    if (std::find(cars.begin(), cars.end(), ours) == cars.end())
        cars.push_back(ours);
    ours->attach(this);
}

void cPhysics::removeCar(ICarPhysicsComponent* car)
{
    auto* ours = dynamic_cast<cCarPhysicsComponent*>(car);
    auto found = std::find(cars.begin(), cars.end(), ours);
    carRegistry.forget(car);
    if (found == cars.end())
        return;
    cars.erase(found);
    ours->detach();
}

void cPhysics::setGroupFlag(int32_t groupA, int32_t groupB, uint32_t flag)
{
    if (groupA < 0 || groupA >= NUM_GROUPS || groupB < 0 || groupB >= NUM_GROUPS)
        return;
    setPairBit(groupA, groupB, flag != 0);
    refilterAll();
}

void cPhysics::setGroupParameters(int32_t group, float linearDamping, float angularDamping)
{
    if (group < 0 || group >= NUM_GROUPS)
        return;
    // Rates: no upper bound, only no negative (or NaN) one.
    groupLinearDamping[group] = linearDamping > 0.0f ? linearDamping : 0.0f;
    groupAngularDamping[group] = angularDamping > 0.0f ? angularDamping : 0.0f;
    for (cPhysicsComponent* body : bodies)
        if (body)
            body->applyDamping();
}

void cPhysics::setGroupPairResponse(int32_t groupA, int32_t groupB, float friction, float restitution)
{
    if (groupA < 0 || groupA >= NUM_GROUPS || groupB < 0 || groupB >= NUM_GROUPS)
        return;
    pairResponses[groupA][groupB] = pairResponses[groupB][groupA] = {true, friction, restitution};
}

void cPhysics::resetGroups(int32_t first, int32_t last, uint32_t what)
{
    if (what == 0)
        what = RESET_PAIR_SWITCHES | RESET_DAMPING | RESET_PAIR_RESPONSES;
    first = std::max(first, 0);
    last = std::min(last, NUM_GROUPS - 1);
    for (int32_t group = first; group <= last; ++group) {
        if (what & RESET_PAIR_SWITCHES)
            for (int32_t other = 0; other < NUM_GROUPS; ++other) {
                // Group 9 stays apart from the cars: that is what the group is.
                const bool apart = (group == GROUP_NO_CARS && (other == GROUP_PLAYER_CAR || other == GROUP_CAR)) ||
                                   (other == GROUP_NO_CARS && (group == GROUP_PLAYER_CAR || group == GROUP_CAR));
                setPairBit(group, other, !apart);
            }
        if (what & RESET_DAMPING) {
            groupLinearDamping[group] = 0.0f;
            groupAngularDamping[group] = 0.0f;
        }
        if (what & RESET_PAIR_RESPONSES)
            for (int32_t other = 0; other < NUM_GROUPS; ++other)
                pairResponses[group][other] = pairResponses[other][group] = tPairResponse{};
    }
    if (what & RESET_PAIR_SWITCHES)
        refilterAll();
    if (what & RESET_DAMPING)
        for (cPhysicsComponent* body : bodies)
            if (body)
                body->applyDamping();
}

void cPhysics::resetAllGroups()
{
    resetGroups(0, NUM_GROUPS - 1, 0);
}

void cPhysics::setPairBit(int32_t groupA, int32_t groupB, bool collide)
{
    if (collide) {
        pairCollides[groupA] |= 1u << groupB;
        pairCollides[groupB] |= 1u << groupA;
    } else {
        pairCollides[groupA] &= ~(1u << groupB);
        pairCollides[groupB] &= ~(1u << groupA);
    }
}

void cPhysics::refilterAll()
{
    for (cPhysicsComponent* body : bodies)
        if (body)
            body->refilter();
    for (cCarPhysicsComponent* car : cars)
        car->refilter();
    for (cCharacterPhysicsComponent* character : characters)
        character->refilter();
}

void cPhysics::registerEnvironment(IScriptEnvironment* environment, uint32_t flags)
{
    if (!environment)
        return;
    unregisterEnvironment(environment);
    environments.push_back({environment, flags});
}

void cPhysics::unregisterEnvironment(IScriptEnvironment* environment)
{
    environments.erase(std::remove_if(environments.begin(), environments.end(),
                                      [environment](const auto& entry) { return entry.first == environment; }),
                       environments.end());
}

void cPhysics::filterOf(int32_t group, int& filterGroup, int& filterMask) const
{
    const bool known = group > 0 && group < NUM_GROUPS;
    // Group 0 is never in the mask: bodies there are out of the world.
    filterGroup = static_cast<int>(groupBit(group));
    filterMask = known ? static_cast<int>(pairCollides[group] & ~1u) : 0;
}

void cPhysics::dampingOf(int32_t group, float& linear, float& angular) const
{
    const bool known = group >= 0 && group < NUM_GROUPS;
    linear = known ? groupLinearDamping[group] : 0.0f;
    angular = known ? groupAngularDamping[group] : 0.0f;
}

float cPhysics::bulletDamping(float ratePerSecond)
{
    // Bullet keeps (1 - d) ^ seconds of a speed; e^(-rate x seconds) asks d = 1 - e^(-rate).
    return ratePerSecond > 0.0f ? 1.0f - std::exp(-ratePerSecond) : 0.0f;
}

void cPhysics::noteDynamicContact(IObject* object, bool byPlayer)
{
    if (!object)
        return;
    if (std::find(touchedDynamicObjects.begin(), touchedDynamicObjects.end(), object) == touchedDynamicObjects.end())
        touchedDynamicObjects.push_back(object);
    if (byPlayer && std::find(playerTouchedDynamicObjects.begin(), playerTouchedDynamicObjects.end(), object) ==
                        playerTouchedDynamicObjects.end())
        playerTouchedDynamicObjects.push_back(object);
}

void cPhysics::combineContact(const tBodyInfo* a, const tBodyInfo* b, float& friction, float& restitution) const
{
    combineMaterials(a->material ? a->material : defaultMaterial.get(), a->group,
                     b->material ? b->material : defaultMaterial.get(), b->group, friction, restitution);
}

void cPhysics::combineKeys(int keyA, int keyB, float& friction, float& restitution) const
{
    combineMaterials(keyedMaterials[static_cast<size_t>(keyA / NUM_GROUPS)], keyA % NUM_GROUPS,
                     keyedMaterials[static_cast<size_t>(keyB / NUM_GROUPS)], keyB % NUM_GROUPS, friction,
                     restitution);
}

void cPhysics::keyContacts(btCollisionObject& object, const tBodyInfo& info) const
{
    const cPhysicsMaterial* material = info.material ? info.material : defaultMaterial.get();
    const auto found = std::find(keyedMaterials.begin(), keyedMaterials.end(), material);
    const bool keyed = found != keyedMaterials.end() && info.group >= 0 && info.group < NUM_GROUPS;
    object.setUserIndex(keyed ? static_cast<int>(found - keyedMaterials.begin()) * NUM_GROUPS + info.group
                              : NO_CONTACT_KEY);
}

void cPhysics::combineMaterials(const cPhysicsMaterial* ma, int32_t groupA, const cPhysicsMaterial* mb,
                                int32_t groupB, float& friction, float& restitution) const
{
    friction = cPhysicsMaterial::combine(ma->getFriction(), ma->getFrictionCombineMode(), mb->getFriction(),
                                         mb->getFrictionCombineMode());
    restitution = cPhysicsMaterial::combine(ma->getRestitution(), ma->getRestitutionCombineMode(),
                                            mb->getRestitution(), mb->getRestitutionCombineMode());
    if (groupA < 0 || groupA >= NUM_GROUPS || groupB < 0 || groupB >= NUM_GROUPS)
        return;
    const tPairResponse& response = pairResponses[groupA][groupB];
    if (response.set) {
        if (response.friction >= 0.0f)
            friction *= response.friction;
        if (response.restitution >= 0.0f)
            restitution *= response.restitution;
    }
}

void cPhysics::tellDynamicTouches()
{
    if (playerTouchedDynamicObjects.empty())
        return;
    // The clock the world steps by: the race compares these times with it.
    IKernelTimer* clock = timer ? timer : kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float now = clock ? clock->getSeconds() : 0.0f;
    auto arrayOf = [](IScriptEnvironment* environment, const char* name) -> tScriptArray* {
        if (!environment->hasParameter(name) || environment->getParameterSize(name) < sizeof(tScriptArray))
            return nullptr;
        auto* array = static_cast<tScriptArray*>(environment->getParameter(name));
        return array->data && array->nElem <= array->nAllocatedElem ? array : nullptr;
    };
    for (const auto& [environment, flags] : environments) {
        if (!(flags & HEARS_DYNAMIC_TOUCHES))
            continue;
        tScriptArray* objects = arrayOf(environment, "collidedObjectArray");
        if (!objects || objects->elemSize < sizeof(IObject*))
            continue;
        tScriptArray* times = arrayOf(environment, "objectCollisionTimeArray");
        tScriptArray* pathTimes = arrayOf(environment, "objectPathModifyTimeArray");
        auto** held = static_cast<IObject**>(objects->data);
        for (IObject* object : playerTouchedDynamicObjects) {
            if (std::find(held, held + objects->nElem, object) != held + objects->nElem)
                continue;
            if (objects->nElem >= objects->nAllocatedElem)
                break;
            const uint32_t at = objects->nElem++;
            std::memcpy(static_cast<char*>(objects->data) + static_cast<size_t>(at) * objects->elemSize, &object,
                        sizeof(object));
            // The parallel arrays follow the object array's count.
            for (auto [array, value] : {std::pair{times, now}, std::pair{pathTimes, 0.0f}})
                if (array && array->elemSize >= sizeof(float) && at < array->nAllocatedElem) {
                    std::memcpy(static_cast<char*>(array->data) + static_cast<size_t>(at) * array->elemSize, &value,
                                sizeof(value));
                    array->nElem = at + 1;
                }
        }
    }
}

void cPhysics::runDynamicObjectScript()
{
    if (!dynamicObjectComponent || !dynamicObjectEnvironment)
        return;
    auto* scripts = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (!scripts)
        return;
    if (!dynamicObjectEnvironment->hasParameter("dynamicObject")) {
        scripts->execute(dynamicObjectComponent);
        return;
    }
    if (touchedDynamicObjects.empty())
        return;
    auto** slot = static_cast<IObject**>(dynamicObjectEnvironment->getParameter("dynamicObject"));
    for (IObject* object : touchedDynamicObjects) {
        *slot = object;
        scripts->execute(dynamicObjectComponent);
    }
    *slot = nullptr;
}

void cPhysics::tellEnvironments()
{
    if (environments.empty())
        return;
    const int32_t contacts = static_cast<int32_t>(dispatcher->getNumManifolds());
    for (const auto& [environment, flags] : environments) {
        (void)flags;
        if (environment->hasParameter("physicsContacts") &&
            environment->getParameterSize("physicsContacts") >= sizeof(int32_t))
            *static_cast<int32_t*>(environment->getParameter("physicsContacts")) = contacts;
    }
}
