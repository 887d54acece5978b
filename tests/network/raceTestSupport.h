#pragma once

// What the tests of the racing game's network pieces share: a game server that keeps what is
// sent and hands out what the test queues, a car body that remembers what it is told and moves
// its object by its velocity, and scene objects with real transforms.

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/network/IGameServer.h"
#include "networkTestSupport.h"
#include "support/cNullPhysicsComponent.h"

#include <deque>
#include <memory>
#include <random>
#include <vector>

// A game server without sockets. With `forward` set it passes every call on to that server and
// only records what is sent: a real server with a window on its traffic.
class cFakeGameServer : public IGameServer {
public:
    bool resolve() override { return forward ? forward->resolve() : true; }
    void setMaxUsers(uint8_t) override {}
    void setNumberOfLocalUsers(uint8_t) override {}
    uint8_t getLocalUserId() override { return forward ? forward->getLocalUserId() : localUserId; }
    void connectToHost(const char*) override {}
    void disconnect(const char*) override {}
    void clearUsers() override {}
    void connectToServer(const char*) override {}
    void disconnectUser(const char*) override {}
    void sendToAllUsers(const void* data, int length, uint8_t viaTcp) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.emplace_back(bytes, bytes + length);
        sentViaTcp.push_back(viaTcp);
        if (forward)
            forward->sendToAllUsers(data, length, viaTcp);
    }
    void hostLanServer(const char*) override {}
    void killServer() override {}
    bool hasPackage() override { return forward ? forward->hasPackage() : !queue.empty(); }
    int getPackageSize() override
    {
        return forward ? forward->getPackageSize() : static_cast<int>(queue.front().size());
    }
    void popPackage(void* buffer) override
    {
        if (forward)
            return forward->popPackage(buffer);
        if (!queue.front().empty())
            std::memcpy(buffer, queue.front().data(), queue.front().size());
        queue.pop_front();
    }
    uint8_t getPackageSender() override { return forward ? forward->getPackageSender() : sender; }
    bool isServer() override { return forward ? forward->isServer() : host; }
    void setServerListEnvironment(IScriptEnvironment*, uint8_t) override {}
    void setServerListPage(int*) override {}
    void setDisconnectedUsersEnvironment(IScriptEnvironment*) override {}
    void setConnectedUsersEnvironment(IScriptEnvironment*) override {}
    void setTimeoutUsersEnvironment(IScriptEnvironment*) override {}
    void addServer(const char*, uint32_t) override {}

    IGameServer* forward = nullptr;
    uint8_t localUserId = 0;
    bool host = true;
    std::deque<std::vector<uint8_t>> queue;
    // The user every queued package came from (255: not known).
    uint8_t sender = 255;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> sentViaTcp;
};

// A car body that keeps what it is given; step() moves its object by its linear velocity.
class cFakeCarBody : public cNullPhysicsComponent<ICarPhysicsComponent> {
public:
    cFakeCarBody() { classId = ClassID::PHYSICS_CAR_COMPONENT; }
    void setObject(IObject* newObject) override { object = newObject; }
    void setWheel(uint8_t, IObject*) override {}

    void setPose(const float* position, const float* rows) override
    {
        ++poses;
        if (cTransform* transform = object->getTransform()) {
            const glm::vec4 rotation[3] = {glm::vec4(rows[0], rows[1], rows[2], 0.0f),
                                           glm::vec4(rows[4], rows[5], rows[6], 0.0f),
                                           glm::vec4(rows[8], rows[9], rows[10], 0.0f)};
            transform->setRotationMatrix(rotation);
            transform->setPosition(glm::vec4(position[0], position[1], position[2], 1.0f));
        }
    }
    void getLinearVelocity(float* v) override { std::memcpy(v, linear, 3 * sizeof(float)); }
    void getAngularVelocity(float* v) override { std::memcpy(v, angular, 3 * sizeof(float)); }
    void setLinearVelocity(const float* v) override
    {
        ++velocitySets;
        std::memcpy(linear, v, 3 * sizeof(float));
    }
    void setAngularVelocity(const float* v) override { std::memcpy(angular, v, 3 * sizeof(float)); }
    float getWheelValueA(uint8_t wheel) override { return wheelA[wheel]; }
    float getWheelValueB(uint8_t wheel) override { return wheelB[wheel]; }
    void setWheelValueA(float value, uint8_t wheel) override { wheelA[wheel] = value; }
    void setWheelValueB(float value, uint8_t wheel) override { wheelB[wheel] = value; }
    uint8_t getNumContacts() override { return static_cast<uint8_t>(contacts.size()); }
    const tCarContact* getContact(uint8_t index) override { return index < contacts.size() ? &contacts[index] : nullptr; }
    void releaseContacts() override
    {
        ++releases;
        contacts.clear();
    }

    // Moves the object by the linear velocity over the time.
    void step(float seconds)
    {
        float matrix[16];
        object->getTransform()->getMatrix(matrix);
        object->getTransform()->setPosition(glm::vec4(matrix[12] + linear[0] * seconds, matrix[13] + linear[1] * seconds,
                                                      matrix[14] + linear[2] * seconds, 1.0f));
    }

    IObject* object = nullptr;
    float linear[3] = {};
    float angular[3] = {};
    float wheelA[4] = {};
    float wheelB[4] = {};
    std::vector<tCarContact> contacts;
    int poses = 0;
    int velocitySets = 0;
    int releases = 0;
};

// A scene object at a position with a car body in its physics slot; the object owns the body.
struct tTestCar {
    explicit tTestCar(const glm::vec3& at = glm::vec3(0.0f))
    {
        object.setComponent(IObject::PHYSICS_COMPONENT_SLOT, body);
        body->setObject(&object);
        place(at);
    }
    void place(const glm::vec3& at) { object.getTransform()->setPosition(glm::vec4(at, 1.0f)); }
    glm::vec3 position()
    {
        float matrix[16];
        object.getTransform()->getMatrix(matrix);
        return glm::vec3(matrix[12], matrix[13], matrix[14]);
    }

    cObject object;
    cFakeCarBody* body = new cFakeCarBody;
};

// The network tests' registry with transforms, so that objects can be made.
class cRaceTest : public cNetworkTest {
protected:
    cRaceTest() { kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>; }
};

// A payload read back word by word.
inline float floatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    const uint32_t bits = wordAt(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
inline void putFloat(std::vector<uint8_t>& bytes, float value)
{
    putWord(bytes, floatWord(value));
}

// A payload for the fuzz tests: the head, then `count` pieces picked at random, each with up to
// two bytes changed, and now and then cut short anywhere. It is exactly as long as its bytes, so
// the address sanitizer sees any read past them.
inline std::vector<uint8_t> damagedPayload(std::mt19937& random, std::vector<uint8_t> payload,
                                           const std::vector<std::vector<uint8_t>>& pieces, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        std::vector<uint8_t> piece = pieces[random() % pieces.size()];
        for (int flips = static_cast<int>(random() % 3); flips > 0; --flips)
            piece[random() % piece.size()] = static_cast<uint8_t>(random());
        payload.insert(payload.end(), piece.begin(), piece.end());
    }
    if (random() % 3 == 0)
        payload.resize(random() % (payload.size() + 1));
    return payload;
}

// After the fuzz rounds: every line logged but the debug lines complains about the damage (what
// was dropped or skipped, or a failed check), and there were at least `least` and at most `most`
// of them: a fault that repeats is said once and then now and then with its count.
inline void expectOnlyComplaints(const cCaptureLog& log, int least, int most)
{
    int complaints = 0;
    for (const std::string& line : log.lines) {
        if (line.rfind("DBG ", 0) == 0)
            continue;
        const bool complaint = line.find("dropped") != std::string::npos ||
                               line.find("skipped") != std::string::npos || line.find("ASSERT") != std::string::npos;
        EXPECT_TRUE(complaint) << line;
        complaints += complaint;
    }
    EXPECT_GE(complaints, least);
    EXPECT_LE(complaints, most) << log.all();
}
