// The program's entry point: hands the command line to the start-up.
#include "engine/kernel/startup.h"

#include <cstdio>

namespace {

// Until the launchers are connected, the start-up only tells what it would start.
void printStartupDecision(const tStartupDecision& decision, const char*)
{
    std::printf("Start-up: %s %d\n", decision.target == STARTUP_GAME ? "game" : "tool", decision.number);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string commandLine = joinCommandLine(argc, argv);
    return startupMain(commandLine.c_str(), printStartupDecision);
}
