#include "engine/kernel/startup.h"

#include "engine/kernel/cCrashReport.h"

#include "engine/kernel/startupTrailer.h"
#include "platform/system/platformSystem.h"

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
};

constexpr tStartupCommand row(const char* literal, tStartupTarget target, int number, size_t uncompared = 0)
{
    return {literal, std::string_view(literal).size() - uncompared, target, number};
}

// Compared in this order; a command may go on after the literal (a line break from `init`).
constexpr tStartupCommand startupCommands[] = {
    row("initBrastel3()", STARTUP_GAME, 6),
    row("initCindervale", STARTUP_GAME, 7),
    row("initBrastel()", STARTUP_GAME, 4),
    row("initBrastel2();", STARTUP_GAME, 5),
    // Compared without its last letter: any command that begins "initOstran" selects it.
    row("initOstrane", STARTUP_GAME, 0, 1),
    row("initVosk", STARTUP_GAME, 1),
    row("initSolwind2", STARTUP_GAME, 3),
    row("initQuorrin", STARTUP_GAME, 2),
    row("minimalApplication", STARTUP_GAME, 8),
    row("soundTest", STARTUP_GAME, 9),
    row("loadingTest();", STARTUP_GAME, 10),
    // The menu demo: the menu system on sample content of our own.
    row("menuDemo", STARTUP_GAME, 11),
    row("initModelViewer", STARTUP_TOOL, 1),
    row("initEditor", STARTUP_TOOL, 0),
    row("kvo2kvb", STARTUP_TOOL, 2),
    row("ini2dat", STARTUP_TOOL, 3),
    row("editor", STARTUP_TOOL, 0),
    row("initGeomOpt", STARTUP_TOOL, 4),
};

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

void runStartupCommand(const char* command, const char* commandLine, tStartupLauncher launcher)
{
    const tStartupDecision decision = matchStartupCommand(command);
    if (decision.target == STARTUP_NONE)
        return;
    // The launcher keeps the command line for the program's whole life.
    const std::string commandLineCopy(commandLine);
    launcher(decision, commandLineCopy.c_str());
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
    if (trailer.hasCommand) {
        runStartupCommand(trailer.command.c_str(), commandLine, launcher);
        return true;
    }

    std::string command;
    if (readWholeFile(initFilePath(executablePath).c_str(), command)) {
        runStartupCommand(command.c_str(), commandLine, launcher);
        return true;
    }
    std::printf("No init found!\n");
    return false;
}

int startupMain(const char* commandLine, tStartupLauncher launcher)
{
    // With "-report" anywhere on the command line the crash report installs its handlers
    // before anything else runs.
    cCrashReport* crashReport = std::strstr(commandLine, "-report") ? new cCrashReport : nullptr;

    const std::string executablePath = platform::getExecutablePath();
    const bool started = readStartupTrailer(commandLine, executablePath.c_str(), launcher);

    delete crashReport;
    std::fflush(stdout);
    return started ? 0 : EXIT_STARTUP_FAILED;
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
