/*
 * Exchanges car states and named script values with the other machines through the game server.
 * Registration fills the lists of objects and entries; after start, each resolve reads the waiting
 * messages, appends its own packages to one outgoing buffer and flushes it at the end. Local cars
 * go out with their contacts, and received states pass a sequence check on their way to the
 * prediction. The host answers sync requests with its object list, from which a client learns
 * which cars are driven elsewhere. Packages carry no length, so writing and reading code must
 * agree byte for byte.
 */
#include "engine/network/cCarRacingGameTransmitter.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cByteReader.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/network/IGameServer.h"
#include "engine/network/cCarRacingGamePrediction.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace sharedValue;

namespace {

// Stands for no user and also for no prediction slot: slot indices end at 254, so the NO_CAR of a
// full prediction has this same value.
constexpr uint8_t NO_USER_ID = 255;

ICarPhysicsComponent* carPhysicsOf(IObject* object)
{
    return object ? dynamic_cast<ICarPhysicsComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT))
                  : nullptr;
}

// Row-major 3x3 product a x b.
void multiply3(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
}

void transpose3(const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = in[c * 3 + r];
}

// The rotation rows (3 floats each) of a world matrix.
void rowsOf(const float* matrix, float* rows)
{
    for (int r = 0; r < 3; ++r)
        std::memcpy(&rows[r * 3], &matrix[r * 4], 3 * sizeof(float));
}

// The car block as it travels.
struct tCarBlock {
    uint32_t sequence = 0;
    float position[3] = {};
    float linearVelocity[3] = {};
    float angularVelocity[3] = {};
    float rotation[9] = {};
    float wheelA[4] = {};
    float wheelB[4] = {};
    uint8_t userId = 0;
    uint8_t contactCount = 0;
};

// Appends 112 bytes: the sequence, 26 floats, two single bytes and two of padding. parseBlock
// reads this layout by fixed offsets, so both must change together.
void appendBlock(std::vector<uint8_t>& out, const tCarBlock& block)
{
    appendWord(out, block.sequence);
    appendFloats(out, block.position, 3);
    appendFloats(out, block.linearVelocity, 3);
    appendFloats(out, block.angularVelocity, 3);
    appendFloats(out, block.rotation, 9);
    appendFloats(out, block.wheelA, 4);
    appendFloats(out, block.wheelB, 4);
    out.push_back(block.userId);
    out.push_back(block.contactCount);
    out.push_back(0);
    out.push_back(0);
}

void readFloats(const uint8_t* at, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t bits = cByteReader::littleEndian32(at + 4 * i);
        std::memcpy(&values[i], &bits, sizeof(float));
    }
}

// The caller must have made sure that a whole block is there. The offsets follow from the field
// sizes: rotation starts at 40 and takes 9 x 4 bytes, so wheelA starts at 76.
tCarBlock parseBlock(const uint8_t* at)
{
    tCarBlock block;
    block.sequence = cByteReader::littleEndian32(at);
    readFloats(at + 4, block.position, 3);
    readFloats(at + 16, block.linearVelocity, 3);
    readFloats(at + 28, block.angularVelocity, 3);
    readFloats(at + 40, block.rotation, 9);
    readFloats(at + 76, block.wheelA, 4);
    readFloats(at + 92, block.wheelB, 4);
    block.userId = at[108];
    block.contactCount = at[109];
    return block;
}

} // namespace

cCarRacingGameTransmitter::cCarRacingGameTransmitter()
{
    classId = ClassID::TRANSMITTER;
    prediction = kernelSingleton<cCarRacingGamePrediction>(ClassID::PREDICTION);
}

// The objects are not touched: at the engine's teardown they are gone before the transmitter.
// The racing game unregisters them at the end of a race.
cCarRacingGameTransmitter::~cCarRacingGameTransmitter() = default;

// Looks the server up until it is found, then keeps the pointer. The receiving methods and flush
// use server directly, so resolve calls this first.
IGameServer* cCarRacingGameTransmitter::gameServer()
{
    if (!server)
        server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
    return server;
}

void cCarRacingGameTransmitter::insert(cDependencyGraph*, int)
{
    debugLines = true;
}

void cCarRacingGameTransmitter::remove(cDependencyGraph*)
{
    debugLines = false;
}

// Objects and entries registered earlier stay. With synchronised cleared, resolve asks for a
// control sync again, the first time after a full SYNC_REQUEST_TIME.
void cCarRacingGameTransmitter::start()
{
    started = true;
    synchronised = false;
    syncRequestTimer = 0.0f;
}

bool cCarRacingGameTransmitter::stop()
{
    started = false;
    synchronised = false;
    syncRequestTimer = 0.0f;
    return false;
}

int32_t cCarRacingGameTransmitter::getObjectMode(int index) const
{
    return index >= 0 && index < getNumObjects() ? objects[index]->mode : -1;
}

uint8_t cCarRacingGameTransmitter::getObjectPredictionIndex(int index) const
{
    return index >= 0 && index < getNumObjects() ? objects[index]->predictionIndex : NO_USER_ID;
}

uint32_t cCarRacingGameTransmitter::getObjectSequence(int index) const
{
    return index >= 0 && index < getNumObjects() ? objects[index]->sequence : 0;
}

// ---- registration ---------------------------------------------------------------------------

void cCarRacingGameTransmitter::registerObject(const char* name, IObject* object, int32_t, int32_t userId)
{
    // The record lives on the heap because the transform is given the address of its worldMatrix,
    // which must not move when the vector grows.
    auto record = std::make_unique<tObjectRecord>();
    record->name = name ? name : "";
    // Cut to eight bits, so that -1 becomes 255, the value of NO_USER_ID.
    record->userId = static_cast<uint8_t>(userId);
    record->object = object;
    if (cTransform* transform = object ? object->getTransform() : nullptr)
        transform->registerUpdatePointer(record->worldMatrix, cTransform::UPDATE_WORLD_MATRIX);
    IGameServer* net = gameServer();
    KV_ASSERT(BASE, net != NULL);
    const bool host = net && net->isServer();

    // The name decides who simulates the object: the host takes whatever is not a car, and a
    // "(PLAYER)" car is local where it is registered. "(LAN PLAYER)" does not contain "(PLAYER)",
    // since its bracket is followed by LAN, so the two tests stay apart.
    const bool car = record->name.find("CAR") != std::string::npos;
    if (!car) {
        if (host)
            record->mode = MODE_LOCAL;
    } else if (record->name.find("(PLAYER)") != std::string::npos) {
        record->mode = MODE_LOCAL;
    } else if (host && record->name.find("(LAN PLAYER)") != std::string::npos && prediction) {
        // The host knows at once that this car is driven elsewhere; a client leaves the mode alone
        // until a control sync names the car.
        record->predictionIndex = prediction->addCar(object);
        record->mode = MODE_REMOTE;
    }
    objects.push_back(std::move(record));
}

void cCarRacingGameTransmitter::unregisterObject(IObject* object)
{
    auto found = std::find_if(objects.begin(), objects.end(),
                              [object](const std::unique_ptr<tObjectRecord>& record) { return record->object == object; });
    if (found == objects.end())
        return;
    tObjectRecord& record = **found;
    IGameServer* net = gameServer();
    if (net && net->isServer() && prediction && record.name.find("CAR") != std::string::npos &&
        record.name.find("(LAN PLAYER)") != std::string::npos)
        prediction->removeCar(object);
    // The transform must stop writing into worldMatrix before erase frees the record.
    if (cTransform* transform = object ? object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(record.worldMatrix);
    objects.erase(found);
}

void cCarRacingGameTransmitter::registerScriptEnvironment(IScriptEnvironment* environment, const char* identifier)
{
    tEntry entry;
    // An entry without its live value would be read and written through NULL.
    if (!makeEntry(environment, identifier, entry))
        return;
    // The filler gives lastSent the size that memcmp needs. The timer at 0 makes the value go out
    // the first time it is considered, even if its bytes equal the filler.
    entry.lastSent.assign(static_cast<size_t>(entry.size), 0xCD);
    entry.resendTimer = 0.0f;
    entries.push_back(std::move(entry));
}

void cCarRacingGameTransmitter::unregisterScriptEnvironment(IScriptEnvironment* environment, const char* identifier)
{
    const int index = findEntry(entries, environment, identifier);
    if (!KV_ASSERT(BASE, index >= 0))
        return;
    // The last entry moves into the gap, so the order of the entries is not kept.
    entries[static_cast<size_t>(index)] = std::move(entries.back());
    entries.pop_back();
}

// ---- the pass -------------------------------------------------------------------------------

bool cCarRacingGameTransmitter::resolve()
{
    if (!started) {
        valid = 1;
        return false;
    }
    IGameServer* net = gameServer();
    // Reading comes first: the host answers a sync request in the pass that receives it, and the
    // car states it passes on go into the buffer flushed below.
    if (net)
        processReceivedPackages();

    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float delta = timer ? timer->getDeltaSeconds() : 0.0f;
    // In the pass that answers a request, the object list takes the place of car states and script
    // values, which resume in the next pass.
    if (controlSync && net && net->isServer()) {
        sendControlSync();
        LOG_DBG(BASE, 0, "sync is complete");
        controlSync = false;
    } else {
        if (!synchronised) {
            // The request is repeated until a control sync arrives, so one that stays unanswered
            // does not leave the cars unassigned for good.
            syncRequestTimer += delta;
            if (syncRequestTimer >= SYNC_REQUEST_TIME) {
                syncRequestTimer = 0.0f;
                controlSync = false;
                beginPackage(SYNC_REQUEST, 0);
            }
        }
        sendCarStates();
        sendEnvironmentUpdates(delta);
    }
    flush();
    valid = 1;
    return true;
}

// On true the caller must append exactly bodySize bytes, or the receiver will look for the next
// header in the wrong place. On false the body must be left out.
bool cCarRacingGameTransmitter::beginPackage(uint8_t type, size_t bodySize)
{
    const size_t packageSize = 3 + bodySize;
    // A package is not split: when it does not fit behind the waiting ones, those go out first and
    // it opens a new message.
    if (outgoing.size() + packageSize > MAX_MESSAGE_SIZE)
        flush();
    if (sizeof(MESSAGE_TAG) + packageSize > MAX_MESSAGE_SIZE) {
        LOG_ERR(BASE, "A package of %zu bytes does not fit a message: not sent.", packageSize);
        return false;
    }
    if (outgoing.empty())
        appendWord(outgoing, MESSAGE_TAG);
    outgoing.push_back(HEADER_A);
    outgoing.push_back(type);
    outgoing.push_back(HEADER_B);
    return true;
}

void cCarRacingGameTransmitter::flush()
{
    // A buffer with nothing but the tag is not sent. Without a server the packages are dropped, so
    // the buffer does not grow from pass to pass.
    if (outgoing.size() > sizeof(MESSAGE_TAG) && server)
        server->sendToAllUsers(outgoing.data(), static_cast<int>(outgoing.size()), 1);
    outgoing.clear();
}

void cCarRacingGameTransmitter::sendControlSync()
{
    for (const std::unique_ptr<tObjectRecord>& record : objects) {
        if (!beginPackage(CONTROL_SYNC, NAME_FIELD + 1))
            continue;
        // The field has a fixed size in the package. The zero fill and the limit of NAME_FIELD - 1
        // keep a final zero byte, so a longer name is cut.
        char name[NAME_FIELD] = {};
        std::strncpy(name, record->name.c_str(), NAME_FIELD - 1);
        outgoing.insert(outgoing.end(), name, name + NAME_FIELD);
        outgoing.push_back(record->userId);
    }
}

uint8_t cCarRacingGameTransmitter::userIdOfBody(const void* body) const
{
    if (!body)
        return NO_USER_ID;
    for (const std::unique_ptr<tObjectRecord>& record : objects)
        if (record->object && record->object->getComponent(IObject::PHYSICS_COMPONENT_SLOT) == body)
            return record->userId;
    return NO_USER_ID;
}

void cCarRacingGameTransmitter::sendCarStates()
{
    for (const std::unique_ptr<tObjectRecord>& record : objects) {
        if (record->mode != MODE_LOCAL)
            continue;
        // Receivers take a state only if its number is above the one they hold, so it must rise
        // with each state.
        ++record->sequence;
        tCarBlock block;
        block.sequence = record->sequence;
        std::memcpy(block.position, &record->worldMatrix[12], sizeof(block.position));
        rowsOf(record->worldMatrix, block.rotation);
        block.userId = record->userId;
        ICarPhysicsComponent* physics = carPhysicsOf(record->object);
        if (physics) {
            float vector[4] = {};
            physics->getLinearVelocity(vector);
            std::memcpy(block.linearVelocity, vector, sizeof(block.linearVelocity));
            physics->getAngularVelocity(vector);
            std::memcpy(block.angularVelocity, vector, sizeof(block.angularVelocity));
            for (uint8_t wheel = 0; wheel < 4; ++wheel) {
                block.wheelA[wheel] = physics->getWheelValueA(wheel);
                block.wheelB[wheel] = physics->getWheelValueB(wheel);
            }
            block.contactCount = physics->getNumContacts();
        }
        if (!beginPackage(CAR_STATE, CAR_BLOCK_SIZE + block.contactCount * CONTACT_SIZE))
            continue;
        appendBlock(outgoing, block);
        for (uint8_t c = 0; c < block.contactCount; ++c) {
            // The block has already announced the count, so a missing contact still fills its
            // place with zeros and NO_USER_ID. physics is not NULL here: without it the count
            // stays 0.
            const tCarContact* contact = physics->getContact(c);
            float words[19] = {};
            uint8_t otherUser = NO_USER_ID;
            if (contact) {
                // The first body's place relative to the second: with x at 12 and 10, 2 is sent,
                // and a receiver whose own car stands at 10.5 puts the sender's car at 12.5.
                for (int i = 0; i < 3; ++i)
                    words[i] = contact->firstPosition[i] - contact->secondPosition[i];
                float inverseSecond[9];
                transpose3(contact->secondRotation, inverseSecond);
                multiply3(contact->firstRotation, inverseSecond, &words[3]);
                std::memcpy(&words[12], contact->point, 3 * sizeof(float));
                std::memcpy(&words[15], contact->normal, 3 * sizeof(float));
                otherUser = userIdOfBody(contact->other);
                // Flags the touched object: while the flag is set, processCarState takes that
                // object's received pose as it is and does not place it by contact.
                for (const std::unique_ptr<tObjectRecord>& other : objects)
                    if (other->object && contact->other &&
                        other->object->getComponent(IObject::PHYSICS_COMPONENT_SLOT) == contact->other)
                        other->contactFlag = 1;
            }
            appendFloats(outgoing, words, 19);
            appendWord(outgoing, otherUser);
        }
        if (physics)
            physics->releaseContacts();
    }
}

void cCarRacingGameTransmitter::sendEnvironmentUpdates(float delta)
{
    IGameServer* net = server;
    if (!net)
        return;
    const uint8_t localUserId = net->getLocalUserId();
    const bool host = net->isServer();
    // A client sends the entries of its own user, the host those of all users. An entry goes out
    // when its bytes differ from those last sent or when its timer has run out, so unchanged
    // values are repeated too.
    for (tEntry& entry : entries) {
        if (!host && entry.userId != localUserId)
            continue;
        entry.resendTimer -= delta;
        const size_t size = static_cast<size_t>(entry.size);
        if (std::memcmp(entry.ptr, entry.lastSent.data(), size) == 0 && entry.resendTimer > 0.0f)
            continue;
        entry.resendTimer = RESEND_TIME;
        std::memcpy(entry.lastSent.data(), entry.ptr, size);
        std::vector<uint8_t> body;
        appendUpdate(body, static_cast<uint32_t>(entry.userId), entry.name, entry.ptr, entry.size, endMarkers);
        if (beginPackage(ENVIRONMENT_UPDATE, body.size()))
            outgoing.insert(outgoing.end(), body.begin(), body.end());
    }
}

// ---- receiving ------------------------------------------------------------------------------

void cCarRacingGameTransmitter::processReceivedPackages()
{
    while (server->hasPackage()) {
        const uint8_t sender = server->getPackageSender();
        const int size = server->getPackageSize();
        received.assign(static_cast<size_t>(std::max(size, 0)), 0);
        // Popping comes before the look at the tag, so a message meant for others leaves the queue
        // too and the loop can end.
        server->popPackage(received.data());
        cByteReader reader(received);
        uint32_t tag = 0;
        // The organizer's messages share the queue: they carry another tag.
        if (!reader.readUInt32LE(tag) || tag != MESSAGE_TAG)
            continue;
        processPayload(reader, sender);
    }
}

void cCarRacingGameTransmitter::processPayload(cByteReader& reader, uint8_t sender)
{
    uint64_t n = 0;
    // More than two bytes left means that take(3) succeeds; one or two stray bytes at the end are
    // ignored.
    while (reader.remaining() > 2) {
        const uint8_t* header = reader.take(3);
        if (header[0] != HEADER_A || header[2] != HEADER_B) {
            if (refusals.due("header", sender, n))
                LOG_WRN(BASE, "Package header is not 0xAD type 0xDA: the rest of the payload is dropped%s.",
                        cRepeatReport::times(n).c_str());
            // With no length in the header, the start of the next package cannot be found after a
            // bad one, so the rest has to go.
            return;
        }
        switch (header[1]) {
        case SYNC_REQUEST:
            controlSync = true;
            break;
        case CONTROL_SYNC:
            if (reader.remaining() < NAME_FIELD + 1) {
                if (refusals.due("control sync", sender, n))
                    LOG_WRN(BASE, "Control sync cut short: the rest of the payload is dropped%s.",
                            cRepeatReport::times(n).c_str());
                return;
            }
            processRemoteControlSync(reader, sender);
            break;
        case CAR_STATE:
            if (!processCarState(reader, sender))
                return;
            break;
        case ENVIRONMENT_UPDATE:
            if (!processEnvironmentUpdate(reader, sender))
                return;
            break;
        default:
            if (refusals.due("type", sender, n))
                LOG_WRN(BASE, "Unknown package type 0x%02X: the rest of the payload is dropped%s.", header[1],
                        cRepeatReport::times(n).c_str());
            return;
        }
    }
}

void cCarRacingGameTransmitter::processRemoteControlSync(cByteReader& reader, uint8_t sender)
{
    uint64_t n = 0;
    const uint8_t* field = reader.take(NAME_FIELD + 1);
    const std::string name(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), NAME_FIELD));
    const uint8_t userId = field[NAME_FIELD];
    // Set before the checks below: the arrival of any control sync ends the requests in resolve,
    // even one about the local user.
    synchronised = true;
    if (userId == server->getLocalUserId())
        return;
    const size_t at = name.find("): ");
    if (at == std::string::npos) {
        if (refusals.due("player name in " + name, sender, n))
            LOG_WRN(BASE, "Control sync of <%s> names no player: skipped%s.", escapedText(name).c_str(),
                    cRepeatReport::times(n).c_str());
        return;
    }
    // From "CAR (LAN PLAYER): Red" this keeps "Red"; the first object whose name contains it is
    // taken.
    const std::string playerName = name.substr(at + 3);
    const size_t nObjectToSync = objects.size();
    size_t i = 0;
    while (i < nObjectToSync && objects[i]->name.find(playerName) == std::string::npos)
        ++i;
    if (i == nObjectToSync) {
        if (refusals.due("object of " + playerName, sender, n))
            LOG_WRN(BASE, "Control sync for <%s>: no such car here, skipped%s.", escapedText(playerName).c_str(),
                    cRepeatReport::times(n).c_str());
        return;
    }
    tObjectRecord& record = *objects[i];
    // A car that already has a mode is left alone, so repeated syncs do not take further
    // prediction slots for it.
    if (record.mode == MODE_UNASSIGNED) {
        record.mode = MODE_REMOTE;
        record.predictionIndex = prediction ? prediction->addCar(record.object) : NO_USER_ID;
    }
}

// Several objects can carry one user id: the one simulated here is preferred, then the first with
// that id; NULL if there is none.
cCarRacingGameTransmitter::tObjectRecord* cCarRacingGameTransmitter::findLocalCar(uint8_t localUserId)
{
    tObjectRecord* any = nullptr;
    for (const std::unique_ptr<tObjectRecord>& record : objects)
        if (record->userId == localUserId) {
            if (record->mode == MODE_LOCAL)
                return record.get();
            if (!any)
                any = record.get();
        }
    return any;
}

bool cCarRacingGameTransmitter::processCarState(cByteReader& reader, uint8_t sender)
{
    uint64_t n = 0;
    const uint8_t* blockBytes = reader.take(CAR_BLOCK_SIZE);
    if (!blockBytes) {
        if (refusals.due("car state", sender, n))
            LOG_WRN(BASE, "Car state cut short: the rest of the payload is dropped%s.", cRepeatReport::times(n).c_str());
        return false;
    }
    tCarBlock block = parseBlock(blockBytes);
    if (reader.remaining() < block.contactCount * CONTACT_SIZE) {
        if (refusals.due("contacts", sender, n))
            LOG_WRN(BASE, "Car state of user %u announces %u contacts, more than the payload holds: dropped%s.",
                    block.userId, block.contactCount, cRepeatReport::times(n).c_str());
        return false;
    }
    const int kept = std::min<int>(block.contactCount, MAX_KEPT_CONTACTS);
    tContact contacts[MAX_KEPT_CONTACTS];
    for (int c = 0; c < kept; ++c) {
        const uint8_t* at = reader.take(CONTACT_SIZE);
        readFloats(at, contacts[c].words, 20);
        contacts[c].otherUserId = at[76];
    }
    // Contacts beyond the kept ones are stepped over, so that the next header is read from the
    // right place.
    reader.skip((block.contactCount - kept) * CONTACT_SIZE);
    // A client skips this check because it gets other users' states by way of the host. The answer
    // is true, as the package has been read whole and the next one can follow.
    if (server->isServer() && (sender == NO_USER_ID || block.userId != sender)) {
        if (refusals.due("car of " + std::to_string(block.userId), sender, n))
            LOG_WRN(BASE, "Car state of user %u came from user %d: only its owner sends it, dropped%s.", block.userId,
                    static_cast<int>(sender), cRepeatReport::times(n).c_str());
        return true;
    }

    const uint8_t localUserId = server->getLocalUserId();
    for (const std::unique_ptr<tObjectRecord>& record : objects) {
        // Drops repeated and late states. A user's own state coming back from the host is dropped
        // too, because the local record already has that number or a higher one.
        if (record->userId != block.userId || record->sequence >= block.sequence)
            continue;
        record->sequence = block.sequence;
        for (int c = 0; c < kept; ++c) {
            if (contacts[c].otherUserId != localUserId || record->contactFlag != 0)
                continue;
            // Placed against this machine's own car, which the contact was measured from.
            tObjectRecord* own = findLocalCar(localUserId);
            if (!own)
                continue;
            // The block itself is changed, so the prediction gets this pose and so does the
            // package that the host passes on.
            for (int i = 0; i < 3; ++i)
                block.position[i] = own->worldMatrix[12 + i] + contacts[c].words[i];
            float ownRows[9];
            rowsOf(own->worldMatrix, ownRows);
            // The sender multiplied by the inverse of its view of this car's rotation; multiplying
            // by the real one gives the sender's car the same attitude relative to it.
            multiply3(&contacts[c].words[3], ownRows, block.rotation);
        }
        if (record->predictionIndex != NO_USER_ID && prediction)
            prediction->updateCar(block.rotation, record->predictionIndex, block.linearVelocity,
                                  block.angularVelocity, block.position, block.wheelA, block.wheelB);
        ICarPhysicsComponent* physics = carPhysicsOf(record->object);
        // Contact placement becomes possible again once the object's own physics reports no
        // contacts.
        if (physics && physics->getNumContacts() == 0)
            record->contactFlag = 0;
    }

    // The host passes every state on, with the contacts kept.
    if (localUserId == 0) {
        // The count must match the contacts appended below, or receivers would take contact bytes
        // for the next header.
        block.contactCount = static_cast<uint8_t>(kept);
        if (beginPackage(CAR_STATE, CAR_BLOCK_SIZE + kept * CONTACT_SIZE)) {
            appendBlock(outgoing, block);
            for (int c = 0; c < kept; ++c) {
                appendFloats(outgoing, contacts[c].words, 19);
                appendWord(outgoing, contacts[c].otherUserId);
            }
        }
    }
    return true;
}

// False when the update cannot be read, which ends the payload. An update that the host refuses
// because its sender does not own the value gives true, since its bytes are used up.
bool cCarRacingGameTransmitter::processEnvironmentUpdate(cByteReader& reader, uint8_t sender)
{
    tUpdate update;
    if (!readUpdate(reader, endMarkers, update, sender, refusals))
        return false;
    if (server->isServer() && !senderOwns(entries, update, sender, refusals))
        return true;
    applyUpdate(entries, update, server->getLocalUserId(), sender, refusals);
    return true;
}

IBase* newCarRacingGameTransmitter()
{
    return new (std::nothrow) cCarRacingGameTransmitter();
}
