/*
 * Checks the animation curve: ten channels of time and value points, read by spline or as a
 * quaternion, edited point by point, and saved to and loaded from a text format. The tests fill a
 * curve with addControlPoint or from a file in a temporary folder, then compare either evaluated
 * values or the raw point arrays. A captured log tells the tests whether a call was meant to
 * report a problem or to stay silent. Many cases concern the edges: empty channels, channels of
 * different lengths, times outside the points and damaged files.
 */
#include "engine/base/cAnimCurve.h"
#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// For interpolated results only; points that were merely stored or loaded are compared exactly
// through tPoint.
constexpr float kTolerance = 1e-5f;

std::string readFixture(const std::string& name)
{
    // Binary mode keeps the fixture's "\r\n" line ends, which the round trip test relies on.
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/anims/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct tPoint {
    float time;
    float value;
    bool operator==(const tPoint&) const = default;
};

// Copies the first nPoint entries of a channel's two parallel arrays, so that a whole channel can
// be compared, including its order and its length.
std::vector<tPoint> pointsOf(cAnimCurve& curve, uint32_t channel)
{
    std::vector<tPoint> points;
    for (uint32_t i = 0; i < curve.nPoint[channel]; ++i)
        points.push_back({curve.pointTime[channel][i], curve.pointValue[channel][i]});
    return points;
}

void expectNear(const glm::vec4& actual, const glm::vec4& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], kTolerance) << "component " << i;
}

// The curve the text-file tests share: LOC_X with two points, QUAT_Z (headed QUAT_X) with one.
void fillSample(cAnimCurve& curve)
{
    curve.addControlPoint(cAnimCurve::LOC_X, 0.0f, 1.0f);
    curve.addControlPoint(cAnimCurve::LOC_X, 1.5f, -2.0f);
    // Every number here is exact in binary, so the six decimals of the text format give it back
    // unchanged and the points can be compared with ==.
    curve.addControlPoint(cAnimCurve::QUAT_Z, 0.25f, 0.5f);
}

} // namespace

TEST(AnimCurve, ANewCurveIsEulerWithoutPointsAndAnswersZero)
{
    cCaptureLog log;
    cAnimCurve curve;
    EXPECT_EQ(curve.classId, ClassID::ANIM_CURVE);
    EXPECT_EQ(curve.getRotationKind(), 1);
    for (uint32_t c = 0; c < cAnimCurve::NUM_CHANNELS; ++c) {
        EXPECT_EQ(curve.nPoint[c], 0u);
        // NAN fails every comparison, so a search through the points by time must still come to an
        // end and give a defined result.
        for (float t : {-1.0f, 0.0f, 3.0f, NAN})
            EXPECT_EQ(curve.evaluate(c, t), 0.0f) << c << " " << t;
    }
    // Starts from 7 in each component, so an output that was left untouched would not pass for the
    // identity.
    glm::vec4 q(7.0f);
    curve.evaluateQuaternion(q, 0.5f);
    EXPECT_EQ(q, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(curve.getMaxTime(), 0.0f);
    EXPECT_EQ(curve.getUniformPointTime(0), 0.0f);
    // getPointValues writes one value for each channel, so the array must hold NUM_CHANNELS
    // floats. Channels without the asked point get 0.
    float values[cAnimCurve::NUM_CHANNELS];
    curve.getPointValues(3, values);
    for (float v : values)
        EXPECT_EQ(v, 0.0f);
    // Reading an empty curve is normal use: it must not raise an assertion.
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(AnimCurve, ChannelValuesFollowTheSplineAndHoldTheLastValueOutside)
{
    cAnimCurve curve;
    // Two points: a straight line between them.
    curve.addControlPoint(cAnimCurve::LOC_X, 0.0f, 0.0f);
    curve.addControlPoint(cAnimCurve::LOC_X, 1.0f, 10.0f);
    // Four points: 0, 10, 0, 5 at times 0 to 3.
    for (int i = 0; i < 4; ++i)
        curve.addControlPoint(cAnimCurve::ROT_Y, static_cast<float>(i), i == 1 ? 10.0f : i == 3 ? 5.0f : 0.0f);
    curve.addControlPoint(cAnimCurve::LOC_Z, 2.0f, 7.0f);

    struct tCase {
        uint32_t channel;
        float time;
        float expected;
    };
    // The spline is Catmull-Rom with the end point repeated where a neighbour is missing. ROT_Y at
    // 1.5 uses 0, 10, 0, 5 and gives 0.5 (20 - 13.75 + 4.375) = 5.3125. At 0.25 it uses 0, 0, 10,
    // 0 and gives 0.5 (2.5 + 2.5 - 0.46875) = 2.265625.
    const tCase cases[] = {
        {cAnimCurve::LOC_X, 0.5f, 5.0f},
        {cAnimCurve::LOC_X, 0.0f, 0.0f},
        {cAnimCurve::LOC_X, 1.0f, 10.0f},   // at the last point: the last value
        {cAnimCurve::LOC_X, 2.0f, 10.0f},
        {cAnimCurve::LOC_X, -1.0f, 10.0f},  // before the first point: the last value as well
        {cAnimCurve::LOC_X, NAN, 10.0f},
        {cAnimCurve::ROT_Y, 0.25f, 2.265625f},  // first segment: the point before is a itself
        {cAnimCurve::ROT_Y, 1.0f, 10.0f},
        {cAnimCurve::ROT_Y, 1.5f, 5.3125f},
        {cAnimCurve::ROT_Y, 2.5f, 1.875f},      // last segment: the point after is b itself
        {cAnimCurve::ROT_Y, 3.0f, 5.0f},
        {cAnimCurve::ROT_Y, -0.5f, 5.0f},
        {cAnimCurve::LOC_Z, 0.0f, 7.0f},        // one point: its value everywhere
        {cAnimCurve::LOC_Z, 9.0f, 7.0f},
        {cAnimCurve::LOC_Y, 1.0f, 0.0f},
    };
    // The tolerance covers rounding in the spline; the message names the channel and time because
    // all cases share this line.
    for (const tCase& c : cases)
        EXPECT_NEAR(curve.evaluate(c.channel, c.time), c.expected, kTolerance) << c.channel << " at " << c.time;
}

TEST(AnimCurve, QuaternionsInterpolateAsStoredOrNormalisedPerChannel)
{
    cAnimCurve curve;
    // The first key has length 2 on purpose: a result that mixes the keys as stored then differs
    // from one that normalises them first.
    const float keys[2][4] = {{0, 0, 0, 2}, {0, 0, 1, 0}};
    for (int k = 0; k < 2; ++k)
        for (uint32_t c = 0; c < 4; ++c)
            curve.addControlPoint(cAnimCurve::QUAT_X + c, static_cast<float>(k), keys[k][c]);

    // Whole quaternion: the ends as stored, so the longer first key pulls the middle its way.
    glm::vec4 q;
    // Both keys weigh one half at the middle: (0, 0, 0.5, 1), which normalises to (0, 0, 1, 2) /
    // sqrt 5.
    curve.evaluateQuaternion(q, 0.5f);
    expectNear(q, glm::vec4(0, 0, 1, 2) / std::sqrt(5.0f));
    // One channel: the ends are normalised first.
    const float half = std::sqrt(0.5f);
    // Normalised first, the keys are (0, 0, 0, 1) and (0, 0, 1, 0), so z and w come out equal at
    // sqrt 0.5.
    EXPECT_NEAR(curve.evaluate(cAnimCurve::QUAT_Z, 0.5f), half, kTolerance);
    EXPECT_NEAR(curve.evaluate(cAnimCurve::QUAT_W, 0.5f), half, kTolerance);
    EXPECT_NEAR(curve.evaluate(cAnimCurve::QUAT_X, 0.5f), 0.0f, kTolerance);

    // Outside: the last point as stored.
    curve.evaluateQuaternion(q, 4.0f);
    EXPECT_EQ(q, glm::vec4(0, 0, 1, 0));
    // Before the first point the last one counts as well, and its w is 0, not the 2 of the first
    // key.
    EXPECT_EQ(curve.evaluate(cAnimCurve::QUAT_W, -1.0f), 0.0f);
}

TEST(AnimCurve, QuaternionChannelsOfDifferentLengthsReadMissingPointsAsZero)
{
    cCaptureLog log;
    cAnimCurve curve;
    for (int k = 0; k < 3; ++k)
        curve.addControlPoint(cAnimCurve::QUAT_X, static_cast<float>(k), 1.0f);
    // QUAT_Y and QUAT_Z get no points at all, so three different channel lengths meet in one
    // quaternion.
    curve.addControlPoint(cAnimCurve::QUAT_W, 0.0f, 1.0f);

    // Channel 6 has three points, the others fewer: nothing past their ends is read. At 1.5
    // the keys are (1, 0, 0, 1), (1, 0, 0, 0), (1, 0, 0, 0) and the end repeated: w comes out
    // as -1/16 before normalising.
    glm::vec4 q;
    // The key before the segment has weight 0.5 (-0.5 + 0.5 - 0.125) = -1/16 at its middle, and it
    // alone has a w other than 0. The x values are all 1, so x stays 1.
    curve.evaluateQuaternion(q, 1.5f);
    expectNear(q, glm::normalize(glm::vec4(1, 0, 0, -0.0625f)));
    // Between the normalised keys (1, 0, 0, 1) / sqrt 2 and (1, 0, 0, 0): 22.5 degrees.
    EXPECT_NEAR(curve.evaluate(cAnimCurve::QUAT_X, 0.5f), std::cos(0.3926991f), kTolerance);
    // Past the end the last point of channel 6 decides, and w has no point 2, so it reads as 0.
    curve.evaluateQuaternion(q, 9.0f);
    EXPECT_EQ(q, glm::vec4(1, 0, 0, 0));

    // Two opposite keys meet at zero halfway: no direction, so the identity.
    cAnimCurve opposite;
    opposite.addControlPoint(cAnimCurve::QUAT_W, 0.0f, 1.0f);
    opposite.addControlPoint(cAnimCurve::QUAT_W, 1.0f, -1.0f);
    opposite.addControlPoint(cAnimCurve::QUAT_X, 0.0f, 0.0f);
    opposite.addControlPoint(cAnimCurve::QUAT_X, 1.0f, 0.0f);
    // Half of w = 1 plus half of w = -1 gives a zero vector. Normalising that would divide by
    // zero, which is why the identity is expected here and no NaN below.
    opposite.evaluateQuaternion(q, 0.5f);
    EXPECT_EQ(q, glm::vec4(0, 0, 0, 1));
    EXPECT_FALSE(std::isnan(opposite.evaluate(cAnimCurve::QUAT_W, 0.5f)));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(AnimCurve, PointsAreInsertedAndMovedInTimeOrder)
{
    cAnimCurve curve;
    // Each value is ten times its time, so a value separated from its time during an insert would
    // show.
    for (float t : {0.0f, 1.0f, 2.0f})
        curve.addControlPoint(cAnimCurve::LOC_Y, t, t * 10.0f);
    // After every point of the same time.
    EXPECT_EQ(curve.addControlPoint(cAnimCurve::LOC_Y, 1.0f, 99.0f), 2u);
    // The return value is the index at which the point ended up: 0 in front of all others, and 5
    // when appended to five points.
    EXPECT_EQ(curve.addControlPoint(cAnimCurve::LOC_Y, -1.0f, -10.0f), 0u);
    EXPECT_EQ(curve.addControlPoint(cAnimCurve::LOC_Y, 5.0f, 50.0f), 5u);
    EXPECT_EQ(pointsOf(curve, cAnimCurve::LOC_Y),
              (std::vector<tPoint>{{-1, -10}, {0, 0}, {1, 10}, {1, 99}, {2, 20}, {5, 50}}));

    cAnimCurve moved;
    for (float t : {0.0f, 1.0f, 2.0f})
        moved.addControlPoint(cAnimCurve::LOC_X, t, t + 100.0f);
    uint32_t id = 0;
    // The index is passed by reference because sorting can move the point. Point 0 goes from time
    // 0 to 1.5, past the point at 1, and id comes back as 1 so that the caller can go on editing
    // the same point.
    moved.setControlPointTime(cAnimCurve::LOC_X, id, 1.5f);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(pointsOf(moved, cAnimCurve::LOC_X), (std::vector<tPoint>{{1, 101}, {1.5f, 100}, {2, 102}}));
    moved.setControlPointValue(cAnimCurve::LOC_X, id, -5.0f);
    float value = 0.0f;
    // Read by the number 1 rather than through id, to show that the value was set on the moved
    // point.
    moved.getControlPointValue(cAnimCurve::LOC_X, 1, value);
    EXPECT_EQ(value, -5.0f);
}

TEST(AnimCurve, MovingAPointSortsEveryChannel)
{
    cTempFolder tmp;
    // ROT_X stored out of order, as a hand-edited file may hold it.
    tmp.write("unsorted.crv", "LOC_X: 1\n\n0.0: 1.0\n\n\nLOC_Y: 0\n\n\n\nLOC_Z: 0\n\n\n\nROT_X: 3\n\n"
                              "2.0: 20.0\n0.0: 0.0\n1.0: 10.0\n\n\nROT_Y: 0\n\n\n\nROT_Z: 0\n\n\n\nQUAT_X: 0\n\n"
                              "\n\nQUAT_Y: 0\n\n\n\nQUAT_X: 0\n\n\n\nQUAT_W: 0\n\n");
    cAnimCurve curve;
    curve.load((tmp / "unsorted.crv").c_str());
    ASSERT_EQ(curve.nPoint[cAnimCurve::ROT_X], 3u);
    uint32_t id = 0;
    // LOC_X has a single point, so its index stays 0; the sort shows in ROT_X, where each value
    // has to travel with its time.
    curve.setControlPointTime(cAnimCurve::LOC_X, id, 3.0f);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(pointsOf(curve, cAnimCurve::ROT_X), (std::vector<tPoint>{{0, 0}, {1, 10}, {2, 20}}));
}

TEST(AnimCurve, WrongIndicesAndChannelsAreReportedAndChangeNothing)
{
    cCaptureLog log;
    cAnimCurve curve;
    curve.addControlPoint(cAnimCurve::LOC_X, 0.0f, 1.0f);

    // The channel has one point, so index 1 is the first that is out of range. Each of the three
    // calls below adds one assertion to the log.
    curve.setControlPointValue(cAnimCurve::LOC_X, 1, 5.0f);
    uint32_t id = 3;
    curve.setControlPointTime(cAnimCurve::LOC_X, id, 5.0f);
    float value = 9.0f;
    // A failed read still writes its output: the 9 becomes 0. A failed move, on the other hand,
    // leaves id alone.
    curve.getControlPointValue(cAnimCurve::LOC_X, 1, value);
    EXPECT_EQ(log.count("ASSERT id < nPoint[controller]"), 3);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(pointsOf(curve, cAnimCurve::LOC_X), (std::vector<tPoint>{{0, 1}}));

    // A wrong channel yields the largest uint32_t as the index, so a caller cannot mistake it for
    // a real point.
    EXPECT_EQ(curve.addControlPoint(cAnimCurve::NUM_CHANNELS, 0.0f, 1.0f), static_cast<uint32_t>(-1));
    EXPECT_EQ(curve.evaluate(12, 0.0f), 0.0f);
    EXPECT_EQ(log.count("ASSERT controller < NUM_CHANNELS"), 2);
}

TEST(AnimCurve, UniformPointsCountOnlyTheChannelsOfTheRotationKind)
{
    cAnimCurve curve;
    // The position channels (0 to 2) and quaternion channels (6 to 9) get three points at equal
    // times. Of the Euler channels only ROT_X gets a point, and only one.
    for (uint32_t c : {0u, 1u, 2u, 6u, 7u, 8u, 9u})
        for (float t : {0.0f, 1.0f, 2.0f})
            curve.addControlPoint(c, t, 1.0f);
    curve.addControlPoint(cAnimCurve::ROT_X, 0.0f, 1.0f);

    // Kind 0 looks at position and quaternion channels, which agree on three points; the lone
    // ROT_X point does not count.
    curve.setRotationKind(0);
    EXPECT_EQ(curve.getUniformPointCount(), 3u);
    EXPECT_EQ(curve.getUniformPointTime(2), 2.0f);
    EXPECT_EQ(curve.getUniformPointTime(3), 0.0f);
    // Kind 1 takes the Euler channels instead. Their counts of 1, 0 and 0 differ from the 3 of the
    // position channels, so there is no uniform count.
    curve.setRotationKind(1);
    EXPECT_EQ(curve.getUniformPointCount(), 0u);
    EXPECT_EQ(curve.getUniformPointTime(1), 0.0f);  // ROT_X has no point 1
    // A kind that is neither 0 nor 1 has no uniform points.
    curve.setRotationKind(7);
    EXPECT_EQ(curve.getUniformPointCount(), 0u);

    // A differing time in a used channel.
    curve.setRotationKind(0);
    uint32_t id = 1;
    // Moving from 1 to 1.25 keeps the point between 0 and 2, so its index stays 1. Only the time
    // of point 1 is then no longer shared; point 2 still is.
    curve.setControlPointTime(cAnimCurve::QUAT_W, id, 1.25f);
    EXPECT_EQ(curve.getUniformPointTime(1), 0.0f);
    EXPECT_EQ(curve.getUniformPointTime(2), 2.0f);

    float values[cAnimCurve::NUM_CHANNELS];
    curve.getPointValues(1, values);
    // Channels 3 to 5 have no point 1 and read as 0, while the others hold the 1 they were given.
    for (uint32_t c = 0; c < cAnimCurve::NUM_CHANNELS; ++c)
        EXPECT_EQ(values[c], c >= 3 && c <= 5 ? 0.0f : 1.0f) << c;
}

TEST(AnimCurve, MaxTimeLooksAtPositionAndEulerChannelsOnly)
{
    cAnimCurve curve;
    curve.addControlPoint(cAnimCurve::LOC_X, 1.0f, 0.0f);
    curve.addControlPoint(cAnimCurve::ROT_Z, 4.0f, 0.0f);
    // The latest point of all, but in a quaternion channel, so the result stays at the 4 of ROT_Z.
    curve.addControlPoint(cAnimCurve::QUAT_Y, 9.0f, 0.0f);
    EXPECT_EQ(curve.getMaxTime(), 4.0f);

    cAnimCurve negative;
    // The maximum starts at 0, so a curve with only negative times ends at 0 and not at -3.
    negative.addControlPoint(cAnimCurve::LOC_Y, -3.0f, 0.0f);
    EXPECT_EQ(negative.getMaxTime(), 0.0f);
}

TEST(AnimCurve, SaveWritesTheTextFormat)
{
    cTempFolder tmp;
    cAnimCurve curve;
    fillSample(curve);
    curve.setRotationKind(0);
    curve.save((tmp / "anims/0.crv").c_str());
    EXPECT_FALSE(tmp.exists("anims/0.crv"));  // the folder is not made

    curve.save((tmp / "0.crv").c_str());
    // Each channel is a header with its count, a blank line, then one "time: value" line per point
    // with six decimals. Two newlines come before each header after the first. The ninth header
    // reads QUAT_X although it holds the QUAT_Z points, so a reader must go by position.
    EXPECT_EQ(tmp.read("0.crv"), "LOC_X: 2\n\n"
                                 "0.000000: 1.000000\n"
                                 "1.500000: -2.000000\n"
                                 "\n\nLOC_Y: 0\n\n"
                                 "\n\nLOC_Z: 0\n\n"
                                 "\n\nROT_X: 0\n\n"
                                 "\n\nROT_Y: 0\n\n"
                                 "\n\nROT_Z: 0\n\n"
                                 "\n\nQUAT_X: 0\n\n"
                                 "\n\nQUAT_Y: 0\n\n"
                                 "\n\nQUAT_X: 1\n\n"
                                 "0.250000: 0.500000\n"
                                 "\n\nQUAT_W: 0\n\n");
}

TEST(AnimCurve, CurveFilesRoundTrip)
{
    cCaptureLog log;
    cTempFolder tmp;
    // The fixture is copied to the temporary folder, so the test never writes next to the
    // original.
    tmp.write("0.crv", readFixture("0.crv"));
    cAnimCurve first;
    first.load((tmp / "0.crv").c_str());
    EXPECT_TRUE(log.lines.empty()) << log.all();
    // Written with "\r\n" line ends, read all the same.
    EXPECT_EQ(pointsOf(first, cAnimCurve::LOC_X), (std::vector<tPoint>{{0, 0}, {1, 10}, {2.5f, -4}}));
    EXPECT_EQ(pointsOf(first, cAnimCurve::LOC_Y), (std::vector<tPoint>{{0, 2}}));
    EXPECT_EQ(pointsOf(first, cAnimCurve::ROT_Z), (std::vector<tPoint>{{0, 0}, {2.5f, 1.570796f}}));
    EXPECT_EQ(first.getMaxTime(), 2.5f);

    // The second file is written from a curve that came from the first, so equal text shows that
    // nothing is lost or reformatted in a load and a save.
    first.save((tmp / "1.crv").c_str());
    cAnimCurve second;
    second.setRotationKind(0);
    // The file has no QUAT_W point at time 3, so this one remaining after the load would mean that
    // old and new points were mixed.
    second.addControlPoint(cAnimCurve::QUAT_W, 3.0f, 3.0f);  // replaced by the load
    second.load((tmp / "1.crv").c_str());
    for (uint32_t c = 0; c < cAnimCurve::NUM_CHANNELS; ++c)
        EXPECT_EQ(pointsOf(second, c), pointsOf(first, c)) << c;
    EXPECT_EQ(second.getRotationKind(), 0);  // not in the file
    second.save((tmp / "2.crv").c_str());
    EXPECT_EQ(tmp.read("2.crv"), tmp.read("1.crv"));

    // The ninth channel keeps its own points although its header reads QUAT_X.
    cAnimCurve sample;
    fillSample(sample);
    sample.save((tmp / "3.crv").c_str());
    cAnimCurve loaded;
    loaded.load((tmp / "3.crv").c_str());
    EXPECT_EQ(pointsOf(loaded, cAnimCurve::QUAT_Z), (std::vector<tPoint>{{0.25f, 0.5f}}));
    EXPECT_EQ(loaded.nPoint[cAnimCurve::QUAT_X], 0u);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(AnimCurve, DamagedCurveFilesAreRefusedAndLeaveTheCurveAsItWas)
{
    cTempFolder tmp;
    cAnimCurve sample;
    fillSample(sample);
    sample.save((tmp / "good.crv").c_str());
    const std::string good = tmp.read("good.crv");
    // Replaces the first match only, and the text to replace must occur in the good file:
    // otherwise find gives npos and replace throws. "QUAT_X: 1" meets the ninth header, because
    // the seventh reads "QUAT_X: 0".
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };

    struct tCase {
        const char* what;
        // A std::string and not a C string, because one case has a NUL in the middle.
        std::string text;
        // The channel as the log names it, which is its header text: damage in the ninth channel
        // is reported as QUAT_X.
        const char* channel;
    };
    // The reported channel is the one where reading stops. A count of 3 with two points therefore
    // fails at LOC_X, while a file cut before its last header fails only at QUAT_W, after nine
    // channels were read without trouble. The NUL case gives the length 5 so that the string does
    // not end at the NUL.
    const tCase cases[] = {
        {"empty file", "", "LOC_X"},
        {"not a curve", "<graph version=\"0.1\">", "LOC_X"},
        {"cut after a header", good.substr(0, good.find("0.000000")), "LOC_X"},
        {"cut inside a pair", good.substr(0, good.find(": -2")), "LOC_X"},
        {"cut before the last channel", good.substr(0, good.find("QUAT_W")), "QUAT_W"},
        {"count larger than the points", replaced("LOC_X: 2", "LOC_X: 3"), "LOC_X"},
        {"huge count", replaced("LOC_X: 2", "LOC_X: 4000000000"), "LOC_X"},
        {"count past a long", replaced("LOC_X: 2", "LOC_X: 99999999999999999999999"), "LOC_X"},
        {"negative count", replaced("LOC_Y: 0", "LOC_Y: -1"), "LOC_Y"},
        {"count that is not a number", replaced("LOC_Z: 0", "LOC_Z: many"), "LOC_Z"},
        {"pair without its colon", replaced("1.500000: -2.000000", "1.500000 -2.000000"), "LOC_X"},
        {"value that is not a number", replaced("0.250000: 0.500000", "0.250000: half"), "QUAT_X"},
        {"ninth header renamed", replaced("QUAT_X: 1", "QUAT_Z: 1"), "QUAT_X"},
        {"NUL inside", replaced("ROT_Y", std::string("RO\0_Y", 5)), "ROT_Y"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        cCaptureLog log;
        tmp.write("bad.crv", c.text);
        cAnimCurve curve;
        curve.setRotationKind(0);
        // This point and the rotation kind must outlive the failed load.
        curve.addControlPoint(cAnimCurve::ROT_X, 1.0f, 2.0f);
        curve.load((tmp / "bad.crv").c_str());
        // Exactly one message: reading stops at the first damage instead of reporting every
        // channel behind it.
        EXPECT_EQ(log.count("is damaged at " + std::string(c.channel)), 1) << log.all();
        EXPECT_TRUE(log.contains("Anim curve file <" + tmp / "bad.crv" + ">")) << log.all();
        EXPECT_EQ(pointsOf(curve, cAnimCurve::ROT_X), (std::vector<tPoint>{{1, 2}}));
        // Channels that were read before the damage must not reach the curve either, such as LOC_X
        // in the file cut before QUAT_W.
        for (uint32_t ch = 0; ch < cAnimCurve::NUM_CHANNELS; ++ch) {
            if (ch != cAnimCurve::ROT_X) {
                EXPECT_EQ(curve.nPoint[ch], 0u) << ch;
            }
        }
        EXPECT_EQ(curve.getRotationKind(), 0);
    }
}

TEST(AnimCurve, EveryTruncationOfAFileIsRefusedUntilTheLastCount)
{
    cTempFolder tmp;
    cAnimCurve sample;
    fillSample(sample);
    sample.save((tmp / "good.crv").c_str());
    const std::string good = tmp.read("good.crv");
    // The file ends "QUAT_W: 0\n\n": from the last count on, every cut still holds the curve.
    const size_t complete = good.size() - 2;
    for (size_t length = 0; length < good.size(); ++length) {
        // A new log for each length, so messages from an earlier cut cannot satisfy or spoil this
        // one.
        cCaptureLog log;
        tmp.write("cut.crv", good.substr(0, length));
        cAnimCurve curve;
        curve.load((tmp / "cut.crv").c_str());
        if (length < complete) {
            EXPECT_TRUE(log.contains("is damaged")) << length;
            EXPECT_EQ(curve.nPoint[cAnimCurve::LOC_X], 0u) << length;
        } else {
            EXPECT_TRUE(log.lines.empty()) << length;
            EXPECT_EQ(pointsOf(curve, cAnimCurve::LOC_X), pointsOf(sample, cAnimCurve::LOC_X)) << length;
        }
    }
}

TEST(AnimCurve, FilesThatDoNotOpenChangeNothing)
{
    cCaptureLog log;
    cTempFolder tmp;
    cAnimCurve curve;
    curve.addControlPoint(cAnimCurve::LOC_X, 1.0f, 2.0f);
    // Unlike a damaged file, a file that does not open is passed over without a message, and so is
    // a null name.
    curve.load((tmp / "missing.crv").c_str());
    curve.save((tmp / "no/folder/x.crv").c_str());
    curve.load(nullptr);
    curve.save(nullptr);
    EXPECT_EQ(pointsOf(curve, cAnimCurve::LOC_X), (std::vector<tPoint>{{1, 2}}));
    EXPECT_FALSE(tmp.exists("no"));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}
