/*
 * Makes levels from file names, either queued or at once. queueLevel creates the level immediately
 * but only records its file; resolve() then steps a small state machine that parses one file,
 * starts its level and waits until that level is no longer loading. The level list, the request
 * queue and the current level all point at the same objects, so forgetLevel has to clear all three
 * before a level is deleted.
 */
#include "engine/base/cLevelLoader.h"

#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/IXmlProcessor.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cstring>

namespace {

cLevel* newLevelObject()
{
    return gKernel ? dynamic_cast<cLevel*>(gKernel->get(ClassID::LEVEL)) : nullptr;
}

cDependencyGraph* levelLoaderGraph()
{
    return gKernel ? gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH) : nullptr;
}

} // namespace

// A processor comes back even when the file is missing or damaged, so a caller that cares must
// look at the root node itself. With a null file name the processor is returned unparsed.
IXmlProcessor* cLevelLoader::parseLevelFile(const char* fileName)
{
    auto* processor = gKernel ? dynamic_cast<IXmlProcessor*>(gKernel->get(ClassID::XML_PROCESSOR)) : nullptr;
    if (!processor || !fileName)
        return processor;
    processor->parseFromFile(fileName);
    // A file of other bytes, or cut before its level element, holds nothing a level can read.
    IXmlProcessor::IXmlNode* root = processor->getRootNode();
    if (!root || !root->getName() || std::strcmp(root->getName(), "level") != 0)
        LOG_WRN(BASE, "Level file <%s> holds no level: it is missing or damaged.", fileName);
    return processor;
}

cLevelLoader::cLevelLoader()
{
    classId = ClassID::LEVEL_LOADER;
}

// Levels from loadLevelNow are never put in the list, so they are left to whoever asked for them.
cLevelLoader::~cLevelLoader()
{
    // Each level takes itself out of the list as it goes.
    while (!levels.empty())
        removeLevel(levels.back());
}

bool cLevelLoader::resolve()
{
    auto* timer = gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr;
    if (timer)
        timeAccumulator += timer->getDeltaSeconds();
    // A pass with no elapsed time changes no state, and each pass that gets through makes at most
    // one step. With A and B queued on an idle loader, one pass starts A, a later one sees A
    // finished, the next starts B, and after B one more pass finds the queue empty and goes idle.
    if (timeAccumulator >= MIN_ACCUMULATED_TIME) {
        timeAccumulator = 0.0f;
        if (state == STATE_NEXT_REQUEST) {
            takeNextRequest();
        } else if (state == STATE_WAIT_FOR_LEVEL) {
            // The current level is null here when it was removed during its load; the queue then
            // simply moves on.
            if (!currentLevel || currentLevel->getLoadingState() != cLevel::STATE_LOADING) {
                currentLevel = nullptr;
                state = STATE_NEXT_REQUEST;
            }
        }
    }
    validate();
    return true;
}

void cLevelLoader::takeNextRequest()
{
    if (requests.empty()) {
        state = STATE_IDLE;
        return;
    }
    // The request is moved out first because erasing the front entry destroys it, while its file
    // name and level are still needed below.
    tRequest request = std::move(requests.front());
    requests.erase(requests.begin());
    currentLevel = request.level;
    state = STATE_WAIT_FOR_LEVEL;
    if (IXmlProcessor* document = parseLevelFile(request.fileName.c_str()))
        currentLevel->load(document);
}

cLevel* cLevelLoader::queueLevel(const char* fileName, cLevel::tLoadedCallback callback, void* userWord,
                                 const char* text)
{
    cLevel* level = newLevelObject();
    if (!KV_ASSERT(BASE, level != NULL))
        return nullptr;
    levels.push_back(level);
    // A null text is replaced because std::string cannot be built from a null pointer.
    requests.push_back({0, fileName ? fileName : "", text ? text : "", level});
    if (cDependencyGraph* graph = levelLoaderGraph())
        graph->queueLink(this, level, 1, 0);
    level->setLoadedCallback(callback, userWord);
    level->setLevelLoader(this);
    level->setFileName(fileName);
    // Only an idle loader needs waking. In the other two states the new request is reached once
    // those ahead of it are done.
    if (state == STATE_IDLE)
        state = STATE_NEXT_REQUEST;
    return level;
}

cLevel* cLevelLoader::loadLevelNow(const char* fileName, cLevel::tLoadedCallback callback, void* userWord)
{
    IXmlProcessor* document = parseLevelFile(fileName);
    if (!document)
        return nullptr;
    // No level exists yet on the failure paths, so the document is released here. Only a missing
    // root ends the call; a root with another name is logged by parseLevelFile and still goes to
    // the level.
    if (!document->getRootNode()) {
        releaseObject(document);
        return nullptr;
    }
    cLevel* level = newLevelObject();
    if (!KV_ASSERT(BASE, level != NULL)) {
        releaseObject(document);
        return nullptr;
    }
    level->setLoadedCallback(callback, userWord);
    level->setFileName(fileName);
    level->load(document);
    return level;
}

void cLevelLoader::removeLevel(cLevel* level)
{
    if (!level)
        return;
    // Forgetting comes before the release so that neither the queue nor the list is left with a
    // pointer to a deleted level.
    forgetLevel(level);
    level->clear();
    releaseObject(level);
}

void cLevelLoader::forgetLevel(cLevel* level)
{
    auto listed = std::find(levels.begin(), levels.end(), level);
    if (listed != levels.end()) {
        // The graph would otherwise go on resolving the deleted level through the loader's link.
        if (cDependencyGraph* graph = levelLoaderGraph())
            graph->removeLink(this, level);
        // The last entry moves into the gap.
        *listed = levels.back();
        // The list does not keep its order: taking A out of A, B, C leaves C, B. The request queue
        // below is closed up in order instead, since it decides which level starts next.
        levels.pop_back();
    }
    level->setLevelLoader(nullptr);
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [level](const tRequest& request) { return request.level == level; }),
                   requests.end());
    if (currentLevel == level)
        currentLevel = nullptr;
}

IBase* newLevelLoader()
{
    return new (std::nothrow) cLevelLoader();
}
