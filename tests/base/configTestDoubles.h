/*
 * Test doubles that record calls instead of rendering, playing sound or moving a camera. Tests
 * hand them to the code that applies a configuration and then read the public fields. Most setters
 * overwrite one field, so only the last call shows, while shadow parameters and volumes are
 * appended to vectors that keep the order and number of calls. Nothing resets the records, so a
 * test that needs a clean state makes a new object or clears the fields itself.
 */
#pragma once

// Stand-ins for what the configuration hands its values to above this layer: the renderer's
// scene-wide settings, the sound system's volumes and a camera that looks along a light. Each
// keeps what it was given.

#include "engine/base/ICamera.h"
#include "engine/base/ILightCamera.h"
#include "engine/base/IRenderSettings.h"
#include "engine/base/ISoundVolume.h"
#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

class cRecordingRenderSettings : public IBase, public IRenderSettings {
public:
    cRecordingRenderSettings() { classId = ClassID::RENDER; }

    void setVerticalSync(bool on) override { verticalSync = on; }
    void setFov(float radians) override { fov = radians; }
    void setFogColor(float r, float g, float b) override { fogColor = glm::vec3(r, g, b); }
    void setSkyFog(float distance, float height, float start) override { skyFog = glm::vec3(distance, height, start); }
    void setObjectFog(float distance, float height, float start) override
    {
        objectFog = glm::vec3(distance, height, start);
    }
    void setBloom(float factor, float minimum, float maximum) override { bloom = glm::vec3(factor, minimum, maximum); }
    void setSpecularBloom(float factor, float minimum, float maximum) override
    {
        specularBloom = glm::vec3(factor, minimum, maximum);
    }
    void setColorCorrection(float colorFactor, float correctionFactor) override
    {
        colorCorrection = glm::vec2(colorFactor, correctionFactor);
    }
    void setMotionBlurFactor(float scale) override { motionBlurFactor = scale; }
    void setGlobalVertexColorBlend(float blend) override { vertexColorBlend = blend; }
    // Appended rather than overwritten: calls with (1, 0.5) and then (2, 0.5) leave two entries in
    // that order.
    void setShadowParams(float hardness, float fadeFactor) override { shadowParams.push_back({hardness, fadeFactor}); }
    void refreshQueryVertex(uint8_t queryId, const float* position) override
    {
        refreshedQuery = queryId;
        // Reads three floats, so the pointer must be valid for that many. They are copied, and the
        // caller's array may go afterwards.
        refreshedPosition = glm::vec3(position[0], position[1], position[2]);
    }
    void setDepthOfField(float zFocus, float focalLength, float scale, float maxCoC) override
    {
        depthOfField = glm::vec4(zFocus, focalLength, scale, maxCoC);
    }
    void setShadowDepthBias(float bias, float slopeBias) override { shadowDepthBias = glm::vec2(bias, slopeBias); }

    // Starts as a plausible value, unlike the -1 fields below: a call with false looks the same as
    // no call.
    bool verticalSync = false;
    // The -1 start values mark a setter that has not been called, as long as the test itself does
    // not pass -1.
    float fov = -1.0f;
    glm::vec3 fogColor{-1.0f}, skyFog{-1.0f}, objectFog{-1.0f}, bloom{-1.0f}, specularBloom{-1.0f};
    glm::vec2 colorCorrection{-1.0f}, shadowDepthBias{-1.0f};
    glm::vec4 depthOfField{-1.0f};
    float motionBlurFactor = -1.0f;
    float vertexColorBlend = -1.0f;
    std::vector<glm::vec2> shadowParams;
    // An id arrives as uint8_t, 0 to 255, so -1 can only mean that no refresh came.
    int refreshedQuery = -1;
    glm::vec3 refreshedPosition{0.0f};
};

class cRecordingSound : public IBase, public ISoundVolume {
public:
    struct tCall {
        float value;
        int32_t channel;
        std::string name;
        // Compares value, channel and name, the float exactly, so a test can compare whole call
        // lists.
        bool operator==(const tCall&) const = default;
    };

    cRecordingSound() { classId = ClassID::SOUND; }
    void setVolume(float value, int32_t channel, const char* name) override
    {
        // A std::string must not be built from a null pointer, so a null name is stored as "" and
        // cannot be told from an empty one.
        calls.push_back({value, channel, name ? name : ""});
    }

    std::vector<tCall> calls;
};

// A camera that answers the identity and has neither transform nor input: the base of the
// cameras the configuration tests hand their objects.
class cStubCamera : public ICamera {
public:
    explicit cStubCamera(ClassID id = ClassID::CAMERA) { classId = id; }
    bool resolve() override { return true; }
    IInputComponent* getInputComponent() override { return nullptr; }
    cTransform* getTransform() override { return nullptr; }
    // View and projection share one array: a write through either pointer changes both.
    float* getViewMatrix() override { return matrix; }
    float* getProjectionMatrix(float, float, float, float) override { return matrix; }
    void setTimer(IDependencyNode*) override {}
    // Dropped: getFov still answers 1 afterwards.
    void setFov(float) override {}
    float getFov() override { return 1.0f; }
    float getAspectRatio() override { return 1.0f; }

    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// A camera that keeps the light and shadow distances it is given.
class cTestLightCamera : public cStubCamera, public ILightCamera {
public:
    void setLight(ILightComponent* value) override
    {
        light = value;
        // Counts null and repeated lights too, which tells setLight(nullptr) from no call at all.
        ++nSetLight;
    }
    void setShadowDistance(float distance) override { shadowDistance = distance; }
    void setShadowSplitDistance(float distance) override { shadowSplitDistance = distance; }

    // Held without ownership; the light must outlive any use of this pointer.
    ILightComponent* light = nullptr;
    int nSetLight = 0;
    float shadowDistance = -1.0f;
    float shadowSplitDistance = -1.0f;
};
