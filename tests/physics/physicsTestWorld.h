#pragma once

#include "engine/base/IPhysics.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "physics/cCarPhysicsComponent.h"
#include "physics/cCharacterPhysicsComponent.h"
#include "physics/cPhysics.h"
#include "physics/cPhysicsComponent.h"
#include "physics/physicsModule.h"

#include "base/sceneTestSupport.h"
#include "carTestStruct.h"

#include <memory>
#include <vector>

// A registry with the scene factories and the physics module installed, and builders for the
// bodies the tests drop, push and drive on. Objects are the tests' and go before the module.
class cPhysicsTestWorld : public cSceneTestKernel {
public:
    cPhysicsTestWorld()
    {
        installPhysicsModule();
        physics = physicsWorld();
        physics->setTimer(&timer);
    }
    ~cPhysicsTestWorld()
    {
        for (IObject* object : objects)
            delete object;
        uninstallPhysicsModule();
    }

    // A flat square of n x n cells, two triangles each, centred on the origin at height y.
    cGeometry* grid(float size, int n, float y = 0.0f)
    {
        cGeometry* made = newGeometry();
        const float cell = size / static_cast<float>(n);
        for (int i = 0; i <= n; ++i)
            for (int k = 0; k <= n; ++k) {
                const float p[3] = {-size * 0.5f + cell * static_cast<float>(i), y, -size * 0.5f + cell * static_cast<float>(k)};
                made->addVertex(p);
            }
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                const uint32_t a = static_cast<uint32_t>(i * (n + 1) + k);
                const uint32_t b = a + static_cast<uint32_t>(n + 1);
                made->addTriangle(a, a + 1, b);
                made->addTriangle(b, a + 1, b + 1);
            }
        return made;
    }
    // A closed box between the two corners.
    cGeometry* block(const glm::vec3& low, const glm::vec3& high)
    {
        cGeometry* made = newGeometry();
        for (int c = 0; c < 8; ++c) {
            const float p[3] = {c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z};
            made->addVertex(p);
        }
        static const uint32_t FACES[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : FACES) {
            made->addTriangle(f[0], f[1], f[2]);
            made->addTriangle(f[0], f[2], f[3]);
        }
        return made;
    }

    IObject* object()
    {
        objects.push_back(new cObject());
        return objects.back();
    }

    // A body as the instance pool makes one: geometry, flags, world and group, registered, placed.
    cPhysicsComponent* body(IGeometry* geometry, bool dynamic, int32_t group, const glm::vec3& position,
                            const float* rows = IDENTITY)
    {
        auto* component = new cPhysicsComponent(ClassID::PHYSICS_GEOMETRY_COMPONENT);
        IObject* owner = object();
        owner->setComponent(IObject::PHYSICS_COMPONENT_SLOT, component);
        component->setCollisionGeometry(geometry);
        if (dynamic)
            component->setDynamic(1);
        component->setWorld(physics, group);
        physics->registerComponent(component);
        place(component, position, rows);
        return component;
    }
    cPhysicsComponent* dynamicBox(const glm::vec3& half, const glm::vec3& position, int32_t group = 7)
    {
        return body(block(-half, half), true, group, position);
    }
    static void place(IPhysicsComponent* component, const glm::vec3& position, const float* rows = IDENTITY)
    {
        const float p[4] = {position.x, position.y, position.z, 1.0f};
        component->setPosition(p);
        component->setRotation(rows);
    }
    // A car with default handling, a script component holding its struct and four wheel
    // objects, in the world as the player's car, placed at the position facing +x.
    struct tTestCar {
        cCarPhysicsComponent* car;
        IObject* chassis;
        IObject* wheels[4];
        std::unique_ptr<cCarTestScriptComponent> script = std::make_unique<cCarTestScriptComponent>();
        cCarTestEnvironment& carStruct() { return script->environment; }
    };
    tTestCar& car(const glm::vec3& position)
    {
        cars.push_back(std::make_unique<tTestCar>());
        tTestCar& made = *cars.back();
        made.car = new cCarPhysicsComponent();
        made.chassis = object();
        made.chassis->setComponent(IObject::PHYSICS_COMPONENT_SLOT, made.car);
        for (uint8_t w = 0; w < 4; ++w) {
            made.wheels[w] = object();
            made.car->setWheel(w, made.wheels[w]);
        }
        made.car->setScriptComponent(&scripts, made.script.get());
        made.car->setWorld(physics, 2);
        const float p[4] = {position.x, position.y, position.z, 1.0f};
        made.car->setPose(p, IDENTITY);
        return made;
    }

    // Where the object of the component stands now.
    static glm::vec3 positionOf(IObject* object)
    {
        float m[16];
        object->getTransform()->getMatrix(m);
        return glm::vec3(m[12], m[13], m[14]);
    }
    void run(float seconds)
    {
        const int steps = static_cast<int>(seconds / cPhysics::TIME_STEP + 0.5f);
        for (int i = 0; i < steps; ++i)
            physics->step();
    }

    static constexpr float IDENTITY[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    cPhysics* physics = nullptr;
    cCarTestScriptSystem scripts;
    std::vector<IObject*> objects;
    std::vector<std::unique_ptr<tTestCar>> cars;
    std::vector<std::unique_ptr<cGeometry>> geometries;

private:
    cGeometry* newGeometry()
    {
        geometries.push_back(std::make_unique<cGeometry>());
        return geometries.back().get();
    }
};
