#include "engine/kernel/cXmlProcessor.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Copies at most size - 1 characters and terminates; answers the length kept.
uint32_t copyCut(char* target, size_t size, const char* source)
{
    size_t length = 0;
    if (source)
        while (length < size - 1 && source[length] != '\0')
            ++length;
    std::memcpy(target, source ? source : "", length);
    target[length] = '\0';
    return static_cast<uint32_t>(length);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// cXmlNode

cXmlProcessor::cXmlNode::cXmlNode(const char* name, cXmlNode* parent) : parent(parent)
{
    nameLength = copyCut(this->name, sizeof(this->name), name);
}

cXmlProcessor::cXmlNode::~cXmlNode()
{
    for (cXmlNode* child : children)
        delete child;
}

IXmlProcessor::IXmlNode* cXmlProcessor::cXmlNode::getChild(uint32_t idx)
{
    if (idx >= children.size()) {
        LOG_ASSERT_TEXT(BASE, "idx < nChilds");
        return nullptr;
    }
    return children[idx];
}

IXmlProcessor::IXmlNode* cXmlProcessor::cXmlNode::findChild(const char* name)
{
    if (!name)
        return nullptr;
    for (cXmlNode* child : children)
        if (std::strcmp(child->name, name) == 0)
            return child;
    return nullptr;
}

bool cXmlProcessor::cXmlNode::isProperty(const char* name)
{
    if (!name)
        return false;
    for (const tProperty& property : properties)
        if (std::strcmp(property.name, name) == 0)
            return true;
    return false;
}

bool cXmlProcessor::cXmlNode::getPropertyBool(const char* name)
{
    if (!name)
        return false;
    for (const tProperty& property : properties) {
        if (std::strcmp(property.name, name) != 0)
            continue;
        if (property.type == TYPE_BOOL)
            return property.value.boolValue;
        if (property.type == TYPE_STRING && std::strcmp(property.value.strValue, "true") == 0)
            return true;
        if (property.type == TYPE_STRING && std::strcmp(property.value.strValue, "false") == 0)
            return false;
        LOG_WRN(BASE, "%s type is not bool!", name);
    }
    return false;
}

float cXmlProcessor::cXmlNode::getPropertyFloat(const char* name)
{
    if (!name)
        return 0.0f;
    for (const tProperty& property : properties) {
        if (std::strcmp(property.name, name) != 0)
            continue;
        if (property.type == TYPE_FLOAT)
            return property.value.floatValue;
        if (property.type == TYPE_STRING)
            return static_cast<float>(std::atof(property.value.strValue));
        LOG_WRN(BASE, "%s type is not float!", name);
    }
    return 0.0f;
}

int32_t cXmlProcessor::cXmlNode::getPropertyInt(const char* name)
{
    if (!name)
        return 0;
    for (const tProperty& property : properties) {
        if (std::strcmp(property.name, name) != 0)
            continue;
        if (property.type == TYPE_INTEGER)
            return property.value.intValue;
        if (property.type == TYPE_STRING)
            return std::atoi(property.value.strValue);
        LOG_WRN(BASE, "%s type is not integer!", name);
    }
    return 0;
}

const char* cXmlProcessor::cXmlNode::getPropertyString(const char* name)
{
    if (!name)
        return nullptr;
    for (const tProperty& property : properties) {
        if (std::strcmp(property.name, name) != 0)
            continue;
        if (property.type == TYPE_STRING)
            return property.value.strValue;
        LOG_WRN(BASE, "%s type is not string!", name);
    }
    return nullptr;
}

IXmlProcessor::IXmlNode* cXmlProcessor::cXmlNode::addChild(const char* name)
{
    cXmlNode* child = new cXmlNode(name, this);
    children.push_back(child);
    return child;
}

cXmlProcessor::tProperty* cXmlProcessor::cXmlNode::newProperty(const char* name)
{
    if (properties.size() >= MAX_PROPERTIES) {
        LOG_ASSERT_TEXT(BASE, "nProperties < 0xFFFF");
        return nullptr;
    }
    tProperty& property = properties.emplace_back();
    property.nameLength = copyCut(property.name, sizeof(property.name), name);
    property.type = TYPE_BOOL;
    return &property;
}

void cXmlProcessor::cXmlNode::addPropertyBool(const char* name, bool value)
{
    if (tProperty* property = newProperty(name))
        property->value.boolValue = value;
}

void cXmlProcessor::cXmlNode::addPropertyFloat(const char* name, float value)
{
    if (tProperty* property = newProperty(name)) {
        property->type = TYPE_FLOAT;
        property->value.floatValue = value;
    }
}

void cXmlProcessor::cXmlNode::addPropertyInt(const char* name, int32_t value)
{
    if (tProperty* property = newProperty(name)) {
        property->type = TYPE_INTEGER;
        property->value.intValue = value;
    }
}

void cXmlProcessor::cXmlNode::addPropertyString(const char* name, const char* value)
{
    if (tProperty* property = newProperty(name)) {
        property->type = TYPE_STRING;
        copyCut(property->value.strValue, sizeof(property->value.strValue), value);
    }
}

void cXmlProcessor::cXmlNode::setText(const char* text)
{
    hasText = text != nullptr;
    this->text = text ? text : "";
}

const char* cXmlProcessor::cXmlNode::getPropertyName(uint32_t idx)
{
    if (idx >= properties.size()) {
        LOG_ASSERT_TEXT(BASE, "idx < nProperties");
        return nullptr;
    }
    return properties[idx].name;
}

const char* cXmlProcessor::cXmlNode::getPropertyType(uint32_t idx)
{
    if (idx >= properties.size()) {
        LOG_ASSERT_TEXT(BASE, "idx < nProperties");
        return nullptr;
    }
    switch (properties[idx].type) {
    case TYPE_BOOL: return "bool";
    case TYPE_FLOAT: return "float";
    case TYPE_INTEGER: return "integer";
    default: return "string";
    }
}

// ---------------------------------------------------------------------------------------------
// cXmlProcessor

cXmlProcessor::cXmlProcessor()
{
    classId = ClassID::XML_PROCESSOR;
    propertyStrValue[0] = '\0';
}

cXmlProcessor::~cXmlProcessor()
{
    delete rootNode;
}

void cXmlProcessor::setVersion(const char* text)
{
    hasVersion = text != nullptr;
    version = text ? text : "";
}

IXmlProcessor::IXmlNode* cXmlProcessor::setRootNode(const char* name)
{
    // Replacing the root would free elements that callers may still hold.
    if (!KV_ASSERT(BASE, rootNode == NULL))
        return nullptr;
    rootNode = new cXmlNode(name);
    return rootNode;
}

void cXmlProcessor::appendPropertyValue(char c)
{
    if (propertyStrValueLength < sizeof(propertyStrValue) - 1) {
        propertyStrValue[propertyStrValueLength++] = c;
        propertyStrValue[propertyStrValueLength] = '\0';
    } else if (!propertyStrValueCut) {
        // Cut to 127 characters, reported once per value.
        propertyStrValueCut = true;
        LOG_ASSERT_TEXT(BASE, "propertyStrValueLength < sizeof(propertyStrValue)");
    }
}

void cXmlProcessor::storePropertyValue(tProperty* property)
{
    const char* value = propertyStrValue;
    if (std::strcmp(value, "true") == 0) {
        property->type = TYPE_BOOL;
        property->value.boolValue = true;
    } else if (std::strcmp(value, "false") == 0) {
        property->type = TYPE_BOOL;
        property->value.boolValue = false;
    } else if (std::strchr(value, '"') || std::strchr(value, '\'')) {
        uint32_t first = 0;
        uint32_t end = propertyStrValueLength;
        if (end > first && (value[first] == '"' || value[first] == '\''))
            ++first;
        if (end > first && (value[end - 1] == '"' || value[end - 1] == '\''))
            --end;
        property->type = TYPE_STRING;
        std::memcpy(property->value.strValue, value + first, end - first);
        property->value.strValue[end - first] = '\0';
    } else if (std::strchr(value, '.')) {
        property->type = TYPE_FLOAT;
        property->value.floatValue = static_cast<float>(std::atof(value));
    } else {
        property->type = TYPE_INTEGER;
        property->value.intValue = std::atoi(value);
    }
}

void cXmlProcessor::parse(const char* text)
{
    version.clear();
    hasVersion = false;
    if (!text)
        return;

    const size_t length = std::strlen(text);
    // Every look-ahead goes through here, so a text cut anywhere is never read past its end.
    auto at = [&](size_t j) { return j < length ? text[j] : '\0'; };

    // Elements opened while the document already has a root belong to no tree; they are
    // freed once the text is read.
    std::vector<cXmlNode*> detached;
    cXmlNode* currentNode = nullptr;
    tProperty* currentProperty = nullptr;
    // Takes a property that no longer fits its element, so the text is still read through.
    tProperty discarded;
    uint32_t currentCharacter = 0;
    bool endTagMismatch = false;
    bool propertyNameCut = false;
    tState state = STATE_CONTENT;
    inQuotes = false;
    propertyStrValueLength = 0;
    propertyStrValue[0] = '\0';

    auto startProperty = [&]() {
        propertyNameCut = false;
        currentProperty = currentNode->newProperty("");
        if (!currentProperty) {
            std::memset(&discarded, 0, sizeof(discarded));
            currentProperty = &discarded;
        }
    };
    // The property started at the last blank is dropped when the tag ends without naming it.
    auto dropEmptyProperty = [&]() {
        if (currentProperty != &discarded && currentProperty->nameLength == 0)
            currentNode->properties.pop_back();
        currentProperty = nullptr;
    };

    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (isBlank(c) && (at(i + 1) == c || at(i + 1) == '>')) {
            ++i;
            continue;
        }
        if (c == '<' && at(i + 1) == '!' && at(i + 2) == '-') {
            const char* end = std::strstr(text + i + 3, "-->");
            i = end ? static_cast<size_t>(end - text) + 3 : length;
            while (i < length && isBlank(text[i]))
                ++i;
            continue;
        }

        switch (state) {
        case STATE_CONTENT:
            if (isBlank(c)) {
                ++i;
            } else if (c == '<' && at(i + 1) == '/') {
                state = STATE_END_TAG;
                currentCharacter = 0;
                endTagMismatch = false;
                i += 2;
            } else if (c == '<' && at(i + 1) == '?') {
                state = STATE_DECLARATION;
                i += 2;
            } else if (c == '<') {
                cXmlNode* node = new cXmlNode("", currentNode);
                if (currentNode)
                    currentNode->children.push_back(node);
                else if (!rootNode)
                    rootNode = node;
                else
                    detached.push_back(node);
                currentNode = node;
                state = STATE_ELEMENT_NAME;
                ++i;
            } else if (!currentNode) {
                // Text outside every element belongs to nothing.
                ++i;
            } else {
                // The text is taken as it is, nested tags included, up to this element's end tag.
                const std::string endTag = std::string("</") + currentNode->name;
                const char* end = std::strstr(text + i, endTag.c_str());
                const size_t stop = end ? static_cast<size_t>(end - text) : length;
                currentNode->text.assign(text + i, stop - i);
                currentNode->hasText = true;
                i = stop;
            }
            break;

        case STATE_DECLARATION:
            if (c == '?' && at(i + 1) == '>') {
                state = STATE_CONTENT;
                i += 2;
                break;
            }
            if (c == '"') {
                state = STATE_DECLARATION_VALUE;
                hasVersion = true;
            }
            ++i;
            break;

        case STATE_DECLARATION_VALUE:
            if (c == '"')
                state = STATE_DECLARATION;
            else
                version += c;
            ++i;
            break;

        case STATE_ELEMENT_NAME:
            if (isBlank(c)) {
                startProperty();
                state = STATE_PROPERTY_NAME;
            } else if (c == '>') {
                state = STATE_CONTENT;
            } else if (currentNode->nameLength < sizeof(currentNode->name) - 1) {
                currentNode->name[currentNode->nameLength++] = c;
                currentNode->name[currentNode->nameLength] = '\0';
            }
            ++i;
            break;

        case STATE_END_TAG:
            if (c == '>') {
                if (currentNode)
                    currentNode = currentNode->parent;
                state = STATE_CONTENT;
            } else {
                // Compared only within the name; past its end every character is a mismatch,
                // except after a name that fills its record and so may have been cut.
                const bool match = currentNode &&
                    (currentCharacter < currentNode->nameLength ? currentNode->name[currentCharacter] == c
                                                                : currentNode->nameLength == sizeof(currentNode->name) - 1);
                if (currentCharacter < sizeof(currentNode->name))
                    ++currentCharacter;
                if (!match && !endTagMismatch) {
                    endTagMismatch = true;
                    LOG_ASSERT_TEXT(BASE, "currentNode->name[currentCharacter++] == c");
                }
            }
            ++i;
            break;

        case STATE_PROPERTY_NAME:
            if (c == '/' && at(i + 1) == '>') {
                dropEmptyProperty();
                currentNode = currentNode->parent;
                state = STATE_CONTENT;
                i += 2;
            } else if (c == '>') {
                dropEmptyProperty();
                state = STATE_CONTENT;
                ++i;
            } else if (isBlank(c) || c == '=') {
                size_t j = i;
                while (j < length && isBlank(text[j]))
                    ++j;
                if (at(j) == '=') {
                    ++j;
                    while (j < length && isBlank(text[j]))
                        ++j;
                    inQuotes = false;
                    propertyStrValueLength = 0;
                    propertyStrValue[0] = '\0';
                    propertyStrValueCut = false;
                    state = STATE_PROPERTY_VALUE;
                } else if (currentProperty->nameLength > 0) {
                    // A property without a value; an unnamed pending one is simply reused.
                    startProperty();
                }
                i = j;
            } else {
                if (currentProperty->nameLength < sizeof(currentProperty->name) - 1) {
                    currentProperty->name[currentProperty->nameLength++] = c;
                    currentProperty->name[currentProperty->nameLength] = '\0';
                } else if (!propertyNameCut) {
                    // Cut to 127 characters, reported once per name.
                    propertyNameCut = true;
                    LOG_ASSERT_TEXT(BASE, "currentProperty->nameLength < sizeof(currentProperty->name)");
                }
                ++i;
            }
            break;

        case STATE_PROPERTY_VALUE:
            if (inQuotes) {
                if (c == quoteCharacter)
                    inQuotes = false;
            } else if (c == '"' || c == '\'') {
                inQuotes = true;
                quoteCharacter = c;
            } else if (isBlank(c) || c == '>' || (c == '/' && at(i + 1) == '>')) {
                storePropertyValue(currentProperty);
                if (isBlank(c)) {
                    startProperty();
                    state = STATE_PROPERTY_NAME;
                    ++i;
                } else if (c == '>') {
                    currentProperty = nullptr;
                    state = STATE_CONTENT;
                    ++i;
                } else {
                    currentProperty = nullptr;
                    currentNode = currentNode->parent;
                    state = STATE_CONTENT;
                    i += 2;
                }
                break;
            }
            if (std::strncmp(text + i, "&amp;", 5) == 0) {
                appendPropertyValue('&');
                i += 5;
            } else {
                appendPropertyValue(c);
                ++i;
            }
            break;
        }
    }

    for (cXmlNode* node : detached)
        delete node;
}

void cXmlProcessor::parseFromFile(const char* fileName)
{
    IFileManager* fileManager =
        gKernel ? static_cast<IFileManager*>(gKernel->instance(ClassID::FILE_MANAGER)) : nullptr;
    cBinaryFile* file = fileManager && fileName ? fileManager->openBinaryFile(fileName, IFile::READ) : nullptr;
    if (!file) {
        LOG_WRN(BASE, "Failed to open file <%s>!", fileName ? fileName : "");
        return;
    }
    const int64_t size = file->getSize();
    const size_t capacity = size > 0 ? static_cast<size_t>(size) : 0;
    char* buffer = new (std::nothrow) char[capacity + 1];
    if (!buffer) {
        fileManager->closeFile(file);
        LOG_WRN(BASE, "Failed to open file <%s>!", fileName);
        return;
    }
    size_t got = capacity > 0 ? file->read(buffer, capacity) : 0;
    if (got > capacity)
        got = capacity;
    // Terminated after what was actually read: a short read leaves no stale bytes in the text.
    buffer[got] = '\0';
    fileManager->closeFile(file);
    parse(buffer);
    delete[] buffer;
}

void cXmlProcessor::writeNode(cXmlNode* node, std::string& out)
{
    out.append(depth, '\t');
    out += '<';
    out += node->name;
    for (const tProperty& property : node->properties) {
        out += ' ';
        out += property.name;
        out += "=\"";
        char number[64];
        switch (property.type) {
        case TYPE_BOOL:
            out += property.value.boolValue ? "true" : "false";
            break;
        case TYPE_FLOAT:
            std::snprintf(number, sizeof(number), "%f", static_cast<double>(property.value.floatValue));
            out += number;
            break;
        case TYPE_INTEGER:
            std::snprintf(number, sizeof(number), "%d", property.value.intValue);
            out += number;
            break;
        default:
            out += property.value.strValue;
            break;
        }
        out += '"';
    }
    if (node->hasText) {
        out += '>';
        out += node->text;
    } else if (!node->children.empty()) {
        out += ">\n";
    } else {
        out += " />\n";
        return;
    }
    ++depth;
    for (cXmlNode* child : node->children)
        writeNode(child, out);
    --depth;
    if (!node->children.empty())
        out.append(depth, '\t');
    out += "</";
    out += node->name;
    out += ">\n";
}

char* cXmlProcessor::write()
{
    std::string out;
    if (hasVersion)
        out += "<?xml version=\"" + version + "\"?>\n";
    depth = 0;
    if (rootNode)
        writeNode(rootNode, out);
    return duplicateString(out.c_str());
}
