#pragma once

#include "engine/kernel/cRepeatReport.h"

#include <cstdint>
#include <string>
#include <vector>

class IScriptEnvironment;
class cByteReader;

// What the racing game's transmitter and online game organizer share: script-environment
// values named by an identifier, and the record that carries one value over the network.
//
// An identifier may hold the tag "<USERID>n</>": the value then belongs to user n and its name
// is the identifier without the two tags, the number kept ("player<USERID>2</>LoadFinished" is
// "player2LoadFinished" of user 2). Without the tag the value belongs to no user (255).
//
// One value on the wire (little-endian): UPDATE_FB, u32 user id, [UPDATE_USER_ID_END], the
// name zero-terminated, [UPDATE_IDENTIFIER_END], u32 size, [UPDATE_SIZE_END], the data,
// [UPDATE_DATA_END], UPDATE_LB. The bracketed markers are written and expected only with end
// markers on.
namespace sharedValue {

constexpr uint8_t UPDATE_FB = 0xFA;
constexpr uint8_t UPDATE_LB = 0xB0;
constexpr uint8_t UPDATE_USER_ID_END = 0x1E;
constexpr uint8_t UPDATE_IDENTIFIER_END = 0x87;
constexpr uint8_t UPDATE_SIZE_END = 0x07;
constexpr uint8_t UPDATE_DATA_END = 0x24;
constexpr int32_t NO_USER = 255;
// A name longer than this is not read from the network.
constexpr size_t MAX_NAME_LENGTH = 255;
// What one user-data package of the game server carries: a message is never longer.
constexpr size_t MAX_MESSAGE_SIZE = 10224;

// The name and user id of an identifier (see above).
void parseIdentifier(const char* identifier, std::string& name, int32_t& userId);

// A value as one machine holds it: the live parameter of a script environment.
struct tEntry {
    std::string name;
    void* ptr = nullptr;
    int32_t size = 0;
    int32_t userId = NO_USER;
    // The transmitter's: when the value goes again unchanged, and what went last.
    float resendTimer = 0.0f;
    std::vector<uint8_t> lastSent;
};
// The entry for the identifier, its live parameter found in the environment by name; false
// (and "rtmp->ptr != NULL" reported) when the environment has no such parameter.
bool makeEntry(IScriptEnvironment* environment, const char* identifier, tEntry& entry);
// The index of the entry whose live pointer is the environment's parameter named by the
// identifier, -1 when none.
int findEntry(const std::vector<tEntry>& entries, IScriptEnvironment* environment, const char* identifier);

void appendUpdate(std::vector<uint8_t>& out, uint32_t userId, const std::string& name, const void* data,
                  uint32_t size, bool endMarkers);

// One value read from a payload; data points into the payload.
struct tUpdate {
    uint32_t userId = 0;
    std::string name;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// What one machine refused from each peer, counted so that a peer that repeats a fault every
// frame fills no log: each fault is logged once per sender and kind (a value by its name) and
// again with its count at the 10th, 100th ... time.
struct tRefusals {
    cRepeatReport report;
    // Counts the fault; true when a line is due, with the count so far.
    bool due(const std::string& kind, uint8_t sender, uint64_t& count);
};

// Reads one value from the sender's payload; false when a marker is wrong or the payload ends
// first (reported: the rest of the payload cannot be trusted).
bool readUpdate(cByteReader& reader, bool endMarkers, tUpdate& update, uint8_t sender, tRefusals& refusals);
// Copies the value into the entry of its name unless it is this machine's own (localUserId);
// true when it was written. A size other than the entry's is reported and skipped; a name
// without an entry is skipped.
bool applyUpdate(std::vector<tEntry>& entries, const tUpdate& update, uint8_t localUserId, uint8_t sender,
                 tRefusals& refusals);

// On the host: whether the peer of that user id (NO_USER: not known) may write the value, which
// only its owner may; a name without an entry changes nothing anyway.
bool senderOwns(const std::vector<tEntry>& entries, const tUpdate& update, uint8_t sender, tRefusals& refusals);

// Little-endian words into a buffer.
void appendWord(std::vector<uint8_t>& out, uint32_t value);
void appendFloats(std::vector<uint8_t>& out, const float* values, int count);

} // namespace sharedValue
