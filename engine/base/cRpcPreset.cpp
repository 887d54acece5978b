#include "engine/base/cRpcPreset.h"

cRpcPresetCurve::cRpcPresetCurve()
{
    classId = ClassID::RPC_PRESET_CURVE;
}

float cRpcPresetCurve::evaluate(float x)
{
    const size_t n = xValues.size();
    // Nothing to go by: answers the neutral value rather than reading a point it does not have.
    if (n == 0)
        return 0.0f;
    float result = x < xValues[0] ? yValues[0] : 0.0f;
    if (x > xValues[n - 1])
        result = yValues[n - 1];
    // Every segment that holds x is evaluated; at a shared point the later one stands, and both
    // give the same value there.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (x < xValues[i] || x > xValues[i + 1])
            continue;
        const float t = (x - xValues[i]) / (xValues[i + 1] - xValues[i]);
        const float span = yValues[i + 1] - yValues[i];
        switch (segmentTypes[i]) {
        case SEGMENT_LINEAR:
        case SEGMENT_LINEAR_TOO:
            result = yValues[i] + t * span;
            break;
        case SEGMENT_FAST_START: {
            const float rest = 1.0f - t;
            result = yValues[i] + (1.0f - rest * rest * rest) * span;
            break;
        }
        default:
            break;
        }
    }
    return result;
}

void cRpcPresetCurve::addPoint(float x, float y, int32_t type)
{
    xValues.push_back(x);
    yValues.push_back(y);
    segmentTypes.push_back(type);
}

void cRpcPresetCurve::setName(const char* text)
{
    hasName = text != nullptr;
    name = text ? text : "";
}

cRpcPreset::cRpcPreset()
{
    classId = ClassID::RPC_PRESET;
}

cRpcPreset::~cRpcPreset()
{
    for (cRpcPresetCurve* curve : curves)
        delete curve;
}

cRpcPresetCurve* cRpcPreset::getCurve(uint8_t index)
{
    return index < curves.size() ? curves[index] : nullptr;
}

void cRpcPreset::addCurve(cRpcPresetCurve* curve)
{
    curves.push_back(curve);
}
