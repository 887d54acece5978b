/*
 * Assembles a drivable car in a level from a body, a collision hull and four wheels. It derives
 * the file paths from the car and wheel names under the directory given by setCarDir, which must
 * be called before loadCar. The body is instantiated, the collision geometry is welded into a
 * hull, and each vertex of the drawn body and glass is tied to its nearest hull vertex. Last, a
 * car physics component is attached to the body and receives the hull and the wheels.
 */
#include "engine/base/cKvoCarLoader.h"

#include "engine/base/ILevel.h"
#include "engine/base/ILodData.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Paths longer than the buffer are cut, as the names of the car's files are.
template <size_t N> void formatPath(char (&path)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));
// N is deduced from the array, so the limit always matches the buffer; vsnprintf also ends a cut
// path with a zero.
template <size_t N> void formatPath(char (&path)[N], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(path, N, format, args);
    va_end(args);
}

// The geometry the part's render component draws at the base level.
cKvoGeometryTightPacked* drawnGeometry(IObject* part)
{
    auto* render = part ? dynamic_cast<IRenderComponent*>(part->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
    ILodData* lodData = render ? render->getLodData() : nullptr;
    return dynamic_cast<cKvoGeometryTightPacked*>(lodData ? lodData->getGeometry(-1.0f) : nullptr);
}

// Each vertex's damage weight is the index of the hull vertex nearest to it.
void addDamageWeights(cKvoGeometryTightPacked* geometry, const cKvoGeometryTightPacked* hull)
{
    if (!geometry)
        return;
    geometry->addDamageWeightBuffer();
    const uint32_t nHull = hull ? hull->getNVertex() : 0;
    for (uint32_t v = 0; v < geometry->getNVertex(); ++v) {
        const float* p = geometry->getElement(1, v);
        if (!p)
            continue;
        float nearest = 3.4028235e38f;
        uint32_t nearestIndex = 0;
        for (uint32_t w = 0; w < nHull; ++w) {
            const float* q = hull->getElement(1, w);
            const float distance = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                             (p[2] - q[2]) * (p[2] - q[2]));
            // The strict comparison keeps the lowest index on a tie: distances 2.0, 0.5 and 0.5
            // give index 1, stored as the weight 1.0.
            if (distance < nearest) {
                nearest = distance;
                nearestIndex = w;
            }
        }
        geometry->addDamageWeight(v, static_cast<float>(nearestIndex));
    }
}

} // namespace

cKvoCarLoader::cKvoCarLoader()
{
    classId = ClassID::KVO_CAR_LOADER;
}

cKvoCarLoader::~cKvoCarLoader()
{
    std::free(carDir);
}

void cKvoCarLoader::setCarDir(const char* directory)
{
    // The object owns its copy of the directory, so the old one is freed before it is replaced,
    // and the destructor frees the last.
    std::free(carDir);
    carDir = duplicateString(directory);
}

ICarPhysicsComponent* cKvoCarLoader::loadCar(const char* carName, const char* wheelName, ILevel* level)
{
    if (!KV_ASSERT(BASE, carDir != NULL) || !KV_ASSERT(BASE, level != NULL) || !carName || !wheelName)
        return nullptr;

    // The folder is the car name without its four-character prefix, in lower case.
    char folder[MAX_PATH + 1];
    // The skip is limited to the name's length, so a shorter name ends at its zero and gives an
    // empty folder. "abc_Van" gives "van".
    const char* rest = carName + std::min<size_t>(std::strlen(carName), 4);
    size_t length = 0;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which plain char can hold for non-ASCII letters.
    for (; rest[length] && length < MAX_PATH; ++length)
        folder[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[length])));
    folder[length] = '\0';

    char bodyPath[MAX_PATH + 1];
    char collisionPath[MAX_PATH + 1];
    char leftWheelPath[MAX_PATH + 1];
    char rightWheelPath[MAX_PATH + 1];
    // Only the folder is in lower case; the file name keeps the car name as given. With the
    // directory "cars", "abc_Van" gives "/cars/van/abc_Van", and "_coll" is added for the hull.
    formatPath(bodyPath, "/%s/%s/%s", carDir, folder, carName);
    formatPath(collisionPath, "%s_coll", bodyPath);
    formatPath(leftWheelPath, "/%s/wheels/%s_left", carDir, wheelName);
    formatPath(rightWheelPath, "/%s/wheels/%s_right", carDir, wheelName);

    const int32_t bodyKey = level->getObject(bodyPath);
    const int32_t collisionKey = level->getObject(collisionPath);
    IObject* body = level->createInstanceAutoId(bodyKey, bodyPath, 1, nullptr);
    if (!body) {
        LOG_ERR(BASE, "Failed to create the car body <%s>!", bodyPath);
        return nullptr;
    }

    cKvoGeometryTightPacked* hull = cKvoGeometryTightPacked::weldGeometry(
        dynamic_cast<cKvoGeometryTightPacked*>(level->getGeometry(collisionKey, 0)));
    // Must follow the welding, which reads the geometry of this object. From here on only `hull`
    // is used.
    level->unloadObject(collisionKey);

    // Later matching children replace earlier ones; without them the instance is the part.
    IObject* bodyPart = body;
    IObject* glassPart = body;
    // A child whose name holds both words serves as both parts, and a body without a tree
    // component is its own body and glass.
    if (auto* tree = dynamic_cast<cObjectTreeComponent*>(body->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT)))
        for (uint16_t i = 0; i < tree->getNChild(); ++i) {
            IObject* child = tree->getChild(i);
            const char* name = child ? child->getObjectName() : nullptr;
            if (name && std::strstr(name, "body"))
                bodyPart = child;
            if (name && std::strstr(name, "glass"))
                glassPart = child;
        }
    cKvoGeometryTightPacked* bodyGeometry = drawnGeometry(bodyPart);
    cKvoGeometryTightPacked* glassGeometry = drawnGeometry(glassPart);
    addDamageWeights(bodyGeometry, hull);
    // One geometry serving as both would get a second, identical damage buffer.
    if (glassGeometry != bodyGeometry)
        addDamageWeights(glassGeometry, hull);

    const int32_t rightWheelKey = level->getObject(rightWheelPath);
    const int32_t leftWheelKey = level->getObject(leftWheelPath);
    IObject* wheels[4];
    for (int w = 0; w < 4; ++w) {
        // Even positions are right wheels and odd ones left, the order that WHEEL_NUMBERS expects.
        const bool right = w % 2 == 0;
        wheels[w] = level->createInstanceAutoId(right ? rightWheelKey : leftWheelKey,
                                                right ? rightWheelPath : leftWheelPath, 1, nullptr);
    }

    auto* car = kernelNew<ICarPhysicsComponent>(ClassID::PHYSICS_CAR_COMPONENT);
    if (!car) {
        // Nothing has taken the hull over yet, so it is deleted here. The body and wheel instances
        // stay in the level, so a NULL answer does not mean that no car was placed.
        delete hull;
        LOG_WRN(BASE, "No physics car component: car <%s> has no physics!", bodyPath);
        return nullptr;
    }
    body->setComponent(IObject::PHYSICS_COMPONENT_SLOT, car);
    car->setObject(body);
    car->setCollisionGeometry(hull);
    // The wheel numbers of right, left, right, left.
    static const uint8_t WHEEL_NUMBERS[4] = {1, 0, 3, 2};
    // Position 2, a right wheel, becomes number 3: right wheels get the odd numbers and left
    // wheels the even ones.
    for (int w = 0; w < 4; ++w)
        car->setWheel(WHEEL_NUMBERS[w], wheels[w]);
    return car;
}

IBase* newKvoCarLoader()
{
    return new (std::nothrow) cKvoCarLoader();
}
