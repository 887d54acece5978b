#include "platform/crash/platformCrash.h"

#include "platform/crash/platformStack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fenv.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform {

namespace {

// Symbolising a deep stack needs far more than the usual 64 KiB.
constexpr size_t ALTERNATE_STACK_SIZE = 8u << 20;

void* gAlternateStack = nullptr;
tFaultHandler gFaultHandler = nullptr;
tSignalHandler gSignalHandlers[CRASH_SIGSEGV + 1] = {};
bool gStopSignals[CRASH_SIGSEGV + 1] = {};
std::atomic<bool> gStopArrived{false};

int signalNumber(tCrashSignal signal)
{
    switch (signal) {
    case CRASH_SIGABRT: return SIGABRT;
    case CRASH_SIGINT: return SIGINT;
    case CRASH_SIGTERM: return SIGTERM;
    case CRASH_SIGFPE: return SIGFPE;
    case CRASH_SIGILL: return SIGILL;
    case CRASH_SIGSEGV: return SIGSEGV;
    }
    return 0;
}

int signalIndex(int number)
{
    for (int signal = CRASH_SIGABRT; signal <= CRASH_SIGSEGV; ++signal)
        if (signalNumber(static_cast<tCrashSignal>(signal)) == number)
            return signal;
    return -1;
}

bool isFaultSignal(int number)
{
    return number == SIGSEGV || number == SIGBUS || number == SIGILL || number == SIGFPE || number == SIGTRAP;
}

uint32_t faultCode(int number, int code)
{
    switch (number) {
    case SIGBUS:
        return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGTRAP:
        return code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        // The kernel reports a denormal operand as an underflow.
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
        }
    default:
        return EXCEPTION_ACCESS_VIOLATION;
    }
}

// The faulting instruction; si_addr names the data address for access faults.
uintptr_t faultAddress(const siginfo_t* info, const void* context)
{
    const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (machine)
        return static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    if (machine)
        return static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    if (machine)
        return static_cast<uintptr_t>(machine->uc_mcontext.pc);
#endif
    return reinterpret_cast<uintptr_t>(info->si_addr);
}

void onSignal(int number, siginfo_t* info, void* context)
{
    // A positive code means the kernel raised it for an instruction; sent signals carry 0 or less.
    const bool fault = isFaultSignal(number) && info && info->si_code > 0;
    const int index = signalIndex(number);
    if (fault && gFaultHandler) {
        gFaultHandler(faultCode(number, info->si_code), faultAddress(info, context));
    } else if (index >= 0 && gSignalHandlers[index]) {
        if (gStopSignals[index])
            gStopArrived.store(true);
        gSignalHandlers[index](number);
        if (gStopSignals[index])
            return;
    }
    // Only reached when a handler returns. The default action is back in place: a fault meets it
    // when the instruction runs again, a sent signal has to be raised again.
    if (!fault)
        raise(number);
}

void installSignal(int number)
{
    struct sigaction action = {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

char gTimeUpLine[96];
size_t gTimeUpLength = 0;

void onReportTimeUp(int)
{
    // Only what is safe inside a signal handler.
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, gTimeUpLine, gTimeUpLength);
    _exit(1);
}

} // namespace

void limitReportTime(unsigned seconds)
{
    std::snprintf(gTimeUpLine, sizeof(gTimeUpLine), "\nThe crash report did not finish within %u s: the process ends.\n",
                  seconds);
    gTimeUpLength = std::strlen(gTimeUpLine);
    struct sigaction action = {};
    action.sa_handler = onReportTimeUp;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(seconds);
}

int prepareCrashHandling()
{
    if (!gAlternateStack) {
        void* memory = mmap(nullptr, ALTERNATE_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return errno;
        gAlternateStack = memory;
    }
    stack_t stack = {};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = ALTERNATE_STACK_SIZE;
    if (sigaltstack(&stack, nullptr) != 0)
        return errno;
    cSymbolResolver symbols;
    return symbols.open();
}

void setFaultHandler(tFaultHandler handler)
{
    gFaultHandler = handler;
    for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP})
        installSignal(number);
}

void setSignalHandler(tCrashSignal signal, tSignalHandler handler)
{
    if (signal < CRASH_SIGABRT || signal > CRASH_SIGSEGV)
        return;
    gSignalHandlers[signal] = handler;
    gStopSignals[signal] = false;
    installSignal(signalNumber(signal));
}

void setStopSignalHandler(tCrashSignal signal, tSignalHandler handler)
{
    if (signal < CRASH_SIGABRT || signal > CRASH_SIGSEGV)
        return;
    gSignalHandlers[signal] = handler;
    gStopSignals[signal] = true;
    installSignal(signalNumber(signal));
}

void catchStopSignals(tSignalHandler handler)
{
    if (gStopArrived.load())
        return;
    for (tCrashSignal signal : {CRASH_SIGINT, CRASH_SIGTERM}) {
        struct sigaction current = {};
        if (sigaction(signalNumber(signal), nullptr, &current) != 0)
            continue;
        // sa_handler and sa_sigaction share their place: a handler of either kind is not SIG_DFL.
        if (current.sa_handler == SIG_DFL)
            setStopSignalHandler(signal, handler);
    }
}

std::atomic<bool> gFloatExceptionsWereEnabled{false};

void enableFloatingPointExceptions()
{
    gFloatExceptionsWereEnabled = true;
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
#if defined(__x86_64__) || defined(__i386__)
    // fenv has no name for the denormal-operand exception: unmask it in both units by hand.
    uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control &= static_cast<uint16_t>(~0x02u);
    __asm__ volatile("fldcw %0" : : "m"(control));
    _mm_setcsr(_mm_getcsr() & ~0x100u);
#endif
}

void maskFloatingPointExceptions()
{
    fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control |= 0x02u;
    __asm__ volatile("fldcw %0" : : "m"(control));
    _mm_setcsr(_mm_getcsr() | 0x100u);
#endif
}

#if defined(__x86_64__) || defined(__i386__)

namespace {
// The exception mask bits of the x87 control word, and the status bits of the SSE register.
constexpr uint32_t SSE_STATUS = 0x3Fu;
constexpr uint16_t X87_MASKS = 0x3Fu;
} // namespace

// Called with the SSE unit found unmasked: both units are masked, and put back on leaving.
void cMaskedFloatScope::mask()
{
    const uint32_t control = _mm_getcsr();
    uint16_t x87;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    restore = true;
    savedControl = control;
    savedX87 = x87;
    const uint16_t masked = static_cast<uint16_t>(x87 | X87_MASKS);
    __asm__ volatile("fldcw %0" : : "m"(masked));
    _mm_setcsr(control | SSE_MASKS);
}

void cMaskedFloatScope::unmaskAgain()
{
    // A pending x87 exception would trap at the next x87 instruction once unmasked.
    __asm__ volatile("fnclex");
    __asm__ volatile("fldcw %0" : : "m"(savedX87));
    _mm_setcsr(savedControl & ~SSE_STATUS);
}

#else

void cMaskedFloatScope::mask()
{
    const int enabled = fegetexcept();
    if (enabled == 0)
        return;
    restore = true;
    savedControl = static_cast<uint32_t>(enabled);
    fedisableexcept(FE_ALL_EXCEPT);
}

void cMaskedFloatScope::unmaskAgain()
{
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(static_cast<int>(savedControl));
}

#endif

} // namespace platform
