#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// One XML document: a tree of elements with typed properties (the attributes), children and a
// text. Read from a text or a file, built or changed by callers, written back as indented text.
class IXmlProcessor : public IBase {
public:
    // One element. Property values keep their type; the typed getters convert quoted (string)
    // values on the fly.
    class IXmlNode {
    public:
        virtual ~IXmlNode() = default;

        virtual const char* getName() = 0;
        virtual uint32_t getNumChildren() = 0;
        // NULL (reported) for an index out of range.
        virtual IXmlNode* getChild(uint32_t idx) = 0;
        // The first child of exactly that name, or NULL.
        virtual IXmlNode* findChild(const char* name) = 0;
        virtual bool isProperty(const char* name) = 0;
        // The first property of the name whose type fits; false, 0.0, 0 or NULL when none does.
        virtual bool getPropertyBool(const char* name) = 0;
        virtual float getPropertyFloat(const char* name) = 0;
        virtual int32_t getPropertyInt(const char* name) = 0;
        virtual const char* getPropertyString(const char* name) = 0;
        // NULL when the element has no text.
        virtual const char* getText() = 0;
        virtual IXmlNode* addChild(const char* name) = 0;
        virtual void addPropertyBool(const char* name, bool value) = 0;
        virtual void addPropertyFloat(const char* name, float value) = 0;
        virtual void addPropertyInt(const char* name, int32_t value) = 0;
        virtual void addPropertyString(const char* name, const char* value) = 0;
        // Stores a copy; NULL clears the text.
        virtual void setText(const char* text) = 0;
        virtual uint16_t getNumProperties() = 0;
        // NULL (reported) for an index out of range.
        virtual const char* getPropertyName(uint32_t idx) = 0;
        // "bool", "float", "integer" or "string"; NULL (reported) for an index out of range.
        virtual const char* getPropertyType(uint32_t idx) = 0;
    };

    virtual void parse(const char* text) = 0;
    virtual void parseFromFile(const char* fileName) = 0;
    // A new heap text (free with std::free).
    virtual char* write() = 0;
    virtual void setVersion(const char* version) = 0;
    virtual const char* getVersion() = 0;
    // Makes the root element; refused (reported) when the document already has one.
    virtual IXmlNode* setRootNode(const char* name) = 0;
    virtual IXmlNode* getRootNode() = 0;
};
