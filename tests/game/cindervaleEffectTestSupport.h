#pragma once

// Doubles for the racing game's effect and scoring scripts: bodies that say whether they move,
// record the forces and sleep calls they get, objects with a transform at a place, and a sound
// system that records the cues it is asked to play.

#include "scriptTestSupport.h"

#include "engine/base/IPhysics.h"
#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"

#include "support/cNullPhysicsComponent.h"
#include "support/cNullSound.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace cindervaletest {

class cTestBody : public cNullPhysicsComponent<IPhysicsComponent> {
public:
    cTestBody(bool movable, float bodyMass) : dynamic(movable), mass(bodyMass)
    {
        classId = ClassID::PHYSICS_GEOMETRY_COMPONENT;
    }
    bool isDynamic() override { return dynamic; }
    float getMass() override { return mass; }
    void addForceAtLocalPos(const glm::vec4& force, const glm::vec4& point) override
    {
        forces.push_back(force);
        points.push_back(point);
    }
    void setSleepMode(int32_t mode, float, float) override { sleepModes.push_back(mode); }

    bool dynamic;
    float mass;
    std::vector<glm::vec4> forces;
    std::vector<glm::vec4> points;
    std::vector<int32_t> sleepModes;
};

// An object of the name with a transform at the position, and a body when one is given.
inline std::unique_ptr<cObject> makeObject(const char* name, glm::vec3 position = glm::vec3(0.0f),
                                           cTestBody* body = nullptr)
{
    auto object = std::make_unique<cObject>();
    // The object makes its transform through the registry; one set over it would never be freed.
    if (!object->getTransform())
        object->setTransform(new cTransform());
    object->setObjectName(name);
    object->getTransform()->setPosition(glm::vec4(position, 1.0f));
    if (body)
        object->setComponent(IObject::PHYSICS_COMPONENT_SLOT, body);
    return object;
}

class cCueSound : public cNullSound {
public:
    void playSound(const char* name) override { played.emplace_back(name); }
    std::vector<std::string> played;
};

} // namespace cindervaletest
