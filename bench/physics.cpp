// Step time of the physics world: 1,000 dynamic boxes piled on a static mesh ground (beside the
// same boxes in a bare Bullet world, the reference for what our layer adds), and 8 cars driving
// on a 10,082-triangle track mesh. One iteration is one 0.02 s step.

#include "physics/physicsTestWorld.h"
#include "physics/physicsConvert.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int COLUMNS = 10;
constexpr int LAYERS = 10;
constexpr float HALF = 0.5f;

glm::vec3 boxPlace(int i)
{
    const int column = i / LAYERS;
    return glm::vec3(static_cast<float>(column % COLUMNS) * 2.5f, HALF + 1.01f * static_cast<float>(i % LAYERS),
                     static_cast<float>(column / COLUMNS) * 2.5f);
}

void BM_ThousandBoxesOnAMesh(benchmark::State& state)
{
    cPhysicsTestWorld world;
    world.body(world.grid(200.0f, 32), false, 1, glm::vec3(0.0f));
    for (int i = 0; i < COLUMNS * COLUMNS * LAYERS; ++i)
        // Never asleep: every box costs its full share each step.
        world.dynamicBox(glm::vec3(HALF), boxPlace(i))->setExtraSetting(4);
    world.run(1.0f);
    for (auto _ : state)
        world.physics->step();
    state.counters["bodies"] = COLUMNS * COLUMNS * LAYERS;
}
BENCHMARK(BM_ThousandBoxesOnAMesh)->Unit(benchmark::kMillisecond);

// The reference: the same boxes and ground straight on Bullet, without components or objects.
void BM_ThousandBoxesOnAMeshBareBullet(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));

    cPhysicsTestWorld builder;
    std::vector<float> positions;
    std::vector<int> indices;
    readTriangles(builder.grid(200.0f, 32), positions, indices);
    btTriangleIndexVertexArray mesh(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                    static_cast<int>(positions.size() / 3), positions.data(), 3 * sizeof(float));
    btBvhTriangleMeshShape groundShape(&mesh, true);
    btRigidBody ground(0.0f, nullptr, &groundShape);
    world.addRigidBody(&ground);
    btBoxShape boxShape(btVector3(HALF, HALF, HALF));
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> boxes;
    for (int i = 0; i < COLUMNS * COLUMNS * LAYERS; ++i) {
        btRigidBody::btRigidBodyConstructionInfo construction(1.0f, nullptr, &boxShape, inertia);
        const glm::vec3 at = boxPlace(i);
        construction.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        boxes.push_back(std::make_unique<btRigidBody>(construction));
        boxes.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(boxes.back().get());
    }
    for (int i = 0; i < 50; ++i)
        world.stepSimulation(cPhysics::TIME_STEP, 0);
    for (auto _ : state)
        world.stepSimulation(cPhysics::TIME_STEP, 0);
    for (auto& box : boxes)
        world.removeRigidBody(box.get());
    world.removeRigidBody(&ground);
}
BENCHMARK(BM_ThousandBoxesOnAMeshBareBullet)->Unit(benchmark::kMillisecond);

void BM_EightCarsOnATrackMesh(benchmark::State& state)
{
    cPhysicsTestWorld world;
    // 71 x 71 cells, two triangles each: 10,082 triangles.
    world.body(world.grid(1000.0f, 71), false, 1, glm::vec3(0.0f));
    for (int c = 0; c < 8; ++c) {
        cPhysicsTestWorld::tTestCar& car = world.car(glm::vec3(-300.0f, 0.5f, -40.0f + 10.0f * static_cast<float>(c)));
        car.carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 500.0f, 500.0f);
        car.carStruct().f("wheelFrontLeftSteer") = 0.02f * static_cast<float>(c - 4);
        car.carStruct().f("wheelFrontRightSteer") = 0.02f * static_cast<float>(c - 4);
    }
    world.run(0.5f);
    for (auto _ : state)
        world.physics->step();
    state.counters["cars"] = 8;
}
BENCHMARK(BM_EightCarsOnATrackMesh)->Unit(benchmark::kMicrosecond);

} // namespace
