#pragma once

#include "engine/render/cCameraBase.h"

class ICamera;

// The menu's camera: it glides between fixed cameras that the menu names as way points, with
// an eased transition to one camera or a Catmull-Rom spline through a short queue of them, and
// while it rests it drifts slowly around its pose in random directions. Its projection is its
// target's.
class cMenuCamera : public cCameraBase {
public:
    // The queue holds the start pose and up to three cameras: the spline's knot table has four
    // times.
    static constexpr uint8_t MAX_QUEUE = 4;

    cMenuCamera();

    // timer -> camera, camera -> space partition manager; once.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    // The target's projection for these values (the last aspect and fov are kept).
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    void setTimer(IDependencyNode* node) override { timer = node; }
    float getFov() override { return fovArgument; }
    float getAspectRatio() override { return aspect; }

    // Starts a transition to the fixed camera; the first one places the camera at once.
    virtual void setNextCamera(ICamera* camera);
    // Appends the fixed camera to the spline of the next transition.
    virtual void addCameraToQueue(ICamera* camera);
    virtual void finishTransition();
    virtual bool isTransitionDone() { return elapsed >= duration; }
    virtual void setIdleMovement(float x, float y, float speed);

    ICamera* getTarget() const { return target; }
    float getDuration() const { return duration; }
    float getElapsed() const { return elapsed; }
    uint8_t getQueueCount() const { return queueCount; }
    const glm::vec3& getCurrentPosition() const { return currentPosition; }
    const glm::vec3& getCurrentAngles() const { return currentAngles; }

private:
    // Places the transform at the current position, turned by the current angles.
    void placeTransform(const glm::vec3& position);
    void drift(float dt);
    static glm::mat3 rotationOf(const glm::vec3& angles);

    float fovArgument = 0.0f;
    float aspect = 0.0f;
    IDependencyNode* timer;
    ICamera* target = nullptr;
    glm::vec3 fromPosition{0.0f}, fromAngles{0.0f};
    glm::vec3 toPosition{0.0f}, toAngles{0.0f};
    glm::vec3 currentPosition{0.0f}, currentAngles{0.0f};
    float elapsed = 0.0f;
    float duration = 0.0f;
    glm::vec3 queuePositions[MAX_QUEUE] = {};
    glm::vec3 queueAngles[MAX_QUEUE] = {};
    uint8_t queueCount = 0;
    float amplitudeX = 0.0f, amplitudeY = 0.0f, driftSpeed = 0.0f;
    glm::vec3 targetOffset{0.0f}, currentOffset{0.0f}, startOffset{0.0f};
    uint8_t lastDirection = 255;
};
