/*
 * Mirrors registered script values between machines, once per resolve. Incoming packages are
 * parsed, checked and copied straight into the live parameters that the entries point to; then the
 * outgoing messages are built from those same parameters. On the host this order passes a client's
 * value on in the same call that received it. Both directions work on the one entry list that
 * registerValue fills.
 */
#include "engine/network/cOnlineGameOrganizer.h"

#include "engine/base/cByteReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/IGameServer.h"

#include <algorithm>
#include <new>

using namespace sharedValue;

cOnlineGameOrganizer::cOnlineGameOrganizer()
{
    classId = ClassID::ONLINE_GAME_ORGANIZER;
}

IGameServer* cOnlineGameOrganizer::gameServer()
{
    return kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
}

void cOnlineGameOrganizer::registerValue(IScriptEnvironment* environment, const char* identifier)
{
    tEntry entry;
    if (makeEntry(environment, identifier, entry))
        entries.push_back(std::move(entry));
}

void cOnlineGameOrganizer::unregisterValue(IScriptEnvironment* environment, const char* identifier)
{
    // The entry is found by its live pointer, so the environment must still hold the parameter;
    // otherwise nothing is removed.
    const int index = findEntry(entries, environment, identifier);
    if (index < 0)
        return;
    // The last entry fills the gap, so order and indexes do not survive a removal.
    entries[static_cast<size_t>(index)] = std::move(entries.back());
    entries.pop_back();
}

bool cOnlineGameOrganizer::resolve()
{
    IGameServer* server = gameServer();
    const uint8_t localUserId = server ? server->getLocalUserId() : NO_USER;
    // A missing server was given the id NO_USER above, so past this test the pointer is not null.
    if (!started || localUserId == NO_USER) {
        valid = 1;
        return false;
    }
    receiveUpdates(server, localUserId);
    sendUpdates(server, localUserId);
    valid = 1;
    return true;
}

void cOnlineGameOrganizer::receiveUpdates(IGameServer* server, uint8_t localUserId)
{
    while (server->hasPackage()) {
        const uint8_t sender = server->getPackageSender();
        const int size = server->getPackageSize();
        // popPackage is given no length, so the buffer must already have the package's size. A
        // negative size counts as 0 and then fails the tag test.
        received.assign(static_cast<size_t>(std::max(size, 0)), 0);
        server->popPackage(received.data());
        cByteReader reader(received);
        uint32_t tag = 0;
        uint32_t count = 0;
        // The transmitter's messages share the queue: they carry another tag.
        if (!reader.readUInt32LE(tag) || tag != MESSAGE_TAG)
            continue;
        uint64_t n = 0;
        if (!reader.readUInt32LE(count)) {
            if (refusals.due("record count", sender, n))
                LOG_WRN(BASE, "Organizer message without its record count: dropped%s.", cRepeatReport::times(n).c_str());
            continue;
        }
        // The count only bounds the loop and reserves no memory. With 5 announced and 3 whole, the
        // read fails at i = 3 and the first three stay applied.
        for (uint32_t i = 0; i < count; ++i) {
            tUpdate update;
            if (!readUpdate(reader, endMarkers, update, sender, refusals)) {
                if (refusals.due("records", sender, n))
                    LOG_WRN(BASE, "Organizer message announces %u records, %u are whole: the rest is dropped%s.", count,
                            i, cRepeatReport::times(n).c_str());
                break;
            }
            // The reader already stands behind the refused record, so the ones after it are still
            // read.
            if (host && !senderOwns(entries, update, sender, refusals))
                continue;
            if (applyUpdate(entries, update, localUserId, sender, refusals) && host && receivedCheck)
                receivedCheck(update.name, sender);
        }
    }
}

void cOnlineGameOrganizer::sendUpdates(IGameServer* server, uint8_t localUserId)
{
    // One message per frame, even with no record; a message never grows past one package.
    auto begin = [this] {
        outgoing.clear();
        appendWord(outgoing, MESSAGE_TAG);
        appendWord(outgoing, 0);
    };
    auto send = [this, server](uint32_t count) {
        // The count is known only now, so it replaces the zero that begin left in bytes 4 to 7,
        // lowest byte first.
        for (int shift = 0; shift < 32; shift += 8)
            outgoing[4 + shift / 8] = static_cast<uint8_t>(count >> shift);
        server->sendToAllUsers(outgoing.data(), static_cast<int>(outgoing.size()), 1);
    };
    begin();
    uint32_t count = 0;
    std::vector<uint8_t> record;
    for (const tEntry& entry : entries) {
        if (!host && entry.userId != localUserId)
            continue;
        record.clear();
        appendUpdate(record, static_cast<uint32_t>(entry.userId), entry.name, entry.ptr, entry.size, endMarkers);
        // The header takes 8 bytes, so a record may have up to 10216. Skipping larger ones here
        // guarantees that a record fits a fresh message below.
        if (8 + record.size() > MAX_MESSAGE_SIZE) {
            LOG_ERR(BASE, "Value <%s> of %d bytes does not fit a message: not sent.", entry.name.c_str(), entry.size);
            continue;
        }
        // With records of 4000 bytes, 8 + 4000 + 4000 = 8008 leaves no room for a third (12008 >
        // 10224): two go out and the third opens the next message.
        if (outgoing.size() + record.size() > MAX_MESSAGE_SIZE) {
            send(count);
            begin();
            count = 0;
        }
        outgoing.insert(outgoing.end(), record.begin(), record.end());
        ++count;
    }
    send(count);
}

IBase* newOnlineGameOrganizer()
{
    return new (std::nothrow) cOnlineGameOrganizer();
}
