/*
 * Carries values from a configuration reader into the renderer, the sun object and the scene's
 * lights. Missing keys fall back to defaults. The image and sun steps are free functions that
 * write straight to their targets, while the directional lights keep state between loads: the
 * light list, one shadow caster, the cameras that were given it and its last direction. Lights are
 * entered in the scene manager when loaded and taken out again before they are deleted.
 */
#include "engine/base/levelConfigSteps.h"

#include "engine/base/ILightCamera.h"
#include "engine/base/ILightComponent.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderSettings.h"
#include "engine/base/ISunObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cLight.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <cstdio>
#include <string>

namespace {

// Puts the index into the key: "light%d_type" with 3 gives "light3_type". The buffer holds 63
// characters, and a longer key would be cut.
std::string keyOf(const char* format, int index)
{
    char key[64];
    std::snprintf(key, sizeof(key), format, index);
    return key;
}

// Each component falls back on its own: with zero defaults and y alone given as -5, the result is
// (0, -5, 0).
glm::vec3 readVector(cConfigReader& reader, const std::string& x, const std::string& y, const std::string& z,
                     const glm::vec3& defaults)
{
    return glm::vec3(reader.getFloat(x.c_str(), defaults.x), reader.getFloat(y.c_str(), defaults.y),
                     reader.getFloat(z.c_str(), defaults.z));
}

// The rotation whose second row is the direction: how a light's transform carries it.
void turnAlong(IObject* object, const glm::vec3& direction)
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return;
    // The first and third rows stay the x and z axes, so the direction (0, 1, 0) gives the
    // identity. The callers pass a direction of length 1.
    const glm::vec4 rows[3] = {{1, 0, 0, 0}, {direction, 0}, {0, 0, 1, 0}};
    transform->setRotationMatrix(rows);
}

ILightComponent* lightComponentOf(cLight* light)
{
    IObject* object = light ? light->getObject() : nullptr;
    return object ? dynamic_cast<ILightComponent*>(object->getComponent(IObject::LIGHT_COMPONENT_SLOT)) : nullptr;
}

ISpacePartitionManager* sceneManager()
{
    return kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
}

// Entries that are null or not light cameras are passed over; a null light takes the current one
// away.
void giveLight(const std::vector<IBase*>& cameras, ILightComponent* light)
{
    for (IBase* camera : cameras)
        if (auto* lightCamera = dynamic_cast<ILightCamera*>(camera))
            lightCamera->setLight(light);
}

} // namespace

// Reads every key before it looks at the renderer, so the reads happen even where there is none.
// The setters take their values in another order than they are read: fog as distance, height,
// start, and bloom as factor, min, max.
void applyImageKeys(cConfigReader& reader)
{
    IRenderSettings* renderer = getRenderSettings();
    const float fogR = reader.getFloat("fog_color_r", 1.0f);
    const float fogG = reader.getFloat("fog_color_g", 1.0f);
    const float fogB = reader.getFloat("fog_color_b", 1.0f);
    const float skyStart = reader.getFloat("sky_fog_start", 0.0f);
    const float skyHeight = reader.getFloat("sky_fog_height", 0.0f);
    const float skyDistance = reader.getFloat("sky_fog_distance", 0.0f);
    const float objectStart = reader.getFloat("object_fog_start", 0.0f);
    const float objectHeight = reader.getFloat("object_fog_height", 0.0f);
    const float objectDistance = reader.getFloat("object_fog_distance", 0.0f);
    const float bloomMax = reader.getFloat("bloom_max", 1.0f);
    const float bloomMin = reader.getFloat("bloom_min", 0.0f);
    const float bloomFactor = reader.getFloat("bloom_factor", 1.0f);
    const float specularMax = reader.getFloat("specular_bloom_max", 1.0f);
    const float specularMin = reader.getFloat("specular_bloom_min", 0.0f);
    const float specularFactor = reader.getFloat("specular_bloom_factor", 1.0f);
    const float correction = reader.getFloat("colorcorrect_factor", 1.0f);
    const float color = reader.getFloat("color_factor", 1.0f);
    const float vertexColorBlend = reader.getFloat("global_vertexcolor_blend", 1.0f);
    const float hardness = reader.getFloat("shadowHardness", 0.5f);
    if (!renderer)
        return;
    renderer->setFogColor(fogR, fogG, fogB);
    renderer->setSkyFog(skyDistance, skyHeight, skyStart);
    renderer->setObjectFog(objectDistance, objectHeight, objectStart);
    renderer->setBloom(bloomFactor, bloomMin, bloomMax);
    renderer->setSpecularBloom(specularFactor, specularMin, specularMax);
    renderer->setColorCorrection(color, correction);
    renderer->setGlobalVertexColorBlend(vertexColorBlend);
    renderer->setShadowParams(hardness, FLT_MAX);
}

void applySunPosition(cConfigReader& reader, IObject* sunObject)
{
    if (!sunObject)
        return;
    const glm::vec3 position = readVector(reader, "sun_posX", "sun_posY", "sun_posZ", glm::vec3(0.0f));
    if (cTransform* transform = sunObject->getTransform())
        transform->setPosition(glm::vec4(position, 0.0f));
    auto* sun = dynamic_cast<ISunObject*>(sunObject);
    // A sun without a query has been placed by now and has no query vertex to move.
    if (!sun || sun->getQueryId() == ISunObject::NO_QUERY)
        return;
    const float point[3] = {position.x, position.y, position.z};
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->refreshQueryVertex(sun->getQueryId(), point);
}

cDirectionalLights::~cDirectionalLights()
{
    // The cameras give up the shadow caster before it is deleted, so none of them keeps a dangling
    // pointer. Cameras still in the list must therefore be alive here; setCameras drops those that
    // are gone.
    giveLight(lightCameras, nullptr);
    // The caster is released directly, without deleteLight, because load does not add it to the
    // scene manager.
    releaseObject(shadowCaster);
    for (cLight* light : lights)
        deleteLight(light);
}

void cDirectionalLights::deleteLight(cLight* light)
{
    if (!light)
        return;
    // The component is reached through the light, so it has to leave the scene manager while the
    // light still exists.
    if (ISpacePartitionManager* scene = sceneManager())
        if (ILightComponent* component = lightComponentOf(light))
            scene->removeLight(component);
    releaseObject(light);
}

// Works in two stages: it first brings the light list to the size read from the file, then sets up
// each light and finally the shadow caster. The caster is made once and kept through later loads,
// even with rebuild.
void cDirectionalLights::load(cConfigReader& reader, const char* fileName, bool rebuild, IObject* sunObject,
                              const std::vector<IBase*>& cameras)
{
    int n = reader.getInt("numLight", 0);
    const int specular = reader.getInt("light_specular", 0);
    // The original counted lights in eight bits; a count beyond that would never end its loop.
    if (n < 0 || n > MAX_LIGHTS) {
        LOG_WRN(BASE, "numLight %d in <%s> is out of range: %d lights are read.", n, fileName ? fileName : "",
                n < 0 ? 0 : MAX_LIGHTS);
        // A count of 300 becomes 255 and -3 becomes 0, which also makes the casts to size_t below
        // valid.
        n = n < 0 ? 0 : MAX_LIGHTS;
    }

    if (rebuild) {
        for (cLight* light : lights)
            deleteLight(light);
        // Clears the pointers to the deleted lights; the loop below makes the new ones.
        lights.assign(static_cast<size_t>(n), nullptr);
    } else {
        // Surplus lights go from the end, so the remaining ones keep their index and with it their
        // "light<i>_" keys.
        while (lights.size() > static_cast<size_t>(n)) {
            deleteLight(lights.back());
            lights.pop_back();
        }
        while (lights.size() < static_cast<size_t>(n))
            lights.push_back(kernelNew<cLight>(ClassID::LIGHT));
    }

    ISpacePartitionManager* scene = sceneManager();
    for (int i = 0; i < n; ++i) {
        const std::string type = reader.getText(keyOf("light%d_type", i).c_str(), "directional");
        // Another type is reported and skipped. After a rebuild its slot stays null, so later
        // lights keep their index, and users of getLight must expect null.
        if (type != "directional") {
            LOG_ASSERT_TEXT(BASE, "FAILED");
            LOG_ASSERT_TEXT(BASE, "lightComponent != NULL");
            continue;
        }
        if (rebuild)
            lights[i] = kernelNew<cLight>(ClassID::LIGHT);
        cLight* light = lights[i];
        ILightComponent* component = lightComponentOf(light);

        const glm::vec3 start = readVector(reader, keyOf("light%d_startX", i), keyOf("light%d_startY", i),
                                           keyOf("light%d_startZ", i), glm::vec3(0.0f));
        const glm::vec3 end = readVector(reader, keyOf("light%d_endX", i), keyOf("light%d_endY", i),
                                         keyOf("light%d_endZ", i), glm::vec3(0.0f));
        const float length = glm::length(end - start);
        // Equal points would mean a division by zero. Otherwise the difference is scaled to length
        // 1: from (0, 0, 0) to (0, -10, 0) gives (0, -1, 0). Missing keys make both points zero,
        // so the light is not turned.
        if (length > 0.0f) {
            const glm::vec3 direction = (end - start) / length;
            turnAlong(light ? light->getObject() : nullptr, direction);
            // The sun follows the light whose index is "light_specular", 0 by default. An index
            // outside the list turns no sun and marks no light as specular.
            if (i == specular && sunObject)
                if (auto* sun = dynamic_cast<ISunObject*>(sunObject))
                    sun->setDirection(glm::vec4(direction, 0.0f));
        } else {
            LOG_WRN(BASE, "Light %d of <%s> starts where it ends: it keeps its direction.", i,
                    fileName ? fileName : "");
        }

        const float color[4] = {reader.getFloat(keyOf("light%d_color_r", i).c_str(), 1.0f),
                                reader.getFloat(keyOf("light%d_color_g", i).c_str(), 1.0f),
                                reader.getFloat(keyOf("light%d_color_b", i).c_str(), 1.0f), 0.0f};
        if (!component)
            continue;
        // Kept lights are listed once, however often the file is read.
        if (scene) {
            scene->removeLight(component);
            scene->addLight(component);
        }
        component->setColor(color);
        component->setEnergy(reader.getFloat(keyOf("light%d_energy", i).c_str(), 1.0f));
        component->setSpecular(i == specular ? 1 : 0);
        // Listed lights cast no shadow; that role belongs to the separate caster below.
        component->setShadowCaster(0);
    }

    if (!shadowCaster)
        shadowCaster = kernelNew<cLight>(ClassID::LIGHT);
    ILightComponent* caster = lightComponentOf(shadowCaster);
    if (caster)
        caster->setShadowCaster(1);
    // Remembered so that the destructor can take the caster back from the same cameras.
    lightCameras = cameras;
    giveLight(lightCameras, caster);

    const glm::vec3 start = readVector(reader, "light_shadowCaster_startX", "light_shadowCaster_startY",
                                       "light_shadowCaster_startZ", glm::vec3(0.0f));
    // Unlike the listed lights, the default end differs from the start, so a file without these
    // keys still gives a direction: (-1, 1, 1) divided by about 1.732, or roughly (-0.577, 0.577,
    // 0.577).
    const glm::vec3 end = readVector(reader, "light_shadowCaster_endX", "light_shadowCaster_endY",
                                     "light_shadowCaster_endZ", glm::vec3(-1.0f, 1.0f, 1.0f));
    const float length = glm::length(end - start);
    if (length > 0.0f) {
        const glm::vec3 direction = (end - start) / length;
        turnAlong(shadowCaster ? shadowCaster->getObject() : nullptr, direction);
        // Kept for getShadowDirection. When the points coincide, the value of the previous load
        // stays, or (0, 1, 0) if there was none.
        shadowDirection[0] = direction.x;
        shadowDirection[1] = direction.y;
        shadowDirection[2] = direction.z;
    } else {
        LOG_WRN(BASE, "The shadow caster of <%s> starts where it ends: it keeps its direction.",
                fileName ? fileName : "");
    }
}
