/*
 * Turns kvb files into tight-packed geometries and writes such geometries back. Loading runs in
 * two stages: readFile pulls the whole file through a counting cursor into plain tFileData, and
 * only when that succeeded and the file is closed does buildSurface create geometries and hand
 * them the blocks. A damaged file therefore never leaves half-built objects, since the
 * intermediate data frees its own blocks. Saving works on the geometries themselves: one pass
 * completes their normals and tangents, a second packs, serialises and deletes them one at a time,
 * and the collected bytes go to disk in one write. The read and put helpers mirror each other and
 * must change together.
 */
#include "engine/base/cKvbLoader.h"

#include "engine/base/cByteReader.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A std::malloc block of at least one byte (an empty array is not mistaken for a failed one),
// freed unless handed on.
struct tFreeBlock {
    // The blocks come from std::malloc, so they must go back through std::free and not through
    // delete.
    void operator()(void* block) const { std::free(block); }
};
using tBlock = std::unique_ptr<void, tFreeBlock>;

// The file read front to back through its buffered stream: the large arrays go straight into
// the blocks the geometry keeps, and every count is checked against the bytes still unread
// before anything is allocated for it.
class cFileCursor {
public:
    // The size is what the file reported; `left` counts down from it, and no read goes beyond it.
    cFileCursor(cBinaryFile* file, uint64_t size) : file(file), left(size) {}

    uint64_t remaining() const { return left; }

    bool read(void* to, size_t bytes)
    {
        if (bytes > left)
            return false;
        // A short read means the stream gave less than the size promised. Zeroing `left` makes
        // each later read of at least one byte fail too, so parsing cannot go on at a wrong
        // offset.
        if (bytes && file->read(to, bytes) != bytes) {
            left = 0;
            return false;
        }
        left -= bytes;
        return true;
    }
    bool readUInt8(uint8_t& value) { return read(&value, 1); }
    bool readUInt32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!read(bytes, 4))
            return false;
        value = cByteReader::littleEndian32(bytes);
        return true;
    }
    bool readInt32(int32_t& value)
    {
        uint32_t bits;
        const bool done = readUInt32(bits);
        if (done)
            value = static_cast<int32_t>(bits);
        return done;
    }
    // `count` little-endian 32-bit words into a new block in host order; sizes from the file
    // are multiplied in 64 bits. An empty block when they pass the end of the file.
    tBlock readWords(uint64_t count)
    {
        // Dividing `left` avoids any overflow that multiplying `count` could bring: with 10 bytes
        // left at most 2 words pass. It also keeps a forged count from causing a huge allocation.
        if (count > left / 4)
            return nullptr;
        const size_t bytes = static_cast<size_t>(count) * 4;
        tBlock block(std::malloc(bytes ? bytes : 1));
        if (!block) {
            // Both failures answer an empty block; this flag is how callers tell a failed
            // allocation from data that passes the end of the file.
            outOfMemory = true;
            return nullptr;
        }
        if (!read(block.get(), bytes))
            return nullptr;
        // On a big-endian host each word is converted in place, since the block is handed to the
        // geometry as it is.
        if constexpr (std::endian::native != std::endian::little) {
            auto* words = static_cast<uint32_t*>(block.get());
            for (size_t i = 0; i < count; ++i)
                words[i] = cByteReader::littleEndian32(reinterpret_cast<const uint8_t*>(words + i));
        }
        return block;
    }

    bool outOfMemory = false;

private:
    cBinaryFile* file;
    uint64_t left;
};

// One surface as read from the file, its arrays in the blocks its geometry will own.
struct tSurfaceData {
    // Keeps "no name" apart from "empty name": the first becomes a NULL material name, the second
    // an empty string.
    bool named = false;
    std::string name;
    float bounds[6] = {};
    uint32_t nIndex = 0;
    uint32_t nVertex = 0;
    // Owned here until buildSurface releases it to a geometry; if loading stops before that, the
    // destructor frees it.
    tBlock indices;
    // Preloaded: the interleaved block. Plain: positions, normals, then each property's array.
    std::vector<tBlock> arrays;
    std::vector<uint8_t> propertySizes;
};

struct tFileData {
    bool preloaded = false;
    std::vector<tSurfaceData> surfaces;
    bool hasScript = false;
    std::string scriptName;
};

// A length (with the zero; 0 = none) and at most that many bytes of text, cut at the first zero.
bool readText(cFileCursor& in, bool& present, std::string& text, const char*& fault)
{
    int32_t announced;
    if (!in.readInt32(announced)) {
        fault = "text length cut off";
        return false;
    }
    // The negative test must come first: the cast would turn -1 into a huge unsigned number.
    // Checking against the unread bytes also bounds the resize below.
    if (announced < 0 || static_cast<uint64_t>(announced) > in.remaining()) {
        fault = "text length passes the end of the file";
        return false;
    }
    text.resize(static_cast<size_t>(announced));
    in.read(text.data(), text.size());
    // The announced length includes the closing zero, which the string must not keep: 5 bytes
    // "body" plus zero become a text of 4 characters. A length of 1 gives a text that is present
    // but empty.
    text.resize(strnlen(text.c_str(), text.size()));
    present = announced != 0;
    return true;
}

// NULL stands for an absent text, so callers can tell it from an empty one. putText makes the same
// distinction when saving.
char* duplicateText(bool present, const std::string& text)
{
    return present ? duplicateString(text.c_str()) : nullptr;
}

bool readPropertySize(cFileCursor& in, uint8_t& size, const char*& fault)
{
    int32_t value;
    if (!in.readInt32(value)) {
        fault = "property size cut off";
        return false;
    }
    // Sizes are int32 in the file but one byte in the geometry's buffer description, so a value
    // such as 256 has to be refused here and not cut to 0 by the cast.
    if (value < 0 || value > 255) {
        fault = "property size out of range";
        return false;
    }
    size = static_cast<uint8_t>(value);
    return true;
}

// Appends one block to `arrays`. The order of the calls fixes each array's position, which
// buildSurface relies on when it picks them by index.
bool readArray(cFileCursor& in, uint64_t count, std::vector<tBlock>& arrays, const char* passing, const char*& fault)
{
    tBlock block = in.readWords(count);
    if (!block) {
        fault = in.outOfMemory ? "out of memory" : passing;
        return false;
    }
    arrays.push_back(std::move(block));
    return true;
}

// Whether every word is below `limit`. Four words at a time with no branch, and no chain but
// one OR per four words: a running maximum compared word by word waited on each comparison and
// cost about as much as reading the file.
bool allBelow(const uint32_t* words, size_t count, uint32_t limit)
{
    // With no vertices only an empty index list is valid. The early answer also keeps `limit - 1`
    // from wrapping to the largest value, which would let every index through.
    if (limit == 0)
        return count == 0;
    const uint32_t last = limit - 1;
    size_t i = 0;
    uint32_t above = 0;
#if defined(__SSE2__)
    // SSE2 compares signed words: both sides move by 2^31 to compare them unsigned.
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    // Flipping the top bit maps unsigned order onto signed order: 0 becomes the smallest signed
    // value and 0x80000000 becomes 0. Testing "greater than last" replaces "not below limit"
    // because SSE2 offers a signed greater-than.
    const __m128i biasedLast = _mm_set1_epi32(static_cast<int32_t>(last ^ 0x80000000u));
    __m128i first = _mm_setzero_si128(), second = _mm_setzero_si128();
    // Two independent accumulators take four words each per round. With 19 words this loop handles
    // 16 and the scalar loop the last 3.
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 4));
        first = _mm_or_si128(first, _mm_cmpgt_epi32(_mm_xor_si128(a, bias), biasedLast));
        second = _mm_or_si128(second, _mm_cmpgt_epi32(_mm_xor_si128(b, bias), biasedLast));
    }
    // A failed comparison leaves all bits of its lane set, so the byte mask is nonzero as soon as
    // one word was too large.
    above = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(first, second)));
#endif
    // Takes the tail after the vector loop, or all words where SSE2 is missing. `above` carries
    // over the vector result, so it must not be reset here.
    for (; i < count; ++i)
        above |= words[i] > last;
    return above == 0;
}

// Reads one surface in either layout. Both begin with the same header; they differ in where the
// property sizes stand and in whether the vertex data is one interleaved block or separate arrays.
bool readSurface(cFileCursor& in, bool preloaded, tSurfaceData& surface, const char*& fault)
{
    if (!readText(in, surface.named, surface.name, fault))
        return false;
    uint8_t bounds[6 * 4];
    uint8_t nProperty = 0;
    if (!in.read(bounds, sizeof(bounds)) || !in.readUInt32(surface.nIndex) || !in.readUInt32(surface.nVertex) ||
        !in.readUInt8(nProperty)) {
        fault = "surface header cut off";
        return false;
    }
    for (int k = 0; k < 6; ++k)
        surface.bounds[k] = std::bit_cast<float>(cByteReader::littleEndian32(bounds + k * 4));
    if (nProperty > cKvbLoader::MAX_PROPERTIES) {
        fault = "too many properties";
        return false;
    }

    const char* passing = "index or vertex data passes the end of the file";
    if (preloaded) {
        // Position and normal take 3 floats each. Properties of sizes 3 and 2 bring the total to
        // 11, which the file must announce as well. At most 252 properties of 255 floats fit
        // easily in 32 bits.
        uint32_t floats = 6;
        for (uint8_t j = 0; j < nProperty; ++j) {
            uint8_t size;
            if (!readPropertySize(in, size, fault))
                return false;
            surface.propertySizes.push_back(size);
            floats += size;
        }
        int32_t announced;
        if (!in.readInt32(announced)) {
            fault = "floats per vertex cut off";
            return false;
        }
        // The sum of the sizes decides how the block is cut into vertices, so a different
        // announced total means that the layout cannot be trusted.
        if (announced < 0 || static_cast<uint32_t>(announced) != floats) {
            fault = "floats per vertex do not match the property sizes";
            return false;
        }
        surface.indices = in.readWords(surface.nIndex);
        if (!surface.indices) {
            fault = in.outOfMemory ? "out of memory" : passing;
            return false;
        }
        // The product is made in 64 bits: a 32-bit vertex count times the floats per vertex could
        // wrap to a small number and pass the size check.
        if (!readArray(in, uint64_t(surface.nVertex) * floats, surface.arrays, passing, fault))
            return false;
    } else {
        surface.indices = in.readWords(surface.nIndex);
        if (!surface.indices) {
            fault = in.outOfMemory ? "out of memory" : passing;
            return false;
        }
        // Positions become arrays[0] and normals arrays[1]; property j then lands at arrays[2 +
        // j].
        if (!readArray(in, uint64_t(surface.nVertex) * 3, surface.arrays, passing, fault) ||
            !readArray(in, uint64_t(surface.nVertex) * 3, surface.arrays, passing, fault))
            return false;
        // In the plain layout each size stands directly before its own array, so the sizes cannot
        // be collected in advance as in the preloaded branch.
        for (uint8_t j = 0; j < nProperty; ++j) {
            uint8_t size;
            if (!readPropertySize(in, size, fault) ||
                !readArray(in, uint64_t(surface.nVertex) * size, surface.arrays,
                           "property data passes the end of the file", fault))
                return false;
            surface.propertySizes.push_back(size);
        }
    }

    // An index past the vertices would reach into other geometries' data once packed.
    if (!allBelow(static_cast<const uint32_t*>(surface.indices.get()), surface.nIndex, surface.nVertex)) {
        fault = "index not below the vertex count";
        return false;
    }
    return true;
}

// Starts again at the first byte with a full byte budget. Seeking alone would not do, because the
// header attempt may have lowered `left`.
void rewindTo(cBinaryFile* file, cFileCursor& in, uint64_t size)
{
    file->seek(0, 0);
    in = cFileCursor(file, size);
}

bool readFile(cBinaryFile* file, uint64_t size, tFileData& data, const char*& fault)
{
    cFileCursor in(file, size);
    char header[cKvbLoader::HEADER_LENGTH];
    // The read comes first in the condition, so a file shorter than the header is never compared
    // against unfilled bytes; it is tried as the plain layout instead.
    data.preloaded = in.read(header, sizeof(header)) &&
                     std::memcmp(header, cKvbLoader::HEADER, cKvbLoader::HEADER_LENGTH) == 0;
    // The plain layout starts with its surface count.
    if (!data.preloaded)
        rewindTo(file, in, size);
    uint8_t nSurface;
    if (!in.readUInt8(nSurface)) {
        fault = "surface count cut off";
        return false;
    }
    // The count is a single byte, so at most 255 surfaces are made before their data has been
    // checked.
    data.surfaces.resize(nSurface);
    for (tSurfaceData& surface : data.surfaces)
        if (!readSurface(in, data.preloaded, surface, fault))
            return false;
    return readText(in, data.hasScript, data.scriptName, fault);
}

// Moves one checked surface into its final form. Without a tight-packed geometry the surface keeps
// only its material name, and the blocks stay with `read`, which frees them.
void buildSurface(tSurfaceData& read, bool preloaded, tKvoSurface& surface)
{
    surface.materialName = duplicateText(read.named, read.name);
    IBase* made = nullptr;
    {
        // The switch lives only inside these braces, around the kernel call, so it does not affect
        // geometries made later. The cast below checks that the wanted type really came out.
        cTightPackedFactorySwitch tightPacked;
        made = gKernel ? gKernel->get(ClassID::GEOMETRY) : nullptr;
    }
    auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(made);
    if (!geometry) {
        delete made;
        return;
    }
    surface.geometry = geometry;

    const float* bounds = read.bounds;
    geometry->setMinMax(glm::vec4(bounds[0], bounds[1], bounds[2], 0.0f), glm::vec4(bounds[3], bounds[4], bounds[5], 0.0f));
    geometry->setBuffer(0, read.nIndex, cKvoGeometryTightPacked::CODE_INDEX, read.indices.release(), 255);
    const uint32_t nVertex = read.nVertex;
    if (preloaded) {
        // One block for every vertex buffer: the geometry is interleaved as it stands.
        void* block = read.arrays[0].release();
        // The same pointer is passed for positions, normals and each property. That is why it is
        // released once into a local: a second release would give NULL.
        geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_POSITION, block, 3);
        geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_NORMAL, block, 3);
        for (size_t j = 0; j < read.propertySizes.size(); ++j)
            geometry->setBuffer(static_cast<uint8_t>(j), nVertex, cKvoGeometryTightPacked::CODE_TANGENT, block,
                                read.propertySizes[j]);
        return;
    }
    geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_POSITION, read.arrays[0].release(), 3);
    geometry->setBuffer(0, nVertex, cKvoGeometryTightPacked::CODE_NORMAL, read.arrays[1].release(), 3);
    for (size_t j = 0; j < read.propertySizes.size(); ++j)
        geometry->setBuffer(static_cast<uint8_t>(j), nVertex, cKvoGeometryTightPacked::CODE_TANGENT,
                            read.arrays[2 + j].release(), read.propertySizes[j]);
}

// ---- writing ------------------------------------------------------------------------------

void putUInt32(std::vector<uint8_t>& out, uint32_t value)
{
    // Shifting gives the low byte first on any host: 0x01020304 is stored as 04 03 02 01.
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
    // The closing zero is counted and written: "body" gives length 5 and five bytes. An empty text
    // gives length 1, so it does not read back as absent.
    const size_t length = std::strlen(text) + 1;
    putInt32(out, static_cast<int32_t>(length));
    out.insert(out.end(), text, text + length);
}

void putSurface(std::vector<uint8_t>& out, const tKvoSurface& surface, cKvoGeometryTightPacked* geometry)
{
    putText(out, surface.materialName);
    glm::vec4 minimum(0.0f);
    glm::vec4 maximum(0.0f);
    // The bounds come from the surface's geometry whatever its type, while indices and vertices
    // below need a tight-packed one. Without any geometry the bounds are zero.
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
    // Position and normal again. The loop adds the buffers from number 3 on, so `floats` must
    // match what readSurface recomputes from the written sizes.
    uint32_t floats = 6;
    std::vector<uint8_t> sizes;
    if (geometry) {
        for (uint8_t b = 3; b < geometry->getNBuffers(); ++b) {
            sizes.push_back(geometry->getBufferSize(b));
            floats += geometry->getBufferSize(b);
        }
        // The record is used only if its stride agrees with the sizes and this geometry's range
        // lies wholly inside its data. Otherwise both counts stay 0 and a surface without indices
        // and vertices is written, which still reads back as valid.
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
    // Indices in the shared record count from its first vertex, those in the file from the
    // surface's own: with a base vertex of 100, a stored 105 is written as 5. A nonzero nIndex
    // implies that `record` is not NULL.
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
    const int64_t size = file->getSize();
    // The cursor takes the stream to stand at the first byte, as it counts down from the full
    // size.
    file->seek(0, 0);
    tFileData read;
    const char* fault = nullptr;
    const bool whole = readFile(file, size > 0 ? static_cast<uint64_t>(size) : 0, read, fault);
    // Closed before the result is looked at, so that success and failure both release the file.
    fileManager->closeFile(file);
    if (!whole) {
        LOG_ERR(BASE, "Failed to load geometry from <%s>! (%s)", fileName, fault);
        return nullptr;
    }

    auto* data = new (std::nothrow) tKvoObjectData();
    if (!data)
        return nullptr;
    data->scriptName = duplicateText(read.hasScript, read.scriptName);
    data->surfaces.resize(read.surfaces.size());
    data->nSurface = static_cast<uint8_t>(read.surfaces.size());
    for (size_t s = 0; s < read.surfaces.size(); ++s)
        buildSurface(read.surfaces[s], read.preloaded, data->surfaces[s]);
    return data;
}

bool cKvbLoader::save(tKvoObjectData* data, const char* fileName)
{
    IFileManager* fileManager = getFileManager();
    if (!fileName || !fileManager)
        return false;
    // An old file is better kept than replaced by an empty one: the level then falls back to
    // the kvo when it is newer.
    if (!data) {
        LOG_ERR(BASE, "No object to save to <%s>!", fileName);
        return false;
    }
    // Cleared so that an older error is not reported if the open fails without setting errno.
    errno = 0;
    cBinaryFile* file = fileManager->openBinaryFile(fileName, IFile::WRITE);
    if (!file) {
        const int error = errno;
        LOG_ERR(BASE, "Failed to write <%s>! (%s)", fileName, systemErrorText(error));
        errno = error;
        return false;
    }

    std::vector<uint8_t> out(HEADER, HEADER + HEADER_LENGTH);
    const bool collision = std::strstr(fileName, "coll_") != nullptr;
    // The count is stored in one byte, so surfaces past the 255th are not written; both loops use
    // the same limit.
    const size_t nSurface = std::min<size_t>(data->surfaces.size(), 255);
    for (size_t s = 0; s < nSurface; ++s) {
        auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(data->surfaces[s].geometry);
        if (!geometry)
            continue;
        // Normals and tangents have to be finished in this first pass, as the second one packs
        // each geometry with preload and writes it at once.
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
        // Called even when there is no tight-packed geometry: the surface count is already
        // written, so each surface must leave an entry.
        putSurface(out, surface, geometry);
        // Deleting it empties its part of the record before the next surface is packed.
        if (geometry) {
            delete geometry;
            surface.geometry = nullptr;
        }
    }
    putText(out, data->scriptName);

    file->write(out.data(), out.size());
    const int error = file->closeWritten();
    fileManager->closeFile(file);
    if (error) {
        LOG_ERR(BASE, "Failed to write <%s>! (%s)", fileName, systemErrorText(error));
        // Set again after logging, since the log call may change errno and the caller reads the
        // reason from it.
        errno = error;
    }
    return error == 0;
}

void writeFlareCentres(cKvoGeometryTightPacked* geometry)
{
    if (!geometry)
        return;
    // A NULL index buffer ends the loop before its first round, and fewer than six indices left at
    // the end are ignored.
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
        // A group with a missing or out-of-range vertex is skipped whole, so no normal is written
        // from a partial sum.
        if (!inside)
            continue;
        // The two corners on the shared diagonal count twice, which still gives the centre of a
        // parallelogram: for corners (0,0), (2,0), (2,2), (0,2) with indices 0 1 2 0 2 3, x and y
        // each sum to 6 and give (1,1).
        const glm::vec3 centre = sum * 0.16666667f;
        for (uint32_t k = 0; k < 6; ++k)
            geometry->addVertexNormal(indices[first + k], centre.x, centre.y, centre.z);
    }
}

IBase* newKvbLoader()
{
    return new (std::nothrow) cKvbLoader();
}
