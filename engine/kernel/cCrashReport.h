#pragma once

#include <cstdint>

// With "-report" on the command line, the start-up makes one of these before anything else.
// It takes over every abnormal end of the process: faulting instructions, fatal signals,
// failed allocations and std::terminate (a pure virtual call ends there too), and unmasks the
// floating-point exceptions for the engine's own code. Each of them writes a report framed by
// "Kovrane crash report start" and "Kovrane crash report end", with a symbolised call stack
// (source line, function and module of every frame), to standard output, and ends the process
// with exit code 1. SIGINT and SIGTERM ask for a stop, not a crash: they close the window as
// they do without the report, and a second one ends the process at once. Nothing uninstalls
// the handlers; the object holds no state.
class cCrashReport {
public:
    cCrashReport() { install(); }
    ~cCrashReport() {}

    // What the constructor does; callable on its own. When the symbols of the process cannot
    // be read, writes "SymInitialize returned error : <number>" and installs nothing beyond the
    // stop handlers, which come first.
    static void install();
    // The same framed report with the call stack here, headed by `what`; the process goes on.
    // Installs nothing.
    static void writeReportAndGoOn(const char* what);

private:
    static void unhandledExceptionFilter(uint32_t code, uintptr_t address);
    static void newHandler();
    static void terminateHandler();
    static void sigsegvHandler(int signal);
    static void sigillHandler(int signal);
    static void sigfpeHandler(int signal);
    // Post the window system's quit message.
    static void sigtermHandler(int signal);
    static void sigintHandler(int signal);
    static void sigabrtHandler(int signal);
};
