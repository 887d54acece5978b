#include "engine/kernel/cXmlProcessor.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KV_XML_WIDE_WINDOW 1
#endif

namespace {

constexpr uint32_t PROPERTY_TEXT_SIZE = 128;  // names and values keep 127 characters
constexpr uint32_t TEXT_SPARE = 16;           // room past a text the parser may write over

uint32_t cutLength(const char* source, uint32_t maximum)
{
    uint32_t length = 0;
    if (source)
        while (length < maximum && source[length] != '\0')
            ++length;
    return length;
}

// The characters that end a run of ordinary ones, by what the parser is reading.
enum : uint8_t {
    CLASS_BLANK = 1, CLASS_OPEN = 2, CLASS_CLOSE = 4, CLASS_SLASH = 8, CLASS_EQUALS = 16,
    CLASS_DOUBLE_QUOTE = 32, CLASS_SINGLE_QUOTE = 64, CLASS_AMPERSAND = 128,
};

struct tCharacterClasses {
    uint8_t of[256] = {};
    constexpr tCharacterClasses()
    {
        of[static_cast<uint8_t>(' ')] = of[static_cast<uint8_t>('\t')] = CLASS_BLANK;
        of[static_cast<uint8_t>('\r')] = of[static_cast<uint8_t>('\n')] = CLASS_BLANK;
        of[static_cast<uint8_t>('<')] = CLASS_OPEN;
        of[static_cast<uint8_t>('>')] = CLASS_CLOSE;
        of[static_cast<uint8_t>('/')] = CLASS_SLASH;
        of[static_cast<uint8_t>('=')] = CLASS_EQUALS;
        of[static_cast<uint8_t>('"')] = CLASS_DOUBLE_QUOTE;
        of[static_cast<uint8_t>('\'')] = CLASS_SINGLE_QUOTE;
        of[static_cast<uint8_t>('&')] = CLASS_AMPERSAND;
    }
};
constexpr tCharacterClasses CLASSES;

bool isBlank(char c)
{
    return CLASSES.of[static_cast<uint8_t>(c)] & CLASS_BLANK;
}

// The runs the parser takes whole; the characters that end them go through the state machine
// one by one. None contains a blank or "<" (the skipped blanks and comments are looked for
// before the state is).
constexpr uint8_t ELEMENT_NAME_STOPS = CLASS_BLANK | CLASS_OPEN | CLASS_CLOSE;
constexpr uint8_t PROPERTY_NAME_STOPS = CLASS_BLANK | CLASS_OPEN | CLASS_CLOSE | CLASS_SLASH | CLASS_EQUALS;
constexpr uint8_t BARE_VALUE_STOPS = CLASS_BLANK | CLASS_OPEN | CLASS_CLOSE | CLASS_SLASH | CLASS_AMPERSAND |
                                     CLASS_DOUBLE_QUOTE | CLASS_SINGLE_QUOTE;
constexpr uint8_t QUOTED_VALUE_STOPS = CLASS_BLANK | CLASS_OPEN | CLASS_AMPERSAND;

// The end of the run from `from` of characters in none of the classes STOPS (nor the quote
// character, when one is given). Sixteen characters at a time where the text has them:
// most runs are short, and a loop that ends after a few characters the predictor cannot
// foresee costs more than the characters.
template <uint8_t STOPS> inline __attribute__((always_inline)) size_t runEnd(const char* text, size_t from, size_t length,
                                                                          char quote = 0)
{
#if defined(__SSE2__)
    const __m128i controls = _mm_set1_epi8(0x20);
    const __m128i quotes = _mm_set1_epi8(quote);
    while (from + 16 <= length) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        // Blanks, and the other control characters, which the table then tells apart.
        __m128i hits = _mm_cmpeq_epi8(_mm_max_epu8(chunk, controls), controls);
        auto add = [&](char c) { hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))); };
        if constexpr ((STOPS & CLASS_OPEN) != 0)
            add('<');
        if constexpr ((STOPS & CLASS_CLOSE) != 0)
            add('>');
        if constexpr ((STOPS & CLASS_SLASH) != 0)
            add('/');
        if constexpr ((STOPS & CLASS_EQUALS) != 0)
            add('=');
        if constexpr ((STOPS & CLASS_DOUBLE_QUOTE) != 0)
            add('"');
        if constexpr ((STOPS & CLASS_SINGLE_QUOTE) != 0)
            add('\'');
        if constexpr ((STOPS & CLASS_AMPERSAND) != 0)
            add('&');
        if (quote)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, quotes));
        for (auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits)); mask; mask &= mask - 1) {
            const size_t at = from + static_cast<size_t>(__builtin_ctz(mask));
            if ((CLASSES.of[static_cast<uint8_t>(text[at])] & STOPS) || (quote && text[at] == quote))
                return at;
        }
        from += 16;
    }
#endif
    while (from < length && !(CLASSES.of[static_cast<uint8_t>(text[from])] & STOPS) && !(quote && text[from] == quote))
        ++from;
    return from;
}

// Whether the character at `at` is a blank that stays in a quoted value as it stands (the state
// machine drops one before the same blank or ">"). The text ends in a zero at `length`.
inline bool keptBlank(const char* text, size_t at, size_t length)
{
    return at < length && isBlank(text[at]) && text[at + 1] != text[at] && text[at + 1] != '>';
}

// The end of a run from `from` in a quoted value: its closing quote (class QUOTE), or where the
// state machine takes over, at "<", "&" or a blank that it drops.
template <uint8_t QUOTE> size_t quotedValueEnd(const char* text, size_t from, size_t length)
{
    for (;; ++from) {
        from = runEnd<QUOTED_VALUE_STOPS | QUOTE>(text, from, length);
        if (!keptBlank(text, from, length))
            return from;
    }
}

// The first character from `from` that is not a blank.
size_t blanksEnd(const char* text, size_t from, size_t length)
{
#if defined(__SSE2__)
    while (from + 16 <= length) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const __m128i blanks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t'))),
            _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
        const auto others = static_cast<uint32_t>(~_mm_movemask_epi8(blanks) & 0xFFFF);
        if (others)
            return from + static_cast<size_t>(__builtin_ctz(others));
        from += 16;
    }
#endif
    while (from < length && isBlank(text[from]))
        ++from;
    return from;
}

// Whether the windows may be loaded 32 characters at a time where the processor can.
bool wideWindows = true;

#if defined(KV_XML_WIDE_WINDOW)
// The characters the wide window looks for, each 32 times over, to be compared with 32
// characters of the text at once.
constexpr char WIDE_STOP_CHARACTERS[] = " \t\n\r<>/=&\"";
constexpr size_t WIDE_STOP_COUNT = sizeof(WIDE_STOP_CHARACTERS) - 1;
struct tWideStops {
    alignas(32) char of[WIDE_STOP_COUNT][32] = {};
    constexpr tWideStops()
    {
        for (size_t k = 0; k < WIDE_STOP_COUNT; ++k)
            for (char& copy : of[k])
                copy = WIDE_STOP_CHARACTERS[k];
    }
};
constexpr tWideStops WIDE_STOPS;

constexpr size_t wideStopIndex(char c)
{
    size_t k = 0;
    while (WIDE_STOP_CHARACTERS[k] != c)
        ++k;
    return k;
}
#endif

// A 64-character window of the text with a bit per character for each kind of stop the plain
// readers look for. A search is then a shift and a count of zeros: it does not wait for the
// characters of the search before it to be loaded and compared, as a search over the text
// itself does (runs in a level file are a few characters long, one after the other). The
// window moves where a search needs it; near the text's end the searches go over the text.
class cStopWindow {
public:
    cStopWindow(const char* text, size_t length) : text(text), length(length) {}

    // The first character from `from` that is not a blank; the end of a run from `from` of
    // characters that are not stops of an element name, of a property name, or of a value in
    // double quotes. As blanksEnd, runEnd and quotedValueEnd answer.
    size_t blanksEnd(size_t from) { return find<NOT_BLANK>(from); }
    size_t elementNameEnd(size_t from) { return find<ELEMENT_NAME>(from); }
    size_t propertyNameEnd(size_t from) { return find<PROPERTY_NAME>(from); }
    size_t doubleQuotedValueEnd(size_t from)
    {
        // A blank that may be one the state machine drops stops the search, and one that stays
        // in the value is passed over here.
        for (;; ++from) {
            from = find<DOUBLE_QUOTED_VALUE>(from);
            if (!keptBlank(text, from, length))
                return from;
        }
    }

private:
    enum { NOT_BLANK, ELEMENT_NAME, PROPERTY_NAME, DOUBLE_QUOTED_VALUE, KINDS };
    static constexpr size_t WIDTH = 64;

    // Most searches end in the window where they begin: that path is kept short and inline.
    template <int KIND> size_t find(size_t from)
    {
#if defined(__SSE2__)
        const size_t offset = from - base;
        if (offset < WIDTH) [[likely]]
            if (const uint64_t stops = masks[KIND] >> offset)
                return from + static_cast<size_t>(__builtin_ctzll(stops));
#endif
        return findFurther<KIND>(from);
    }

    template <int KIND> __attribute__((noinline)) size_t findFurther(size_t from)
    {
#if defined(__SSE2__)
        // Runs of more than three windows are read over the text.
        for (int window = 0; window < 3; ++window) {
            if (from - base >= WIDTH) {
                if (from + WIDTH > length)
                    break;
#if defined(KV_XML_WIDE_WINDOW)
                if (wide)
                    loadWide(from);
                else
#endif
                    load(from);
            }
            if (const uint64_t stops = masks[KIND] >> (from - base))
                return from + static_cast<size_t>(__builtin_ctzll(stops));
            from = base + WIDTH;
        }
#endif
        if constexpr (KIND == NOT_BLANK)
            return ::blanksEnd(text, from, length);
        else if constexpr (KIND == ELEMENT_NAME)
            return runEnd<ELEMENT_NAME_STOPS>(text, from, length);
        else if constexpr (KIND == PROPERTY_NAME)
            return runEnd<PROPERTY_NAME_STOPS>(text, from, length);
        else
            return runEnd<QUOTED_VALUE_STOPS | CLASS_DOUBLE_QUOTE>(text, from, length);
    }

#if defined(__SSE2__)
    void load(size_t from)
    {
        base = from;
        // Gathered in locals: the masks are stored once, not after every piece (a store to them
        // might change the text, as far as the compiler knows).
        uint64_t blanks = 0, element = 0, name = 0, value = 0;
        for (size_t k = 0; k < WIDTH; k += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + k));
            const auto is = [&](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
            const __m128i blank = _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is('\n'), is('\r')));
            const __m128i blankOrOpen = _mm_or_si128(blank, is('<'));
            const __m128i elementStops = _mm_or_si128(blankOrOpen, is('>'));
            const __m128i nameStops = _mm_or_si128(elementStops, _mm_or_si128(is('/'), is('=')));
            const __m128i valueStops = _mm_or_si128(is('<'), _mm_or_si128(is('&'), is('"')));
            const auto bits = [](__m128i hits) { return static_cast<uint64_t>(_mm_movemask_epi8(hits)); };
            blanks |= bits(blank) << k;
            element |= bits(elementStops) << k;
            name |= bits(nameStops) << k;
            value |= bits(valueStops) << k;
        }
        store(blanks, element, name, value);
    }

    void store(uint64_t blanks, uint64_t element, uint64_t name, uint64_t value)
    {
        masks[NOT_BLANK] = ~blanks;
        masks[ELEMENT_NAME] = element;
        masks[PROPERTY_NAME] = name;
        // Of the blanks in a value, only those before a blank, "<" or ">" (and the window's
        // last, whose next character lies outside it) may be ones the state machine drops: a
        // value with a blank between words is read in one search.
        masks[DOUBLE_QUOTED_VALUE] = value | (blanks & ((element >> 1) | (uint64_t(1) << 63)));
    }
#endif
#if defined(KV_XML_WIDE_WINDOW)
    // The same masks 32 characters at a time, on processors that have the instructions: a
    // window is loaded every 64 characters or so, and this is about a third of the work.
    __attribute__((target("avx2"))) void loadWide(size_t from)
    {
        base = from;
        uint64_t blanks = 0, element = 0, name = 0, value = 0;
        // Compared from memory: the compiler would otherwise build each of them anew at every
        // load, which costs more than the comparisons.
        const char* stops = WIDE_STOPS.of[0];
        asm("" : "+r"(stops));
        for (size_t k = 0; k < WIDTH; k += 32) {
            const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from + k));
            const auto is = [&](size_t stop) __attribute__((target("avx2"))) {
                return _mm256_cmpeq_epi8(chunk, _mm256_load_si256(reinterpret_cast<const __m256i*>(stops + 32 * stop)));
            };
            constexpr size_t SPACE = wideStopIndex(' '), TAB = wideStopIndex('\t'), LINE = wideStopIndex('\n'),
                             RETURN = wideStopIndex('\r'), OPEN = wideStopIndex('<'), CLOSE = wideStopIndex('>'),
                             SLASH = wideStopIndex('/'), EQUALS = wideStopIndex('='), AMPERSAND = wideStopIndex('&'),
                             QUOTE = wideStopIndex('"');
            const __m256i blank = _mm256_or_si256(_mm256_or_si256(is(SPACE), is(TAB)), _mm256_or_si256(is(LINE), is(RETURN)));
            const __m256i open = is(OPEN);
            const __m256i elementStops = _mm256_or_si256(_mm256_or_si256(blank, open), is(CLOSE));
            const __m256i nameStops = _mm256_or_si256(elementStops, _mm256_or_si256(is(SLASH), is(EQUALS)));
            const __m256i valueStops = _mm256_or_si256(open, _mm256_or_si256(is(AMPERSAND), is(QUOTE)));
            const auto bits = [](__m256i hits) __attribute__((target("avx2"))) {
                return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hits)));
            };
            blanks |= bits(blank) << k;
            element |= bits(elementStops) << k;
            name |= bits(nameStops) << k;
            value |= bits(valueStops) << k;
        }
        store(blanks, element, name, value);
    }
#endif

    const char* text;
    size_t length;
    size_t base = SIZE_MAX - WIDTH;  // no window yet
#if defined(KV_XML_WIDE_WINDOW)
    const bool wide = wideWindows && __builtin_cpu_supports("avx2");
#endif
    uint64_t masks[KINDS] = {};
};

// atof and atoi, with the common forms converted without the C library's locale work. A
// value that is not wholly a plain number goes to the C library, which decides as it did.
float toFloat(const char* value, uint32_t length)
{
    double number = 0.0;
    const auto [end, error] = std::from_chars(value, value + length, number);
    if (error == std::errc() && end == value + length)
        return static_cast<float>(number);
    return static_cast<float>(std::atof(value));
}

int32_t toInt(const char* value, uint32_t length)
{
    long number = 0;
    const auto [end, error] = std::from_chars(value, value + length, number);
    if (error == std::errc() && end == value + length)
        return static_cast<int32_t>(number);
    return std::atoi(value);
}

// A property as a tag's property begins: unnamed, a bool false until it gets a value.
inline void makeUnnamed(cXmlProcessor::tProperty& property)
{
    property.name = "";
    property.nameLength = 0;
    property.type = cXmlProcessor::TYPE_BOOL;
    property.value.strValue = nullptr;
    property.value.boolValue = false;
}

// Grows an array held in the arena to hold one more; the old one stays behind in the arena.
template <typename T> void growInArena(cXmlProcessor::cArena& arena, T*& items, uint32_t count, uint32_t& capacity)
{
    if (count < capacity)
        return;
    const uint32_t grown = std::max<uint32_t>(4, capacity * 2);
    T* moved = arena.allocateArray<T>(grown);
    if (count)
        std::memcpy(static_cast<void*>(moved), items, count * sizeof(T));
    items = moved;
    capacity = grown;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// cArena

cXmlProcessor::cArena::~cArena()
{
    for (char* block : blocks)
        ::operator delete(block);
}

char* cXmlProcessor::cArena::newBlock(size_t bytes)
{
    auto* block = static_cast<char*>(::operator new(bytes));
    blocks.push_back(block);
    return block;
}

char* cXmlProcessor::cArena::block(size_t bytes)
{
    auto* block = static_cast<char*>(::operator new(bytes, std::nothrow));
    if (block)
        blocks.push_back(block);
    return block;
}

void* cXmlProcessor::cArena::tRegion::allocateInNewBlock(cArena& arena, size_t bytes, size_t alignment)
{
    // Blocks double up to a megabyte; a larger request gets a block of twice its size, so that
    // it can still grow in place.
    const size_t size = std::max(nextBlockSize, 2 * bytes + alignment);
    nextBlockSize = std::min<size_t>(nextBlockSize * 2, 1u << 20);
    cursor = arena.newBlock(size);
    end = cursor + size;
    const auto at = (reinterpret_cast<uintptr_t>(cursor) + alignment - 1) & ~(alignment - 1);
    cursor = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<char*>(at);
}

void* cXmlProcessor::cArena::tRegion::move(cArena& arena, void* block, size_t oldBytes, size_t newBytes,
                                           size_t alignment)
{
    auto* at = static_cast<char*>(block);
    void* moved = allocate(arena, newBytes, alignment);
    if (at && oldBytes)
        std::memcpy(moved, at, std::min(oldBytes, newBytes));
    return moved;
}

// ---------------------------------------------------------------------------------------------
// cXmlNode

cXmlProcessor::cXmlNode* cXmlProcessor::cXmlNode::create(cArena& arena, const char* name, cXmlNode* parent)
{
    auto* node = new (arena.allocate(sizeof(cXmlNode), alignof(cXmlNode))) cXmlNode(arena, parent);
    node->nameLength = cutLength(name, MAX_NAME_LENGTH);
    node->name = arena.copy(name ? name : "", node->nameLength);
    return node;
}

IXmlProcessor::IXmlNode* cXmlProcessor::cXmlNode::getChild(uint32_t idx)
{
    if (idx >= nChildren) {
        LOG_ASSERT_TEXT(BASE, "idx < nChilds");
        return nullptr;
    }
    return children[idx];
}

IXmlProcessor::IXmlNode* cXmlProcessor::cXmlNode::findChild(const char* name)
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < nChildren; ++i)
        if (std::strcmp(children[i]->name, name) == 0)
            return children[i];
    return nullptr;
}

bool cXmlProcessor::cXmlNode::isProperty(const char* name)
{
    if (!name)
        return false;
    for (uint32_t i = 0; i < nProperties; ++i)
        if (std::strcmp(properties[i].name, name) == 0)
            return true;
    return false;
}

bool cXmlProcessor::cXmlNode::getPropertyBool(const char* name)
{
    if (!name)
        return false;
    for (uint32_t i = 0; i < nProperties; ++i) {
        const tProperty& property = properties[i];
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
    for (uint32_t i = 0; i < nProperties; ++i) {
        const tProperty& property = properties[i];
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
    for (uint32_t i = 0; i < nProperties; ++i) {
        const tProperty& property = properties[i];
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
    for (uint32_t i = 0; i < nProperties; ++i) {
        const tProperty& property = properties[i];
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
    cXmlNode* child = create(*arena, name, this);
    growInArena(*arena, children, nChildren, childCapacity);
    children[nChildren++] = child;
    return child;
}

cXmlProcessor::tProperty* cXmlProcessor::cXmlNode::newProperty(const char* name)
{
    if (nProperties >= MAX_PROPERTIES) {
        LOG_ASSERT_TEXT(BASE, "nProperties < 0xFFFF");
        return nullptr;
    }
    growInArena(*arena, properties, nProperties, propertyCapacity);
    tProperty& property = properties[nProperties++];
    property.nameLength = cutLength(name, PROPERTY_TEXT_SIZE - 1);
    property.name = arena->copy(name ? name : "", property.nameLength);
    property.type = TYPE_BOOL;
    property.value.strValue = nullptr;
    property.value.boolValue = false;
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
        property->value.strValue = arena->copy(value ? value : "", cutLength(value, PROPERTY_TEXT_SIZE - 1));
    }
}

void cXmlProcessor::cXmlNode::setText(const char* newText)
{
    hasText = newText != nullptr;
    text = newText ? arena->copy(newText, std::strlen(newText)) : "";
}

const char* cXmlProcessor::cXmlNode::getPropertyName(uint32_t idx)
{
    if (idx >= nProperties) {
        LOG_ASSERT_TEXT(BASE, "idx < nProperties");
        return nullptr;
    }
    return properties[idx].name;
}

const char* cXmlProcessor::cXmlNode::getPropertyType(uint32_t idx)
{
    if (idx >= nProperties) {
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
// The parser: one pass of the state machine over a text.
//
// What is being read goes straight to the arena of the element it belongs to and grows there
// in place: the element's name, the current property's name and value (as written, quotes
// and all, until the value is typed), the list of the tag's properties. The children of each
// open element are gathered apart and go to the arena when the element closes.

class cXmlProcessor::cParser {
public:
    cParser(cXmlProcessor& document, const char* text, size_t length, char* ownText)
        : document(document), text(text), length(length), ownText(ownText)
    {
    }

    void run();

private:
    static constexpr int NO_PROPERTY = -1;
    static constexpr int DISCARDED_PROPERTY = -2;  // the element is full: read through, kept nowhere

    char at(size_t j) const { return j < length ? text[j] : '\0'; }
    // Appends to a text that grows at the end of the arena's text region, up to `maximum`
    // characters; answers whether some were cut.
    bool append(char* target, uint32_t& targetLength, const char* characters, size_t count, uint32_t maximum);
    char* terminate(char* target, uint32_t targetLength);
    inline void copyCharacters(char* target, const char* characters, size_t count) const;

    // Elements.
    void openElement();
    char* beginElementName()
    {
        if (!elementName)
            elementName = arena->beginText(cXmlNode::MAX_NAME_LENGTH + 1 + TEXT_SPARE);
        return elementName;
    }
    void commitElementName();
    void closeElement();

    // Properties of the tag being read.
    void startProperty();
    inline void addTagProperty();
    void appendPropertyName(const char* characters, size_t count);
    inline void commitPropertyName();
    void endTag(bool dropUnnamed);
    void resetValue();
    void appendValue(const char* characters, size_t count);
    void storeValue();
    bool readPlainProperties();
    // What readPlainProperties kept in locals: the tag's properties, the current one unnamed.
    void keepTagState(tProperty* properties, uint32_t count, uint32_t current)
    {
        tagProperties = properties;
        nTagProperties = count;
        currentProperty = static_cast<int>(current);
        propertyName = nullptr;
        propertyNameLength = 0;
        propertyNameCut = false;
    }
    void readPlainElements();

    cXmlProcessor& document;
    const char* text;
    size_t length;
    // The text again when the document keeps it: a plain name or value then stays where it is,
    // terminated over the character that ends it, which the parser has passed by then.
    char* ownText;
    size_t i = 0;
    tState state = STATE_CONTENT;

    cXmlNode* currentNode = nullptr;
    cArena* arena = nullptr;  // the current element's
    // The elements opened while the document already had a root: their arena is freed at the end.
    cArena detachedArena;

    // The children of the open elements so far, each element's after those of the elements
    // around it; while an element is open its child capacity says where its own begin.
    std::vector<cXmlNode*> childStack;
    uint32_t openCount = 0;

    char* elementName = nullptr;
    uint32_t elementNameLength = 0;

    cXmlNode* tagNode = nullptr;
    tProperty* tagProperties = nullptr;
    uint32_t nTagProperties = 0;
    int currentProperty = NO_PROPERTY;
    char* propertyName = nullptr;
    uint32_t propertyNameLength = 0;
    bool propertyNameCut = false;

    bool inQuotes = false;
    char quoteCharacter = 0;
    char* value = nullptr;
    uint32_t valueLength = 0;
    bool valueCut = false;

    uint32_t currentCharacter = 0;
    bool endTagMismatch = false;
};

// Copies what fits of the characters after the `targetLength` written, up to `maximum`;
// answers whether some were cut.
bool cXmlProcessor::cParser::append(char* target, uint32_t& targetLength, const char* characters, size_t count,
                                    uint32_t maximum)
{
    const size_t kept = std::min<size_t>(count, maximum - targetLength);
    copyCharacters(target + targetLength, characters, kept);
    targetLength += static_cast<uint32_t>(kept);
    return kept < count;
}

// Characters of the text, sixteen at a time where the text has them: texts are given room to
// spare for it.
inline __attribute__((always_inline)) void cXmlProcessor::cParser::copyCharacters(char* target, const char* characters,
                                                                                  size_t count) const
{
#if defined(__SSE2__)
    const size_t whole = (count + 15) & ~size_t(15);
    if (whole <= TEXT_SPARE + PROPERTY_TEXT_SIZE && characters + whole <= text + length) {
        for (size_t k = 0; k < whole; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + k)));
        return;
    }
#endif
    std::memcpy(target, characters, count);
}

// Ends a text written at the end of the arena's text region and hands it out.
char* cXmlProcessor::cParser::terminate(char* target, uint32_t targetLength)
{
    target[targetLength] = '\0';
    arena->endText(target + targetLength + 1);
    return target;
}

void cXmlProcessor::cParser::openElement()
{
    cXmlNode* parent = currentNode;
    // An element opened while the document already has a root is reachable from nothing: its
    // arena frees it.
    arena = parent ? parent->arena : document.rootNode ? &detachedArena : &document.arena;
    auto* node = new (arena->allocate(sizeof(cXmlNode), alignof(cXmlNode))) cXmlNode(*arena, parent);
    if (parent)
        childStack.push_back(node);
    else if (!document.rootNode)
        document.rootNode = node;
    node->childCapacity = static_cast<uint32_t>(childStack.size());
    ++openCount;
    currentNode = node;
    // Begun in the arena at its first character: a name read whole from a kept text needs none.
    elementName = nullptr;
    elementNameLength = 0;
}

void cXmlProcessor::cParser::commitElementName()
{
    currentNode->nameLength = elementNameLength;
    currentNode->name = terminate(beginElementName(), elementNameLength);
}

void cXmlProcessor::cParser::closeElement()
{
    cXmlNode* node = currentNode;
    if (!node)
        return;
    const uint32_t first = node->childCapacity;
    const auto count = static_cast<uint32_t>(childStack.size() - first);
    node->childCapacity = count;
    if (count) {
        node->children = node->arena->allocateArray<cXmlNode*>(count);
        std::copy(childStack.begin() + first, childStack.end(), node->children);
        node->nChildren = count;
        childStack.resize(first);
    }
    --openCount;
    currentNode = node->parent;
    if (currentNode)
        arena = currentNode->arena;
}

void cXmlProcessor::cParser::startProperty()
{
    commitPropertyName();
    if (nTagProperties >= cXmlNode::MAX_PROPERTIES) {
        LOG_ASSERT_TEXT(BASE, "nProperties < 0xFFFF");
        propertyName = nullptr;
        propertyNameLength = 0;
        propertyNameCut = false;
        currentProperty = DISCARDED_PROPERTY;
        return;
    }
    addTagProperty();
}

// A fresh unnamed property of the tag (a bool false until it gets a value), the current one.
inline __attribute__((always_inline)) void cXmlProcessor::cParser::addTagProperty()
{
    propertyName = nullptr;  // begun at its first character
    propertyNameLength = 0;
    propertyNameCut = false;
    tagProperties = arena->resizeArray(tagProperties, nTagProperties, nTagProperties + 1);
    makeUnnamed(tagProperties[nTagProperties]);
    currentProperty = static_cast<int>(nTagProperties++);
}

void cXmlProcessor::cParser::appendPropertyName(const char* characters, size_t count)
{
    if (!propertyName)
        propertyName = arena->beginText(PROPERTY_TEXT_SIZE + TEXT_SPARE);
    if (append(propertyName, propertyNameLength, characters, count, PROPERTY_TEXT_SIZE - 1) && !propertyNameCut) {
        // Cut to 127 characters, reported once per name.
        propertyNameCut = true;
        LOG_ASSERT_TEXT(BASE, "currentProperty->nameLength < sizeof(currentProperty->name)");
    }
}

// A name of a property that is kept (named or valued) is handed out of the arena.
inline __attribute__((always_inline)) void cXmlProcessor::cParser::commitPropertyName()
{
    if (currentProperty < 0 || !propertyName)
        return;
    tProperty& property = tagProperties[currentProperty];
    property.nameLength = propertyNameLength;
    if (propertyNameLength)
        property.name = terminate(propertyName, propertyNameLength);
    propertyName = nullptr;
}

// The tag ends: its properties go to its element. The property started at the last blank is
// dropped when the tag ends without naming it (not when it has a value).
void cXmlProcessor::cParser::endTag(bool dropUnnamed)
{
    if (dropUnnamed && currentProperty >= 0 && propertyNameLength == 0) {
        --nTagProperties;
        tagProperties = arena->resizeArray(tagProperties, nTagProperties + 1, nTagProperties);
    } else {
        commitPropertyName();
    }
    currentProperty = NO_PROPERTY;
    if (tagNode && nTagProperties) {
        tagNode->properties = tagProperties;
        tagNode->nProperties = tagNode->propertyCapacity = nTagProperties;
    }
    tagProperties = nullptr;
    nTagProperties = 0;
    tagNode = nullptr;
}

void cXmlProcessor::cParser::resetValue()
{
    commitPropertyName();
    inQuotes = false;
    value = arena->beginText(PROPERTY_TEXT_SIZE + TEXT_SPARE);
    valueLength = 0;
    valueCut = false;
}

void cXmlProcessor::cParser::appendValue(const char* characters, size_t count)
{
    if (append(value, valueLength, characters, count, PROPERTY_TEXT_SIZE - 1) && !valueCut) {
        // Cut to 127 characters, reported once per value.
        valueCut = true;
        LOG_ASSERT_TEXT(BASE, "propertyStrValueLength < sizeof(propertyStrValue)");
    }
}

// Gives the finished value its type and stores it in the property. A string keeps its text
// in place, without its quotes; the text of another type is never handed out of the arena.
void cXmlProcessor::cParser::storeValue()
{
    char* written = value;
    const uint32_t n = valueLength;
    written[n] = '\0';
    if (currentProperty < 0)
        return;
    tProperty& property = tagProperties[currentProperty];
    const bool quoted = n > 0 && (written[0] == '"' || written[0] == '\'');
    if ((n == 4 && std::memcmp(written, "true", 4) == 0) || (n == 5 && std::memcmp(written, "false", 5) == 0)) {
        property.type = TYPE_BOOL;
        property.value.boolValue = n == 4;
    } else if (quoted || std::memchr(written, '"', n) || std::memchr(written, '\'', n)) {
        uint32_t first = quoted ? 1 : 0;
        uint32_t end = n;
        if (end > first && (written[end - 1] == '"' || written[end - 1] == '\''))
            --end;
        property.type = TYPE_STRING;
        property.value.strValue = terminate(written + first, end - first);
    } else if (std::memchr(written, '.', n)) {
        property.type = TYPE_FLOAT;
        property.value.floatValue = toFloat(written, n);
    } else {
        property.type = TYPE_INTEGER;
        property.value.intValue = toInt(written, n);
    }
}

// Properties written the common way, name="value" (or 'value') with nothing in the value that
// the state machine treats apart, followed by a blank, ">", "/>" or " />": read whole, one
// after the other, with exactly the outcome of the state machine. Answers false, having read
// nothing, when the property at i is not such a one. The text ends in a zero at `length`, so
// a character up to there is read without a bounds check. Only for a text the document keeps:
// the names and values stay in it.
bool cXmlProcessor::cParser::readPlainProperties()
{
    if (!ownText || currentProperty < 0 || propertyNameLength != 0)
        return false;
    // The parser's state is kept in locals while properties are read: the zeros written into
    // the text could otherwise be its members, which would be read again after every one.
    const char* const source = text;
    char* const kept = ownText;
    const size_t end = length;
    size_t at = i;
    tProperty* properties = tagProperties;
    uint32_t count = nTagProperties;
    auto current = static_cast<uint32_t>(currentProperty);
    bool any = false;
    for (;;) {
        const size_t nameEnd = runEnd<PROPERTY_NAME_STOPS>(source, at, end);
        if (nameEnd == at || nameEnd - at > PROPERTY_TEXT_SIZE - 1 || source[nameEnd] != '=')
            break;
        const char quote = source[nameEnd + 1];
        size_t valueEnd;
        if (quote == '"')
            valueEnd = quotedValueEnd<CLASS_DOUBLE_QUOTE>(source, nameEnd + 2, end);
        else if (quote == '\'')
            valueEnd = quotedValueEnd<CLASS_SINGLE_QUOTE>(source, nameEnd + 2, end);
        else
            break;
        // The value as written, both quotes in it, must fit uncut.
        if (valueEnd >= end || source[valueEnd] != quote || valueEnd - nameEnd > PROPERTY_TEXT_SIZE - 1)
            break;
        // What follows: another property, the end of the tag or the end of the element.
        const char next = source[valueEnd + 1];
        bool blank = false, blankEnds = false, ends = false;
        if (isBlank(next)) {
            const char afterNext = source[valueEnd + 2];
            // A blank and "/>": the property begun at the blank is dropped unnamed as the tag
            // ends (unless the tag is full, which the state machine reports).
            blankEnds = afterNext == '/' && source[valueEnd + 3] == '>' && count < cXmlNode::MAX_PROPERTIES;
            blank = !blankEnds && afterNext != next && afterNext != '>';
            if (!blank && !blankEnds)
                break;
        } else if (next == '/') {
            ends = source[valueEnd + 2] == '>';
            if (!ends)
                break;
        } else if (next != '>') {
            break;
        }

        tProperty& property = properties[current];
        // Over the "=" and the closing quote.
        kept[nameEnd] = '\0';
        kept[valueEnd] = '\0';
        property.name = source + at;
        property.value.strValue = source + nameEnd + 2;
        property.nameLength = static_cast<uint32_t>(nameEnd - at);
        property.type = TYPE_STRING;
        any = true;
        if (blank && count < cXmlNode::MAX_PROPERTIES) {
            // A fresh unnamed property, as addTagProperty makes one.
            properties = arena->resizeArray(properties, count, count + 1);
            makeUnnamed(properties[count]);
            current = count++;
            at = valueEnd + 2;
            continue;
        }

        keepTagState(properties, count, current);
        if (blank) {
            // The element is full: startProperty reports it.
            startProperty();
            i = valueEnd + 2;
            return true;
        }
        endTag(false);
        if (ends || blankEnds)
            closeElement();
        state = STATE_CONTENT;
        i = valueEnd + (blankEnds ? 4 : ends ? 3 : 2);
        return true;
    }
    if (any) {
        keepTagState(properties, count, current);
        i = at;
    }
    return any;
}

// Elements written the common way, read in one go from content: the blanks between tags, start
// tags whose name ends at a blank or ">" and whose properties are all plain, end tags that name
// the open element. A plain property is name="value" (or 'value'), with blanks around the "="
// or not, nothing in the value that the state machine treats apart (as readPlainProperties
// takes them), and after it a run of blanks, ">" or "/>"; blanks may also stand before ">" or
// "/>" after the name. The state machine gives such a tag the same properties however its
// blanks run: it drops a blank before the same blank or ">", ends the value at the first blank
// it keeps and passes over the others as it looks for the next name or "=". Stops at anything
// else (a comment, a declaration, text, another tag), before reading any of it, where the state
// machine reads content. A tag is looked through whole before anything of it is kept. Only for
// a text the document keeps: the names and values stay in it.
void cXmlProcessor::cParser::readPlainElements()
{
    // More properties than this in one tag go through the state machine.
    constexpr uint32_t MOST_PROPERTIES = 32;
    struct tSpan {
        size_t name, nameEnd, quote, valueEnd;
    };
    tSpan spans[MOST_PROPERTIES];
    const char* const source = text;
    char* const kept = ownText;
    const size_t end = length;
    cStopWindow window(source, end);
    size_t at = i;
    cXmlNode* node = currentNode;
    for (;;) {
        at = window.blanksEnd(at);
        if (at + 1 >= end || source[at] != '<')
            break;
        const char second = source[at + 1];
        if (second == '/') {
            if (!node)
                break;
            const size_t close = at + 2 + node->nameLength;
            if (close >= end || source[close] != '>' || std::memcmp(source + at + 2, node->name, node->nameLength) != 0)
                break;
            currentNode = node;
            closeElement();
            node = currentNode;
            at = close + 1;
            continue;
        }
        if (second == '?' || second == '!')
            break;

        const size_t nameStart = at + 1;
        const size_t nameEnd = window.elementNameEnd(nameStart);
        if (nameEnd == nameStart || nameEnd - nameStart > cXmlNode::MAX_NAME_LENGTH || nameEnd + 1 >= end)
            break;
        // The text ends in a zero at `end`: from here on a character up to there is read without
        // a bounds check, and the zero stops every search.
        uint32_t count = 0;
        bool closes = false;
        size_t after = nameEnd + 1;
        size_t from = nameEnd;
        bool plain = false;
        for (;;) {
            // Here `from` is where the name or a value ended: ">", "/>" or blanks must follow.
            const char following = source[from];
            if (following == '>') {
                after = from + 1;
                plain = true;
                break;
            }
            if (following == '/') {
                plain = source[from + 1] == '>' && count > 0;
                closes = plain;
                after = from + 2;
                break;
            }
            if (!isBlank(following))
                break;
            from = window.blanksEnd(from + 1);
            if (source[from] == '>' || (source[from] == '/' && source[from + 1] == '>')) {
                closes = source[from] == '/';
                after = from + (closes ? 2 : 1);
                plain = true;
                break;
            }
            if (count == MOST_PROPERTIES)
                break;
            const size_t propertyNameEnd = window.propertyNameEnd(from);
            if (propertyNameEnd == from || propertyNameEnd - from > PROPERTY_TEXT_SIZE - 1)
                break;
            // No blank around "=", or one, mostly.
            size_t equals = propertyNameEnd;
            if (isBlank(source[equals]))
                equals = isBlank(source[equals + 1]) ? window.blanksEnd(equals + 2) : equals + 1;
            if (source[equals] != '=')
                break;
            size_t quoteAt = equals + 1;
            if (isBlank(source[quoteAt]))
                quoteAt = isBlank(source[quoteAt + 1]) ? window.blanksEnd(quoteAt + 2) : quoteAt + 1;
            const char quote = source[quoteAt];
            size_t valueEnd;
            if (quote == '"')
                valueEnd = window.doubleQuotedValueEnd(quoteAt + 1);
            else if (quote == '\'')
                valueEnd = quotedValueEnd<CLASS_SINGLE_QUOTE>(source, quoteAt + 1, end);
            else
                break;
            // The value as written, both quotes in it, must fit uncut.
            if (valueEnd >= end || source[valueEnd] != quote || valueEnd + 1 - quoteAt > PROPERTY_TEXT_SIZE - 1)
                break;
            spans[count++] = tSpan{from, propertyNameEnd, quoteAt, valueEnd};
            from = valueEnd + 1;
        }
        if (!plain)
            break;

        // As openElement makes the element, then its name and properties in place.
        cXmlNode* parent = node;
        cArena* elementArena = parent ? parent->arena : document.rootNode ? &detachedArena : &document.arena;
        auto* element = new (elementArena->allocate(sizeof(cXmlNode), alignof(cXmlNode))) cXmlNode(*elementArena, parent);
        if (parent)
            childStack.push_back(element);
        else if (!document.rootNode)
            document.rootNode = element;
        kept[nameEnd] = '\0';
        element->name = source + nameStart;
        element->nameLength = static_cast<uint32_t>(nameEnd - nameStart);
        if (count) {
            auto* properties = elementArena->allocateArray<tProperty>(count);
            for (uint32_t k = 0; k < count; ++k) {
                const tSpan& span = spans[k];
                kept[span.nameEnd] = '\0';
                kept[span.valueEnd] = '\0';
                tProperty& property = properties[k];
                property.name = source + span.name;
                property.nameLength = static_cast<uint32_t>(span.nameEnd - span.name);
                property.type = TYPE_STRING;
                property.value.strValue = source + span.quote + 1;
            }
            element->properties = properties;
            element->nProperties = element->propertyCapacity = count;
        }
        if (!closes) {
            element->childCapacity = static_cast<uint32_t>(childStack.size());
            ++openCount;
            node = element;
        }
        at = after;
    }
    currentNode = node;
    if (node)
        arena = node->arena;
    i = at;
}

void cXmlProcessor::cParser::run()
{
    while (i < length) {
        if (state == STATE_CONTENT && ownText) {
            readPlainElements();
            if (i >= length)
                break;
        }
        const char c = text[i];
        if (state == STATE_CONTENT && isBlank(c)) {
            // Between elements every blank is skipped.
            i = blanksEnd(text, i, length);
            continue;
        }
        // A blank before the same blank or the end of a tag counts for nothing, wherever it is
        // (inside quotes too).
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
                openElement();
                state = STATE_ELEMENT_NAME;
                ++i;
                // Most often the name ends at a blank or ">": read at once.
                const size_t end = runEnd<ELEMENT_NAME_STOPS>(text, i, length);
                const char next = at(end);
                if (end > i && (next == '>' || (isBlank(next) && at(end + 1) != next && at(end + 1) != '>'))) {
                    if (ownText && end - i <= cXmlNode::MAX_NAME_LENGTH) {
                        // Nothing was taken for the name in the arena yet.
                        ownText[end] = '\0';
                        currentNode->name = text + i;
                        currentNode->nameLength = static_cast<uint32_t>(end - i);
                    } else {
                        append(beginElementName(), elementNameLength, text + i, end - i, cXmlNode::MAX_NAME_LENGTH);
                        commitElementName();
                    }
                    tagNode = currentNode;
                    if (next == '>') {
                        endTag(false);
                        state = STATE_CONTENT;
                    } else {
                        startProperty();
                        state = STATE_PROPERTY_NAME;
                    }
                    i = end + 1;
                }
            } else if (!currentNode) {
                // Text outside every element belongs to nothing.
                ++i;
            } else {
                // The text is taken as it is, nested tags included, up to this element's end tag.
                const std::string endTag = std::string("</") + currentNode->name;
                const char* end = std::strstr(text + i, endTag.c_str());
                const size_t stop = end ? static_cast<size_t>(end - text) : length;
                currentNode->text = currentNode->arena->copy(text + i, stop - i);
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
                document.hasVersion = true;
            }
            ++i;
            break;

        case STATE_DECLARATION_VALUE:
            if (c == '"')
                state = STATE_DECLARATION;
            else
                document.version += c;
            ++i;
            break;

        case STATE_ELEMENT_NAME:
            if (isBlank(c) || c == '>') {
                commitElementName();
                tagNode = currentNode;
                if (isBlank(c)) {
                    startProperty();
                    state = STATE_PROPERTY_NAME;
                } else {
                    endTag(false);
                    state = STATE_CONTENT;
                }
                ++i;
            } else {
                // Past 63 characters the name is cut without a word.
                const size_t end = std::max(runEnd<ELEMENT_NAME_STOPS>(text, i, length), i + 1);
                append(beginElementName(), elementNameLength, text + i, end - i, cXmlNode::MAX_NAME_LENGTH);
                i = end;
            }
            break;

        case STATE_END_TAG:
            if (currentCharacter == 0 && currentNode && i + currentNode->nameLength < length &&
                text[i + currentNode->nameLength] == '>' &&
                std::memcmp(text + i, currentNode->name, currentNode->nameLength) == 0) {
                // The end tag of the element, whole.
                i += currentNode->nameLength + 1;
                closeElement();
                state = STATE_CONTENT;
                break;
            }
            if (c == '>') {
                closeElement();
                state = STATE_CONTENT;
            } else {
                // Compared only within the name; past its end every character is a mismatch,
                // except after a name that fills its record and so may have been cut.
                const bool match = currentNode &&
                    (currentCharacter < currentNode->nameLength ? currentNode->name[currentCharacter] == c
                                                                : currentNode->nameLength == cXmlNode::MAX_NAME_LENGTH);
                if (currentCharacter < cXmlNode::MAX_NAME_LENGTH + 1)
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
                endTag(true);
                closeElement();
                state = STATE_CONTENT;
                i += 2;
            } else if (c == '>') {
                endTag(true);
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
                    resetValue();
                    state = STATE_PROPERTY_VALUE;
                } else if (propertyNameLength > 0) {
                    // A property without a value; an unnamed pending one is simply reused.
                    startProperty();
                }
                i = j;
            } else if (!readPlainProperties()) {
                const size_t end = std::max(runEnd<PROPERTY_NAME_STOPS>(text, i, length), i + 1);
                appendPropertyName(text + i, end - i);
                i = end;
            }
            break;

        case STATE_PROPERTY_VALUE:
            if (inQuotes) {
                if (c == quoteCharacter) {
                    inQuotes = false;
                } else if (c != '&' && !isBlank(c) && c != '<') {
                    const size_t end = runEnd<QUOTED_VALUE_STOPS>(text, i, length, quoteCharacter);
                    appendValue(text + i, end - i);
                    i = end;
                    break;
                }
            } else if (c == '"' || c == '\'') {
                // Most often the whole quoted value is plain: taken at once, both quotes too.
                const size_t end = runEnd<QUOTED_VALUE_STOPS>(text, i + 1, length, c);
                if (end < length && text[end] == c) {
                    appendValue(text + i, end + 1 - i);
                    i = end + 1;
                    break;
                }
                inQuotes = true;
                quoteCharacter = c;
            } else if (isBlank(c) || c == '>' || (c == '/' && at(i + 1) == '>')) {
                storeValue();
                if (isBlank(c)) {
                    startProperty();
                    state = STATE_PROPERTY_NAME;
                    ++i;
                } else if (c == '>') {
                    endTag(false);
                    state = STATE_CONTENT;
                    ++i;
                } else {
                    endTag(false);
                    closeElement();
                    state = STATE_CONTENT;
                    i += 2;
                }
                break;
            } else if (c != '&' && c != '/' && c != '<') {
                const size_t end = runEnd<BARE_VALUE_STOPS>(text, i, length);
                appendValue(text + i, end - i);
                i = end;
                break;
            }
            // One character (the one "&amp;" stands for, or this one).
            appendValue(text + i, 1);
            i += c == '&' && std::strncmp(text + i, "&amp;", 5) == 0 ? 5 : 1;
            break;
        }
    }

    // What the text leaves open stays as read: a tag's properties go to its element, an
    // element's name and children to it.
    document.elementsLeftOpen = openCount;
    if (state == STATE_ELEMENT_NAME)
        commitElementName();
    if (tagNode)
        endTag(false);
    while (currentNode)
        closeElement();
}

// ---------------------------------------------------------------------------------------------
// cXmlProcessor

void cXmlProcessor::allowWideSearches(bool allowed)
{
    wideWindows = allowed;
}

cXmlProcessor::cXmlProcessor()
{
    classId = ClassID::XML_PROCESSOR;
}

cXmlProcessor::~cXmlProcessor() = default;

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
    rootNode = cXmlNode::create(arena, name, nullptr);
    return rootNode;
}

void cXmlProcessor::parse(const char* text)
{
    if (!text) {
        version.clear();
        hasVersion = false;
        elementsLeftOpen = 0;
        return;
    }
    const size_t length = std::strlen(text);
    // A copy that the document keeps, so that the tree's names and values stay in it as they
    // stay in a file's text: copying the whole text costs less than copying them one by one.
    // What is read into a document that has a root already is thrown away.
    char* copy = rootNode ? nullptr : arena.block(length + 1);
    if (!copy) {
        parseByStateMachine(text);
        return;
    }
    std::memcpy(copy, text, length + 1);
    parse(copy, length, true);
}

void cXmlProcessor::parseByStateMachine(const char* text)
{
    version.clear();
    hasVersion = false;
    elementsLeftOpen = 0;
    if (!text)
        return;
    cParser(*this, text, std::strlen(text), nullptr).run();
}

void cXmlProcessor::parse(char* text, size_t length, bool ownText)
{
    version.clear();
    hasVersion = false;
    elementsLeftOpen = 0;
    // Elements read into a document that has a root already are thrown away with their
    // texts: those cannot stay in a text the document keeps.
    cParser(*this, text, length, ownText && !rootNode ? text : nullptr).run();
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
    // The tree's names and values stay in the text it is read from, which the document keeps:
    // unless it has a root already, when what is read is thrown away.
    const bool keep = !rootNode;
    char* buffer = keep ? arena.block(capacity + 1) : new (std::nothrow) char[capacity + 1];
    if (!buffer) {
        fileManager->closeFile(file);
        LOG_WRN(BASE, "Failed to open file <%s>!", fileName);
        return;
    }
    // The text ends at its first zero, as a C string does. It is read in pieces that are looked
    // through for one while they are still in the cache: reading the whole file first and
    // looking through it afterwards would fetch it from memory twice.
    constexpr size_t PIECE = 256u << 10;
    size_t got = 0;
    size_t textLength = 0;
    bool zeroFound = false;
    while (got < capacity) {
        const size_t wanted = std::min(PIECE, capacity - got);
        const size_t piece = std::min(file->read(buffer + got, wanted), wanted);
        if (const void* zero = std::memchr(buffer + got, 0, piece)) {
            textLength = static_cast<size_t>(static_cast<const char*>(zero) - buffer);
            zeroFound = true;
        }
        got += piece;
        // A short read means the file ends sooner than its size said.
        if (zeroFound || piece < wanted)
            break;
    }
    // Terminated after what was actually read: a short read leaves no stale bytes in the text.
    buffer[got] = '\0';
    fileManager->closeFile(file);
    parse(buffer, zeroFound ? textLength : got, keep);
    if (!keep)
        delete[] buffer;
    // Read all the same, but a file that ends inside an element was cut or damaged.
    if (elementsLeftOpen > 0)
        LOG_WRN(BASE, "XML file <%s> ends with %u elements left open: it is cut short or damaged.", fileName,
                elementsLeftOpen);
}

void cXmlProcessor::writeNode(cXmlNode* node, std::string& out)
{
    out.append(depth, '\t');
    out += '<';
    out += node->name;
    for (uint32_t i = 0; i < node->nProperties; ++i) {
        const tProperty& property = node->properties[i];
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
    } else if (node->nChildren) {
        out += ">\n";
    } else {
        out += " />\n";
        return;
    }
    ++depth;
    for (uint32_t i = 0; i < node->nChildren; ++i)
        writeNode(node->children[i], out);
    --depth;
    if (node->nChildren)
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
