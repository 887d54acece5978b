/*
 * Reads an object from a line-based, XML-like text file into a tKvoObjectData, and turns such data
 * back into an XML tree. load opens the file; readObject hands the bones and the meshes to readers
 * of their own. They share the current line: a reader starts on its opening tag and returns on its
 * closing one. readMesh collects the vertices, then walks the polygons twice, with the state of
 * the current surface kept in members. Bones have to come before the mesh in the file, since
 * weights are checked against the bones read so far; bone ids are renumbered after the whole
 * object is read.
 */
#include "engine/base/cKvoLoader.h"

#include "engine/base/IObject.h"
#include "engine/base/cBone.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The key sections of a bone, channels 0 to 5.
const char* const CHANNEL_TAGS[cBone::NUM_CHANNELS] = {
    "<positionx", "<positiony", "<positionz", "<rotationx", "<rotationy", "<rotationz",
};
// Must keep the order of CHANNEL_TAGS, since one channel number indexes both. The space before '>'
// is the one readLine inserts: a file's "</positionx>" arrives as "</positionx >".
const char* const CHANNEL_ENDS[cBone::NUM_CHANNELS] = {
    "</positionx >", "</positiony >", "</positionz >", "</rotationx >", "</rotationy >", "</rotationz >",
};

// A vertex block takes at least this many bytes of text ("<vertex id=0>" and "</vertex>" on
// lines of their own): a vertex id the file's length cannot account for is damage.
constexpr int64_t MIN_VERTEX_BYTES = 16;

// Compares whole words, unlike lineStartsWith, which compares a prefix: "material" does not match
// "materials".
bool equalsIgnoringCase(const std::string& text, const char* other)
{
    const size_t length = std::strlen(other);
    if (text.size() != length)
        return false;
    // The casts matter: tolower is undefined for negative values, which a plain char can give for
    // bytes above 127.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// A leading and a trailing double quote are not part of a text value.
void stripQuotes(char* text)
{
    // length is lowered when the trailing quote goes, so the move below copies the rest and its
    // terminator: "abc" in quotes has length 5, then 4, and the 4 bytes moved are a, b, c and the
    // zero. A lone quote becomes an empty text.
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '"')
        text[--length] = '\0';
    if (text[0] == '"')
        std::memmove(text, text + 1, length);
}

} // namespace

cKvoLoader::cKvoLoader()
{
    classId = ClassID::KVO_LOADER;
}

cKvoLoader::~cKvoLoader() = default;

// ---------------------------------------------------------------------------------------------
// Lines

bool cKvoLoader::readLine()
{
    // Puts the next line, normalised, into the member line. False means the end of the file and
    // leaves line empty; a blank line answers true and is empty as well, so callers check for that
    // before looking at its first character.
    char buffer[LINE_LENGTH];
    line.clear();
    if (!file || !file->readLine(buffer, LINE_LENGTH))
        return false;
    ++lineNumber;
    size_t length = std::strlen(buffer);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        buffer[--length] = '\0';
    const char* text = buffer;
    while (*text == ' ' || *text == '\t')
        ++text;

    // Values become single words: the templates read them with %s and compare quoted texts.
    bool inQuotes = false;
    // Example: <material id="3" name="red paint"/> becomes <material id= "3" name= "red_paint" />.
    // The sscanf templates and the closing tags compared in this file are written for exactly this
    // spacing, so a change here has to be made there too.
    for (const char* c = text; *c; ++c) {
        if (*c == '"') {
            if (!inQuotes && !line.empty() && line.back() != ' ')
                line += ' ';
            line += '"';
            if (inQuotes && c[1] != '\0' && c[1] != ' ')
                line += ' ';
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            line += *c == ' ' ? '_' : *c;
        } else {
            // Closing tags get their space here, which is why the code looks for "</bones >" and
            // not "</bones>".
            if (*c == '>' && !line.empty() && line.back() != ' ')
                line += ' ';
            line += *c;
        }
    }
    return true;
}

bool cKvoLoader::lineStartsWith(const char* text) const
{
    const size_t length = std::strlen(text);
    if (line.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Reads on until a line starts with the text and leaves that line current. The current line itself
// is not tested, and false means that the file ended first.
bool cKvoLoader::skipTo(const char* text)
{
    while (readLine())
        if (lineStartsWith(text))
            return true;
    return false;
}

// Picks the sscanf template for the notation that the object's version announced. Both templates
// of a pair need the same conversions in the same order, because the caller passes one set of
// arguments for either.
const char* cKvoLoader::form(const char* unquoted, const char* quoted) const
{
    return attributeForm == FORM_UNQUOTED ? unquoted : quoted;
}

// ---------------------------------------------------------------------------------------------
// load

tKvoObjectData* cKvoLoader::load(const char* name)
{
    IFileManager* fileManager = getFileManager();
    if (!name || !fileManager)
        return nullptr;
    file = fileManager->openTextFile(name, IFile::READ);
    if (!file)
        return nullptr;

    fileName = name;
    // A negative size counts as zero; readVertices derives its highest accepted vertex id from
    // this value.
    fileSize = std::max<int64_t>(file->getSize(), 0);
    lineNumber = 0;
    // In a collision object the colours and texture coordinates are skipped, so no vertex gets
    // split for them.
    collision = std::strstr(name, "coll_") != nullptr;
    materialNames.clear();
    vertices.clear();
    nBonesRead = 0;
    nDroppedWeights = 0;
    tKvoObjectData* data = nullptr;
    {
        // Has to live while the object is read: startSurface asks the kernel for a plain GEOMETRY
        // and relies on this switch to get a tight-packed one. The end of the block brings the
        // former factory back on success and failure alike.
        cTightPackedFactorySwitch tightPacked;

        // A file without the header line is read all the same, from its first line.
        char value[128];
        if (readLine() && std::sscanf(line.c_str(), "<?xml version=%127s?>", value) == 1) {
            version = value;
            readLine();
        } else {
            LOG_WRN(BASE, "Header not found in <%s>", name);
        }

        data = new (std::nothrow) tKvoObjectData();
        // readObject may fail halfway, so the partly filled data is destroyed as a whole and load
        // answers NULL.
        if (data && !readObject(data)) {
            LOG_WRN(BASE, "Object load failed from <%s>", name);
            destroyKvoObjectData(data);
            data = nullptr;
        }
        materialNames.clear();
        vertices = {};
        fileManager->closeFile(file);
        file = nullptr;
    }

    if (!data)
        return nullptr;
    if (nDroppedWeights)
        LOG_WRN(BASE, "Dropped %u vertex weights of <%s> whose bones are not in the object!", nDroppedWeights, name);
    if (data->surfaces.empty()) {
        LOG_WRN(BASE, "Object <%s> does not have any surface!", name);
        destroyKvoObjectData(data);
        return nullptr;
    }
    // Comes last because the tables need the final bone count and the complete list of bones each
    // surface uses.
    assignBoneIds(data);
    return data;
}

void cKvoLoader::assignBoneIds(tKvoObjectData* data)
{
    // Capped at 255 so that the count fits its 8 bits, the loops below end, and no new id reaches
    // 255, which removeUnusedBones takes as a mark and not as a bone.
    const uint8_t nBones = static_cast<uint8_t>(std::min<int32_t>(nBonesRead, 255));
    for (tKvoSurface& surface : data->surfaces) {
        surface.nBones = nBones;
        // This can only lengthen the table: readIndex accepted no bone id at or beyond the number
        // of bones read by then.
        surface.boneUsed.resize(nBones, 0);
        if (!surface.boneFlag)
            continue;
        // The bones this surface uses come first, so that its palette starts with them.
        surface.newBoneIds.assign(nBones, 0);
        // Two passes over the bones give a permutation. With 5 bones of which 1 and 3 are used,
        // bone 1 becomes 0 and bone 3 becomes 1, then the unused 0, 2 and 4 become 2, 3 and 4, so
        // the table reads 2, 0, 3, 1, 4.
        uint8_t next = 0;
        for (uint8_t b = 0; b < nBones; ++b)
            if (surface.boneUsed[b])
                surface.newBoneIds[b] = next++;
        for (uint8_t b = 0; b < nBones; ++b)
            if (!surface.boneUsed[b])
                surface.newBoneIds[b] = next++;
        if (auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(surface.geometry))
            geometry->removeUnusedBones(surface.newBoneIds.data(), nBones);
    }
}

// ---------------------------------------------------------------------------------------------
// The object and its elements

bool cKvoLoader::readObject(tKvoObjectData* data)
{
    // Expects the object tag to be the current line already; load has read it.
    if (!lineStartsWith("<object")) {
        LOG_WRN(BASE, "Object not found!");
        return false;
    }
    // The quotes belong to the compared text: the version must be written quoted.
    char value[64];
    if (std::sscanf(line.c_str(), "<object version=%63s", value) == 1) {
        if (std::strcmp(value, "\"0.01a\"") == 0)
            attributeForm = FORM_UNQUOTED;
        else if (std::strcmp(value, "\"1.0\"") == 0)
            attributeForm = FORM_QUOTED;
    }

    for (;;) {
        // The only successful way out is the closing object tag, so a file cut short fails to
        // load.
        if (!readLine())
            return false;
        if (lineStartsWith("</object >"))
            return true;
        if (line.empty() || line[0] != '<')
            continue;
        // The tag name without its bracket. A closing tag has '/' right at the search start and
        // gives an empty word, so it matches none of the elements below; unknown elements are
        // passed over line by line.
        const std::string word = line.substr(1, line.find_first_of(" \t>/", 1) - 1);
        char text[128];
        if (equalsIgnoringCase(word, "script")) {
            if (std::sscanf(line.c_str(), "<script name=%127s />", text) == 1) {
                stripQuotes(text);
                std::free(data->scriptName);
                data->scriptName = duplicateString(text);
            }
        } else if (equalsIgnoringCase(word, "material")) {
            int32_t id;
            if (std::sscanf(line.c_str(), form("<material id=%d name=%127s />", "<material id= \"%d\" name=%127s />"),
                            &id, text) != 2)
                continue;
            // The count is 8 bits wide and 255 means "no material".
            if (materialNames.size() >= NO_MATERIAL) {
                LOG_ERR(BASE, "More than %d materials in <%s>: material <%s> ignored!", int(NO_MATERIAL), fileName,
                        text);
                continue;
            }
            stripQuotes(text);
            // A triangle's materialid is used as a position in this list. The id parsed above has
            // to be present for the line to match, but it is not stored.
            materialNames.emplace_back(text);
        } else if (equalsIgnoringCase(word, "bones")) {
            if (!readBones(data))
                return false;
        } else if (equalsIgnoringCase(word, "mesh")) {
            if (!readMesh(data))
                return false;
        }
    }
}

bool cKvoLoader::readBones(tKvoObjectData* data)
{
    for (;;) {
        if (!readLine())
            return false;
        if (lineStartsWith("</bones >"))
            return true;
        if (!lineStartsWith("<bone "))
            continue;
        bool failed = false;
        // NULL without failed means that the kernel made no bone; the bone's lines have been
        // consumed all the same and reading goes on.
        cBone* bone = readBone(0, failed);
        if (failed)
            return false;
        if (bone) {
            // Only the last bone at this level is kept as the root: an earlier one would be lost.
            delete data->rootBone;
            data->rootBone = bone;
        }
    }
}

cBone* cKvoLoader::readBone(int depth, bool& failed)
{
    // Each nested bone is one more recursive call, so the limit bounds the stack that a file can
    // use.
    if (depth >= MAX_BONE_DEPTH) {
        LOG_ERR(BASE, "Bones nested deeper than %d on line %u of <%s>!", MAX_BONE_DEPTH, lineNumber, fileName);
        failed = true;
        return nullptr;
    }
    cBone* bone = gKernel ? dynamic_cast<cBone*>(gKernel->get(ClassID::BONE)) : nullptr;
    // Counts a bone even when none could be made, and counts nested ones through the recursion.
    // Weights are checked against this number, so it has to follow the file and not the
    // allocations.
    ++nBonesRead;
    int32_t id;
    char name[128];
    if (bone &&
        std::sscanf(line.c_str(), form("<bone id=%d name=%127s>", "<bone id= \"%d\" name=%127s>"), &id, name) == 2) {
        stripQuotes(name);
        bone->setBoneIndex(id);
        bone->setName(name);
        bone->setObjectName(name);
    }

    for (;;) {
        if (!readLine()) {
            // Each level deletes its own bone and passes failed up, so the error travels to load
            // without a half-read bone being returned.
            failed = true;
            delete bone;
            return nullptr;
        }
        if (lineStartsWith("</bone >"))
            return bone;

        int channel = -1;
        for (int c = 0; c < cBone::NUM_CHANNELS && channel < 0; ++c)
            if (lineStartsWith(CHANNEL_TAGS[c]))
                channel = c;
        if (channel >= 0) {
            for (;;) {
                if (!readLine()) {
                    failed = true;
                    delete bone;
                    return nullptr;
                }
                if (lineStartsWith(CHANNEL_ENDS[channel]))
                    break;
                float time;
                float value;
                int32_t frame;
                if (std::sscanf(line.c_str(), form("<key time=%f value=%f />", "<key time= \"%f\" value= \"%f\" />"),
                                &time, &value) == 2) {
                    if (bone)
                        bone->addKey(channel, time, value);
                } else if (std::sscanf(line.c_str(),
                                       form("<key frame=%d value=%f />", "<key frame= \"%d\" value= \"%f\" />"), &frame,
                                       &value) == 2) {
                    // A frame number counts thousandths of the time unit: frame 1500 becomes time
                    // 1.5.
                    if (bone)
                        bone->addKey(channel, float(frame) * 0.001f, value);
                }
            }
            continue;
        }

        if (!lineStartsWith("<bone "))
            continue;
        cBone* child = readBone(depth + 1, failed);
        if (failed) {
            delete bone;
            return nullptr;
        }
        if (!child)
            continue;
        // The tree component that holds the children is made for the first child and reused for
        // the later ones. If the slot holds a component of another kind, or none can be made, the
        // child is deleted instead of attached.
        IComponent* component = bone ? bone->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT) : nullptr;
        auto* tree = dynamic_cast<cObjectTreeComponent*>(component);
        if (bone && !component && gKernel) {
            tree = dynamic_cast<cObjectTreeComponent*>(gKernel->get(ClassID::OBJECT_TREE_COMPONENT));
            if (tree)
                bone->setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
        }
        if (tree)
            tree->addChild(child);
        else
            delete child;
    }
}

// ---------------------------------------------------------------------------------------------
// The mesh

bool cKvoLoader::readMesh(tKvoObjectData* data)
{
    // "<vertices >"
    if (!readLine())
        return false;
    // Vertex ids start over in each mesh, while the surfaces of all meshes gather in one list.
    vertices.clear();
    if (!readVertices())
        return false;
    // "<polygons >"
    if (!readLine())
        return false;

    // The polygons are read twice: vertices first, then triangles with their colours and
    // coordinates, which may split vertices.
    const int64_t polygons = file->tell();
    const uint32_t polygonsLine = lineNumber;
    // Both passes count their surfaces from here, so a second mesh does not touch the surfaces of
    // the first.
    firstSurface = static_cast<int32_t>(data->surfaces.size());
    // Splitting appends a copy at the end of the geometry, so all the file's vertices must be in
    // place first. If only vertices 0 to 2 existed and vertex 1 were split, the copy would become
    // number 3, the place of the file's own vertex 3.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            file->seek(0, polygons);
            // The line number goes back with the file position, so that messages of the second
            // pass name the right lines.
            lineNumber = polygonsLine;
        }
        if (!readPolygons(data, pass))
            return false;
    }
    vertices = {};
    // The closing mesh tag.
    return readLine();
}

bool cKvoLoader::readVertices()
{
    // Bounds the resize below: a file of 1600 bytes may use vertex ids up to 100, and a larger one
    // fails the load instead of claiming memory for it.
    const int64_t maxVertexId = fileSize / MIN_VERTEX_BYTES;
    for (;;) {
        if (!readLine())
            return false;
        if (lineStartsWith("</vertices >"))
            return true;
        if (!lineStartsWith("<vertex"))
            continue;

        tVertex* vertex = nullptr;
        int32_t id;
        if (std::sscanf(line.c_str(), form("<vertex id=%d>", "<vertex id= \"%d\">"), &id) == 1) {
            if (id < 0 || id > maxVertexId) {
                LOG_ERR(BASE, "Vertex id %d on line %u of <%s> is out of range!", id, lineNumber, fileName);
                return false;
            }
            // Ids may come in any order or with gaps; skipped ids keep a default entry. The
            // pointer taken below stays valid because the vector does not grow again before the
            // next vertex.
            if (static_cast<size_t>(id) >= vertices.size())
                vertices.resize(static_cast<size_t>(id) + 1);
            vertex = &vertices[id];
        }

        // Position and normal are both optional but are looked for in this order. After an id line
        // that does not parse, vertex is NULL and the block is read through without storing
        // anything.
        if (!readLine())
            return false;
        float x;
        float y;
        float z;
        if (lineStartsWith("<position ")) {
            if (vertex && std::sscanf(line.c_str(),
                                      form("<position x=%f y=%f z=%f/>", "<position x= \"%f\" y= \"%f\" z= \"%f\"/>"),
                                      &x, &y, &z) == 3) {
                vertex->position[0] = x;
                vertex->position[1] = y;
                vertex->position[2] = z;
            }
            if (!readLine())
                return false;
        }
        if (lineStartsWith("<normal ")) {
            if (vertex && std::sscanf(line.c_str(),
                                      form("<normal x=%f y=%f z=%f/>", "<normal x= \"%f\" y= \"%f\" z= \"%f\"/>"), &x,
                                      &y, &z) == 3) {
                vertex->normal[0] = x;
                vertex->normal[1] = y;
                vertex->normal[2] = z;
            }
            if (!readLine())
                return false;
        }
        while (!lineStartsWith("</vertex >")) {
            int32_t boneId;
            float weight;
            // The weight count is 8 bits wide.
            if (vertex && vertex->nWeights < 255 && lineStartsWith("<weight") &&
                std::sscanf(line.c_str(), form("<weight boneid=%d value=%f />", "<weight boneid= \"%d\" value= \"%f\" />"),
                            &boneId, &weight) == 2) {
                vertex->boneIds.push_back(boneId);
                vertex->weights.push_back(weight);
                ++vertex->nWeights;
            }
            if (!readLine())
                return false;
        }
    }
}

bool cKvoLoader::readPolygons(tKvoObjectData* data, int pass)
{
    // One before the first surface, because startSurface advances the index before using it. All
    // this state is reset for both passes, so that the second takes the same decisions as the
    // first and meets the same surfaces.
    surfaceIndex = firstSurface - 1;
    // Needed beside materialId: a first triangle whose material equals the NO_MATERIAL start value
    // would otherwise look like no change, and no surface would be started.
    hasSurface = false;
    materialId = NO_MATERIAL;
    firstVertexId = 0;
    nSurfaceVertex = 0;
    triangle = 0;
    geometry = nullptr;

    for (;;) {
        if (!readLine())
            return false;
        if (lineStartsWith("</polygons >"))
            return true;
        if (!lineStartsWith("<triangle"))
            continue;
        int32_t material;
        const bool parsed =
            std::sscanf(line.c_str(), form("<triangle materialid=%d>", "<triangle materialid= \"%d\">"), &material) == 1;
        const uint32_t triangleLine = lineNumber;
        uint8_t corner = 0;
        for (;;) {
            if (!readLine())
                return false;
            if (lineStartsWith("</triangle "))
                break;
            if (!lineStartsWith("<index"))
                continue;
            // The indices of a triangle without a readable material are skipped in both passes, so
            // they add neither vertices nor triangles.
            if (!parsed) {
                if (!skipTo("</index >"))
                    return false;
                continue;
            }
            // A fourth corner would land in the next triangle's slots.
            if (corner >= 3) {
                if (pass == 0) {
                    LOG_ASSERT_TEXT(BASE, "FAILED");
                    LOG_ERR(BASE, "Triangle on line %u of <%s> has more than three indices: index refused!",
                            triangleLine, fileName);
                }
                if (!skipTo("</index >"))
                    return false;
                continue;
            }
            if (!readIndex(data, pass, material, corner))
                return false;
            ++corner;
        }
    }
}

// The first pass makes the surface and its geometry; the second only steps on to the one made
// then. In both, geometry ends up as the current surface's geometry.
bool cKvoLoader::startSurface(tKvoObjectData* data, int pass, const char* materialName)
{
    ++surfaceIndex;
    hasSurface = true;
    if (pass == 0) {
        // The surface count is 8 bits wide.
        if (data->surfaces.size() >= 255) {
            LOG_ERR(BASE, "Object <%s> has more than 255 surfaces!", fileName);
            return false;
        }
        IBase* made = gKernel ? gKernel->get(ClassID::GEOMETRY) : nullptr;
        auto* tightPacked = dynamic_cast<cKvoGeometryTightPacked*>(made);
        // A geometry of another kind is dropped, but the surface is added anyway with a NULL
        // geometry, so that the surface indices of the two passes stay equal.
        if (!tightPacked)
            delete made;
        tKvoSurface surface;
        surface.materialName = duplicateString(materialName);
        surface.geometry = tightPacked;
        data->surfaces.push_back(std::move(surface));
        data->nSurface = static_cast<uint8_t>(data->surfaces.size());
    }
    if (surfaceIndex >= static_cast<int32_t>(data->surfaces.size()))
        return false;
    geometry = dynamic_cast<cKvoGeometryTightPacked*>(data->surfaces[surfaceIndex].geometry);
    return true;
}

// Handles one corner and reads up to its closing index tag. The first pass copies the vertex and
// its weights into the surface's geometry; the second builds the triangle and adds the corner's
// colour and coordinates.
bool cKvoLoader::readIndex(tKvoObjectData* data, int pass, int32_t material, uint8_t corner)
{
    int32_t id;
    if (std::sscanf(line.c_str(), form("<index id=%d>", "<index id= \"%d\">"), &id) != 1)
        return skipTo("</index >");
    if (id < 0 || static_cast<size_t>(id) >= vertices.size()) {
        LOG_ERR(BASE, "Index id %d on line %u of <%s> names no vertex (%zu vertices)!", id, lineNumber, fileName,
                vertices.size());
        return false;
    }
    const uint32_t v = static_cast<uint32_t>(id);

    // Triangles come grouped by material: every change starts a surface.
    if (!hasSurface || material != materialId) {
        // A material number outside the list still starts a surface, just without a name from the
        // list.
        const char* name = material >= 0 && static_cast<size_t>(material) < materialNames.size()
                               ? materialNames[material].c_str()
                               : nullptr;
        if (!startSurface(data, pass, name))
            return false;
        materialId = material;
        // The file numbers its vertices through all surfaces, while each geometry counts from 0.
        // If the surface before started at 0 and used ids up to 7, this one starts at 8, and file
        // id 10 becomes its vertex 2.
        firstVertexId += nSurfaceVertex;
        nSurfaceVertex = 0;
    }
    if (v < firstVertexId) {
        LOG_ERR(BASE, "Index id %u on line %u of <%s> lies before its surface's first vertex %u!", v, lineNumber,
                fileName, firstVertexId);
        return false;
    }
    uint32_t d = v - firstVertexId;
    // The highest vertex used so far plus one. Copies made by splitting are not counted, so the
    // next surface's start still follows the file's ids.
    nSurfaceVertex = std::max(nSurfaceVertex, d + 1);

    // Every flare quad and every drafting strip becomes a surface of its own.
    const char* surfaceMaterial = data->surfaces[surfaceIndex].materialName;
    uint32_t step = 0;
    if (surfaceMaterial && nSurfaceVertex > 4 && std::strstr(surfaceMaterial, "flare_"))
        step = 4;
    else if (surfaceMaterial && nSurfaceVertex > 6 && std::strstr(surfaceMaterial, "drafting_"))
        step = 6;
    // Example for a flare: with the surface starting at 0, id 4 gives d = 4 and a count of 5,
    // which is over 4. A new surface of the same material starts at 4, d becomes 0 and the count
    // 1.
    if (step) {
        // Copied first, because the name belongs to an element of the vector that startSurface
        // appends to.
        const std::string sameMaterial = surfaceMaterial;
        if (!startSurface(data, pass, sameMaterial.c_str()))
            return false;
        firstVertexId += step;
        if (v < firstVertexId) {
            LOG_ERR(BASE, "Index id %u on line %u of <%s> lies before its surface's first vertex %u!", v, lineNumber,
                    fileName, firstVertexId);
            return false;
        }
        d = v - firstVertexId;
        nSurfaceVertex = d + 1;
    }

    if (pass == 0) {
        // A vertex shared by several corners comes here once for each of them and writes the same
        // position and normal again.
        const tVertex& entry = vertices[v];
        tKvoSurface& surface = data->surfaces[surfaceIndex];
        if (geometry) {
            geometry->addVertex(d, entry.position[0], entry.position[1], entry.position[2]);
            geometry->addVertexNormal(d, entry.normal[0], entry.normal[1], entry.normal[2]);
        }
        // Weights name bones by their id; the surfaces' bone tables have one entry per bone.
        const int32_t nBones = std::min<int32_t>(nBonesRead, 255);
        // Counts only the weights kept, so the slots have no gaps: with bone ids -1, 3 and 5 the
        // first is dropped, and 3 and 5 go to slots 0 and 1.
        uint8_t slot = 0;
        for (uint8_t k = 0; k < entry.nWeights; ++k) {
            const int32_t boneId = entry.boneIds[k];
            if (boneId < 0 || boneId >= nBones) {
                ++nDroppedWeights;
                continue;
            }
            if (geometry)
                geometry->addVertexWeight(d, boneId, slot, entry.weights[k]);
            ++slot;
            surface.boneFlag = 1;
            if (surface.boneUsed.size() <= static_cast<size_t>(boneId))
                surface.boneUsed.resize(static_cast<size_t>(boneId) + 1, 0);
            surface.boneUsed[boneId] = 1;
        }
        // Colours and coordinates wait for the second pass; their lines are passed over here.
        return skipTo("</index >");
    }

    if (geometry) {
        // The number is kept in a member, since the triangle's other two corners arrive in later
        // calls.
        if (corner == 0)
            triangle = geometry->addTriangle();
        // Must come before the colours and coordinates: a split replaces the vertex in this corner
        // with the copy.
        geometry->addVertexToTriangle(triangle, corner, d);
    }
    bool uvRead = false;
    for (;;) {
        if (!readLine())
            return false;
        if (lineStartsWith("</index >"))
            return true;
        // The lines still have to be read up to the closing tag, or the next call would start in
        // the middle of this index.
        if (collision || !geometry)
            continue;
        float a;
        float b;
        float c;
        int32_t uvId;
        if (lineStartsWith("<vertexColor")) {
            // d is passed by reference and names the copy after a split, so coordinates that
            // follow go to the copy and not to the original vertex.
            if (std::sscanf(line.c_str(),
                            form("<vertexColor r=%f g=%f b=%f />", "<vertexColor r= \"%f\" g= \"%f\" b= \"%f\" />"), &a,
                            &b, &c) == 3)
                geometry->addVertexColor(triangle, corner, d, a, b, c);
        } else if (lineStartsWith("<uv") && !uvRead) {
            // The first uv line of a corner goes to set 0 whatever its id says; further ones are
            // ignored, even if the first did not parse.
            uvRead = true;
            if (std::sscanf(line.c_str(), form("<uv id=%d u=%f v=%f>", "<uv id= \"%d\" u= \"%f\" v= \"%f\">"), &uvId,
                            &a, &b) == 3)
                geometry->addUV(triangle, corner, d, 0, a, b);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// getKvo

IXmlProcessor* cKvoLoader::getKvo(tKvoObjectData* data)
{
    if (!data || !gKernel)
        return nullptr;
    IBase* made = gKernel->get(ClassID::XML_PROCESSOR);
    auto* xml = dynamic_cast<IXmlProcessor*>(made);
    if (!xml) {
        delete made;
        return nullptr;
    }
    IXmlProcessor::IXmlNode* root = xml->setRootNode("object");
    if (!root)
        return xml;
    root->addPropertyString("version", "0.02a");

    // Every named surface is written as a material of its own with the surface's index as id, the
    // same number its triangles give as materialid. Surfaces that shared a material name repeat
    // it.
    for (size_t j = 0; j < data->surfaces.size(); ++j) {
        if (!data->surfaces[j].materialName)
            continue;
        IXmlProcessor::IXmlNode* material = root->addChild("material");
        material->addPropertyInt("id", static_cast<int32_t>(j));
        material->addPropertyString("name", data->surfaces[j].materialName);
    }
    IXmlProcessor::IXmlNode* mesh = root->addChild("mesh");
    IXmlProcessor::IXmlNode* vertexList = mesh->addChild("vertices");
    IXmlProcessor::IXmlNode* polygons = mesh->addChild("polygons");

    // Vertex ids run over all surfaces, so each surface's indices start at its first id.
    std::vector<uint32_t> firstIds;
    uint32_t id = 0;
    for (tKvoSurface& surface : data->surfaces) {
        // Pushed even for a surface without a tight-packed geometry, so that firstIds stays
        // indexed by surface. With surfaces of 4 and 3 vertices the entries are 0 and 4, and
        // vertex 2 of the second is written as id 6.
        firstIds.push_back(id);
        auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(surface.geometry);
        if (!geometry)
            continue;
        for (uint32_t v = 0; v < geometry->getNVertex(); ++v) {
            IXmlProcessor::IXmlNode* vertex = vertexList->addChild("vertex");
            vertex->addPropertyInt("id", static_cast<int32_t>(id++));
            // getElement finds the vertex both in separate buffers and in an interleaved block,
            // where stepping through the buffer by element size would land on other data.
            if (const float* p = geometry->getElement(1, v)) {
                IXmlProcessor::IXmlNode* position = vertex->addChild("position");
                position->addPropertyFloat("x", p[0]);
                position->addPropertyFloat("y", p[1]);
                position->addPropertyFloat("z", p[2]);
            }
            if (const float* n = geometry->getBufferSize(2) == 3 ? geometry->getElement(2, v) : nullptr) {
                IXmlProcessor::IXmlNode* normal = vertex->addChild("normal");
                normal->addPropertyFloat("x", n[0]);
                normal->addPropertyFloat("y", n[1]);
                normal->addPropertyFloat("z", n[2]);
            }
        }
    }

    for (size_t j = 0; j < data->surfaces.size(); ++j) {
        auto* geometry = dynamic_cast<cKvoGeometryTightPacked*>(data->surfaces[j].geometry);
        if (!geometry)
            continue;
        const auto* indices = reinterpret_cast<const uint32_t*>(geometry->getOwnBuffer(0));
        // Goes by whole triangles: one or two indices left over at the end are not written.
        for (uint32_t t = 0; indices && t + 3 <= geometry->getNIndex(); t += 3) {
            IXmlProcessor::IXmlNode* triangleNode = polygons->addChild("triangle");
            triangleNode->addPropertyInt("materialid", static_cast<int32_t>(j));
            for (uint32_t corner = 0; corner < 3; ++corner) {
                const uint32_t local = indices[t + corner];
                IXmlProcessor::IXmlNode* index = triangleNode->addChild("index");
                index->addPropertyInt("id", static_cast<int32_t>(firstIds[j] + local));
                // getNUVSet counts all properties, not just texture coordinates, so the kind of
                // each buffer is told apart below by its type and size.
                for (uint8_t k = 0; k < geometry->getNUVSet(); ++k) {
                    const uint8_t buffer = static_cast<uint8_t>(k + 3);
                    const uint8_t size = geometry->getBufferSize(buffer);
                    // Bone weights and ids have four floats too, but are no colours; their
                    // ids are the surface's own after loading, so they are not written at all.
                    const uint8_t type = geometry->getBufferType(buffer);
                    if (type == cKvoGeometryTightPacked::CODE_BONE_WEIGHT || type == cKvoGeometryTightPacked::CODE_BONE_ID)
                        continue;
                    const float* element = geometry->getElement(buffer, local);
                    // Four floats are taken as a colour, of which the fourth is not written, and
                    // two as texture coordinates. A property of any other size is reported and
                    // left out.
                    if (size == 4) {
                        if (!element)
                            continue;
                        IXmlProcessor::IXmlNode* color = index->addChild("vertexColor");
                        color->addPropertyFloat("r", element[0]);
                        color->addPropertyFloat("g", element[1]);
                        color->addPropertyFloat("b", element[2]);
                    } else if (size == 2) {
                        if (!element)
                            continue;
                        IXmlProcessor::IXmlNode* uv = index->addChild("uv");
                        uv->addPropertyInt("id", 1);
                        uv->addPropertyFloat("u", element[0]);
                        uv->addPropertyFloat("v", element[1]);
                    } else {
                        LOG_ASSERT_TEXT(BASE, "FAILED");
                    }
                }
            }
        }
    }
    return xml;
}

IBase* newKvoLoader()
{
    // Answers NULL instead of throwing when there is no memory.
    return new (std::nothrow) cKvoLoader();
}
