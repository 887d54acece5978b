#include "platform/gfx/cGfxConstantTable.h"

#include "platform/gfx/cGfxShaderCompiler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

std::unordered_map<std::string, D3DXHANDLE>& constantNames()
{
    static std::unordered_map<std::string, D3DXHANDLE> names;
    return names;
}

D3DXHANDLE findConstantName(const char* name)
{
    const auto found = constantNames().find(name);
    return found == constantNames().end() ? 0 : found->second;
}

uint32_t elementCount(const tShaderConstant& constant)
{
    return constant.arraySize ? constant.arraySize : 1;
}

// Byte offset of the GL matrix element (row, column) inside one element of the constant.
uint32_t matrixOffset(const tShaderConstant& constant, uint32_t row, uint32_t column)
{
    return constant.rowMajor ? row * constant.matrixStride + column * 4 : column * constant.matrixStride + row * 4;
}

uint32_t elementOffset(const tShaderConstant& constant, uint32_t element)
{
    return constant.offset + element * constant.arrayStride;
}

} // namespace

D3DXHANDLE internConstantName(const char* name)
{
    if (!name)
        return 0;
    auto& names = constantNames();
    const auto found = names.find(name);
    if (found != names.end())
        return found->second;
    const D3DXHANDLE handle = static_cast<D3DXHANDLE>(names.size() + 1);
    names.emplace(name, handle);
    return handle;
}

cGfxConstantTable::cGfxConstantTable(std::shared_ptr<const tShaderStage> compiled)
    : stage(std::move(compiled)), values(stage->blockSize, 0)
{
    D3DXHANDLE largest = 0;
    for (const tShaderConstant& constant : stage->constants)
        largest = std::max(largest, constant.nameId);
    for (const tShaderSampler& sampler : stage->samplers)
        largest = std::max(largest, sampler.nameId);
    lookup.assign(largest + 1, 0);
    for (size_t i = 0; i < stage->constants.size(); ++i)
        lookup[stage->constants[i].nameId] = static_cast<int16_t>(i + 1);
    for (size_t i = 0; i < stage->samplers.size(); ++i)
        lookup[stage->samplers[i].nameId] = static_cast<int16_t>(-int(i) - 1);
}

cGfxConstantTable::~cGfxConstantTable() = default;

D3DXHANDLE cGfxConstantTable::getConstantByName(D3DXHANDLE parent, const char* name) const
{
    if (parent != 0 || !name)
        return 0;
    const D3DXHANDLE handle = findConstantName(name);
    return handle < lookup.size() && lookup[handle] != 0 ? handle : 0;
}

int32_t cGfxConstantTable::getSamplerIndex(D3DXHANDLE sampler) const
{
    if (sampler >= lookup.size() || lookup[sampler] >= 0)
        return -1;
    return static_cast<int32_t>(stage->samplers[-lookup[sampler] - 1].index);
}

const tShaderConstant* cGfxConstantTable::find(D3DXHANDLE constant) const
{
    if (constant >= lookup.size() || lookup[constant] <= 0)
        return nullptr;
    return &stage->constants[lookup[constant] - 1];
}

void cGfxConstantTable::writeScalar(const tShaderConstant& constant, uint32_t byteOffset, float value)
{
    if (byteOffset + 4 > values.size())
        return;
    uint8_t* target = values.data() + byteOffset;
    switch (constant.baseType) {
    case tShaderConstant::FLOAT:
        std::memcpy(target, &value, 4);
        break;
    case tShaderConstant::INT: {
        const int32_t number = static_cast<int32_t>(value);
        std::memcpy(target, &number, 4);
        break;
    }
    case tShaderConstant::UINT:
    case tShaderConstant::BOOL: {
        const uint32_t number = constant.baseType == tShaderConstant::BOOL ? (value != 0.0f) : static_cast<uint32_t>(value);
        std::memcpy(target, &number, 4);
        break;
    }
    }
    noteChange(byteOffset, 4);
}

void cGfxConstantTable::noteChange(uint32_t byteOffset, uint32_t bytes)
{
    changed = true;
    ++version;
    rowsChangedFrom = std::min(rowsChangedFrom, byteOffset / 16);
    rowsChangedTo = std::max(rowsChangedTo, (byteOffset + bytes + 15) / 16);
}

void cGfxConstantTable::restartChangedRows()
{
    rowsChangedSince = version;
    rowsChangedFrom = UINT32_MAX;
    rowsChangedTo = 0;
}

HRESULT cGfxConstantTable::setFloat(D3DXHANDLE handle, float value)
{
    return setFloatArray(handle, &value, 1);
}

HRESULT cGfxConstantTable::setFloatArray(D3DXHANDLE handle, const float* source, uint32_t count)
{
    const tShaderConstant* constant = find(handle);
    if (!constant || (!source && count))
        return D3DERR_INVALIDCALL;
    // An element takes its floats in HLSL order: a matrix of HLSL rows x columns row by row.
    // HLSL's rows are the GL columns of the same matrix.
    const uint32_t hlslColumns = constant->rows;
    uint32_t used = 0;
    for (uint32_t element = 0; element < elementCount(*constant) && used < count; ++element) {
        const uint32_t base = elementOffset(*constant, element);
        if (constant->columns == 1) {
            for (uint32_t i = 0; i < constant->rows && used < count; ++i)
                writeScalar(*constant, base + i * 4, source[used++]);
            continue;
        }
        for (uint32_t hlslRow = 0; hlslRow < constant->columns && used < count; ++hlslRow) {
            for (uint32_t hlslColumn = 0; hlslColumn < hlslColumns && used < count; ++hlslColumn)
                writeScalar(*constant, base + matrixOffset(*constant, hlslColumn, hlslRow), source[used++]);
        }
    }
    return D3D_OK;
}

HRESULT cGfxConstantTable::setVector(D3DXHANDLE handle, const float* vector)
{
    const tShaderConstant* constant = find(handle);
    if (!constant || !vector)
        return D3DERR_INVALIDCALL;
    const uint32_t components = std::min<uint32_t>(constant->columns == 1 ? constant->rows : 4, 4);
    if (constant->columns != 1)
        return setFloatArray(handle, vector, 4);
    for (uint32_t i = 0; i < components; ++i)
        writeScalar(*constant, constant->offset + i * 4, vector[i]);
    return D3D_OK;
}

HRESULT cGfxConstantTable::setMatrix(D3DXHANDLE handle, const float* matrix)
{
    return setMatrixArray(handle, matrix, 1);
}

void cGfxConstantTable::writePackedMatrix(uint32_t offset, bool rowMajor, const float* matrix)
{
    // A matrix set draw after draw (a world matrix) differs from the last one in a row or
    // two, a box's translation: only those rows count as changed, so that the device
    // compares and sends no more, and an equal matrix changes nothing. Rows are compared as
    // bits: -0 and 0 differ to GL, and a NaN equals itself.
    uint8_t* target = values.data() + offset;
    uint32_t changedRows = 0;
#if defined(__SSE2__)
    __m128 row0 = _mm_loadu_ps(matrix), row1 = _mm_loadu_ps(matrix + 4);
    __m128 row2 = _mm_loadu_ps(matrix + 8), row3 = _mm_loadu_ps(matrix + 12);
    if (rowMajor)
        _MM_TRANSPOSE4_PS(row0, row1, row2, row3);
    const auto differs = [target](__m128 now, uint32_t row) -> uint32_t {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + row * 16));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(now), before)) != 0xFFFF ? 1u << row : 0u;
    };
    changedRows = differs(row0, 0) | differs(row1, 1) | differs(row2, 2) | differs(row3, 3);
    if (changedRows == 0)
        return;
    float* rows = reinterpret_cast<float*>(target);
    _mm_storeu_ps(rows, row0);
    _mm_storeu_ps(rows + 4, row1);
    _mm_storeu_ps(rows + 8, row2);
    _mm_storeu_ps(rows + 12, row3);
#else
    float rows[16];
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t column = 0; column < 4; ++column)
            rows[row * 4 + column] = rowMajor ? matrix[column * 4 + row] : matrix[row * 4 + column];
    for (uint32_t row = 0; row < 4; ++row) {
        if (std::memcmp(target + row * 16, rows + row * 4, 16) != 0)
            changedRows |= 1u << row;
    }
    if (changedRows == 0)
        return;
    std::memcpy(target, rows, 64);
#endif
    const auto first = static_cast<uint32_t>(__builtin_ctz(changedRows));
    const auto end = 32u - static_cast<uint32_t>(__builtin_clz(changedRows));
    noteChange(offset + first * 16, (end - first) * 16);
}

HRESULT cGfxConstantTable::setMatrixArray(D3DXHANDLE handle, const float* matrices, uint32_t count)
{
    // A matrix set draw after draw (the world matrix) finds its place here, without the
    // look-ups through the stage's records.
    if (count == 1 && matrices && handle != 0) {
        for (const tMatrixSlot& slot : matrixSlots) {
            if (slot.handle == handle) {
                writePackedMatrix(slot.offset, slot.rowMajor, matrices);
                return D3D_OK;
            }
        }
    }
    const tShaderConstant* constant = find(handle);
    if (!constant || (!matrices && count))
        return D3DERR_INVALIDCALL;
    // The HLSL element (i, j) takes the engine's element (i, j); glslang turns HLSL matrices
    // around, so GL's element (row, column) is the engine's (column, row).
    const uint32_t elements = std::min(count, elementCount(*constant));
    for (uint32_t element = 0; element < elements; ++element) {
        const float* matrix = matrices + element * 16;
        const uint32_t base = elementOffset(*constant, element);
        if (constant->columns == 1) {
            // A vector takes the matrix's first row, as D3DX does.
            for (uint32_t i = 0; i < constant->rows && i < 4; ++i)
                writeScalar(*constant, base + i * 4, matrix[i]);
            continue;
        }
        const uint32_t rows = std::min<uint32_t>(constant->rows, 4);
        const uint32_t columns = std::min<uint32_t>(constant->columns, 4);
        // A float matrix that lies wholly in the block is copied straight in: the same bytes
        // writeScalar would write, without its checks per element. A packed 4x4 is one copy,
        // of the engine's rows as they are or turned around, and the first element of such a
        // constant is remembered for the next time.
        const uint32_t extent = rows > 0 && columns > 0 ? matrixOffset(*constant, rows - 1, columns - 1) + 4 : 0;
        if (constant->baseType == tShaderConstant::FLOAT && extent > 0 && base + extent <= values.size()) {
            if (rows == 4 && columns == 4 && constant->matrixStride == 16) {
                writePackedMatrix(base, constant->rowMajor, matrix);
                if (element == 0) {
                    matrixSlots[nextMatrixSlot] = {handle, base, constant->rowMajor};
                    nextMatrixSlot = (nextMatrixSlot + 1) % MATRIX_SLOTS;
                }
                continue;
            }
            uint8_t* target = values.data() + base;
            for (uint32_t row = 0; row < rows; ++row)
                for (uint32_t column = 0; column < columns; ++column)
                    std::memcpy(target + matrixOffset(*constant, row, column), &matrix[column * 4 + row], 4);
            noteChange(base, extent);
            continue;
        }
        for (uint32_t row = 0; row < rows; ++row) {
            for (uint32_t column = 0; column < columns; ++column)
                writeScalar(*constant, base + matrixOffset(*constant, row, column), matrix[column * 4 + row]);
        }
    }
    return D3D_OK;
}

} // namespace platform
