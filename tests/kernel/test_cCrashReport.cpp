#include "engine/kernel/cCrashReport.h"

#include "platform/window/platformWindow.h"
#include "support/childProcess.h"
#include "support/programRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <malloc.h>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using programRun::linesOf;

bool isTestLine(const std::string& line)
{
    return line.find("test_cCrashReport.cpp:") != std::string::npos;
}

__attribute__((noinline)) void writeToABadAddress()
{
    volatile uintptr_t where = 16;
    *reinterpret_cast<volatile int*>(where) = 1;
}

__attribute__((noinline)) void divideAFloatByZero()
{
    volatile float numerator = 1.0f;
    volatile float denominator = 0.0f;
    volatile float quotient = numerator / denominator;
    (void)quotient;
}

__attribute__((noinline)) void throwUncaught()
{
    throw std::runtime_error("nobody catches this");
}

// glibc's heap statistics are printed to standard error with the heap's lock taken: with a
// stream whose writer faults, the fault happens while the heap is locked, as a fault inside
// malloc does. The heap takes its lock only once the process has had a second thread.
__attribute__((noinline)) void faultWhileTheHeapIsLocked()
{
    std::thread([] {}).join();
    cookie_io_functions_t io = {};
    io.write = [](void*, const char*, size_t) -> ssize_t {
        writeToABadAddress();
        return 0;
    };
    FILE* faulting = fopencookie(nullptr, "w", io);
    std::setvbuf(faulting, nullptr, _IONBF, 0);
    stderr = faulting;
    malloc_stats();
}

struct tCrashCase {
    const char* name;
    void (*crash)();
    std::vector<std::string> what; // the lines after the start line
    bool faultLine;                // whether the faulting instruction's line follows
};

const tCrashCase kCrashCases[] = {
    {"access violation", writeToABadAddress, {"Unhandled exception: ", "EXCEPTION_ACCESS_VIOLATION"}, true},
    {"float division by zero", divideAFloatByZero, {"Unhandled exception: ", "EXCEPTION_FLT_DIVIDE_BY_ZERO"}, true},
    {"sent SIGSEGV", [] { raise(SIGSEGV); }, {"sigsegvHandler(int)"}, false},
    {"sent SIGILL", [] { raise(SIGILL); }, {"sigillHandler(int)"}, false},
    {"sent SIGFPE", [] { raise(SIGFPE); }, {"sigfpeHandler(int)"}, false},
    {"abort", [] { std::abort(); }, {"sigabrtHandler(int)"}, false},
    {"terminate", [] { std::terminate(); }, {"terminateHandler()"}, false},
    {"uncaught exception", throwUncaught, {"terminateHandler()"}, false},
    // Calling the handler is what a failed allocation does, without starving the machine.
    {"failed allocation", [] { std::get_new_handler()(); }, {"newHandler()"}, false},
};

} // namespace

TEST(CrashReport, EveryAbnormalEndWritesAFramedReportAndExitsWithOne)
{
    for (const tCrashCase& c : kCrashCases) {
        SCOPED_TRACE(c.name);
        const tChildResult result = runInChild([&] {
            cCrashReport::install();
            c.crash();
        });
        EXPECT_TRUE(result.exitedWith(1)) << "status " << result.status;

        const std::vector<std::string> lines = linesOf(result.out);
        const size_t stackStart = 1 + c.what.size() + (c.faultLine ? 1 : 0);
        ASSERT_GT(lines.size(), stackStart + 1) << result.out;
        EXPECT_EQ(lines.front(), "Kovrane crash report start");
        for (size_t i = 0; i < c.what.size(); ++i)
            EXPECT_EQ(lines[1 + i], c.what[i]);
        if (c.faultLine) {
            EXPECT_TRUE(isTestLine(lines[1 + c.what.size()])) << lines[1 + c.what.size()];
        }
        // The walk starts with the reporting routine and reaches the code that crashed; every
        // frame names its function and module.
        EXPECT_NE(lines[stackStart].find("cCrashReport.cpp:"), std::string::npos) << lines[stackStart];
        EXPECT_NE(lines[stackStart].find("writeReport("), std::string::npos) << lines[stackStart];
        bool reachesTest = false;
        for (size_t i = stackStart; i + 1 < lines.size(); ++i) {
            reachesTest = reachesTest || isTestLine(lines[i]);
            EXPECT_NE(lines[i].find(" ["), std::string::npos) << "no module: " << lines[i];
        }
        EXPECT_TRUE(reachesTest) << result.out;
        EXPECT_EQ(lines.back(), "Kovrane crash report end");
    }
}

// The report asked for (the crash report key) frames the call stack of its caller, and the
// process goes on as before: a later fault still traps and gets its own report.
TEST(CrashReport, AReportAskedForLeavesTheProcessRunning)
{
    const tChildResult result = runInChild([] {
        cCrashReport::install();
        cCrashReport::writeReportAndGoOn("crashReportKey");
        std::printf("going on\n");
        std::fflush(stdout);
        divideAFloatByZero();
    });
    EXPECT_TRUE(result.exitedWith(1)) << "status " << result.status;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_GT(lines.size(), 4u) << result.out;
    EXPECT_EQ(lines[0], "Kovrane crash report start");
    EXPECT_EQ(lines[1], "crashReportKey");
    size_t end = 2;
    bool reachesTest = false;
    for (; end < lines.size() && lines[end] != "Kovrane crash report end"; ++end)
        reachesTest = reachesTest || isTestLine(lines[end]);
    EXPECT_TRUE(reachesTest) << result.out;
    ASSERT_LT(end + 3, lines.size()) << result.out;
    EXPECT_EQ(lines[end + 1], "going on");
    EXPECT_EQ(lines[end + 2], "Kovrane crash report start");
    EXPECT_EQ(lines[end + 4], "EXCEPTION_FLT_DIVIDE_BY_ZERO");
}

TEST(CrashReport, AFaultWhileTheHeapIsLockedEndsTheProcessAfterTheReportsFirstLines)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap takes the place of the C library's";
#endif
    const tChildResult result = runInChild([] {
        cCrashReport::install();
        faultWhileTheHeapIsLocked();
    });
    // Not the test's own time limit, which kills the child with a signal.
    EXPECT_TRUE(result.exitedWith(1)) << "status " << result.status;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_GE(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[0], "Kovrane crash report start");
    EXPECT_EQ(lines[1], "Unhandled exception: ");
    EXPECT_EQ(lines[2], "EXCEPTION_ACCESS_VIOLATION");
}

TEST(CrashReport, FramesNameTheFunctionAndModuleAlsoInLibraries)
{
    const tChildResult result = runInChild([] {
        cCrashReport::install();
        // The C library's qsort (or the sanitizer's, which stands in for it) calls back into the
        // test, which crashes there.
        int values[2] = {2, 1};
        std::qsort(values, 2, sizeof(int), [](const void*, const void*) -> int {
            writeToABadAddress();
            return 0;
        });
    });
    EXPECT_TRUE(result.exitedWith(1));
    const std::vector<std::string> lines = linesOf(result.out);
    const auto has = [&](const char* function, const char* module) {
        for (const std::string& line : lines)
            if (line.find(function) != std::string::npos && line.find(module) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("writeToABadAddress()", "kernel_tests+0x")) << result.out;
    EXPECT_TRUE(has("qsort", ".so")) << result.out;
}

TEST(CrashReport, StopSignalsCloseTheWindowInsteadOfReporting)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const tChildResult result = runInChild([signal] {
            cCrashReport::install();
            raise(signal);
            platform::tWindowMessage message;
            std::printf("%s;", platform::pollMessage(message) && message.kind == platform::MESSAGE_QUIT ? "quit" : "?");
            std::printf("%s;", platform::pollMessage(message) ? "more" : "once");
            std::fflush(stdout);
            // A program that does not stop is ended by the second one.
            raise(signal);
        });
        EXPECT_EQ(result.out, "quit;once;");
        EXPECT_TRUE(result.killedBy(signal)) << result.status;
    }
}

TEST(CrashReport, FloatDivisionByZeroGivesInfinityWithoutTheReport)
{
    const tChildResult result = runInChild([] {
        volatile float numerator = 1.0f;
        volatile float denominator = 0.0f;
        std::printf("%d", std::isinf(numerator / denominator) ? 1 : 0);
    });
    EXPECT_TRUE(result.exitedWith(0));
    EXPECT_EQ(result.out, "1");
}
