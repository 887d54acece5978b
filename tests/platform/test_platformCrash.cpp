/*
 * Checks which handler a fault, a raised signal or a floating-point trap ends up in. Cases that
 * end their process run in a child: prepareCrashHandling comes first, then the handlers, then the
 * unmasking of the traps where a test needs it, and the fault or signal last. The handlers print
 * what they were given and leave with different exit codes, 3 for faults and 4 for signals, so the
 * parent can tell from output and status which one ran. Two tests change the floating-point state
 * of the test process itself and expect it masked before and after.
 */
#include "platform/crash/platformCrash.h"

#include "support/childProcess.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

void printFault(uint32_t code, uintptr_t)
{
    std::printf("fault 0x%08X", code);
    // _exit does not flush stdio, so without this the text would be lost with the process.
    std::fflush(stdout);
    _exit(3);
}

void printSignal(int signal)
{
    std::printf("signal %d", signal);
    std::fflush(stdout);
    _exit(4);
}

__attribute__((noinline)) float divide(float numerator, float denominator)
{
    // The volatile copies keep the compiler from working out the quotient itself or dropping it
    // where a caller ignores it; the division has to run, or nothing can trap.
    volatile float n = numerator;
    volatile float d = denominator;
    volatile float quotient = n / d;
    return quotient;
}

// The division by zero is the point: the undefined-behaviour check must not stop it first.
__attribute__((noinline, no_sanitize("undefined"))) int divideIntegers(int numerator, int denominator)
{
    volatile int n = numerator;
    volatile int d = denominator;
    volatile int quotient = n / d;
    return quotient;
}

} // namespace

TEST(PlatformCrash, FaultsReachTheFaultHandlerWithTheirCode)
{
    // 0/0 is an invalid operation, not a division by zero, and 3e38 / 1e-3 is 3e41, above the
    // largest float of about 3.4e38. The lambdas capture nothing, so they convert to plain
    // function pointers.
    const struct {
        const char* name;
        void (*fault)();
        uint32_t code;
    } cases[] = {
        {"bad access",
         [] {
             // Volatile hides the constant address from the compiler, which then has to emit the
             // store.
             volatile uintptr_t where = 16;
             *reinterpret_cast<volatile int*>(where) = 1;
         },
         platform::EXCEPTION_ACCESS_VIOLATION},
        {"integer division by zero", [] { divideIntegers(1, 0); }, platform::EXCEPTION_INT_DIVIDE_BY_ZERO},
        {"float division by zero", [] { divide(1.0f, 0.0f); }, platform::EXCEPTION_FLT_DIVIDE_BY_ZERO},
        {"invalid operation", [] { divide(0.0f, 0.0f); }, platform::EXCEPTION_FLT_INVALID_OPERATION},
        {"overflow", [] { divide(3e38f, 1e-3f); }, platform::EXCEPTION_FLT_OVERFLOW},
        {"trap instruction", [] { __builtin_trap(); }, platform::EXCEPTION_ILLEGAL_INSTRUCTION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tChildResult result = runInChild([&] {
            ASSERT_EQ(platform::prepareCrashHandling(), 0);
            platform::setFaultHandler(printFault);
            // A bad access arrives as SIGSEGV as well. With both handlers set, exit code 3 shows
            // that a real fault goes to the fault handler and not to this one.
            platform::setSignalHandler(platform::CRASH_SIGSEGV, printSignal);
            platform::enableFloatingPointExceptions();
            c.fault();
        });
        char expected[32];
        std::snprintf(expected, sizeof(expected), "fault 0x%08X", c.code);
        EXPECT_EQ(result.out, expected);
        EXPECT_TRUE(result.exitedWith(3));
    }
}

TEST(PlatformCrash, SentSignalsReachTheirOwnHandler)
{
    const tChildResult result = runInChild([] {
        ASSERT_EQ(platform::prepareCrashHandling(), 0);
        platform::setFaultHandler(printFault);
        platform::setSignalHandler(platform::CRASH_SIGSEGV, printSignal);
        // No instruction faults here, so the same signal must now reach printSignal and end with
        // 4.
        raise(SIGSEGV);
    });
    EXPECT_EQ(result.out, "signal " + std::to_string(SIGSEGV));
    EXPECT_TRUE(result.exitedWith(4));
}

TEST(PlatformCrash, AHandlerThatReturnsLeavesTheDefaultAction)
{
    const tChildResult result = runInChild([] {
        ASSERT_EQ(platform::prepareCrashHandling(), 0);
        platform::setSignalHandler(platform::CRASH_SIGTERM, [](int) {});
        raise(SIGTERM);
    });
    EXPECT_TRUE(result.killedBy(SIGTERM)) << result.status;
}

TEST(PlatformCrash, FloatingPointExceptionsAreUnmaskedExceptInexact)
{
    ASSERT_EQ(fegetexcept(), 0) << "masked by default";
    platform::enableFloatingPointExceptions();
    // The state is read into locals and masked again before the checks, so that a failing check
    // does not leave the traps on for later tests.
    const int enabled = fegetexcept();
#if defined(__x86_64__) || defined(__i386__)
    // fegetexcept does not report the denormal exception, so its mask bit is read directly; a
    // clear bit means unmasked.
    const bool denormalUnmasked = (_mm_getcsr() & 0x100u) == 0;
#endif
    platform::maskFloatingPointExceptions();

    EXPECT_EQ(enabled, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
    EXPECT_EQ(fegetexcept(), 0);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(denormalUnmasked);
    EXPECT_NE(_mm_getcsr() & 0x100u, 0u);
#endif
}

TEST(PlatformCrash, AStopSignalRunsItsHandlerAndTheProgramGoesOnUntilTheSecond)
{
    const tChildResult result = runInChild([] {
        ASSERT_EQ(platform::prepareCrashHandling(), 0);
        platform::setStopSignalHandler(platform::CRASH_SIGTERM, [](int signal) { std::printf("stop %d;", signal); });
        raise(SIGTERM);
        std::printf("going on;");
        // The second SIGTERM kills the process without flushing stdio, so both texts must be out
        // by now.
        std::fflush(stdout);
        raise(SIGTERM);
        std::printf("not reached");
    });
    EXPECT_EQ(result.out, "stop " + std::to_string(SIGTERM) + ";going on;");
    EXPECT_TRUE(result.killedBy(SIGTERM)) << result.status;
}

// Library code runs inside a masked scope: nothing traps there, and the engine's code traps
// again once the scope ends. Threads started inside the scope keep the masked state.
TEST(PlatformCrash, AMaskedScopeKeepsTheExceptionsOutOfLibraryCodeAndItsThreads)
{
    const tChildResult result = runInChild([] {
        ASSERT_EQ(platform::prepareCrashHandling(), 0);
        platform::setFaultHandler(printFault);
        platform::enableFloatingPointExceptions();
        {
            const platform::cMaskedFloatScope masked;
            std::printf("inside %s;", std::isinf(divide(1.0f, 0.0f)) ? "inf" : "?");
            // An underflow and an inexact result raised inside must not trap after the scope.
            divide(1e-30f, 1e30f);
            {
                // The traps are already masked here, and the end of this inner scope must leave
                // them so: otherwise the thread started below would inherit them unmasked and trap
                // on 0/0 instead of printing nan.
                const platform::cMaskedFloatScope nested;
                divide(0.0f, 0.0f);
            }
            std::printf("nested;");
            std::thread library([] { std::printf("thread %s;", std::isnan(divide(0.0f, 0.0f)) ? "nan" : "?"); });
            library.join();
        }
        std::printf("after;");
        std::fflush(stdout);
        divide(1.0f, 0.0f);
        std::printf("not reached");
    });
    char expected[96];
    std::snprintf(expected, sizeof(expected), "inside inf;nested;thread nan;after;fault 0x%08X",
                  platform::EXCEPTION_FLT_DIVIDE_BY_ZERO);
    EXPECT_EQ(result.out, expected);
    EXPECT_TRUE(result.exitedWith(3));
}

TEST(PlatformCrash, AMaskedScopeChangesNothingWhereNothingIsUnmasked)
{
    // A status flag raised inside stays: nothing is restored, so nothing is cleared either.
    feclearexcept(FE_ALL_EXCEPT);
    {
        const platform::cMaskedFloatScope masked;
        divide(1.0f, 0.0f);
    }
    EXPECT_EQ(fegetexcept(), 0);
    EXPECT_NE(fetestexcept(FE_DIVBYZERO), 0);
    feclearexcept(FE_ALL_EXCEPT);
}
