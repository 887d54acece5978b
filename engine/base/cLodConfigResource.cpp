/*
 * Reads LOD rules from text and applies them to the registered templates whose names match. load()
 * parses the file into descriptions, and apply() and undo() walk them against the template list,
 * sending distances to the instance pool and mesh names to the level. The descriptions and
 * modifiers of the last load stay stored because undo() needs them to find the same levels again.
 * Templates and the level must be set before load(), since adding a template applies nothing by
 * itself.
 */
#include "engine/base/cLodConfigResource.h"

#include "engine/base/ILevel.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/configFileText.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

cInstancePool* lodInstancePool()
{
    return gKernel ? dynamic_cast<cInstancePool*>(gKernel->instance(ClassID::INSTANCE_POOL)) : nullptr;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value after "<keyword>:" at the keyword's first occurrence in the line: leading spaces
// skipped, up to the next "," or the line end. False when the keyword is missing, not followed
// directly by ":", or the value is empty.
bool readKeywordValue(const char* line, const char* keyword, std::string& value)
{
    const char* found = std::strstr(line, keyword);
    if (!found)
        return false;
    const char* p = found + std::strlen(keyword);
    if (*p != ':')
        return false;
    ++p;
    while (*p == ' ')
        ++p;
    const char* end = p;
    while (*end && *end != ',' && *end != '\n' && *end != '\r')
        ++end;
    value.assign(p, std::min<size_t>(static_cast<size_t>(end - p), cLodConfigResource::MAX_NAME_LENGTH));
    return !value.empty();
}

// The shadow or reflection level of the line, after the distance levels.
void readObjectLodLevel(cLodConfigResource::tLodDesc& desc, const char* line, const char* keyword, float distance)
{
    std::string value;
    if (!readKeywordValue(line, keyword, value))
        return;
    if (value.find("none") != std::string::npos) {
        desc.levels.push_back({std::string(), false, distance});
        return;
    }
    // A value of 0, or one that is not a number, selects the object's own mesh.
    const int lodLevel = std::atoi(value.c_str());
    if (lodLevel == 0) {
        desc.levels.push_back({desc.name, true, distance});
        return;
    }
    // Only the distance levels can be named: an index beyond them would read the new level
    // itself or past the list, so it is refused.
    const size_t nLodLevel = desc.levels.size() + 1;
    // With three distance levels, "shadow: 2" passes as 2 < 4 and takes levels[1], the "_lod2"
    // mesh; 4 would be refused.
    if (lodLevel < 0 || static_cast<size_t>(lodLevel) >= nLodLevel) {
        LOG_ASSERT_TEXT(BASE, "lodLevel < desc->nLodLevel");
        return;
    }
    desc.levels.push_back({desc.levels[static_cast<size_t>(lodLevel) - 1].meshName, true, distance});
}

} // namespace

void cLodConfigResource::setFilename(const char* path)
{
    IConfigResource::setFilename(path);
    folder.clear();
    if (!path)
        return;
    const char* per = std::strchr(path, '/');
    const char* point = std::strrchr(path, '/');
    if (!KV_ASSERT(BASE, per != NULL) || !KV_ASSERT(BASE, point != NULL))
        return;
    // For "data/cars/red/lod.ini" the folder is "cars/red"; with a single slash it stays empty.
    if (point > per)
        folder.assign(per + 1, point);
}

void cLodConfigResource::setBase(IBase* object)
{
    base = object;
    // An object that is no ILevel leaves target null, and apply() then loads no meshes.
    target = dynamic_cast<ILevel*>(object);
}

void cLodConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLodConfigResource::addTemplate(const char* name, int32_t templateId)
{
    if (!name)
        return;
    // Name and id are compared together, so several ids can share a name and one id can have
    // several names.
    for (const tTemplateEntry& entry : templates)
        if (entry.id == templateId && entry.name == name)
            return;
    templates.push_back({name, templateId});
}

void cLodConfigResource::removeTemplate(int32_t templateId)
{
    std::erase_if(templates, [&](const tTemplateEntry& entry) { return entry.id == templateId; });
}

float cLodConfigResource::getFloat(const std::string& text, const char* key, float defaultValue)
{
    // The key may stand anywhere in the text, and blanks around "=" are allowed; a missing key
    // gives the default silently, a malformed one with a warning.
    const size_t found = text.find(key);
    if (found == std::string::npos)
        return defaultValue;
    size_t p = found + std::strlen(key);
    while (p < text.size() && isBlank(text[p]))
        ++p;
    if (p >= text.size() || text[p] != '=') {
        LOG_WRN(BASE, "Key syntax error <%s> in <%s>", key, filename ? filename : "");
        return defaultValue;
    }
    ++p;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    size_t end = p;
    while (end < text.size() && !isBlank(text[end]) && text[end] != '\r' && text[end] != '\n')
        ++end;
    if (end == p) {
        LOG_WRN(BASE, "Key syntax error <%s> in <%s>", key, filename ? filename : "");
        return defaultValue;
    }
    char data[256];
    const size_t length = end - p;
    if (!KV_ASSERT(BASE, length < sizeof(data)))
        return defaultValue;
    std::memcpy(data, text.data() + p, length);
    data[length] = '\0';
    return static_cast<float>(std::atof(data));
}

cLodConfigResource::tLodDesc cLodConfigResource::parseLodDesc(const char* text)
{
    tLodDesc desc;
    std::string line(text ? text : "");
    if (line.size() > MAX_LINE_LENGTH)
        line.resize(MAX_LINE_LENGTH);
    // The name is scanned up to the next blank, so without this "car1body=50" would be read whole
    // as the name.
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
        line[equals] = ' ';

    char nameTmp[MAX_NAME_LENGTH + 1] = {};
    float distances[MAX_DISTANCES] = {};
    // The result counts the name too: "car1body 50,120,300 shadow: 2" gives 4, hence three levels,
    // as scanning stops where the next comma is missing.
    const int scanned = std::sscanf(line.c_str(), "%127s %f,%f,%f,%f,%f,%f", nameTmp, &distances[0], &distances[1],
                                    &distances[2], &distances[3], &distances[4], &distances[5]);
    if (scanned < 1)
        return desc;
    KV_ASSERT(BASE, strstr(nameTmp, ".kvo") == NULL);
    desc.name = nameTmp;
    desc.hasName = true;
    for (int i = 0; i + 1 < scanned; ++i) {
        char meshName[MAX_NAME_LENGTH + 16];
        std::snprintf(meshName, sizeof(meshName), "%s_lod%d", nameTmp, i + 1);
        desc.levels.push_back({meshName, true, distances[i]});
    }
    // Comes after the distance levels, because an index such as "shadow: 2" looks up their mesh
    // names.
    readObjectLodLevel(desc, line.c_str(), "shadow", -3.0f);
    readObjectLodLevel(desc, line.c_str(), "reflection", -5.0f);
    std::string off;
    if (readKeywordValue(line.c_str(), "off", off))
        desc.offDistance = static_cast<float>(std::atof(off.c_str()));
    return desc;
}

template <class tVisit> void cLodConfigResource::forEachDescribedTemplate(tVisit visit) const
{
    for (const tLodDesc& desc : descriptions) {
        if (!desc.hasName)
            continue;
        // One name can match several templates, and a name described twice is visited in file
        // order, so the later line is applied last.
        for (const tTemplateEntry& entry : templates)
            if (entry.name == desc.name)
                visit(desc, entry.id);
    }
}

void cLodConfigResource::undo()
{
    cInstancePool* pool = lodInstancePool();
    if (!pool)
        return;
    // Names the same scaled distance that apply() used: a level at 50 with modifier 2 is addressed
    // at 100.
    forEachDescribedTemplate([&](const tLodDesc& desc, int32_t id) {
        pool->setOffDistance(id, FLT_MAX);
        for (const tLodLevel& level : desc.levels)
            if (level.distance > 0.0f)
                pool->setLodLevel(id, nullptr, lodModifier * level.distance);
    });
}

void cLodConfigResource::apply()
{
    cInstancePool* pool = lodInstancePool();
    forEachDescribedTemplate([&](const tLodDesc& desc, int32_t id) {
        // 0 means the line gave no off distance, so the pool is not told one.
        if (pool && desc.offDistance > 0.0f)
            pool->setOffDistance(id, offModifier * desc.offDistance);
        for (const tLodLevel& level : desc.levels) {
            // The shadow and reflection markers are keys, not distances.
            const float distance = level.distance > 0.0f ? level.distance * lodModifier : level.distance;
            if (!level.hasMesh) {
                if (pool)
                    pool->setLodLevel(id, nullptr, distance);
            } else if (target) {
                target->loadLodLevel(folder.c_str(), level.meshName.c_str(), id, distance);
            }
        }
    });
}

void cLodConfigResource::load()
{
    std::string text;
    // An unreadable file ends the load before undo(), so the previous settings stay in force.
    if (!readConfigFileText(filename, text))
        return;
    // Has to run before the descriptions and modifiers are replaced, as it works out from them
    // what to take back.
    undo();
    descriptions.clear();
    lodModifier = getFloat(text, "lod_modifier", 1.0f);
    offModifier = getFloat(text, "off_modifier", 1.0f);
    size_t start = 0;
    // The <= lets the piece after a final line feed through as an empty line, whose description
    // has no name and is skipped later. Modifier lines are parsed here too, as objects named after
    // their key, and matter only if a template has that name.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        descriptions.push_back(parseLodDesc(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    apply();
}
