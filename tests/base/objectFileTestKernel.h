#pragma once

#include "engine/base/cBone.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/tKvoObjectData.h"
#include "engine/kernel/cXmlProcessor.h"
#include "support/cLocalKernel.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A class registry with a file manager rooted in a fresh folder and the factories the object
// loaders use: plain geometry (which they switch to tight-packed), bones, their transforms and
// tree components, the XML processor.
class cObjectFileTestKernel : public cFileTestKernel {
public:
    cObjectFileTestKernel()
    {
        kernel.factory(ClassID::GEOMETRY) = newGeometry;
        kernel.factory(ClassID::BONE) = kernelFactory<cBone>;
        kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>;
        kernel.factory(ClassID::OBJECT_TREE_COMPONENT) = kernelFactory<cObjectTreeComponent>;
        kernel.factory(ClassID::XML_PROCESSOR) = kernelFactory<cXmlProcessor>;
    }
};

struct tObjectDataDeleter {
    void operator()(tKvoObjectData* data) const { destroyKvoObjectData(data); }
};
using tObjectData = std::unique_ptr<tKvoObjectData, tObjectDataDeleter>;

inline std::string readObjectFixture(const std::string& name)
{
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/objects/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline cKvoGeometryTightPacked* tightPacked(const tKvoSurface& surface)
{
    return dynamic_cast<cKvoGeometryTightPacked*>(surface.geometry);
}

// A vertex's element of a vertex buffer (1 and up), wherever it lies; empty without one.
inline std::vector<float> geometryElementOf(const cKvoGeometryTightPacked& geometry, uint8_t buffer, uint32_t vertex)
{
    const float* element = geometry.getElement(buffer, vertex);
    return element ? std::vector<float>(element, element + geometry.getBufferSize(buffer)) : std::vector<float>();
}

// Positions, normals and every property of the corners, triangle by triangle.
inline std::vector<std::vector<float>> geometryCornersOf(const cKvoGeometryTightPacked& geometry)
{
    std::vector<std::vector<float>> corners;
    const auto* indices = reinterpret_cast<const uint32_t*>(geometry.getOwnBuffer(0));
    for (uint32_t i = 0; indices && i < geometry.getNIndex(); ++i) {
        std::vector<float> corner;
        for (uint8_t b = 1; b < geometry.getNBuffers(); ++b) {
            const std::vector<float> element = geometryElementOf(geometry, b, indices[i]);
            corner.insert(corner.end(), element.begin(), element.end());
        }
        corners.push_back(corner);
    }
    return corners;
}
