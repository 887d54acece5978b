#include "engine/kernel/cCrashReport.h"

#include "platform/crash/platformCrash.h"
#include "platform/crash/platformStack.h"
#include "platform/window/platformWindow.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Deep enough for any real stack; a runaway recursion is cut here.
constexpr int MAX_REPORT_FRAMES = 256;
// A whole report takes well under a second.
constexpr unsigned REPORT_TIME_LIMIT_SECONDS = 10;

std::atomic<bool> gReporting{false};

__attribute__((format(printf, 1, 2))) void reportLine(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fputs(text, stdout);
    std::fputs("\n", stdout);
}

// One frame: its source line when known, its function, and the module that holds it with the
// offset there (what a symbol tool needs for a library without symbols).
void reportAddress(platform::cSymbolResolver& symbols, uintptr_t address)
{
    const platform::tCodeLocation where = symbols.resolve(address);
    char place[1024];
    if (!where.file.empty())
        std::snprintf(place, sizeof(place), "%s:%d", where.file.c_str(), where.line);
    else if (where.symbol.empty())
        std::snprintf(place, sizeof(place), "address: 0x%" PRIxPTR, address);
    else
        place[0] = '\0';
    const char* gap = place[0] && !where.symbol.empty() ? " " : "";
    if (where.module.empty())
        reportLine("%s%s%s", place, gap, where.symbol.c_str());
    else
        reportLine("%s%s%s [%s+0x%" PRIxPTR "]", place, gap, where.symbol.c_str(), where.module.c_str(),
                   where.moduleOffset);
}

const char* exceptionName(uint32_t code)
{
    switch (code) {
    case platform::EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case platform::EXCEPTION_BREAKPOINT: return "EXCEPTION_BREAKPOINT";
    case platform::EXCEPTION_SINGLE_STEP: return "EXCEPTION_SINGLE_STEP";
    case platform::EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
    case platform::EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
    case platform::EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case platform::EXCEPTION_NONCONTINUABLE_EXCEPTION: return "EXCEPTION_NONCONTINUABLE_EXCEPTION";
    case platform::EXCEPTION_INVALID_DISPOSITION: return "EXCEPTION_INVALID_DISPOSITION";
    case platform::EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case platform::EXCEPTION_FLT_DENORMAL_OPERAND: return "EXCEPTION_FLT_DENORMAL_OPERAND";
    case platform::EXCEPTION_FLT_DIVIDE_BY_ZERO: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case platform::EXCEPTION_FLT_INEXACT_RESULT: return "EXCEPTION_FLT_INEXACT_RESULT";
    case platform::EXCEPTION_FLT_INVALID_OPERATION: return "EXCEPTION_FLT_INVALID_OPERATION";
    case platform::EXCEPTION_FLT_OVERFLOW: return "EXCEPTION_FLT_OVERFLOW";
    case platform::EXCEPTION_FLT_STACK_CHECK: return "EXCEPTION_FLT_STACK_CHECK";
    case platform::EXCEPTION_FLT_UNDERFLOW: return "EXCEPTION_FLT_UNDERFLOW";
    case platform::EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case platform::EXCEPTION_INT_OVERFLOW: return "EXCEPTION_INT_OVERFLOW";
    case platform::EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
    case platform::EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
    default: return nullptr;
    }
}

// Writes the whole report and, unless `endProcess` is false, ends the process. `code` is set for
// a faulting instruction only. Not inlined: the stack walk starts with this routine.
__attribute__((noinline)) void writeReport(const char* what, const uint32_t* code, uintptr_t address,
                                           bool endProcess = true)
{
    // A fault while reporting must not start a second report over the first.
    if (gReporting.exchange(true)) {
        std::fflush(stdout);
        std::_Exit(1);
    }
    // The report's own arithmetic must not trap; a report the process outlives gives the
    // exceptions back afterwards.
    const platform::cMaskedFloatScope masked;
    if (endProcess) {
        platform::maskFloatingPointExceptions();
        // Reading the symbols allocates. A fault inside the heap's own code leaves the heap's
        // lock taken, and the report would wait for it for ever: the process ends after the
        // time limit, with what the report has written by then.
        platform::limitReportTime(REPORT_TIME_LIMIT_SECONDS);
    }
    reportLine("Kovrane crash report start");
    reportLine("%s", what);
    if (code) {
        if (const char* name = exceptionName(*code))
            reportLine("%s", name);
        else
            reportLine("unknown exception 0x%x", *code);
    }
    std::fflush(stdout);
    // Made now, so that it also knows the modules loaded since start-up.
    platform::cSymbolResolver symbols;
    if (code)
        reportAddress(symbols, address);
    uintptr_t frames[MAX_REPORT_FRAMES];
    const int count = platform::captureStack(frames, MAX_REPORT_FRAMES);
    for (int i = 0; i < count; ++i)
        reportAddress(symbols, frames[i]);
    reportLine("Kovrane crash report end");
    std::fflush(stdout);
    std::fflush(stderr);
    if (!endProcess) {
        gReporting = false;
        return;
    }
    // Nothing else runs: the process may be in any state.
    std::_Exit(1);
}

} // namespace

void cCrashReport::install()
{
    // First: reading the symbols below takes a while, and a stop meanwhile is no crash either.
    platform::setStopSignalHandler(platform::CRASH_SIGINT, sigintHandler);
    platform::setStopSignalHandler(platform::CRASH_SIGTERM, sigtermHandler);
    if (const int error = platform::prepareCrashHandling()) {
        reportLine("SymInitialize returned error : %d", error);
        std::fflush(stdout);
        return;
    }
    // Runtime error messages already go to standard error here, and there is no report-fault
    // flag for abort to set.
    platform::setFaultHandler(unhandledExceptionFilter);
    std::set_new_handler(newHandler);
    // A pure virtual call ends in std::terminate; no runtime here checks parameters.
    platform::setSignalHandler(platform::CRASH_SIGABRT, sigabrtHandler);
    platform::enableFloatingPointExceptions();
    platform::setSignalHandler(platform::CRASH_SIGFPE, sigfpeHandler);
    platform::setSignalHandler(platform::CRASH_SIGILL, sigillHandler);
    platform::setSignalHandler(platform::CRASH_SIGSEGV, sigsegvHandler);
    // std::unexpected no longer exists: terminate covers what it did.
    std::set_terminate(terminateHandler);
}

void cCrashReport::unhandledExceptionFilter(uint32_t code, uintptr_t address)
{
    writeReport("Unhandled exception: ", &code, address);
}

void cCrashReport::newHandler() { writeReport("newHandler()", nullptr, 0); }
void cCrashReport::terminateHandler() { writeReport("terminateHandler()", nullptr, 0); }
void cCrashReport::sigsegvHandler(int) { writeReport("sigsegvHandler(int)", nullptr, 0); }
void cCrashReport::sigillHandler(int) { writeReport("sigillHandler(int)", nullptr, 0); }
void cCrashReport::sigfpeHandler(int) { writeReport("sigfpeHandler(int)", nullptr, 0); }
void cCrashReport::sigtermHandler(int) { platform::postQuitMessage(); }
void cCrashReport::sigintHandler(int) { platform::postQuitMessage(); }
void cCrashReport::sigabrtHandler(int) { writeReport("sigabrtHandler(int)", nullptr, 0); }

void cCrashReport::writeReportAndGoOn(const char* what)
{
    writeReport(what, nullptr, 0, false);
}
