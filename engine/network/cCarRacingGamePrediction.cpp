/*
 * Steers the cars of other machines towards their received states. addCar gives a car a slot in
 * which its transform keeps a live world matrix; updateCar compares that matrix with a received
 * state and turns the difference into velocities for the physics body. The index from addCar is
 * the handle for later updates, so removeCar empties a slot without shifting those behind it.
 * resolve has no part in this: it just marks the node valid.
 */
#include "engine/network/cCarRacingGamePrediction.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Row-major 3x3 product a x b.
void multiply(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
}

// A row of length zero stays as it is; updateCar needs this when both rotations agree and the axis
// vanishes.
void normaliseRow(float* row)
{
    const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            row[i] /= length;
}

} // namespace

cCarRacingGamePrediction::cCarRacingGamePrediction()
{
    classId = ClassID::PREDICTION;
}

// The cars are not touched: at the engine's teardown they are gone before the prediction. The
// transmitter removes them when the racing game unregisters them.
cCarRacingGamePrediction::~cCarRacingGamePrediction() = default;

bool cCarRacingGamePrediction::resolve()
{
    valid = 1;
    return true;
}

uint8_t cCarRacingGamePrediction::addCar(IObject* object)
{
    if (objects.size() >= MAX_SLOTS) {
        LOG_ERR(BASE, "No prediction slot is left for another car: it is not predicted.");
        return NO_CAR;
    }
    // Each slot is its own heap block because the transform holds the address of liveMatrix, which
    // must not move when the vector grows.
    auto car = std::make_unique<tCar>();
    car->object = object;
    if (cTransform* transform = object ? object->getTransform() : nullptr)
        transform->registerUpdatePointer(car->liveMatrix, cTransform::UPDATE_WORLD_MATRIX);
    objects.push_back(std::move(car));
    return static_cast<uint8_t>(objects.size() - 1);
}

void cCarRacingGamePrediction::removeCar(IObject* object)
{
    for (std::unique_ptr<tCar>& car : objects)
        if (car && car->object == object) {
            // The transform must let go of liveMatrix before the slot is freed, or it would write
            // into released memory.
            if (cTransform* transform = object ? object->getTransform() : nullptr)
                transform->unRegisterUpdatePointer(car->liveMatrix);
            car.reset();
            break;
        }
    // Empty slots at the end are dropped: of cars 0, 1 and 2, removing 1 leaves a hole, removing 2
    // then drops both, and the next car gets index 1.
    while (!objects.empty() && !objects.back())
        objects.pop_back();
}

IObject* cCarRacingGamePrediction::getCarObject(uint8_t index) const
{
    return index < objects.size() && objects[index] ? objects[index]->object : nullptr;
}

void cCarRacingGamePrediction::updateCar(const float* rotationRows, uint8_t objectID, const float* linearVelocity,
                                         const float* angularVelocity, const float* position, const float* wheelA,
                                         const float* wheelB)
{
    const size_t nObject = objects.size();
    if (!KV_ASSERT(BASE, objectID < nObject) || !KV_ASSERT(BASE, objects[objectID] != NULL))
        return;
    tCar& car = *objects[objectID];

    // Five frames, in steps of 0.05 s; a frame under 0.01 s leaves the car alone.
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float delta = timer ? timer->getDeltaSeconds() : 0.0f;
    // A frame of 0.033 s gives 3 and so 0.15 s, one of 0.016 s gives 1 and so 0.05 s. Zero must
    // leave here, as the gap is divided by it below.
    const float blendTime = static_cast<float>(static_cast<int>(delta * 100.0f)) * 0.05f;
    if (blendTime == 0.0f)
        return;

    std::memcpy(car.linearVelocity, linearVelocity, sizeof(car.linearVelocity));
    std::memcpy(car.angularVelocity, angularVelocity, sizeof(car.angularVelocity));
    std::memcpy(car.wheelA, wheelA, sizeof(car.wheelA));
    std::memcpy(car.wheelB, wheelB, sizeof(car.wheelB));
    for (int r = 0; r < 3; ++r) {
        std::memcpy(&car.received[r * 4], &rotationRows[r * 3], 3 * sizeof(float));
        car.received[r * 4 + 3] = 0.0f;
    }
    std::memcpy(&car.received[12], position, 3 * sizeof(float));
    car.received[15] = 1.0f;

    auto* physics = car.object ? dynamic_cast<ICarPhysicsComponent*>(
                                     car.object->getComponent(IObject::PHYSICS_COMPONENT_SLOT))
                               : nullptr;
    if (!physics)
        return;

    const float* live = car.liveMatrix;
    const float gap[3] = {position[0] - live[12], position[1] - live[13], position[2] - live[14]};
    if (std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]) > MAX_BLEND_DISTANCE) {
        const float place[4] = {position[0], position[1], position[2], 1.0f};
        physics->setPose(place, car.received);
        return;
    }

    // Closing speed plus received speed: a gap of 1 over 0.05 s with a received velocity of 10
    // gives 20 + 10 = 30.
    float linear[4] = {};
    for (int i = 0; i < 3; ++i)
        linear[i] = gap[i] / blendTime + linearVelocity[i];

    // The rotation that turns the live rotation into the received one: the live rows are
    // orthonormal, so their inverse is their transpose.
    float inverseLive[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverseLive[r * 3 + c] = live[c * 4 + r];
    float received[9];
    for (int r = 0; r < 3; ++r)
        std::memcpy(&received[r * 3], &rotationRows[r * 3], 3 * sizeof(float));
    float d[9];
    multiply(inverseLive, received, d);
    for (int r = 0; r < 3; ++r)
        normaliseRow(&d[r * 3]);
    // The trace of a rotation is 1 + 2 cos(angle). Rounding can push the cosine past 1, where acos
    // gives NaN, hence the clamp.
    const float cosine = clampFloat((d[0] + d[4] + d[8] - 1.0f) * 0.5f, -1.0f, 1.0f);
    // The axis below is read as for column vectors, but these matrices act on row vectors, so the
    // minus sign turns it back. For a quarter turn from x to y, d[1] = 1 and d[3] = -1: axis z is
    // -1, the angle -1.57, and over 0.05 s the result is about +31.4 around z.
    const float angle = -std::acos(cosine);
    float axis[3] = {d[7] - d[5], d[2] - d[6], d[3] - d[1]};
    normaliseRow(axis);
    const float angular[4] = {angle * axis[0] / blendTime, angle * axis[1] / blendTime, angle * axis[2] / blendTime,
                              0.0f};

    physics->setLinearVelocity(linear);
    physics->setAngularVelocity(angular);
    for (uint8_t wheel = 0; wheel < 4; ++wheel) {
        physics->setWheelValueA(wheelA[wheel], wheel);
        physics->setWheelValueB(wheelB[wheel], wheel);
    }
}

IBase* newCarRacingGamePrediction()
{
    return new (std::nothrow) cCarRacingGamePrediction();
}
