/*
 * Makes objects through the kernel's class registry and keeps each in its holder until the
 * destructor releases it, with the light type passed to the constructor deciding both the class id
 * and the component's type.
 */
#include "engine/base/cLight.h"

#include "engine/base/ILightComponent.h"
#include "engine/base/IObject.h"
#include "engine/kernel/cKernel.h"

cLight::cLight() : cLight(0) {}

cLight::cLight(int32_t lightType)
{
    classId = lightType == 0 ? ClassID::LIGHT : ClassID::POINT_LIGHT;
    object = kernelNew<IObject>(ClassID::OBJECT);
    // Without an object there is no slot to fill, and getObject() answers null.
    if (!object)
        return;
    if (auto* light = kernelNew<ILightComponent>(ClassID::LIGHT_COMPONENT)) {
        light->setType(lightType);
        object->setComponent(IObject::LIGHT_COMPONENT_SLOT, light);
    }
    if (auto* spacePartition = kernelNew<IComponent>(ClassID::SPACE_PARTITION_COMPONENT))
        object->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, spacePartition);
}

// A point light releases its object like a light: nothing else owns it.
cLight::~cLight()
{
    releaseObject(object);
}

cPointLight::cPointLight() : cLight(1) {}

cParticle::cParticle()
{
    classId = ClassID::PARTICLE;
    object = kernelNew<IObject>(ClassID::OBJECT);
}

cParticle::~cParticle()
{
    releaseObject(object);
}
