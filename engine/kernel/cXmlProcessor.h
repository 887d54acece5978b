#pragma once

#include "engine/kernel/IXmlProcessor.h"

#include <cstdint>
#include <string>
#include <vector>

// The XML document of class id XML_PROCESSOR, made on demand through the registry. Parses a
// subset of XML with a small state machine: no entities but "&amp;", no CDATA, comments
// "<!-- -->", one optional declaration whose quoted values form the version text.
class cXmlProcessor : public IXmlProcessor {
public:
    enum tPropertyType : uint32_t { TYPE_BOOL = 0, TYPE_FLOAT = 1, TYPE_INTEGER = 2, TYPE_STRING = 3 };

    // One property (attribute) with its typed value. Names and string values are cut to 127
    // characters.
    struct tProperty {
        char name[128];
        uint32_t nameLength;
        uint32_t type;
        union {
            bool boolValue;
            float floatValue;
            int32_t intValue;
            char strValue[128];
        } value;
    };

    class cXmlNode : public IXmlNode {
    public:
        // The property count is 16 bits wide.
        static constexpr uint32_t MAX_PROPERTIES = 0xFFFF;

        explicit cXmlNode(const char* name, cXmlNode* parent = nullptr);
        ~cXmlNode() override;

        const char* getName() override { return name; }
        uint32_t getNumChildren() override { return static_cast<uint32_t>(children.size()); }
        IXmlNode* getChild(uint32_t idx) override;
        IXmlNode* findChild(const char* name) override;
        bool isProperty(const char* name) override;
        bool getPropertyBool(const char* name) override;
        float getPropertyFloat(const char* name) override;
        int32_t getPropertyInt(const char* name) override;
        const char* getPropertyString(const char* name) override;
        const char* getText() override { return hasText ? text.c_str() : nullptr; }
        IXmlNode* addChild(const char* name) override;
        void addPropertyBool(const char* name, bool value) override;
        void addPropertyFloat(const char* name, float value) override;
        void addPropertyInt(const char* name, int32_t value) override;
        void addPropertyString(const char* name, const char* value) override;
        void setText(const char* text) override;
        uint16_t getNumProperties() override { return static_cast<uint16_t>(properties.size()); }
        const char* getPropertyName(uint32_t idx) override;
        const char* getPropertyType(uint32_t idx) override;

        // Appends an empty property (bool false, no name); NULL when the element is full.
        tProperty* newProperty(const char* name);

        char name[64];
        uint32_t nameLength = 0;
        std::vector<cXmlNode*> children;
        cXmlNode* parent;
        std::vector<tProperty> properties;
        std::string text;
        bool hasText = false;
    };

    cXmlProcessor();
    ~cXmlProcessor() override;

    // Reads the text into the document. A document that already has a root keeps it: the
    // elements read then belong to no tree and are thrown away at the end.
    void parse(const char* text) override;
    void parseFromFile(const char* fileName) override;
    char* write() override;
    void setVersion(const char* version) override;
    const char* getVersion() override { return hasVersion ? version.c_str() : nullptr; }
    IXmlNode* setRootNode(const char* name) override;
    IXmlNode* getRootNode() override { return rootNode; }

private:
    enum tState {
        STATE_CONTENT, STATE_DECLARATION, STATE_DECLARATION_VALUE, STATE_ELEMENT_NAME,
        STATE_END_TAG, STATE_PROPERTY_NAME, STATE_PROPERTY_VALUE
    };

    void writeNode(cXmlNode* node, std::string& out);
    // Gives the finished value buffer its type and stores it in the property.
    void storePropertyValue(tProperty* property);
    void appendPropertyValue(char c);

    cXmlNode* rootNode = nullptr;
    std::string version;
    bool hasVersion = false;
    int depth = 0;

    // Parser scratch state for the property value being read.
    bool inQuotes = false;
    char quoteCharacter = 0;
    uint32_t propertyStrValueLength = 0;
    char propertyStrValue[128];
    bool propertyStrValueCut = false;
};
