#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct tShaderStage;
struct tShaderConstant;

// The constants of one compiled stage, in the manner of D3DX's constant table: handles by
// name, sampler indices, and setters that take the values the way D3DX does (matrices as the
// engine stores them, rows first; mul(v, M) in the shader then multiplies the row vector v).
//
// A handle stands for a constant name across all tables, so a handle asked of one table is
// good for the constant of the same name in another. Each table holds the values of its own
// stage; the device sends them to GL when a shader of the table draws after they changed.
class cGfxConstantTable : public cGfxObject {
public:
    explicit cGfxConstantTable(std::shared_ptr<const tShaderStage> stage);
    ~cGfxConstantTable() override;

    // 0 when the stage uses no constant or sampler of that name; parent must be 0.
    D3DXHANDLE getConstantByName(D3DXHANDLE parent, const char* name) const;
    // The sampler index of a sampler constant, -1 when the handle is not one of this stage.
    int32_t getSamplerIndex(D3DXHANDLE sampler) const;

    // D3DERR_INVALIDCALL when the handle names no constant of this stage.
    HRESULT setFloat(D3DXHANDLE constant, float value);
    // Fills the elements in order, each taking as many floats as it has components.
    HRESULT setFloatArray(D3DXHANDLE constant, const float* values, uint32_t count);
    // Four floats; a smaller vector takes the first ones.
    HRESULT setVector(D3DXHANDLE constant, const float* vector);
    // Sixteen floats, rows first.
    HRESULT setMatrix(D3DXHANDLE constant, const float* matrix);
    HRESULT setMatrixArray(D3DXHANDLE constant, const float* matrices, uint32_t count);

private:
    friend class cGfxDevice;
    const tShaderConstant* find(D3DXHANDLE constant) const;
    void writeScalar(const tShaderConstant& constant, uint32_t byteOffset, float value);
    void noteChange(uint32_t byteOffset, uint32_t bytes);
    // A 4x4 float matrix of packed GL columns (rows when rowMajor) at the byte offset.
    void writePackedMatrix(uint32_t offset, bool rowMajor, const float* matrix);
    // Starts counting the changed rows afresh from the current version.
    void restartChangedRows();

    std::shared_ptr<const tShaderStage> stage;
    std::vector<uint8_t> values;
    // By name handle: 1 + index into the stage's constants, or -(1 + index) into its samplers.
    std::vector<int16_t> lookup;
    // Where the device last sent the values, and whether they changed since; the version
    // counts the changes (a program holding the values as uniforms compares it).
    bool changed = true;
    uint64_t version = 1;
    uint64_t sentGeneration = 0;
    uint32_t sentOffset = 0;
    // Where the last packed 4x4 matrices set went, by handle.
    struct tMatrixSlot {
        D3DXHANDLE handle = 0;
        uint32_t offset = 0;
        bool rowMajor = false;
    };
    static constexpr uint32_t MATRIX_SLOTS = 2;
    tMatrixSlot matrixSlots[MATRIX_SLOTS];
    uint32_t nextMatrixSlot = 0;
    // The 16-byte rows changed since version rowsChangedSince: from..to, empty when from >= to.
    // Whoever holds the values of a later version need compare only these.
    uint64_t rowsChangedSince = 1;
    uint32_t rowsChangedFrom = UINT32_MAX;
    uint32_t rowsChangedTo = 0;
};

// The handle of a constant name, made on first use; names compare exactly.
D3DXHANDLE internConstantName(const char* name);

} // namespace platform
