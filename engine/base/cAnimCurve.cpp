/*
 * Holds an animation curve as a time list and a value list for each channel, interpolates between
 * the points and writes or reads the whole as text. Adding or retiming a point keeps its channel's
 * times ascending, and the segment search relies on that order; the evaluators then blend the two
 * points found with their outer neighbours. nPoint must equal the length of both lists, since
 * loops and checks go by it. A quaternion is put together from four channels at one index, so
 * these need matching points.
 */
#include "engine/base/cAnimCurve.h"

#include "engine/kernel/ILog.h"
#include "platform/files/platformFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

// Channel 8 is headed QUAT_X like channel 6: existing files carry it that way.
const char* const kHeaderNames[cAnimCurve::NUM_CHANNELS] = {
    "LOC_X", "LOC_Y", "LOC_Z", "ROT_X", "ROT_Y", "ROT_Z", "QUAT_X", "QUAT_Y", "QUAT_X", "QUAT_W",
};

// Scaled to unit length; a zero vector stays zero.
glm::vec4 normalised(const glm::vec4& q)
{
    const float lengthSquared = glm::dot(q, q);
    return lengthSquared > 0.0f ? q / std::sqrt(lengthSquared) : q;
}

// The Catmull-Rom polynomial through p0, p1, p2, p3 between p1 (d = 0) and p2 (d = 1).
template <class T> T catmullRom(const T& p0, const T& p1, const T& p2, const T& p3, float d)
{
    // At d = 0 only 2 * p1 is left and at d = 1 the terms add up to 2 * p2, so the curve meets
    // both points. It can pass beyond them: 0, 1, 1, 0 gives 1.125 at d = 0.5.
    return ((((3.0f * p1 - p0 - 3.0f * p2 + p3) * d + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3)) * d + (p2 - p0)) * d +
            2.0f * p1) * 0.5f;
}

// Reads the text the way the file's scanf formats describe it: a blank in the format takes any
// run of blanks, a number skips the blanks before it.
class cCurveTextReader {
public:
    // Only pointers into the string are kept, so it must outlive the reader and stay unchanged.
    explicit cCurveTextReader(const std::string& text) : text(text.c_str()), end(text.c_str() + text.size()) {}

    void skipBlanks()
    {
        while (at < end && std::isspace(static_cast<unsigned char>(*at)))
            ++at;
    }
    bool literal(const char* word)
    {
        const size_t length = std::strlen(word);
        if (static_cast<size_t>(end - at) < length || std::memcmp(at, word, length) != 0)
            return false;
        at += length;
        return true;
    }
    bool integer(long& value)
    {
        skipBlanks();
        char* stop = nullptr;
        // strtol reports a number out of range through errno and does not clear it on success, so
        // an old error would reject a good number.
        errno = 0;
        value = std::strtol(at, &stop, 10);
        return finish(stop) && errno == 0;
    }
    bool number(float& value)
    {
        skipBlanks();
        char* stop = nullptr;
        value = std::strtof(at, &stop);
        return finish(stop);
    }

private:
    // Moves past the number; false when nothing was read or the number ran past the text.
    bool finish(char* stop)
    {
        if (stop == at || stop > end)
            return false;
        at = stop;
        return true;
    }

    const char* text;
    const char* end;
    const char* at = text;
};

bool readWholeFile(FILE* file, std::string& text)
{
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    return !std::ferror(file);
}

} // namespace

cAnimCurve::cAnimCurve()
{
    classId = ClassID::ANIM_CURVE;
}

uint32_t cAnimCurve::addControlPoint(uint32_t controller, float time, float value)
{
    if (!KV_ASSERT(BASE, controller < NUM_CHANNELS))
        return static_cast<uint32_t>(-1);
    std::vector<float>& times = pointTime[controller];
    // A point goes behind those of equal time: adding 1 to the times 0, 1, 1, 2 gives id 3, and
    // the points from there on move up by one.
    const auto at = std::upper_bound(times.begin(), times.end(), time);
    const auto id = static_cast<uint32_t>(at - times.begin());
    times.insert(at, time);
    pointValue[controller].insert(pointValue[controller].begin() + id, value);
    ++nPoint[controller];
    return id;
}

void cAnimCurve::setControlPointValue(uint32_t controller, uint32_t id, float value)
{
    if (!KV_ASSERT(BASE, controller < NUM_CHANNELS) || !KV_ASSERT(BASE, id < nPoint[controller]))
        return;
    pointValue[controller][id] = value;
}

// The id goes in and out, following the point through the sort. With times 0, 1, 2, setting point
// 0 to 1.5 gives 1, 1.5, 2 and id 1. Other ids a caller holds may name different points
// afterwards.
void cAnimCurve::setControlPointTime(uint32_t controller, uint32_t& id, float time)
{
    if (!KV_ASSERT(BASE, controller < NUM_CHANNELS) || !KV_ASSERT(BASE, id < nPoint[controller]))
        return;
    pointTime[controller][id] = time;
    // An exchange sort: equal times are never exchanged with each other.
    for (uint32_t c = 0; c < NUM_CHANNELS; ++c) {
        std::vector<float>& times = pointTime[c];
        std::vector<float>& values = pointValue[c];
        for (uint32_t j = 0; j < nPoint[c]; ++j) {
            for (uint32_t k = j + 1; k < nPoint[c]; ++k) {
                if (!(times[j] > times[k]))
                    continue;
                std::swap(times[j], times[k]);
                std::swap(values[j], values[k]);
                if (c != controller)
                    continue;
                if (id == j)
                    id = k;
                else if (id == k)
                    id = j;
            }
        }
    }
}

// Returns the index of the segment's end point, which leaves 0 for no segment: fewer than two
// points, or a time before the first or from the last on. Segments are half open, so one between
// equal times never matches and the evaluators do not divide by its zero length: times 0, 1, 1, 2
// at time 1 give 3.
uint32_t cAnimCurve::findSegment(uint32_t controller, float time) const
{
    const std::vector<float>& times = pointTime[controller];
    for (uint32_t i = 1; i < nPoint[controller]; ++i)
        if (times[i - 1] <= time && time < times[i])
            return i;
    return 0;
}

float cAnimCurve::valueAt(uint32_t controller, uint32_t id) const
{
    return id < nPoint[controller] ? pointValue[controller][id] : 0.0f;
}

glm::vec4 cAnimCurve::quaternionAt(uint32_t id) const
{
    return glm::vec4(valueAt(QUAT_X, id), valueAt(QUAT_Y, id), valueAt(QUAT_Z, id), valueAt(QUAT_W, id));
}

float cAnimCurve::evaluate(uint32_t controller, float time)
{
    if (!KV_ASSERT(BASE, controller < NUM_CHANNELS))
        return 0.0f;
    const uint32_t n = nPoint[controller];
    const uint32_t i = findSegment(controller, time);
    // With no segment the last point's value holds, for times before the first point too; a
    // channel without points gives 0.
    if (i == 0)
        return n > 0 ? pointValue[controller][n - 1] : 0.0f;

    const std::vector<float>& times = pointTime[controller];
    const float d = (time - times[i - 1]) / (times[i] - times[i - 1]);
    if (controller < QUAT_X) {
        const std::vector<float>& values = pointValue[controller];
        const float a = values[i - 1];
        const float b = values[i];
        const float g = i >= 2 ? values[i - 2] : a;
        const float h = i + 1 < n ? values[i + 1] : b;
        // A start time of minus infinity makes d infinity over infinity, a NaN that std::clamp
        // would let through; it counts as the segment's start.
        return catmullRom(g, a, b, h, std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, 1.0f));
    }

    // The quaternion channels are interpolated together, between normalised end points.
    const glm::vec4 p1 = normalised(quaternionAt(i - 1));
    const glm::vec4 p2 = normalised(quaternionAt(i));
    // The outer neighbours enter at their stored length, unlike p1 and p2. All four components are
    // read at the index found in this channel's times.
    const glm::vec4 p0 = i >= 2 ? quaternionAt(i - 2) : p1;
    const glm::vec4 p3 = i + 1 < n ? quaternionAt(i + 1) : p2;
    const glm::vec4 q = normalised(catmullRom(p0, p1, p2, p3, d));
    return q[static_cast<int>(controller - QUAT_X)];
}

// QUAT_X alone supplies the times and the count. Without points the result is the identity; with
// no segment it is the last point as stored, not scaled to unit length.
void cAnimCurve::evaluateQuaternion(glm::vec4& out, float time)
{
    out = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const uint32_t n = nPoint[QUAT_X];
    const uint32_t i = findSegment(QUAT_X, time);
    if (i == 0) {
        if (n > 0)
            out = quaternionAt(n - 1);
        return;
    }
    const std::vector<float>& times = pointTime[QUAT_X];
    const float d = (time - times[i - 1]) / (times[i] - times[i - 1]);
    const glm::vec4 p1 = quaternionAt(i - 1);
    const glm::vec4 p2 = quaternionAt(i);
    const glm::vec4 p0 = i >= 2 ? quaternionAt(i - 2) : p1;
    const glm::vec4 p3 = i + 1 < n ? quaternionAt(i + 1) : p2;
    // The stored points are blended as they are and only the result is scaled, so for points not
    // of unit length this can differ from evaluate.
    const glm::vec4 q = catmullRom(p0, p1, p2, p3, d);
    // A zero result has no direction: the identity stays.
    if (glm::dot(q, q) > 0.0f)
        out = normalised(q);
}

uint32_t cAnimCurve::getUniformPointCount()
{
    static constexpr uint32_t quaternionKind[] = {LOC_X, LOC_Y, LOC_Z, QUAT_X, QUAT_Y, QUAT_Z, QUAT_W};
    static constexpr uint32_t eulerKind[] = {LOC_X, LOC_Y, LOC_Z, ROT_X, ROT_Y, ROT_Z};
    // 0 stands for unequal counts as well as for no points: 4 points in the location channels and
    // 3 in a used rotation channel give 0.
    auto common = [this](const uint32_t* channels, size_t count) -> uint32_t {
        for (size_t c = 1; c < count; ++c)
            if (nPoint[channels[c]] != nPoint[channels[0]])
                return 0;
        return nPoint[channels[0]];
    };
    if (rotationKind == ROTATION_QUATERNION)
        return common(quaternionKind, std::size(quaternionKind));
    if (rotationKind == ROTATION_EULER)
        return common(eulerKind, std::size(eulerKind));
    return 0;
}

// Gives a time only if all channels the rotation kind uses have the point at exactly that time, so
// 0 can be a real time or a mismatch. For a kind neither Euler nor quaternion, all ten channels
// must agree.
float cAnimCurve::getUniformPointTime(uint32_t id)
{
    bool used[NUM_CHANNELS];
    for (uint32_t c = 0; c < NUM_CHANNELS; ++c)
        used[c] = rotationKind == ROTATION_EULER ? c <= ROT_Z
                : rotationKind == ROTATION_QUATERNION ? (c <= LOC_Z || c >= QUAT_X)
                                                      : true;
    if (id >= nPoint[LOC_X])
        return 0.0f;
    const float time = pointTime[LOC_X][id];
    for (uint32_t c = 0; c < NUM_CHANNELS; ++c)
        if (used[c] && (id >= nPoint[c] || pointTime[c][id] != time))
            return 0.0f;
    return time;
}

void cAnimCurve::getControlPointValue(uint32_t controller, uint32_t id, float& value)
{
    if (!KV_ASSERT(BASE, controller < NUM_CHANNELS) || !KV_ASSERT(BASE, id < nPoint[controller])) {
        value = 0.0f;
        return;
    }
    value = pointValue[controller][id];
}

void cAnimCurve::getPointValues(uint32_t id, float values[NUM_CHANNELS])
{
    for (uint32_t c = 0; c < NUM_CHANNELS; ++c)
        values[c] = valueAt(c, id);
}

// Quaternion channels are not looked at, and as the search starts at 0, a curve with only negative
// times gives 0.
float cAnimCurve::getMaxTime()
{
    float maxTime = 0.0f;
    for (uint32_t c = LOC_X; c <= ROT_Z; ++c)
        for (const float time : pointTime[c])
            maxTime = std::max(maxTime, time);
    return maxTime;
}

bool cAnimCurve::save(const char* fileName)
{
    std::string text;
    char line[256];
    for (uint32_t c = 0; c < NUM_CHANNELS; ++c) {
        std::snprintf(line, sizeof(line), c == 0 ? "%s: %d\n\n" : "\n\n%s: %d\n\n", kHeaderNames[c],
                      static_cast<int>(nPoint[c]));
        text += line;
        for (uint32_t i = 0; i < nPoint[c]; ++i) {
            // %f keeps six decimals, so 1/3 comes back as 0.333333. Even two of the longest finite
            // floats, 47 characters each, fit the line.
            std::snprintf(line, sizeof(line), "%f: %f\n", static_cast<double>(pointTime[c][i]),
                          static_cast<double>(pointValue[c][i]));
            text += line;
        }
    }
    // A curve cut short would load as another curve: none is left.
    return fileName && platform::writeWholeFile(fileName, text.data(), text.size());
}

void cAnimCurve::load(const char* fileName)
{
    FILE* file = platform::openFile(fileName, "r");
    if (!file)
        return;
    std::string text;
    const bool read = readWholeFile(file, text);
    std::fclose(file);

    // Read into new channels first: a damaged file leaves the curve as it was. Points are
    // taken one by one, so a count larger than the file holds allocates nothing for it.
    std::vector<float> times[NUM_CHANNELS];
    std::vector<float> values[NUM_CHANNELS];
    cCurveTextReader reader(text);
    for (uint32_t c = 0; c < NUM_CHANNELS; ++c) {
        bool good = read;
        long count = 0;
        if (good) {
            // Takes the blank lines that save puts between channels, as literal itself skips none.
            reader.skipBlanks();
            good = reader.literal(kHeaderNames[c]) && reader.literal(":") && reader.integer(count) && count >= 0 &&
                   count <= INT32_MAX;
        }
        for (long i = 0; good && i < count; ++i) {
            float time = 0.0f;
            float value = 0.0f;
            good = reader.number(time) && reader.literal(":") && reader.number(value);
            times[c].push_back(time);
            values[c].push_back(value);
        }
        if (!good) {
            LOG_ERR(BASE, "Anim curve file <%s> is damaged at %s (channel %u): not loaded.", fileName, kHeaderNames[c], c);
            return;
        }
    }
    // Reached only when every channel was read. The counts come from the lists, which keeps nPoint
    // equal to their length.
    for (uint32_t c = 0; c < NUM_CHANNELS; ++c) {
        pointTime[c] = std::move(times[c]);
        pointValue[c] = std::move(values[c]);
        pointTime[c].shrink_to_fit();
        pointValue[c].shrink_to_fit();
        nPoint[c] = static_cast<uint32_t>(pointTime[c].size());
    }
}

IBase* newAnimCurve()
{
    return new (std::nothrow) cAnimCurve();
}
