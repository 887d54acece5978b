#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <string>
#include <vector>

// One curve of an RPC preset: maps the value of a named game variable onto a sound parameter
// through piecewise segments between its points.
class cRpcPresetCurve : public IBase {
public:
    // Segment types, per point: the type of the segment that starts at it.
    enum { SEGMENT_LINEAR = 0, SEGMENT_FAST_START = 1, SEGMENT_LINEAR_TOO = 2 };
    // Parameter kinds as the project's "Property = " line gives them; 2 when it gave neither.
    enum { PARAMETER_DEFAULT = 2 };

    cRpcPresetCurve();

    virtual uint8_t getIndex() { return index; }
    // The variable that drives the curve; NULL when it has none.
    virtual const char* getName() { return name.empty() && !hasName ? nullptr : name.c_str(); }
    virtual float evaluate(float x);
    virtual int32_t getParameterKind() { return parameterKind; }

    // Points come in ascending x.
    void addPoint(float x, float y, int32_t type);
    void setName(const char* text);
    void setParameterKind(int32_t kind) { parameterKind = kind; }
    void setIndex(uint8_t value) { index = value; }

    std::vector<float> xValues;
    std::vector<float> yValues;
    std::string name;
    bool hasName = false;
    std::vector<int32_t> segmentTypes;
    int32_t parameterKind = PARAMETER_DEFAULT;
    uint8_t index = 0;
};

// The curves of one RPC of a sound bank. Owns them.
class cRpcPreset : public IBase {
public:
    cRpcPreset();
    ~cRpcPreset() override;

    virtual uint8_t getNumCurves() { return static_cast<uint8_t>(curves.size()); }
    // NULL past the last curve.
    virtual cRpcPresetCurve* getCurve(uint8_t index);

    void addCurve(cRpcPresetCurve* curve);

    std::vector<cRpcPresetCurve*> curves;
};
