#include "engine/kernel/cWin32KernelTimer.h"

#include "engine/kernel/ILog.h"
#include "platform/time/platformTime.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Truncates a scaled count; a negative or NaN result (from a negative scale) gives 0 and a
// result beyond the type gives its largest value, where a plain conversion is undefined.
template <class T> T scaleCount(T count, float scale)
{
    const double scaled = static_cast<double>(count) * scale;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(scaled);
}

} // namespace

cWin32KernelTimer::cWin32KernelTimer() : startMicroseconds(platform::getMicroseconds()), wrapTime(FLT_MAX)
{
    classId = ClassID::KERNEL_TIMER;
    update();
}

void cWin32KernelTimer::update()
{
    const uint64_t oldMicroseconds = microseconds;
    const uint32_t oldMilliseconds = milliseconds;

    microseconds = platform::getMicroseconds() - startMicroseconds;
    deltaMicroseconds = microseconds - oldMicroseconds;
    milliseconds = static_cast<uint32_t>(microseconds / 1000);
    deltaMilliseconds = milliseconds - oldMilliseconds;
    seconds = static_cast<float>(milliseconds) * 0.001f;
    deltaSeconds = static_cast<float>(deltaMilliseconds) * 0.001f;

    if (timeScale != 1.0f) {
        deltaMicroseconds = scaleCount(deltaMicroseconds, timeScale);
        deltaSeconds *= timeScale;
        deltaMilliseconds = scaleCount(deltaMilliseconds, timeScale);
    }
    if (fixedStep > 0.0f)
        deltaSeconds = 1.0f / fixedStep;
    // A quantum of 0 or less would make the carry NaN for good: it counts as off.
    if (wrapTime != FLT_MAX && wrapTime > 0.0f) {
        const float sum = carry + deltaSeconds;
        carry = std::fmod(sum, wrapTime);
        deltaSeconds = sum - carry;
    }
    if (deltaMilliseconds == 0xFFFFFFFFu) {
        LOG_ERR(KERNEL, "miliDelta == 0xffffffff");
        deltaMilliseconds = 1;
    }
}
