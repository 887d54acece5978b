/*
 * Turns messages into framed bytes and a byte stream back into messages, without touching the
 * socket itself. On the way out, queueMessage builds a frame, pendingBytes shows what is left of
 * the oldest one, and sent moves on by what the socket took. On the way in, assemble gathers
 * pieces of any length and files each whole payload under its channel. Readers call countMessages,
 * then getMessageSize, then takeMessage; all three look at the messages in order of arrival.
 */
#include "engine/network/cNetworkConnection.h"

#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cstring>

cNetworkConnection::cNetworkConnection()
{
    classId = ClassID::NETWORK_CONNECTION;
}

void cNetworkConnection::queueMessage(uint8_t channel, const void* data, uint16_t length)
{
    // Computed as int, so the sum cannot wrap; the longest payload accepted is 65535 - 3 = 65532
    // bytes.
    const int total = length + HEADER_SIZE;
    if (total > MAX_MESSAGE_SIZE) {
        LOG_ERR(NETWORK, "Message of %d bytes too long!", static_cast<int>(length));
        return;
    }
    std::vector<uint8_t> message(static_cast<size_t>(total));
    // Low byte first: a 515-byte payload makes a total of 518, sent as 6 and 2 (2 * 256 + 6).
    message[0] = static_cast<uint8_t>(total & 0xFF);
    message[1] = static_cast<uint8_t>(total >> 8);
    message[2] = channel;
    // With a length but null data the payload goes out as zeros, since the vector starts zeroed.
    if (length > 0 && data)
        std::memcpy(message.data() + HEADER_SIZE, data, length);
    outgoing.push_back(std::move(message));
}

uint8_t cNetworkConnection::countMessages(uint8_t channel)
{
    const auto n = std::count_if(received.begin(), received.end(),
                                 [channel](const tReceived& r) { return r.channel == channel; });
    // Capped, because 256 waiting messages would otherwise become 0 and look like none.
    return static_cast<uint8_t>(std::min<long>(n, 255));
}

uint16_t cNetworkConnection::getMessageSize(uint8_t channel)
{
    for (const tReceived& r : received)
        if (r.channel == channel)
            return static_cast<uint16_t>(r.payload.size());
    // An empty payload gives 0 as well; countMessages tells the two cases apart.
    return 0;
}

void cNetworkConnection::takeMessage(uint8_t channel, void* buffer)
{
    for (auto it = received.begin(); it != received.end(); ++it) {
        if (it->channel != channel)
            continue;
        // A null buffer drops the message unread. Otherwise the buffer must hold getMessageSize
        // bytes, as no length is checked here.
        if (buffer && !it->payload.empty())
            std::memcpy(buffer, it->payload.data(), it->payload.size());
        received.erase(it);
        return;
    }
}

bool cNetworkConnection::assemble(const uint8_t* bytes, int count)
{
    while (count > 0) {
        if (receiveBufferSize == 0) {
            // The size is not known until both of its bytes are in.
            receiveBuffer.resize(2);
            // If one size byte came in an earlier call, only one more is taken here, and resize
            // has kept the first.
            const int take = std::min(count, 2 - receiveBufferFilled);
            std::memcpy(receiveBuffer.data() + receiveBufferFilled, bytes, static_cast<size_t>(take));
            receiveBufferFilled = static_cast<uint16_t>(receiveBufferFilled + take);
            bytes += take;
            count -= take;
            if (receiveBufferFilled < 2)
                return true;
            const uint16_t size = static_cast<uint16_t>(receiveBuffer[0] | receiveBuffer[1] << 8);
            // With a size of 2 the payload range taken below would begin past the end of the
            // buffer.
            if (size < HEADER_SIZE) {
                receiveBuffer.clear();
                receiveBufferFilled = 0;
                return false;
            }
            receiveBufferSize = size;
            receiveBuffer.resize(size);
        }
        // Takes no more than this message still lacks. For a size of 8 arriving as 5 + 3 bytes,
        // the first call stores 2 + 3 and the second the last 3; anything beyond starts the next
        // round of the loop.
        const int take = std::min(count, receiveBufferSize - receiveBufferFilled);
        std::memcpy(receiveBuffer.data() + receiveBufferFilled, bytes, static_cast<size_t>(take));
        receiveBufferFilled = static_cast<uint16_t>(receiveBufferFilled + take);
        bytes += take;
        count -= take;
        if (receiveBufferFilled == receiveBufferSize) {
            received.push_back({receiveBuffer[2], std::vector<uint8_t>(receiveBuffer.begin() + HEADER_SIZE,
                                                                      receiveBuffer.end())});
            // A size of 0 sends the next byte back to the size branch, so all three fields are
            // reset together.
            receiveBuffer.clear();
            receiveBufferSize = 0;
            receiveBufferFilled = 0;
        }
    }
    return true;
}

const uint8_t* cNetworkConnection::pendingBytes(int* count) const
{
    if (outgoing.empty()) {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<int>(outgoing.front().size()) - sendOffset;
    // Points into the queued message itself, so it must not be used after sent has dropped that
    // message.
    return outgoing.front().data() + sendOffset;
}

void cNetworkConnection::sent(int count)
{
    if (outgoing.empty() || count <= 0)
        return;
    // If 8 bytes of a 13-byte message went out, the offset is 8 and pendingBytes gives the last 5;
    // sent(5) then reaches 13, and the next message starts from offset 0.
    sendOffset += count;
    if (sendOffset >= static_cast<int>(outgoing.front().size())) {
        outgoing.pop_front();
        sendOffset = 0;
    }
}
