#include "engine/kernel/lockstep.h"

#include "platform/time/platformTime.h"
#include "platform/window/platformWindow.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

// The logger may not exist yet when the switches are read: their messages go to standard output.

namespace {

tLockstepSwitches gLockstepSwitches;
uint32_t gLockstepFrame = 0;
uint32_t gLockstepFramesLeft = 0;
uint32_t gLockstepReportedFrame = 0;
std::FILE* gLockstepGrants = nullptr;
std::FILE* gLockstepReports = nullptr;
// A grant's line as far as it has come: a signal may break the read in the middle of one.
std::string gLockstepPendingLine;

std::FILE* lockstepGrantStream()
{
    return gLockstepGrants ? gLockstepGrants : stdin;
}

std::FILE* lockstepReportStream()
{
    return gLockstepReports ? gLockstepReports : stdout;
}

// Whole microseconds of the frames so far, from the count: no step's rounding adds up.
uint64_t lockstepClock()
{
    return static_cast<uint64_t>(gLockstepFrame) * 1000000u / gLockstepSwitches.framesPerSecond;
}

// A decimal number without sign, blanks or anything after it, at most `most`.
bool readLockstepCount(std::string_view text, uint32_t most, uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > most)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

template <class F> void forEachCommandWord(const char* commandLine, F visit)
{
    const std::string_view line(commandLine ? commandLine : "");
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        const size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        if (at > start)
            visit(line.substr(start, at - start));
    }
}

// Takes one line of the grants; false when none is whole yet (the read was broken or the stream
// ended: `state` says which).
bool readGrantLine(std::string& line, tFrameGrant& state)
{
    char buffer[64];
    for (;;) {
        errno = 0;
        if (!std::fgets(buffer, sizeof(buffer), lockstepGrantStream())) {
            if (std::ferror(lockstepGrantStream()) && errno == EINTR) {
                std::clearerr(lockstepGrantStream());
                state = FRAME_INTERRUPTED;
                return false;
            }
            // A last line without its line end still counts.
            state = FRAME_GRANTS_ENDED;
            if (gLockstepPendingLine.empty())
                return false;
            line.swap(gLockstepPendingLine);
            gLockstepPendingLine.clear();
            return true;
        }
        gLockstepPendingLine += buffer;
        if (!gLockstepPendingLine.empty() && gLockstepPendingLine.back() == '\n') {
            line.swap(gLockstepPendingLine);
            gLockstepPendingLine.clear();
            return true;
        }
    }
}

} // namespace

tLockstepSwitches readLockstepSwitches(const char* commandLine)
{
    static constexpr std::string_view LOCKSTEP = "-lockstep", SEED = "-seed=";
    tLockstepSwitches switches;
    forEachCommandWord(commandLine, [&](std::string_view word) {
        if (word == LOCKSTEP) {
            switches.framesPerSecond = LOCKSTEP_DEFAULT_FRAMES_PER_SECOND;
        } else if (word.substr(0, LOCKSTEP.size() + 1) == "-lockstep=") {
            const std::string_view value = word.substr(LOCKSTEP.size() + 1);
            if (!readLockstepCount(value, LOCKSTEP_MAX_FRAMES_PER_SECOND, switches.framesPerSecond) ||
                switches.framesPerSecond == 0) {
                std::printf("Lockstep: \"%.*s\" is no frame rate (1 to %u a second): %u frames a second.\n",
                            static_cast<int>(value.size()), value.data(), LOCKSTEP_MAX_FRAMES_PER_SECOND,
                            LOCKSTEP_DEFAULT_FRAMES_PER_SECOND);
                switches.framesPerSecond = LOCKSTEP_DEFAULT_FRAMES_PER_SECOND;
            }
        } else if (word.substr(0, SEED.size()) == SEED) {
            const std::string_view value = word.substr(SEED.size());
            switches.seeded = readLockstepCount(value, UINT32_MAX, switches.seed);
            if (!switches.seeded)
                std::printf("Lockstep: \"%.*s\" is no seed (0 to %u): the seed is left as it would be.\n",
                            static_cast<int>(value.size()), value.data(), UINT32_MAX);
        }
    });
    return switches;
}

void startLockstep(const char* commandLine)
{
    gLockstepSwitches = readLockstepSwitches(commandLine);
    gLockstepFrame = gLockstepFramesLeft = gLockstepReportedFrame = 0;
    gLockstepPendingLine.clear();
    if (!gLockstepSwitches.framesPerSecond)
        return;
    platform::setMicrosecondClock(lockstepClock);
    // A key the driver holds is held for frames it grants: the system's repeats of it, which
    // come at the machine's pace, would type it again.
    platform::ignoreKeyRepeats(true);
    std::printf("Lockstep: %u frames a second, seed %u; frames run as standard input grants them.\n",
                gLockstepSwitches.framesPerSecond, startupRandomSeed());
    std::fflush(stdout);
}

void stopLockstep()
{
    if (gLockstepSwitches.framesPerSecond) {
        platform::setMicrosecondClock(nullptr);
        platform::ignoreKeyRepeats(false);
    }
    gLockstepSwitches = tLockstepSwitches();
}

bool isLockstep()
{
    return gLockstepSwitches.framesPerSecond != 0;
}

uint32_t startupRandomSeed()
{
    if (gLockstepSwitches.seeded)
        return gLockstepSwitches.seed;
    if (gLockstepSwitches.framesPerSecond)
        return LOCKSTEP_DEFAULT_SEED;
    return static_cast<uint32_t>(std::time(nullptr));
}

void setLockstepStreams(std::FILE* grantStream, std::FILE* reportStream)
{
    gLockstepGrants = grantStream;
    gLockstepReports = reportStream;
}

tFrameGrant awaitFrameGrant()
{
    if (gLockstepFramesLeft == 0 && gLockstepReportedFrame != gLockstepFrame) {
        // What the last pass drew is on the display before its driver hears of it.
        platform::syncWithDisplay();
        std::fprintf(lockstepReportStream(), "Lockstep frame %u shown.\n", gLockstepFrame);
        std::fflush(lockstepReportStream());
        gLockstepReportedFrame = gLockstepFrame;
    }
    while (gLockstepFramesLeft == 0) {
        std::string line;
        tFrameGrant state = FRAME_GRANTED;
        const bool whole = readGrantLine(line, state);
        if (whole) {
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.pop_back();
            size_t first = 0;
            while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first])))
                ++first;
            // An empty line grants nothing, as "0" does.
            uint32_t count = 0;
            if (readLockstepCount(std::string_view(line).substr(first), UINT32_MAX, count)) {
                gLockstepFramesLeft = count;
            } else if (first < line.size()) {
                std::printf("Lockstep: \"%s\" is no count of frames.\n", line.c_str());
                std::fflush(stdout);
            }
        }
        if (gLockstepFramesLeft == 0 && state != FRAME_GRANTED)
            return state;
    }
    --gLockstepFramesLeft;
    return FRAME_GRANTED;
}

void beginLockstepFrame()
{
    platform::syncWithDisplay();
    ++gLockstepFrame;
}

uint32_t getLockstepFrame()
{
    return gLockstepFrame;
}
