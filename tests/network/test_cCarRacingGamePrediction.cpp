// The prediction: the velocities that close the gap to a received state over the blend time, a
// car placed at once when far away, and indices that outlive the other cars.

#include "engine/network/cCarRacingGamePrediction.h"
#include "raceTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float ZERO[4] = {0, 0, 0, 0};

class Prediction : public cRaceTest {
protected:
    void update(uint8_t index, const glm::vec3& position, const glm::vec3& velocity = glm::vec3(0.0f),
                const float* rows = IDENTITY)
    {
        const float wheelA[4] = {1, 2, 3, 4}, wheelB[4] = {5, 6, 7, 8};
        prediction.updateCar(rows, index, &velocity.x, ZERO, &position.x, wheelA, wheelB);
    }

    cCarRacingGamePrediction prediction;
};

TEST_F(Prediction, ACloseStateIsReachedByVelocityOverTheBlendTime)
{
    tTestCar car(glm::vec3(10, 0, 0));
    ASSERT_EQ(prediction.addCar(&car.object), 0);
    // 0.016 s frames: five frames rounded down to 0.05 s steps is 0.05 s.
    clock.advance(0.016f);
    update(0, glm::vec3(10.5f, 0, 0), glm::vec3(2, 0, 1));
    EXPECT_NEAR(car.body->linear[0], 0.5f / 0.05f + 2.0f, 1e-4f);
    EXPECT_NEAR(car.body->linear[2], 1.0f, 1e-6f);
    EXPECT_EQ(car.body->poses, 0);
    EXPECT_EQ(car.body->angular[0], 0.0f);
    EXPECT_EQ(car.body->wheelA[3], 4.0f);
    EXPECT_EQ(car.body->wheelB[0], 5.0f);
    // Blended over the time, the body arrives where the state said, plus its own movement.
    car.body->step(0.05f);
    EXPECT_NEAR(car.position().x, 10.6f, 1e-4f);
}

TEST_F(Prediction, FramesSetTheBlendTimeInStepsAndAShortOneChangesNothing)
{
    struct tCase {
        float delta;
        float blendTime;   // 0: the car is left alone
    };
    const tCase cases[] = {{0.009f, 0.0f}, {0.016f, 0.05f}, {0.033f, 0.15f}, {0.1f, 0.5f}};
    for (const tCase& c : cases) {
        tTestCar car;
        const uint8_t index = prediction.addCar(&car.object);
        clock.advance(c.delta);
        update(index, glm::vec3(1, 0, 0));
        if (c.blendTime == 0.0f)
            EXPECT_EQ(car.body->velocitySets, 0) << c.delta;
        else
            EXPECT_NEAR(car.body->linear[0], 1.0f / c.blendTime, 1e-3f) << c.delta;
        prediction.removeCar(&car.object);
    }
}

TEST_F(Prediction, AFarStateIsTakenAtOnce)
{
    tTestCar car(glm::vec3(0, 0, 0));
    prediction.addCar(&car.object);
    clock.advance(0.016f);
    const float turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    update(0, glm::vec3(0, 0, 12), glm::vec3(3, 0, 0), turned);
    EXPECT_EQ(car.body->poses, 1);
    EXPECT_EQ(car.body->velocitySets, 0);
    EXPECT_EQ(car.position(), glm::vec3(0, 0, 12));
    float matrix[16];
    car.object.getTransform()->getMatrix(matrix);
    EXPECT_NEAR(matrix[2], -1.0f, 1e-6f);
    EXPECT_NEAR(matrix[8], 1.0f, 1e-6f);
}

TEST_F(Prediction, TheRotationGapBecomesAnAngularVelocityThatClosesIt)
{
    // Received: turned 0.3 rad about the world's y axis from the live rotation (itself turned
    // about x). Turning the live rows by the angular velocity over the blend time gives the
    // received rows.
    const glm::mat4 live = glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(1, 0, 0));
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 1, 0));
    const glm::mat4 received = turn * live;
    // The engine's rows are the axes in world space: the columns of glm's matrices.
    auto rowsOf = [](const glm::mat4& m, float* rows) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r * 3 + c] = m[r][c];
    };
    float liveRows[9], receivedRows[9];
    rowsOf(live, liveRows);
    rowsOf(received, receivedRows);
    tTestCar car;
    const glm::vec4 rows[3] = {glm::vec4(liveRows[0], liveRows[1], liveRows[2], 0),
                               glm::vec4(liveRows[3], liveRows[4], liveRows[5], 0),
                               glm::vec4(liveRows[6], liveRows[7], liveRows[8], 0)};
    car.object.getTransform()->setRotationMatrix(rows);
    prediction.addCar(&car.object);
    clock.advance(0.02f);
    update(0, glm::vec3(0.0f), glm::vec3(0.0f), receivedRows);
    const glm::vec3 angular(car.body->angular[0], car.body->angular[1], car.body->angular[2]);
    EXPECT_NEAR(glm::length(angular) * 0.1f, 0.3f, 1e-4f);
    EXPECT_NEAR(angular.y, 0.3f / 0.1f, 1e-3f) << "about +y, in world axes";
}

TEST_F(Prediction, IndicesStayWhenOtherCarsLeave)
{
    tTestCar first, second, third, fourth;
    EXPECT_EQ(prediction.addCar(&first.object), 0);
    EXPECT_EQ(prediction.addCar(&second.object), 1);
    EXPECT_EQ(prediction.addCar(&third.object), 2);
    prediction.removeCar(&second.object);
    EXPECT_EQ(prediction.getNumSlots(), 3);
    EXPECT_EQ(prediction.getCarObject(2), &third.object);
    EXPECT_EQ(prediction.addCar(&fourth.object), 3);

    // A state for a slot that is gone, or was never there, is refused.
    clock.advance(0.02f);
    update(1, glm::vec3(1, 0, 0));
    update(7, glm::vec3(1, 0, 0));
    EXPECT_TRUE(log.contains("ASSERT objects[objectID] != NULL"));
    EXPECT_TRUE(log.contains("ASSERT objectID < nObject"));
    EXPECT_EQ(second.body->velocitySets, 0);

    prediction.removeCar(&fourth.object);
    prediction.removeCar(&third.object);
    EXPECT_EQ(prediction.getNumSlots(), 1) << "shortened to just after the last car";
    prediction.removeCar(&first.object);
}

TEST_F(Prediction, ACarWithoutABodyKeepsOnlyTheState)
{
    cObject bare;
    prediction.addCar(&bare);
    clock.advance(0.02f);
    update(0, glm::vec3(1, 0, 0));
    EXPECT_FALSE(log.contains("ASSERT"));
    prediction.removeCar(&bare);
}

} // namespace
