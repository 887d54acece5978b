/*
 * Reads a menu file and the page files it names into pages of items and labels, then builds what
 * those pages need at run time: the level, the label texts and the script components. Reading
 * fills the pages, the command blocks and the list of documents; load works from these and can
 * follow an unload without reading the files again. Both load and unload need the graph that
 * insert stores, so the order is insert, load, unload, remove. Load leaves the pages hidden. From
 * then on resolve steps the running sequence, refreshes the active page's label texts and has the
 * item quads computed.
 */
#include "engine/base/menu/cMenu.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/IText.h"
#include "engine/base/cFontManager.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLocKit.h"
#include "engine/base/defaultmenuscripts/defaultMenuScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The key map: every keyboard key, the mouse axes and buttons, any joystick input.
constexpr uint16_t kKeymap[cMenu::KEYMAP_SIZE] = {
    IInput::KEY_ANY_KEYBOARD, IInput::KEY_MOUSE_X,     IInput::KEY_MOUSE_Y,
    IInput::KEY_MOUSE_LEFT,   IInput::KEY_MOUSE_RIGHT, IInput::KEY_ANY_JOYSTICK,
};

IScriptSystem* scriptSystem()
{
    return kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
}

IInput* inputSystem()
{
    return kernelSingleton<IInput>(ClassID::INPUT);
}

// A null node, or a node without a name, matches nothing, so callers can pass the result of
// getChild untested.
bool named(IXmlProcessor::IXmlNode* node, const char* name)
{
    const char* nodeName = node ? node->getName() : nullptr;
    return nodeName && std::strcmp(nodeName, name) == 0;
}

// Writes the pointer into the environment's parameter of that name when it can hold one.
void setPointerParameter(IScriptEnvironment* environment, const char* name, const void* value)
{
    // What is copied is the pointer itself, not what it points to. The size test keeps the copy
    // from writing past a smaller parameter.
    if (environment && environment->getParameterSize(name) >= sizeof(void*))
        std::memcpy(environment->getParameter(name), &value, sizeof(void*));
}

// The node is used untested, so it must not be null.
float floatOr(IXmlProcessor::IXmlNode* node, const char* name, float fallback)
{
    return node->isProperty(name) ? node->getPropertyFloat(name) : fallback;
}

// The format's parts up to the conversion: flags, then at most three digits of width, then a
// precision of at most three digits. Longer widths would only pad into the bounded text.
bool isPlainFormat(const std::string& format)
{
    // Index 0 is the '%'. Traced for "%-5.2f": the flag takes i to 2, the width to 3, the dot to
    // 4, the precision to 5, and 5 + 1 equals the size 6, so the format is plain.
    size_t i = 1;
    while (i < format.size() && std::strchr("-+ #0", format[i]))
        ++i;
    // The test runs when a further digit is at hand, so three digits pass and a fourth fails:
    // "%100d" is plain, "%1000d" is not.
    for (int digits = 0; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++digits, ++i)
        if (digits == 3)
            return false;
    if (i < format.size() && format[i] == '.') {
        ++i;
        for (int digits = 0; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++digits, ++i)
            if (digits == 3)
                return false;
    }
    // Exactly one character may be left, the conversion. "%ld", "%*d" and "%1$d" all stop earlier
    // and fail, which matters because the caller passes snprintf a single value of a fixed type.
    return i + 1 == format.size();
}

} // namespace

cMenu::cMenu()
{
    classId = ClassID::MENU;
    setName("Menu");
    std::memcpy(keymap, kKeymap, sizeof(keymap));
    registerDefaultMenuScripts();
}

cMenu::~cMenu()
{
    // Pages, items and labels hold raw pointers to nodes of these documents, so an accepted
    // document is kept until the menu itself goes.
    for (IXmlProcessor* document : documents)
        releaseObject(document);
}

// ---- the graph ----------------------------------------------------------------------------

void cMenu::insert(cDependencyGraph* newGraph, int word)
{
    // A second insert does nothing, so the menu is linked and registered once however often it is
    // called.
    if (inserted)
        return;
    inserted = 1;
    graph = newGraph;
    IInput* input = inputSystem();
    if (graph && input)
        graph->queueLink(input, this, word, 0);
    // The index is kept because load passes it to setActiveInputComponent to bring the input to
    // the menu.
    if (input)
        inputIndex = input->registerInputComponent(this, 0);
}

void cMenu::remove(cDependencyGraph* oldGraph)
{
    if (!inserted)
        return;
    // A different graph is reported, but the links are still taken out of the stored one, the
    // graph insert put them into.
    KV_ASSERT_AS(BASE, graph == oldGraph, "dependencyGraph == i_dependencyGraph");
    IInput* input = inputSystem();
    if (graph && input)
        graph->removeLink(input, this);
    if (input)
        input->unregisterInputComponent(this);
    inputIndex = NONE;
    graph = nullptr;
    inserted = 0;
}

bool cMenu::resolve()
{
    // The sequence goes first because its commands can switch the page or unload the menu;
    // activePage is therefore tested after it, and the labels and quads belong to the page that is
    // current now.
    if (runningSequence)
        stepSequence();
    if (activePage) {
        for (tLabel& label : activePage->labels)
            refreshLabelText(&label);
        calculateBoundingBoxes();
    }
    valid = 1;
    return true;
}

// ---- menu and page files ------------------------------------------------------------------

IXmlProcessor* cMenu::readDocument(const char* fileName)
{
    auto* document = kernelNew<IXmlProcessor>(ClassID::XML_PROCESSOR);
    if (!document)
        return nullptr;
    // The parse result is judged by the root node alone. A document without one is released here;
    // otherwise the caller owns it and must store or release it.
    document->parseFromFile(fileName);
    if (!document->getRootNode()) {
        LOG_ERR(BASE, "Menu file <%s> has no root element.", fileName ? fileName : "");
        releaseObject(document);
        return nullptr;
    }
    return document;
}

// Can be called for several files: pages and global blocks are added to those already there.
void cMenu::loadMenuXml(const char* fileName)
{
    IXmlProcessor* document = readDocument(fileName);
    if (!document)
        return;
    documents.push_back(document);
    IXmlProcessor::IXmlNode* root = document->getRootNode();
    // Comparing with the count before, not with zero, reports a file that adds nothing even when
    // an earlier file gave pages.
    const size_t pagesBefore = pages.size();
    for (uint32_t i = 0; i < root->getNumChildren(); ++i) {
        IXmlProcessor::IXmlNode* child = root->getChild(i);
        if (named(child, "page") && child->getPropertyString("source"))
            loadPageXml(child->getPropertyString("source"));
    }
    // Nothing to show would leave an empty window: say which file gave nothing.
    if (pages.size() == pagesBefore)
        LOG_ERR(BASE, "Menu file <%s> gives no page.", fileName ? fileName : "");
    for (uint32_t i = 0; i < root->getNumChildren(); ++i) {
        IXmlProcessor::IXmlNode* child = root->getChild(i);
        // Blocks in the menu file go to the global lists, while those in a page file go to that
        // page's own lists.
        if (named(child, "script") && child->getText())
            parseBlocks(child->getText(), globalSequences, globalFunctions);
    }
}

void cMenu::loadPageXml(const char* fileName)
{
    IXmlProcessor* document = readDocument(fileName);
    if (!document)
        return;
    // The document is not yet in the list at this point, so the refusal has to release it itself.
    if (!KV_ASSERT_AS(BASE, pages.size() < MAX_COUNT, "nPage < 255")) {
        LOG_ERR(BASE, "Page <%s> not added: a menu holds at most %zu pages.", fileName, MAX_COUNT);
        releaseObject(document);
        return;
    }
    documents.push_back(document);
    auto page = std::make_unique<tPage>();
    IXmlProcessor::IXmlNode* root = document->getRootNode();
    page->root = root;
    // The page is still added; it merely cannot be found by id.
    if (!root->getPropertyString("id"))
        LOG_WRN(BASE, "Page file <%s> gives its page no id: no command can show it.", fileName);
    page->groupName = root->getPropertyString("groupName");
    readPageItems(*page, root);
    // Runs after the items are read, since tabPrev and tabNext may name an item that stands later
    // in the file.
    linkTabOrder(*page);
    if (IXmlProcessor::IXmlNode* script = root->findChild("script"); script && script->getText())
        parseBlocks(script->getText(), page->sequences, page->functions);
    pages.push_back(std::move(page));
}

void cMenu::readPageItems(tPage& page, IXmlProcessor::IXmlNode* root)
{
    const char* pageId = root->getPropertyString("id");
    // Answers an index, not a pointer, because the label vector may move its elements as it grows.
    // A full page gives -1, the value an item without a label has.
    auto addLabel = [&](IXmlProcessor::IXmlNode* node) -> int {
        if (page.labels.size() >= MAX_COUNT) {
            LOG_ERR(BASE, "Page %s: a page holds at most %zu labels, a further one is ignored.",
                    pageId ? pageId : "", MAX_COUNT);
            return -1;
        }
        page.labels.push_back({node, nullptr});
        return static_cast<int>(page.labels.size() - 1);
    };
    for (uint32_t i = 0; i < root->getNumChildren(); ++i) {
        IXmlProcessor::IXmlNode* child = root->getChild(i);
        // Labels of the page and of its items share one list in file order. For a label, an item
        // holding a label, and another label, the indices are 0, 1 and 2, and the item stores 1.
        if (named(child, "label")) {
            addLabel(child);
            continue;
        }
        if (!named(child, "item"))
            continue;
        if (page.items.size() >= MAX_COUNT) {
            LOG_ERR(BASE, "Page %s: a page holds at most %zu items, a further one is ignored.", pageId ? pageId : "",
                    MAX_COUNT);
            continue;
        }
        tItem item;
        item.node = child;
        // The limit tested above keeps the index at 254 or less, so it fits eight bits and cannot
        // be mistaken for NONE.
        const auto index = static_cast<uint8_t>(page.items.size());
        // The presence of the attribute counts, not its value, so initItem="" is enough. If two
        // items carry it, the assertion reports it and the later one is used; backItem works
        // alike.
        if (child->isProperty("initItem")) {
            KV_ASSERT_AS(BASE, page.initItem == NONE, "page->initItem == NULL");
            page.initItem = index;
        }
        if (child->isProperty("backItem")) {
            KV_ASSERT_AS(BASE, page.backItem == NONE, "page->backItem == NULL");
            page.backItem = index;
        }
        item.dynamic = child->getPropertyBool("dynamic") ? 1 : 0;
        if (IXmlProcessor::IXmlNode* label = child->findChild("label"))
            item.label = addLabel(label);
        page.items.push_back(item);
    }
    // Without the attributes the first item is the initial one and the last is the back item: 0
    // and 2 on a page of three. A page without items keeps NONE in both.
    if (!page.items.empty()) {
        if (page.initItem == NONE)
            page.initItem = 0;
        if (page.backItem == NONE)
            page.backItem = static_cast<uint8_t>(page.items.size() - 1);
    }
}

void cMenu::linkTabOrder(tPage& page)
{
    const size_t count = page.items.size();
    auto indexOf = [&](const char* id) -> uint8_t {
        for (size_t k = 0; k < count; ++k) {
            const char* other = page.items[k].node->getPropertyString("id");
            if (other && std::strcmp(other, id) == 0)
                return static_cast<uint8_t>(k);
        }
        // An id that no item of this page has leaves NONE as the neighbour; it does not fall back
        // to file order. With duplicate ids the first item is found.
        return NONE;
    };
    for (size_t j = 0; j < count; ++j) {
        tItem& item = page.items[j];
        const char* previous = item.node->getPropertyString("tabPrev");
        const char* next = item.node->getPropertyString("tabNext");
        // Without attributes the order is a ring. Of three items, item 0 has previous 2 and item 2
        // has next (2 + 1) % 3 = 0; a single item is its own neighbour on both sides.
        item.previous = previous ? indexOf(previous) : static_cast<uint8_t>(j == 0 ? count - 1 : j - 1);
        item.next = next ? indexOf(next) : static_cast<uint8_t>((j + 1) % count);
    }
}

// ---- the menu's setters and look-ups ------------------------------------------------------

void cMenu::addRenderTarget(IRenderTarget* target)
{
    if (!KV_ASSERT_AS(BASE, target != NULL, "renderTarget != NULL"))
        return;
    for (IRenderTarget* present : renderTargets)
        if (present == target) {
            LOG_WRN(BASE, "RenderTarget already added!");
            return;
        }
    // The size counts the closing NULL, so one is taken off to get the number of targets.
    if (renderTargets.size() - 1 >= MAX_COUNT) {
        LOG_ERR(BASE, "The menu draws into at most %zu render targets; a further one is ignored.", MAX_COUNT);
        return;
    }
    // The target takes the place of the old NULL and a new one follows: {A, NULL} becomes {A, B,
    // NULL}. The list is handed to the level during load, so targets are added before that.
    renderTargets.back() = target;
    renderTargets.push_back(nullptr);
}

void cMenu::removeRenderTarget(IRenderTarget* target)
{
    // The list ends with a NULL, which stays.
    for (auto at = renderTargets.begin(); target && at + 1 < renderTargets.end(); ++at)
        if (*at == target) {
            // Erasing makes the iterator invalid, hence the return at once. One removal is enough,
            // since addRenderTarget refuses duplicates.
            renderTargets.erase(at);
            return;
        }
}

// Each page is tested before its own items, and those before the next page. A match made before
// load, or after unload, still gives null because the script does not exist then.
IScriptComponent* cMenu::findItemById(const char* id)
{
    if (!id)
        return nullptr;
    for (const std::unique_ptr<tPage>& page : pages) {
        const char* pageId = page->root->getPropertyString("id");
        if (pageId && std::strcmp(pageId, id) == 0)
            return page->script;
        for (const tItem& item : page->items) {
            const char* itemId = item.node->getPropertyString("id");
            if (itemId && std::strcmp(itemId, id) == 0)
                return item.script;
        }
    }
    return nullptr;
}

// ---- load and unload ----------------------------------------------------------------------

void cMenu::load()
{
    if (!KV_ASSERT_AS(BASE, graph != NULL, "dependencyGraph != NULL"))
        return;
    // Built in full before a level is loaded, because loadLevelOf hands the finished list to the
    // level.
    groupNames.clear();
    for (const std::unique_ptr<tPage>& page : pages) {
        if (!page->groupName)
            continue;
        bool known = false;
        for (const char* name : groupNames)
            known = known || std::strcmp(name, page->groupName) == 0;
        if (!known)
            groupNames.push_back(page->groupName);
    }
    // The NULL marks the end, as no count is passed along with the list.
    groupNames.push_back(nullptr);

    // Loaded again without an unload between (a sequence that starts the menu from the menu):
    // the scripts and texts of the first load go, or they would run on unseen and never be freed.
    bool loaded = false;
    for (const std::unique_ptr<tPage>& page : pages) {
        loaded = loaded || page->script;
        for (const tItem& item : page->items)
            loaded = loaded || item.script;
        for (const tLabel& label : page->labels)
            loaded = loaded || label.text;
    }
    if (loaded) {
        graph->decompress();
        releasePages();
    }
    // The order inside the loop matters: labels take their place from the level, item scripts
    // receive the text of their label, and the page script receives the lists of nodes and texts.
    for (const std::unique_ptr<tPage>& page : pages) {
        if (const char* source = page->root->getPropertyString("source"))
            loadLevelOf(source);
        for (tLabel& label : page->labels)
            createLabelText(label);
        for (tItem& item : page->items)
            createItemScript(*page, item);
        createPageScript(*page);
    }
    // The menu script belongs to the game, so it is not created here; it gets the level once the
    // loop has settled which one that is.
    if (menuScript)
        setPointerParameter(menuScript->getEnvironment(), "level", menuLevel);
    // Hides the pages without calling onHide, as none of them has been shown yet.
    for (const std::unique_ptr<tPage>& page : pages)
        showPage(*page, false, false);
    if (IInput* input = inputSystem())
        input->setActiveInputComponent(0, inputIndex);
}

void cMenu::loadLevelOf(const char* source)
{
    // Pages naming the same source share one level, and a repeated load finds it here too. A level
    // that failed is not recorded, so the next page naming it tries again.
    for (const tLoadedLevel& loaded : loadedLevels)
        if (loaded.source == source)
            return;
    // One level per menu is expected. A second source is reported but loaded all the same, and
    // menuLevel then points to the newer level.
    KV_ASSERT_AS(BASE, loadedLevels.empty(), "nLoadedLevel == 0");
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    cLevel* level = loader ? loader->loadLevelNow(source, nullptr, nullptr) : nullptr;
    if (!level) {
        LOG_ERR(BASE, "Menu level <%s> did not load.", source);
        return;
    }
    // Directories, render targets and active groups are set between loadLevelNow and
    // finishLoading, so they are in place when the loading is completed.
    level->setKvoDirectory("objects");
    level->setKvbDirectory("objects");
    level->setRenderTargets(renderTargets.data());
    level->setActiveGroups(groupNames.data());
    level->finishLoading();
    loadedLevels.push_back({source, level});
    menuLevel = level;
}

void cMenu::createLabelText(tLabel& label)
{
    IXmlProcessor::IXmlNode* node = label.node;
    const char* font = node->getPropertyString("font");
    auto* fonts = kernelSingleton<cFontManager>(ClassID::FONT_MANAGER);
    // A label without a font stays without a text; the code that shows, refreshes and releases
    // labels skips such entries.
    if (!font || !fonts)
        return;
    IText* text = fonts->createText(font);
    if (!text)
        return;
    label.text = text;
    if (const char* frame = node->getPropertyString("object")) {
        // Starts from the origin and an identity rotation, three rows of four floats, which hold
        // when there is no level to ask for the frame.
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        if (menuLevel)
            menuLevel->getCameraFrameWithoutGroup(frame, position, rotation);
        text->setPosition(glm::vec4(position[0], position[1], position[2], 1.0f));
        // The fourth float of each row, at indices 3, 7 and 11, is dropped and replaced by 0.
        const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                                   glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                                   glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
        text->setRotation(rows);
    }
    if (const char* align = node->getPropertyString("align")) {
        if (std::strcmp(align, "left") == 0) {
            text->setAlignment(IText::ALIGN_LEFT);
        } else if (std::strcmp(align, "middle") == 0) {
            text->setAlignment(IText::ALIGN_MIDDLE);
        } else if (std::strcmp(align, "right") == 0) {
            text->setAlignment(IText::ALIGN_RIGHT);
        } else {
            // Only the alignment is passed over; the text is still coloured and linked like the
            // others.
            LOG_ERR(BASE, "Not supported alignment: %s", align);
            LOG_ASSERT_TEXT(BASE, "FAILED");
        }
    }
    text->setColor(floatOr(node, "colorR", 1.0f), floatOr(node, "colorG", 1.0f), floatOr(node, "colorB", 1.0f), 1.0f);
    text->setSpacing(floatOr(node, "spacing", 1.0f));
    text->setLevel(menuLevel);
    // This link has to be removed before the text is destroyed, which releasePages does.
    graph->queueLink(this, text, 1, 0);
}

// Null means the item or page runs without a script, and callers must allow for it. What is made
// here is undone by destroyScriptComponent.
IScriptComponent* cMenu::createScriptComponent(const char* scriptName)
{
    IScriptSystem* system = scriptSystem();
    IScriptResource* resource = system ? system->findScriptResource(scriptName) : nullptr;
    if (!resource) {
        LOG_WRN(BASE, "Script not found: %s", scriptName);
        return nullptr;
    }
    auto* component = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (!component)
        return nullptr;
    component->setResource(resource);
    component->insert(graph, 1);
    graph->queueLink(this, component, 1, 0);
    return component;
}

void cMenu::createItemScript(tPage& page, tItem& item)
{
    const char* scriptName = item.node->getPropertyString("script");
    // The default stands in for a missing attribute, not for a wrong name: a named script that is
    // not found leaves the item without one.
    item.script = createScriptComponent(scriptName ? scriptName : "defaultButtonScript");
    if (!item.script)
        return;
    IScriptEnvironment* environment = item.script->getEnvironment();
    setPointerParameter(environment, "node", item.node);
    const char* objectName = item.node->getPropertyString("object");
    // Object and text may be written as null, when there is no level, object name or label text,
    // so an item script cannot count on them.
    setPointerParameter(environment, "object", menuLevel && objectName ? menuLevel->getObjectByName(objectName) : nullptr);
    setPointerParameter(environment, "text", item.label >= 0 ? page.labels[item.label].text : nullptr);
    setPointerParameter(environment, "level", menuLevel);
}

void cMenu::createPageScript(tPage& page)
{
    const char* scriptName = page.root->getPropertyString("script");
    page.script = createScriptComponent(scriptName ? scriptName : "defaultPageScript");
    if (!page.script)
        return;
    IScriptEnvironment* environment = page.script->getEnvironment();
    setPointerParameter(environment, "node", page.root);
    // The lists are handed over only together with their count, so a page script without a
    // four-byte "nLabel" gets neither.
    if (environment && environment->getParameterSize("nLabel") == sizeof(int32_t)) {
        const auto count = static_cast<int32_t>(page.labels.size());
        std::memcpy(environment->getParameter("nLabel"), &count, sizeof(count));
        page.labelNodes.clear();
        page.labelTexts.clear();
        for (const tLabel& label : page.labels) {
            page.labelNodes.push_back(label.node);
            page.labelTexts.push_back(label.text);
        }
        // The addresses are taken after the vectors are filled, because adding an element can move
        // the storage. They hold until releasePages clears the vectors.
        setPointerParameter(environment, "labelNodes", page.labelNodes.data());
        setPointerParameter(environment, "labelTexts", page.labelTexts.data());
    }
    setPointerParameter(environment, "level", menuLevel);
}

void cMenu::releasePages()
{
    auto* fonts = kernelSingleton<cFontManager>(ClassID::FONT_MANAGER);
    for (const std::unique_ptr<tPage>& page : pages) {
        // Item scripts go before the label texts, since their environments hold pointers to those
        // texts.
        for (tItem& item : page->items)
            destroyScriptComponent(item.script);
        for (tLabel& label : page->labels) {
            if (!label.text)
                continue;
            graph->removeLink(this, label.text);
            if (fonts)
                fonts->destroyText(label.text);
            // Null tells load that nothing is left over here and lets the label be given a new
            // text later.
            label.text = nullptr;
        }
        if (page->script) {
            IScriptEnvironment* environment = page->script->getEnvironment();
            // The page script is still alive here, so its pointers are cleared before the lists
            // they lead to are emptied.
            setPointerParameter(environment, "labelNodes", nullptr);
            setPointerParameter(environment, "labelTexts", nullptr);
            page->labelNodes.clear();
            page->labelTexts.clear();
            destroyScriptComponent(page->script);
        }
        page->activeItem = NONE;
    }
}

void cMenu::unload()
{
    // Without the graph the links cannot be taken out, so unload has to come before remove.
    if (!graph)
        return;
    graph->decompress();
    // Scripts and texts go before the levels, because they hold pointers to the level and its
    // objects.
    releasePages();
    if (auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER))
        for (const tLoadedLevel& loaded : loadedLevels)
            loader->removeLevel(static_cast<cLevel*>(loaded.level));
    loadedLevels.clear();
    menuLevel = nullptr;
    if (IInput* input = inputSystem())
        input->setActiveInputComponent(0, NONE);
    activePage = nullptr;
    // A sequence of the menu file goes on: the one that unloads the menu on its way into a game
    // still has the game to start. A page's sequence ends with its page.
    bool global = false;
    // The running sequence is recognised by its address within the global list, not by its name,
    // so a page's sequence with the same name as a global one still counts as the page's.
    for (const tCommandBlock& block : globalSequences)
        global = global || runningSequence == &block;
    if (!global) {
        runningSequence = nullptr;
        sequenceStep = 0;
    }
}

// Takes the caller's pointer by reference and sets it to null, so a second call on the same field
// does nothing. The graph must still be set.
void cMenu::destroyScriptComponent(IScriptComponent*& component)
{
    if (!component)
        return;
    component->remove(graph);
    graph->removeLink(this, component);
    releaseObject(component);
    component = nullptr;
}

// ---- pages and labels ---------------------------------------------------------------------

void cMenu::showPage(tPage& page, bool show, bool notify)
{
    // Without a group name or a level the group is NONE, and the labels and script are still
    // handled.
    const uint8_t group = page.groupName && menuLevel ? menuLevel->getGroupIndex(page.groupName) : NONE;
    if (group != NONE) {
        const uint32_t count = menuLevel->getNObjectsInGroup(group);
        for (uint32_t i = 0; i < count; ++i) {
            IObject* object = menuLevel->getObjectFromGroup(group, i);
            // Objects lacking a render component in that slot are skipped.
            auto* render = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT))
                                  : nullptr;
            if (render)
                render->setHidden(!show);
        }
    }
    for (tLabel& label : page.labels) {
        if (!label.text)
            continue;
        // A hidden label keeps its text object and shows an empty string. Parameters in a shown
        // label are read from activePage, not from the page passed in, so its own values appear
        // once it is the active one.
        if (show)
            refreshLabelText(&label);
        else
            label.text->setText("");
    }
    if (notify && page.script)
        if (IScriptSystem* system = scriptSystem())
            system->callFunction(page.script, show ? "onShow" : "onHide", "");
}

void cMenu::refreshLabelText(tLabel* label)
{
    if (!KV_ASSERT(BASE, label != NULL))
        return;
    const char* refname = label->node ? label->node->getText() : nullptr;
    if (!refname || !label->text)
        return;
    auto* locKit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    // Without the localisation kit the reference itself is shown.
    const char* text = locKit ? locKit->getLocText(refname) : refname;
    std::string expanded;
    // If the expansion fails, the label keeps what it showed before.
    if (formatLabelText(text, expanded))
        label->text->setText(expanded.c_str());
}

bool cMenu::formatLabelText(const char* text, std::string& expanded)
{
    expanded.clear();
    IScriptEnvironment* environment =
        activePage && activePage->script ? activePage->script->getEnvironment() : nullptr;
    auto append = [&](const char* start, size_t length) {
        // The comparison leaves room for a closing zero, so at most 1023 characters fit: with 1020
        // present, 3 more are taken and 4 are refused.
        if (expanded.size() + length >= LABEL_TEXT_SIZE) {
            LOG_ASSERT_TEXT(BASE, "(textCurrCh - text) + (endCh - startCh) < sizeof(text)");
            return false;
        }
        expanded.append(start, length);
        return true;
    };
    for (const char* ch = text; *ch;) {
        if (*ch != '%') {
            const char* end = std::strchr(ch, '%');
            const size_t length = end ? static_cast<size_t>(end - ch) : std::strlen(ch);
            if (!append(ch, length))
                return false;
            ch += length;
            continue;
        }
        // A doubled percent sign gives a single one and needs no parameter.
        if (ch[1] == '%') {
            if (!append("%", 1))
                return false;
            ch += 2;
            continue;
        }
        const char* paramStart = std::strstr(ch, "$(");
        const char* paramEnd = paramStart ? std::strchr(paramStart + 2, ')') : nullptr;
        // A single '%' with no complete "$(...)" anywhere after it fails the whole text, so "50%
        // done" has to be written "50%% done".
        if (!paramStart || !paramEnd) {
            LOG_ASSERT_TEXT(BASE, "FAILED");
            return false;
        }
        // The search for "$(" runs over the rest of the text, so a stray '%' can pair with a
        // distant parameter. The limit of 15 characters stops such a pairing when the distance is
        // longer.
        if (static_cast<size_t>(paramStart - ch) >= FORMAT_SIZE) {
            LOG_ASSERT_TEXT(BASE, "paramStart - ch < sizeof(formatStr)");
            return false;
        }
        if (static_cast<size_t>(paramEnd - paramStart - 2) >= PARAMETER_NAME_SIZE) {
            LOG_ASSERT_TEXT(BASE, "paramEnd - paramStart < sizeof(parameterName)");
            return false;
        }
        const std::string format(ch, paramStart);
        const std::string name(paramStart + 2, paramEnd);
        // The conversion is the last character before "$(". The format holds at least the '%', so
        // back() is valid; "%$(x)" gives '%', which is not a known conversion.
        const char kind = format.back();
        const char* next = paramEnd + 1;
        const bool known = kind == 'd' || kind == 'f' || kind == 's';
        if (!known)
            LOG_WRN(BASE, "Invalid format: %s", format.c_str());
        // Only a plain format whose conversion fits the parameter's type is formatted; anything
        // else (a length modifier, a positional argument, %n, a type that does not match) shows
        // as it stands.
        const uint32_t type =
            environment ? environment->getParameterType(name.c_str()) : IScript::SCRIPT_PARAMETER_UNKNOWN;
        const void* value = environment ? environment->getParameter(name.c_str()) : nullptr;
        // The types must agree because snprintf trusts the format: an int32 passed for "%f" would
        // be read as a double.
        const bool matches = (kind == 'd' && type == IScript::SCRIPT_PARAMETER_INT32) ||
                             (kind == 'f' && type == IScript::SCRIPT_PARAMETER_FLOAT) ||
                             (kind == 's' && type == IScript::SCRIPT_PARAMETER_TEXT);
        if (known && !value) {
            // A missing parameter (or a page without script) prints nothing.
        } else if (!known || !isPlainFormat(format) || !matches) {
            // Copies everything from the '%' through the closing parenthesis, so the unexpanded
            // form shows up in the label.
            if (!append(ch, static_cast<size_t>(next - ch)))
                return false;
        } else {
            char printed[LABEL_TEXT_SIZE];
            if (kind == 'd') {
                int32_t number;
                // Copied out rather than read through a cast pointer, which avoids assuming
                // anything about the alignment of the parameter.
                std::memcpy(&number, value, sizeof(number));
                std::snprintf(printed, sizeof(printed), format.c_str(), number);
            } else if (kind == 'f') {
                float number;
                std::memcpy(&number, value, sizeof(number));
                std::snprintf(printed, sizeof(printed), format.c_str(), static_cast<double>(number));
            } else {
                // A text member may be shorter than a text parameter: read no further than it.
                const size_t room = std::min<size_t>(environment->getParameterSize(name.c_str()),
                                                     IScript::TEXT_PARAMETER_SIZE);
                const std::string parameter(static_cast<const char*>(value),
                                            strnlen(static_cast<const char*>(value), room));
                // Longer output is cut to the buffer by snprintf; append then decides whether it
                // fits behind what is already there.
                std::snprintf(printed, sizeof(printed), format.c_str(), parameter.c_str());
            }
            if (!append(printed, std::strlen(printed)))
                return false;
        }
        ch = next;
    }
    return true;
}
