// The race's progress tracker on small path graphs: map points and their distances, laps forward
// and back over the start line, positions, wrong-way time, checkpoints and drafting.

#include "cindervaleCarTestSupport.h"

#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervaleGPS.h"

#include <cmath>
#include <memory>
#include <vector>

namespace cCindervaleGPSTests {

// A closed ring of points around the origin, counter-clockwise seen from above (+y), point 0
// at (radius, 0, 0).
std::unique_ptr<cGraph> ring(int points, float radius)
{
    auto graph = std::make_unique<cGraph>();
    for (int i = 0; i < points; i++) {
        // The z component is negated so that a growing angle turns from +x towards -z, which is
        // counter-clockwise seen from +y. With 16 points and radius 50, point 4 lies at (0, 0,
        // -50).
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
        graph->addNode(glm::vec4(radius * std::cos(a), 0.0f, -radius * std::sin(a), 0.0f));
    }
    // The modulo links the last point back to point 0; without that link the ring would be an open
    // path with no lap to complete.
    for (int i = 0; i < points; i++)
        graph->linkNodes(static_cast<uint32_t>(i), static_cast<uint32_t>((i + 1) % points));
    return graph;
}

// Uses the same formula as ring(), so the angle 2*pi*i/points falls on point i. Between two points
// the result lies on the circle, slightly outside the straight link: up to about 0.96 with 16
// points and radius 50.
glm::vec3 onRing(float radius, float angle)
{
    return glm::vec3(radius * std::cos(angle), 0.0f, -radius * std::sin(angle));
}

class CindervaleGPS : public cCindervaleCarTest {
protected:
    // Only builds a car; a test still has to hand it to gps.addCar(). The resource is stored first
    // because makeCar() takes it by reference. Both vectors hold pointers, so references to
    // earlier cars stay valid when a later one is added.
    cCindervaleScriptComponent& addCar()
    {
        resources.push_back(std::make_unique<cCindervaleCarControlScriptResource>());
        cars.push_back(makeCar(*resources.back()));
        return *cars.back();
    }
    // Without a third argument the heading is +x, and drive() leaves it so: the car circles the
    // ring without turning.
    static void place(tStruct& car, const glm::vec3& position, const glm::vec3& forward = glm::vec3(1, 0, 0))
    {
        for (int k = 0; k < 3; k++) {
            car.worldPosition[k] = position[k];
            car.worldRotation[k] = forward[k];
        }
    }
    // Drives the car along the ring from angle a to b in small steps, one update each.
    void drive(tStruct& car, float radius, float from, float to, int steps)
    {
        // Both ends are included, so this makes steps + 1 updates, and a second drive() that
        // begins where the first ended starts with one update without movement.
        for (int i = 0; i <= steps; i++) {
            const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
            place(car, onRing(radius, a));
            timer.delta = 0.02f;
            timer.seconds += 0.02f;
            gps.update();
        }
    }

    // Members are destroyed in reverse order: the cars go before the resources they were made
    // from, and the tracker goes last.
    cCindervaleGPS gps;
    std::vector<std::unique_ptr<cCindervaleCarControlScriptResource>> resources;
    std::vector<std::unique_ptr<cCindervaleScriptComponent>> cars;
};

TEST_F(CindervaleGPS, TriangleMapPointsHaveTheirDistancesAndThePerimeter)
{
    cGraph graph;
    graph.addNode(glm::vec4(0, 0, 0, 0));
    graph.addNode(glm::vec4(3, 0, 0, 0));
    graph.addNode(glm::vec4(3, 0, 4, 0));
    graph.linkNodes(0, 1);
    graph.linkNodes(1, 2);
    graph.linkNodes(2, 0);
    // The start position is nearest to node 0 and the last argument nearest to node 1 (1 away,
    // against 3 for node 2), so node 1 is the one expected to carry the midpoint mark.
    gps.setMap(&graph, glm::vec3(0.1f, 0, 0), glm::vec3(3, 0, 1));
    // The sides are 3, 4 and 5. The closing side from node 2 back to node 0 counts in the length,
    // though no point has a distance beyond 7.
    EXPECT_FLOAT_EQ(gps.getTrackLength(), 12.0f);
    const float distances[] = {0.0f, 3.0f, 7.0f};
    for (int i = 0; i < 3; i++) {
        const auto* point = cCindervaleGPS::mapPointOf(graph.getNodes()[i]);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->index, i);
        EXPECT_FLOAT_EQ(point->distanceFromStart, distances[i]);
        EXPECT_EQ(point->isMidpoint, i == 1 ? 1 : 0);
    }
}

TEST_F(CindervaleGPS, ALapCountsWhenTheCarCrossesTheStartLineAgainAndBackingOverItTakesItBack)
{
    auto graph = ring(16, 50.0f);
    gps.setMap(graph.get(), glm::vec3(50, 0, 0), glm::vec3(-50, 0, 0));
    gps.setNRaceLap(3);
    tStruct& car = carOf(addCar());
    ASSERT_TRUE(gps.addCar(cars.back().get()));
    // Starts just past the line and ends 0.3 rad past it again, so the line is crossed once. A
    // step is about 0.016 rad or 0.8 units, small against the 19.5 between two points.
    drive(car, 50.0f, 0.1f, 2.0f * 3.14159265f + 0.3f, 400);
    EXPECT_EQ(car.laps, 1);
    // The first crossing starts the race: 0.3 rad into lap one of three.
    EXPECT_GT(car.raceCompletedInPercentage, 1.0f);
    // 0.3 of 2*pi is 4.8 percent of a lap, and a third of that, about 1.6, is the share of a
    // three-lap race.
    EXPECT_LT(car.raceCompletedInPercentage, 2.5f);
    // Goes back 0.8 rad, from 0.3 past the line to 0.5 before it, which takes back the one
    // crossing made so far.
    drive(car, 50.0f, 2.0f * 3.14159265f + 0.3f, 2.0f * 3.14159265f - 0.5f, 40);
    EXPECT_EQ(car.laps, 0);
    // Driving against the track counts wrong-way time.
    EXPECT_GT(car.wrongWayTime, 0.5f);
    // The way back lasts 41 updates of 0.02, or 0.82 seconds. A count that had also run through
    // the whole forward lap would come to 8.8 seconds and break this bound.
    EXPECT_LE(car.wrongWayTime, 7.0f);
}

TEST_F(CindervaleGPS, CarsAreOrderedByProgressAndTheDistanceToTheTargetIsKept)
{
    auto graph = ring(16, 50.0f);
    gps.setMap(graph.get(), glm::vec3(50, 0, 0), glm::vec3(-50, 0, 0));
    gps.setNRaceLap(3);
    tStruct& first = carOf(addCar());
    tStruct& second = carOf(addCar());
    gps.addCar(cars[0].get());
    gps.addCar(cars[1].get());
    for (int frame = 0; frame < 40; frame++) {
        // The first car goes from 0.05 to 0.83 rad and the second from 0.55 to 1.33, so neither
        // meets the start line and only the distance along the track can order them.
        const float a = 0.05f + 0.02f * static_cast<float>(frame);
        place(first, onRing(50.0f, a));
        place(second, onRing(50.0f, a + 0.5f));
        timer.delta = 0.02f;
        gps.update();
    }
    // The car registered second leads, so places follow progress and not the order of the addCar()
    // calls.
    EXPECT_EQ(second.playerPos, 1);
    EXPECT_EQ(first.playerPos, 2);
    // 0.5 rad at radius 50 is an arc of 25. The tolerance leaves room for measuring along the
    // straight links, which gives a little less.
    EXPECT_NEAR(second.distanceFromPlayerCar, 25.0f, 1.5f);
    EXPECT_EQ(first.wrongWayTime, 0.0f);
    // Out of the race (a LAN player who dropped out): no place of its own, and ahead of nobody.
    second.finished = 100;
    // Places are worked out again in update(). Neither car has moved since the last one, so the
    // finished value alone causes the change.
    gps.update();
    EXPECT_EQ(second.playerPos, 0);
    EXPECT_EQ(first.playerPos, 1);
}

TEST_F(CindervaleGPS, ASixthCarIsRefused)
{
    auto graph = ring(8, 20.0f);
    gps.setMap(graph.get(), glm::vec3(20, 0, 0), glm::vec3(-20, 0, 0));
    for (int i = 0; i < 6; i++) {
        addCar();
        // Cars 0 to 4 are accepted and car 5 gets false. The refusal leaves the count at 5 and
        // writes its message once.
        EXPECT_EQ(gps.addCar(cars.back().get()), i < 5) << i;
    }
    EXPECT_EQ(gps.getNumCars(), 5);
    EXPECT_EQ(log.count("The GPS follows at most 5 cars"), 1) << log.all();
}

TEST_F(CindervaleGPS, CheckpointsAreKeptAfterTheyArePassed)
{
    auto graph = ring(16, 50.0f);
    gps.setMap(graph.get(), glm::vec3(50, 0, 0), glm::vec3(-50, 0, 0));
    const glm::vec3 checkpoints[] = {onRing(50.0f, 1.0f), onRing(50.0f, 3.5f)};
    gps.setCheckpoints(checkpoints, 2);
    gps.setNRaceLap(1);
    tStruct& car = carOf(addCar());
    gps.addCar(cars.back().get());
    // Ends 1 rad, or 50 units, beyond the first checkpoint at 1.0 and well before the second at
    // 3.5; the id must still be 1 there.
    drive(car, 50.0f, 0.1f, 2.0f, 100);
    EXPECT_EQ(car.currentCheckpointId, 1);
    drive(car, 50.0f, 2.0f, 4.0f, 100);
    EXPECT_EQ(car.currentCheckpointId, 2);
}

TEST_F(CindervaleGPS, ACarInTheWakeOfAnotherSetsTheDraftingState)
{
    auto graph = ring(16, 50.0f);
    gps.setMap(graph.get(), glm::vec3(50, 0, 0), glm::vec3(-50, 0, 0));
    cScriptEnvironment scoring[2];
    // The parameters have to exist before setFloat() below can give them values. Each car gets its
    // own environment, so the scores can be told apart.
    for (cScriptEnvironment& environment : scoring)
        for (const char* name : {"scoringDraft", "draftingDistance", "score"})
            environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, name);
    setFloat(&scoring[0], "draftingDistance", 20.0f);
    setFloat(&scoring[1], "draftingDistance", 20.0f);
    tStruct& player = carOf(addCar());
    tStruct& leader = carOf(addCar());
    player.scoringEnvironment = &scoring[0];
    leader.scoringEnvironment = &scoring[1];
    gps.addCar(cars[0].get());
    gps.addCar(cars[1].get());
    // Both head along +x on a straight; the player 10 behind the leader.
    place(player, glm::vec3(40, 0, 30));
    place(leader, glm::vec3(50, 0, 30));
    leader.velocity = 30.0f;
    // Neither car moves, so what builds up here comes from time alone: 30 frames of 0.02 make 0.6
    // seconds.
    for (int frame = 0; frame < 30; frame++) {
        timer.delta = 0.02f;
        gps.update();
    }
    // The gap of 10 is half of the drafting distance of 20 set above.
    EXPECT_NEAR(floatOf(&scoring[0], "scoringDraft"), 0.5f, 1e-4f);
    EXPECT_EQ(player.draftingCar, &leader);
    EXPECT_EQ(player.canUseSpeedMatch, 1);
    EXPECT_FLOAT_EQ(player.draftDistance, 10.0f);
    // The leader's velocity, taken over by the car behind it; the player's own is not set in this
    // test.
    EXPECT_EQ(player.draftingVelocity, 30.0f);
    EXPECT_FLOAT_EQ(player.draftingDistance, 10.0f);
    EXPECT_EQ(leader.draftingCar, nullptr);
    // The car in front shows its wake; the one behind rides in it.
    EXPECT_NEAR(leader.draftingActive, 0.6f, 1e-4f);
    EXPECT_EQ(player.draftingActive, 0.0f);
    EXPECT_GT(player.drafting, 0.5f);
}

} // namespace cCindervaleGPSTests
