// The program's entry point: hands the command line to the start-up.
#include "engine/application/cToolMain.h"
#include "engine/implementation/kernel/cMain.h"
#include "engine/kernel/startup.h"
#include "platform/system/platformSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the launcher for a game, or the tool application for a tool, and runs it. The
// launcher's run holds the whole life of the program.
void launch(const tStartupDecision& decision, const char* commandLine)
{
    if (decision.target == STARTUP_GAME) {
        cMain* main = new cMain(decision.number);
        main->setCommandLine(commandLine);
        main->run();
        delete main;
        return;
    }
    cToolMain* tool = new cToolMain(decision.number);
    tool->setCommandLine(commandLine);
    tool->run();
    delete tool;
}

} // namespace

int main(int argc, char** argv)
{
    // Every writer checks what it wrote: a file grown past the size limit is one more failed write.
    platform::failWritesPastTheFileSizeLimit();
    const std::string commandLine = joinCommandLine(argc, argv);
    const int exitCode = startupMain(commandLine.c_str(), launch);
    if (!isProgramRestartRequested())
        return exitCode;
    // Only now, with this run's files written and its window closed: two runs at once would
    // write the same profile file.
    std::vector<std::string> arguments = programRestartArguments(argc, argv);
    std::vector<char*> list;
    for (std::string& argument : arguments)
        list.push_back(argument.data());
    list.push_back(nullptr);
    platform::runProgramAgain(list.data());
    std::fprintf(stderr, "The program could not start again: %s\n", std::strerror(errno));
    return 1;
}
