#include "engine/base/cKvbLoader.h"

#include "engine/base/cByteReader.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Where one surface's parts lie in the file, as the check found them.
struct tSurfaceLayout {
    const uint8_t* name = nullptr;
    uint32_t nameLength = 0;
    const uint8_t* bounds = nullptr;
    uint32_t nIndex = 0;
    uint32_t nVertex = 0;
    const uint8_t* indices = nullptr;
    // Preloaded: the interleaved block. Plain: positions, normals, then each property's array.
    std::vector<const uint8_t*> arrays;
    std::vector<uint8_t> propertySizes;
    uint32_t floatsPerVertex = 6;
};

struct tFileLayout {
    bool preloaded = false;
    std::vector<tSurfaceLayout> surfaces;
    const uint8_t* scriptName = nullptr;
    uint32_t scriptNameLength = 0;
};

// A zero-terminated text of at most `length` bytes from the file; NULL for length 0.
char* fileText(const uint8_t* bytes, uint32_t length)
{
    if (length == 0)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(bytes);
    return duplicateString(std::string(text, strnlen(text, length)).c_str());
}

bool takeText(cByteReader& in, const uint8_t*& text, uint32_t& length, const char*& fault)
{
    int32_t announced;
    if (!in.readInt32LE(announced)) {
        fault = "text length cut off";
        return false;
    }
    if (announced < 0 || static_cast<uint32_t>(announced) > in.remaining()) {
        fault = "text length passes the end of the file";
        return false;
    }
    length = static_cast<uint32_t>(announced);
    text = in.take(length);
    return true;
}

// Takes `count` elements of `size` bytes; sizes from the file are multiplied in 64 bits.
const uint8_t* takeArray(cByteReader& in, uint64_t count, uint64_t size)
{
    const uint64_t bytes = count * size;
    if (bytes > in.remaining())
        return nullptr;
    return in.take(static_cast<size_t>(bytes));
}

bool readPropertySize(cByteReader& in, uint8_t& size, const char*& fault)
{
    int32_t value;
    if (!in.readInt32LE(value)) {
        fault = "property size cut off";
        return false;
    }
    if (value < 0 || value > 255) {
        fault = "property size out of range";
        return false;
    }
    size = static_cast<uint8_t>(value);
    return true;
}

bool checkSurface(cByteReader& in, bool preloaded, tSurfaceLayout& surface, const char*& fault)
{
    if (!takeText(in, surface.name, surface.nameLength, fault))
        return false;
    surface.bounds = in.take(6 * 4);
    uint8_t nProperty = 0;
    if (!surface.bounds || !in.readUInt32LE(surface.nIndex) || !in.readUInt32LE(surface.nVertex) ||
        !in.readUInt8(nProperty)) {
        fault = "surface header cut off";
        return false;
    }
    if (nProperty > cKvbLoader::MAX_PROPERTIES) {
        fault = "too many properties";
        return false;
    }

    if (preloaded) {
        uint32_t floats = 6;
        for (uint8_t j = 0; j < nProperty; ++j) {
            uint8_t size;
            if (!readPropertySize(in, size, fault))
                return false;
            surface.propertySizes.push_back(size);
            floats += size;
        }
        int32_t announced;
        if (!in.readInt32LE(announced)) {
            fault = "floats per vertex cut off";
            return false;
        }
        if (announced < 0 || static_cast<uint32_t>(announced) != floats) {
            fault = "floats per vertex do not match the property sizes";
            return false;
        }
        surface.floatsPerVertex = floats;
        surface.indices = takeArray(in, surface.nIndex, 4);
        const uint8_t* block = surface.indices ? takeArray(in, surface.nVertex, uint64_t(floats) * 4) : nullptr;
        if (!block) {
            fault = "index or vertex data passes the end of the file";
            return false;
        }
        surface.arrays.push_back(block);
    } else {
        surface.indices = takeArray(in, surface.nIndex, 4);
        const uint8_t* positions = surface.indices ? takeArray(in, surface.nVertex, 3 * 4) : nullptr;
        const uint8_t* normals = positions ? takeArray(in, surface.nVertex, 3 * 4) : nullptr;
        if (!normals) {
            fault = "index or vertex data passes the end of the file";
            return false;
        }
        surface.arrays = {positions, normals};
        for (uint8_t j = 0; j < nProperty; ++j) {
            uint8_t size;
            if (!readPropertySize(in, size, fault))
                return false;
            const uint8_t* values = takeArray(in, surface.nVertex, uint64_t(size) * 4);
            if (!values) {
                fault = "property data passes the end of the file";
                return false;
            }
            surface.propertySizes.push_back(size);
            surface.arrays.push_back(values);
            surface.floatsPerVertex += size;
        }
    }

    // An index past the vertices would reach into other geometries' data once packed.
    for (uint32_t i = 0; i < surface.nIndex; ++i)
        if (cByteReader::littleEndian32(surface.indices + size_t(i) * 4) >= surface.nVertex) {
            fault = "index not below the vertex count";
            return false;
        }
    return true;
}

bool checkFile(const std::vector<uint8_t>& bytes, tFileLayout& layout, const char*& fault)
{
    cByteReader in(bytes);
    layout.preloaded = bytes.size() >= cKvbLoader::HEADER_LENGTH &&
                       std::memcmp(bytes.data(), cKvbLoader::HEADER, cKvbLoader::HEADER_LENGTH) == 0;
    if (layout.preloaded)
        in.skip(cKvbLoader::HEADER_LENGTH);
    uint8_t nSurface;
    if (!in.readUInt8(nSurface)) {
        fault = "surface count cut off";
        return false;
    }
    layout.surfaces.resize(nSurface);
    for (tSurfaceLayout& surface : layout.surfaces)
        if (!checkSurface(in, layout.preloaded, surface, fault))
            return false;
    return takeText(in, layout.scriptName, layout.scriptNameLength, fault);
}

// A std::malloc copy of little-endian 32-bit words in host order (at least one byte, so that
// an empty array is not mistaken for a failed one).
void* copyWords(const uint8_t* bytes, uint64_t count)
{
    void* words = std::malloc(count ? static_cast<size_t>(count) * 4 : 1);
    if (!words || !count)
        return words;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(words, bytes, static_cast<size_t>(count) * 4);
    } else {
        auto* out = static_cast<uint32_t*>(words);
        for (uint64_t i = 0; i < count; ++i)
            out[i] = cByteReader::littleEndian32(bytes + i * 4);
    }
    return words;
}

bool buildSurface(const tSurfaceLayout& layout, bool preloaded, tKvoSurface& surface)
{
    surface.materialName = fileText(layout.name, layout.nameLength);
    IBase* made = nullptr;
    {
        cTightPackedFactorySwitch tightPacked;
        made = gKernel ? gKernel->get(ClassID::GEOMETRY) : nullptr;
    }
    auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(made);
    if (!geometry) {
        delete made;
        return true;
    }
    surface.geometry = geometry;

    float bounds[6];
    cByteReader boundsReader(layout.bounds, 6 * 4);
    for (float& value : bounds)
        boundsReader.readFloatLE(value);
    geometry->setMinMax(glm::vec4(bounds[0], bounds[1], bounds[2], 0.0f), glm::vec4(bounds[3], bounds[4], bounds[5], 0.0f));

    void* indices = copyWords(layout.indices, layout.nIndex);
    if (!indices)
        return false;
    geometry->setBuffer(0, layout.nIndex, cKvoGeometryTightPacked::CODE_INDEX, indices, 255);
    const uint32_t nVertex = layout.nVertex;
    if (preloaded) {
        // One block for every vertex buffer: the geometry is interleaved as it stands.
        void* block = copyWords(layout.arrays[0], uint64_t(nVertex) * layout.floatsPerVertex);
        if (!block)
            return false;
        geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_POSITION, block, 3);
        geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_NORMAL, block, 3);
        for (size_t j = 0; j < layout.propertySizes.size(); ++j)
            geometry->setBuffer(static_cast<uint8_t>(j), nVertex, cKvoGeometryTightPacked::CODE_TANGENT, block,
                                layout.propertySizes[j]);
        return true;
    }
    void* positions = copyWords(layout.arrays[0], uint64_t(nVertex) * 3);
    if (!positions)
        return false;
    geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_POSITION, positions, 3);
    void* normals = copyWords(layout.arrays[1], uint64_t(nVertex) * 3);
    if (!normals)
        return false;
    geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_NORMAL, normals, 3);
    for (size_t j = 0; j < layout.propertySizes.size(); ++j) {
        void* values = copyWords(layout.arrays[2 + j], uint64_t(nVertex) * layout.propertySizes[j]);
        if (!values)
            return false;
        geometry->setBuffer(static_cast<uint8_t>(j), nVertex, cKvoGeometryTightPacked::CODE_TANGENT, values,
                            layout.propertySizes[j]);
    }
    return true;
}

// ---- writing ------------------------------------------------------------------------------

void putUInt32(std::vector<uint8_t>& out, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
}

void putInt32(std::vector<uint8_t>& out, int32_t value)
{
    putUInt32(out, static_cast<uint32_t>(value));
}

void putFloat(std::vector<uint8_t>& out, float value)
{
    putUInt32(out, std::bit_cast<uint32_t>(value));
}

// Host-order 32-bit words, little-endian.
void putWords(std::vector<uint8_t>& out, const void* words, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(words);
    if constexpr (std::endian::native == std::endian::little) {
        out.insert(out.end(), bytes, bytes + count * 4);
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint32_t word;
            std::memcpy(&word, bytes + i * 4, 4);
            putUInt32(out, word);
        }
    }
}

// Length with the zero, then the text; 0 alone for none.
void putText(std::vector<uint8_t>& out, const char* text)
{
    if (!text) {
        putInt32(out, 0);
        return;
    }
    const size_t length = std::strlen(text) + 1;
    putInt32(out, static_cast<int32_t>(length));
    out.insert(out.end(), text, text + length);
}

void putSurface(std::vector<uint8_t>& out, const tKvoSurface& surface, cKvoGeometryTightPacked* geometry)
{
    putText(out, surface.materialName);
    glm::vec4 minimum(0.0f);
    glm::vec4 maximum(0.0f);
    if (surface.geometry)
        surface.geometry->getMinMax(minimum, maximum);
    for (int axis = 0; axis < 3; ++axis)
        putFloat(out, minimum[axis]);
    for (int axis = 0; axis < 3; ++axis)
        putFloat(out, maximum[axis]);

    // This geometry's own part of its shared record: indices back to local ones.
    const cKvoGeometryTightPacked::tTightPackedBuffer* record =
        geometry ? cKvoGeometryTightPacked::getTightPackedBuffer(geometry->getTightPackedBufferID()) : nullptr;
    uint32_t nIndex = 0;
    uint32_t nVertex = 0;
    uint32_t floats = 6;
    std::vector<uint8_t> sizes;
    if (geometry) {
        for (uint8_t b = 3; b < geometry->getNBuffers(); ++b) {
            sizes.push_back(geometry->getBufferSize(b));
            floats += geometry->getBufferSize(b);
        }
        if (record && record->stride == floats * 4 &&
            size_t(geometry->getStartIndex()) + geometry->getNIndex() <= record->indexData.size() &&
            (size_t(geometry->getBaseVertex()) + geometry->getNVertex()) * record->stride <= record->vertexData.size()) {
            nIndex = geometry->getNIndex();
            nVertex = geometry->getNVertex();
        }
    }
    putUInt32(out, nIndex);
    putUInt32(out, nVertex);
    out.push_back(static_cast<uint8_t>(sizes.size()));
    for (uint8_t size : sizes)
        putInt32(out, size);
    putInt32(out, static_cast<int32_t>(floats));
    for (uint32_t i = 0; i < nIndex; ++i)
        putUInt32(out, record->indexData[geometry->getStartIndex() + i] - geometry->getBaseVertex());
    if (nVertex)
        putWords(out, record->vertexData.data() + size_t(geometry->getBaseVertex()) * record->stride,
                 size_t(nVertex) * floats);
}

} // namespace

cKvbLoader::cKvbLoader()
{
    classId = ClassID::KVB_LOADER;
}

tKvoObjectData* cKvbLoader::load(const char* fileName)
{
    IFileManager* fileManager = getFileManager();
    if (!fileName || !fileManager)
        return nullptr;
    cBinaryFile* file = fileManager->openBinaryFile(fileName, IFile::READ);
    if (!file)
        return nullptr;
    const std::vector<uint8_t> bytes = cByteReader::readWholeFile(file);
    fileManager->closeFile(file);

    tFileLayout layout;
    const char* fault = nullptr;
    if (!checkFile(bytes, layout, fault)) {
        LOG_ERR(BASE, "Failed to load geometry from <%s>! (%s)", fileName, fault);
        return nullptr;
    }

    auto* data = new (std::nothrow) tKvoObjectData();
    if (!data)
        return nullptr;
    data->scriptName = fileText(layout.scriptName, layout.scriptNameLength);
    data->surfaces.resize(layout.surfaces.size());
    data->nSurface = static_cast<uint8_t>(layout.surfaces.size());
    for (size_t s = 0; s < layout.surfaces.size(); ++s)
        if (!buildSurface(layout.surfaces[s], layout.preloaded, data->surfaces[s])) {
            LOG_ERR(BASE, "Failed to load geometry from <%s>! (out of memory)", fileName);
            destroyKvoObjectData(data);
            return nullptr;
        }
    return data;
}

void cKvbLoader::save(tKvoObjectData* data, const char* fileName)
{
    IFileManager* fileManager = getFileManager();
    if (!fileName || !fileManager)
        return;
    // An old file is better kept than replaced by an empty one: the level then falls back to
    // the kvo when it is newer.
    if (!data) {
        LOG_ERR(BASE, "No object to save to <%s>!", fileName);
        return;
    }
    cBinaryFile* file = fileManager->openBinaryFile(fileName, IFile::WRITE);
    if (!file)
        return;

    std::vector<uint8_t> out(HEADER, HEADER + HEADER_LENGTH);
    const bool collision = std::strstr(fileName, "coll_") != nullptr;
    const size_t nSurface = std::min<size_t>(data->surfaces.size(), 255);
    for (size_t s = 0; s < nSurface; ++s) {
        auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(data->surfaces[s].geometry);
        if (!geometry)
            continue;
        const char* material = data->surfaces[s].materialName;
        if (material && std::strstr(material, "flare_"))
            writeFlareCentres(geometry);
        else if (!collision)
            geometry->calculateTangents();
        // Every vertex carries a normal in the file.
        if (geometry->getBufferSize(2) != 3 && geometry->getNVertex() > 0)
            geometry->addVertexNormal(0, 0.0f, 0.0f, 0.0f);
    }

    out.push_back(static_cast<uint8_t>(nSurface));
    for (size_t s = 0; s < nSurface; ++s) {
        tKvoSurface& surface = data->surfaces[s];
        auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(surface.geometry);
        if (geometry)
            geometry->preload();
        putSurface(out, surface, geometry);
        // Deleting it empties its part of the record before the next surface is packed.
        if (geometry) {
            delete geometry;
            surface.geometry = nullptr;
        }
    }
    putText(out, data->scriptName);

    if (file->write(out.data(), out.size()) != out.size())
        LOG_ERR(BASE, "Failed to write <%s>!", fileName);
    fileManager->closeFile(file);
}

void writeFlareCentres(cKvoGeometryTightPacked* geometry)
{
    if (!geometry)
        return;
    const auto* indices = reinterpret_cast<const uint32_t*>(geometry->getOwnBuffer(0));
    const uint32_t nVertex = geometry->getNVertex();
    for (uint32_t first = 0; indices && first + 6 <= geometry->getNIndex(); first += 6) {
        glm::vec3 sum(0.0f);
        bool inside = true;
        for (uint32_t k = 0; k < 6 && inside; ++k) {
            const float* position = geometry->getElement(1, indices[first + k]);
            inside = position && indices[first + k] < nVertex;
            if (inside)
                sum += glm::vec3(position[0], position[1], position[2]);
        }
        if (!inside)
            continue;
        const glm::vec3 centre = sum * 0.16666667f;
        for (uint32_t k = 0; k < 6; ++k)
            geometry->addVertexNormal(indices[first + k], centre.x, centre.y, centre.z);
    }
}

IBase* newKvbLoader()
{
    return new (std::nothrow) cKvbLoader();
}
