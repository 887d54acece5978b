#pragma once

#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// The placement of one object (or camera, cursor, bone). Nobody asks a transform for its
// matrices: whoever needs them registers a target with an update type, and the transform
// rewrites every target whenever it changes or is updated. A child transform is a target of
// its parent (type 1 into its parent matrix).
//
// Matrices are four rows of four floats; points are row vectors multiplied from the left;
// rows 0 to 2 are the axes and row 3 the position; world = local x parent. In glm terms row k
// is column k, so the product reads parent * local there.
class alignas(16) cTransform : public IBase {
public:
    // What `update` writes at a target. Types 1, 7 and 9 are 16-byte-aligned stores: their
    // targets must be 16-byte aligned.
    enum tUpdateType : uint32_t {
        UPDATE_WORLD_MATRIX_ALIGNED = 1,    // 16 floats
        UPDATE_WORLD_MATRIX = 2,            // 16 floats, any alignment
        UPDATE_INVERSE_LOCAL_MATRIX = 3,    // 16 floats
        UPDATE_PARENT_MATRIX = 4,           // 16 floats, as last received
        UPDATE_LOCAL_MATRIX = 5,            // 16 floats
        UPDATE_EULER_ANGLES = 6,            // 3 floats, written by setRotation only
        UPDATE_WORLD_POSITION_ALIGNED = 7,  // row 3 of the world matrix, 4 floats
        UPDATE_WORLD_POSITION = 8,          // x, y, z of row 3
        UPDATE_WORLD_AXES_ALIGNED = 9,      // rows 0 to 2, 12 floats
        UPDATE_WORLD_ROTATION = 10,         // x, y, z of rows 0 to 2, 9 floats
        UPDATE_QUATERNION = 11,             // x, y, z, w
    };

    cTransform();
    ~cTransform() override = default;

    // Copies the local matrix (16 floats) into out and returns out.
    virtual float* getMatrix(float* out);
    // Replaces x, y, z of row 3 (its w stays), then updates.
    virtual void setPosition(const glm::vec4& position);
    // Replaces x, y, z of rows 0 to 2 (each keeps its w), then updates.
    virtual void setRotationMatrix(const glm::vec4* rows);
    // Euler angles in radians (x, y, z; w ignored); updates, then writes the angles to every
    // target of type 6.
    virtual void setRotation(const glm::vec4& angles);
    // Quaternion (x, y, z, w), not normalised; stored for type 11 targets.
    virtual void setRotationQuat(const glm::vec4& quaternion);
    // Withdraws from the old parent, registers the parent matrix with the new one (which writes
    // it at once). NULL keeps the last parent matrix.
    virtual void setParent(cTransform* parent);
    // Appends the target, then updates (every target is written at once).
    virtual void registerUpdatePointer(void* target, uint32_t type);
    // Removes the first record of the target, whatever its type.
    virtual void unRegisterUpdatePointer(void* target);
    // Writes every target by its type, head to tail.
    virtual void update();

    cTransform* getParent() const { return parent; }
    size_t getNUpdatePointers() const { return updatePointers.size(); }

    // The rotation rows that setRotation writes, for the angles (x, y, z).
    static void rotationRows(const glm::vec4& angles, glm::vec4* rows);

protected:
    struct tUpdatePointer {
        void* target;
        uint32_t type;
    };

    void writeTarget(const tUpdatePointer& record, const glm::mat4& world);

    std::vector<tUpdatePointer> updatePointers;
    cTransform* parent = nullptr;
    alignas(16) glm::mat4 parentMatrix{1.0f};
    alignas(16) glm::mat4 localMatrix{1.0f};
    alignas(16) glm::vec4 quaternion{0.0f, 0.0f, 0.0f, 1.0f};
};
