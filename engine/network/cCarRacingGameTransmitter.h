#pragma once

#include "engine/network/ITransmitter.h"
#include "engine/network/sharedValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IGameServer;
class cByteReader;
class cCarRacingGamePrediction;

// Sends the state of the cars simulated on this machine every frame, answers the clients'
// request for the list of cars, and sends registered script-environment values when they
// change (and every 0.5 s unchanged). Receives the same: remote cars' states go to the
// prediction, remote values into the local environments. Everything travels as user data of
// the LAN game server, over TCP to every user.
//
// A message (little-endian): the tag 0xFAB00002, then packages back to back, each 0xAD, type,
// 0xDA and its body:
//   0x11 sync request: no body.
//   0x44 control sync: the object's name in 128 bytes, zero-terminated; its user id (1 byte).
//   0xAA car state: the 112-byte car block, then contact count x 80-byte contact records.
//   0xFF environment update: one shared value (sharedValues.h).
// Car block: u32 sequence number, position (3 floats), linear and angular velocity (3 floats
// each), rotation rows (9 floats), wheel values A and B of wheels 0-3 (4 floats each), user id
// (1 byte), contact count (1 byte), 2 bytes not set. Contact record, 20 words: the position of
// the contact's first body relative to its second (3), the relative rotation rows (9), the
// contact point and normal (6), a word not set, and the other car's user id in the low byte of
// the last word (255: no registered car).
//
// The host takes a car's state and a value only from the player who owns it (by the link the
// message came over, whatever the package says) and passes on only what it took.
//
// Every read is bounded by the payload: what runs past it is reported and the rest of that
// payload dropped. A message grows up to what one game-server package carries; more goes out
// in further messages.
class cCarRacingGameTransmitter : public ITransmitter {
public:
    static constexpr uint32_t MESSAGE_TAG = 0xFAB00002;
    enum tPackageType : uint8_t {
        SYNC_REQUEST = 0x11,
        CONTROL_SYNC = 0x44,
        CAR_STATE = 0xAA,
        ENVIRONMENT_UPDATE = 0xFF,
    };
    static constexpr uint8_t HEADER_A = 0xAD;
    static constexpr uint8_t HEADER_B = 0xDA;
    static constexpr size_t NAME_FIELD = 128;
    static constexpr size_t CAR_BLOCK_SIZE = 112;
    static constexpr size_t CONTACT_SIZE = 80;
    // Contacts a received state keeps, and passes on from the host.
    static constexpr int MAX_KEPT_CONTACTS = 4;
    static constexpr float RESEND_TIME = 0.5f;
    static constexpr float SYNC_REQUEST_TIME = 1.0f;

    // What becomes of a registered object.
    enum tMode : int32_t {
        MODE_LOCAL = 0,      // simulated here and sent
        MODE_REMOTE = 1,     // remote and predicted
        MODE_UNASSIGNED = 2,
    };

    cCarRacingGameTransmitter();
    ~cCarRacingGameTransmitter() override;

    void print() override {}
    void echo() override {}
    // Debug lines would need an intermediate render manager, which no module installs.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    void start() override;
    bool stop() override;
    void registerObject(const char* name, IObject* object, int32_t unused, int32_t userId) override;
    void unregisterObject(IObject* object) override;
    void registerScriptEnvironment(IScriptEnvironment* environment, const char* identifier) override;
    void unregisterScriptEnvironment(IScriptEnvironment* environment, const char* identifier) override;

    // Optional markers inside environment updates (off unless set).
    void setEndMarkers(bool on) { endMarkers = on; }

    bool isStarted() const { return started; }
    bool isSynchronised() const { return synchronised; }
    int getNumObjects() const { return static_cast<int>(objects.size()); }
    int32_t getObjectMode(int index) const;
    uint8_t getObjectPredictionIndex(int index) const;
    uint32_t getObjectSequence(int index) const;
    int getNumEntries() const { return static_cast<int>(entries.size()); }

private:
    struct tObjectRecord {
        float worldMatrix[16] = {};
        std::string name;
        uint32_t sequence = 0;
        uint8_t userId = 255;
        uint8_t predictionIndex = 255;
        IObject* object = nullptr;
        int32_t mode = MODE_UNASSIGNED;
        int32_t contactFlag = 0;
    };
    struct tContact {
        float words[20];
        uint8_t otherUserId;
    };

    IGameServer* gameServer();
    void processReceivedPackages();
    // sender: the user id of the link the payload came over.
    void processPayload(cByteReader& reader, uint8_t sender);
    void processRemoteControlSync(cByteReader& reader, uint8_t sender);
    bool processCarState(cByteReader& reader, uint8_t sender);
    bool processEnvironmentUpdate(cByteReader& reader, uint8_t sender);
    void sendControlSync();
    void sendCarStates();
    void sendEnvironmentUpdates(float delta);
    // Starts a package of the type with room for bodySize more bytes, sending what is queued
    // first when the message would grow past one game-server package. False when even an empty
    // message has no room for it.
    bool beginPackage(uint8_t type, size_t bodySize);
    void flush();
    tObjectRecord* findLocalCar(uint8_t localUserId);
    uint8_t userIdOfBody(const void* body) const;

    std::vector<sharedValue::tEntry> entries;
    bool started = false;
    bool controlSync = true;
    bool debugLines = false;
    bool endMarkers = false;
    bool synchronised = false;
    IGameServer* server = nullptr;
    std::vector<std::unique_ptr<tObjectRecord>> objects;
    cCarRacingGamePrediction* prediction = nullptr;
    std::vector<uint8_t> outgoing;
    std::vector<uint8_t> received;
    // What was refused or could not be read, by sender: values by name, car states by the car's
    // user id, damaged packages by their fault.
    sharedValue::tRefusals refusals;
    float syncRequestTimer = 0.0f;
};

// Factory of TRANSMITTER.
IBase* newCarRacingGameTransmitter();
