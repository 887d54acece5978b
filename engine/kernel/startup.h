#pragma once

#include <string>
#include <vector>

// Start-up: one executable holds every game and tool; the start-up command, read from the
// trailer appended to the program's own file or from the file `init` beside it, picks what runs.

// Path of the options file: "ini/%s" of the switch "options=%s", else "ini/options.ini".
static constexpr int OPTIONS_FILE_PATH_SIZE = 128;
extern char optionsFilePath[OPTIONS_FILE_PATH_SIZE];

// What a start-up command selects: a game module for the launcher `cMain` (game number 0..11)
// or a tool application for `cToolMain` (tool number 0..4).
enum tStartupTarget { STARTUP_NONE, STARTUP_GAME, STARTUP_TOOL };

struct tStartupDecision {
    tStartupTarget target;
    int number;
};

// Carries out a decision: builds `cMain` (game) or `cToolMain` (tool) with the number, calls its
// `setCommandLine` with the command line and then its `run`.
using tStartupLauncher = void (*)(const tStartupDecision& decision, const char* commandLine);

// The command table: the first row whose literal begins the command decides.
tStartupDecision matchStartupCommand(const char* command);

// Sets `optionsFilePath` from the switch "options=" anywhere on the command line.
void readOptionsSwitch(const char* commandLine);

// Matches the command and, when a row matches, hands the launcher the decision and a copy of the
// command line. An unmatched command starts nothing: answers false.
bool runStartupCommand(const char* command, const char* commandLine, tStartupLauncher launcher);

// Reads the options switch, then the start-up command from the trailer of the executable file
// or else from the file `init` in its folder, and runs it. Answers false when nothing started:
// prints "No init found!" when neither gives a command, and for a command that matches no row
// which command was read, from where, and the commands there are. A trailer entry name longer
// than 63 characters ends the process with "Error reading file name" and exit code 1.
bool readStartupTrailer(const char* commandLine, const char* executablePath, tStartupLauncher launcher);

// What the program answers once its main loop has ended: 0 unless the game ended it over a
// failure it reported (content it cannot run without), which asks for another code here.
void setProgramExitCode(int code);
int getProgramExitCode();

// A game asks for the program to run again once it has ended (the racing game, for changed video
// settings or in low graphics): it ends its main loop as a closed window does, everything is torn
// down and saved, and then the program's entry point runs the same program again in the same
// process, with the same arguments and working folder. A switch given ("-name=value") is set for
// that run: it takes the place of the run's own arguments that begin with its "-name=" and comes
// last. False, and nothing asked, when the program's file cannot be run again.
bool requestProgramRestart(const char* switchToSet = nullptr);
bool isProgramRestartRequested();
// The arguments the program runs again with: the run's own (the program's name first) with the
// asked switch set.
std::vector<std::string> programRestartArguments(int argc, const char* const* argv);

// The program's start-up: "-report" installs the crash report first; then the start-up command
// of this executable runs. Answers the process exit code: the program's exit code above, or 1
// when nothing started. A
// command line with the word "--help" or "--version" only prints the usage or the version and
// answers 0.
int startupMain(const char* commandLine, tStartupLauncher launcher);

// The process command line as one text, the program path first; arguments holding blanks are
// quoted.
std::string joinCommandLine(int argc, const char* const* argv);
