#pragma once

#include "engine/base/tKvoObjectData.h"
#include "engine/kernel/IBase.h"
#include "engine/kernel/IXmlProcessor.h"

#include <cstdint>
#include <string>
#include <vector>

class cBone;
class cKvoGeometryTightPacked;
class cWin32TextFile;

// Reads kvo files, the XML-like text form of an object, line by line into object data: one
// tight-packed geometry per run of triangles with the same material, the script name and the
// bone hierarchy. The kernel singleton of KVO_LOADER.
//
// The reader is not an XML parser: each line is normalised (spaces inside quotes become '_',
// quotes and '>' get a space in front) and matched against fixed templates, in the unquoted
// form of object version "0.01a" or the quoted form of "1.0":
//
// <?xml version="1.0"?>
// <object version="1.0">
//   <script name="carScript" />
//   <material id="0" name="paint" />
//   <bones> <bone id="0" name="root"> <positionx> <key frame="0" value="1" /> </positionx>
//           <bone ...> ... </bone> </bone> </bones>
//   <mesh>
//     <vertices> <vertex id="0"> <position x="" y="" z=""/> <normal x="" y="" z=""/>
//                <weight boneid="0" value="1" /> </vertex> ... </vertices>
//     <polygons> <triangle materialid="0"> <index id="0"> <vertexColor r="" g="" b="" />
//                <uv id="1" u="" v=""> </index> ... </triangle> ... </polygons>
//   </mesh>
// </object>
class cKvoLoader : public IBase {
public:
    // A line holds at most 1023 characters: longer ones are read in pieces.
    static constexpr int LINE_LENGTH = 1024;
    static constexpr uint8_t NO_MATERIAL = 255;
    // Bones nest at most this deep: the reader recurses per level.
    static constexpr int MAX_BONE_DEPTH = 255;

    enum tAttributeForm : int { FORM_UNQUOTED = 0, FORM_QUOTED = 1 };

    cKvoLoader();
    ~cKvoLoader() override;

    // New object data (the caller owns it), or NULL when the file does not open, the object
    // fails to read or has no surface. Every geometry made meanwhile is tight-packed.
    virtual tKvoObjectData* load(const char* fileName);
    // A new XML document (the caller owns it) holding the object in the kvo element structure,
    // object version "0.02a"; NULL without data or an XML processor.
    virtual IXmlProcessor* getKvo(tKvoObjectData* data);

    int getAttributeForm() const { return attributeForm; }

private:
    struct tVertex {
        float position[3] = {};
        float normal[3] = {};
        std::vector<int32_t> boneIds;
        std::vector<float> weights;
        uint8_t nWeights = 0;
    };

    // One line into `line`, normalised and without leading blanks; false at the end of the file.
    bool readLine();
    // Whether the line starts with the text, whatever the letter case.
    bool lineStartsWith(const char* text) const;
    // Reads lines until one starts with the text; false at the end of the file.
    bool skipTo(const char* text);
    const char* form(const char* unquoted, const char* quoted) const;

    bool readObject(tKvoObjectData* data);
    // The current line is the bone line. Answers the bone (NULL when none could be made) or
    // sets failed.
    cBone* readBone(int depth, bool& failed);
    bool readBones(tKvoObjectData* data);
    bool readMesh(tKvoObjectData* data);
    bool readVertices();
    bool readPolygons(tKvoObjectData* data, int pass);
    bool readIndex(tKvoObjectData* data, int pass, int32_t materialId, uint8_t corner);
    bool startSurface(tKvoObjectData* data, int pass, const char* materialName);
    void assignBoneIds(tKvoObjectData* data);

    cWin32TextFile* file = nullptr;
    const char* fileName = "";
    int64_t fileSize = 0;
    std::string line;
    uint32_t lineNumber = 0;
    // Kept from file to file; quoted before the first, as the engine's own XML writer quotes
    // every value.
    int attributeForm = FORM_QUOTED;
    bool collision = false;
    std::vector<std::string> materialNames;
    std::vector<tVertex> vertices;
    std::string version;
    int32_t nBonesRead = 0;
    // Weights naming a bone the object does not have: left out, and reported once per file.
    uint32_t nDroppedWeights = 0;

    // Surface bookkeeping of the polygon passes.
    int32_t surfaceIndex = -1;
    int32_t firstSurface = 0;
    bool hasSurface = false;
    int32_t materialId = NO_MATERIAL;
    uint32_t firstVertexId = 0;
    uint32_t nSurfaceVertex = 0;
    uint32_t triangle = 0;
    cKvoGeometryTightPacked* geometry = nullptr;
};

// Factory of KVO_LOADER.
IBase* newKvoLoader();
