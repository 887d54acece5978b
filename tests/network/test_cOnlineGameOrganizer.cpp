// The online game organizer: every value every frame, the host all, a client its own, and what
// comes in goes into the values of other users only.

#include "engine/network/cOnlineGameOrganizer.h"
#include "raceTestSupport.h"

#include <algorithm>
#include <random>

namespace {

// Builds one record as it goes over the wire: marker, four-byte user id, name with its zero,
// four-byte size, value, closing marker. The size can be chosen freely to produce records that do
// not fit their parameter.
std::vector<uint8_t> record(uint32_t userId, const std::string& name, int32_t value, uint32_t size = 4)
{
    std::vector<uint8_t> bytes = {0xFA};
    putWord(bytes, userId);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    putWord(bytes, size);
    // The value goes out low byte first and repeats after four bytes, so 0x01020304 gives 4, 3, 2,
    // 1 and the shift never passes 24, even for a size of 128.
    for (uint32_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * (i % 4))));
    bytes.push_back(0xB0);
    return bytes;
}

// The count is given apart from the records, so a test can announce more records than it puts in.
std::vector<uint8_t> message(uint32_t count, std::initializer_list<std::vector<uint8_t>> records)
{
    std::vector<uint8_t> bytes;
    putWord(bytes, cOnlineGameOrganizer::MESSAGE_TAG);
    putWord(bytes, count);
    for (const auto& r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

// The names of the records of a sent message, in order.
std::vector<std::string> namesIn(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> names;
    // The first eight bytes are the tag and the record count.
    size_t at = 8;
    for (uint32_t i = 0; i < wordAt(bytes, 4); ++i) {
        const std::string name(reinterpret_cast<const char*>(&bytes[at + 5]));
        names.push_back(name);
        // Steps over marker and user id (5), name and zero, size field (4), value and closing
        // marker. For player0Ready that is 5 + 12 + 1 + 4 + 4 + 1 = 27 bytes. Records with end
        // markers are longer and cannot be walked this way.
        at += 5 + name.size() + 1 + 4 + wordAt(bytes, at + 5 + name.size() + 1) + 1;
    }
    // Landing exactly on the end shows that the count and the sizes agree with the bytes sent.
    EXPECT_EQ(at, bytes.size());
    return names;
}

// Puts a fake game server into the kernel and registers three lobby values, one for each of the
// users 0 to 2. Tests set the role through both the organizer and the fake server, queue incoming
// payloads on the fake and read what it was given to send.
class Organizer : public cRaceTest {
protected:
    Organizer()
    {
        kernel.instance(ClassID::GAME_SERVER) = &server;
        // The lobby has a track value too, but it is left unregistered here; the tests that need a
        // value without a user register it themselves.
        lobby.addInt("player0Ready").addInt("player1Ready").addInt("player2Ready").addInt("track");
        // The number inside the tag names the owner and stays in the name: this one travels as
        // player0Ready and belongs to user 0. A name without a tag, such as track, belongs to user
        // 255.
        organizer.registerValue(&lobby, "player<USERID>0</>Ready");
        organizer.registerValue(&lobby, "player<USERID>1</>Ready");
        organizer.registerValue(&lobby, "player<USERID>2</>Ready");
    }
    // The kernel must not keep a pointer to the fake server, which is destroyed with this fixture.
    ~Organizer() override { kernel.instance(ClassID::GAME_SERVER) = nullptr; }

    cFakeGameServer server;
    cTestEnvironment lobby;
    // Declared last and so destroyed first, while the lobby its entries were registered with still
    // exists.
    cOnlineGameOrganizer organizer;
};

TEST_F(Organizer, HostSendsEveryValueEveryFrameAndAClientItsOwn)
{
    organizer.setServer();
    organizer.start();
    // Nothing changes between these passes, yet each sends a message: values go out every frame,
    // not on change.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(organizer.resolve());
    ASSERT_EQ(server.sent.size(), 3u);
    EXPECT_EQ(wordAt(server.sent[2], 0), 0xFAB00001u);
    EXPECT_EQ(namesIn(server.sent[2]), (std::vector<std::string>{"player0Ready", "player1Ready", "player2Ready"}));
    EXPECT_EQ(server.sentViaTcp[2], 1);

    // The role changes while the organizer keeps running, so no second start is needed.
    organizer.clearServer();
    server.host = false;
    server.localUserId = 1;
    lobby.setInt("player1Ready", 0x01020304);
    organizer.resolve();
    const std::vector<uint8_t>& bytes = server.sent.back();
    EXPECT_EQ(namesIn(bytes), (std::vector<std::string>{"player1Ready"}));
    // The value starts after 8 header bytes, 5 for marker and user id, 13 for the name with its
    // zero and 4 for the size, at byte 30.
    EXPECT_EQ(wordAt(bytes, 8 + 5 + 13 + 4), 0x01020304u);

    // A client with nothing of its own still sends, with no record.
    server.localUserId = 3;
    organizer.resolve();
    EXPECT_EQ(server.sent.back().size(), 8u);
}

TEST_F(Organizer, MoreValuesThanOnePackageHoldsGoInSeveralMessagesOfAFrame)
{
    // A thousand values of about 24 bytes each: more than one user-data package carries.
    cTestEnvironment many;
    for (int i = 0; i < 1000; ++i) {
        // Starting at 1000 keeps the names at nine characters, so each record takes 5 + 10 + 4 + 4
        // + 1 = 24 bytes and a thousand take about 24000.
        const std::string name = "value" + std::to_string(1000 + i);
        many.addInt(name);
        organizer.registerValue(&many, name.c_str());
    }
    organizer.setServer();
    organizer.start();
    organizer.resolve();
    ASSERT_GT(server.sent.size(), 1u);
    std::vector<std::string> names;
    for (const std::vector<uint8_t>& bytes : server.sent) {
        EXPECT_LE(bytes.size(), sharedValue::MAX_MESSAGE_SIZE);
        for (const std::string& name : namesIn(bytes))
            names.push_back(name);
    }
    // The thousand values and the three the fixture registered.
    ASSERT_EQ(names.size(), 1003u);
    // Sorting comes first because unique finds only neighbouring duplicates.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "a value sent twice";
}

TEST_F(Organizer, NothingGoesBeforeStartOrWithoutAUserId)
{
    organizer.setServer();
    EXPECT_FALSE(organizer.resolve());
    organizer.start();
    // With 255 as local user id, a started organizer on the host still sends nothing.
    server.localUserId = 255;
    EXPECT_FALSE(organizer.resolve());
    EXPECT_TRUE(server.sent.empty());
    organizer.stop();
    // A usable id is put back, so the refusal below can come only from the stop.
    server.localUserId = 0;
    EXPECT_FALSE(organizer.resolve());
    EXPECT_TRUE(server.sent.empty());
}

TEST_F(Organizer, ReceivedValuesChangeOthersButNeverThisMachinesOwn)
{
    server.host = false;
    server.localUserId = 1;
    organizer.start();
    lobby.setInt("player1Ready", 7);
    // The first record is this machine's own value and is ignored. The second has a name nobody
    // registered and must be skipped by its size, or the two records after it would be read from
    // the wrong place.
    server.queue.push_back(message(4, {record(1, "player1Ready", 99), record(0, "lobbyChat", 5),
                                       record(2, "player2Ready", 1), record(0, "player0Ready", 1)}));
    organizer.resolve();
    EXPECT_EQ(lobby.intValue("player1Ready"), 7);
    EXPECT_EQ(lobby.intValue("player2Ready"), 1) << "read correctly after the unknown name";
    EXPECT_EQ(lobby.intValue("player0Ready"), 1);
}

// The host knows which client a message came from; a client's records of values the host or
// another user owns are dropped, whatever user id they claim, and said once each.
TEST_F(Organizer, TheHostTakesFromAClientOnlyTheValuesThatClientOwns)
{
    organizer.registerValue(&lobby, "track");
    organizer.setServer();
    organizer.start();
    // Each record claims user 1, so a decision based on the claimed id instead of the sender would
    // give the same result for all three senders.
    const std::vector<uint8_t> bytes = message(4, {record(1, "player0Ready", 9), record(1, "player1Ready", 1),
                                                   record(1, "player2Ready", 5), record(1, "track", 3)});
    struct tCase {
        uint8_t sender;
        int32_t player0, player1, player2, track;
    };
    // Sender 1 changes only player1Ready and sender 2 only player2Ready. Sender 255 changes
    // nothing, not even track, although that value's owner is also 255.
    const tCase cases[] = {{1, 0, 1, 0, 0}, {2, 0, 0, 5, 0}, {255, 0, 0, 0, 0}};
    for (const tCase& c : cases) {
        for (const char* name : {"player0Ready", "player1Ready", "player2Ready", "track"})
            lobby.setInt(name, 0);
        server.sender = c.sender;
        // The same message comes twice, so the counts below can show that a repeated refusal is
        // not logged again.
        for (int i = 0; i < 2; ++i) {
            server.queue.push_back(bytes);
            organizer.resolve();
        }
        EXPECT_EQ(lobby.intValue("player0Ready"), c.player0) << "from user " << int(c.sender);
        EXPECT_EQ(lobby.intValue("player1Ready"), c.player1) << "from user " << int(c.sender);
        EXPECT_EQ(lobby.intValue("player2Ready"), c.player2) << "from user " << int(c.sender);
        EXPECT_EQ(lobby.intValue("track"), c.track) << "from user " << int(c.sender);
    }
    EXPECT_EQ(log.count("Shared value <track> of user 255 came from user 1: only its owner writes it, dropped."), 1)
        << log.all();
    EXPECT_TRUE(log.contains("Shared value <player2Ready> of user 2 came from user 1")) << log.all();
    EXPECT_TRUE(log.contains("Shared value <player1Ready> of user 1 came from user 255")) << log.all();

    // A client takes what the host relays of anyone but itself.
    organizer.clearServer();
    server.localUserId = 1;
    server.sender = 0;
    // Both records are refused when a client sends them to the host, but are taken here because
    // they come from the host.
    server.queue.push_back(message(2, {record(2, "player2Ready", 5), record(255, "track", 3)}));
    organizer.resolve();
    EXPECT_EQ(lobby.intValue("player2Ready"), 5);
    EXPECT_EQ(lobby.intValue("track"), 3);
}

// On the host, each value a user sent goes through the check before the same frame passes it on;
// refused values, and every value on a client, do not.
TEST_F(Organizer, TheHostChecksWhatItTakesBeforePassingItOn)
{
    std::vector<std::string> checked;
    // The check runs after the received value is stored and may overwrite it. Here it replaces the
    // 1 from user 1 with 7, which the send in the same resolve must then carry.
    organizer.setReceivedCheck([&](const std::string& name, uint8_t sender) {
        checked.push_back(name + " " + std::to_string(sender));
        if (name == "player1Ready")
            lobby.setInt(name, 7);
    });
    organizer.setServer();
    organizer.start();
    server.sender = 1;
    // The second record belongs to user 2 but comes from user 1, so it is refused and must not
    // reach the check.
    server.queue.push_back(message(2, {record(1, "player1Ready", 1), record(1, "player2Ready", 5)}));
    organizer.resolve();
    EXPECT_EQ(checked, std::vector<std::string>{"player1Ready 1"});
    ASSERT_EQ(server.sent.size(), 1u);
    // The whole expected record is searched for, so name, owner and value are matched together and
    // not just a stray 7.
    const std::vector<uint8_t> relayed = record(1, "player1Ready", 7);
    EXPECT_NE(std::search(server.sent[0].begin(), server.sent[0].end(), relayed.begin(), relayed.end()),
              server.sent[0].end())
        << "the mended value goes on";

    organizer.clearServer();
    server.localUserId = 2;
    server.sender = 0;
    // On a client the value stays at 3; had the check run, it would have turned it into 7 and
    // added a second name to the list.
    server.queue.push_back(message(1, {record(1, "player1Ready", 3)}));
    organizer.resolve();
    EXPECT_EQ(checked.size(), 1u);
    EXPECT_EQ(lobby.intValue("player1Ready"), 3);
}

// A client that sends, frame after frame, values it does not own, a value of the wrong size and
// a damaged record makes a few lines: each kind of refusal once, then at its 10th, 100th and
// 1000th time with the count.
TEST_F(Organizer, ARefusedValueFloodLogsABoundedNumberOfLines)
{
    organizer.registerValue(&lobby, "track");
    organizer.setServer();
    organizer.start();
    server.sender = 1;
    // Three records fail on their owner. The fourth comes from its owner but has 2 bytes where 4
    // are needed, and the last is a single byte that is not a record's marker.
    const std::vector<uint8_t> flood = message(5, {record(1, "player0Ready", 9), record(1, "player2Ready", 5),
                                                   record(1, "track", 3), record(1, "player1Ready", 2, 2), {0xFB}});
    // 2000 rounds pass the 1st, 10th, 100th and 1000th refusal but stay below a 10000th, so each
    // kind gives four lines and six kinds give 24.
    for (int i = 0; i < 2000; ++i) {
        server.queue.push_back(flood);
        organizer.resolve();
    }
    EXPECT_EQ(lobby.intValue("track"), 0);
    EXPECT_EQ(lobby.intValue("player0Ready"), 0);
    // Three owners, a size, a marker and the cut message: four times each, one plain line each
    // time (no assertion a peer can set off).
    EXPECT_EQ(log.lines.size(), 24u) << log.all();
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
    EXPECT_EQ(log.count("Shared value <track> of user 255 came from user 1: only its owner writes it, dropped (1000 times)."),
              1)
        << log.all();
    EXPECT_EQ(log.count("Shared value <player1Ready> of 2 bytes does not fit its 4-byte parameter: skipped (100 times)."), 1)
        << log.all();
    EXPECT_EQ(log.count("(tmp == UPDATE_FB)"), 4) << log.all();
}

TEST_F(Organizer, DamagedMessagesAreReadOnlyAsFarAsTheyHold)
{
    server.localUserId = 1;
    organizer.start();
    std::vector<uint8_t> cut = message(2, {record(0, "player0Ready", 3), record(2, "player2Ready", 4)});
    // This removes the closing marker and two value bytes of the second record, which still
    // announces 4 bytes while only 2 are left.
    cut.resize(cut.size() - 3);
    struct tCase {
        std::vector<uint8_t> payload;
        const char* line;
    };
    // In order: too few records, a cut value, a size that does not fit, a name without its zero, a
    // wrong marker, and a payload that ends one byte into its record count.
    const tCase cases[] = {
        {message(5, {record(0, "player0Ready", 3)}), "announces 5 records, 1 are whole"},
        {cut, "more than the payload holds"},
        {message(1, {record(2, "player2Ready", 4, 2)}), "Shared value <player2Ready> of 2 bytes does not fit its 4-byte parameter"},
        {message(1, {{0xFA, 2, 0, 0, 0, 'p', 'l'}}), "name without its end"},
        {message(1, {{0xFB}}), "Shared value marker wrong (tmp == UPDATE_FB)"},
        {{0x01, 0x00, 0xB0, 0xFA, 7}, "without its record count"},
    };
    for (const tCase& c : cases) {
        log.lines.clear();
        server.queue.push_back(c.payload);
        organizer.resolve();
        EXPECT_TRUE(log.contains(c.line)) << c.line << "\n" << log.all();
    }
    // The 3 comes from the first two cases, where a whole record stands before the damage. Reading
    // stops at the damage but does not undo what was already taken.
    EXPECT_EQ(lobby.intValue("player0Ready"), 3) << "the whole record before the damage";
    EXPECT_EQ(lobby.intValue("player2Ready"), 0);
}

TEST_F(Organizer, EndMarkersFramePartsOfARecord)
{
    organizer.setServer();
    organizer.setEndMarkers(true);
    organizer.start();
    lobby.setInt("player0Ready", 1);
    organizer.resolve();
    const std::vector<uint8_t>& bytes = server.sent.back();
    // The same 27 bytes as a plain record plus four markers: 0x1E after the user id, 0x87 after
    // the name's zero, 0x07 after the size and 0x24 after the value, 31 in all.
    const std::vector<uint8_t> first = {0xFA, 0, 0, 0, 0, 0x1E, 'p', 'l', 'a', 'y', 'e', 'r', '0', 'R', 'e', 'a', 'd',
                                        'y', 0, 0x87, 4, 0, 0, 0, 0x07, 1, 0, 0, 0, 0x24, 0xB0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 8 + static_cast<long>(first.size())), first);

    // The same markers are expected in what arrives: the host's message as a client reads it.
    organizer.clearServer();
    server.localUserId = 2;
    server.queue.push_back(bytes);
    // Reset to 0, so that the 1 found below can come only from the message.
    lobby.setInt("player0Ready", 0);
    organizer.resolve();
    EXPECT_EQ(lobby.intValue("player0Ready"), 1);
}

TEST_F(Organizer, UnregisteringTakesTheValueOutAndAMissingOneChangesNothing)
{
    // A value is unregistered by the same tagged text it was registered with, not by the name it
    // has on the wire.
    organizer.unregisterValue(&lobby, "player<USERID>1</>Ready");
    organizer.unregisterValue(&lobby, "nothing");
    EXPECT_EQ(organizer.getNumEntries(), 2);
    // The lobby has no value of this name, so registering it adds no entry.
    organizer.registerValue(&lobby, "nothing");
    EXPECT_EQ(organizer.getNumEntries(), 2);
    organizer.setServer();
    organizer.start();
    organizer.resolve();
    EXPECT_EQ(namesIn(server.sent.back()), (std::vector<std::string>{"player0Ready", "player2Ready"}));
}

TEST_F(Organizer, RandomPayloadsNeverReadPastTheirEnd)
{
    lobby.addText("name");
    organizer.registerValue(&lobby, "name");
    server.localUserId = 1;
    organizer.start();
    std::mt19937 random(3);
    // Whole records are the starting material, so the damaged payloads still hold enough valid
    // parts to get past the first checks.
    const std::vector<std::vector<uint8_t>> records = {record(0, "player0Ready", 1), record(2, "player2Ready", 2),
                                                       record(0, "name", 3, 128), record(1, "name", 3, 128)};
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> head;
        putWord(head, cOnlineGameOrganizer::MESSAGE_TAG);
        // The number of records to build, 0 to 4. In about a quarter of the rounds the announced
        // count is a random word instead, so the reader cannot rely on it to find the end.
        const uint32_t count = random() % 5;
        // Now and then a record count that has nothing to do with the records.
        putWord(head, random() % 4 == 0 ? random() : count);
        server.queue.push_back(damagedPayload(random, head, records, count));
        organizer.resolve();
        // A payload has to leave the queue however damaged it is, or the next frames would meet it
        // again.
        ASSERT_TRUE(server.queue.empty()) << "round " << round << " left its payload";
    }
    expectOnlyComplaints(log, 5, 100);
}

} // namespace
