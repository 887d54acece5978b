// The editor script's level operations: insert, delete, duplicate, link, freeze, save, the
// material files of a new level picture, and "ini/editor.ini".
#include "engine/application/editor/cEditorScript.h"

#include "engine/application/editor/cEditor.h"
#include "engine/application/editor/cLevelPicture.h"
#include "engine/base/IAction.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cAction.h"
#include "engine/base/cActionQueue.h"
#include "engine/base/cByteReader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cGraph.h"
#include "engine/base/cLevel.h"
#include "engine/base/cSelectionList.h"
#include "engine/game/common/castleTerrain.h"
#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32FileDialog.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/dialog/platformDialog.h"
#include "platform/files/platformFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Refused above this: the list is a 16-bit count and every entry is looked up by name.
constexpr int MAX_EDITOR_INI_COUNT = 4096;

cSelectionList* selectionList()
{
    return kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST);
}

IAction* newEditorAction()
{
    return kernelNew<IAction>(ClassID::ACTION);
}

void pushAction(IAction* action)
{
    if (cActionQueue* queue = kernelSingleton<cActionQueue>(ClassID::ACTION_QUEUE))
        queue->push(action);
}

// A new action on the queue for a change of the selection; NULL, and nothing pushed, when
// nothing is selected.
IAction* pushedActionOnSelection(cSelectionList* selection)
{
    if (!selection || selection->getNumSelectedObjects() == 0)
        return nullptr;
    IAction* action = newEditorAction();
    if (action)
        pushAction(action);
    return action;
}

const char* rootDirectory()
{
    auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER);
    return files ? files->getRootDirectory() : "";
}

// The chosen path of a dialog, or empty when it was cancelled.
std::string askForFile(const char* filter, const char* folder, const char* title, int mode)
{
    char initialFolder[300];
    std::snprintf(initialFolder, sizeof(initialFolder), "%s/%s", rootDirectory(), folder);
    auto* dialog = new cWin32FileDialog;
    const char* chosen = dialog->getFileName(filter, 1, initialFolder, title, mode);
    std::string path = chosen ? chosen : "";
    delete dialog;
    return path;
}

// The file's name inside the folder, with a leading '/' ("/game/tower.kvo"); empty for a file
// that is not inside it (through links and any spelling of either path).
std::string nameInsideFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(platform::mapPath(path.c_str()), error);
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error || file.empty() || root.empty())
        return std::string();
    const std::filesystem::path inside = file.lexically_relative(root);
    if (inside.empty() || inside == "." || *inside.begin() == "..")
        return std::string();
    return "/" + inside.generic_string();
}

// Writes a copy of the picture under the new name; a copy cut short is removed (both said).
void copyPicture(const std::string& from, const std::string& to)
{
    auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER);
    errno = 0;
    cBinaryFile* file = files ? files->openBinaryFile(from.c_str(), IFile::READ) : nullptr;
    if (!file) {
        LOG_WRN(APPLICATION, "Picture <%s> not written: <%s> does not open (%s).", to.c_str(), from.c_str(),
                systemErrorText(errno));
        return;
    }
    const std::vector<uint8_t> bytes = cByteReader::readWholeFile(file);
    files->closeFile(file);
    if (platform::writeWholeFile(to.c_str(), bytes.data(), bytes.size()))
        LOG_MSG(APPLICATION, "Picture <%s> written as a copy of <%s>.", to.c_str(), from.c_str());
    else
        LOG_WRN(APPLICATION, "Picture <%s> not written (%s).", to.c_str(), systemErrorText(errno));
}

// The picture a new level takes, in the layout its game draws level pictures in: the chosen one,
// or where it is the field alone, the picture fitted from it beside it ("<name>_level.tga",
// written once: one there already is taken as it is). path and base then name that one. Where
// the game draws "<picture>_b.tga" over the ground still to capture, one there already is
// checked as well. False, with the reason logged and nothing written, for a picture the game
// cannot show.
bool takeLevelPicture(const cLevelPicture::tLayout& layout, std::string& path, std::string& base)
{
    cLevelPicture picture(layout);
    if (!picture.read(path.c_str())) {
        LOG_WRN(APPLICATION, "<%s> is not taken as a level picture: %s. Nothing is written.", path.c_str(),
                picture.getRefusal().c_str());
        return false;
    }
    const std::string folder = path.substr(0, path.size() - base.size() - 4);
    std::string taken = path, takenBase = base;
    bool fit = false;
    if (picture.isFieldOnly()) {
        takenBase = base + "_level";
        taken = folder + takenBase + ".tga";
        fit = !platform::fileExists(taken.c_str());
        cLevelPicture earlier(layout);
        if (!fit && (!earlier.read(taken.c_str()) || earlier.isFieldOnly())) {
            LOG_WRN(APPLICATION,
                    "<%s> is the field alone, to be fitted into <%s>, which is there already and is no level picture "
                    "%s shows%s%s. Nothing is written.",
                    path.c_str(), taken.c_str(), layout.game, earlier.getRefusal().empty() ? "" : ": ",
                    earlier.getRefusal().c_str());
            return false;
        }
    }
    // Left as a copy of the picture where it is missing; one there already is what the game draws.
    const std::string cover = folder + takenBase + "_b.tga";
    cLevelPicture coverPicture(layout);
    if (layout.coverIsDrawn && platform::fileExists(cover.c_str()) && !coverPicture.readAsItIs(cover.c_str())) {
        LOG_WRN(APPLICATION,
                "<%s> is not taken as the level's picture of the ground still to capture: %s. Nothing is written.",
                cover.c_str(), coverPicture.getRefusal().c_str());
        return false;
    }
    if (fit) {
        const std::vector<uint8_t> bytes = picture.fittedTgaFile();
        errno = 0;
        if (!platform::writeWholeFile(taken.c_str(), bytes.data(), bytes.size())) {
            LOG_WRN(APPLICATION, "Picture <%s> not written (%s). Nothing more is written.", taken.c_str(),
                    systemErrorText(errno));
            return false;
        }
        LOG_MSG(APPLICATION, "<%s> is the field alone: fitted into <%s>, %u x %u as %s draws level pictures, which "
                "the level takes.", path.c_str(), taken.c_str(), unsigned{layout.textureWidth},
                unsigned{layout.textureHeight}, layout.game);
    } else if (picture.isFieldOnly()) {
        LOG_MSG(APPLICATION, "<%s> is the field alone: the level takes <%s>, fitted from it before (remove it to fit "
                "the picture again).", path.c_str(), taken.c_str());
    }
    path = taken;
    base = takenBase;
    return true;
}

// A flat quad of the field, as the game maps its level pictures: the field at the texture's top
// left.
std::string groundObjectText(const cLevelPicture::tLayout& layout, const std::string& material)
{
    const float w = layout.fieldWidth / 2.0f, h = layout.fieldHeight / 2.0f;
    const float u = float(layout.fieldWidth) / float(layout.textureWidth);
    const float v = float(layout.fieldHeight) / float(layout.textureHeight);
    const struct {
        float x, y, u, v;
    } corners[] = {{-w, -h, 0.0f, v}, {w, -h, u, v}, {-w, h, 0.0f, 0.0f}, {w, h, u, 0.0f}};
    std::string text = "<?xml version=\"1.0\"?>\n<object version=\"1.0\">\n\t<material id=\"0\" name=\"" + material +
                       "\" />\n\t<mesh>\n\t\t<vertices>\n";
    char line[160];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof(line),
                      "\t\t\t<vertex id=\"%d\">\n\t\t\t\t<position x=\"%g\" y=\"%g\" z=\"0\"/>\n"
                      "\t\t\t\t<normal x=\"0\" y=\"0\" z=\"-1\"/>\n\t\t\t</vertex>\n",
                      i, double(corners[i].x), double(corners[i].y));
        text += line;
    }
    text += "\t\t</vertices>\n\t\t<polygons>\n";
    static const int triangles[2][3] = {{0, 2, 1}, {2, 3, 1}};
    for (const auto& triangle : triangles) {
        text += "\t\t\t<triangle materialid=\"0\">\n";
        for (int k = 0; k < 3; ++k) {
            const int i = triangle[k];
            std::snprintf(line, sizeof(line),
                          "\t\t\t\t<index id=\"%d\">\n\t\t\t\t\t<uv id=\"1\" u=\"%g\" v=\"%g\">\n\t\t\t\t</index>\n", i,
                          double(corners[i].u), double(corners[i].v));
            text += line;
        }
        text += "\t\t\t</triangle>\n";
    }
    return text + "\t\t</polygons>\n\t</mesh>\n</object>\n";
}

// Where the game draws the captured ground with the level's own "background" object, whose file
// names its material, that object gives way to one of the picture: "objects/<picture>/
// background.kvo", written once (one there already is taken as it is). Answers its object file
// once it loads, else empty (the ground keeps its picture; said).
std::string groundObjectOfPicture(ILevel* level, const cLevelPicture::tLayout& layout, const std::string& base)
{
    if (!level->getObjectByName("background")) {
        LOG_WRN(APPLICATION, "The level has no object named background: its captured ground keeps its picture.");
        return std::string();
    }
    // The name goes into the object file's text as it is.
    if (base.find_first_of("\"<>&") != std::string::npos) {
        LOG_WRN(APPLICATION, "No object is written for <%s> (a name with \", <, > or &): the level's captured ground "
                "keeps its picture.", base.c_str());
        return std::string();
    }
    const std::string objectFile = "/" + base + "/background.kvo";
    const std::string onDisk = std::string(rootDirectory()) + "/objects" + objectFile;
    if (!platform::fileExists(onDisk.c_str())) {
        const std::string text = groundObjectText(layout, "/" + base);
        errno = 0;
        if (!platform::createDirectory(std::filesystem::path(onDisk).parent_path().c_str()) ||
            !platform::writeWholeFile(onDisk.c_str(), text.data(), text.size())) {
            LOG_WRN(APPLICATION, "Object <%s> not written (%s): the level's captured ground keeps its picture.",
                    onDisk.c_str(), systemErrorText(errno));
            return std::string();
        }
    }
    if (level->getObject(objectFile.c_str()) == -1) {
        LOG_WRN(APPLICATION, "Object <%s> does not load: the level's captured ground keeps its picture.",
                onDisk.c_str());
        return std::string();
    }
    return objectFile;
}

struct tLinkablePair {
    const char* first;    // the link target
    const char* second;   // the linked object
};
const tLinkablePair kLinkablePairs[] = {{"gate", "key"}, {"graph.path", "patrol"}};

// Objects the games find by a name their file does not give: a gate looks its key up as
// "key.NNN", and the key's file is "gateKey". Named after the file, an inserted key would be no
// key to the game, nor to L.
struct tInsertedName {
    const char* object;   // the object file, relative to the objects folder, without extension
    const char* name;
};
const tInsertedName kInsertedNames[] = {{"/Common/key/gateKey", "key"}};

// Whether saved levels leave out the objects of that file: the text is what follows the '(' of
// an object's name ("/game/powerup)"), matched against the starts "ini/editor.ini" lists.
bool isLeftOutOfSaves(const tEditorScriptData* stmp, const char* fileInBrackets)
{
    if (!stmp->objectNamesNotToSave || !fileInBrackets)
        return false;
    for (char** prefix = stmp->objectNamesNotToSave; *prefix; ++prefix)
        if ((*prefix)[0] && std::strncmp(fileInBrackets, *prefix, std::strlen(*prefix)) == 0)
            return true;
    return false;
}

} // namespace

glm::vec4 cEditorScript::placingPoint(tEditorScriptData* stmp)
{
    glm::vec4 point = worldPointUnderMouse(stmp);
    point.z = PLACING_Z;
    return point;
}

void cEditorScript::insertKvo(tEditorScriptData* stmp)
{
    static const char filter[] = "Kovrane Objects (*.kvo;*.kvb)\0*.kvo;*.kvb\0";
    const std::string path = askForFile(filter, "objects", "Open Kovrane Object", cWin32FileDialog::MODE_OPEN);
    if (path.empty())
        return;
    LOG_DBG(APPLICATION, 0, "File to open: %s", path.c_str());
    // Only the hosted game's own objects: the level names its objects relative to the game's
    // objects folder, so another game's object would be looked for there and not found.
    const std::string objects = cEditor::dataFolderOnDisk("objects");
    const std::string name = nameInsideFolder(path, objects);
    if (name.empty()) {
        if (path.find("/objects/") == std::string::npos)
            LOG_WRN(APPLICATION, "<%s> is not in an objects folder: nothing inserted (objects are placed from <%s>).",
                    path.c_str(), objects.c_str());
        else
            LOG_WRN(APPLICATION, "<%s> is not one of this game's objects: nothing inserted (objects are placed from <%s>).",
                    path.c_str(), objects.c_str());
        return;
    }
    // Placed, it would play in the play test and then be missing from the saved level.
    const std::string object = cLevel::templateNameOfFile(name.c_str());
    if (isLeftOutOfSaves(stmp, (object + ")").c_str())) {
        LOG_WRN(APPLICATION,
                "<%s> is not inserted: saved levels leave it out (ini/editor.ini lists it: the game makes it as it "
                "plays, or it is the editor's own).",
                path.c_str());
        return;
    }
    if (refusedForTheLevel(stmp, path, object))
        return;
    tPartner partner;
    if (!partnerOf(stmp, path, object, partner))
        return;
    char instanceName[128] = "";
    auto* levelObject = dynamic_cast<cLevel*>(stmp->level);
    for (const tInsertedName& named : kInsertedNames)
        if (levelObject && strcasecmp(object.c_str(), named.object) == 0)
            levelObject->getNextUniqueInstanceName(named.name, instanceName);
    IAction* action = newEditorAction();
    if (!action)
        return;
    pushAction(action);
    if (auto* made = dynamic_cast<cAction*>(action)) {
        made->setStartParameter(partner.parameter, partner.object);
        made->setDefaultGroup(partner.group);
    }
    // The name relative to the objects folder, with its leading '/'.
    action->insertObject(stmp->level, name.c_str(), instanceName[0] ? instanceName : nullptr, placingPoint(stmp));
    LOG_DBG(APPLICATION, 0, "Insert object from file: %s", path.c_str());
}

namespace {

// The object file inside the last parentheses of an instance's name, without them.
std::string fileInName(const char* name)
{
    const char* open = name ? std::strrchr(name, '(') : nullptr;
    std::string file = open ? open + 1 : "";
    if (!file.empty() && file.back() == ')')
        file.pop_back();
    return file;
}

} // namespace

bool cEditorScript::partnerOf(tEditorScriptData* stmp, const std::string& path, const std::string& object,
                              tPartner& partner)
{
    partner = tPartner();
    const cEditor* editor = cEditor::getInstance();
    ILevel* level = stmp->level;
    auto* levelObject = dynamic_cast<cLevel*>(level);
    if (!editor || !levelObject)
        return true;
    for (const cEditor::tPairing& pairing : editor->getPairings()) {
        const uint8_t group = level->getGroupIndex(pairing.group);
        // A partner goes among the partners, so that an object inserted after it finds it.
        if (strcasecmp(object.c_str(), pairing.partner) == 0 && group != 0xFF)
            partner.group = group;
        if (strcasecmp(object.c_str(), pairing.object) != 0)
            continue;
        uint32_t paired = 0;
        for (uint32_t i = 0; i < levelObject->getNumInstances(); ++i) {
            IObject* other = levelObject->getInstance(i);
            float placed[16];
            if (strcasecmp(fileInName(other->getObjectName()).c_str(), pairing.object) == 0 &&
                level->getPlacedFrame(other, placed))
                ++paired;
        }
        const uint32_t partners = group != 0xFF ? level->getNObjectsInGroup(group) : 0;
        if (partners <= paired) {
            LOG_WRN(APPLICATION,
                    "<%s> is not inserted: the game gives each %s a %s of its own as the level starts (the level's "
                    "group %s, one by one in their order), and this level has %u for its %u. Insert a %s "
                    "(objects%s.kvo) first.",
                    path.c_str(), pairing.objectName, pairing.partnerName, pairing.group, partners, paired,
                    pairing.partnerName, pairing.partner);
            return false;
        }
        partner.parameter = pairing.parameter;
        partner.object = level->getObjectFromGroup(group, paired);
    }
    return true;
}

bool cEditorScript::refusedForTheLevel(tEditorScriptData* stmp, const std::string& path, const std::string& object)
{
    // One to a level, found by its name: the field's pictures, the third game's capture flash
    // (the objects "ini/editor.ini" freezes from the start). A second would take no part in the
    // game, and would be picked by clicks on empty ground.
    const std::string base = object.substr(object.rfind('/') + 1);
    if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
        reader->load("ini/editor.ini", false);
        const int nFrozen = reader->getInt("nFrozenObjects", 0);
        std::string role;
        for (int i = 0; i < nFrozen && i < MAX_EDITOR_INI_COUNT && role.empty(); ++i) {
            char key[32];
            std::snprintf(key, sizeof(key), "frozenObject_%u", static_cast<unsigned>(i));
            const std::string name = reader->getText(key, "");
            if (!name.empty() && strcasecmp(name.c_str(), base.c_str()) == 0)
                role = name;
        }
        releaseObject(reader);
        if (!role.empty()) {
            LOG_WRN(APPLICATION,
                    "<%s> is not inserted: a level has one %s, which the game finds by that name (a second would "
                    "take no part in the game, and would be picked by clicks on empty ground).",
                    path.c_str(), role.c_str());
            return true;
        }
    }
    // An object of a set the game gives only some levels (another land's tower) would miss the
    // objects of its set that its script makes.
    auto* level = dynamic_cast<cLevel*>(stmp->level);
    const cEditor* editor = cEditor::getInstance();
    if (!level || !editor)
        return false;
    const std::vector<cEditor::tObjectSet> sets = editor->getObjectSets();
    const cEditor::tObjectSet* own = nullptr;
    const cEditor::tObjectSet* of = nullptr;
    for (const cEditor::tObjectSet& set : sets) {
        if (level->hasObject(set.marker) && !own)
            own = &set;
        if (strncasecmp(object.c_str(), set.folder, std::strlen(set.folder)) == 0)
            of = &set;
    }
    if (!of || level->hasObject(of->marker))
        return false;
    LOG_WRN(APPLICATION,
            "<%s> is not inserted: it is one of %s's objects (objects%s), and this level is %s%s: the game gives a "
            "level only the objects of its own set, and this object's script would find none of its own (its "
            "cannonball, explosion, ruins or flags).",
            path.c_str(), of->name, of->folder, own ? "one of " : "of no set", own ? own->name : "");
    return true;
}

// Whether the game's scripts made the object at run time: its file is one of those left out of
// saved levels, and it is not a graph node box (the editor's own).
static bool madeByTheGame(const tEditorScriptData* stmp, IObject* object)
{
    const char* name = object ? object->getObjectName() : nullptr;
    const char* bracket = name ? std::strchr(name, '(') : nullptr;
    return bracket && !std::strstr(name, ".graph.") && isLeftOutOfSaves(stmp, bracket + 1);
}

void cEditorScript::deleteKvo(tEditorScriptData* stmp)
{
    cSelectionList* selection = selectionList();
    // The scripts that made these keep them and delete them when they stop: deleted here, the
    // next reset would have them delete freed objects. Not part of the saved level either.
    for (uint16_t i = 0; selection && i < selection->getNumSelectedObjects();) {
        IObject* object = selection->getSelectedObject(i);
        if (!madeByTheGame(stmp, object)) {
            ++i;
            continue;
        }
        LOG_WRN(APPLICATION, "<%s> is made by the game: not deleted.", object->getObjectName());
        selection->removeObject(object);
    }
    IAction* action = pushedActionOnSelection(selection);
    if (!action)
        return;
    LOG_DBG(APPLICATION, 0, selection->getNumSelectedObjects() == 1 ? "Delete object" : "Delete objects");
    action->deleteObjects(selection, stmp->level);
    updateGraphs(stmp);
}

void cEditorScript::duplicateInstance(tEditorScriptData* stmp)
{
    cSelectionList* selection = selectionList();
    IAction* action = pushedActionOnSelection(selection);
    if (!action)
        return;
    LOG_DBG(APPLICATION, 0, "Duplicate instances");
    action->duplicateInstances(selection, stmp->level, placingPoint(stmp));
    updateGraphs(stmp);
}

void cEditorScript::linkObjects(tEditorScriptData* stmp)
{
    cSelectionList* selection = selectionList();
    if (!selection || selection->getNumSelectedObjects() != 2) {
        LOG_DBG(APPLICATION, 0, "Linking needs exactly 2 selected objects.");
        return;
    }
    IObject* selected[2] = {selection->getSelectedObject(0), selection->getSelectedObject(1)};
    const tLinkablePair* pair = nullptr;
    IObject* object1 = nullptr;
    IObject* object2 = nullptr;
    // The texts are looked for in the names, not in the object files inside the parentheses:
    // a key's file "/Common/key/gateKey" names no gate.
    std::string names[2];
    for (int i = 0; i < 2; ++i) {
        const char* name = selected[i]->getObjectName();
        names[i] = name ? std::string(name, std::strcspn(name, "(")) : std::string();
    }
    for (const tLinkablePair& candidate : kLinkablePairs) {
        object1 = object2 = nullptr;
        for (int i = 0; i < 2; ++i) {
            if (!object1 && names[i].find(candidate.first) != std::string::npos)
                object1 = selected[i];
            else if (!object2 && names[i].find(candidate.second) != std::string::npos)
                object2 = selected[i];
        }
        if (object1 && object2) {
            pair = &candidate;
            break;
        }
    }
    if (!pair) {
        LOG_DBG(APPLICATION, 0, "None of the linkable pairs have been found in the selection.");
        LOG_DBG(APPLICATION, 0, "Available linkable pairs:");
        for (const tLinkablePair& candidate : kLinkablePairs)
            LOG_DBG(APPLICATION, 0, "%s, %s", candidate.first, candidate.second);
        return;
    }
    // The counter of the target: the number after the first '.' behind its text.
    const char* name1 = object1->getObjectName();
    const char* o1NameEnd = std::strstr(name1, pair->first);
    const char* o1CounterStr = o1NameEnd ? std::strchr(o1NameEnd + std::strlen(pair->first), '.') : nullptr;
    unsigned counter = 0;
    if (!KV_ASSERT(APPLICATION, o1NameEnd != NULL) || !KV_ASSERT(APPLICATION, o1CounterStr != NULL))
        return;
    const int result = std::sscanf(o1CounterStr + 1, "%u", &counter);
    if (!KV_ASSERT(APPLICATION, result == 1))
        return;
    const char* name2 = object2->getObjectName();
    const char* o2Parenthesis = std::strchr(name2, '(');
    if (!KV_ASSERT(APPLICATION, o2Parenthesis != NULL))
        return;
    // The counter goes after the name's first '.', or after the whole name when it has none
    // (a "key" becomes "key.012"); a '.' of the object file is no counter.
    const std::string namePart(name2, o2Parenthesis);
    const size_t o2Counter = namePart.find('.');
    const std::string stem = o2Counter == std::string::npos ? namePart + "." : namePart.substr(0, o2Counter + 1);
    char newName[260];
    std::snprintf(newName, sizeof(newName), "%s%03u%s", stem.c_str(), counter, o2Parenthesis);
    // Linked already (a copied key and a copied gate take the same number): nothing to change,
    // and the name found in the level is its own.
    if (std::strcmp(newName, name2) == 0) {
        LOG_MSG(APPLICATION, "<%s> is linked to <%s> already.", namePart.c_str(),
                std::string(name1, std::strcspn(name1, "(")).c_str());
        return;
    }

    IAction* action = newEditorAction();
    if (!action)
        return;
    pushAction(action);
    LOG_DBG(APPLICATION, 0, "Linking %s to %s.", pair->second, pair->first);
    selection->removeObject(object1);
    action->rename(selection, stmp->level, newName);
    selection->addObject(object1);
}

void cEditorScript::freezeObjects(tEditorScriptData* stmp)
{
    cSelectionList* selection = selectionList();
    if (!selection || selection->getNumSelectedObjects() == 0)
        return;
    IAction* action = newEditorAction();
    if (!action)
        return;
    if (action->freeze(selection, stmp->level, &stmp->frozenInstanceIds, &stmp->nFrozenInstanceIds)) {
        pushAction(action);
        LOG_DBG(APPLICATION, 0, "Freeze objects");
    } else {
        releaseObject(action);
    }
}

void cEditorScript::resetFrozenObjects(tEditorScriptData* stmp)
{
    IAction* action = newEditorAction();
    if (!action)
        return;
    if (action->unfreeze(&stmp->frozenInstanceIds, &stmp->nFrozenInstanceIds, stmp->defaultNumOfFrozenInstances)) {
        pushAction(action);
        LOG_DBG(APPLICATION, 0, "Reset frozen object list");
    } else {
        releaseObject(action);
    }
}

void cEditorScript::saveLevel(tEditorScriptData* stmp)
{
    LOG_DBG(APPLICATION, 0, "Saving level file to: %s", stmp->levelFileName);
    if (!stmp->level)
        return;
    tellOpenTerrainGraphs(stmp);
    // A save that fails writes nothing: the window's title says so until a save succeeds.
    if (stmp->level->saveToKvl(stmp->levelFileName, stmp->objectNamesNotToSave)) {
        LOG_MSG(APPLICATION, "Level saved: %s", stmp->levelFileName);
        showStatus(nullptr);
        if (cEditor* editor = cEditor::getInstance())
            editor->noteLevelSaved();
        return;
    }
    LOG_ERR(APPLICATION, "Level not saved: %s", stmp->levelFileName);
    const std::string status = std::string("NOT SAVED: ") + stmp->levelFileName;
    showStatus(status.c_str());
}

void cEditorScript::tellOpenTerrainGraphs(tEditorScriptData* stmp)
{
    auto* level = dynamic_cast<cLevel*>(stmp->level);
    std::vector<glm::vec4> polygon;
    for (uint32_t g = 0; level && g < level->getNumGraphs(); ++g) {
        cGraph* graph = level->getGraphAt(g);
        eTerrainGraph kind = eTerrainGraph::NONE;
        if (!graph || graph->getNumNodes() == 0 || readTerrainGraph(level, g, eBadGraphLog::QUIET, kind, polygon) ||
            kind == eTerrainGraph::NONE)
            continue;
        LOG_WRN(APPLICATION,
                "Graph <%s> is no closed loop: the game will ignore it. Link its nodes one after another and the "
                "last back to the first.",
                level->getGraphName(g));
    }
}

void cEditorScript::showStatus(const char* status)
{
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    if (!global)
        return;
    const std::string title = std::string(WINDOW_TITLE) + (status ? std::string(" - ") + status : std::string());
    global->setWindowTitle(title.c_str());
}

void cEditorScript::saveLevelAs(tEditorScriptData* stmp)
{
    static const char filter[] = "Kovrane Level File (*.kvl)\0*.kvl\0";
    static const char title[] = "Save Kovrane Level File As";
    const std::string path = askForFile(filter, "levels", title, cWin32FileDialog::MODE_SAVE);
    if (path.empty())
        return;
    // The dialog adds ".kvl" to a name without extension; a name of another kind is a file of
    // another kind (a game's object, say), which the level would replace.
    if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".kvl") != 0) {
        LOG_WRN(APPLICATION, "Not saved: <%s> is no level file's name (a level is saved as a .kvl file).", path.c_str());
        return;
    }
    // No longer than a level's name the editor opens again and its game loads: a longer one
    // would be cut to another file's name when the level is opened again after a play test.
    char name[cEditor::LEVEL_NAME_SIZE];
    if (!levelNameOfFile(path, name, sizeof(name)))
        return;
    if (platform::fileExists(path.c_str())) {
        const std::string question = path + " exists already.\nReplace it with this level?";
        unsigned error = 0;
        if (!platform::askYesNo(title, question.c_str(), &error)) {
            if (error)
                LOG_WRN(APPLICATION, "Not saved: <%s> exists, and no dialog could ask whether to replace it.",
                        path.c_str());
            else
                LOG_MSG(APPLICATION, "Not saved: <%s> is kept as it is.", path.c_str());
            return;
        }
    }
    std::snprintf(stmp->levelFileName, sizeof(stmp->levelFileName), "%s", name);
    saveLevel(stmp);
}

bool cEditorScript::levelNameOfFile(const std::string& path, char* name, size_t size)
{
    // Files open relative to the data folder: taken from its place in the path (a folder named
    // "levels" outside it, say), a name would reach the data folder's file of that name.
    const std::string inside = nameInsideFolder(path, cEditor::dataFolderOnDisk());
    const std::string kept = inside.empty() ? platform::mapPath(path.c_str()) : inside.substr(1);
    if (kept.size() >= size) {
        LOG_WRN(APPLICATION, "<%s> is not used: a level's name has at most %zu characters.", path.c_str(), size - 1);
        name[0] = '\0';
        return false;
    }
    std::snprintf(name, size, "%s", kept.c_str());
    return true;
}

void cEditorScript::newLevelFromTga(tEditorScriptData* stmp)
{
    static const char filter[] = "TGA (*.tga)\0*.tga\0";
    const std::string path =
        askForFile(filter, "textures", "New Kovrane Level From File", cWin32FileDialog::MODE_OPEN);
    if (path.empty())
        return;
    LOG_DBG(APPLICATION, 0, "New level from: %s", path.c_str());
    const size_t folder = path.find("/textures/");
    if (folder == std::string::npos)
        return;
    std::string base = path.substr(folder + 10, 63);
    const size_t extension = base.find(".tga");
    if (extension == std::string::npos)
        return;
    base.resize(extension);
    std::string picture = path.substr(0, folder + 10) + base + ".tga";

    auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER);
    if (!files)
        return;
    // Checked before anything is written: saved with a picture its game cannot show, the level
    // would be refused by the game, and by the editor, from then on.
    const cEditor* editor = cEditor::getInstance();
    const cLevelPicture::tLayout* layout = editor ? editor->getPictureLayout() : nullptr;
    if (layout && !takeLevelPicture(*layout, picture, base))
        return;
    // The picture takes the shader its game draws level pictures with; the others "simple",
    // which every castle game has and which draws the texture as it is.
    const struct {
        const char* fileFormat;
        const char* shader;
        const char* textureFormat;
    } materials[] = {
        {"ini/material/%s.ini", editor ? editor->getPictureShader() : "simple", "%s.tga"},
        {"ini/material/%s_b.ini", "simple", "%s_b.tga"},
        {"ini/material/%s_mask.ini", "simple", "%s.tga"},
    };
    for (const auto& material : materials) {
        char fileName[128], texture[96], line[160];
        std::snprintf(fileName, sizeof(fileName), material.fileFormat, base.c_str());
        // An existing material file is never overwritten.
        if (IFile* existing = files->openTextFile(fileName, IFile::READ)) {
            files->closeFile(existing);
            continue;
        }
        errno = 0;
        cWin32TextFile* file = files->openTextFile(fileName, IFile::WRITE);
        if (!file) {
            LOG_WRN(APPLICATION, "Material file <%s> not written (%s).", fileName, systemErrorText(errno));
            continue;
        }
        std::snprintf(line, sizeof(line), "shader=\"%s\"", material.shader);
        file->writeLine(line);
        file->writeLine("nTexture=1");
        std::snprintf(texture, sizeof(texture), material.textureFormat, base.c_str());
        std::snprintf(line, sizeof(line), "texture_0_filename=\"%s\"", texture);
        file->writeLine(line);
        const int error = file->closeWritten();
        files->closeFile(file);
        if (error) {
            // Cut short, it would be kept as it is by every later Ctrl+N: it goes.
            files->deleteFile(fileName);
            LOG_WRN(APPLICATION, "Material file <%s> not written (%s).", fileName, systemErrorText(error));
            continue;
        }
        // Every picture a new material names is there: the "_b" picture, the ground still to be
        // captured, starts as a copy of the picture.
        const std::string named = picture.substr(0, folder + 10) + texture;
        if (named != picture && !platform::fileExists(named.c_str()))
            copyPicture(picture, named);
    }
    // The level being edited takes the picture: saved, it is a level of that picture. A change
    // of the level like any other, which Ctrl+Z takes back (the files written stay).
    if (!stmp->level)
        return;
    const std::string material = "/" + base;
    const std::string ground =
        layout && layout->groundIsItsObject ? groundObjectOfPicture(stmp->level, *layout, base) : std::string();
    IAction* made = newEditorAction();
    auto* action = dynamic_cast<cAction*>(made);
    if (!action) {
        releaseObject(made);
        return;
    }
    pushAction(action);
    // Under the old ground's id: frozen by "ini/editor.ini" (it is, as a rule), the new one stays
    // frozen.
    action->changeLevelPicture(selectionList(), stmp->level, material.c_str(), ground.empty() ? nullptr : ground.c_str());
    LOG_MSG(APPLICATION, "The level's background material is now %s.", material.c_str());
    if (!ground.empty())
        LOG_MSG(APPLICATION, "The level's captured ground is now <%s>.", ground.c_str());
}

void cEditorScript::loadEditorIni(tEditorScriptData* stmp)
{
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load("ini/editor.ini", false);

    int nFrozen = reader->getInt("nFrozenObjects", 0);
    if (nFrozen < 0 || nFrozen > MAX_EDITOR_INI_COUNT) {
        LOG_WRN(APPLICATION, "ini/editor.ini: nFrozenObjects %d refused (0 to %d).", nFrozen, MAX_EDITOR_INI_COUNT);
        nFrozen = 0;
    }
    std::free(stmp->frozenInstanceIds);
    stmp->frozenInstanceIds =
        nFrozen > 0 ? static_cast<uint32_t*>(std::calloc(static_cast<size_t>(nFrozen), sizeof(uint32_t))) : nullptr;
    if (!stmp->frozenInstanceIds)
        nFrozen = 0;
    for (int i = 0; i < nFrozen; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "frozenObject_%u", static_cast<unsigned>(i));
        const std::string name = reader->getText(key, "");
        IObject* object = stmp->level && !name.empty() ? stmp->level->getObjectByName(name.c_str()) : nullptr;
        // No instance bears the id 0xFFFFFFFF: an unknown name freezes nothing.
        stmp->frozenInstanceIds[i] = object ? static_cast<uint32_t>(object->getInstanceId()) : 0xFFFFFFFFu;
    }
    stmp->nFrozenInstanceIds = stmp->defaultNumOfFrozenInstances = static_cast<uint16_t>(nFrozen);

    int nNames = reader->getInt("nObjectNamesNotToSave", 0);
    if (nNames < 0 || nNames > MAX_EDITOR_INI_COUNT) {
        LOG_WRN(APPLICATION, "ini/editor.ini: nObjectNamesNotToSave %d refused (0 to %d).", nNames,
                MAX_EDITOR_INI_COUNT);
        nNames = 0;
    }
    if (stmp->objectNamesNotToSave) {
        for (char** name = stmp->objectNamesNotToSave; *name; ++name)
            std::free(*name);
        std::free(stmp->objectNamesNotToSave);
    }
    stmp->objectNamesNotToSave = static_cast<char**>(std::calloc(static_cast<size_t>(nNames) + 1, sizeof(char*)));
    for (int i = 0; stmp->objectNamesNotToSave && i < nNames; ++i) {
        char key[40];
        std::snprintf(key, sizeof(key), "objectNameNotToSave_%u", static_cast<unsigned>(i));
        stmp->objectNamesNotToSave[i] = reader->getString(key, "");
    }
    stmp->graphLineGeometryWidth = reader->getFloat("graphLineGeometryWidth", 1.0f);
    releaseObject(reader);
}
