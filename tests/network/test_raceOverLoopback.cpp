// Two machines of a LAN race in one process: two game servers talking over loopback, each with
// its own transmitter, prediction and cars. Each machine drives its own car; the other machine's
// copy of it follows.

#include "engine/network/cCarRacingGamePrediction.h"
#include "engine/network/cCarRacingGameTransmitter.h"
#include "engine/network/cGameServer.h"
#include "raceTestSupport.h"

#include <algorithm>

namespace {

using tTransmitter = cCarRacingGameTransmitter;

class RaceOverLoopback : public cRaceTest {
protected:
    RaceOverLoopback()
    {
        hostTap.forward = &hostServer;
        clientTap.forward = &clientServer;
    }
    ~RaceOverLoopback() override
    {
        kernel.instance(ClassID::GAME_SERVER) = nullptr;
        kernel.instance(ClassID::PREDICTION) = nullptr;
    }

    // The host opens the game, announcing it where the client listens.
    void hostGame()
    {
        clientServer.setPorts(0, 0, 0);
        clientServer.connectToHost("255.255.255.255");
        hostServer.setPorts(clientServer.getDiscoveryPort(), 0, 0);
        hostServer.hostLanServer("Track");
    }

    // The client hears the host's announcement and joins it.
    bool join()
    {
        clock.advance(0.6f);
        hostServer.resolve();
        clock.advance(0.0f);
        list.addInt("nMultiplayerServer").addText("server0_Name");
        clientServer.setServerListEnvironment(&list, 1);
        if (!pumpUntil([&] { return list.intValue("nMultiplayerServer") == 1; }, [&] { clientServer.resolve(); }))
            return false;
        clientServer.setPorts(clientServer.getDiscoveryPort(), hostServer.getTcpPort(), hostServer.getUdpPort());
        clientServer.connectToServer("Track");
        return pumpUntil([&] { return clientServer.getLocalUserId() == 1; }, [&] {
            hostServer.resolve();
            clientServer.resolve();
        });
    }

    // Each machine's transmitter takes its own server and prediction from the registry.
    std::unique_ptr<tTransmitter> machine(cFakeGameServer& tap, cCarRacingGamePrediction& prediction)
    {
        kernel.instance(ClassID::GAME_SERVER) = &tap;
        kernel.instance(ClassID::PREDICTION) = &prediction;
        return std::make_unique<tTransmitter>();
    }

    // Anna's machine hosts (with the value of the environment, when one is given) and starts.
    void startHost(cTestEnvironment* race = nullptr)
    {
        hostGame();
        host = machine(hostTap, hostPrediction);
        host->registerObject("CAR (PLAYER): Anna", &annaHere.object, 0, 0);
        host->registerObject("CAR (LAN PLAYER): Bob", &bobThere.object, 0, 1);
        if (race)
            host->registerScriptEnvironment(race, "lap");
        host->start();
        host->resolve();
    }
    // Bob's machine, once joined, registers both cars.
    void makeClient()
    {
        client = machine(clientTap, clientPrediction);
        client->registerObject("CAR (PLAYER): Bob", &bobHere.object, 0, 1);
        client->registerObject("CAR (LAN PLAYER): Anna", &annaThere.object, 0, 0);
    }
    void unregisterCars()
    {
        host->unregisterObject(&annaHere.object);
        host->unregisterObject(&bobThere.object);
        client->unregisterObject(&bobHere.object);
        client->unregisterObject(&annaThere.object);
    }

    // One frame of both machines: the servers move the bytes, the transmitters work, the cars
    // move by their velocities.
    void frame()
    {
        clock.advance(0.02f);
        for (int i = 0; i < 2; ++i) {
            hostServer.resolve();
            clientServer.resolve();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        host->resolve();
        client->resolve();
        for (tTestCar* car : {&annaHere, &bobHere, &annaThere, &bobThere})
            car->body->step(0.02f);
    }

    cTestEnvironment list;
    cGameServer hostServer, clientServer;
    cFakeGameServer hostTap, clientTap;
    cCarRacingGamePrediction hostPrediction, clientPrediction;
    std::unique_ptr<tTransmitter> host, client;
    // Anna drives on the host, Bob on the client; "there" is the other machine's copy.
    tTestCar annaHere{glm::vec3(0, 0, 0)}, bobThere{glm::vec3(0, 0, 0)};
    tTestCar bobHere{glm::vec3(0, 0, 30)}, annaThere{glm::vec3(50, 0, 0)};
};

TEST_F(RaceOverLoopback, EachMachinesCarIsKeptInStepOnTheOther)
{
    // The host starts before the client has joined: its first list reaches nobody.
    startHost();
    ASSERT_TRUE(join()) << log.all();
    makeClient();
    EXPECT_EQ(host->getObjectMode(1), tTransmitter::MODE_REMOTE);
    EXPECT_EQ(client->getObjectMode(1), tTransmitter::MODE_UNASSIGNED);
    client->start();

    annaHere.body->linear[0] = 5.0f;
    bobHere.body->linear[2] = -3.0f;
    for (int i = 0; i < 150; ++i)
        frame();

    EXPECT_TRUE(client->isSynchronised());
    EXPECT_EQ(client->getObjectMode(1), tTransmitter::MODE_REMOTE);
    // 3 s at 5 units per second; the copy lags a frame or two behind.
    EXPECT_NEAR(annaHere.position().x, 15.0f, 0.2f);
    EXPECT_LT(glm::length(annaThere.position() - annaHere.position()), 0.5f)
        << annaThere.position().x << " " << annaHere.position().x;
    EXPECT_NEAR(annaThere.body->linear[0], 5.0f, 1.0f) << "moving with the original";
    EXPECT_LT(glm::length(bobThere.position() - bobHere.position()), 0.5f)
        << bobThere.position().z << " " << bobHere.position().z;

    // What went over the wire, every message tagged: the client asked once for the list of
    // cars and sent its car every frame; the host answered with its list (two control syncs of
    // 129 bytes) and sent Anna's states and passed Bob's on, 112 bytes each.
    struct tCount {
        int syncRequests = 0, controlSyncs = 0, carStates[2] = {0, 0};
    };
    auto count = [](const std::vector<std::vector<uint8_t>>& messages) {
        tCount counted;
        for (const std::vector<uint8_t>& bytes : messages) {
            EXPECT_EQ(wordAt(bytes, 0), tTransmitter::MESSAGE_TAG);
            size_t at = 4;
            while (at + 3 <= bytes.size()) {
                EXPECT_EQ(bytes[at], 0xAD);
                EXPECT_EQ(bytes[at + 2], 0xDA);
                const uint8_t type = bytes[at + 1];
                size_t body = 0;
                if (type == tTransmitter::SYNC_REQUEST) {
                    ++counted.syncRequests;
                } else if (type == tTransmitter::CONTROL_SYNC) {
                    ++counted.controlSyncs;
                    body = 129;
                } else if (type == tTransmitter::CAR_STATE) {
                    ++counted.carStates[bytes[at + 3 + 108] & 1];
                    body = 112 + bytes[at + 3 + 109] * 80;
                } else {
                    ADD_FAILURE() << "package type " << int(type);
                    break;
                }
                at += 3 + body;
            }
            EXPECT_EQ(at, bytes.size());
        }
        return counted;
    };
    const tCount fromClient = count(clientTap.sent);
    EXPECT_EQ(fromClient.syncRequests, 1);
    EXPECT_EQ(fromClient.carStates[1], 150);
    EXPECT_EQ(fromClient.carStates[0], 0);
    const tCount fromHost = count(hostTap.sent);
    EXPECT_EQ(fromHost.controlSyncs, 4) << "at start, and the answer";
    EXPECT_EQ(fromHost.carStates[0], 149) << "every frame but the one that answered";
    EXPECT_GE(fromHost.carStates[1], 145) << "Bob's states passed on";

    unregisterCars();
}

// A client that sends a state of the host's car and a value of the host's, each claiming to be
// the owner's, moves and writes nothing on the host and nothing the host passes on; its own car
// still follows on the host.
TEST_F(RaceOverLoopback, AClientMovesNoOtherCarAndWritesNoValueOfTheHost)
{
    cTestEnvironment race;
    race.addInt("lap");
    startHost(&race);
    ASSERT_TRUE(join()) << log.all();
    makeClient();
    client->start();
    annaHere.body->linear[0] = 5.0f;
    bobHere.body->linear[2] = -3.0f;
    // The client asks for the list of cars after a second.
    for (int i = 0; i < 80; ++i)
        frame();
    ASSERT_EQ(client->getObjectMode(1), tTransmitter::MODE_REMOTE);

    // Anna 500 units away, a sequence far ahead of hers; the lap 7.
    std::vector<uint8_t> forged;
    putWord(forged, tTransmitter::MESSAGE_TAG);
    forged.insert(forged.end(), {tTransmitter::HEADER_A, tTransmitter::CAR_STATE, tTransmitter::HEADER_B});
    putWord(forged, 1000000);
    const float block[26] = {500, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float value : block)
        putFloat(forged, value);
    forged.insert(forged.end(), {0, 0, 0, 0});
    forged.insert(forged.end(), {tTransmitter::HEADER_A, tTransmitter::ENVIRONMENT_UPDATE, tTransmitter::HEADER_B});
    const int32_t seven = 7;
    sharedValue::appendUpdate(forged, sharedValue::NO_USER, "lap", &seven, 4, false);
    clientServer.sendToAllUsers(forged.data(), static_cast<int>(forged.size()), 1);
    float farthest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        frame();
        farthest = std::max(farthest, glm::length(annaThere.position() - annaHere.position()));
    }
    EXPECT_LT(farthest, 0.5f) << "Anna's copy on the client never left her";
    EXPECT_LT(host->getObjectSequence(0), 1000u);
    EXPECT_EQ(race.intValue("lap"), 0);
    EXPECT_EQ(log.count("Car state of user 0 came from user 1: only its owner sends it, dropped."), 1) << log.all();
    EXPECT_EQ(log.count("Shared value <lap> of user 255 came from user 1: only its owner writes it, dropped."), 1)
        << log.all();
    EXPECT_LT(glm::length(bobThere.position() - bobHere.position()), 0.5f);

    unregisterCars();
}

} // namespace
