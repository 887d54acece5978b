#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <deque>
#include <vector>

// One TCP connection of the network service: a queue of framed messages to send and a list of
// received payloads, each tagged with an 8-bit channel. The service's resolve moves the bytes;
// the owner queues and takes messages.
//
// On the wire a message is: u16 total size (the 3 header bytes included), u8 channel, payload.
class cNetworkConnection : public IBase {
public:
    enum tState {
        STATE_INVALID_ADDRESS = 0,
        STATE_FAILED = 1,
        STATE_OPEN = 2,
        STATE_CONNECTING = 5,
        STATE_CONNECTED = 6,
    };
    static constexpr int HEADER_SIZE = 3;
    static constexpr int MAX_MESSAGE_SIZE = 0xFFFF;

    cNetworkConnection();

    virtual int getState() { return state; }
    // Frames the bytes as one message; a payload too long for the u16 size is refused.
    virtual void queueMessage(uint8_t channel, const void* data, uint16_t length);
    virtual uint8_t countMessages(uint8_t channel);
    // Payload length of the first received message of the channel; 0 when there is none.
    virtual uint16_t getMessageSize(uint8_t channel);
    // Copies the first received message of the channel into the buffer (getMessageSize bytes)
    // and removes it; later messages keep their order.
    virtual void takeMessage(uint8_t channel, void* buffer);

    // --- used by the network service ---

    // Feeds received bytes into message assembling. Bytes past the end of a message start the
    // next one. Answers false when a size in the stream is below the header size: the stream is
    // then garbage and nothing of it is kept.
    bool assemble(const uint8_t* bytes, int count);
    // The bytes still to send of the oldest queued message, or NULL when nothing is queued.
    const uint8_t* pendingBytes(int* count) const;
    // Records that count of those bytes went out; a message leaves the queue once whole.
    void sent(int count);
    bool hasPending() const { return !outgoing.empty(); }

    int checkFlag = 0;
    int state = STATE_OPEN;
    int socket = -1;

private:
    struct tReceived {
        uint8_t channel;
        std::vector<uint8_t> payload;
    };

    std::deque<std::vector<uint8_t>> outgoing;
    // Bytes of the oldest queued message already handed to the socket.
    int sendOffset = 0;
    std::vector<tReceived> received;
    // The message being assembled: its size once the two size bytes are in, 0 before.
    uint16_t receiveBufferSize = 0;
    uint16_t receiveBufferFilled = 0;
    std::vector<uint8_t> receiveBuffer;
};
