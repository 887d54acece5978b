// The racing game's transmitter: what it sends of the local cars and values, what it does with
// what arrives, and payloads that do not hold what they announce.

#include "engine/network/cCarRacingGamePrediction.h"
#include "engine/network/cCarRacingGameTransmitter.h"
#include "raceTestSupport.h"

#include <random>

namespace {

using tTransmitter = cCarRacingGameTransmitter;

// One package's bytes after the message tag.
std::vector<uint8_t> header(uint8_t type)
{
    // Every package starts with these three bytes, so its body begins 3 bytes in. A sync request
    // is nothing but this header.
    return {tTransmitter::HEADER_A, type, tTransmitter::HEADER_B};
}

// Packages follow the 4-byte tag back to back with no count or length in front, so a reader must
// work out each package's size from its content. The first body lies at offset 7: tag 4, header 3.
std::vector<uint8_t> message(std::initializer_list<std::vector<uint8_t>> packages)
{
    std::vector<uint8_t> bytes;
    putWord(bytes, tTransmitter::MESSAGE_TAG);
    for (const auto& package : packages)
        bytes.insert(bytes.end(), package.begin(), package.end());
    return bytes;
}

// Defaults describe a car of user 1 at rest at the origin, unturned and touching nothing. A
// sequence of 1 is already newer than the 0 a fresh registration starts from, so a default block
// is not dropped as old.
struct tBlock {
    uint32_t sequence = 1;
    glm::vec3 position{0.0f};
    glm::vec3 linear{0.0f};
    glm::vec3 angular{0.0f};
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint8_t userId = 1;
    uint8_t contacts = 0;
};

// Builds a car state package: the header, a fixed body of 112 bytes, then 80 bytes per contact. By
// default it writes as many contact records as `block.contacts` announces; passing
// `contactRecords` makes the two disagree, which is how a payload that lacks announced contacts is
// built.
std::vector<uint8_t> carState(const tBlock& block, int contactRecords = -1, uint8_t otherUser = 255,
                              glm::vec3 relative = glm::vec3(0.0f))
{
    std::vector<uint8_t> bytes = header(tTransmitter::CAR_STATE);
    putWord(bytes, block.sequence);
    for (int i = 0; i < 3; ++i)
        putFloat(bytes, block.position[i]);
    for (int i = 0; i < 3; ++i)
        putFloat(bytes, block.linear[i]);
    // Body offsets so far: sequence 0, position 4, linear velocity 16, angular velocity 28. The
    // rotation follows at 40 and the wheel values at 76.
    for (int i = 0; i < 3; ++i)
        putFloat(bytes, block.angular[i]);
    for (float value : block.rotation)
        putFloat(bytes, value);
    // The first four are the wheels' A values and the last four their B values, so the last one,
    // 0.5 * 7 = 3.5, must arrive as `wheelB[3]`.
    for (int i = 0; i < 8; ++i)
        putFloat(bytes, 0.5f * i);
    bytes.push_back(block.userId);
    bytes.push_back(block.contacts);
    // Two filler bytes after the user id (108) and the contact count (109) bring the fixed part to
    // 112 bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    const int records = contactRecords < 0 ? block.contacts : contactRecords;
    for (int c = 0; c < records; ++c) {
        for (int i = 0; i < 3; ++i)
            putFloat(bytes, relative[i]);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (float value : identity)
            putFloat(bytes, value);
        // Contact point, contact normal and one more float. The value carries the record's number,
        // 100 for the first and 103 for the fourth, so a test can tell which records were passed
        // on and in what order.
        for (int i = 0; i < 7; ++i)
            putFloat(bytes, 100.0f + c);
        // The other car's user id takes a whole word at offset 76 of the record, which makes the
        // record 12 + 36 + 28 + 4 = 80 bytes. 255 stands for no registered car.
        putWord(bytes, otherUser);
    }
    return bytes;
}

// Builds a value package in the form without end markers: 0xFA, owner, name with its closing zero,
// data size, data, 0xB0. With the name "lap" that is 3 + 1 + 4 + 4 + 4 + 4 + 1 = 21 bytes.
std::vector<uint8_t> valueUpdate(uint32_t userId, const std::string& name, float value)
{
    std::vector<uint8_t> bytes = header(tTransmitter::ENVIRONMENT_UPDATE);
    bytes.push_back(0xFA);
    putWord(bytes, userId);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    putWord(bytes, 4);
    // Four raw bytes, whatever type the receiving parameter has. Tests that send into an int
    // parameter therefore compare it with `floatWord` of the value.
    putFloat(bytes, value);
    bytes.push_back(0xB0);
    return bytes;
}

// The packages of one sent message: type and offset of the body.
std::vector<std::pair<uint8_t, size_t>> packagesOf(const std::vector<uint8_t>& bytes)
{
    std::vector<std::pair<uint8_t, size_t>> found;
    // Skips the message tag.
    size_t at = 4;
    while (at + 3 <= bytes.size()) {
        const uint8_t type = bytes[at + 1];
        found.push_back({type, at + 3});
        // Stays 0 for a sync request, which has no body. A type not handled below would also count
        // as empty and throw off every package after it, so a new package type needs its size
        // here.
        size_t body = 0;
        // A name field of 128 bytes and one byte of user id.
        if (type == tTransmitter::CONTROL_SYNC)
            body = 129;
        else if (type == tTransmitter::CAR_STATE)
            body = 112 + bytes[at + 3 + 109] * 80;
        else if (type == tTransmitter::ENVIRONMENT_UPDATE) {
            // The name starts after the 0xFA byte and the 4-byte user id.
            const size_t name = at + 3 + 5;
            const size_t end = std::find(bytes.begin() + static_cast<long>(name), bytes.end(), 0) - bytes.begin();
            // Counts from the body's start through the closing 0xB0. For "lap" as first package
            // the body starts at 7, the name ends at 15 and the size word at 16 says 4: 15 + 1 + 4
            // + 4 + 1 - 7 = 18. The sum has no room for end markers, so this works only while they
            // are off.
            body = end + 1 + 4 + wordAt(bytes, end + 1) + 1 - (at + 3);
        }
        at += 3 + body;
    }
    return found;
}

// Runs a real transmitter and a real prediction against the fake server. A test queues messages in
// `server.queue`, calls `frame()` and looks at what was sent and at the cars. Cars live in the
// test body and die before the fixture does, so each test unregisters its own at the end.
class Transmitter : public cRaceTest {
protected:
    Transmitter()
    {
        // Both services are in the registry before the transmitter is made, so it finds them
        // whether it looks them up while being constructed or later.
        kernel.instance(ClassID::GAME_SERVER) = &server;
        kernel.instance(ClassID::PREDICTION) = &prediction;
        transmitter = std::make_unique<tTransmitter>();
    }
    ~Transmitter() override
    {
        // The registry must not keep pointers to members that are destroyed right after this body.
        kernel.instance(ClassID::GAME_SERVER) = nullptr;
        kernel.instance(ClassID::PREDICTION) = nullptr;
    }

    // A frame of the given length.
    void frame(float seconds = 0.02f)
    {
        // Remembered before the transmitter runs, so that `framePackages()` can leave out what
        // earlier frames sent.
        sentBefore = server.sent.size();
        clock.advance(seconds);
        transmitter->resolve();
    }
    // The packages sent in the last frame: type, and the message and offset of the body.
    struct tSent {
        uint8_t type;
        // Points into `server.sent`, whose elements may move when another message is added: use
        // the result before the next frame.
        const std::vector<uint8_t>* bytes;
        size_t at;
    };
    std::vector<tSent> framePackages()
    {
        std::vector<tSent> found;
        for (size_t m = sentBefore; m < server.sent.size(); ++m)
            for (auto [type, at] : packagesOf(server.sent[m]))
                found.push_back({type, &server.sent[m], at});
        return found;
    }

    // The server and the prediction are declared before the transmitter, so they are destroyed
    // after it.
    cFakeGameServer server;
    cCarRacingGamePrediction prediction;
    std::unique_ptr<tTransmitter> transmitter;
    size_t sentBefore = 0;
};

// A "CAR (PLAYER)" is local on either side. A "CAR (LAN PLAYER)" is remote at once on the host,
// while a client leaves it unassigned. Objects that are not cars belong to the host. Only remote
// cars get a prediction slot.
TEST_F(Transmitter, RegisteredNamesDecideWhatIsSentAndWhatIsPredicted)
{
    struct tCase {
        const char* name;
        bool host;
        int32_t mode;
        bool predicted;
    };
    const tCase cases[] = {
        {"CAR (PLAYER): Anna", true, tTransmitter::MODE_LOCAL, false},
        {"CAR (PLAYER): Anna", false, tTransmitter::MODE_LOCAL, false},
        {"CAR (LAN PLAYER): Bob", true, tTransmitter::MODE_REMOTE, true},
        {"CAR (LAN PLAYER): Bob", false, tTransmitter::MODE_UNASSIGNED, false},
        {"CAR (AI): Carl", true, tTransmitter::MODE_UNASSIGNED, false},
        {"barrel", true, tTransmitter::MODE_LOCAL, false},
        {"barrel", false, tTransmitter::MODE_UNASSIGNED, false},
    };
    for (const tCase& c : cases) {
        // A new prediction for each case, so the slot counts below start from zero and no case
        // sees another's cars.
        cCarRacingGamePrediction ownPrediction;
        kernel.instance(ClassID::PREDICTION) = &ownPrediction;
        server.host = c.host;
        tTransmitter fresh;
        tTestCar car;
        fresh.registerObject(c.name, &car.object, 0, 1);
        EXPECT_EQ(fresh.getObjectMode(0), c.mode) << c.name << (c.host ? " on the host" : " on a client");
        // 255 is the index of an object without a prediction slot.
        EXPECT_EQ(fresh.getObjectPredictionIndex(0) != 255, c.predicted) << c.name;
        EXPECT_EQ(ownPrediction.getNumSlots(), c.predicted ? 1 : 0) << c.name;
        fresh.unregisterObject(&car.object);
        EXPECT_EQ(fresh.getNumObjects(), 0);
        EXPECT_EQ(ownPrediction.getNumSlots(), 0) << c.name;
        // `ownPrediction` dies at the end of this pass, so the registry goes back to the
        // fixture's.
        kernel.instance(ClassID::PREDICTION) = &prediction;
    }
}

// Checks the sent bytes against known inputs: each field gets its own value, so a field written at
// the wrong offset shows up. The offsets are the ones `carState` builds.
TEST_F(Transmitter, HostSendsTheCarListFirstThenTheLocalCarsEveryFrame)
{
    tTestCar anna(glm::vec3(1, 2, 3)), bob(glm::vec3(9, 0, 0));
    anna.body->linear[0] = 4;
    anna.body->angular[1] = 5;
    for (int w = 0; w < 4; ++w) {
        anna.body->wheelA[w] = 10.0f + w;
        anna.body->wheelB[w] = 20.0f + w;
    }
    // Two contacts: one with Bob's car, one with something unregistered.
    tCarContact withBob{};
    // The contact names the other car by its body. The transmitter has to find the registered
    // object that owns this body to send its user id.
    withBob.other = bob.body;
    // Sent as first minus second: (1, 2, 3) - (9, 0, 0) = (-8, 2, 3).
    withBob.firstPosition[0] = 1, withBob.firstPosition[1] = 2, withBob.firstPosition[2] = 3;
    withBob.secondPosition[0] = 9;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Bob turned a quarter about y: first x inverse(second) is the transpose of his rows.
    const float bobRows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    std::memcpy(withBob.firstRotation, identity, sizeof(identity));
    std::memcpy(withBob.secondRotation, bobRows, sizeof(bobRows));
    withBob.point[0] = 7;
    withBob.normal[1] = 1;
    tCarContact withWall = withBob;
    // Everything else stays as in Bob's contact, so only the missing body decides the 255 checked
    // below.
    withWall.other = nullptr;
    anna.body->contacts = {withBob, withWall};

    transmitter->registerObject("CAR (PLAYER): Anna", &anna.object, 0, 0);
    transmitter->registerObject("CAR (LAN PLAYER): Bob", &bob.object, 0, 1);
    frame();
    EXPECT_TRUE(server.sent.empty()) << "nothing before start";
    transmitter->start();
    frame();
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sentViaTcp[0], 1);
    std::vector<uint8_t> bytes = server.sent[0];
    EXPECT_EQ(wordAt(bytes, 0), 0xFAB00002u);
    auto packages = packagesOf(bytes);
    ASSERT_EQ(packages.size(), 2u);
    // Tag 4 plus two list entries of 3 + 129 bytes each: 268.
    EXPECT_EQ(bytes.size(), 4u + 2 * (3 + 129));
    EXPECT_EQ(packages[0].first, tTransmitter::CONTROL_SYNC);
    // The list carries the names as the host registered them, so the host's own car is a "PLAYER"
    // in it, although a client knows the same car as a "LAN PLAYER".
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[packages[0].second]), "CAR (PLAYER): Anna");
    EXPECT_EQ(bytes[packages[0].second + 128], 0);
    EXPECT_EQ(bytes[packages[1].second + 128], 1);

    frame();
    ASSERT_EQ(server.sent.size(), 2u);
    bytes = server.sent[1];
    packages = packagesOf(bytes);
    ASSERT_EQ(packages.size(), 1u) << "only the local car";
    EXPECT_EQ(packages[0].first, tTransmitter::CAR_STATE);
    // Tag 4, header 3, body 112 and two contacts of 80: 279 bytes.
    EXPECT_EQ(bytes.size(), 4u + 3 + 112 + 2 * 80);
    const size_t b = packages[0].second;
    EXPECT_EQ(wordAt(bytes, b), 1u) << "sequence";
    EXPECT_EQ(glm::vec3(floatAt(bytes, b + 4), floatAt(bytes, b + 8), floatAt(bytes, b + 12)), glm::vec3(1, 2, 3));
    EXPECT_EQ(floatAt(bytes, b + 16), 4.0f);
    // The angular velocity starts at 28, so its y part is at 32.
    EXPECT_EQ(floatAt(bytes, b + 32), 5.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(floatAt(bytes, b + 40 + 4 * i), identity[i]) << "rotation " << i;
    // The A values start at 76 and the fourth is 12 bytes on; the B values start at 92.
    EXPECT_EQ(floatAt(bytes, b + 76 + 12), 13.0f);
    EXPECT_EQ(floatAt(bytes, b + 92), 20.0f);
    EXPECT_EQ(bytes[b + 108], 0);
    EXPECT_EQ(bytes[b + 109], 2);
    const size_t c0 = b + 112;
    EXPECT_EQ(floatAt(bytes, c0), -8.0f) << "relative position";
    EXPECT_EQ(floatAt(bytes, c0 + 4), 2.0f);
    // Field i is row i / 3, column i % 3 of the relative rotation, and the index swaps the two to
    // read the transpose. For i = 2 it reads `bobRows[6]`, which is 1; for i = 6 it reads
    // `bobRows[2]`, which is -1.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(floatAt(bytes, c0 + 12 + 4 * i), bobRows[(i % 3) * 3 + i / 3]) << "relative rotation " << i;
    EXPECT_EQ(floatAt(bytes, c0 + 48), 7.0f) << "contact point";
    EXPECT_EQ(floatAt(bytes, c0 + 64), 1.0f) << "contact normal";
    EXPECT_EQ(bytes[c0 + 76], 1) << "Bob's user id";
    EXPECT_EQ(bytes[c0 + 80 + 76], 255) << "not a registered car";
    // Contacts are released once, by the frame that sent them; the frame before start and the one
    // with the car list left them alone.
    EXPECT_EQ(anna.body->releases, 1);

    frame();
    // Offset 7 skips the tag and the header, so it is the sequence, and 109 bytes further is the
    // contact count.
    EXPECT_EQ(wordAt(server.sent[2], 7), 2u) << "the sequence rises by one per send";
    EXPECT_EQ(server.sent[2][7 + 109], 0) << "contacts were released";
    transmitter->unregisterObject(&anna.object);
    transmitter->unregisterObject(&bob.object);
}

// A hundred states come to 11500 bytes. The transmitter has to split them between packages, and
// each part must be a message of its own with its own tag, since a receiver goes by the tag.
TEST_F(Transmitter, MoreCarsThanOnePackageHoldsGoInSeveralMessagesOfAFrame)
{
    // A hundred local cars of 115 bytes each: more than one user-data package carries.
    std::vector<std::unique_ptr<tTestCar>> cars;
    for (int i = 0; i < 100; ++i) {
        cars.push_back(std::make_unique<tTestCar>(glm::vec3(float(i), 0, 0)));
        transmitter->registerObject(("CAR (PLAYER): " + std::to_string(i)).c_str(), &cars.back()->object, 0, 0);
    }
    transmitter->start();
    frame(); // the car list
    frame();
    ASSERT_GT(server.sent.size() - sentBefore, 1u);
    int states = 0;
    for (size_t m = sentBefore; m < server.sent.size(); ++m) {
        EXPECT_LE(server.sent[m].size(), sharedValue::MAX_MESSAGE_SIZE);
        EXPECT_EQ(wordAt(server.sent[m], 0), tTransmitter::MESSAGE_TAG);
    }
    for (const tSent& sent : framePackages())
        states += sent.type == tTransmitter::CAR_STATE;
    // Counted over all messages of the frame: a car lost or sent twice where one message ends and
    // the next begins would change the sum.
    EXPECT_EQ(states, 100);
    for (auto& car : cars)
        transmitter->unregisterObject(&car->object);
}

TEST_F(Transmitter, ClientAsksForTheCarListEverySecondUntilTheHostAnswers)
{
    server.host = false;
    server.localUserId = 1;
    tTestCar own, anna;
    transmitter->registerObject("CAR (PLAYER): Bob", &own.object, 0, 1);
    transmitter->registerObject("CAR (LAN PLAYER): Anna", &anna.object, 0, 0);
    transmitter->start();
    int requests = 0;
    for (int i = 0; i < 125; ++i) {
        frame(0.02f);
        for (const tSent& sent : framePackages())
            requests += sent.type == tTransmitter::SYNC_REQUEST;
    }
    // One request after each full second fits 2; a further one right at the start would make 3.
    EXPECT_EQ(requests, 2) << "2.5 s of frames";
    EXPECT_EQ(transmitter->getObjectMode(1), tTransmitter::MODE_UNASSIGNED);

    // The host's list: its own car and this client's.
    std::vector<uint8_t> annaSync = header(tTransmitter::CONTROL_SYNC), bobSync = header(tTransmitter::CONTROL_SYNC);
    // The name field is filled up with zeros to 128 bytes, so the strings copied in below are
    // ended; the user id goes behind it.
    annaSync.resize(3 + 128, 0);
    bobSync.resize(3 + 128, 0);
    std::strcpy(reinterpret_cast<char*>(&annaSync[3]), "CAR (PLAYER): Anna");
    // Seen from the host the prefixes are the other way round: Anna is the "PLAYER" and Bob the
    // "LAN PLAYER". The entries still have to match the cars registered here, so the whole name
    // cannot be what is compared.
    std::strcpy(reinterpret_cast<char*>(&bobSync[3]), "CAR (LAN PLAYER): Bob");
    annaSync.push_back(0);
    bobSync.push_back(1);
    server.queue.push_back(message({annaSync, bobSync}));
    frame(0.02f);
    EXPECT_TRUE(transmitter->isSynchronised());
    EXPECT_EQ(transmitter->getObjectMode(1), tTransmitter::MODE_REMOTE);
    // The first slot: this machine's own car takes none.
    EXPECT_EQ(transmitter->getObjectPredictionIndex(1), 0);
    EXPECT_EQ(prediction.getCarObject(0), &anna.object);
    EXPECT_EQ(transmitter->getObjectMode(0), tTransmitter::MODE_LOCAL) << "its own entry is ignored";
    // Two more seconds, long enough for further requests if the client were still asking.
    for (int i = 0; i < 100; ++i) {
        frame(0.02f);
        for (const tSent& sent : framePackages())
            EXPECT_NE(sent.type, tTransmitter::SYNC_REQUEST);
    }
    transmitter->unregisterObject(&own.object);
    transmitter->unregisterObject(&anna.object);
}

// The first two names lack the colon that ends the prefix before the player, and the first has no
// closing zero either. The third is well formed but matches no car here. Each must leave a line in
// the log and Anna unassigned.
TEST_F(Transmitter, ACarListEntryWithoutAPlayerOrOfNoCarChangesNothing)
{
    server.host = false;
    server.localUserId = 1;
    tTestCar anna;
    transmitter->registerObject("CAR (LAN PLAYER): Anna", &anna.object, 0, 0);
    transmitter->start();
    frame();

    struct tCase {
        std::string name; // fills the 128-byte field, with no end when it is that long
        const char* line;
    };
    const tCase cases[] = {
        {std::string(128, 'A'), "names no player: skipped"},
        {"CAR (LAN PLAYER) Anna", "names no player: skipped"},
        {"CAR (PLAYER): Zed", "Control sync for <Zed>: no such car here"},
    };
    for (const tCase& c : cases) {
        std::vector<uint8_t> entry = header(tTransmitter::CONTROL_SYNC);
        entry.insert(entry.end(), c.name.begin(), c.name.end());
        // Pads a short name to the full field; the name of 128 letters already fills it and stays
        // without a closing zero.
        entry.resize(3 + 128, 0);
        entry.push_back(2); // the payload's last byte: a name read past its field reads past the payload
        // Cleared for each case, because two of them expect the same line and an earlier one would
        // satisfy the check.
        log.lines.clear();
        server.queue.push_back(message({entry}));
        frame();
        EXPECT_TRUE(log.contains(c.line)) << c.name << "\n" << log.all();
        EXPECT_EQ(transmitter->getObjectMode(0), tTransmitter::MODE_UNASSIGNED) << c.name;
        EXPECT_EQ(prediction.getCarObject(0), nullptr) << c.name;
    }
    transmitter->unregisterObject(&anna.object);
}

TEST_F(Transmitter, HostAnswersASyncRequestWithTheList)
{
    tTestCar anna;
    transmitter->registerObject("CAR (PLAYER): Anna", &anna.object, 0, 0);
    transmitter->start();
    frame();
    frame();
    // The list went out in the first frame and is not repeated by itself; this is the state of
    // things the request has to change.
    ASSERT_EQ(framePackages().size(), 1u);
    EXPECT_EQ(framePackages()[0].type, tTransmitter::CAR_STATE);
    server.queue.push_back(message({header(tTransmitter::SYNC_REQUEST)}));
    frame();
    // In this frame the list goes out instead of the car states, not next to them.
    ASSERT_EQ(framePackages().size(), 1u);
    EXPECT_EQ(framePackages()[0].type, tTransmitter::CONTROL_SYNC);
    transmitter->unregisterObject(&anna.object);
}

TEST_F(Transmitter, NewerStatesReachThePredictionAndOlderOnesAreDropped)
{
    tTestCar anna;
    transmitter->registerObject("CAR (LAN PLAYER): Anna", &anna.object, 0, 2);
    transmitter->start();
    // The host takes a state only from the user it belongs to, so the sender has to be Anna's id.
    server.sender = 2;
    tBlock block;
    block.userId = 2;
    block.sequence = 5;
    block.position = glm::vec3(0.5f, 0, 0);
    server.queue.push_back(message({carState(block)}));
    frame(0.016f);
    EXPECT_EQ(transmitter->getObjectSequence(0), 5u);
    EXPECT_EQ(anna.body->velocitySets, 1);
    // A frame of 0.016 s gives a blend time of 0.05 s, and the gap of 0.5 is closed in that time:
    // 0.5 / 0.05 = 10.
    EXPECT_NEAR(anna.body->linear[0], 10.0f, 1e-4f);
    EXPECT_EQ(anna.body->wheelB[3], 3.5f);

    block.sequence = 4;
    block.position = glm::vec3(-5, 0, 0);
    server.queue.push_back(message({carState(block)}));
    block.userId = 3;
    block.sequence = 9;
    server.sender = 3;
    server.queue.push_back(message({carState(block)}));
    frame(0.016f);
    EXPECT_EQ(anna.body->velocitySets, 1) << "older, or another user's";
    EXPECT_EQ(transmitter->getObjectSequence(0), 5u);
    transmitter->unregisterObject(&anna.object);
}

TEST_F(Transmitter, AContactWithThisMachinesCarPlacesTheOtherCarAgainstIt)
{
    server.host = false;
    server.localUserId = 1;
    tTestCar own(glm::vec3(100, 0, 50)), anna;
    transmitter->registerObject("CAR (PLAYER): Bob", &own.object, 0, 1);
    transmitter->registerObject("CAR (LAN PLAYER): Anna", &anna.object, 0, 0);
    transmitter->start();
    // The client follows Anna's car only after the host's list has made it remote, so the list has
    // to arrive before the state.
    std::vector<uint8_t> sync = header(tTransmitter::CONTROL_SYNC);
    sync.resize(3 + 128, 0);
    std::strcpy(reinterpret_cast<char*>(&sync[3]), "CAR (PLAYER): Anna");
    sync.push_back(0);
    server.queue.push_back(message({sync}));
    frame();
    ASSERT_EQ(transmitter->getObjectMode(1), tTransmitter::MODE_REMOTE);

    // Anna says she is at the origin, touching Bob 2 units behind her: here she is placed 2 units
    // in front of where Bob is on this machine, more than 10 units from her last place: at once.
    tBlock block;
    // Anna's car is the host's, user 0. The contact record names user 1, which is this machine,
    // and that is what makes her place depend on Bob's.
    block.userId = 0;
    block.contacts = 1;
    server.queue.push_back(message({carState(block, -1, 1, glm::vec3(2, 0, 0))}));
    frame(0.016f);
    EXPECT_EQ(anna.body->poses, 1);
    // Bob's place here plus the relative position: (100, 0, 50) + (2, 0, 0). The origin given in
    // the state itself is not used.
    EXPECT_EQ(anna.position(), glm::vec3(102, 0, 50));
    transmitter->unregisterObject(&own.object);
    transmitter->unregisterObject(&anna.object);
}

TEST_F(Transmitter, HostPassesStatesOnWithAtMostFourContacts)
{
    tTestCar bob;
    transmitter->registerObject("CAR (LAN PLAYER): Bob", &bob.object, 0, 1);
    transmitter->start();
    // Gets the car list out of the way, so that the next message holds nothing but the state
    // passed on.
    frame();
    server.sender = 1;
    tBlock block;
    // Announced and really present, so the state is valid and only the limit of four cuts it.
    block.contacts = 6;
    server.queue.push_back(message({carState(block)}));
    frame(0.016f);
    const std::vector<uint8_t>& bytes = server.sent.back();
    const auto packages = packagesOf(bytes);
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].first, tTransmitter::CAR_STATE);
    EXPECT_EQ(bytes[packages[0].second + 108], 1);
    EXPECT_EQ(bytes[packages[0].second + 109], 4);
    // 4 + 3 + 112 + 320 = 439 bytes: the count and the records are cut together, so the message
    // still holds what it announces.
    EXPECT_EQ(bytes.size(), 4u + 3 + 112 + 4 * 80);
    EXPECT_EQ(floatAt(bytes, packages[0].second + 112 + 3 * 80 + 48), 103.0f) << "the first four, in order";
    transmitter->unregisterObject(&bob.object);
}

TEST_F(Transmitter, ValuesGoOutWhenTheyChangeAndEveryHalfSecondAndComeInForOthers)
{
    server.host = false;
    server.localUserId = 1;
    cTestEnvironment race;
    race.addInt("lap").addInt("player1Score").addInt("player3Score");
    // A name without marks belongs to no single player and goes out with user id 255. In the
    // marked names the number between the marks is the owner, and the parameter is called what
    // remains without the marks, such as "player1Score".
    transmitter->registerScriptEnvironment(&race, "lap");
    transmitter->registerScriptEnvironment(&race, "player<USERID>1</>Score");
    transmitter->registerScriptEnvironment(&race, "player<USERID>3</>Score");
    transmitter->registerScriptEnvironment(&race, "missing");
    EXPECT_TRUE(log.contains("ASSERT rtmp->ptr != NULL"));
    // The name that the environment does not have adds no entry.
    EXPECT_EQ(transmitter->getNumEntries(), 3);
    transmitter->start();

    // The client sends only its own value: at once, again when it changes, and every 0.5 s
    // unchanged (frames of 1/8 s).
    std::vector<int> sentAt;
    for (int i = 0; i < 12; ++i) {
        // Changed before the frame runs, so the same frame has to send it.
        if (i == 2)
            race.setInt("player1Score", 40);
        frame(0.125f);
        for (const tSent& sent : framePackages())
            if (sent.type == tTransmitter::ENVIRONMENT_UPDATE) {
                // One byte further than the body's start, past 0xFA; the name follows the 4-byte
                // id at 5.
                EXPECT_EQ(wordAt(*sent.bytes, sent.at + 1), 1u);
                EXPECT_STREQ(reinterpret_cast<const char*>(&(*sent.bytes)[sent.at + 5]), "player1Score");
                sentAt.push_back(i);
            }
    }
    // Frame 0 is the first sending and frame 2 the change. Half a second is four frames, and it
    // counts from the last sending: 2 + 4 = 6, then 10. Counted from the start it would be 4 and
    // 8.
    EXPECT_EQ(sentAt, (std::vector<int>{0, 2, 6, 10}));

    // User 3's value changes here; this machine's own is not overwritten; other machines' values
    // come in whatever their user id.
    server.queue.push_back(message({valueUpdate(3, "player3Score", 1.0f), valueUpdate(1, "player1Score", 2.0f),
                                    valueUpdate(255, "lap", 3.0f), valueUpdate(0, "unknown", 4.0f)}));
    frame();
    EXPECT_EQ(race.intValue("player3Score"), floatWord(1.0f));
    EXPECT_EQ(race.intValue("player1Score"), 40);
    EXPECT_EQ(race.intValue("lap"), floatWord(3.0f));

    // Takes the name with its marks, just as it was registered.
    transmitter->unregisterScriptEnvironment(&race, "player<USERID>1</>Score");
    EXPECT_EQ(transmitter->getNumEntries(), 2);
}

TEST_F(Transmitter, HostSendsEveryValueItHolds)
{
    cTestEnvironment race;
    race.addInt("lap").addInt("player1Score");
    transmitter->registerScriptEnvironment(&race, "lap");
    transmitter->registerScriptEnvironment(&race, "player<USERID>1</>Score");
    transmitter->setEndMarkers(true);
    transmitter->start();
    frame();
    // The values are in the last message sent, whichever of the two frames sent it.
    frame();
    const std::vector<uint8_t>& bytes = server.sent.back();
    // With end markers: FB, id, 1E, name, 87, size, 07, data, 24, B0.
    const std::vector<uint8_t> lap = {0xAD, 0xFF, 0xDA, 0xFA, 255, 0, 0, 0, 0x1E, 'l', 'a', 'p', 0, 0x87,
                                      4,    0,    0,    0,    0x07, 0, 0, 0, 0, 0x24, 0xB0};
    // Compared byte by byte because `packagesOf` cannot measure packages with end markers. The
    // four markers make "lap" 25 bytes long instead of 21.
    ASSERT_GE(bytes.size(), 4 + lap.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(lap.size())), lap);
    // "player1Score" has nine letters more than "lap" and the rest is equally long: 4 + 25 + 34 =
    // 63.
    EXPECT_EQ(bytes.size(), 4 + lap.size() + lap.size() + 9) << "and the second value";
}

// The host knows which client a message came over: a car state or a value of another player,
// of the host or of nobody is dropped (and not passed on), said once per car or value and sender;
// the sender's own go through.
TEST_F(Transmitter, TheHostTakesFromAClientOnlyItsOwnCarAndValues)
{
    tTestCar own, anna, bob;
    transmitter->registerObject("CAR (PLAYER): Host", &own.object, 0, 0);
    transmitter->registerObject("CAR (LAN PLAYER): Anna", &anna.object, 0, 1);
    transmitter->registerObject("CAR (LAN PLAYER): Bob", &bob.object, 0, 2);
    cTestEnvironment race;
    race.addInt("lap").addInt("player1Score").addInt("player2Score");
    transmitter->registerScriptEnvironment(&race, "lap");
    transmitter->registerScriptEnvironment(&race, "player<USERID>1</>Score");
    transmitter->registerScriptEnvironment(&race, "player<USERID>2</>Score");
    transmitter->start();
    frame();

    // The velocity is not zero and the foreign sequence numbers are as high as 900, so a state
    // wrongly taken would leave a trace in the car or its sequence.
    auto state = [](uint8_t userId, uint32_t sequence) {
        tBlock block;
        block.userId = userId;
        block.sequence = sequence;
        block.linear = glm::vec3(0, 0, 7);
        return carState(block);
    };
    // One message mixes foreign and own packages: dropping a foreign one must not stop the reading
    // of those behind it, as Anna's own state and value come after others.
    const std::vector<uint8_t> bytes =
        message({state(0, 900), state(2, 900), state(1, 3), valueUpdate(255, "lap", 9.0f),
                 valueUpdate(1, "player2Score", 9.0f), valueUpdate(1, "player1Score", 4.0f)});
    // The unknown sender goes first, while Anna's sequence and value are still 0; after her own
    // round they could no longer show that nothing was taken.
    for (uint8_t sender : {uint8_t(255), uint8_t(1)}) {
        server.sender = sender;
        // Sent twice so that the counts below can tell a complaint said once from one said for
        // every message.
        for (int i = 0; i < 2; ++i) {
            server.queue.push_back(bytes);
            frame(0.016f);
        }
        const bool anna1 = sender == 1;
        EXPECT_EQ(transmitter->getObjectSequence(1), anna1 ? 3u : 0u) << "from user " << int(sender);
        // The second copy has the same sequence, 3, and sets no second velocity.
        EXPECT_EQ(anna.body->velocitySets, anna1 ? 1 : 0) << "from user " << int(sender);
        EXPECT_EQ(race.intValue("player1Score"), anna1 ? floatWord(4.0f) : 0) << "from user " << int(sender);
        // Only Anna's own state is passed on.
        int passedOn = 0;
        // Looks at the second of the two frames only. The host's own car, user 0, is in every
        // frame's states and is left out.
        for (const tSent& sent : framePackages())
            if (sent.type == tTransmitter::CAR_STATE && (*sent.bytes)[sent.at + 108] != 0) {
                EXPECT_EQ((*sent.bytes)[sent.at + 108], 1) << "from user " << int(sender);
                ++passedOn;
            }
        EXPECT_EQ(passedOn, anna1 ? 1 : 0) << "from user " << int(sender);
    }
    EXPECT_LT(transmitter->getObjectSequence(0), 900u) << "the host's own car counts on from its own frames";
    EXPECT_EQ(transmitter->getObjectSequence(2), 0u);
    EXPECT_EQ(bob.body->velocitySets, 0);
    // Also after the round from user 255: a sender who is not known does not count as the owner of
    // a value that belongs to no player.
    EXPECT_EQ(race.intValue("lap"), 0);
    EXPECT_EQ(race.intValue("player2Score"), 0);
    EXPECT_EQ(log.count("Car state of user 0 came from user 1: only its owner sends it, dropped."), 1) << log.all();
    EXPECT_EQ(log.count("Car state of user 2 came from user 1: only its owner sends it, dropped."), 1) << log.all();
    EXPECT_EQ(log.count("Car state of user 1 came from user 255: only its owner sends it, dropped."), 1) << log.all();
    EXPECT_EQ(log.count("Shared value <lap> of user 255 came from user 1: only its owner writes it, dropped."), 1)
        << log.all();
    // The package claimed user 1 for this value, but the line names user 2: the owner comes from
    // the registered name, not from what the package says.
    EXPECT_EQ(log.count("Shared value <player2Score> of user 2 came from user 1"), 1) << log.all();
    EXPECT_EQ(log.count("Shared value <player1Score> of user 1 came from user 255"), 1) << log.all();
    for (tTestCar* car : {&own, &anna, &bob})
        transmitter->unregisterObject(&car->object);
}

TEST_F(Transmitter, PayloadsThatDoNotHoldWhatTheyAnnounceAreDroppedWithALine)
{
    // A client, which takes the host's values.
    server.host = false;
    server.localUserId = 1;
    server.sender = 0;
    tTestCar anna;
    transmitter->registerObject("CAR (LAN PLAYER): Anna", &anna.object, 0, 2);
    cTestEnvironment race;
    race.addInt("lap");
    transmitter->registerScriptEnvironment(&race, "lap");
    transmitter->start();
    frame();

    tBlock block;
    block.userId = 2;
    std::vector<uint8_t> shortBlock = carState(block);
    // A complete state without contacts is 115 bytes; this one ends inside its rotation.
    shortBlock.resize(50);
    // Set only after the short block was built. The case below writes two records for these three
    // contacts.
    block.contacts = 3;
    std::vector<uint8_t> wrongSize = valueUpdate(2, "lap", 1.0f);
    // The low byte of the size word, behind header 3, 0xFA 1, user id 4 and "lap" with its zero 4.
    wrongSize[3 + 1 + 4 + 4] = 2;   // announces 2 bytes
    // Takes out two of the four data bytes and keeps the closing 0xB0. The package is then
    // consistent in itself, and only the size of the parameter can refuse it.
    wrongSize.erase(wrongSize.end() - 3, wrongSize.end() - 1);
    std::vector<uint8_t> hugeSize = valueUpdate(2, "lap", 1.0f);
    // The high byte of the size word: 0x7F000004, about two billion bytes and still positive as a
    // signed number, so a check for negative sizes alone would not stop it.
    hugeSize[3 + 1 + 4 + 4 + 3] = 0x7F;
    struct tCase {
        std::vector<uint8_t> payload;
        const char* line;
    };
    const tCase cases[] = {
        {message({shortBlock}), "Car state cut short"},
        {message({carState(block, 2)}), "announces 3 contacts, more than the payload holds"},
        {message({{0xAD, 0x44, 0xDA, 'x'}}), "Control sync cut short"},
        {message({{0xAB, 0x11, 0xDA}}), "Package header is not 0xAD type 0xDA"},
        {message({{0xAD, 0x57, 0xDA}}), "Unknown package type 0x57"},
        {message({wrongSize}), "Shared value <lap> of 2 bytes does not fit its 4-byte parameter"},
        {message({hugeSize}), "more than the payload holds"},
        {message({{0xAD, 0xFF, 0xDA, 0xFB}}), "Shared value marker wrong (tmp == UPDATE_FB)"},
    };
    for (const tCase& c : cases) {
        // Each case has to produce its own line.
        log.lines.clear();
        server.queue.push_back(c.payload);
        frame(0.016f);
        EXPECT_TRUE(log.contains(c.line)) << c.line << "\n" << log.all();
    }
    EXPECT_EQ(anna.body->velocitySets, 0);
    EXPECT_EQ(race.intValue("lap"), 0);
    // A payload of another tag, and one too short for a tag, are not this transmitter's.
    log.lines.clear();
    server.queue.push_back({1, 2, 3});
    std::vector<uint8_t> organizer;
    // Differs from this transmitter's tag, 0xFAB00002, in the last digit. Such a message is passed
    // over without a line, since it is no fault.
    putWord(organizer, 0xFAB00001);
    server.queue.push_back(organizer);
    frame();
    EXPECT_TRUE(log.lines.empty()) << log.all();
    transmitter->unregisterObject(&anna.object);
}

TEST_F(Transmitter, RandomPayloadsNeverReadPastTheirEnd)
{
    tTestCar anna, bob;
    transmitter->registerObject("CAR (LAN PLAYER): Anna", &anna.object, 0, 2);
    transmitter->registerObject("CAR (PLAYER): Bob", &bob.object, 0, 0);
    cTestEnvironment race;
    race.addInt("lap").addText("name");
    transmitter->registerScriptEnvironment(&race, "lap");
    transmitter->registerScriptEnvironment(&race, "name");
    transmitter->start();
    // A fixed seed: each run makes the same payloads, so a failing round can be repeated.
    std::mt19937 random(11);
    // Anna's id, so that her undamaged states get past the check of the sender and reach the code
    // behind it.
    server.sender = 2;
    tBlock block;
    block.userId = 2;
    // Whole packages of each kind, one of them with a contact to this machine's car, values with a
    // known name, and a car list header without its entry, which is cut short even when undamaged.
    const std::vector<std::vector<uint8_t>> pieces = {carState(block),
                                                      carState(block, -1, 0),
                                                      valueUpdate(0, "lap", 1.0f),
                                                      valueUpdate(7, "name", 2.0f),
                                                      header(tTransmitter::SYNC_REQUEST),
                                                      header(tTransmitter::CONTROL_SYNC)};
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> tag;
        putWord(tag, tTransmitter::MESSAGE_TAG);
        // Up to three pieces behind the tag. The cut can fall inside the tag too, which leaves
        // payloads too short to have one.
        server.queue.push_back(damagedPayload(random, tag, pieces, random() % 4));
        frame(0.016f);
        // A damaged payload must still be taken off the queue, or it would block those behind it.
        ASSERT_TRUE(server.queue.empty()) << "round " << round << " left its payload";
    }
    // At most 100 lines for 2000 rounds: damage that keeps coming back must not fill the log.
    expectOnlyComplaints(log, 5, 100);
    transmitter->unregisterObject(&anna.object);
    transmitter->unregisterObject(&bob.object);
}

} // namespace
