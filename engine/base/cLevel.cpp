/*
 * Reads a level from an XML document a few elements at a time, owns what it makes, and writes it
 * back to disk. load picks the sections, resolve or finishLoading drive step, and each element
 * goes to its section's reader, which builds properties, cameras, light counts, graphs, instances
 * or locators. Templates hold loaded object data and lend the instance pool a key, from which
 * createInstance makes objects. While loading, links and components collect in proxies that
 * finishSections commits together; afterwards the creating methods commit themselves. Groups,
 * render targets and folders must be set before elements are read. saveToKvl rebuilds the document
 * from the same lists.
 */
#include "engine/base/cLevel.h"

#include "engine/base/IAnimatedCamera.h"
#include "engine/base/ICamera.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/IFixedCamera.h"
#include "engine/base/IGeometry.h"
#include "engine/base/IHistoryComponent.h"
#include "engine/base/ILodData.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cAnimCurve.h"
#include "engine/base/cGraph.h"
#include "engine/base/cGraphLoader.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cKvoLoader.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLevelLoaderDependencyGraph.h"
#include "engine/base/cLevelLoaderRenderTarget.h"
#include "engine/base/cLevelLoaderSpacePartitionManager.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/objectTemplateFiles.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/base/tKvoObjectData.h"
#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/prefetch.h"
#include "platform/files/platformFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <strings.h>

namespace {

// The position in this table is the levelVersion that load stores, and it also picks the row of
// kRotationKeys. A new version needs an entry in both tables at the same position.
const char* const kVersions[cLevel::NUM_VERSIONS] = {"0.01a", "0.1"};
// Indexed by the SECTION_ values, which are also the order of loading: advanceSection only moves
// upwards. Lights stand before instances because applyInstanceFrame hands each placed part the
// light counts, which must be complete by then.
const char* const kSectionNames[cLevel::NUM_SECTIONS] = {"properties", "cameras", "lights", "instances"};
// The rotation keys of a frame, by version.
const char* const kRotationKeys[cLevel::NUM_VERSIONS][9] = {
    {"11", "12", "13", "21", "22", "23", "31", "32", "33"},
    {"_11", "_12", "_13", "_21", "_22", "_23", "_31", "_32", "_33"},
};
constexpr float kDegreesToRadians = 0.017453292f;
// Size of the path buffers, the final zero included. Names are put together with formatText, so a
// longer path is cut to 259 characters instead of running over its buffer.
constexpr size_t kPathLength = 260;

// The array size is deduced from the buffer, so it works on real arrays and not on a char pointer.
// Text that does not fit is cut to N - 1 characters and still ends in a zero. The separate
// declaration carries the format attribute, which GCC does not take on a definition; with it the
// compiler checks the arguments against the format.
template <size_t N> void formatText(char (&text)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));
template <size_t N> void formatText(char (&text)[N], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, N, format, args);
    va_end(args);
}

// Cuts the first ".kvo", or failing that ".kvb", together with all that follows.
void cutObjectExtension(char* name)
{
    // Works in place, so the name must be a writable buffer. "/game/tower.kvo" becomes
    // "/game/tower", and a name with neither extension stays as it is. Template names are kept in
    // this short form so that a kvo and a kvb name of one object find the same template.
    char* extension = std::strstr(name, ".kvo");
    if (!extension)
        extension = std::strstr(name, ".kvb");
    if (extension)
        *extension = '\0';
}

// A null text or prefix matches nothing, but an empty prefix matches every text. That is why
// saveToKvl tests for an empty exclusion before it calls this.
bool levelStartsWith(const char* text, const char* prefix)
{
    return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const char* textOrEmpty(const char* text)
{
    return text ? text : "";
}

// The graph file a graphref names: "<objects>/<set>/<file>.kvg", with one '/' at each joint (sets
// begin with one) and ".kvg" added where the file name has none.
std::string graphFilePath(const std::string& kvoDirectory, const std::string& set, const std::string& fileName)
{
    std::string path = kvoDirectory;
    // Each part loses its leading separators and gets one '/' before it: "objects",
    // "/levels/green" and "path" give "objects/levels/green/path.kvg". A part that is empty or
    // made only of separators is passed over, so an empty set leaves no doubled slash.
    for (const std::string& part : {set, fileName}) {
        const size_t start = part.find_first_not_of("/\\");
        if (start == std::string::npos)
            continue;
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += '/';
        path.append(part, start, std::string::npos);
    }
    if (fileName.find(".kvg") == std::string::npos)
        path += ".kvg";
    return path;
}

// The kernel's own graph, as opposed to the level's dependencyGraphProxy, which gathers links
// until commitChanges. Removals and cameras go straight to this one. Null without a kernel or
// without the graph, so callers test it.
cDependencyGraph* realGraph()
{
    return gKernel ? gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH) : nullptr;
}

cInstancePool* instancePool()
{
    return gKernel ? gKernel->getInstance<cInstancePool>(ClassID::INSTANCE_POOL) : nullptr;
}

IScriptSystem* scriptSystem()
{
    return gKernel ? dynamic_cast<IScriptSystem*>(gKernel->instance(ClassID::SCRIPT_SYSTEM)) : nullptr;
}

IInput* inputSystem()
{
    return gKernel ? dynamic_cast<IInput*>(gKernel->instance(ClassID::INPUT)) : nullptr;
}

// Null for a null object, an empty slot or a component of another type, so one test at the caller
// covers all three cases.
template <class T> T* componentOf(IObject* object, int slot)
{
    return object ? dynamic_cast<T*>(object->getComponent(slot)) : nullptr;
}

// Writes the pointer into the environment's parameter of that name when it can hold one.
void setPointerParameter(IScriptEnvironment* environment, const char* name, const void* value)
{
    // The size is tested first because a parameter too small for a pointer would be written past
    // its end. The copied bytes are the address as passed in: callers cast the level to ILevel*
    // beforehand, and a script must read it back as that same type, since another base of cLevel
    // may have another address.
    if (environment && environment->getParameterSize(name) >= sizeof(void*))
        std::memcpy(environment->getParameter(name), &value, sizeof(void*));
}

void identityRows(glm::vec4* rows)
{
    rows[0] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    rows[1] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
    rows[2] = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
}

glm::vec4 readVector(IXmlProcessor::IXmlNode* element)
{
    return glm::vec4(element->getPropertyFloat("x"), element->getPropertyFloat("y"), element->getPropertyFloat("z"),
                     0.0f);
}

void addVector(IXmlProcessor::IXmlNode* parent, const char* name, const float* v)
{
    IXmlProcessor::IXmlNode* element = parent->addChild(name);
    element->addPropertyFloat("x", v[0]);
    element->addPropertyFloat("y", v[1]);
    element->addPropertyFloat("z", v[2]);
}

// A frame element of time 0 with the position and the three rotation rows (4 floats apart).
void addFrame(IXmlProcessor::IXmlNode* instance, const float* position, const float* rotation)
{
    // Uses row 1 of the key table, the "_11" form, because saveToKvl writes version "0.1", which
    // is entry 1 of kVersions. Change one and the other must follow, or readFrame looks for keys
    // the file does not hold. Row 1, column 2 is key 5, "_23", and its value comes from
    // rotation[6], as the rows lie 4 floats apart.
    IXmlProcessor::IXmlNode* frame = instance->addChild("frame");
    frame->addPropertyFloat("time", 0.0f);
    addVector(frame, "position", position);
    IXmlProcessor::IXmlNode* element = frame->addChild("rotation");
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            element->addPropertyFloat(kRotationKeys[1][row * 3 + column], rotation[row * 4 + column]);
}

float limitProgress(float value)
{
    // updateProgress divides by zero when each section has a single element: 0 / 0 is NaN and
    // becomes 0 here, while 1 / 0 is infinite and is cut to 1. NaN needs its own test because
    // comparisons with it are false, which would make min and max depend on the order of their
    // arguments.
    if (std::isnan(value))
        return 0.0f;
    return std::min(1.0f, std::max(0.0f, value));
}

} // namespace

uint64_t cLevel::nextSerial = 0;

// The proxy for dependency links exists from the start, since createInstance and the script code
// use it without a test. Both folders begin as "objects" and are heap copies, so that the setters
// and the destructor can free them in the same way.
cLevel::cLevel()
    : dependencyGraphProxy(new cLevelLoaderDependencyGraph), kvoDirectory(duplicateString("objects")),
      kvbDirectory(duplicateString("objects"))
{
    classId = ClassID::LEVEL;
}

cLevel::~cLevel()
{
    // The loader is told first, while the level is still whole, so that it keeps no pointer to it.
    // clear must run before the proxies are deleted, because taking instances apart goes through
    // the render target proxies.
    if (levelLoader)
        levelLoader->forgetLevel(this);
    if (!instances.empty() || !templates.empty() || !locators.empty() || !cameras.empty() || !graphs.empty() ||
        levelScriptComponent || !renderTargetProxies.empty())
        clear();
    releaseObject(document);
    delete dependencyGraphProxy;
    delete spacePartitionProxy;
    std::free(kvoDirectory);
    std::free(kvbDirectory);
}

// ---- load ---------------------------------------------------------------------------------

void cLevel::load(IXmlProcessor* newDocument)
{
    // The level takes over the document: it is released by the next load with another one, by the
    // destructor, or right below when its root is not "level". Passing the document already held
    // does not release it, so the same one can be read again.
    if (document != newDocument)
        releaseObject(document);
    document = newDocument;
    loadingState = STATE_NOT_LOADING;
    root = document ? document->getRootNode() : nullptr;
    if (!root || std::strcmp(textOrEmpty(root->getName()), "level") != 0) {
        releaseObject(document);
        document = nullptr;
        root = nullptr;
        return;
    }

    KV_ASSERT(BASE, root->isProperty("version"));
    const char* version = root->getPropertyString("version");
    bool known = false;
    // levelVersion selects the rotation keys in readFrame. A version text that is not in the table
    // leaves the value from before, and the assertion then only checks that this is still a usable
    // index.
    for (uint32_t i = 0; i < NUM_VERSIONS; ++i)
        if (version && std::strcmp(version, kVersions[i]) == 0) {
            levelVersion = i;
            known = true;
        }
    if (!known)
        KV_ASSERT(BASE, levelVersion < cLevel::NUM_VERSIONS);

    int32_t first = SECTION_FINISHED;
    // Runs from the last section to the first, so that "first" ends as the lowest section that has
    // elements. With only lights and instances in the file it is set to instances, then to lights,
    // and loading starts at the lights.
    for (int32_t s = NUM_SECTIONS - 1; s >= 0; --s) {
        sections[s] = root->findChild(kSectionNames[s]);
        sectionIndex[s] = 0;
        sectionCount[s] = sections[s] ? sections[s]->getNumChildren() : 0;
        // A section without elements counts as absent.
        if (sectionCount[s] == 0)
            sections[s] = nullptr;
        else
            first = s;
    }
    // With no elements at all the state stays at not loading: step has nothing to do, and
    // finishSections with its loaded callback does not run.
    if (first == SECTION_FINISHED)
        return;
    currentSection = first;
    loadingState = STATE_LOADING;
}

void cLevel::setLoadedCallback(tLoadedCallback callback, void* userWord)
{
    loadedCallback = callback;
    loadedUserWord = userWord;
}

// Meant to be called again and again: each call reads at most ELEMENTS_PER_STEP elements, so a
// large level is spread over many calls. The answer is true whether or not loading has ended; the
// state tells that.
bool cLevel::resolve()
{
    if (loadingState == STATE_LOADING)
        step();
    validate();
    return true;
}

void cLevel::finishLoading()
{
    // Reads the rest at once. It ends because each step handles an element or moves on through
    // advanceSection, and finishSections changes the state after the last one.
    while (loadingState == STATE_LOADING)
        step();
}

void cLevel::step()
{
    // The section is looked up anew for every element, since a reader may have moved on to the
    // next section or finished the level. Once finished, the default case sets the counter to its
    // limit and so ends the loop early.
    for (uint32_t i = 0; i < ELEMENTS_PER_STEP; ++i) {
        switch (currentSection) {
        case SECTION_PROPERTIES: stepPropertiesLoading(); break;
        case SECTION_CAMERAS: stepCamerasLoading(); break;
        case SECTION_LIGHTS: stepLightsLoading(); break;
        case SECTION_INSTANCES: stepInstancesLoading(); break;
        default: i = ELEMENTS_PER_STEP; break;
        }
    }
    if (progress)
        updateProgress();
}

void cLevel::updateProgress()
{
    // Sections of 5 and 11 elements give a total of 4 + 10 = 14. With 2 elements of the first one
    // read, progress is 2 / 14, about 0.14. An index ends at its full count, so the finished sum
    // is 16 / 14, and the last limit brings it back to 1.
    float total = 0.0f;
    for (uint32_t s = 0; s < NUM_SECTIONS; ++s)
        if (sectionCount[s] > 0)
            total += static_cast<float>(sectionCount[s] - 1);
    float sum = 0.0f;
    for (uint32_t s = 0; s < NUM_SECTIONS; ++s)
        if (sectionCount[s] > 0)
            sum += limitProgress(static_cast<float>(sectionIndex[s]) / total);
    *progress = limitProgress(sum);
}

void cLevel::advanceSection()
{
    // Every reader calls this exactly once per element, also for elements it does not know;
    // without that the same element would be read for ever. Sections that load found empty are
    // null and are passed over, and when none is left the level is finished.
    if (++sectionIndex[currentSection] < sectionCount[currentSection])
        return;
    for (int32_t s = currentSection + 1; s < NUM_SECTIONS; ++s)
        if (sections[s]) {
            currentSection = s;
            return;
        }
    finishSections();
}

void cLevel::finishSections()
{
    // The state changes before the commits and the callback, so that a callback which asks the
    // level finds it loaded. Everything the proxies gathered during loading is handed over first,
    // and thus the callback sees the instances in their real targets, space partition and graph.
    loadingState = STATE_LOADED;
    currentSection = SECTION_FINISHED;
    for (cLevelLoaderRenderTarget* proxy : renderTargetProxies)
        proxy->commitChanges();
    if (spacePartitionProxy)
        spacePartitionProxy->commitChanges();
    dependencyGraphProxy->commitChanges();
    if (loadedCallback)
        loadedCallback(this, loadedUserWord);
}

// For changes made after loading, when no finishSections follows. The dependency proxy is left out
// on purpose of order: createInstanceWithId and duplicateInstanceWithId commit it once the
// object's script has been added too.
void cLevel::commitProxies()
{
    if (spacePartitionProxy)
        spacePartitionProxy->commitChanges();
    for (cLevelLoaderRenderTarget* proxy : renderTargetProxies)
        proxy->commitChanges();
}

void cLevel::sendProperty(const tProperty& property)
{
    // The script's setProperty function gets key and value as one text, so "music" and "calm"
    // arrive as "music calm". The buffer cuts this at 127 characters. Without a level script
    // nothing is sent; the property stays in the list and is sent when a script turns up during
    // loading.
    IScriptSystem* system = scriptSystem();
    if (!system || !levelScriptComponent)
        return;
    char text[128];
    formatText(text, "%s %s", property.key.c_str(), property.value.c_str());
    system->callFunction(levelScriptComponent, "setProperty", text);
}

void cLevel::setLevelProperty(const char* key, const char* value)
{
    if (!key || !value)
        return;
    // One entry per key: an existing one has its value replaced in place and keeps its position,
    // which is also its position in a saved file. After adding, the iterator is taken again,
    // because push_back makes the old one invalid.
    auto found = std::find_if(properties.begin(), properties.end(),
                              [key](const tProperty& property) { return property.key == key; });
    if (found == properties.end()) {
        properties.push_back({key, value});
        found = properties.end() - 1;
    } else {
        found->value = value;
    }
    sendProperty(*found);
}

// Removes every entry with the key, as a level file may hold it more than once. The level script
// is not told.
void cLevel::removeLevelProperty(const char* key)
{
    if (key)
        properties.erase(std::remove_if(properties.begin(), properties.end(),
                                        [key](const tProperty& property) { return property.key == key; }),
                         properties.end());
}

void cLevel::stepPropertiesLoading()
{
    IXmlProcessor::IXmlNode* element = sections[SECTION_PROPERTIES]->getChild(sectionIndex[SECTION_PROPERTIES]);
    if (element && std::strcmp(textOrEmpty(element->getName()), "property") == 0) {
        properties.push_back({textOrEmpty(element->getPropertyString("key")),
                              textOrEmpty(element->getPropertyString("value"))});
        const tProperty& property = properties.back();
        // The property named "script" makes the level's script component. Only the first one that
        // succeeds counts; later ones are reported and stay in the list as plain entries.
        if (property.key == "script") {
            if (levelScriptComponent) {
                LOG_WRN(BASE, "Level script component already created, <%s> ignored!", property.value.c_str());
            } else {
                IScriptSystem* system = scriptSystem();
                IScriptResource* resource = system ? system->findScriptResource(property.value.c_str()) : nullptr;
                auto* component = resource ? dynamic_cast<IScriptComponent*>(gKernel->get(ClassID::SCRIPT_COMPONENT))
                                           : nullptr;
                if (!resource) {
                    LOG_ERR(BASE, "Script not found with name <%s>", property.value.c_str());
                } else if (component) {
                    // Set before the properties are replayed, because sendProperty sends nothing
                    // while it is null. The loop further down stops before the last entry, which
                    // is the script property itself.
                    levelScriptComponent = component;
                    setPointerParameter(component->setResource(resource), "level", static_cast<ILevel*>(this));
                    component->insert(dependencyGraphProxy, 1);
                    // Everything read before the script reaches it now, in file order.
                    for (size_t i = 0; i + 1 < properties.size(); ++i)
                        sendProperty(properties[i]);
                }
            }
        } else {
            sendProperty(property);
        }
    }
    advanceSection();
}

// Makes one camera per element of type "animated" or "fixed"; another type makes none. A camera
// goes into the level's list, then to the camera container if there is one, and then into the real
// dependency graph at once, not through the proxy that waits for the end of loading.
void cLevel::stepCamerasLoading()
{
    IXmlProcessor::IXmlNode* element = sections[SECTION_CAMERAS]->getChild(sectionIndex[SECTION_CAMERAS]);
    if (element && std::strcmp(textOrEmpty(element->getName()), "camera") == 0) {
        // The file gives the angle in degrees and the camera takes radians: 90 becomes about
        // 1.5708. The rotation values further down are passed on as they were read.
        const float fov = element->getPropertyFloat("fov") * kDegreesToRadians;
        const char* type = textOrEmpty(element->getPropertyString("type"));
        ICamera* camera = nullptr;
        if (std::strcmp(type, "animated") == 0) {
            camera = dynamic_cast<ICamera*>(gKernel->get(ClassID::ANIMATED_CAMERA));
            if (camera) {
                camera->setFov(fov);
                auto* animated = dynamic_cast<IAnimatedCamera*>(camera);
                cAnimCurve* curve = animated ? animated->getCurve() : nullptr;
                // Each frame adds control points at its own time, and position and rotation are
                // independent: a frame with only one of them leaves the other's curves without a
                // point at that time. Position z goes in negated, so 5 in the file is stored as
                // -5.
                for (uint32_t i = 0; curve && i < element->getNumChildren(); ++i) {
                    IXmlProcessor::IXmlNode* frame = element->getChild(i);
                    if (std::strcmp(textOrEmpty(frame->getName()), "frame") != 0)
                        continue;
                    const float time = frame->getPropertyFloat("time");
                    if (IXmlProcessor::IXmlNode* position = frame->findChild("position")) {
                        const glm::vec4 p = readVector(position);
                        curve->addControlPoint(cAnimCurve::LOC_X, time, p.x);
                        curve->addControlPoint(cAnimCurve::LOC_Y, time, p.y);
                        curve->addControlPoint(cAnimCurve::LOC_Z, time, -p.z);
                    }
                    if (IXmlProcessor::IXmlNode* rotation = frame->findChild("rotation")) {
                        const glm::vec4 r = readVector(rotation);
                        curve->addControlPoint(cAnimCurve::ROT_X, time, r.x);
                        curve->addControlPoint(cAnimCurve::ROT_Y, time, r.y);
                        curve->addControlPoint(cAnimCurve::ROT_Z, time, r.z);
                    }
                }
            }
        } else if (std::strcmp(type, "fixed") == 0) {
            camera = dynamic_cast<ICamera*>(gKernel->get(ClassID::CAMERA_FIXED));
            if (camera) {
                camera->setFov(fov);
                auto* fixed = dynamic_cast<IFixedCamera*>(camera);
                // A fixed camera has no time line: frames are applied in file order without a look
                // at their time, so the last position and the last rotation win.
                for (uint32_t i = 0; fixed && i < element->getNumChildren(); ++i) {
                    IXmlProcessor::IXmlNode* frame = element->getChild(i);
                    if (std::strcmp(textOrEmpty(frame->getName()), "frame") != 0)
                        continue;
                    if (IXmlProcessor::IXmlNode* position = frame->findChild("position")) {
                        glm::vec4 p = readVector(position);
                        p.w = 1.0f;
                        fixed->setPosition(p);
                    }
                    if (IXmlProcessor::IXmlNode* rotation = frame->findChild("rotation")) {
                        const glm::vec4 r = readVector(rotation);
                        fixed->setRotation(r.x, r.y, r.z);
                    }
                }
            }
        }
        if (camera) {
            cameras.push_back(camera);
            if (cameraContainer) {
                // 255 stands for no input and is what the container gets when the camera has no
                // input component or there is no input system.
                uint8_t inputIndex = 255;
                IInputComponent* input = camera->getInputComponent();
                if (IInput* system = inputSystem(); system && input)
                    inputIndex = system->registerInputComponent(input, 0);
                cameraContainer->addCamera(camera, inputIndex, element->getPropertyString("name"));
            }
            if (cDependencyGraph* graph = realGraph())
                camera->insert(graph, 1);
        }
    }
    advanceSection();
}

// Lights are only counted, by exact type name; no light object is made. The counts go to each
// part's space partition component in applyInstanceFrame and return to zero in clear.
void cLevel::stepLightsLoading()
{
    IXmlProcessor::IXmlNode* element = sections[SECTION_LIGHTS]->getChild(sectionIndex[SECTION_LIGHTS]);
    if (element && std::strcmp(textOrEmpty(element->getName()), "light") == 0) {
        const char* type = textOrEmpty(element->getPropertyString("type"));
        if (std::strcmp(type, "Point") == 0)
            ++nPointLights;
        else if (std::strcmp(type, "Distant") == 0)
            ++nDistantLights;
    }
    advanceSection();
}

void cLevel::stepInstancesLoading()
{
    IXmlProcessor::IXmlNode* element = sections[SECTION_INSTANCES]->getChild(sectionIndex[SECTION_INSTANCES]);
    if (element && std::strcmp(textOrEmpty(element->getName()), "instance") == 0) {
        tGroup* group = nullptr;
        bool skipped = false;
        // An element that names a group is read only if setActiveGroups listed that group;
        // otherwise it is passed over completely. An element without the attribute belongs to no
        // group and is always read.
        if (element->isProperty("group")) {
            const char* groupName = textOrEmpty(element->getPropertyString("group"));
            for (const std::unique_ptr<tGroup>& record : groups)
                if (record->name == groupName) {
                    group = record.get();
                    break;
                }
            skipped = group == nullptr;
        }
        if (!skipped) {
            const char* name = element->getPropertyString("name");
            // The child element decides the kind: "graphref" loads a graph, "objectref" places an
            // object, and an element with neither is a locator. The set and file name of a graph
            // are kept with it so that saveToKvl can write it back to the same file.
            if (IXmlProcessor::IXmlNode* graphRef = element->findChild("graphref")) {
                const char* set = textOrEmpty(graphRef->getPropertyString("set"));
                const char* fileName = textOrEmpty(graphRef->getPropertyString("filename"));
                const std::string path = graphFilePath(textOrEmpty(kvoDirectory), set, fileName);
                auto* loader = gKernel->getInstance<cGraphLoader>(ClassID::GRAPH_LOADER);
                if (cGraph* graph = loader ? loader->load(path.c_str()) : nullptr)
                    graphs.push_back({graph, textOrEmpty(name), group ? group->index : -1, set, fileName});
            } else if (element->findChild("objectref")) {
                readInstanceObject(element, name, group);
            } else {
                readLocator(element, name, group);
            }
        }
    }
    advanceSection();
}

void cLevel::readInstanceObject(IXmlProcessor::IXmlNode* element, const char* name, tGroup* group)
{
    IXmlProcessor::IXmlNode* objectRef = element->findChild("objectref");
    const char* set = objectRef->getPropertyString("set");
    const char* fileName = textOrEmpty(objectRef->getPropertyString("filename"));
    const uint8_t dynamic = element->isProperty("dynamic") && element->getPropertyBool("dynamic") ? 1 : 0;
    int32_t collisionKey = -1;
    // A dynamic object may come with a separate collision object beside it: "tower.kvo" asks for
    // "tower_coll" in the same set. Its key is copied out at once, so that no pointer into the
    // template table is held while the next loadObject adds to that table.
    if (dynamic) {
        char collisionName[kPathLength];
        if (const char* extension = std::strstr(fileName, ".kvo"))
            formatText(collisionName, "%.*s_coll", static_cast<int>(extension - fileName), fileName);
        else
            formatText(collisionName, "%s_coll", fileName);
        if (tTemplate* collision = loadObject(collisionName, set))
            collisionKey = collision->key;
    }
    tTemplate* entry = loadObject(fileName, set);
    if (!entry)
        return;
    // Key and script name are copied before the instance is made, so that nothing below depends on
    // the template entry staying where it is.
    const int32_t templateKey = entry->key;
    const std::string scriptName = textOrEmpty(entry->data ? entry->data->scriptName : nullptr);
    char uniqueName[UNIQUE_NAME_LENGTH];
    if (!name) {
        // An unnamed instance is numbered after its file, as the automatic ids are.
        const char* base = entry->data && entry->data->name ? entry->data->name : "";
        if (const char* slash = std::strrchr(base, '/'))
            base = slash + 1;
        if (!getNextUniqueInstanceName(base, uniqueName))
            return;
        name = uniqueName;
    }
    IObject* object = createInstance(nextInstanceId++, templateKey, name, group, dynamic, collisionKey, nullptr);
    if (!object)
        return;
    // createInstance was called without a parent, so it has just appended a node, and the last one
    // is this object's. Marking it placed is what makes saveToKvl write it; instances made through
    // the other creating methods are not marked.
    tInstance* node = instances.back().get();
    node->placed = true;
    // The script has to exist before the frames are read, because applyInstanceFrame writes the
    // start position and rotation into the script's environment. The other way round these
    // parameters would not be filled.
    createObjectScript(object, scriptName.empty() ? nullptr : scriptName.c_str());
    for (uint32_t i = 0; i < element->getNumChildren(); ++i) {
        IXmlProcessor::IXmlNode* frame = element->getChild(i);
        if (std::strcmp(textOrEmpty(frame->getName()), "frame") == 0)
            readInstanceFrame(frame, object, node->frame);
    }
}

void cLevel::readLocator(IXmlProcessor::IXmlNode* element, const char* name, tGroup* group)
{
    auto* object = dynamic_cast<IObject*>(gKernel->get(ClassID::OBJECT));
    if (!object)
        return;
    object->setObjectName(textOrEmpty(name));
    // Allocated on its own, because the transform is given the addresses of its position and
    // rotation and groups point to it as well. These addresses must not move when the list grows,
    // and clear takes them back from the transform before the locator is freed.
    auto locator = std::make_unique<tLocator>();
    locator->object = object;
    locator->groupIndex = group ? group->index : -1;
    locator->name = textOrEmpty(name);
    glm::vec4 rows[3];
    identityRows(rows);
    cTransform* transform = object->getTransform();
    if (transform) {
        transform->setPosition(glm::vec4(0.0f));
        transform->setRotationMatrix(rows);
        // Nothing else here fills the locator's position and rotation: the transform keeps them up
        // to date through these pointers. getCameraFrame and saveToKvl read them directly.
        transform->registerUpdatePointer(locator->position, cTransform::UPDATE_WORLD_POSITION_ALIGNED);
        transform->registerUpdatePointer(locator->rotation, cTransform::UPDATE_WORLD_AXES_ALIGNED);
    }
    for (uint32_t i = 0; transform && i < element->getNumChildren(); ++i) {
        IXmlProcessor::IXmlNode* frame = element->getChild(i);
        glm::vec4 position;
        if (std::strcmp(textOrEmpty(frame->getName()), "frame") != 0 || !readFrame(frame, position, rows))
            continue;
        transform->setPosition(position);
        transform->setRotationMatrix(rows);
    }
    if (group)
        group->locators.push_back(locator.get());
    locators.push_back(std::move(locator));
}

bool cLevel::readFrame(IXmlProcessor::IXmlNode* frame, glm::vec4& position, glm::vec4* rows)
{
    // Objects are placed by the frame at time 0 only; a frame with another time is refused and
    // leaves the outputs untouched. In an accepted frame a missing position means the origin and a
    // missing rotation means no turn.
    if (frame->getPropertyFloat("time") != 0.0f)
        return false;
    position = glm::vec4(0.0f);
    if (IXmlProcessor::IXmlNode* element = frame->findChild("position"))
        position = readVector(element);
    identityRows(rows);
    IXmlProcessor::IXmlNode* rotation = frame->findChild("rotation");
    if (rotation && levelVersion < NUM_VERSIONS)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                rows[row][column] = rotation->getPropertyFloat(kRotationKeys[levelVersion][row * 3 + column]);
    return true;
}

bool cLevel::readInstanceFrame(IXmlProcessor::IXmlNode* frame, IObject* object, float* matrix)
{
    glm::vec4 position;
    glm::vec4 rows[3];
    if (!readFrame(frame, position, rows))
        return false;
    // The object is placed first, then the same frame is stored as 16 floats: three rows of 4,
    // then the position at 12 to 14 and a 1 at the end. saveToKvl relies on this layout when it
    // passes frame + 12 as the position and frame as the rotation.
    applyInstanceFrame(object, position, rows);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c)
            matrix[k * 4 + c] = c < 3 ? rows[k][c] : 0.0f;
    matrix[12] = position.x;
    matrix[13] = position.y;
    matrix[14] = position.z;
    matrix[15] = 1.0f;
    return true;
}

void cLevel::applyInstanceFrame(IObject* object, const glm::vec4& position, const glm::vec4* rows)
{
    // Hands one frame to all that keeps a copy of it: the transform, then for every part the
    // shadow box, the physics body and the script's start pose, and last the history. A component
    // left out here would go on from its old place.
    if (cTransform* transform = object->getTransform()) {
        transform->setPosition(position);
        transform->setRotationMatrix(rows);
    }

    std::vector<IObject*> parts;
    auto* tree = componentOf<cObjectTreeComponent>(object, IObject::OBJECT_TREE_COMPONENT_SLOT);
    // An object of several parts has its components on the children of its tree, so each child is
    // treated in turn. Without a tree, or with a single child, the object itself is the only part.
    if (!tree || tree->getNChild() == 1)
        parts.push_back(object);
    else
        for (uint16_t i = 0; i < tree->getNChild(); ++i)
            parts.push_back(tree->getChild(i));

    // Rows 0 to 2 of the engine's matrices are glm's columns 0 to 2.
    glm::mat4 rotation(1.0f);
    for (int k = 0; k < 3; ++k)
        rotation[k] = glm::vec4(rows[k].x, rows[k].y, rows[k].z, 0.0f);

    for (IObject* part : parts) {
        if (!part)
            continue;
        auto* spatial = componentOf<cSpacePartitionComponent>(part, IObject::SPACE_PARTITION_COMPONENT_SLOT);
        auto* render = componentOf<IRenderComponent>(part, IObject::RENDER_COMPONENT_SLOT);
        // The shadow box needs both components: the render side supplies the geometry, the space
        // partition takes the result. It depends on lightDirection, so setLightDirection has to
        // come before instances are placed; objects already placed keep the box of the old
        // direction.
        if (spatial && render) {
            ILodData* lodData = render->getLodData();
            if (IGeometry* geometry = lodData ? lodData->getGeometry(-1.0f) : nullptr) {
                glm::vec4 minimum, maximum;
                geometry->getShadowMinMax(minimum, maximum, lightDirection, rotation, position, 0.0f);
                spatial->setShadowBoundingBox(minimum, maximum);
            }
            spatial->setNearLightCount(nDistantLights);
            spatial->setNearSecondCount(nPointLights);
        }
        if (auto* physics = componentOf<IPhysicsComponent>(part, IObject::PHYSICS_COMPONENT_SLOT)) {
            // Physics gets plain float arrays: 4 for the position and 3 rows of 4 for the
            // rotation, with the fourth value of each row passed along.
            const float p[4] = {position.x, position.y, position.z, position.w};
            float r[12];
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 4; ++c)
                    r[k * 4 + c] = rows[k][c];
            physics->setPosition(p);
            physics->setRotation(r);
        }
        if (auto* script = componentOf<IScriptComponent>(part, IObject::SCRIPT_COMPONENT_SLOT)) {
            // A script whose block has no start pose (a castle game's flag) is left alone.
            IScriptEnvironment* environment = script->getEnvironment();
            if (environment && environment->hasParameter("initPosition")) {
                // The parameter must be exactly 3 floats, as the copy writes 12 bytes. The
                // assertion is also the condition, so a script that declares another size keeps
                // its own value.
                if (KV_ASSERT(BASE, environment->getParameterSize("initPosition") == 3 * sizeof(float))) {
                    const float p[3] = {position.x, position.y, position.z};
                    std::memcpy(environment->getParameter("initPosition"), p, sizeof(p));
                }
            }
            if (environment && environment->hasParameter("initRotation")) {
                if (KV_ASSERT(BASE, environment->getParameterSize("initRotation") == 9 * sizeof(float))) {
                    // The script takes 9 floats without padding, so the rows are packed: row 1,
                    // column 2 goes to position 5, where the 4-float layout used for physics and
                    // history has it at 6.
                    float r[9];
                    for (int k = 0; k < 3; ++k)
                        for (int c = 0; c < 3; ++c)
                            r[k * 3 + c] = rows[k][c];
                    std::memcpy(environment->getParameter("initRotation"), r, sizeof(r));
                }
            }
        }
    }

    // Only the object itself has its history set, not each part. It gets the new place as its
    // stored matrix, in the layout that readInstanceFrame uses for the node.
    if (auto* history = componentOf<IHistoryComponent>(object, IObject::HISTORY_COMPONENT_SLOT)) {
        float world[16];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 4; ++c)
                world[k * 4 + c] = c < 3 ? rows[k][c] : 0.0f;
        world[12] = position.x;
        world[13] = position.y;
        world[14] = position.z;
        world[15] = 1.0f;
        history->setStoredMatrix(world);
    }
}

// ---- templates ----------------------------------------------------------------------------

cLevel::tTemplate* cLevel::findTemplate(int32_t templateKey)
{
    for (tTemplate& entry : templates)
        if (entry.key == templateKey)
            return &entry;
    return nullptr;
}

// Brings a file name into the form in which templates are compared: a leading separator and no
// extension. "game/tower.kvo" and "/game/tower.kvb" both give "/game/tower".
std::string cLevel::templateNameOfFile(const char* fileName)
{
    char templateName[kPathLength];
    if (fileName && fileName[0] != '/' && fileName[0] != '\\')
        // A name from code ("game/tower.kvo") lies under the object folder as a set-relative
        // name of a level file does ("/game" + "tower.kvo").
        formatText(templateName, "/%s", fileName);
    else
        formatText(templateName, "%s", textOrEmpty(fileName));
    cutObjectExtension(templateName);
    return templateName;
}

// Asks the same question as the search in loadObject, letter case ignored and LOD entries left
// out, but loads nothing.
bool cLevel::hasObject(const char* fileName) const
{
    const std::string templateName = templateNameOfFile(fileName);
    for (const tTemplate& entry : templates)
        if (entry.key != -1 && entry.data && entry.data->name && strcasecmp(entry.data->name, templateName.c_str()) == 0)
            return true;
    return false;
}

// Gives the template of an object file, from the table if it is there and from disk otherwise, so
// that any number of instances share one copy of the data. The pointer leads into the table;
// callers copy the key from it before they load anything else.
cLevel::tTemplate* cLevel::loadObject(const char* fileName, const char* set)
{
    char templateName[kPathLength];
    if (set) {
        formatText(templateName, "%s/%s", set, textOrEmpty(fileName));
        cutObjectExtension(templateName);
    } else {
        formatText(templateName, "%s", templateNameOfFile(fileName).c_str());
    }

    // Entries with key -1 are passed over: loadLodLevel keeps its data in this table under that
    // key, and such an entry cannot make instances.
    for (tTemplate& entry : templates)
        if (entry.key != -1 && entry.data && entry.data->name && strcasecmp(entry.data->name, templateName) == 0)
            return &entry;

    char kvoPath[kPathLength];
    char kvbPath[kPathLength];
    // The template name begins with a separator, so the folder is put in front without one:
    // "objects" and "/game/tower" give "objects/game/tower.kvo". Both paths go to the loader,
    // which reports through fromKvo which kind it read.
    formatText(kvoPath, "%s%s.kvo", textOrEmpty(kvoDirectory), templateName);
    formatText(kvbPath, "%s%s.kvb", textOrEmpty(kvbDirectory), templateName);
    tKvoObjectData* data = loadKvo(kvoPath, kvbPath, templateName);
    // The stored name must be the one searched for above, or the next request for the same file
    // would load it again.
    std::free(data->name);
    data->name = duplicateString(templateName);

    int32_t key = -1;
    if (cInstancePool* pool = instancePool()) {
        cInstancePool::tSurfaceList surfaces = surfaceListOf(data, this);
        surfaces.skeleton = data->rootBone;
        key = pool->addObject(&surfaces, templateName);
    }
    // The last value starts the entry as ready to unload. createInstance resets it when the first
    // instance is made; a template that never gets one is removed by the next
    // unloadFlaggedObjects.
    templates.push_back({key, data, 1});
    return &templates.back();
}

tKvoObjectData* cLevel::loadKvo(const char* kvoPath, const char* kvbPath, const char* templateName)
{
    bool fromKvo = false;
    tKvoObjectData* data = loadObjectFiles(kvoPath, kvbPath, &fromKvo);
    // Every surface leaves with a geometry: where none was read, the shared error geometry takes
    // its place and the material name is dropped. Collision objects are exempt from the warning,
    // as readInstanceObject asks for one for every dynamic instance whether or not it exists.
    for (tKvoSurface& surface : data->surfaces) {
        if (!surface.geometry) {
            if (!std::strstr(templateName, "_coll"))
                LOG_WRN(BASE, "Failed to load geometry from <%s>!", templateName);
            surface.geometry = errorGeometry();
            std::free(surface.materialName);
            surface.materialName = nullptr;
            continue;
        }
        if (!surface.materialName)
            LOG_WRN(BASE, "Failed to load material from <%s>!", kvoPath);
        // The rest is preparation that only data read from the text form gets here; data from a
        // kvb file is used as it was loaded.
        if (!fromKvo)
            continue;
        auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(surface.geometry);
        if (!geometry)
            continue;
        if (surface.materialName && std::strstr(surface.materialName, "flare_"))
            writeFlareCentres(geometry);
        else if (!std::strstr(templateName, "coll_"))
            geometry->calculateTangents();
    }
    return data;
}

void cLevel::unloadTemplateData(tTemplate& entry)
{
    if (!entry.data)
        return;
    // Each geometry is unbound from the renderer before its data is destroyed. The error geometry
    // is shared between templates and must stay bound for the others. Clearing entry.data lets a
    // second call on the same entry return at once.
    IRenderResourceBinder* binder = getRenderResourceBinder();
    IGeometry* shared = errorGeometry();
    for (tKvoSurface& surface : entry.data->surfaces)
        if (binder && surface.geometry && surface.geometry != shared)
            binder->unBindGeometry(surface.geometry);
    destroyKvoObjectData(entry.data);
    entry.data = nullptr;
}

// Loads the object if needed and gives the key that createInstanceAutoId and the other creating
// methods take. Without an instance pool the key is -1.
int32_t cLevel::getObject(const char* fileName)
{
    tTemplate* entry = loadObject(fileName, nullptr);
    return entry ? entry->key : -1;
}

uint8_t cLevel::getNSurface(int32_t templateKey)
{
    // The pool hands out a description that the caller has to delete. The count is read before
    // that, as is the pointer in getGeometry, where the list goes but the geometry it pointed to
    // stays.
    cInstancePool* pool = instancePool();
    cInstancePool::tSurfaceList* description = pool ? pool->getObjectDescription(templateKey) : nullptr;
    if (!description)
        return 0;
    const uint8_t count = description->nSurface;
    delete description;
    return count;
}

IGeometry* cLevel::getGeometry(int32_t templateKey, uint32_t geometryIdx)
{
    cInstancePool* pool = instancePool();
    cInstancePool::tSurfaceList* data = pool ? pool->getObjectDescription(templateKey) : nullptr;
    if (!data)
        return nullptr;
    IGeometry* geometry = nullptr;
    if (KV_ASSERT(BASE, geometryIdx < data->nSurface) && geometryIdx < data->geometries.size())
        geometry = data->geometries[geometryIdx];
    delete data;
    return geometry;
}

void cLevel::loadLodLevel(const char* set, const char* name, int32_t templateKey, float distance)
{
    // Adds a coarser or finer version to an existing template, to be used from the given distance.
    // The data goes into the table under key -1, so no lookup by name or key finds it and
    // unloadObject cannot take it away; it lives until clear.
    if (!KV_ASSERT(BASE, set != NULL) || !KV_ASSERT(BASE, name != NULL))
        return;
    char path[kPathLength];
    formatText(path, "%s/%s", set, name);
    cutObjectExtension(path);
    char kvoPath[kPathLength];
    char kvbPath[kPathLength];
    formatText(kvoPath, "%s/%s.kvo", textOrEmpty(kvoDirectory), path);
    formatText(kvbPath, "%s/%s.kvb", textOrEmpty(kvbDirectory), path);
    tKvoObjectData* data = loadKvo(kvoPath, kvbPath, path);
    std::free(data->name);
    data->name = duplicateString(path);
    templates.push_back({-1, data, 0});

    cInstancePool::tSurfaceList description = surfaceListOf(data, this);
    if (cInstancePool* pool = instancePool())
        pool->setLodLevel(templateKey, &description, distance);
}

void cLevel::unloadFlaggedObjects()
{
    cInstancePool* pool = instancePool();
    // The index moves on only when nothing was erased, because the next entry slides into the
    // freed place. The pool lets go of the template before its data is destroyed, since the pool's
    // description refers to those geometries.
    for (size_t i = 0; i < templates.size();) {
        if (!templates[i].unload) {
            ++i;
            continue;
        }
        if (pool)
            pool->removeObject(templates[i].key);
        unloadTemplateData(templates[i]);
        templates.erase(templates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void cLevel::unloadObject(int32_t templateKey)
{
    cInstancePool* pool = instancePool();
    for (size_t i = 0; i < templates.size();) {
        // Key -1 is refused, because all LOD entries share it and would go together.
        if (templates[i].key != templateKey || templateKey == -1) {
            ++i;
            continue;
        }
        if (pool)
            pool->removeObject(templates[i].key);
        unloadTemplateData(templates[i]);
        templates.erase(templates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- instances ----------------------------------------------------------------------------

IObject* cLevel::createInstance(uint32_t instanceId, int32_t templateKey, const char* name, tGroup* group,
                                uint8_t dynamic, int32_t collisionKey, IObject* parent)
{
    // The one place where instances come into being; all other creating methods end here. It makes
    // the object through the pool, records it and marks its template as in use. The script is the
    // caller's task, as is the commit of the dependency proxy after it.
    const uint32_t objectID = static_cast<uint32_t>(templateKey);
    KV_ASSERT(BASE, objectID != 0xffffffff);
    cInstancePool* pool = instancePool();
    if (!pool)
        return nullptr;
    // The pool takes a list that ends in a null pointer and gets the proxies, not the real
    // targets, so the new components show up only with the next commit.
    std::vector<IRenderTarget*> targets(renderTargetProxies.begin(), renderTargetProxies.end());
    targets.push_back(nullptr);
    IObject* object = pool->createInstance(templateKey, name, parent, dependencyGraphProxy, 1, collisionKey, dynamic,
                                           targets.data(), spacePartitionProxy);
    if (!object)
        return nullptr;
    object->setInstanceId(static_cast<int32_t>(instanceId));
    // Only objects without a parent get a node; children live and die with their root. The node
    // belongs to the instance list and the group holds a plain pointer to it, which
    // dropInstanceNode has to remove before the node is freed.
    if (!parent) {
        auto node = std::make_unique<tInstance>();
        node->object = object;
        node->groupIndex = -1;
        node->templateKey = templateKey;
        if (group) {
            group->instances.push_back(node.get());
            node->groupIndex = group->index;
        }
        instances.push_back(std::move(node));
    }
    // An instance keeps the template alive: the flag set by loadObject, or by the deletion of the
    // last instance, is taken back, so unloadFlaggedObjects leaves this entry alone.
    for (tTemplate& entry : templates)
        if (entry.key == templateKey)
            entry.unload = 0;
    if (!isLoading())
        commitProxies();
    return object;
}

void cLevel::createObjectScript(IObject* object, const char* scriptName)
{
    // An object without a script name simply gets no script, while a name the script system does
    // not know is logged. In both cases the object stays as it is.
    if (!KV_ASSERT(BASE, object != NULL) || !scriptName)
        return;
    IScriptSystem* system = scriptSystem();
    IScriptResource* resource = system ? system->findScriptResource(scriptName) : nullptr;
    if (!resource) {
        LOG_ERR(BASE, "Script not found with name <%s>", scriptName);
        return;
    }
    auto* component = dynamic_cast<IScriptComponent*>(gKernel->get(ClassID::SCRIPT_COMPONENT));
    if (!component)
        return;
    IScriptEnvironment* environment = component->setResource(resource);
    // Storing the component tells it its object, which its environment then holds.
    object->setComponent(IObject::SCRIPT_COMPONENT_SLOT, component);
    // Written into the environment before the component is inserted into the dependency graph, so
    // the script has its level from its first run on.
    setPointerParameter(environment, "level", static_cast<ILevel*>(this));
    component->insert(dependencyGraphProxy, 1);
    // Components are listed by script name, one entry per script, for getScriptComponent and
    // resetObjects. detachInstance takes them out again; an entry stays when its last component
    // goes and then counts 0.
    tScriptEntry* entry = getScriptByName(scriptName);
    if (!entry) {
        scripts.push_back({scriptName, {}});
        entry = &scripts.back();
    }
    entry->components.push_back(component);
}

cLevel::tScriptEntry* cLevel::getScriptByName(const char* scriptName)
{
    if (!KV_ASSERT(BASE, scriptName != NULL))
        return nullptr;
    for (tScriptEntry& entry : scripts)
        if (entry.name == scriptName)
            return &entry;
    return nullptr;
}

IObject* cLevel::createInstanceAutoId(int32_t templateKey, const char* name, uint8_t dynamic, IObject* parent)
{
    char uniqueName[UNIQUE_NAME_LENGTH];
    // Without a name the instance is numbered after its file: a first instance of "/game/tower"
    // becomes "tower.000". The id is drawn only once the name is settled, so a failed name uses up
    // no id.
    if (!name) {
        tTemplate* entry = findTemplate(templateKey);
        const char* base = entry && entry->data && entry->data->name ? entry->data->name : "";
        if (const char* slash = std::strrchr(base, '/'))
            base = slash + 1;
        if (!getNextUniqueInstanceName(base, uniqueName))
            return nullptr;
        name = uniqueName;
    }
    const uint32_t instanceId = nextInstanceId++;
    return createInstanceWithId(templateKey, name, instanceId, dynamic, parent);
}

IObject* cLevel::createInstanceWithId(int32_t templateKey, const char* newInstanceName, uint32_t instanceId,
                                      uint8_t dynamic, IObject* parent)
{
    KV_ASSERT(BASE, newInstanceName != NULL);
    // Ids must have been given out already: callers draw one with nextInstanceId++ and pass it on.
    // An id from beyond the counter would be given out a second time later.
    KV_ASSERT(BASE, instanceId < nextInstanceId);
    IObject* object = createInstance(instanceId, templateKey, textOrEmpty(newInstanceName), nullptr, dynamic, -1,
                                     parent);
    if (!object)
        return nullptr;
    if (tTemplate* entry = findTemplate(templateKey))
        createObjectScript(object, entry->data ? entry->data->scriptName : nullptr);
    // While a level loads, finishSections commits for all objects at once. Later on it happens
    // here, after the script was added, so that the links of object and script arrive together.
    if (!isLoading())
        dependencyGraphProxy->commitChanges();
    return object;
}

IObject* cLevel::duplicateInstanceAutoId(const char* fileName, const char* name)
{
    // The base name is the part after the last '/' without its extension, so "/game/tower.kvo"
    // leads to names such as "tower.003". The loaded templates are not consulted until
    // duplicateInstanceWithId.
    char uniqueName[UNIQUE_NAME_LENGTH];
    if (!name) {
        char base[kPathLength];
        const char* slash = fileName ? std::strrchr(fileName, '/') : nullptr;
        formatText(base, "%s", slash ? slash + 1 : textOrEmpty(fileName));
        cutObjectExtension(base);
        if (!getNextUniqueInstanceName(base, uniqueName))
            return nullptr;
        name = uniqueName;
    }
    const uint32_t instanceId = nextInstanceId++;
    return duplicateInstanceWithId(fileName, name, instanceId);
}

IObject* cLevel::duplicateInstanceWithId(const char* instanceName, const char* newInstanceName, uint32_t instanceId)
{
    KV_ASSERT(BASE, instanceName != NULL);
    KV_ASSERT(BASE, newInstanceName != NULL);
    KV_ASSERT(BASE, instanceId < nextInstanceId);
    char templateName[128];
    // Finds a template that is already loaded and loads nothing: an unknown name is logged and
    // answered with null. The name is brought into the template form first, but compared with its
    // letter case, unlike in loadObject.
    if (instanceName && instanceName[0] != '/' && instanceName[0] != '\\')
        formatText(templateName, "/%s", instanceName);
    else
        formatText(templateName, "%s", textOrEmpty(instanceName));
    cutObjectExtension(templateName);
    tTemplate* entry = nullptr;
    for (tTemplate& candidate : templates)
        if (candidate.data && candidate.data->name && std::strcmp(candidate.data->name, templateName) == 0) {
            entry = &candidate;
            break;
        }
    if (!entry) {
        LOG_ERR(BASE, "Object not found: %s", templateName);
        return nullptr;
    }
    const std::string scriptName = textOrEmpty(entry->data->scriptName);
    IObject* object = createInstance(instanceId, entry->key, textOrEmpty(newInstanceName), nullptr, 0, -1, nullptr);
    if (!object)
        return nullptr;
    createObjectScript(object, scriptName.empty() ? nullptr : scriptName.c_str());
    if (!isLoading())
        dependencyGraphProxy->commitChanges();
    return object;
}

void cLevel::detachRenderComponents(IObject* object)
{
    if (!object)
        return;
    // The link between the component and the real target is cut in the real graph, and the proxy
    // forgets the component, so that no later commit brings it back. The children of an object
    // tree are handled the same way, level by level.
    if (auto* render = componentOf<IRenderComponent>(object, IObject::RENDER_COMPONENT_SLOT)) {
        cDependencyGraph* graph = realGraph();
        for (cLevelLoaderRenderTarget* proxy : renderTargetProxies) {
            if (graph && proxy->getRenderTarget())
                graph->removeLink(render, proxy->getRenderTarget());
            proxy->removeRenderComponent(render);
        }
    }
    if (auto* tree = componentOf<cObjectTreeComponent>(object, IObject::OBJECT_TREE_COMPONENT_SLOT))
        for (uint16_t i = 0; i < tree->getNChild(); ++i)
            detachRenderComponents(tree->getChild(i));
}

void cLevel::detachInstance(IObject* object)
{
    // Takes an object out of all that the level ties it to, but does not destroy it. It must run
    // before the pool's destroyInstance, while the components can still be reached.
    if (auto* script = componentOf<IScriptComponent>(object, IObject::SCRIPT_COMPONENT_SLOT)) {
        for (tScriptEntry& entry : scripts) {
            auto found = std::find(entry.components.begin(), entry.components.end(), script);
            if (found == entry.components.end())
                continue;
            *found = entry.components.back();
            // The last component takes the free place, which saves moving the others but changes
            // their order. An index given to getScriptComponent is therefore not stable across
            // deletions.
            entry.components.pop_back();
            break;
        }
        // During resetObjects this tells the running loop that the component is gone, so that the
        // loop does not touch it after it was released.
        if (resetPending)
            resetPending->erase(script);
        // The order counts: first the graph lets go of the component, then the object, and only
        // then is it released. Otherwise one of them would hold a pointer to freed memory.
        if (cDependencyGraph* graph = realGraph())
            script->remove(graph);
        object->removeComponent(IObject::SCRIPT_COMPONENT_SLOT);
        releaseObject(script);
    }
    detachRenderComponents(object);
}

void cLevel::dropInstanceNode(tInstance* node)
{
    // Groups first, because they hold plain pointers and the erase from the instance list frees
    // the node. The node must be in that list: with no match, erase would be given the end
    // iterator, which is not allowed.
    for (const std::unique_ptr<tGroup>& group : groups)
        group->instances.erase(std::remove(group->instances.begin(), group->instances.end(), node),
                               group->instances.end());
    instances.erase(std::find_if(instances.begin(), instances.end(),
                                 [node](const std::unique_ptr<tInstance>& entry) { return entry.get() == node; }));
}

cLevel::tInstance* cLevel::findInstanceNode(IObject* object)
{
    for (const std::unique_ptr<tInstance>& entry : instances)
        if (object && entry->object == object)
            return entry.get();
    return nullptr;
}

bool cLevel::getPlacedFrame(IObject* object, float* matrix)
{
    const tInstance* node = findInstanceNode(object);
    // Answers only for instances that have a place of their own in the level, from the file or
    // from setPlacedFrame. It is the stored frame, not the spot where a script may have moved the
    // object since.
    if (!node || !node->placed || !matrix)
        return false;
    std::memcpy(matrix, node->frame, sizeof(node->frame));
    return true;
}

void cLevel::setPlacedFrame(IObject* object, const float* matrix)
{
    // Stores where the object belongs in the level and makes it part of a save, also when it was
    // created by code. The object itself is not moved.
    tInstance* node = findInstanceNode(object);
    if (!node || !matrix)
        return;
    std::memcpy(node->frame, matrix, sizeof(node->frame));
    node->placed = true;
}

int32_t cLevel::getInstanceGroup(IObject* object)
{
    const tInstance* node = findInstanceNode(object);
    return node ? node->groupIndex : -1;
}

void cLevel::setInstanceGroup(IObject* object, int32_t groupIndex)
{
    tInstance* node = findInstanceNode(object);
    if (!node || node->groupIndex == groupIndex)
        return;
    tGroup* target = nullptr;
    for (const std::unique_ptr<tGroup>& group : groups)
        if (group->index == groupIndex)
            target = group.get();
    // -1 takes the instance out of its group. An index that no active group has changes nothing,
    // and this is tested before the node leaves its old group.
    if (groupIndex != -1 && !target)
        return;
    for (const std::unique_ptr<tGroup>& group : groups)
        group->instances.erase(std::remove(group->instances.begin(), group->instances.end(), node),
                               group->instances.end());
    node->groupIndex = groupIndex;
    if (target)
        target->instances.push_back(node);
}

void cLevel::deleteInstance(IObject* object)
{
    if (!object)
        return;
    // The editor deletes its selection one object at a time, and an object's script may delete
    // others as it goes (Letsarb its replicas): a selected object leaves the selection before
    // it is freed, whoever deletes it.
    if (auto* selection = kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST))
        selection->removeObject(object);
    // The node is found by comparing object pointers, before the object is destroyed. A child
    // object has no node: it is detached and destroyed, and the method ends there.
    tInstance* node = nullptr;
    for (const std::unique_ptr<tInstance>& entry : instances)
        if (entry->object == object) {
            node = entry.get();
            break;
        }
    detachInstance(object);
    cInstancePool* pool = instancePool();
    const uint8_t lastInstance = pool ? pool->destroyInstance(object) : 0;
    if (!node)
        return;
    // When the pool reports the last instance, the template is only flagged. Its data stays until
    // unloadFlaggedObjects, so a new instance made before that costs no loading.
    if (lastInstance)
        for (tTemplate& entry : templates)
            if (entry.key == node->templateKey)
                entry.unload = 1;
    dropInstanceNode(node);
}

bool cLevel::getNextUniqueInstanceName(const char* instanceNameWithoutCounter, char* uniqueName)
{
    if (!KV_ASSERT(BASE, instanceNameWithoutCounter != NULL) || !KV_ASSERT(BASE, uniqueName != NULL))
        return false;
    const size_t length = std::strlen(instanceNameWithoutCounter);
    // The name gets a dot, three digits and the final zero, 5 characters more. The longest base
    // allowed is thus UNIQUE_NAME_LENGTH - 5, which fills the buffer exactly.
    if (length >= UNIQUE_NAME_LENGTH - 4) {
        LOG_ERR(BASE, "Buffer too small!");
        KV_ASSERT(BASE, length < UNIQUE_NAME_LENGTH - 4);
        return false;
    }
    int32_t highest = -1;
    for (const std::unique_ptr<tInstance>& entry : instances) {
        const char* name = entry->object ? entry->object->getObjectName() : nullptr;
        // Counts only names that consist of the base, a dot and a number. With "tower.000",
        // "tower.007" and "towers.009" present, the highest for "tower" is 7 and the result is
        // "tower.008". Gaps are not filled, and with no match the count starts at 000.
        if (!name || std::strncmp(name, instanceNameWithoutCounter, length) != 0 || name[length] != '.')
            continue;
        int32_t number = 0;
        if (std::sscanf(name + length + 1, "%d", &number) == 1 && number > highest)
            highest = number;
    }
    std::snprintf(uniqueName, UNIQUE_NAME_LENGTH, "%s.%03d", instanceNameWithoutCounter, highest + 1);
    return true;
}

void cLevel::showObject(IObject* object)
{
    if (KV_ASSERT(BASE, object != NULL))
        setObjectShown(object, true);
}

void cLevel::hideObject(IObject* object)
{
    if (KV_ASSERT(BASE, object != NULL))
        setObjectShown(object, false);
}

void cLevel::setObjectShown(IObject* object, bool shown)
{
    // Works on the object's own render component through the proxies of all render targets. While
    // loading, the change waits for finishSections; afterwards each proxy commits at once.
    auto* render = componentOf<IRenderComponent>(object, IObject::RENDER_COMPONENT_SLOT);
    if (!render)
        return;
    for (cLevelLoaderRenderTarget* proxy : renderTargetProxies) {
        if (shown) {
            proxy->addRenderComponent(render);
            proxy->setRenderComponentVisible(render, 1, 1.0f);
        } else {
            proxy->removeRenderComponent(render);
        }
        if (!isLoading())
            proxy->commitChanges();
    }
}

IObject* cLevel::getInstance(uint32_t index) const
{
    return index < instances.size() ? instances[index]->object : nullptr;
}

int32_t cLevel::getInstanceIndex(IObject* object) const
{
    for (size_t i = 0; object && i < instances.size(); ++i)
        if (instances[i]->object == object)
            return static_cast<int32_t>(i);
    return -1;
}

void cLevel::moveInstance(IObject* object, uint32_t index)
{
    const int32_t from = getInstanceIndex(object);
    if (from < 0)
        return;
    // The entry is taken out first, so the index counts in the list without it: moving A to 2 in
    // A, B, C, D gives B, C, A, D. An index past the end puts it last. Only the order changes; the
    // node and the pointers groups have to it stay.
    std::unique_ptr<tInstance> entry = std::move(instances[static_cast<size_t>(from)]);
    instances.erase(instances.begin() + from);
    const size_t to = std::min<size_t>(index, instances.size());
    instances.insert(instances.begin() + static_cast<std::ptrdiff_t>(to), std::move(entry));
}

IObject* cLevel::getLocator(uint32_t index) const
{
    return index < locators.size() ? locators[index]->object : nullptr;
}

const char* cLevel::getPropertyKey(uint32_t index) const
{
    return index < properties.size() ? properties[index].key.c_str() : nullptr;
}

const char* cLevel::getPropertyValue(uint32_t index) const
{
    return index < properties.size() ? properties[index].value.c_str() : nullptr;
}

IObject* cLevel::getObjectByName(const char* text)
{
    if (!text)
        return nullptr;
    // Three passes over the list, from strict to loose: the whole name, then the name up to its
    // '(', then any name that begins with the text. For "tower" an instance "tower(/game/tower)"
    // is thus found before a "tower2" that stands earlier in the list. Within a pass the first one
    // wins.
    const size_t length = std::strlen(text);
    for (const std::unique_ptr<tInstance>& entry : instances) {
        const char* name = entry->object->getObjectName();
        if (name && std::strcmp(name, text) == 0)
            return entry->object;
    }
    for (const std::unique_ptr<tInstance>& entry : instances) {
        const char* name = entry->object->getObjectName();
        const char* bracket = name ? std::strchr(name, '(') : nullptr;
        if (bracket && bracket == name + length && std::strncmp(name, text, length) == 0)
            return entry->object;
    }
    for (const std::unique_ptr<tInstance>& entry : instances) {
        const char* name = entry->object->getObjectName();
        if (name && std::strncmp(name, text, length) == 0)
            return entry->object;
    }
    return nullptr;
}

IObject* cLevel::getObjectByInstanceId(int32_t instanceId)
{
    for (const std::unique_ptr<tInstance>& entry : instances)
        if (entry->object->getInstanceId() == instanceId)
            return entry->object;
    return nullptr;
}

// ---- scripts ------------------------------------------------------------------------------

uint32_t cLevel::getNScriptComponents(const char* scriptName)
{
    tScriptEntry* script = getScriptByName(scriptName);
    return script ? static_cast<uint32_t>(script->components.size()) : 0;
}

IScriptComponent* cLevel::getScriptComponent(const char* scriptName, uint32_t idx)
{
    tScriptEntry* script = getScriptByName(scriptName);
    if (!script)
        return nullptr;
    if (idx >= script->components.size()) {
        logAssertFailed(ILog::BASE, KV_FUNCTION, __FILE__, __LINE__, "idx < script->nScriptComponents");
        return nullptr;
    }
    return script->components[idx];
}

void cLevel::resetObjects()
{
    for (const std::unique_ptr<tInstance>& entry : instances)
        entry->object->reset();
    IScriptSystem* system = scriptSystem();
    if (!system)
        return;
    // The level script is restarted before the object scripts, so those start with a level script
    // that is already set up.
    if (levelScriptComponent) {
        system->killScriptComponent(levelScriptComponent);
        system->initScriptComponent(levelScriptComponent);
    }
    // A kill may delete instances with scripts (which leave the lists) and an init may make
    // some (which their maker inits): the components reset are those the level held at the
    // start and holds still, each once.
    std::vector<IScriptComponent*> order;
    for (const tScriptEntry& entry : scripts)
        order.insert(order.end(), entry.components.begin(), entry.components.end());
    std::unordered_set<const IScriptComponent*> pending(order.begin(), order.end());
    resetPending = &pending;
    for (IScriptComponent* component : order) {
        // erase gives 0 for a component that detachInstance has taken out meanwhile. Its pointer
        // may no longer lead to anything, so it is only looked up here, never followed.
        if (!pending.erase(component))
            continue;
        system->killScriptComponent(component);
        system->initScriptComponent(component);
    }
    // The set is a local variable, so the pointer to it must be cleared before the method ends;
    // detachInstance tests it on every deletion.
    resetPending = nullptr;
}

// ---- groups and locators ------------------------------------------------------------------

void cLevel::setActiveGroups(const char* const* groupNames)
{
    // Takes a list that ends in a null pointer, and a null list means no groups. A name's position
    // becomes the group index stored in nodes and locators. The new groups start empty and are
    // filled as elements are read, so this has to come before loading.
    groups.clear();
    for (int32_t i = 0; groupNames && groupNames[i]; ++i) {
        auto group = std::make_unique<tGroup>();
        group->index = i;
        group->name = groupNames[i];
        groups.push_back(std::move(group));
    }
}

uint8_t cLevel::getNumActiveGroups()
{
    return static_cast<uint8_t>(groups.size());
}

uint8_t cLevel::getGroupIndex(const char* name)
{
    // 255 means no such group, also for a null name. If a name was given twice, the last one
    // counts, whereas the reader of instances takes the first.
    uint8_t index = 255;
    for (const std::unique_ptr<tGroup>& group : groups)
        if (name && group->name == name)
            index = static_cast<uint8_t>(group->index);
    return index;
}

uint32_t cLevel::getNObjectsInGroup(uint8_t groupIdx)
{
    if (!KV_ASSERT(BASE, groupIdx < getNumActiveGroups()))
        return 0;
    const tGroup& group = *groups[groupIdx];
    return static_cast<uint32_t>(group.instances.size() + group.locators.size());
}

IObject* cLevel::getObjectFromGroup(uint8_t groupIdx, uint32_t index)
{
    if (!KV_ASSERT(BASE, groupIdx < getNumActiveGroups()))
        return nullptr;
    const tGroup& group = *groups[groupIdx];
    IObject* object = nullptr;
    // Instances come first and locators after them under one running index: with 3 instances,
    // index 4 is locator 1. Leaving or joining a group therefore shifts the index of the locators.
    if (index < group.instances.size())
        object = group.instances[index]->object;
    else if (index - group.instances.size() < group.locators.size())
        object = group.locators[index - group.instances.size()]->object;
    if (!KV_ASSERT(BASE, object != NULL))
        return nullptr;
    return object;
}

bool cLevel::getCameraFrame(const char* name, float* position, float* rotation, uint8_t* group)
{
    if (!position || !rotation)
        return false;
    // The outputs are set to the origin and no rotation before the search, so they are usable even
    // when the answer is false. Positions 0, 5 and 10 are the diagonal of three rows of 4 floats;
    // the caller must give room for 4 and 12 floats.
    std::fill(position, position + 4, 0.0f);
    for (int k = 0; k < 12; ++k)
        rotation[k] = k % 5 == 0 ? 1.0f : 0.0f;
    const size_t length = name ? std::strlen(name) : 0;
    for (const std::unique_ptr<tLocator>& locator : locators) {
        // Compares only the length of the given name, so "start" also finds "start_01"; the first
        // locator in the list wins.
        if (!name || std::strncmp(locator->name.c_str(), name, length) != 0)
            continue;
        std::memcpy(position, locator->position, sizeof(locator->position));
        std::memcpy(rotation, locator->rotation, sizeof(locator->rotation));
        if (group)
            *group = static_cast<uint8_t>(locator->groupIndex & 0xff);
        return true;
    }
    return false;
}

bool cLevel::getCameraFrameWithoutGroup(const char* name, float* position, float* rotation)
{
    return getCameraFrame(name, position, rotation, nullptr);
}

// ---- graphs -------------------------------------------------------------------------------

const char* cLevel::getGraphName(uint32_t index)
{
    return index < graphs.size() ? graphs[index].name.c_str() : nullptr;
}

cGraph* cLevel::getGraph(const char* namePrefix)
{
    // Finds by the beginning of the name, unlike removeGraph, which needs the whole name. A null
    // prefix finds nothing.
    for (const tGraphEntry& entry : graphs)
        if (levelStartsWith(entry.name.c_str(), namePrefix))
            return entry.graph;
    return nullptr;
}

void cLevel::removeGraph(const char* name)
{
    for (size_t i = 0; name && i < graphs.size(); ++i) {
        if (graphs[i].name != name)
            continue;
        releaseObject(graphs[i].graph);
        // The last entry takes the free place, so the index of one other graph changes with every
        // removal.
        graphs[i] = std::move(graphs.back());
        graphs.pop_back();
        return;
    }
}

cGraph* cLevel::createGraph(const char* name)
{
    auto* graph = dynamic_cast<cGraph*>(gKernel->get(ClassID::GRAPH));
    // Set and file name are left empty, which is how saveToKvl recognises a graph that still needs
    // a file of its own.
    if (graph)
        graphs.push_back({graph, textOrEmpty(name), -1});
    return graph;
}

// ---- settings -----------------------------------------------------------------------------

void cLevel::setKvoDirectory(const char* directory)
{
    // The old text is freed before the new one is copied, so the argument must not be the level's
    // own current folder text.
    std::free(kvoDirectory);
    kvoDirectory = duplicateString(directory);
}

void cLevel::setKvbDirectory(const char* directory)
{
    std::free(kvbDirectory);
    kvbDirectory = duplicateString(directory);
}

void cLevel::setRenderTargets(IRenderTarget** renderTargets)
{
    if (!renderTargets)
        return;
    // Replaces all proxies, so components gathered in the old ones and not committed are gone; set
    // the targets before loading. The list ends in a null pointer, and a null list changes
    // nothing.
    for (cLevelLoaderRenderTarget* proxy : renderTargetProxies)
        delete proxy;
    renderTargetProxies.clear();
    for (int i = 0; renderTargets[i]; ++i)
        renderTargetProxies.push_back(new cLevelLoaderRenderTarget(renderTargets[i]));
}

void cLevel::setLightDirection(float x, float y, float z)
{
    lightDirection = glm::vec4(x, y, z, 0.0f);
}

void cLevel::setProgressPointer(float* pointer)
{
    progress = pointer;
    // Set to 0 at once, so that the owner does not see an old value before the first step. The
    // level writes through this pointer while loading, so the target must live that long or be
    // replaced with null.
    if (progress)
        *progress = 0.0f;
}

void cLevel::setSpacePartitionManager(ISpacePartitionManager* manager)
{
    spacePartitionManager = manager;
    delete spacePartitionProxy;
    spacePartitionProxy = new cLevelLoaderSpacePartitionManager(manager);
}

uint32_t cLevel::getRenderTargetMask()
{
    uint32_t mask = 0;
    for (cLevelLoaderRenderTarget* proxy : renderTargetProxies)
        if (IRenderTarget* target = proxy->getRenderTarget())
            mask |= 1u << (static_cast<uint32_t>(target->getType()) % 32u);
    return mask;
}

// ---- clear --------------------------------------------------------------------------------

void cLevel::clear()
{
    IScriptSystem* system = scriptSystem();
    cDependencyGraph* graph = realGraph();
    cInstancePool* pool = instancePool();

    // The level script is stopped first, while the instances it may refer to still exist. Its
    // component is released only near the end, when they are gone.
    if (system && levelScriptComponent)
        system->killScriptComponent(levelScriptComponent);

    // Instances go in list order; the memory of the next four is asked for meanwhile, each a
    // step further: the list's own node, then the steps of cInstancePool::prefetchInstance.
    while (!instances.empty()) {
        if (pool) {
            const size_t ahead = instances.size();
            if (ahead > 4)
                prefetchHeapBlock(instances[4].get(), sizeof(tInstance));
            if (ahead > 3)
                pool->prefetchInstance(instances[3]->object, cInstancePool::PREFETCH_OBJECT);
            if (ahead > 2)
                pool->prefetchInstance(instances[2]->object, cInstancePool::PREFETCH_PARTS);
            if (ahead > 1)
                pool->prefetchInstance(instances[1]->object, cInstancePool::PREFETCH_LINKS);
        }
        // The node is out of the list before its object is taken apart, so a search of the list
        // during that time does not find a half-removed instance. The node itself is freed at the
        // end of each round.
        std::unique_ptr<tInstance> node = std::move(instances.front());
        instances.pop_front();
        detachInstance(node->object);
        if (pool)
            pool->destroyInstance(node->object);
    }
    // Only after the instance loop, because detachInstance looks each component up in these
    // entries.
    scripts.clear();

    // Every template leaves the pool before any data goes: a template's LOD data draws with
    // geometries of LOD-level entries that stand before it in the table.
    for (tTemplate& entry : templates)
        if (pool && entry.key != -1)
            pool->removeObject(entry.key);
    for (tTemplate& entry : templates)
        unloadTemplateData(entry);
    templates.clear();

    for (tGraphEntry& entry : graphs)
        releaseObject(entry.graph);
    graphs.clear();

    for (ICamera* camera : cameras) {
        IInput* input = inputSystem();
        // Everything that knows the camera lets go of it before it is released: input, container
        // and graph, each only where it exists.
        if (IInputComponent* component = camera->getInputComponent(); input && component)
            input->unregisterInputComponent(component);
        if (cameraContainer)
            cameraContainer->removeCamera(camera);
        if (graph)
            camera->remove(graph);
        releaseObject(camera);
    }
    cameras.clear();

    for (const std::unique_ptr<tLocator>& locator : locators) {
        if (cTransform* transform = locator->object->getTransform()) {
            // The transform writes into the locator's memory through these two pointers. They are
            // taken back before the list is cleared, since the object may live on elsewhere after
            // this release while the locator does not.
            transform->unRegisterUpdatePointer(locator->position);
            transform->unRegisterUpdatePointer(locator->rotation);
        }
        releaseObject(locator->object);
    }
    locators.clear();

    if (levelScriptComponent) {
        if (graph)
            levelScriptComponent->remove(graph);
        releaseObject(levelScriptComponent);
        levelScriptComponent = nullptr;
    }

    groups.clear();
    for (cLevelLoaderRenderTarget* proxy : renderTargetProxies)
        delete proxy;
    // The render targets are forgotten too. Before the next level is loaded, setRenderTargets must
    // be called again, or createInstance passes an empty list.
    renderTargetProxies.clear();
    nPointLights = 0;
    nDistantLights = 0;

    if (auto* scene = gKernel ? gKernel->getInstance<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER) : nullptr)
        scene->resetVisibility();
    setActiveGroups(nullptr);
}

// ---- kvl writer ---------------------------------------------------------------------------

namespace {

// The files of a save are written beside their places first and moved there only when every one
// of them was written: a save that fails leaves the level's files as they were.
constexpr char SAVING_SUFFIX[] = ".saving";

// A name as the file manager opens it: under the root folder when one is set.
std::string rootedPath(IFileManager* files, const std::string& name)
{
    // With the root "data", "levels/a.kvl" becomes "data/levels/a.kvl". Names that start with '/'
    // or contain ":/", as in "C:/maps/a.kvl", count as complete and stay as they are.
    const char* root = files->getRootDirectory();
    const bool absolute = !name.empty() && (name[0] == '/' || name.find(":/") != std::string::npos);
    return root && root[0] && !absolute ? std::string(root) + "/" + name : name;
}

// A graph file as a level names it: its set and its file name.
struct tGraphFileName {
    std::string set;
    std::string fileName;
};

// Sets and file names compared as the file layer finds files: either separator, any letter
// case, the set's outer separators and the file's ".kvg" left out.
std::string comparableGraphName(const tGraphFileName& name)
{
    // Gives one text for all spellings of a file: set "\Levels\Green" with "Path.kvg" and set
    // "/levels/green" with "path" both become "levels/green/path". It serves only for comparing
    // and is not a path to open.
    std::string set = name.set;
    std::string file = name.fileName;
    if (const size_t extension = file.find(".kvg"); extension != std::string::npos)
        file.resize(extension);
    std::string text = set + "/" + file;
    for (char& c : text)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t start = text.find_first_not_of('/');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// The graph files that the levels of the data folder name: every level file under "levels",
// and those beside the level being saved.
std::vector<tGraphFileName> graphFileNamesInUse(IFileManager* files, const char* levelPath)
{
    std::vector<std::string> levelFiles;
    // The error code versions of the file system calls are used so that an unreadable folder ends
    // its own search instead of throwing out of a save. The code is cleared after each folder, so
    // that one failure does not spoil the next search.
    std::error_code error;
    auto addLevels = [&](const std::string& folder, bool below) {
        const std::filesystem::path mapped = platform::mapPath(folder.c_str());
        if (!std::filesystem::is_directory(mapped, error))
            return;
        auto add = [&](const std::filesystem::directory_entry& entry) {
            std::string extension = entry.path().extension().string();
            for (char& c : extension)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::error_code unreadable;
            if (extension == ".kvl" && entry.is_regular_file(unreadable))
                levelFiles.push_back(entry.path().string());
        };
        if (below) {
            for (auto it = std::filesystem::recursive_directory_iterator(mapped, error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
                add(*it);
        } else {
            for (auto it = std::filesystem::directory_iterator(mapped, error);
                 !error && it != std::filesystem::directory_iterator(); it.increment(error))
                add(*it);
        }
        error.clear();
    };
    addLevels(rootedPath(files, "levels"), true);
    const std::string level = rootedPath(files, levelPath);
    const size_t slash = level.find_last_of("/\\");
    // Only the level's own folder is searched here, without those below. A level under "levels"
    // may be found by both searches; names listed twice do no harm, since the list is only
    // searched for matches.
    addLevels(slash == std::string::npos ? std::string(".") : level.substr(0, slash), false);

    std::vector<tGraphFileName> names;
    for (const std::string& levelFile : levelFiles) {
        FILE* file = platform::openFile(levelFile.c_str(), "rb");
        if (!file)
            continue;
        std::string text;
        char buffer[65536];
        for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            text.append(buffer, read);
        std::fclose(file);
        auto* xml = dynamic_cast<IXmlProcessor*>(gKernel->get(ClassID::XML_PROCESSOR));
        if (!xml)
            continue;
        // Each level is parsed as a document of its own, and just its graph references are read;
        // nothing is loaded. The names are copied into strings before the document is released. A
        // file that cannot be opened is passed over.
        xml->parse(text.c_str());
        IXmlProcessor::IXmlNode* root = xml->getRootNode();
        IXmlProcessor::IXmlNode* instances = root ? root->findChild("instances") : nullptr;
        for (uint32_t i = 0; instances && i < instances->getNumChildren(); ++i)
            if (IXmlProcessor::IXmlNode* graphRef = instances->getChild(i)->findChild("graphref"))
                names.push_back({textOrEmpty(graphRef->getPropertyString("set")),
                                 textOrEmpty(graphRef->getPropertyString("filename"))});
        releaseObject(xml);
    }
    return names;
}

// The file name of a graph made in the editor: after the level and the graph
// ("level03_1.graph.path.0000"), with a number added while a file of that name lies in the
// folder or a level names it: several levels share a folder, and none may write over another's
// graph.
std::string newGraphFileName(IFileManager* files, const std::string& kvoDirectory, const std::string& set,
                             const std::string& levelBase, const std::string& graphName,
                             const std::vector<tGraphFileName>& taken)
{
    const std::string base = (levelBase.empty() ? std::string() : levelBase + ".") + graphName;
    std::string candidate = base;
    // If "level03.path" is taken, "level03.path.2" is tried next, then "level03.path.3". Both
    // tests are needed: a file may lie there that no level names, and a level may name a file that
    // is not on disk at the moment.
    for (unsigned number = 2; number < 100000; ++number) {
        const std::string wanted = comparableGraphName({set, candidate});
        bool inUse = files->getFileTime(graphFilePath(kvoDirectory, set, candidate).c_str()) != -1;
        for (size_t i = 0; i < taken.size() && !inUse; ++i)
            inUse = comparableGraphName(taken[i]) == wanted;
        if (!inUse)
            break;
        candidate = base + "." + std::to_string(number);
    }
    return candidate;
}

// The set of the graph files a level gets: its folder's name under the objects folder
// ("/levels/green/02"). A level outside the data folder keeps them beside it, the set leading
// there from the objects folder ("/../../elsewhere"): under the objects folder they would lie in a
// copy of its whole path.
std::string graphSetOfLevel(IFileManager* files, const std::string& kvoDirectory, const std::string& levelPath)
{
    const size_t slash = levelPath.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : levelPath.substr(0, slash);
    const bool absolute = !levelPath.empty() && (levelPath[0] == '/' || levelPath.find(":/") != std::string::npos);
    // The plain case needs no look at the disk: "levels/green/02/level.kvl" gives
    // "/levels/green/02". A complete path or one with ".." must be resolved first, because its
    // text does not tell whether it leads into the data folder.
    if (!absolute && levelPath.find("..") == std::string::npos)
        return "/" + folder;
    std::error_code error;
    const auto onDisk = [&error](const std::string& name) {
        return std::filesystem::weakly_canonical(platform::mapPath(name.c_str()), error);
    };
    const std::filesystem::path root = onDisk(rootedPath(files, "."));
    const std::filesystem::path place = onDisk(rootedPath(files, folder.empty() ? "." : folder));
    // Both places have links and ".." resolved, so the relative path starts with ".." only if the
    // level lies outside the root. With the root at /game/data, a level in /game/data/levels gives
    // "/levels", and one directly in the root gives "/".
    const std::filesystem::path inRoot = place.lexically_relative(root);
    if (!inRoot.empty() && *inRoot.begin() != "..")
        return inRoot == "." ? "/" : "/" + inRoot.generic_string();
    // For a level outside, the set climbs out of the objects folder: from /game/data/objects to
    // /srv/maps it is "/../../../srv/maps". An empty result means that no relative path exists,
    // and the folder's own name is used.
    const std::filesystem::path fromObjects = place.lexically_relative(onDisk(rootedPath(files, kvoDirectory)));
    return fromObjects.empty() ? "/" + folder : "/" + fromObjects.generic_string();
}

// Whether two level names reach one file: the same file on disk, or, for a file not there
// (yet, or any more), the same place.
bool isSameLevelFile(IFileManager* files, const std::string& a, const std::string& b)
{
    const std::string first = rootedPath(files, a);
    const std::string second = rootedPath(files, b);
    if (platform::isSameFile(first.c_str(), second.c_str()))
        return true;
    std::error_code error;
    const auto place = [&error](const std::string& name) {
        return std::filesystem::absolute(platform::mapPath(name.c_str()), error).lexically_normal();
    };
    // Compares the places as text after "." and ".." are resolved, so "levels/a.kvl" and
    // "levels/green/../a.kvl" count as one file even before it exists.
    return place(first) == place(second);
}

// Why a file of that name may not be replaced, as an errno value; 0 when it may. An existing one
// must open for writing (one made read-only is not overwritten); a new one is tried when it is
// written.
int replaceRefusal(IFileManager* files, const std::string& name)
{
    if (files->getFileTime(name.c_str()) == -1)
        return 0;
    // Cleared first, so that an old error is not taken for the reason of this one. If the open
    // fails without a reason, EACCES stands in, because 0 would mean that the file may be
    // replaced. Opening for appending tests the right to write without emptying the file as WRITE
    // would.
    errno = 0;
    cBinaryFile* file = files->openBinaryFile(name.c_str(), IFile::APPEND);
    if (!file)
        return errno ? errno : EACCES;
    files->closeFile(file);
    return 0;
}

// A designer reads why: a read-only file or folder, say.
void logNotWritable(const std::string& name, int error)
{
    LOG_ERR(BASE, "Failed to open file for writing: %s (%s)", name.c_str(), systemErrorText(error));
}

} // namespace

bool cLevel::saveToKvl(const char* path, const char* const* exclusions)
{
    // Builds the whole document in memory, tries each target, writes everything under a temporary
    // name, and renames only after all of it succeeded. The exclusions are a list ending in null
    // with beginnings of template paths; instances of matching templates are left out. Only after
    // success do the graph entries and the level take over the new file names.
    IFileManager* files = getFileManager();
    auto* xml = dynamic_cast<IXmlProcessor*>(gKernel->get(ClassID::XML_PROCESSOR));
    if (!xml || !files || !path) {
        LOG_ERR(BASE, "Failed to open file for writing: %s", textOrEmpty(path));
        releaseObject(xml);
        return false;
    }
    xml->setVersion("1.0");
    IXmlProcessor::IXmlNode* level = xml->setRootNode("level");
    // Must be the version whose rotation keys addFrame writes, so that a later load picks the
    // matching row of kRotationKeys.
    level->addPropertyString("version", "0.1");

    if (!properties.empty()) {
        IXmlProcessor::IXmlNode* element = level->addChild("properties");
        for (const tProperty& property : properties) {
            IXmlProcessor::IXmlNode* child = element->addChild("property");
            child->addPropertyString("key", property.key.c_str());
            child->addPropertyString("value", property.value.c_str());
        }
    }

    auto groupName = [this](int32_t index) -> const char* {
        for (const std::unique_ptr<tGroup>& group : groups)
            if (group->index == index)
                return group->name.c_str();
        return nullptr;
    };
    // Shared by graphs, objects and locators, with one running number from 1 across the three. The
    // group is written by name, since its index depends on the order given to setActiveGroups; an
    // instance whose group is no longer active is written without one.
    auto addHead = [&groupName](IXmlProcessor::IXmlNode* element, int32_t& iid, const char* name, int32_t group) {
        element->addPropertyInt("iid", iid++);
        element->addPropertyString("name", textOrEmpty(name));
        if (const char* text = group != -1 ? groupName(group) : nullptr)
            element->addPropertyString("group", text);
    };

    IXmlProcessor::IXmlNode* list = level->addChild("instances");
    int32_t iid = 1;

    // The graph files to write, and the folders new ones need. A graph read from a file goes
    // back to that file, under the name the level gave it; a graph made since gets a file of its
    // own under the level's folder (the graph entries learn it once the save succeeded).
    struct tGraphFile {
        tGraphEntry* entry;
        std::string path;
        std::string set;
        std::string fileName;
        bool isNew;
    };
    std::vector<tGraphFile> graphFiles;
    std::vector<std::string> graphFolders;
    // Saved under another name, the level is a copy: each graph gets a file of its own, named
    // after the copy, and the files the original names stay the original's.
    const bool savedAsCopy = !fileName.empty() && !isSameLevelFile(files, fileName, path);
    // The graphs are not written yet: here only their names are settled and entered in the
    // document, and graphFiles remembers what to write once all targets have been tried.
    if (!graphs.empty()) {
        const std::string levelPath(path);
        const size_t slash = levelPath.find_last_of("/\\");
        const std::string levelSet = graphSetOfLevel(files, textOrEmpty(kvoDirectory), levelPath);
        std::string levelBase = slash == std::string::npos ? levelPath : levelPath.substr(slash + 1);
        // The base name ends at the first '.', so "level03_1.backup.kvl" gives "level03_1".
        levelBase = levelBase.substr(0, levelBase.find('.'));
        std::vector<tGraphFileName> taken;
        bool takenRead = false;
        for (tGraphEntry& entry : graphs) {
            const bool read = !entry.fileName.empty() && !savedAsCopy;
            std::string set = read ? entry.set : levelSet;
            std::string fileName = read ? entry.fileName : std::string();
            if (!read) {
                // Finding the names in use means reading every level file, so it is done once and
                // only if a graph needs a new name. The names of this level's own graphs are added
                // from memory, since they may not be in any file yet.
                if (!takenRead) {
                    taken = graphFileNamesInUse(files, path);
                    for (const tGraphEntry& other : graphs)
                        if (!other.fileName.empty())
                            taken.push_back({other.set, other.fileName});
                    takenRead = true;
                }
                fileName = newGraphFileName(files, textOrEmpty(kvoDirectory), set, levelBase, entry.name, taken);
                // The chosen name is reserved at once. The file does not exist yet, so without
                // this a second graph of the same name in this save would be given the same file.
                taken.push_back({set, fileName});
            }
            IXmlProcessor::IXmlNode* element = list->addChild("instance");
            addHead(element, iid, entry.name.c_str(), entry.groupIndex);
            IXmlProcessor::IXmlNode* ref = element->addChild("graphref");
            ref->addPropertyString("set", set.c_str());
            ref->addPropertyString("filename", fileName.c_str());
            const std::string graphPath = graphFilePath(textOrEmpty(kvoDirectory), set, fileName);
            if (!read)
                graphFolders.push_back(graphPath.substr(0, graphPath.find_last_of('/')));
            graphFiles.push_back({&entry, graphPath, set, fileName, !read});
        }
    }

    for (const std::unique_ptr<tInstance>& node : instances) {
        // What the game's scripts made at run time is no part of the level.
        if (!node->placed)
            continue;
        const char* objectName = textOrEmpty(node->object->getObjectName());
        const char* bracket = std::strchr(objectName, '(');
        std::string name, set, file;
        if (bracket) {
            // Compares with the text after the bracket, the template path. Empty entries are
            // passed over, because an empty beginning fits every name.
            if (exclusions) {
                bool excluded = false;
                for (int i = 0; exclusions[i] && !excluded; ++i)
                    excluded = exclusions[i][0] && levelStartsWith(bracket + 1, exclusions[i]);
                if (excluded)
                    continue;
            }
            // An object named "tower.001-2(/game/tower)" is split into the name "tower.001", the
            // set "/game" and the file "tower". The name ends at the first '-' or '(', whichever
            // comes first.
            const size_t nameEnd = std::strcspn(objectName, "-(");
            name.assign(objectName, std::min<size_t>(nameEnd, 250));
            std::string inside(bracket + 1);
            if (!inside.empty() && inside.back() == ')')
                inside.pop_back();
            const size_t separator = inside.find_last_of("/\\");
            if (!KV_ASSERT(BASE, separator != std::string::npos))
                continue;
            set = inside.substr(0, std::min<size_t>(separator, 250));
            file = inside.substr(separator + 1, 250);
        } else {
            // A root of several parts carries the plain instance name: its set and file come
            // from its template, or it would be lost from the file.
            tTemplate* entry = findTemplate(node->templateKey);
            const char* templateName = entry && entry->data ? textOrEmpty(entry->data->name) : "";
            if (exclusions) {
                bool excluded = false;
                for (int i = 0; exclusions[i] && !excluded; ++i)
                    excluded = exclusions[i][0] && levelStartsWith(templateName, exclusions[i]);
                if (excluded)
                    continue;
            }
            // The template name serves as the path: "/game/tower" gives the set "/game" and the
            // file "tower". A name without a separator cannot be split, and the instance is then
            // not written.
            const char* separator = std::strrchr(templateName, '/');
            if (!KV_ASSERT(BASE, separator != NULL))
                continue;
            name.assign(objectName, std::min<size_t>(std::strlen(objectName), 250));
            set.assign(templateName, static_cast<size_t>(separator - templateName));
            file = separator + 1;
        }

        IXmlProcessor::IXmlNode* element = list->addChild("instance");
        addHead(element, iid, name.c_str(), node->groupIndex);
        IXmlProcessor::IXmlNode* ref = element->addChild("objectref");
        ref->addPropertyString("set", set.c_str());
        ref->addPropertyString("filename", file.c_str());
        // The frame as placed, not where the object's script has moved or turned it since.
        addFrame(element, node->frame + 12, node->frame);
    }

    // Written as an instance with neither "graphref" nor "objectref", which is what leads
    // stepInstancesLoading back to readLocator. Unlike objects, locators are saved where their
    // transform has them now.
    for (const std::unique_ptr<tLocator>& locator : locators) {
        IXmlProcessor::IXmlNode* element = list->addChild("instance");
        addHead(element, iid, locator->name.c_str(), locator->groupIndex);
        addFrame(element, locator->position, locator->rotation);
    }

    char* text = xml->write();
    releaseObject(xml);

    // Every file that would be replaced is tried first; then each is written beside its place.
    std::vector<std::string> names{path};
    // The level's own file is names[0], and graph file i is names[i + 1]. The writing loop depends
    // on this offset when it takes graphFiles[i - 1].
    for (const tGraphFile& graphFile : graphFiles)
        names.push_back(graphFile.path);
    std::vector<std::string> written;
    bool ok = true;
    for (const std::string& name : names)
        if (const int refusal = replaceRefusal(files, name)) {
            logNotWritable(name, refusal);
            ok = false;
            break;
        }
    // A level's first graph of its own finds its folder missing.
    for (const std::string& folder : graphFolders)
        if (ok)
            platform::createDirectory(rootedPath(files, folder).c_str());
    for (size_t i = 0; ok && i < names.size(); ++i) {
        const std::string saving = names[i] + SAVING_SUFFIX;
        // A file of that name can be left from a save that was cut short; it goes first, so that a
        // file found after a failure is from this attempt.
        files->deleteFile(saving.c_str());
        bool whole = false;
        int openError = 0;
        if (i == 0) {
            errno = 0;
            cBinaryFile* file = files->openBinaryFile(saving.c_str(), IFile::WRITE);
            openError = file ? 0 : errno;
            if (file) {
                file->write(text, std::strlen(text));
                // A write error may show only when the last data goes out at closing, as on a full
                // disk. The file therefore counts as whole only when closeWritten reports no
                // error.
                const int error = file->closeWritten();
                files->closeFile(file);
                whole = error == 0;
                if (error)
                    LOG_ERR(BASE, "Failed to write <%s> whole (%s).", saving.c_str(), systemErrorText(error));
            }
        } else {
            errno = 0;
            whole = graphFiles[i - 1].entry->graph->saveToKvg(saving.c_str());
            openError = whole ? 0 : errno;
        }
        if (!whole) {
            // Part of a file (a full disk, a file-size limit) is no file: it goes.
            if (files->getFileTime(saving.c_str()) == -1)
                logNotWritable(names[i], openError);
            files->deleteFile(saving.c_str());
            ok = false;
            break;
        }
        // Holds the names whose temporary file is complete, in order. The next loop either renames
        // these or, after a failure, deletes them.
        written.push_back(names[i]);
    }
    std::free(text);
    for (const std::string& name : written) {
        const std::string saving = name + SAVING_SUFFIX;
        // Also turns from renaming to deleting midway: when a rename fails, ok becomes false and
        // the remaining temporary files are removed, so none are left lying beside the level.
        if (!ok) {
            files->deleteFile(saving.c_str());
        } else if (errno = 0; !files->renameFile(saving.c_str(), name.c_str())) {
            logNotWritable(name, errno);
            files->deleteFile(saving.c_str());
            ok = false;
        }
    }
    // The next save writes each new graph to the file it has now, and the level is the file it
    // was saved to.
    for (const tGraphFile& graphFile : graphFiles)
        if (ok && graphFile.isNew) {
            graphFile.entry->set = graphFile.set;
            graphFile.entry->fileName = graphFile.fileName;
        }
    // From here on a save to the same path is no copy, and the graphs keep the files they have
    // just been given.
    if (ok)
        fileName = path;
    return ok;
}

IBase* newLevel()
{
    // Gives null instead of throwing when there is no memory for the level object, so the caller
    // can test the result.
    return new (std::nothrow) cLevel();
}
