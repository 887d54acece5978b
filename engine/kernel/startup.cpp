#include "engine/kernel/startup.h"

#include "engine/kernel/cCrashReport.h"

#include "engine/kernel/startupTrailer.h"
#include "platform/crash/platformCrash.h"
#include "platform/system/platformSystem.h"
#include "platform/window/platformWindow.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The logger does not exist yet while the start-up runs: its messages go to standard output.

char optionsFilePath[OPTIONS_FILE_PATH_SIZE] = "ini/options.ini";

namespace {

struct tStartupCommand {
    const char* literal;
    size_t compared;   // characters that must agree
    tStartupTarget target;
    int number;
    const char* what;  // for the usage text
};

constexpr tStartupCommand row(const char* literal, tStartupTarget target, int number, const char* what,
                              size_t uncompared = 0)
{
    return {literal, std::string_view(literal).size() - uncompared, target, number, what};
}

// Compared in this order; a command may go on after the literal (a line break from `init`).
constexpr tStartupCommand startupCommands[] = {
    row("initBrastel3()", STARTUP_GAME, 6, "the third castle game"),
    row("initCindervale", STARTUP_GAME, 7, "the racing game"),
    row("initBrastel()", STARTUP_GAME, 4, "the first castle game"),
    row("initBrastel2();", STARTUP_GAME, 5, "the second castle game"),
    // Compared without its last letter: any command that begins "initOstran" selects it.
    row("initOstrane", STARTUP_GAME, 0, "the Ostrane module", 1),
    row("initVosk", STARTUP_GAME, 1, "the Vosk module"),
    row("initSolwind2", STARTUP_GAME, 3, "the Solwind2 module"),
    row("initQuorrin", STARTUP_GAME, 2, "the empty game"),
    row("minimalApplication", STARTUP_GAME, 8, "the minimal game"),
    row("soundTest", STARTUP_GAME, 9, "the engine without a game"),
    row("loadingTest();", STARTUP_GAME, 10, "the loading test"),
    // The menu demo: the menu system on sample content of our own.
    row("menuDemo", STARTUP_GAME, 11, "the menu demo"),
    row("initModelViewer", STARTUP_TOOL, 1, "the model viewer"),
    row("initEditor", STARTUP_TOOL, 0, "the level editor"),
    row("kvo2kvb", STARTUP_TOOL, 2, "the kvo-to-kvb converter"),
    row("ini2dat", STARTUP_TOOL, 3, "the INI-to-data converter"),
    row("editor", STARTUP_TOOL, 0, "the level editor"),
    row("initGeomOpt", STARTUP_TOOL, 4, "the geometry optimiser"),
};

#ifndef KV_VERSION
#define KV_VERSION "unknown"
#endif

constexpr int EXIT_STARTUP_FAILED = 1;

// The whole file as text; false when it does not open or read. Read to its end rather than to a
// size asked in advance: a folder named `init` opens but answers no sensible size.
bool readWholeFile(const char* path, std::string& text)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    text.clear();
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The file `init` in the executable's folder; a path without a folder gives "/init".
std::string initFilePath(const char* executablePath)
{
    const std::string_view path(executablePath);
    const size_t slash = path.find_last_of("\\/");
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    return std::string(folder) + "/init";
}

// The command as read, with what is not printable escaped, cut after 80 characters.
std::string printableCommand(const std::string& command)
{
    constexpr size_t MAX_SHOWN = 80;
    std::string shown;
    for (size_t i = 0; i < command.size() && i < MAX_SHOWN; ++i) {
        const auto c = static_cast<unsigned char>(command[i]);
        char escaped[8];
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            shown += escaped;
        } else {
            if (c == '"' || c == '\\')
                shown += '\\';
            shown += static_cast<char>(c);
        }
    }
    if (command.size() > MAX_SHOWN)
        shown += "...";
    return shown;
}

void printKnownCommands()
{
    for (const tStartupCommand& entry : startupCommands)
        std::printf("  %-20s %s\n", entry.literal, entry.what);
}

void reportUnknownCommand(const std::string& command, const std::string& source)
{
    std::printf("Unknown start-up command \"%s\" (read from %s). The start-up commands are:\n",
                printableCommand(command).c_str(), source.c_str());
    printKnownCommands();
}

void printUsage()
{
    std::printf("Kovrane %s\n"
                "Usage: kovrane [-report] [-logdaemon] [options=<file>] [-lockstep[=<n>]] [-seed=<n>] [--help]\n"
                "               [--version]\n"
                "\n"
                "What the program starts is its start-up command, read from the trailer appended to the\n"
                "program file (see append-trailer), or else from the file \"init\" beside the program.\n"
                "The start-up commands are:\n",
                KV_VERSION);
    printKnownCommands();
    std::printf("\n"
                "  -report          on a crash, print a report with the call stack and exit with 1\n"
                "  -logdaemon       send the log to the log daemon on 127.0.0.1:12568\n"
                "  options=<file>   read the options from ini/<file> (without it: ini/options.ini)\n"
                "  -lockstep[=<n>]  for tests: the clock advances 1/n s a frame (n 50 without a value), and\n"
                "                   frames run only as standard input grants them, a count of frames a line;\n"
                "                   \"Lockstep frame <total> shown.\" follows each grant's last frame\n"
                "  -seed=<n>        the random numbers start from n (under -lockstep alone from 1, else\n"
                "                   from the time)\n"
                "  --help           print this text\n"
                "  --version        print the version\n");
}

// Whether the command line holds the word, as a whole argument.
bool hasWord(const char* commandLine, std::string_view word)
{
    const std::string_view line(commandLine);
    for (size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
        const bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1]));
        const size_t end = at + word.size();
        const bool endsWord = end == line.size() || std::isspace(static_cast<unsigned char>(line[end]));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace

tStartupDecision matchStartupCommand(const char* command)
{
    for (const tStartupCommand& entry : startupCommands)
        if (std::strncmp(command, entry.literal, entry.compared) == 0)
            return {entry.target, entry.number};
    return {STARTUP_NONE, 0};
}

void readOptionsSwitch(const char* commandLine)
{
    static constexpr char SWITCH[] = "options=";
    static constexpr char DEFAULT_PATH[] = "ini/options.ini";
    std::snprintf(optionsFilePath, sizeof(optionsFilePath), "%s", DEFAULT_PATH);
    const char* found = std::strstr(commandLine, SWITCH);
    if (!found)
        return;
    const char* name = found + sizeof(SWITCH) - 1;
    const size_t length = std::strcspn(name, " \t\n\v\f\r");
    if (length == 0)
        return;
    // "ini/" and the name must fit with their NUL; a longer name is refused, not cut.
    if (length + 4 >= sizeof(optionsFilePath)) {
        std::printf("Options file name too long, using %s\n", DEFAULT_PATH);
        return;
    }
    std::snprintf(optionsFilePath, sizeof(optionsFilePath), "ini/%.*s", static_cast<int>(length), name);
}

bool runStartupCommand(const char* command, const char* commandLine, tStartupLauncher launcher)
{
    const tStartupDecision decision = matchStartupCommand(command);
    if (decision.target == STARTUP_NONE)
        return false;
    // The launcher keeps the command line for the program's whole life.
    const std::string commandLineCopy(commandLine);
    launcher(decision, commandLineCopy.c_str());
    return true;
}

bool readStartupTrailer(const char* commandLine, const char* executablePath, tStartupLauncher launcher)
{
    readOptionsSwitch(commandLine);

    const tStartupTrailer trailer = readStartupTrailerFile(executablePath);
    if (trailer.status == STARTUP_TRAILER_BAD_NAME) {
        std::printf("Error reading file name\n");
        std::fflush(stdout);
        std::exit(EXIT_STARTUP_FAILED);
    }
    if (trailer.status == STARTUP_TRAILER_DAMAGED)
        std::printf("Damaged start-up trailer in %s ignored: %s\n", executablePath, trailer.damage);
    // An unknown command used to start nothing without a word, and the program ended as if it
    // had run: say what was read where, and fail.
    if (trailer.hasCommand) {
        if (runStartupCommand(trailer.command.c_str(), commandLine, launcher))
            return true;
        reportUnknownCommand(trailer.command, std::string("the trailer of ") + executablePath);
        return false;
    }

    std::string command;
    const std::string initPath = initFilePath(executablePath);
    if (readWholeFile(initPath.c_str(), command)) {
        // The text ends at a zero byte, as it did for the C string it was read into.
        command.resize(std::strlen(command.c_str()));
        if (runStartupCommand(command.c_str(), commandLine, launcher))
            return true;
        reportUnknownCommand(command, initPath);
        return false;
    }
    std::printf("No init found!\n");
    return false;
}

namespace {
int gProgramExitCode = 0;
bool gProgramRestartRequested = false;
std::string gProgramRestartSwitch;
} // namespace

bool requestProgramRestart(const char* switchToSet)
{
    if (!platform::canRunProgramAgain())
        return false;
    gProgramRestartRequested = true;
    gProgramRestartSwitch = switchToSet ? switchToSet : "";
    return true;
}

std::vector<std::string> programRestartArguments(int argc, const char* const* argv)
{
    const std::string& set = gProgramRestartSwitch;
    const size_t equals = set.find('=');
    // The run's own value of the switch ("-name=..."), or the switch itself when it has none.
    auto replaced = [&](std::string_view argument) {
        return equals == std::string::npos ? argument == set : argument.substr(0, equals + 1) == set.substr(0, equals + 1);
    };
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || set.empty() || !replaced(argv[i]))
            arguments.emplace_back(argv[i]);
    if (!set.empty())
        arguments.push_back(set);
    return arguments;
}

bool isProgramRestartRequested()
{
    return gProgramRestartRequested;
}

void setProgramExitCode(int code)
{
    gProgramExitCode = code;
}

int getProgramExitCode()
{
    return gProgramExitCode;
}

int startupMain(const char* commandLine, tStartupLauncher launcher)
{
    if (hasWord(commandLine, "--help")) {
        printUsage();
        std::fflush(stdout);
        return 0;
    }
    if (hasWord(commandLine, "--version")) {
        std::printf("Kovrane %s\n", KV_VERSION);
        std::fflush(stdout);
        return 0;
    }

    // A stop (Ctrl-C, SIGTERM) from here on closes the window once it is open and ends the
    // program with 0, also while the window is not there yet.
    platform::postQuitOnStopSignals();
    // With "-report" anywhere on the command line the crash report installs its handlers
    // before anything else runs.
    cCrashReport* crashReport = std::strstr(commandLine, "-report") ? new cCrashReport : nullptr;

    const std::string executablePath = platform::getExecutablePath();
    const bool started = readStartupTrailer(commandLine, executablePath.c_str(), launcher);

    // What runs from here on (the libraries' exit handlers) is not the engine's own code.
    if (crashReport)
        platform::maskFloatingPointExceptions();
    delete crashReport;
    std::fflush(stdout);
    return started ? gProgramExitCode : EXIT_STARTUP_FAILED;
}

std::string joinCommandLine(int argc, const char* const* argv)
{
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            commandLine += ' ';
        const bool quoted = std::strpbrk(argv[i], " \t") != nullptr;
        if (quoted)
            commandLine += '"';
        commandLine += argv[i];
        if (quoted)
            commandLine += '"';
    }
    return commandLine;
}
