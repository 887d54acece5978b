// Step time of the physics world: 100, 1,000 and 3,000 dynamic boxes piled in columns of ten on
// a static mesh ground (beside the same boxes in a bare Bullet world, the reference for what our
// layer adds: separately, and both in one run stepping in turn), and 8, 16 and 32 cars driving
// on a 10,082-triangle track mesh. One iteration is one 0.02 s step (of each world, in turn).
//
// A column of ten boxes stands for about eight seconds: the solver's small errors tip it a
// little more each step until it falls, and where each column falls is chaos, so two worlds end
// in piles of their own (and a short run at 3,000 boxes sees standing columns where a long one at
// 100 sees piles). Every 3 s of steps the boxes go back to their places and settle again,
// untimed, so that every count in both worlds measures standing columns.

#include "physics/physicsTestWorld.h"
#include "physics/physicsConvert.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int LAYERS = 10;
constexpr float HALF = 0.5f;
// Steps a car drives, or the boxes stand, before they are put back at their start: 3 s.
constexpr int DRIVE_STEPS = 150;
// Steps the boxes settle from their places before they are measured: 1 s.
constexpr int SETTLE_STEPS = 50;

// Columns of ten boxes on a square grid, 2.5 apart.
glm::vec3 boxPlace(int i, int boxes)
{
    const int columns = boxes / LAYERS;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(columns))));
    const int column = i / LAYERS;
    return glm::vec3(static_cast<float>(column % side) * 2.5f, HALF + 1.01f * static_cast<float>(i % LAYERS),
                     static_cast<float>(column / side) * 2.5f);
}

void boxCounts(benchmark::internal::Benchmark* bench)
{
    bench->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
}

// The engine's boxes: components of objects in a physics world.
struct tEngineBoxes {
    explicit tEngineBoxes(int boxes)
    {
        world.body(world.grid(200.0f, 32), false, 1, glm::vec3(0.0f));
        for (int i = 0; i < boxes; ++i) {
            // Never asleep: every box costs its full share each step.
            bodies.push_back(world.dynamicBox(glm::vec3(HALF), boxPlace(i, boxes)));
            bodies.back()->setExtraSetting(4);
        }
        settle();
    }
    void step() { world.physics->step(); }
    // Back to their places, still, and settled on each other.
    void backToStart()
    {
        const int boxes = static_cast<int>(bodies.size());
        for (int i = 0; i < boxes; ++i)
            cPhysicsTestWorld::place(bodies[i], boxPlace(i, boxes));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < SETTLE_STEPS; ++i)
            step();
    }

    cPhysicsTestWorld world;
    std::vector<cPhysicsComponent*> bodies;
};

// The reference: the same boxes and ground straight on Bullet, without components or objects.
struct tBareBoxes {
    explicit tBareBoxes(int boxes)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration),
          boxShape(btVector3(HALF, HALF, HALF))
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        cPhysicsTestWorld builder;
        readTriangles(builder.grid(200.0f, 32), positions, indices);
        mesh = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                            3 * sizeof(int), static_cast<int>(positions.size() / 3),
                                                            positions.data(), 3 * sizeof(float));
        groundShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        ground = std::make_unique<btRigidBody>(0.0f, nullptr, groundShape.get());
        // The engine's contacts take the average of the two materials' frictions, 0.5 for the
        // default material; Bullet's take their product: this friction gives them 0.5 too.
        ground->setFriction(SAME_FRICTION);
        world.addRigidBody(ground.get());
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < boxes; ++i) {
            btRigidBody::btRigidBodyConstructionInfo construction(1.0f, nullptr, &boxShape, inertia);
            const glm::vec3 at = boxPlace(i, boxes);
            construction.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
            construction.m_friction = SAME_FRICTION;
            bodies.push_back(std::make_unique<btRigidBody>(construction));
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
        settle();
    }
    ~tBareBoxes()
    {
        for (auto& box : bodies)
            world.removeRigidBody(box.get());
        world.removeRigidBody(ground.get());
    }
    void step() { world.stepSimulation(cPhysics::TIME_STEP, 0); }
    void backToStart()
    {
        const int boxes = static_cast<int>(bodies.size());
        for (int i = 0; i < boxes; ++i) {
            btRigidBody& body = *bodies[i];
            const glm::vec3 at = boxPlace(i, boxes);
            body.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(at.x, at.y, at.z)));
            body.setInterpolationWorldTransform(body.getWorldTransform());
            body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body.clearForces();
            world.updateSingleAabb(&body);
        }
        settle();
    }
    void settle()
    {
        for (int i = 0; i < SETTLE_STEPS; ++i)
            step();
    }

    static inline const btScalar SAME_FRICTION = std::sqrt(btScalar(0.5));

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<float> positions;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    std::unique_ptr<btRigidBody> ground;
    btBoxShape boxShape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// Every 3 s of steps the worlds' boxes go back to their places and settle, untimed.
template <class... tWorlds> void keepStanding(benchmark::State& state, int& steps, tWorlds&... worlds)
{
    if (++steps % DRIVE_STEPS != 0)
        return;
    state.PauseTiming();
    (worlds.backToStart(), ...);
    state.ResumeTiming();
}

template <class tBoxes> void stepBoxes(benchmark::State& state)
{
    const int boxes = static_cast<int>(state.range(0));
    tBoxes world(boxes);
    int steps = 0;
    for (auto _ : state) {
        keepStanding(state, steps, world);
        world.step();
    }
    state.counters["bodies"] = boxes;
}

void BM_BoxesOnAMesh(benchmark::State& state)
{
    stepBoxes<tEngineBoxes>(state);
}
BENCHMARK(BM_BoxesOnAMesh)->Apply(boxCounts);

void BM_BoxesOnAMeshBareBullet(benchmark::State& state)
{
    stepBoxes<tBareBoxes>(state);
}
BENCHMARK(BM_BoxesOnAMeshBareBullet)->Apply(boxCounts);

// Contact points in a world's manifolds now: two worlds that simulate the same scene keep
// about as many.
int contactPoints(btDynamicsWorld* world)
{
    btDispatcher* dispatcher = world->getDispatcher();
    int points = 0;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
        points += dispatcher->getManifoldByIndexInternal(m)->getNumContacts();
    return points;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Both worlds in one run, stepping in turn, each step timed in this thread's CPU time: on a
// machine whose load comes and goes, the ratio of the two holds where separate runs spread.
void BM_BoxesBesideBareBullet(benchmark::State& state)
{
    const int boxes = static_cast<int>(state.range(0));
    tEngineBoxes engine(boxes);
    tBareBoxes bare(boxes);
    double engineSeconds = 0.0, bareSeconds = 0.0;
    int steps = 0;
    for (auto _ : state) {
        keepStanding(state, steps, engine, bare);
        const double start = threadSeconds();
        engine.step();
        const double between = threadSeconds();
        bare.step();
        engineSeconds += between - start;
        bareSeconds += threadSeconds() - between;
    }
    const double timedSteps = static_cast<double>(state.iterations());
    state.counters["bodies"] = boxes;
    state.counters["engine_ms"] = 1e3 * engineSeconds / timedSteps;
    state.counters["bare_ms"] = 1e3 * bareSeconds / timedSteps;
    state.counters["time_vs_bare"] = bareSeconds > 0.0 ? engineSeconds / bareSeconds : 0.0;
    state.counters["engine_contacts"] = contactPoints(engine.world.physics->getWorld());
    state.counters["bare_contacts"] = contactPoints(&bare.world);
    state.counters["engine_manifolds"] = engine.world.physics->getWorld()->getDispatcher()->getNumManifolds();
    state.counters["bare_manifolds"] = bare.world.getDispatcher()->getNumManifolds();
    state.counters["engine_pairs"] = engine.world.physics->getWorld()->getPairCache()->getNumOverlappingPairs();
    state.counters["bare_pairs"] = bare.world.getPairCache()->getNumOverlappingPairs();
}
BENCHMARK(BM_BoxesBesideBareBullet)->Apply(boxCounts);

void BM_CarsOnATrackMesh(benchmark::State& state)
{
    const int cars = static_cast<int>(state.range(0));
    cPhysicsTestWorld world;
    // 71 x 71 cells, two triangles each: 10,082 triangles.
    world.body(world.grid(1000.0f, 71), false, 1, glm::vec3(0.0f));
    // Side by side in rows of eight, each row 20 behind the one before.
    std::vector<glm::vec3> starts;
    for (int c = 0; c < cars; ++c) {
        starts.push_back(glm::vec3(-20.0f * static_cast<float>(c / 8), 0.5f, -40.0f + 10.0f * static_cast<float>(c % 8)));
        cPhysicsTestWorld::tTestCar& car = world.car(starts.back());
        car.carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 500.0f, 500.0f);
        car.carStruct().f("wheelFrontLeftSteer") = 0.02f * static_cast<float>(c % 8 - 4);
        car.carStruct().f("wheelFrontRightSteer") = 0.02f * static_cast<float>(c % 8 - 4);
    }
    // Every few seconds of driving the cars go back to their places (untimed), so that every
    // count measures cars on the track: left alone they leave the mesh and fall, and a falling
    // car casts its wheel rays at nothing.
    auto backToStart = [&] {
        for (int c = 0; c < cars; ++c) {
            const float p[4] = {starts[c].x, starts[c].y, starts[c].z, 1.0f};
            world.cars[c]->car->setPose(p, cPhysicsTestWorld::IDENTITY);
        }
        world.run(0.5f);
    };
    backToStart();
    int steps = 0;
    for (auto _ : state) {
        if (++steps % DRIVE_STEPS == 0) {
            state.PauseTiming();
            backToStart();
            state.ResumeTiming();
        }
        world.physics->step();
    }
    int onTrack = 0;
    for (const auto& car : world.cars)
        onTrack += cPhysicsTestWorld::positionOf(car->chassis).y > -1.0f ? 1 : 0;
    state.counters["on_track"] = onTrack;
    state.counters["cars"] = cars;
    state.counters["per_car"] = benchmark::Counter(static_cast<double>(cars), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarsOnATrackMesh)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
