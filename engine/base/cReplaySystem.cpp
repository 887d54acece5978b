#include "engine/base/cReplaySystem.h"

#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IReplayScriptEnvironment.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cReplayTransform.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// Frames keep the recorded values as the machine holds them, and the file is little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint32_t MATRIX_BYTES = 16 * sizeof(float);
static_assert(MATRIX_BYTES + 3 * sizeof(float) == cReplaySystem::TRANSFORM_ENTRY_SIZE);
// Every frame starts with its time step.
constexpr uint32_t FRAME_TIME_BYTES = sizeof(float);
// An array entry starts with its element count.
constexpr uint32_t ARRAY_COUNT_BYTES = sizeof(uint32_t);
// The frame after the last one lasts this long.
constexpr float LAST_FRAME_SECONDS = 0.1f;

// Frame data is packed: nothing in it is aligned.
template <class T>
T loadPacked(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

template <class T>
void storePacked(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof(value));
}

void stepReplaySystem()
{
    if (auto* system = gKernel ? gKernel->getInstance<cReplaySystem>(ClassID::REPLAY_SYSTEM) : nullptr)
        system->step();
}

IReplayScriptEnvironment* getReplayEnvironment(IScriptEnvironment* environment)
{
    return dynamic_cast<IReplayScriptEnvironment*>(environment);
}

// "x.dat" continues in "x_part2.dat", "x_part2.dat" in "x_part3.dat".
std::string nextPartFileName(const std::string& name)
{
    char text[1024];
    const size_t part = name.rfind("_part");
    if (part != std::string::npos) {
        unsigned number = 1;
        const int read = std::sscanf(name.c_str() + part, "_part%u", &number);
        if (!KV_ASSERT(BASE, read != 0))
            number = 1;
        std::snprintf(text, sizeof(text), "%s_part%d.dat", name.substr(0, part).c_str(), static_cast<int>(number + 1));
    } else {
        std::snprintf(text, sizeof(text), "%s_part2.dat", name.substr(0, name.find(".dat")).c_str());
    }
    return text;
}

} // namespace

cReplaySystem::cReplaySystem(size_t maxBufferSize) : maxBufferSize(maxBufferSize)
{
    classId = ClassID::REPLAY_SYSTEM;
}

cReplaySystem::~cReplaySystem()
{
    // Nothing may keep writing into, or reading from, the frame buffer once it is gone. When
    // idle, stop has let go already, and the objects may be gone by now.
    if (state != STATE_IDLE)
        detach();
    entries.clear();
    if (gReplaySystemStep == stepReplaySystem && gKernel && gKernel->instance(ClassID::REPLAY_SYSTEM) == this)
        gReplaySystemStep = nullptr;
}

void cReplaySystem::detach()
{
    if ((state == STATE_PLAY || state == STATE_PAUSE_PLAY) && getPhysics())
        getPhysics()->setReplay(false);
    for (tEntry& entry : entries)
        entry.live = false;
    removeTransformTargets();
    setOverrides(false);
}

// ---- registration -------------------------------------------------------------------------

int32_t cReplaySystem::findEntry(const char* name) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool cReplaySystem::beginRegistration(const char* name, uint32_t size)
{
    if (!KV_ASSERT(BASE, name != NULL) || !KV_ASSERT(BASE, size != 0))
        return false;
    if (state != STATE_IDLE) {
        LOG_WRN(BASE, "Could not register entry while not in idle state!");
        return false;
    }
    if (findEntry(name) >= 0) {
        LOG_WRN(BASE, "There is already an entry with name <%s>!", name);
        return false;
    }
    return true;
}

void cReplaySystem::registerTransform(const char* name, cTransform* transform)
{
    if (!KV_ASSERT(BASE, transform != NULL) || !beginRegistration(name, TRANSFORM_ENTRY_SIZE))
        return;
    tEntry entry;
    entry.size = TRANSFORM_ENTRY_SIZE;
    entry.name = name;
    entry.kind = ENTRY_TRANSFORM;
    entry.transform = transform;
    entries.push_back(std::move(entry));
}

void cReplaySystem::registerRenderComponent(const char* name, IRenderComponent* renderComponent)
{
    if (!KV_ASSERT(BASE, renderComponent != NULL) || !beginRegistration(name, 1))
        return;
    tEntry entry;
    entry.size = 1;
    entry.name = name;
    entry.kind = ENTRY_RENDER_COMPONENT;
    entry.renderComponent = renderComponent;
    entries.push_back(std::move(entry));
}

void cReplaySystem::registerScriptEnvironment(const char* name, IScriptEnvironment* environment, const char* identifier)
{
    if (!KV_ASSERT(BASE, environment != NULL) || !KV_ASSERT(BASE, identifier != NULL))
        return;
    tEntry entry;
    tEntry* entryData = &entry;
    uint64_t size = 0;
    if (environment->getParameterType(identifier) == IScriptEnvironment::PARAMETER_TYPE_ARRAY) {
        entryData->kind = ENTRY_SCRIPT_ARRAY;
        tScriptArray array{};
        const void* value = environment->getParameter(identifier);
        if (value && environment->getParameterSize(identifier) >= sizeof(tScriptArray))
            std::memcpy(&array, value, sizeof(array));
        entryData->elemSize = array.elemSize;
        size = ARRAY_COUNT_BYTES + static_cast<uint64_t>(array.nAllocatedElem) * array.elemSize;
    } else {
        entryData->kind = ENTRY_SCRIPT_PARAMETER;
        size = environment->getParameterSize(identifier);
    }
    // A frame must stay addressable with 32-bit sizes.
    if (!KV_ASSERT(BASE, size < UINT32_MAX) || !beginRegistration(name, static_cast<uint32_t>(size)))
        return;
    entryData->size = static_cast<uint32_t>(size);
    entryData->name = name;
    entryData->environment = environment;
    entryData->identifier = identifier;
    entryData->paramPtr = static_cast<uint8_t*>(environment->getParameter(identifier));
    if (!KV_ASSERT(BASE, entryData->paramPtr != NULL))
        return;
    entries.push_back(std::move(entry));
}

void cReplaySystem::unregisterEntry(const char* name)
{
    if (!KV_ASSERT(BASE, name != NULL))
        return;
    if (state != STATE_IDLE) {
        LOG_WRN(BASE, "Could not unregister entry while not in idle state!");
        return;
    }
    const int32_t i = findEntry(name);
    if (i >= 0)
        entries.erase(entries.begin() + i);
}

void cReplaySystem::unregisterAllEntries()
{
    if (state != STATE_IDLE) {
        LOG_WRN(BASE, "Could not unregister entry while not in idle state!");
        return;
    }
    entries.clear();
}

uint8_t* cReplaySystem::liveParameter(tEntry& entry)
{
    if (!entry.environment)
        return nullptr;
    auto* value = static_cast<uint8_t*>(entry.environment->getParameter(entry.identifier.c_str()));
    const uint32_t needed = entry.kind == ENTRY_SCRIPT_ARRAY ? sizeof(tScriptArray) : entry.size;
    if (!value || entry.environment->getParameterSize(entry.identifier.c_str()) < needed)
        return nullptr;
    entry.paramPtr = value;
    return value;
}

// ---- the file -----------------------------------------------------------------------------

void cReplaySystem::setFileName(const char* name)
{
    if (!KV_ASSERT(BASE, name != NULL))
        return;
    // The replay in use would go from under the frames being shown or written.
    if (state != STATE_IDLE) {
        LOG_WRN(BASE, "Could not set file name while not in idle state!");
        return;
    }
    fileName = name;
    loadReplayFile();
}

void cReplaySystem::loadReplayFile()
{
    replayFileData = std::make_unique<tReplayFileData>();
    // The times of another replay would index past this one's frames.
    frameStartTimes.clear();
    frameIndex = 0;
    IFileManager* manager = getFileManager();
    cBinaryFile* file = manager ? manager->openBinaryFile(fileName.c_str(), IFile::READ) : nullptr;
    if (!file)
        return;
    std::string reason;
    if (!tReplayFileData::read(file, maxBufferSize, *replayFileData, headerData, reason))
        LOG_ERR(BASE, "Replay file <%s> is damaged (%s): it is not used!", fileName.c_str(), reason.c_str());
    manager->closeFile(file);
}

void cReplaySystem::saveReplayFile()
{
    if (!KV_ASSERT(BASE, replayFileData != NULL))
        return;
    IFileManager* manager = getFileManager();
    // Written beside the replay and moved over it only when whole: a save that fails (a full
    // disk, a file-size limit) keeps the replay that was there.
    const std::string saving = fileName + ".saving";
    errno = 0;
    cBinaryFile* file = manager ? manager->openBinaryFile(saving.c_str(), IFile::WRITE) : nullptr;
    if (!file) {
        LOG_WRN(BASE, "Failed to save replay to <%s>! (%s)", fileName.c_str(), systemErrorText(errno));
        return;
    }
    const bool whole = tReplayFileData::write(file, *replayFileData, headerData);
    const int error = file->closeWritten();
    manager->closeFile(file);
    errno = 0;
    if (!whole || error || !manager->renameFile(saving.c_str(), fileName.c_str())) {
        const int cause = error ? error : (errno ? errno : EIO);
        LOG_WRN(BASE, "Failed to save replay to <%s>! (%s)", fileName.c_str(), systemErrorText(cause));
        manager->deleteFile(saving.c_str());
    }
}

void cReplaySystem::setHeaderData(const void* data, int32_t size)
{
    if (!data || size <= 0) {
        headerData.clear();
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    headerData.assign(bytes, bytes + size);
}

const void* cReplaySystem::getHeaderData(int32_t* size)
{
    if (size)
        *size = static_cast<int32_t>(headerData.size());
    return headerData.empty() ? nullptr : headerData.data();
}

// ---- frames -------------------------------------------------------------------------------

void cReplaySystem::setFramePointer(tEntry& entry, size_t offset)
{
    if (KV_ASSERT(BASE, offset + entry.size <= frameBuffer.size()))
        entry.frameData = frameBuffer.data() + offset;
}

void cReplaySystem::refreshFrameDataPointers()
{
    for (tEntry& entry : entries)
        entry.frameData = nullptr;
    for (const tEntry& entry : entries)
        if (replayFileData->findEntry(entry.name) < 0)
            LOG_WRN(BASE, "<%s> not found", entry.name.c_str());
    size_t offset = FRAME_TIME_BYTES;
    for (uint32_t i = 0; i < replayFileData->getNumEntries(); ++i) {
        const std::string& name = replayFileData->entryNames[i];
        const uint32_t size = replayFileData->entrySizes[i];
        auto match = std::find_if(entries.begin(), entries.end(),
                                  [&](const tEntry& entry) { return entry.name == name && entry.size == size; });
        if (match == entries.end())
            LOG_WRN(BASE, "<%s> not found", name.c_str());
        else
            setFramePointer(*match, offset);
        offset += size;
    }
}

void cReplaySystem::registerTransformTargets(tEntry& entry, uint32_t matrixType)
{
    if (entry.kind != ENTRY_TRANSFORM || !entry.frameData || entry.targetsRegistered)
        return;
    entry.targetsRegistered = true;
    entry.transform->registerUpdatePointer(entry.frameData, matrixType);
    entry.transform->registerUpdatePointer(entry.frameData + MATRIX_BYTES, cTransform::UPDATE_EULER_ANGLES);
}

void cReplaySystem::removeTransformTargets()
{
    for (tEntry& entry : entries) {
        if (!entry.targetsRegistered)
            continue;
        entry.targetsRegistered = false;
        entry.transform->unRegisterUpdatePointer(entry.frameData);
        entry.transform->unRegisterUpdatePointer(entry.frameData + MATRIX_BYTES);
    }
}

void cReplaySystem::setOverrides(bool on)
{
    for (tEntry& entry : entries) {
        if (!entry.frameData)
            continue;
        const bool override = on && !entry.live;
        switch (entry.kind) {
        case ENTRY_TRANSFORM:
            // A plain transform is still played back, but nothing keeps game code off it.
            if (auto* replayTransform = dynamic_cast<cReplayTransform*>(entry.transform))
                replayTransform->setReplay(override);
            break;
        case ENTRY_RENDER_COMPONENT:
            entry.renderComponent->setFrozen(override);
            break;
        case ENTRY_SCRIPT_PARAMETER:
            if (IReplayScriptEnvironment* environment = getReplayEnvironment(entry.environment))
                environment->setParameterOverride(entry.identifier.c_str(), override ? entry.frameData : nullptr);
            break;
        case ENTRY_SCRIPT_ARRAY:
            // A recorded array stays live like every other recorded entry: overriding it would
            // feed the frame back into the values being recorded.
            if (IReplayScriptEnvironment* environment = getReplayEnvironment(entry.environment))
                environment->setArrayParameterOverride(
                    entry.identifier.c_str(), override ? entry.frameData + ARRAY_COUNT_BYTES : nullptr,
                    override ? reinterpret_cast<uint32_t*>(entry.frameData) : nullptr);
            break;
        }
    }
}

void cReplaySystem::buildFrameStartTimes()
{
    const uint32_t nFrames = replayFileData->nFrames;
    const uint8_t* block = replayFileData->frameData.get();
    frameStartTimes.assign(nFrames + 1, 0.0f);
    frameStartTimes[0] = loadPacked<float>(block);
    for (uint32_t k = 1; k < nFrames; ++k)
        frameStartTimes[k] = frameStartTimes[k - 1] + loadPacked<float>(block + getFrameOffset(k));
    frameStartTimes[nFrames] = frameStartTimes[nFrames - 1] + LAST_FRAME_SECONDS;
}

void cReplaySystem::copyFrameToBuffer(uint32_t index)
{
    const size_t readPosInBuffer = getFrameOffset(index);
    if (!KV_ASSERT(BASE, readPosInBuffer + sizeOfFrameData <= replayFileData->bufferSize))
        return;
    readPosition = readPosInBuffer;
    std::memcpy(frameBuffer.data(), replayFileData->frameData.get() + readPosInBuffer, sizeOfFrameData);
    // An element count is taken from the file as it is: no count may claim more elements than
    // its entry holds.
    for (const tEntry& entry : entries) {
        if (entry.kind != ENTRY_SCRIPT_ARRAY || !entry.frameData || entry.elemSize == 0)
            continue;
        const uint32_t capacity = (entry.size - ARRAY_COUNT_BYTES) / entry.elemSize;
        if (loadPacked<uint32_t>(entry.frameData) > capacity)
            storePacked<uint32_t>(entry.frameData, capacity);
    }
}

void cReplaySystem::copyLiveDataToFrame(bool recordedOnly)
{
    for (tEntry& entry : entries) {
        if (!entry.frameData || (recordedOnly && !entry.recorded))
            continue;
        switch (entry.kind) {
        case ENTRY_TRANSFORM:
            // The transform has written its data already.
            break;
        case ENTRY_RENDER_COMPONENT:
            entry.frameData[0] = entry.renderComponent->isHidden() ? 1 : 0;
            break;
        case ENTRY_SCRIPT_PARAMETER:
            if (const uint8_t* value = liveParameter(entry))
                std::memcpy(entry.frameData, value, entry.size);
            break;
        case ENTRY_SCRIPT_ARRAY: {
            const uint8_t* value = liveParameter(entry);
            if (!value)
                break;
            tScriptArray array;
            std::memcpy(&array, value, sizeof(array));
            // The entry holds the elements the array had room for when it was registered.
            const uint32_t room = entry.size - ARRAY_COUNT_BYTES;
            const uint32_t count = entry.elemSize ? std::min(array.nElem, room / entry.elemSize) : array.nElem;
            const size_t bytes = array.data ? static_cast<size_t>(std::min<uint64_t>(
                                                  room, static_cast<uint64_t>(array.nAllocatedElem) * array.elemSize))
                                            : 0;
            storePacked<uint32_t>(entry.frameData, count);
            if (bytes > 0)
                std::memcpy(entry.frameData + ARRAY_COUNT_BYTES, array.data, bytes);
            std::memset(entry.frameData + ARRAY_COUNT_BYTES + bytes, 0, room - bytes);
            break;
        }
        }
    }
}

void cReplaySystem::applyFrameToObjects(bool notRecordedOnly)
{
    for (tEntry& entry : entries) {
        if (!entry.frameData || (notRecordedOnly && entry.recorded))
            continue;
        if (entry.kind == ENTRY_TRANSFORM) {
            float m[16];
            std::memcpy(m, entry.frameData, sizeof(m));
            const glm::vec4 rows[3] = {glm::vec4(m[0], m[1], m[2], 0.0f), glm::vec4(m[4], m[5], m[6], 0.0f),
                                       glm::vec4(m[8], m[9], m[10], 0.0f)};
            entry.transform->setRotationMatrix(rows);
            entry.transform->setPosition(glm::vec4(m[12], m[13], m[14], m[15]));
        } else if (entry.kind == ENTRY_RENDER_COMPONENT) {
            entry.renderComponent->setHidden(entry.frameData[0] != 0);
        }
    }
}

void cReplaySystem::copyFrameToLiveParameters()
{
    for (tEntry& entry : entries) {
        if (!entry.frameData || !entry.recorded)
            continue;
        if (entry.kind == ENTRY_SCRIPT_PARAMETER) {
            if (uint8_t* value = liveParameter(entry))
                std::memcpy(value, entry.frameData, entry.size);
        } else if (entry.kind == ENTRY_SCRIPT_ARRAY) {
            uint8_t* value = liveParameter(entry);
            if (!value)
                continue;
            tScriptArray array;
            std::memcpy(&array, value, sizeof(array));
            array.nElem = std::min(loadPacked<uint32_t>(entry.frameData), array.nAllocatedElem);
            std::memcpy(value + offsetof(tScriptArray, nElem), &array.nElem, sizeof(array.nElem));
            const size_t bytes = static_cast<size_t>(std::min<uint64_t>(
                entry.size - ARRAY_COUNT_BYTES, static_cast<uint64_t>(array.nAllocatedElem) * array.elemSize));
            if (array.data && bytes > 0)
                std::memcpy(array.data, entry.frameData + ARRAY_COUNT_BYTES, bytes);
        }
    }
}

void cReplaySystem::showFrame()
{
    if (frameIndex >= frameStartTimes.size())
        return;
    copyFrameToBuffer(frameIndex);
    playClock = frameStartTimes[frameIndex];
    for (tEntry& entry : entries)
        entry.live = false;
    setOverrides(false);
    applyFrameToObjects(false);
    copyFrameToLiveParameters();
    for (tEntry& entry : entries)
        if (entry.recorded)
            entry.live = true;
    setOverrides(true);
    notifyTimeListeners(frameStartTimes[frameIndex]);
}

void cReplaySystem::notifyTimeListeners(float seconds)
{
    // A listener may leave the list while it is told.
    const std::vector<IReplayTimeListener*> listeners = timeListeners;
    for (IReplayTimeListener* listener : listeners)
        listener->setTime(seconds);
}

float cReplaySystem::getDeltaSeconds()
{
    auto* timer = gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr;
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

// ---- the frame step -----------------------------------------------------------------------

void cReplaySystem::step()
{
    frameHeld = false;
    switch (state) {
    case STATE_RECORD:
        recordStep();
        break;
    case STATE_RECORD_REPLAY:
        extendStep();
        break;
    case STATE_PLAY:
    case STATE_PLAY_RECORD_REPLAY:
        playStep();
        break;
    case STATE_PAUSE_PLAY:
        frameHeld = true;
        break;
    default:
        break;
    }
    if (frameIndex < frameStartTimes.size())
        notifyTimeListeners(frameStartTimes[frameIndex]);
}

void cReplaySystem::recordStep()
{
    copyLiveDataToFrame(false);
    storePacked<float>(frameBuffer.data(), previousStepTime);
    writePosition += sizeOfFrameData;
    // A next part that exists already may be full too: recording moves on until one has room.
    while (writePosition > replayFileData->bufferSize)
        if (!handleBufferFull())
            return;
    std::memcpy(replayFileData->frameData.get() + writePosition - sizeOfFrameData, frameBuffer.data(), sizeOfFrameData);
    ++frameIndex;
    previousStepTime = getDeltaSeconds();
}

bool cReplaySystem::handleBufferFull()
{
    writePosition -= sizeOfFrameData;
    const std::vector<uint8_t> frameInProgress = frameBuffer;
    const std::string nextFileName = nextPartFileName(fileName);
    stop();
    setFileName(nextFileName.c_str());
    recordNew();
    if (state != STATE_RECORD || frameBuffer.size() != frameInProgress.size()) {
        LOG_WRN(BASE, "Could not continue the recording in <%s>!", nextFileName.c_str());
        return false;
    }
    // Same size, so the transforms' targets stay where they are.
    std::copy(frameInProgress.begin(), frameInProgress.end(), frameBuffer.begin());
    writePosition += sizeOfFrameData;
    return true;
}

void cReplaySystem::extendStep()
{
    const uint32_t nFrames = replayFileData->nFrames;
    playClock += getDeltaSeconds();
    if (playClock >= frameStartTimes[frameIndex + 1]) {
        playClock = frameStartTimes[frameIndex + 1];
        copyLiveDataToFrame(true);
        // The block has room for every frame of the extended replay.
        writePosition += sizeOfFrameData;
        if (KV_ASSERT(BASE, writePosition <= replayFileData->bufferSize))
            std::memcpy(replayFileData->frameData.get() + writePosition - sizeOfFrameData, frameBuffer.data(),
                        sizeOfFrameData);
        ++frameIndex;
        if (frameIndex >= nFrames) {
            stop();
            return;
        }
        copyFrameToBuffer(frameIndex);
        for (tEntry& entry : entries)
            if (entry.recorded && entry.targetsRegistered)
                entry.transform->update();
    }
    setOverrides(false);
    applyFrameToObjects(true);
    setOverrides(true);
}

void cReplaySystem::playStep()
{
    const uint32_t nFrames = replayFileData->nFrames;
    playClock += getDeltaSeconds();
    if (playClock >= frameStartTimes[frameIndex + 1]) {
        while (frameIndex < nFrames && playClock >= frameStartTimes[frameIndex + 1])
            ++frameIndex;
        if (frameIndex >= nFrames) {
            frameIndex = nFrames - 1;
            stop();
            return;
        }
        copyFrameToBuffer(frameIndex);
    } else {
        frameHeld = true;
    }
    setOverrides(false);
    applyFrameToObjects(false);
    setOverrides(true);
    copyFrameToLiveParameters();
}

// ---- states -------------------------------------------------------------------------------

void cReplaySystem::recordNew()
{
    if (!replayFileData)
        return;
    previousStepTime = 0.0f;
    if (state == STATE_PAUSE_RECORD) {
        state = STATE_RECORD;
        LOG_DBG(BASE, 0, "ReplaySystem - REC");
        return;
    }
    if (state != STATE_IDLE)
        return;

    tReplayFileData& replay = *replayFileData;
    const bool takesEntries = replay.getNumEntries() == 0;
    if (!takesEntries) {
        bool same = replay.getNumEntries() == entries.size();
        for (size_t i = 0; same && i < entries.size(); ++i)
            same = replay.entryNames[i] == entries[i].name && replay.entrySizes[i] == entries[i].size;
        if (!same) {
            LOG_DBG(BASE, 0, "ReplaySystem - recordNew() failed! Entries are not the same as in the previous record!");
            return;
        }
    }
    uint64_t frameSize = FRAME_TIME_BYTES;
    for (const tEntry& entry : entries)
        frameSize += entry.size;
    // A frame must fit into a part file's block, or every step would split again.
    if (frameSize > (takesEntries ? maxBufferSize : replay.bufferSize)) {
        LOG_WRN(BASE, "ReplaySystem - recordNew() failed! A frame of %llu bytes does not fit into the replay buffer!",
                static_cast<unsigned long long>(frameSize));
        return;
    }
    if (takesEntries) {
        // A replay without entries keeps no frames worth appending to: the new block replaces them.
        if (!replay.allocate(maxBufferSize)) {
            LOG_ERR(BASE, "ReplaySystem - recordNew() failed! No memory for the replay buffer!");
            return;
        }
        replay.nFrames = 0;
        replay.entryNames.clear();
        replay.entrySizes.clear();
        for (const tEntry& entry : entries) {
            replay.entryNames.push_back(entry.name);
            replay.entrySizes.push_back(entry.size);
        }
    }

    sizeOfFrameData = static_cast<uint32_t>(frameSize);
    frameBuffer.assign(sizeOfFrameData, 0);
    refreshFrameDataPointers();
    for (tEntry& entry : entries)
        registerTransformTargets(entry, cTransform::UPDATE_LOCAL_MATRIX);
    // Listeners follow a replay's time; a recording has none.
    frameStartTimes.clear();
    writePosition = replay.dataSize;
    frameIndex = replay.nFrames;
    state = STATE_RECORD;
    LOG_DBG(BASE, 0, "ReplaySystem - REC");
}

void cReplaySystem::recordReplay()
{
    if (!replayFileData || replayFileData->getNumEntries() == 0 || replayFileData->nFrames == 0)
        return;
    if (state == STATE_PAUSE_RECORD_REPLAY) {
        for (tEntry& entry : entries)
            if (entry.recorded)
                entry.live = true;
        writePosition = readPosition;
        state = STATE_RECORD_REPLAY;
        LOG_DBG(BASE, 0, "ReplaySystem - REC_REPLAY");
        return;
    }
    if (state != STATE_IDLE)
        return;

    tReplayFileData& replay = *replayFileData;
    std::vector<size_t> newEntries;
    uint64_t newBytes = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t found = replay.findEntry(entries[i].name);
        if (found < 0) {
            newEntries.push_back(i);
            newBytes += entries[i].size;
        } else if (replay.entrySizes[found] != entries[i].size) {
            LOG_DBG(BASE, 0, "ReplaySystem - recordReplay() failed! Entry <%s> has different size as in the previous record!",
                    entries[i].name.c_str());
            return;
        }
    }
    if (newBytes == 0) {
        LOG_DBG(BASE, 0, "ReplaySystem - recordReplay() failed! There is no new entry registered!");
        return;
    }
    const uint32_t nFrames = replay.nFrames;
    const size_t oldFrameSize = replay.dataSize / nFrames;
    const uint64_t newFrameSize = oldFrameSize + newBytes;
    const uint64_t newDataSize = newFrameSize * nFrames;
    // The file keeps the data size in 32 bits.
    if (newDataSize > UINT32_MAX || !replay.grow(static_cast<size_t>(newDataSize))) {
        LOG_ERR(BASE, "ReplaySystem - recordReplay() failed! No room for %llu bytes of frames!",
                static_cast<unsigned long long>(newDataSize));
        return;
    }

    // Entries recorded over an earlier replay are part of this one now: they play.
    for (tEntry& entry : entries)
        entry.live = entry.recorded = false;
    sizeOfFrameData = static_cast<uint32_t>(newFrameSize);
    frameBuffer.assign(sizeOfFrameData, 0);
    refreshFrameDataPointers();
    size_t posInFrameData = oldFrameSize;
    for (size_t i : newEntries) {
        tEntry& entry = entries[i];
        setFramePointer(entry, posInFrameData);
        posInFrameData += entry.size;
        KV_ASSERT(BASE, posInFrameData <= sizeOfFrameData);
    }
    KV_ASSERT(BASE, posInFrameData == sizeOfFrameData);
    for (size_t i : newEntries) {
        tEntry& entry = entries[i];
        registerTransformTargets(entry, cTransform::UPDATE_WORLD_MATRIX);
        entry.live = entry.recorded = true;
        replay.entryNames.push_back(entry.name);
        replay.entrySizes.push_back(entry.size);
    }

    // Every frame moves to the new stride, last first, and its new tail starts zero.
    uint8_t* block = replay.frameData.get();
    for (uint32_t k = nFrames; k-- > 0;) {
        std::memmove(block + k * newFrameSize, block + k * oldFrameSize, oldFrameSize);
        std::memset(block + k * newFrameSize + oldFrameSize, 0, static_cast<size_t>(newBytes));
    }
    replay.dataSize = static_cast<size_t>(newDataSize);

    buildFrameStartTimes();
    copyFrameToBuffer(0);
    // The first frame gets the recorded transforms' data too, not the zeros of the new tail.
    for (tEntry& entry : entries)
        if (entry.recorded && entry.targetsRegistered)
            entry.transform->update();
    writePosition = 0;
    frameIndex = 0;
    playClock = 0.0f;
    state = STATE_RECORD_REPLAY;
    setOverrides(true);
    LOG_DBG(BASE, 0, "ReplaySystem - REC_REPLAY");
}

void cReplaySystem::play()
{
    if (!replayFileData || replayFileData->nFrames == 0)
        return;
    if (state == STATE_PAUSE_PLAY) {
        state = STATE_PLAY;
        LOG_DBG(BASE, 0, "ReplaySystem - PLAY");
        return;
    }
    if (state == STATE_PAUSE_RECORD_REPLAY) {
        for (tEntry& entry : entries)
            entry.live = false;
        state = STATE_PLAY_RECORD_REPLAY;
        LOG_DBG(BASE, 0, "ReplaySystem - PLAY");
        return;
    }
    if (state != STATE_IDLE)
        return;

    sizeOfFrameData = static_cast<uint32_t>(replayFileData->dataSize / replayFileData->nFrames);
    frameBuffer.assign(sizeOfFrameData, 0);
    refreshFrameDataPointers();
    buildFrameStartTimes();
    copyFrameToBuffer(0);
    writePosition = 0;
    frameIndex = 0;
    playClock = 0.0f;
    state = STATE_PLAY;
    setOverrides(true);
    LOG_DBG(BASE, 0, "ReplaySystem - PLAY");
    if (IPhysics* physics = getPhysics())
        physics->setReplay(true);
}

void cReplaySystem::pause()
{
    switch (state) {
    case STATE_PLAY:
        state = STATE_PAUSE_PLAY;
        break;
    case STATE_RECORD:
        state = STATE_PAUSE_RECORD;
        break;
    case STATE_RECORD_REPLAY:
    case STATE_PLAY_RECORD_REPLAY:
        state = STATE_PAUSE_RECORD_REPLAY;
        break;
    default:
        return;
    }
    LOG_DBG(BASE, 0, "ReplaySystem - PAUSE");
}

void cReplaySystem::stop()
{
    // Idle has nothing to stop; saving here would write an empty replay over a file that could
    // not be read.
    if (state == STATE_IDLE)
        return;
    if ((state == STATE_PLAY || state == STATE_PAUSE_PLAY) && getPhysics())
        getPhysics()->setReplay(false);
    for (tEntry& entry : entries)
        entry.live = false;
    removeTransformTargets();
    replayFileData->dataSize = std::max(replayFileData->dataSize, writePosition);
    replayFileData->nFrames = std::max(replayFileData->nFrames, frameIndex);
    setOverrides(false);
    saveReplayFile();
    state = STATE_IDLE;
    LOG_DBG(BASE, 0, "ReplaySystem - STOP");
}

void cReplaySystem::rewind()
{
    if (state != STATE_PAUSE_PLAY && state != STATE_PAUSE_RECORD_REPLAY)
        return;
    frameIndex = 0;
    showFrame();
    LOG_DBG(BASE, 0, "ReplaySystem - REWIND");
}

void cReplaySystem::stepForward(uint32_t n)
{
    if ((state != STATE_PAUSE_PLAY && state != STATE_PAUSE_RECORD_REPLAY) || n == 0)
        return;
    const uint64_t index = static_cast<uint64_t>(frameIndex) + n;
    frameIndex = static_cast<uint32_t>(std::min<uint64_t>(index, replayFileData->nFrames - 1));
    showFrame();
}

void cReplaySystem::stepBackward(uint32_t n)
{
    if ((state != STATE_PAUSE_PLAY && state != STATE_PAUSE_RECORD_REPLAY) || n == 0)
        return;
    frameIndex = n > frameIndex ? 0 : frameIndex - n;
    showFrame();
}

void cReplaySystem::seek(float time)
{
    notifyTimeListeners(time);
    if (!replayFileData || replayFileData->nFrames == 0 || frameStartTimes.size() != replayFileData->nFrames + 1)
        return;
    // Showing a frame turns the overrides on: that belongs to playback alone. While idle it
    // would freeze the objects, while recording it would write an old frame into the new ones.
    if (state != STATE_PLAY && state != STATE_PLAY_RECORD_REPLAY && state != STATE_PAUSE_PLAY &&
        state != STATE_PAUSE_RECORD_REPLAY)
        return;
    const bool paused = state == STATE_PAUSE_PLAY || state == STATE_PAUSE_RECORD_REPLAY;
    const uint32_t last = replayFileData->nFrames - 1;
    const std::vector<float>& times = frameStartTimes;
    if (time >= playClock) {
        if (time >= times[last]) {
            frameIndex = last;
        } else if (time > times[frameIndex]) {
            if (!paused)
                return;
            while (frameIndex < last && times[frameIndex] < time)
                ++frameIndex;
        }
    } else {
        if (time <= times[0]) {
            frameIndex = 0;
        } else if (time >= times[last]) {
            frameIndex = last;
        } else if (time < times[frameIndex]) {
            if (!paused)
                return;
            while (frameIndex > 0 && times[frameIndex] > time)
                --frameIndex;
        }
    }
    showFrame();
}

// ---- time ---------------------------------------------------------------------------------

float cReplaySystem::getTotalTime()
{
    if (!replayFileData)
        return 0.0f;
    const uint64_t stride = replayFileData->getEntriesFrameSize();
    const uint8_t* block = replayFileData->frameData.get();
    float total = 0.0f;
    for (uint64_t k = 0; block && k < replayFileData->nFrames && (k + 1) * stride <= replayFileData->dataSize; ++k)
        total += loadPacked<float>(block + k * stride);
    return total;
}

void cReplaySystem::addTimeListener(IReplayTimeListener* listener)
{
    if (!listener || std::find(timeListeners.begin(), timeListeners.end(), listener) != timeListeners.end())
        return;
    timeListeners.push_back(listener);
    if (frameIndex < frameStartTimes.size())
        listener->setTime(frameStartTimes[frameIndex]);
}

void cReplaySystem::removeTimeListener(IReplayTimeListener* listener)
{
    auto found = std::find(timeListeners.begin(), timeListeners.end(), listener);
    if (found == timeListeners.end())
        return;
    *found = timeListeners.back();
    timeListeners.pop_back();
}

IBase* newReplaySystem()
{
    auto* system = new (std::nothrow) cReplaySystem();
    if (system)
        gReplaySystemStep = stepReplaySystem;
    return system;
}
