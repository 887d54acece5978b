#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

// The logger interface. Every kind operation takes a channel, the qualified function name, the
// source file and line and a printf format. A back-end filters by channel, debug level and kind
// and composes one line from the fields its field mask selects.
//
// `assert` is also the name of a C library macro: call it as (log->assert)(...) so that the
// macro never expands; the LOG_ macros below do this.
class ILog {
public:
    enum tChannel : int32_t {
        APPLICATION, BASE, BUILD_TOOL, EXPERIMENT, GAME, DEBUG_MODULE, KERNEL, MAIN,
        LOG, NETWORK, PHYSICS, RENDER, SCRIPT, SOUND, UNITTEST, WINDOW,
        NUM_CHANNELS
    };
    enum tKind : uint32_t {
        KIND_DBG = 0x2, KIND_WRN = 0x4, KIND_ERR = 0x8, KIND_ASSERT = 0x10,
        KIND_ECHO = 0x20, KIND_PRINT = 0x40, KIND_MSG = 0x80, KIND_TRIGGER = 0x100
    };
    enum tField : uint32_t {
        FIELD_KIND = 0x2, FIELD_CHANNEL = 0x4, FIELD_LEVEL = 0x8, FIELD_FUNCTION = 0x10,
        FIELD_FILE = 0x20, FIELD_LINE = 0x40, FIELD_TEXT = 0x80
    };
    static constexpr int MAX_MESSAGE = 2047;
    // Non-debug kinds pass this level, which shows no level text.
    static constexpr int NO_LEVEL = 2;

    ILog();
    virtual ~ILog() = default;

    virtual void dbg(int channel, const char* function, const char* file, int line, int level, const char* format, ...)
        __attribute__((format(printf, 7, 8)));
    virtual void wrn(int channel, const char* function, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void err(int channel, const char* function, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void (assert)(int channel, const char* function, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void echo(int channel, const char* function, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void print(int channel, const char* function, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void msg(int channel, const char* function, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void trigger(int channel, const char* function, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual void setKindMask(uint32_t mask) { kindMask = mask; }
    virtual void setFieldMask(uint32_t mask) { fieldMask = mask; }

    static const char* channelText(int channel);
    static const char* kindText(uint32_t kind);

    uint8_t channelEnabled[NUM_CHANNELS];
    uint8_t levelEnabled[2];
    uint32_t fieldMask;
    uint32_t kindMask;

protected:
    // Filters, formats (cut at MAX_MESSAGE characters) and composes the line, then hands it on.
    void logV(uint32_t kind, int channel, const char* function, const char* file, int line, int level,
              const char* format, va_list args);
    // Writes one composed line (ending in "\n") of the given kind.
    virtual void writeLine(uint32_t kind, const std::string& line) = 0;
};

// The process-wide logger; NULL before the launcher makes it and after it deletes it.
extern ILog* gLog;

// "cClass::method" out of a compiler's function signature ("virtual int cClass::method(int)").
std::string qualifiedFunctionName(const char* signature);

#define KV_FUNCTION __PRETTY_FUNCTION__

#define LOG_DBG(channel, level, ...) \
    do { if (gLog) gLog->dbg(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, level, __VA_ARGS__); } while (0)
#define LOG_WRN(channel, ...) \
    do { if (gLog) gLog->wrn(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, __VA_ARGS__); } while (0)
#define LOG_ERR(channel, ...) \
    do { if (gLog) gLog->err(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, __VA_ARGS__); } while (0)
#define LOG_ECHO(channel, ...) \
    do { if (gLog) gLog->echo(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, __VA_ARGS__); } while (0)
#define LOG_PRINT(channel, ...) \
    do { if (gLog) gLog->print(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, __VA_ARGS__); } while (0)
#define LOG_MSG(channel, ...) \
    do { if (gLog) gLog->msg(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, __VA_ARGS__); } while (0)
#define LOG_TRIGGER(channel, ...) \
    do { if (gLog) gLog->trigger(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, __VA_ARGS__); } while (0)
// Reports a failed assertion as "ASSERT <expression>" and goes on.
#define LOG_ASSERT_TEXT(channel, text) \
    do { if (gLog) (gLog->assert)(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, "ASSERT %s", text); } while (0)
// Evaluates the condition; when it is false, reports it. Answers the condition.
#define KV_ASSERT(channel, condition) \
    ((condition) ? true : logAssertFailed(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, #condition))

// As KV_ASSERT, reported with the given text in place of the expression as written (the text
// the system's logs have always shown for this check).
#define KV_ASSERT_AS(channel, condition, text) \
    ((condition) ? true : logAssertFailed(ILog::channel, KV_FUNCTION, __FILE__, __LINE__, text))

// Reports "ASSERT <text>" and answers false.
inline bool logAssertFailed(int channel, const char* function, const char* file, int line, const char* text)
{
    if (gLog)
        (gLog->assert)(channel, function, file, line, "ASSERT %s", text);
    return false;
}
