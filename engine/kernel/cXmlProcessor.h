#pragma once

#include "engine/kernel/IXmlProcessor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The XML document of class id XML_PROCESSOR, made on demand through the registry. Parses a
// subset of XML with a small state machine: no entities but "&amp;", no CDATA, comments
// "<!-- -->", one optional declaration whose quoted values form the version text. Tags written
// the common way (and with blanks around "=" and between properties, as typed by hand) are read
// by a shorter path with the state machine's outcome.
//
// Everything a document holds (elements, their names, properties, texts and lists) lives in
// the document's arena and goes with the document: a level file makes hundreds of thousands
// of elements and properties, and one block per item would cost more than the parse.
class cXmlProcessor : public IXmlProcessor {
public:
    enum tPropertyType : uint32_t { TYPE_BOOL = 0, TYPE_FLOAT = 1, TYPE_INTEGER = 2, TYPE_STRING = 3 };

    // Blocks that are handed out and never given back one by one; all are freed together.
    // Records (elements, property and child lists) and texts (names, values) come from two
    // regions of their own, so that the last record or the last text handed out can grow in
    // place while the other kind is handed out: the parser builds a tag's property list and
    // the text being read that way.
    class cArena {
    public:
        cArena() = default;
        cArena(const cArena&) = delete;
        cArena& operator=(const cArena&) = delete;
        ~cArena();

        void* allocate(size_t bytes, size_t alignment) { return records.allocate(*this, bytes, alignment); }
        template <typename T> T* allocateArray(size_t count)
        {
            return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
        }
        // The record of oldCount items (or NULL) with room for newCount: in place when it was
        // the last record handed out and the block has room, else moved.
        template <typename T> T* resizeArray(T* items, size_t oldCount, size_t newCount)
        {
            return static_cast<T*>(records.resize(*this, items, oldCount * sizeof(T), newCount * sizeof(T), alignof(T)));
        }
        // A terminated copy of the first `length` characters.
        char* copy(const char* text, size_t length)
        {
            auto* target = static_cast<char*>(texts.allocate(*this, length + 1, 1));
            for (size_t k = 0; k < length; ++k)
                target[k] = text[k];
            target[length] = '\0';
            return target;
        }
        // The text being written, at the end of the text region: room for `room` characters
        // from it (a fresh block when the current one is short); nothing is handed out until
        // endText says where the text ends. Nothing else may take text meanwhile.
        char* beginText(size_t room)
        {
            if (!texts.cursor || static_cast<size_t>(texts.end - texts.cursor) < room) {
                texts.allocateInNewBlock(*this, room, 1);
                texts.cursor -= room;
            }
            return texts.cursor;
        }
        void endText(char* end) { texts.cursor = end; }
        // A block of `bytes` the arena frees with the rest (NULL when there is no memory).
        char* block(size_t bytes);

    private:
        struct tRegion {
            char* cursor = nullptr;
            char* end = nullptr;
            size_t nextBlockSize = 4096;
            void* allocate(cArena& arena, size_t bytes, size_t alignment)
            {
                const auto at = (reinterpret_cast<uintptr_t>(cursor) + alignment - 1) & ~(alignment - 1);
                const auto limit = reinterpret_cast<uintptr_t>(end);
                if (cursor && at <= limit && bytes <= limit - at) {
                    cursor = reinterpret_cast<char*>(at + bytes);
                    return reinterpret_cast<char*>(at);
                }
                return allocateInNewBlock(arena, bytes, alignment);
            }
            void* allocateInNewBlock(cArena& arena, size_t bytes, size_t alignment);
            void* resize(cArena& arena, void* block, size_t oldBytes, size_t newBytes, size_t alignment)
            {
                auto* at = static_cast<char*>(block);
                if (at && at + oldBytes == cursor && newBytes <= static_cast<size_t>(end - at)) {
                    cursor = at + newBytes;
                    return at;
                }
                return move(arena, block, oldBytes, newBytes, alignment);
            }
            void* move(cArena& arena, void* block, size_t oldBytes, size_t newBytes, size_t alignment);
        };
        char* newBlock(size_t bytes);

        std::vector<char*> blocks;
        tRegion records, texts;
    };

    // One property (attribute) with its typed value. Names and string values are cut to 127
    // characters.
    struct tProperty {
        const char* name;
        uint32_t nameLength;
        uint32_t type;
        union {
            bool boolValue;
            float floatValue;
            int32_t intValue;
            const char* strValue;
        } value;
    };

    class cXmlNode : public IXmlNode {
    public:
        // The property count is 16 bits wide.
        static constexpr uint32_t MAX_PROPERTIES = 0xFFFF;
        // Names are cut to 63 characters.
        static constexpr uint32_t MAX_NAME_LENGTH = 63;

        // Made in the arena, which holds everything the element holds.
        static cXmlNode* create(cArena& arena, const char* name, cXmlNode* parent);

        const char* getName() override { return name; }
        uint32_t getNumChildren() override { return nChildren; }
        IXmlNode* getChild(uint32_t idx) override;
        IXmlNode* findChild(const char* name) override;
        bool isProperty(const char* name) override;
        bool getPropertyBool(const char* name) override;
        float getPropertyFloat(const char* name) override;
        int32_t getPropertyInt(const char* name) override;
        const char* getPropertyString(const char* name) override;
        const char* getText() override { return hasText ? text : nullptr; }
        IXmlNode* addChild(const char* name) override;
        void addPropertyBool(const char* name, bool value) override;
        void addPropertyFloat(const char* name, float value) override;
        void addPropertyInt(const char* name, int32_t value) override;
        void addPropertyString(const char* name, const char* value) override;
        void setText(const char* text) override;
        uint16_t getNumProperties() override { return static_cast<uint16_t>(nProperties); }
        const char* getPropertyName(uint32_t idx) override;
        const char* getPropertyType(uint32_t idx) override;

        // Appends an empty property (bool false) of the name; NULL when the element is full.
        tProperty* newProperty(const char* name);

        const char* name = "";
        uint32_t nameLength = 0;
        cXmlNode* parent;
        cXmlNode** children = nullptr;
        uint32_t nChildren = 0;
        uint32_t childCapacity = 0;
        tProperty* properties = nullptr;
        uint32_t nProperties = 0;
        uint32_t propertyCapacity = 0;
        const char* text = "";
        bool hasText = false;
        cArena* arena;

    private:
        cXmlNode(cArena& arena, cXmlNode* parent) : parent(parent), arena(&arena) {}
        // Nodes live and die with their arena: never deleted one by one.
        ~cXmlNode() override = default;
        friend class cXmlProcessor;
    };

    cXmlProcessor();
    ~cXmlProcessor() override;

    // Reads the text into the document. A document that already has a root keeps it: the
    // elements read then belong to no tree and are thrown away at the end.
    void parse(const char* text) override;
    // Reads the text as parse does, but with the state machine alone: tags written the common
    // way take no shorter path and names and values are copied out of the text one by one.
    // Slower, with the same outcome: what tests hold the shorter paths to.
    void parseByStateMachine(const char* text);
    // Whether the parser's searches may take 32 characters at a time on processors that can
    // (they do unless told otherwise): tests read with both widths.
    static void allowWideSearches(bool allowed);
    void parseFromFile(const char* fileName) override;
    char* write() override;
    void setVersion(const char* version) override;
    const char* getVersion() override { return hasVersion ? version.c_str() : nullptr; }
    IXmlNode* setRootNode(const char* name) override;
    IXmlNode* getRootNode() override { return rootNode; }
    // How many elements the last text read left open at its end: above 0 it was cut short.
    uint32_t getElementsLeftOpen() const { return elementsLeftOpen; }

private:
    enum tState {
        STATE_CONTENT, STATE_DECLARATION, STATE_DECLARATION_VALUE, STATE_ELEMENT_NAME,
        STATE_END_TAG, STATE_PROPERTY_NAME, STATE_PROPERTY_VALUE
    };
    class cParser;

    void writeNode(cXmlNode* node, std::string& out);
    // Parses a text of `length` characters; `ownText` says whether the texts of the tree may
    // point into it (the document then keeps it) instead of being copied out.
    void parse(char* text, size_t length, bool ownText);

    cArena arena;
    cXmlNode* rootNode = nullptr;
    std::string version;
    bool hasVersion = false;
    // Elements the last text parsed did not close.
    uint32_t elementsLeftOpen = 0;
    int depth = 0;
};
