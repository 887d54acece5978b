#pragma once

#include <atomic>
#include <cstdint>

// Taking over abnormal ends of the process: signals, faulting instructions and the
// floating-point exceptions. The report itself is the engine's; this layer only routes.
namespace platform {

// The system exception codes a faulting instruction is reported with.
enum tExceptionCode : uint32_t {
    EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u,
    EXCEPTION_BREAKPOINT = 0x80000003u,
    EXCEPTION_SINGLE_STEP = 0x80000004u,
    EXCEPTION_ACCESS_VIOLATION = 0xC0000005u,
    EXCEPTION_IN_PAGE_ERROR = 0xC0000006u,
    EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du,
    EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025u,
    EXCEPTION_INVALID_DISPOSITION = 0xC0000026u,
    EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu,
    EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du,
    EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu,
    EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu,
    EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u,
    EXCEPTION_FLT_OVERFLOW = 0xC0000091u,
    EXCEPTION_FLT_STACK_CHECK = 0xC0000092u,
    EXCEPTION_FLT_UNDERFLOW = 0xC0000093u,
    EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u,
    EXCEPTION_INT_OVERFLOW = 0xC0000095u,
    EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u,
    EXCEPTION_STACK_OVERFLOW = 0xC00000FDu,
};

// The signals a handler can be set for, named as the C runtime names them.
enum tCrashSignal { CRASH_SIGABRT, CRASH_SIGINT, CRASH_SIGTERM, CRASH_SIGFPE, CRASH_SIGILL, CRASH_SIGSEGV };

// Receives the signal's number.
using tSignalHandler = void (*)(int signal);
// Receives the code of the fault and the address of the faulting instruction.
using tFaultHandler = void (*)(uint32_t code, uintptr_t address);

// Gives the calling thread the alternate stack the handlers run on (a stack overflow leaves no
// room on the thread's own), and checks that the process's symbols can be read.
// Answers 0, or an error number.
int prepareCrashHandling();

// Faults of an instruction (bad access, illegal instruction, arithmetic trap, bus error,
// breakpoint) go to this handler from now on, whatever signal they arrive as.
void setFaultHandler(tFaultHandler handler);

// The signal, when sent (raise, kill, abort, the terminal), goes to this handler from now on.
// Faults go to the fault handler when one is set.
//
// Every handler runs once on the alternate stack; the system's default action is back in place
// while it runs, and takes over if the handler returns.
void setSignalHandler(tCrashSignal signal, tSignalHandler handler);

// The signal asks the program to stop (the terminal's Ctrl-C, a service manager's SIGTERM): the
// handler runs and the program goes on, expected to end soon. A second one meets the system's
// default action, so a program that does not stop can still be interrupted.
void setStopSignalHandler(tCrashSignal signal, tSignalHandler handler);

// SIGINT and SIGTERM go to the handler as stop signals from now on, each unless the program was
// started with it ignored (a background job, nohup), a handler already takes it, or a stop signal
// has already arrived (its default action then stays, so that the next one ends the program).
// The program calls it first thing, so that no stop before its window opens ends it unasked.
void catchStopSignals(tSignalHandler handler);

// Ends the process with exit code 1 if it still runs `seconds` from now, writing one line that
// says so on standard output. For a crash report: when it cannot finish, the process must not
// hang instead of ending.
void limitReportTime(unsigned seconds);

// Clears the pending floating-point status and unmasks the exceptions invalid operation,
// denormal operand, division by zero, overflow and underflow; inexact result keeps its setting.
void enableFloatingPointExceptions();
// Masks them all again.
void maskFloatingPointExceptions();

// Set for good by the first enableFloatingPointExceptions.
extern std::atomic<bool> gFloatExceptionsWereEnabled;

// Masks the floating-point exceptions for its lifetime where they are unmasked, and restores
// them afterwards (with the status cleared, so that nothing raised inside traps later). The
// graphics, sound and window libraries are not written to run with them unmasked: the layer
// holds one of these around every call into them, and the threads those libraries start inside
// such a call inherit the masked state. The exceptions are unmasked only by
// enableFloatingPointExceptions, which changes the SSE unit and the x87 unit together: until
// it was first called nothing is unmasked and the scope costs nothing, and after that the SSE
// register tells for both units.
class cMaskedFloatScope {
public:
    cMaskedFloatScope()
    {
        if (!gFloatExceptionsWereEnabled.load(std::memory_order_relaxed))
            return;
#if defined(__x86_64__) || defined(__i386__)
        if ((__builtin_ia32_stmxcsr() & SSE_MASKS) == SSE_MASKS)
            return;
#endif
        mask();
    }
    ~cMaskedFloatScope()
    {
        if (restore)
            unmaskAgain();
    }
    cMaskedFloatScope(const cMaskedFloatScope&) = delete;
    cMaskedFloatScope& operator=(const cMaskedFloatScope&) = delete;

private:
    // The exception mask bits of the SSE control register.
    static constexpr uint32_t SSE_MASKS = 0x1F80u;

    void mask();
    void unmaskAgain();

    bool restore = false;
    uint32_t savedControl = 0;   // the SSE control register, or the enabled exceptions elsewhere
    uint16_t savedX87 = 0;       // the x87 control word
};

} // namespace platform
