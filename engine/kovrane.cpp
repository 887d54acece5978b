// The program's entry point: hands the command line to the start-up.
#include "engine/implementation/kernel/cMain.h"
#include "engine/kernel/startup.h"

#include <cstdio>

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
    std::printf("Tool %d is not part of this build.\n", decision.number);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string commandLine = joinCommandLine(argc, argv);
    return startupMain(commandLine.c_str(), launch);
}
