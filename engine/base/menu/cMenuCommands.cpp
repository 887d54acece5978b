// The menu's command language: block text and single calls, the seventeen commands the menu
// knows, and the hand-over of every other command to the item, page and menu scripts.

#include "engine/base/menu/cMenu.h"

#include "engine/base/ICursor.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterialManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/render/IRender.h"
#include "engine/script/cScriptComponent.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The commands whose first call hands the same name to the menu script through the scheduler,
// which keeps the text: these literals live as long as the program.
const char* const kDeferredCommands[] = {"initMenu", "killMenu", "initGame", "killGame"};

// Stands in for isspace, so the result does not depend on the locale, and a char with a negative
// value is simply not blank.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Searches a bounded range with memchr, because the text goes on behind end: strchr would run past
// the closing brace into the next block. Needs start <= end; an empty range answers null.
const char* findIn(const char* start, const char* end, char wanted)
{
    const void* found = std::memchr(start, wanted, static_cast<size_t>(end - start));
    return static_cast<const char*>(found);
}

// Length of the current frame, which the fade and wait commands add up. Without a timer it is
// 0.0f, so their timers stand still.
float frameSeconds()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

// The commands between the braces of a block; parsing stops at the first error, keeping what
// was read.
void parseCommands(const char* start, const char* end, cMenu::tCommandBlock& block)
{
    // Each round reads one "name(parameters);" and leaves p behind the semicolon. For " wait(2); "
    // it skips the blank, stores "wait" and "2", and the next round finds nothing but blanks and
    // returns.
    const char* p = start;
    for (;;) {
        while (p < end && isBlank(*p))
            ++p;
        if (p >= end)
            return;
        const char* open = findIn(p, end, '(');
        // A "(" with nothing before it would give an empty command name, so it ends the parsing
        // just like a missing "(".
        if (!open || open == p) {
            LOG_WRN(BASE, "Bad function name in script");
            return;
        }
        // The first ")" closes the call, so a parameter cannot contain one.
        const char* close = findIn(open + 1, end, ')');
        if (!close) {
            LOG_WRN(BASE, "Missing ')' after function parameters in script");
            return;
        }
        // The bound is tested first, so that close[1] is not read when ")" is the last character
        // of the block.
        if (close + 1 >= end || close[1] != ';') {
            LOG_WRN(BASE, "Missing ';' after ')' in script");
            return;
        }
        // commands and parameters grow together: index i in one belongs to index i in the other,
        // which runBlockCommands and stepSequence rely on.
        block.commands.emplace_back(p, open);
        block.parameters.emplace_back(open + 1, close);
        p = close + 2;
    }
}

// Every block of one keyword, the search going on behind each block read.
void parseBlocksOf(const char* text, const char* keyword, std::vector<cMenu::tCommandBlock>& blocks)
{
    const size_t keywordLength = std::strlen(keyword);
    const char* p = text;
    // strstr is case-sensitive, so the commands runSequence and runFunction inside a block are not
    // taken for the keywords "sequence" and "function".
    while (const char* found = std::strstr(p, keyword)) {
        const char* nameStart = found + keywordLength;
        // One separator character is stepped over before the search. The test of *nameStart keeps
        // nameStart + 1 from going past the terminator when the keyword ends the text.
        const char* parentheses = *nameStart ? std::strstr(nameStart + 1, "()") : nullptr;
        if (!parentheses || std::strncmp(nameStart, "()", 2) == 0) {
            // No "()" after the keyword, or no separator before it: the keyword is skipped.
            LOG_ERR(BASE, "Malformed %s block in script: no name followed by \"()\".", keyword);
            // Moving behind the keyword is what lets the loop advance; from the old position
            // strstr would find the same keyword again.
            p = nameStart;
            continue;
        }
        if (blocks.size() >= cMenu::MAX_COUNT) {
            LOG_ERR(BASE, "At most %zu %s blocks per script; the rest is ignored.", cMenu::MAX_COUNT, keyword);
            return;
        }
        cMenu::tCommandBlock block;
        // For "sequence intro() { wait(2); }" nameStart is at the blank, so the name becomes
        // "intro". Just one separator is dropped; further blanks would become part of the name.
        block.name.assign(nameStart + 1, parentheses);
        const char* after = parentheses + 2;
        const char* open = std::strchr(after, '{');
        // The first "}" after the "{" ends the block, so braces do not nest.
        const char* close = open ? std::strchr(open, '}') : nullptr;
        if (!open) {
            LOG_ASSERT_TEXT(BASE, "scriptStart != NULL && scriptStart[0] == '{'");
            p = after;
        } else if (!close) {
            LOG_ASSERT_TEXT(BASE, "scriptEnd != NULL && scriptEnd[0] == '}'");
            LOG_ERR(BASE, "Block %s has no end '}' in script; it gets no commands.", block.name.c_str());
            // The search resumes right behind the "()", as there is no block end to jump to. The
            // block is still stored below: its name can be found, and running it does nothing.
            p = after;
        } else {
            parseCommands(open + 1, close, block);
            p = close + 1;
        }
        blocks.push_back(std::move(block));
    }
}

// Answers true, after logging, when length exceeds maxLength. A length equal to the limit still
// passes.
bool tooLong(size_t length, size_t maxLength)
{
    if (length <= maxLength)
        return false;
    LOG_ERR(BASE, "Buffer too small!");
    LOG_ASSERT_TEXT(BASE, "FAILED");
    return true;
}

} // namespace

// ---- text forms ---------------------------------------------------------------------------

void cMenu::parseBlocks(const char* text, std::vector<tCommandBlock>& sequences, std::vector<tCommandBlock>& functions)
{
    // Null text leaves both lists as they are; otherwise the blocks found are appended to what the
    // lists already hold.
    if (!text)
        return;
    // The text is searched once per keyword, so sequences and functions may be mixed in it in
    // whatever order.
    parseBlocksOf(text, "sequence", sequences);
    parseBlocksOf(text, "function", functions);
}

// Splits "runSequence('intro')" into runSequence and 'intro', the quotes staying in the parameters
// for readName to strip. Text behind the first ")" is ignored, and on failure neither output is
// changed.
bool cMenu::splitCall(const char* text, std::string& name, std::string& parameters)
{
    const char* open = text ? std::strchr(text, '(') : nullptr;
    const char* close = text ? std::strchr(text, ')') : nullptr;
    if (!open || !close || close < open) {
        LOG_WRN(BASE, "Invalid function call: %s", text ? text : "");
        return false;
    }
    // The limit is one less than the buffer size, leaving room for a terminator. Both parts are
    // checked before either output is written.
    if (tooLong(static_cast<size_t>(open - text), CALL_BUFFER_SIZE - 1) ||
        tooLong(static_cast<size_t>(close - open - 1), CALL_BUFFER_SIZE - 1))
        return false;
    name.assign(text, open);
    parameters.assign(open + 1, close);
    return true;
}

// Reads a name that may be quoted or bare. Quoted text runs from the first quote to the last, so
// 'main' has its quotes at 0 and 5 and gives the four characters from 1 on. Null counts as empty
// and gives an empty name.
bool cMenu::readName(const char* parameters, size_t maxLength, std::string& name)
{
    if (!parameters)
        parameters = "";
    const char* first = std::strchr(parameters, '\'');
    const char* last = std::strrchr(parameters, '\'');
    // A single quote has no partner; the parameters are rejected and name stays as it was.
    if (first && first == last)
        return false;
    const char* start = first ? first + 1 : parameters;
    // A bare name is the whole text, including blanks at its ends.
    const size_t length = first ? static_cast<size_t>(last - start) : std::strlen(parameters);
    if (tooLong(length, maxLength))
        return false;
    name.assign(start, length);
    return true;
}

// ---- running commands ---------------------------------------------------------------------

int cMenu::runCommand(const char* name, const char* parameters)
{
    // With no item given, a command the menu does not know goes to the page script first.
    return runCommand(name, parameters, nullptr);
}

// Compares the name with the built-in commands first, so a script function of the same name is not
// reached from here. The item matters just for the final hand-over to the scripts.
int cMenu::runCommand(const char* name, const char* parameters, tItem* item)
{
    if (!name)
        return COMMAND_UNKNOWN;
    // The commands below pass the parameters straight to strchr, sscanf and strtoul, which must
    // not get null.
    if (!parameters)
        parameters = "";
    if (std::strcmp(name, "runSequence") == 0)
        return runSequenceCommand(parameters);
    if (std::strcmp(name, "runFunction") == 0)
        return runFunctionCommand(parameters);
    if (std::strcmp(name, "setPage") == 0)
        return setPageCommand(parameters);
    if (std::strcmp(name, "setActiveItem") == 0)
        return setActiveItemCommand(parameters);
    if (std::strcmp(name, "playSound") == 0)
        return playCommand(parameters, false);
    if (std::strcmp(name, "playMusic") == 0)
        return playCommand(parameters, true);
    if (std::strcmp(name, "fadeOut") == 0)
        return fadeCommand(parameters, true);
    if (std::strcmp(name, "fadeIn") == 0)
        return fadeCommand(parameters, false);
    if (std::strcmp(name, "exit") == 0) {
        if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
            scheduler->quit();
        return COMMAND_DONE;
    }
    if (std::strcmp(name, "wait") == 0)
        return waitCommand(parameters);
    if (std::strcmp(name, "waitFrame") == 0)
        return waitFrameCommand(parameters);
    // The literal from the table is passed on instead of name, which may point into a short-lived
    // string such as the one in runItemEvent.
    for (const char* deferred : kDeferredCommands)
        if (std::strcmp(name, deferred) == 0)
            return deferredCommand(deferred);
    if (std::strcmp(name, "loadImage") == 0)
        return loadImageCommand(parameters);
    if (std::strcmp(name, "deleteImage") == 0)
        return deleteImageCommand();
    return passToScripts(name, parameters, item);
}

// Asks the scripts from the narrowest to the widest: item, active page, menu. A nonzero result,
// negative ones included, ends the search; zero lets the next script try. The menu script comes
// last, so its result is returned even when it is zero.
int cMenu::passToScripts(const char* name, const char* parameters, tItem* item)
{
    IScriptSystem* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (!system)
        return COMMAND_UNKNOWN;
    if (item && item->script)
        if (const int result = system->callFunction(item->script, name, parameters))
            return result;
    if (activePage && activePage->script)
        if (const int result = system->callFunction(activePage->script, name, parameters))
            return result;
    return menuScript ? system->callFunction(menuScript, name, parameters) : COMMAND_UNKNOWN;
}

// Runs the whole block within one call. Results are dropped, so a command that answers
// COMMAND_RUNNING does not hold up the next one; waiting works in sequences, through stepSequence.
int cMenu::runBlockCommands(const tCommandBlock& block)
{
    // A function can call itself through runFunction; the depth limit ends such a recursion before
    // it exhausts the stack.
    if (functionDepth >= MAX_FUNCTION_DEPTH) {
        LOG_ERR(BASE, "Function %s not run: functions nest at most %d deep.", block.name.c_str(), MAX_FUNCTION_DEPTH);
        return COMMAND_FAILED;
    }
    ++functionDepth;
    // activeItem() is asked again for each command, because the one before may have changed the
    // page or the focus.
    for (size_t i = 0; i < block.commands.size(); ++i)
        runCommand(block.commands[i].c_str(), block.parameters[i].c_str(), activeItem());
    --functionDepth;
    return COMMAND_DONE;
}

// Carries the running sequence on until a command needs more time or the block ends. A sequence
// must be set when this is called, as the block is used without a null check.
void cMenu::stepSequence()
{
    // The cursor stays hidden while the sequence runs and is shown again once the last command is
    // through.
    if (cursor)
        cursor->setVisible(0);
    const tCommandBlock* block = runningSequence;
    // The pointer alone would not reveal a command that restarts the same block, since
    // runningSequence would be unchanged; the generation differs in that case too.
    const uint32_t generation = sequenceGeneration;
    while (sequenceStep < block->commands.size()) {
        const int result = runCommand(block->commands[sequenceStep].c_str(), block->parameters[sequenceStep].c_str(),
                                      nullptr);
        // A sequence started (or stopped) by the command takes over from the next frame.
        if (sequenceGeneration != generation || runningSequence != block)
            return;
        // sequenceStep stays put, so the next call runs the same command again. That is how fades
        // and waits gather their time over several frames.
        if (result == COMMAND_RUNNING)
            return;
        // Failed and unknown commands are stepped over as well; they do not stop the sequence.
        ++sequenceStep;
    }
    runningSequence = nullptr;
    sequenceStep = 0;
    if (cursor)
        cursor->setVisible(1);
}

// Page blocks hide global blocks of the same name, and among equal names in one list the first
// wins. The result points into the searched vector, so it holds only while that vector is left
// unchanged.
const cMenu::tCommandBlock* cMenu::findBlock(const std::vector<tCommandBlock>* pageBlocks,
                                             const std::vector<tCommandBlock>& globalBlocks,
                                             const std::string& name) const
{
    if (pageBlocks)
        for (const tCommandBlock& block : *pageBlocks)
            if (block.name == name)
                return &block;
    for (const tCommandBlock& block : globalBlocks)
        if (block.name == name)
            return &block;
    return nullptr;
}

const cMenu::tCommandBlock* cMenu::findBlockCommand(const char* parameters, bool sequence)
{
    std::string name;
    // Unreadable parameters answer null without the "not found" warning below, which is for names
    // that were read but match no block.
    if (!readName(parameters, SHORT_NAME_LENGTH, name))
        return nullptr;
    const tCommandBlock* block =
        sequence ? findBlock(activePage ? &activePage->sequences : nullptr, globalSequences, name)
                 : findBlock(activePage ? &activePage->functions : nullptr, globalFunctions, name);
    if (!block)
        LOG_WRN(BASE, "%s not found with name: %s", sequence ? "Sequence" : "Function", name.c_str());
    return block;
}

// Only registers the sequence; its commands run in stepSequence. One that is already running is
// replaced and not finished.
int cMenu::runSequenceCommand(const char* parameters)
{
    const tCommandBlock* block = findBlockCommand(parameters, true);
    if (!block)
        return COMMAND_FAILED;
    runningSequence = block;
    sequenceStep = 0;
    // Counted up even when the same block is set again, so that stepSequence notices the restart
    // and does not add to the reset step.
    ++sequenceGeneration;
    return COMMAND_DONE;
}

int cMenu::runFunctionCommand(const char* parameters)
{
    const tCommandBlock* block = findBlockCommand(parameters, false);
    // Unlike a sequence, a function runs to its end before this returns.
    return block ? runBlockCommands(*block) : COMMAND_FAILED;
}

// Takes the page id and an optional flag, which defaults to true. In setPage('main', false) the
// text before the comma gives main, and the flag keeps the old page from being hidden.
int cMenu::setPageCommand(const char* parameters)
{
    const char* comma = std::strchr(parameters, ',');
    const std::string idText = comma ? std::string(parameters, comma) : std::string(parameters);
    bool hideOld = true;
    bool good = true;
    if (comma) {
        const char* word = comma + 1;
        while (*word == ' ')
            ++word;
        // The word must match exactly: a blank behind it makes the parameters bad, as just the
        // blanks before it are skipped.
        if (std::strcmp(word, "true") == 0)
            hideOld = true;
        else if (std::strcmp(word, "false") == 0)
            hideOld = false;
        else
            good = false;
    }
    std::string id;
    if (!good || !readName(idText.c_str(), SHORT_NAME_LENGTH, id)) {
        LOG_WRN(BASE, "Bad parameters: setPage(%s);", parameters);
        return COMMAND_FAILED;
    }
    for (const std::unique_ptr<tPage>& page : pages) {
        const char* pageId = page->root->getPropertyString("id");
        if (pageId && id == pageId) {
            // Naming the page that is already active also ends in COMMAND_DONE, although
            // switchPage then does nothing.
            switchPage(page.get(), hideOld);
            return COMMAND_DONE;
        }
    }
    LOG_WRN(BASE, "Page not found: %s", id.c_str());
    return COMMAND_FAILED;
}

int cMenu::setActiveItemCommand(const char* parameters)
{
    std::string id;
    if (!activePage || activePage->items.empty() || !readName(parameters, LONG_NAME_LENGTH, id))
        return COMMAND_FAILED;
    for (size_t i = 0; i < activePage->items.size(); ++i) {
        const char* itemId = activePage->items[i].node->getPropertyString("id");
        if (!itemId || id != itemId)
            continue;
        // runItemCommand works on the active item, so the leave event has to run before setActive
        // and the enter event after it.
        runItemCommand("onMouseLeave");
        setActive(static_cast<uint8_t>(i));
        runItemCommand("onMouseEnter");
        return COMMAND_DONE;
    }
    return COMMAND_FAILED;
}

int cMenu::playCommand(const char* parameters, bool music)
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    std::string name;
    if (!sound || !readName(parameters, LONG_NAME_LENGTH, name))
        return COMMAND_FAILED;
    if (music)
        sound->playMusic(name.c_str(), false);
    else
        sound->playSound(name.c_str());
    return COMMAND_DONE;
}

// Does one frame of a fade and is called again until it answers COMMAND_DONE. With fadeOut(2,
// true) and frames of 0.5 s the factors are 0.75, 0.5, 0.25 and 0, the fourth call finishing the
// fade.
int cMenu::fadeCommand(const char* parameters, bool out)
{
    float duration = 0.0f;
    char word[32] = {};
    // Both values are required. The width 31 leaves room for the terminator in word.
    if (std::sscanf(parameters, "%f, %31s", &duration, word) != 2)
        return COMMAND_FAILED;
    const bool withSound = std::strcmp(word, "true") == 0;
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    // The volume is saved while the timer is still zero, since later frames would read a volume
    // already lowered. A fade-in saves nothing and climbs back to the value kept by the fade-out.
    if (out && withSound && sound && fadeTimer == 0.0f)
        savedVolume = sound->getVolume(0, nullptr);
    fadeTimer += frameSeconds();
    float factor;
    // A duration of zero or less fails the comparison and takes the end value at once, so there is
    // no division by zero.
    if (out)
        factor = duration > fadeTimer ? 1.0f - fadeTimer / duration : 0.0f;
    else
        factor = duration > fadeTimer ? fadeTimer / duration : 1.0f;
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        renderer->setFade(factor);
    if (withSound && sound)
        sound->setVolume(savedVolume * factor, 0, nullptr);
    // Tested after the factor was applied, so the last frame sets exactly 0 or 1. Clearing the
    // timer readies it for the next fade, as both directions share it.
    if (fadeTimer >= duration) {
        fadeTimer = 0.0f;
        return COMMAND_DONE;
    }
    return COMMAND_RUNNING;
}

// Adds up frame time until the duration is reached. The second parameter is optional; "true" lets
// a key press or the left mouse button cut the wait short.
int cMenu::waitCommand(const char* parameters)
{
    float duration = 0.0f;
    char word[32] = {};
    const int parsed = std::sscanf(parameters, "%f,%31s", &duration, word);
    if (parsed < 1)
        return COMMAND_FAILED;
    waitTimer += frameSeconds();
    if (parsed == 2 && std::strcmp(word, "true") == 0) {
        if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT))
            input->setActiveInputComponent(0, inputIndex);
        // The input handlers set skip while waitTimer is nonzero. It is cleared here so that one
        // press ends one wait, and lifting the timer to the duration makes the test below succeed.
        if (skip) {
            skip = 0;
            waitTimer = duration;
        }
    }
    if (waitTimer >= duration) {
        // Zero also tells the input handlers that no wait is going on.
        waitTimer = 0.0f;
        return COMMAND_DONE;
    }
    return COMMAND_RUNNING;
}

// waitFrame(3) answers COMMAND_RUNNING on three calls, while the counter goes from 0 to 3, and
// COMMAND_DONE on the fourth. Text without a number reads as 0 and is done at once.
int cMenu::waitFrameCommand(const char* parameters)
{
    const uint32_t frames = static_cast<uint32_t>(std::strtoul(parameters, nullptr, 10));
    if (frameCounter < frames) {
        ++frameCounter;
        return COMMAND_RUNNING;
    }
    frameCounter = 0;
    return COMMAND_DONE;
}

// Takes two calls: the first queues the script call and answers COMMAND_RUNNING, the second finds
// the flag, clears it and is done. A sequence thus does not go on to its next command in the frame
// of the queuing.
int cMenu::deferredCommand(const char* name)
{
    if (!menuScript)
        return COMMAND_FAILED;
    if (deferredCall) {
        deferredCall = 0;
        return COMMAND_DONE;
    }
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addScriptCallEvent(0, dynamic_cast<cScriptComponent*>(menuScript), name, false);
    deferredCall = 1;
    return COMMAND_RUNNING;
}

// ---- images -------------------------------------------------------------------------------

int cMenu::loadImageCommand(const char* parameters)
{
    std::string name;
    // The name is read before the old image is deleted, so bad parameters leave the present image
    // on the screen.
    if (!readName(parameters, LONG_NAME_LENGTH, name))
        return COMMAND_FAILED;
    deleteImageCommand();
    if (!KV_ASSERT_AS(BASE, graph != NULL, "dependencyGraph != NULL") || !KV_ASSERT(BASE, view != NULL))
        return COMMAND_FAILED;

    image = kernelNew<IObject>(ClassID::OBJECT);
    auto* quad = kernelNew<cGeometry>(ClassID::GEOMETRY);
    auto* lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    auto* render = kernelNew<IRenderComponent>(ClassID::RENDER_COMPONENT);
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    if (!image || !quad || !lodData || !render || !materials) {
        // Whichever creation failed, the parts that did succeed are given back. The material
        // manager is a shared singleton and is not released.
        releaseObject(image);
        releaseObject(quad);
        releaseObject(lodData);
        releaseObject(render);
        // A pointer left here would make deleteImageCommand take the released object for a loaded
        // image.
        image = nullptr;
        return COMMAND_FAILED;
    }
    const float corners[4][3] = {{0, 0, 0.1f}, {1, 0, 0.1f}, {0, 1, 0.1f}, {1, 1, 0.1f}};
    // Two triangles, 0-1-2 and 3-2-1, share the diagonal between corners 1 and 2 and have the same
    // winding.
    quad->buildTexturedQuad(corners, {0, 1, 2, 3, 2, 1});

    lodData->addLodLevel(ILodData::BASE_LEVEL, quad, materials->getMaterial(name.c_str(), -1.0f));
    render->setLodData(lodData);
    image->setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    image->insert(graph, 1);
    // The render target now refers to the component, which is why deleteImageCommand takes it out
    // there before releasing the parts.
    if (IRenderTarget* target = view->getRenderTarget())
        target->addRenderComponent(render);
    if (auto* container = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
        container->applyModifiers();
    return COMMAND_DONE;
}

// Finds the parts through the image, the one pointer the menu keeps, and undoes what
// loadImageCommand set up. Having no image counts as done, so loadImageCommand can call it
// unconditionally.
int cMenu::deleteImageCommand()
{
    if (!image)
        return COMMAND_DONE;
    auto* render = dynamic_cast<IRenderComponent*>(image->getComponent(IObject::RENDER_COMPONENT_SLOT));
    IRenderTarget* target = view ? view->getRenderTarget() : nullptr;
    if (render && target)
        target->removeRenderComponent(render);
    ILodData* lodData = render ? render->getLodData() : nullptr;
    if (lodData) {
        IGeometry* geometry = lodData->getGeometry(ILodData::BASE_LEVEL);
        IMaterial* material = lodData->getMaterial(ILodData::BASE_LEVEL);
        // Unbinding needs the geometry and material still alive, so it comes before their release.
        if (IRenderResourceBinder* binder = getRenderResourceBinder()) {
            if (geometry)
                binder->unBindGeometry(geometry);
            if (material)
                unBindMaterialResources(material, binder);
        }
        releaseObject(geometry);
        // The material came from the manager and goes back to it, unlike the geometry and LOD
        // data, which were created for this image.
        if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER); materials && material)
            materials->releaseMaterial(material);
        releaseObject(lodData);
    }
    if (graph)
        image->remove(graph);
    releaseObject(image);
    // Makes a second deleteImage return at the top.
    image = nullptr;
    return COMMAND_DONE;
}

// ---- pages and item events ----------------------------------------------------------------

void cMenu::switchPage(tPage* page, bool hideOld)
{
    // Switching to the active page fires no events and keeps the focus as it is.
    if (page == activePage)
        return;
    if (tPage* old = activePage) {
        // Must run while activePage is still the old page, because the active item is looked up
        // through it.
        runItemCommand("onMouseLeave");
        // Just activeItem is cleared; currentItem stays, so coming back to this page restores the
        // focus.
        old->activeItem = NONE;
        if (hideOld)
            showPage(*old, false, true);
    }
    // Set before showPage, so commands run while the page is being shown already act on the new
    // page.
    activePage = page;
    showPage(*page, true, true);
    // The page's "onShow" may switch on to another page; that page keeps its own active item.
    if (activePage != page)
        return;
    // Without this, calculateBoundingBoxes would keep the old quads of items that are not dynamic.
    for (tItem& item : page->items)
        item.quadValid = 0;
    calculateBoundingBoxes();
    // An item made active while the page was being shown is kept. Otherwise the last focused item
    // is taken, or initItem on a page that has had no focus yet.
    if (page->activeItem == NONE) {
        const uint8_t index = page->currentItem != NONE ? page->currentItem : page->initItem;
        if (index != NONE) {
            setActive(index);
            runItemCommand("onMouseEnter");
        }
    }
}

// The event is the name of a property on the item's node, whose text is a call such as
// "runSequence('intro')". A null item, a missing property or a malformed call answers
// COMMAND_UNKNOWN.
int cMenu::runItemEvent(tItem* item, const char* event)
{
    const char* call = item ? item->node->getPropertyString(event) : nullptr;
    std::string name, parameters;
    if (!call || !splitCall(call, name, parameters))
        return COMMAND_UNKNOWN;
    return runCommand(name.c_str(), parameters.c_str(), item);
}

// Without an active item this does nothing, so callers need not check for one.
int cMenu::runItemCommand(const char* event)
{
    return runItemEvent(activeItem(), event);
}
