/*
 * Turns a log call into one line of text. The kind methods collect their variable arguments for
 * logV, which filters by kind, channel and debug level, formats the message, joins the selected
 * fields and passes the line to the back-end's writeLine. The object's masks and enable flags
 * steer this and start with everything on.
 */
#include "engine/kernel/ILog.h"

#include <cstdio>
#include <cstring>

ILog* gLog = nullptr;

namespace {

// Indexed by tChannel, so the order must follow the enum. A channel added there without a text
// here would leave a null pointer for logV to append.
const char* const kChannelTexts[ILog::NUM_CHANNELS] = {
    "APPLICATION ", "BASE ", "BUILD_TOOL ", "EXPERIMENT ", "GAME ", "DEBUG_MODULE ", "KERNEL ", "MAIN ",
    "LOG ", "NETWORK ", "PHYSICS ", "RENDER ", "SCRIPT ", "SOUND ", "UNITTEST ", "WINDOW ",
};

} // namespace

ILog::ILog() : fieldMask(0xFFFFFFFFu), kindMask(0xFFFFFFFFu)
{
    std::memset(channelEnabled, 1, sizeof(channelEnabled));
    std::memset(levelEnabled, 1, sizeof(levelEnabled));
}

const char* ILog::channelText(int channel)
{
    return channel >= 0 && channel < NUM_CHANNELS ? kChannelTexts[channel] : "";
}

const char* ILog::kindText(uint32_t kind)
{
    switch (kind) {
    case KIND_DBG: return "DBG";
    case KIND_WRN: return "WRN";
    case KIND_ERR: return "ERR";
    case KIND_ASSERT: return "ASSERT";
    case KIND_ECHO: return "ECHO";
    case KIND_PRINT: return "PRINT";
    case KIND_MSG: return "MSG";
    case KIND_TRIGGER: return "TRIGGER";
    default: return "";
    }
}

std::string qualifiedFunctionName(const char* signature)
{
    if (!signature)
        return {};
    // For "virtual int cClass::method(int)" the first pass cuts at the parenthesis and the second
    // keeps what follows the last blank, "cClass::method". The depth count skips blanks and
    // parentheses inside template arguments.
    std::string s(signature);
    // Cut the parameter list: the first "(" outside template brackets, but keep "operator()".
    int depth = 0;
    size_t end = s.size();
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '<')
            depth++;
        else if (c == '>' && depth > 0)
            depth--;
        else if (c == '(' && depth == 0) {
            // Steps over the "()" that belongs to the operator's name, so the next parenthesis
            // ends it.
            if (i >= 8 && s.compare(i - 8, 8, "operator") == 0 && i + 1 < s.size() && s[i + 1] == ')') {
                i++;
                continue;
            }
            end = i;
            break;
        }
    }
    s.resize(end);
    // Drop the return type and qualifiers: everything up to the last blank outside templates.
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '<')
            depth++;
        else if (c == '>' && depth > 0)
            depth--;
        else if (c == ' ' && depth == 0)
            start = i + 1;
    }
    return s.substr(start);
}

void ILog::logV(uint32_t kind, int channel, const char* function, const char* file, int line, int level,
                const char* format, va_list args)
{
    // The range test must come before channelEnabled is indexed.
    if (!(kindMask & kind) || channel < 0 || channel >= NUM_CHANNELS || !channelEnabled[channel])
        return;
    if (kind == KIND_DBG && (level < 0 || level > 1 || !levelEnabled[level]))
        return;

    // vsnprintf cuts a longer message to 2047 characters and still ends it with a zero.
    char message[MAX_MESSAGE + 1];
    std::vsnprintf(message, sizeof(message), format ? format : "", args);

    // The field order is fixed; the mask only leaves fields out. With all of them, a debug call
    // gives "KERNEL DBG_0 cA::run a.cpp 12 DBG text". Channel texts bring their own trailing
    // blank.
    std::string text;
    text.reserve(128 + std::strlen(message));
    if (fieldMask & FIELD_CHANNEL)
        text += kChannelTexts[channel];
    if ((fieldMask & FIELD_LEVEL) && kind == KIND_DBG)
        text += level == 0 ? "DBG_0 " : "DBG_1 ";
    if (fieldMask & FIELD_FUNCTION) {
        text += qualifiedFunctionName(function);
        text += ' ';
    }
    if (fieldMask & FIELD_FILE) {
        text += file ? file : "";
        text += ' ';
    }
    if (fieldMask & FIELD_LINE) {
        text += std::to_string(line);
        text += ' ';
    }
    if (fieldMask & FIELD_KIND) {
        text += kindText(kind);
        text += ' ';
    }
    if (fieldMask & FIELD_TEXT)
        text += message;
    text += '\n';
    writeLine(kind, text);
}

// Defines one kind method. NO_LEVEL is no valid index into levelEnabled, which is fine because
// logV checks the level for KIND_DBG alone.
#define KV_LOG_KIND(name, kind)                                                                     \
    void ILog::name(int channel, const char* function, const char* file, int line, const char* format, ...) \
    {                                                                                               \
        va_list args;                                                                               \
        va_start(args, format);                                                                     \
        logV(kind, channel, function, file, line, NO_LEVEL, format, args);                          \
        va_end(args);                                                                               \
    }

KV_LOG_KIND(wrn, KIND_WRN)
KV_LOG_KIND(err, KIND_ERR)
KV_LOG_KIND(echo, KIND_ECHO)
KV_LOG_KIND(print, KIND_PRINT)
KV_LOG_KIND(msg, KIND_MSG)
KV_LOG_KIND(trigger, KIND_TRIGGER)

void ILog::dbg(int channel, const char* function, const char* file, int line, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logV(KIND_DBG, channel, function, file, line, level, format, args);
    va_end(args);
}

// The parentheses around the name keep the C library's assert macro from expanding here. The call
// only logs; execution goes on.
void (ILog::assert)(int channel, const char* function, const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logV(KIND_ASSERT, channel, function, file, line, NO_LEVEL, format, args);
    va_end(args);
}
