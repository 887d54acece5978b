#pragma once

#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// A motion over time as ten independent channels of control points, each interpolated with a
// Catmull-Rom spline: position x, y, z, Euler rotation x, y, z and a rotation quaternion x, y,
// z, w. Played by the animated camera, edited by the curve editor and stored as a text file.
// Made through the class registry (ANIM_CURVE).
class cAnimCurve : public IBase {
public:
    enum tChannel : uint32_t {
        LOC_X, LOC_Y, LOC_Z, ROT_X, ROT_Y, ROT_Z, QUAT_X, QUAT_Y, QUAT_Z, QUAT_W,
        NUM_CHANNELS
    };
    // Which channels make the rotation.
    enum tRotationKind : int32_t { ROTATION_QUATERNION = 0, ROTATION_EULER = 1 };

    cAnimCurve();

    void print() override {}
    void echo() override {}

    virtual void setRotationKind(int32_t kind) { rotationKind = kind; }
    virtual int32_t getRotationKind() { return rotationKind; }
    // Inserted after every point of the channel whose time is not greater; answers its index
    // (-1 for a channel that does not exist).
    virtual uint32_t addControlPoint(uint32_t controller, float time, float value);
    virtual void setControlPointValue(uint32_t controller, uint32_t id, float value);
    // Stores the time and sorts every channel by time again; id follows the moved point.
    virtual void setControlPointTime(uint32_t controller, uint32_t& id, float time);
    // The normalised quaternion of channels 6 to 9 at the time; (0, 0, 0, 1) without points.
    virtual void evaluateQuaternion(glm::vec4& out, float time);
    // Before the first and from the last point on, the last point's value; 0 without points.
    virtual float evaluate(uint32_t controller, float time);
    // The point count shared by every channel the rotation kind uses, or 0.
    virtual uint32_t getUniformPointCount();
    // The time of that point when every channel the rotation kind uses has it there, or 0.
    virtual float getUniformPointTime(uint32_t id);
    virtual void getControlPointValue(uint32_t controller, uint32_t id, float& value);
    // Each channel's value at the index, 0 for a channel with fewer points.
    virtual void getPointValues(uint32_t id, float values[NUM_CHANNELS]);
    // The last time of the position and Euler channels (not the quaternion), at least 0.
    virtual float getMaxTime();
    // Text file; the rotation kind is not stored. False when it does not open or is not written
    // whole (a file cut short is removed; errno tells why).
    virtual bool save(const char* fileName);
    // Replaces every channel with the file's points. A damaged file is refused as a whole
    // (reported) and the curve stays as it was; nothing happens when it does not open.
    virtual void load(const char* fileName);

    int32_t rotationKind = ROTATION_EULER;
    uint32_t nPoint[NUM_CHANNELS] = {};
    // Per channel, in ascending order of time; each holds nPoint entries.
    std::vector<float> pointTime[NUM_CHANNELS];
    std::vector<float> pointValue[NUM_CHANNELS];

private:
    // The value of a point, 0 past the end of its channel: the quaternion channels are read at
    // the same index although their counts may differ.
    float valueAt(uint32_t controller, uint32_t id) const;
    glm::vec4 quaternionAt(uint32_t id) const;
    // The smallest i from 1 with time[i - 1] <= t < time[i]; 0 when there is none.
    uint32_t findSegment(uint32_t controller, float time) const;
};

// Factory of class id ANIM_CURVE.
IBase* newAnimCurve();
