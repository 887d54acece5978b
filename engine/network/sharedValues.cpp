/*
 * Turns script identifiers into entries that point at live parameters, and carries their values as
 * byte records. appendUpdate writes the layout that readUpdate takes apart, so the two must change
 * together, and both ends must agree on endMarkers. On reception readUpdate yields a view into the
 * payload, senderOwns judges whether the peer may write the value, and applyUpdate copies it into
 * the entry. Faults in received records go through tRefusals, which decides whether a log line is
 * due.
 */
#include "engine/network/sharedValues.h"

#include "engine/kernel/kernelHelpers.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cByteReader.h"
#include "engine/kernel/ILog.h"

#include <cstdio>
#include <cstring>

namespace sharedValue {

namespace {

constexpr char USER_ID_TAG[] = "<USERID>";
constexpr char END_TAG[] = "</>";

// The marker byte that must come next; a wrong or missing one is reported with its check.
bool expectMarker(cByteReader& reader, uint8_t marker, const char* check, uint8_t sender, tRefusals& refusals)
{
    uint8_t tmp = 0;
    const bool read = reader.readUInt8(tmp);
    if (read && tmp == marker)
        return true;
    // A payload that ends early and one with a wrong byte are told apart.
    uint64_t n = 0;
    // What a peer sends sets off no assertion: a plain line, once for each sender and kind.
    if (refusals.due(std::string(check) + (read ? " wrong" : " missing"), sender, n))
        LOG_WRN(BASE, "Shared value marker %s (%s): the rest of the payload is dropped%s.", read ? "wrong" : "missing",
                check, cRepeatReport::times(n).c_str());
    return false;
}

} // namespace

void parseIdentifier(const char* identifier, std::string& name, int32_t& userId)
{
    name = identifier ? identifier : "";
    userId = NO_USER;
    const size_t tag = name.find(USER_ID_TAG);
    if (tag == std::string::npos)
        return;
    // sizeof counts the closing zero, hence the - 1. In player<USERID>2</>LoadFinished the tag is
    // at 6, the digits at 14 and the end tag at 15, and the remaining text resumes at 18.
    const size_t digits = tag + sizeof(USER_ID_TAG) - 1;
    const size_t end = name.find(END_TAG, digits);
    int value = 0;
    if (end == std::string::npos || std::sscanf(name.c_str() + digits, "%d</>", &value) != 1) {
        LOG_WRN(BASE, "Identifier <%s> has a user id tag without a number: taken as a plain name.", identifier);
        return;
    }
    userId = value;
    name = name.substr(0, tag) + name.substr(digits, end - digits) + name.substr(end + sizeof(END_TAG) - 1);
}

bool makeEntry(IScriptEnvironment* environment, const char* identifier, tEntry& entry)
{
    parseIdentifier(identifier, entry.name, entry.userId);
    // The entry keeps the parameter's address, not a copy of the value, so the parameter must stay
    // in place as long as the entry is used.
    entry.ptr = environment ? environment->getParameter(entry.name.c_str()) : nullptr;
    entry.size = entry.ptr ? static_cast<int32_t>(environment->getParameterSize(entry.name.c_str())) : 0;
    if (entry.ptr)
        return true;
    LOG_ASSERT_TEXT(BASE, "rtmp->ptr != NULL");
    return false;
}

int findEntry(const std::vector<tEntry>& entries, IScriptEnvironment* environment, const char* identifier)
{
    std::string name;
    int32_t userId = NO_USER;
    parseIdentifier(identifier, name, userId);
    void* ptr = environment ? environment->getParameter(name.c_str()) : nullptr;
    if (!ptr)
        return -1;
    // Addresses are compared, not names: a parameter of the same name in another environment is a
    // different entry, and the user id in the identifier plays no part.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].ptr == ptr)
            return static_cast<int>(i);
    return -1;
}

void appendWord(std::vector<uint8_t>& out, uint32_t value)
{
    // Shifting gives the same byte order on each machine: 0xFAB00001 becomes 01 00 B0 FA.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void appendFloats(std::vector<uint8_t>& out, const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        // Copying the bits avoids reading a float through an integer pointer, which the language
        // does not allow. 1.0f gives 0x3F800000, written as 00 00 80 3F.
        std::memcpy(&bits, &values[i], sizeof(bits));
        appendWord(out, bits);
    }
}

void appendUpdate(std::vector<uint8_t>& out, uint32_t userId, const std::string& name, const void* data,
                  uint32_t size, bool endMarkers)
{
    // A record takes 11 bytes plus name and data, and 4 more with end markers: the name abc with a
    // 4-byte value makes 18 or 22. The name must hold no zero byte, since the reader stops at the
    // first one.
    out.push_back(UPDATE_FB);
    appendWord(out, userId);
    if (endMarkers)
        out.push_back(UPDATE_USER_ID_END);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    if (endMarkers)
        out.push_back(UPDATE_IDENTIFIER_END);
    appendWord(out, size);
    if (endMarkers)
        out.push_back(UPDATE_SIZE_END);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    if (endMarkers)
        out.push_back(UPDATE_DATA_END);
    out.push_back(UPDATE_LB);
}

bool tRefusals::due(const std::string& kind, uint8_t sender, uint64_t& count)
{
    // The zero byte separates kind and sender: without it, kind x1 from sender 2 and kind x from
    // sender 12 would share one count.
    count = report.add(kind + '\0' + std::to_string(sender));
    return count != 0;
}

bool readUpdate(cByteReader& reader, bool endMarkers, tUpdate& update, uint8_t sender, tRefusals& refusals)
{
    uint64_t n = 0;
    // The fields are read in wire order up to the first fault. The reader is then left inside a
    // record, so the caller has to give up the payload: where the next record starts is unknown.
    if (!expectMarker(reader, UPDATE_FB, "tmp == UPDATE_FB", sender, refusals))
        return false;
    if (!reader.readUInt32LE(update.userId)) {
        if (refusals.due("user id", sender, n))
            LOG_WRN(BASE, "Shared value cut short in its user id: the rest of the payload is dropped%s.",
                    cRepeatReport::times(n).c_str());
        return false;
    }
    if (endMarkers && !expectMarker(reader, UPDATE_USER_ID_END, "tmp == UPDATE_USER_ID_END", sender, refusals))
        return false;
    update.name.clear();
    for (uint8_t c = 1;;) {
        // The length is tested after the read: a name of 255 characters still gets its closing
        // zero, while the byte after a 256th is refused even if it is zero.
        if (!reader.readUInt8(c) || update.name.size() > MAX_NAME_LENGTH) {
            if (refusals.due("name", sender, n))
                LOG_WRN(BASE, "Shared value name without its end: the rest of the payload is dropped%s.",
                        cRepeatReport::times(n).c_str());
            return false;
        }
        if (c == 0)
            break;
        update.name.push_back(static_cast<char>(c));
    }
    if (endMarkers && !expectMarker(reader, UPDATE_IDENTIFIER_END, "tmp == UPDATE_IDENTIFIER_END", sender, refusals))
        return false;
    if (!reader.readUInt32LE(update.size)) {
        if (refusals.due("size", sender, n))
            LOG_WRN(BASE, "Shared value <%s> cut short in its size: the rest of the payload is dropped%s.",
                    escapedText(update.name).c_str(), cRepeatReport::times(n).c_str());
        return false;
    }
    if (endMarkers && !expectMarker(reader, UPDATE_SIZE_END, "tmp == UPDATE_SIZE_END", sender, refusals))
        return false;
    // The data is not copied, so the pointer holds only while the payload buffer stays unchanged.
    update.data = reader.take(update.size);
    if (!update.data) {
        if (refusals.due("data", sender, n))
            LOG_WRN(BASE, "Shared value <%s> announces %u bytes, more than the payload holds: dropped%s.",
                    escapedText(update.name).c_str(), update.size, cRepeatReport::times(n).c_str());
        return false;
    }
    if (endMarkers && !expectMarker(reader, UPDATE_DATA_END, "tmp == UPDATE_DATA_END", sender, refusals))
        return false;
    return expectMarker(reader, UPDATE_LB, "tmp == UPDATE_LB", sender, refusals);
}

bool applyUpdate(std::vector<tEntry>& entries, const tUpdate& update, uint8_t localUserId, uint8_t sender,
                 tRefusals& refusals)
{
    // The host relays a client's value back to that client too; without this test the older echo
    // would overwrite what the client has set since.
    if (update.userId == localUserId)
        return false;
    for (tEntry& rtmp : entries) {
        if (rtmp.name != update.name)
            continue;
        // The sizes must match exactly, because the copy below writes update.size bytes into the
        // live parameter. The first entry of the name decides; later ones are not tried.
        if (rtmp.size != static_cast<int32_t>(update.size)) {
            uint64_t n = 0;
            if (refusals.due("size of " + update.name, sender, n)) {
                LOG_WRN(BASE, "Shared value <%s> of %u bytes does not fit its %d-byte parameter: skipped%s.",
                        escapedText(update.name).c_str(), update.size, rtmp.size, cRepeatReport::times(n).c_str());
            }
            return false;
        }
        std::memcpy(rtmp.ptr, update.data, update.size);
        return true;
    }
    return false;
}

bool senderOwns(const std::vector<tEntry>& entries, const tUpdate& update, uint8_t sender, tRefusals& refusals)
{
    const tEntry* owner = nullptr;
    for (const tEntry& entry : entries)
        if (entry.name == update.name) {
            owner = &entry;
            break;
        }
    // An ownerless entry and an unknown sender both have the number 255, and the NO_USER test
    // keeps them from matching, so an ownerless entry is open to no peer. With an entry of user 2,
    // sender 2 passes and sender 3 is refused, whatever user id the record states.
    if (!owner || (sender != NO_USER && owner->userId == sender))
        return true;
    uint64_t n = 0;
    if (refusals.due("owner of " + update.name, sender, n))
        LOG_WRN(BASE, "Shared value <%s> of user %d came from user %d: only its owner writes it, dropped%s.",
                escapedText(update.name).c_str(), owner->userId, static_cast<int>(sender), cRepeatReport::times(n).c_str());
    return false;
}

} // namespace sharedValue
