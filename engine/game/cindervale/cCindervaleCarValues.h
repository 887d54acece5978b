#pragma once

#include "engine/base/cScriptConfigResource.h"

#include <string>
#include <vector>

class IScriptEnvironment;
class cConfigReader;

// The values a racing car's file gives (handling, engine and gearbox, the engine hum's tuning),
// each with the value a car takes where its file gives none or one it cannot drive with. The
// car's blocks get the defaults before the file is read into them, so that a key the file lacks
// keeps its default; afterwards what the file gave is checked: a value that is no finite number,
// one that must be positive and is not, a torque curve whose rpm do not rise, a gearbox without a
// reverse and a forward gear, an idle-to-top rpm range that is empty or a drive code that is none
// each go back to their defaults. So a car whose file is cut short or damaged still drives, and no
// NaN reaches the physics, the sound or the cameras.
class cCindervaleCarValues {
public:
    struct tValue {
        const char* key;
        float value;
        // The car cannot drive with zero or less.
        bool positive;
    };
    static const std::vector<tValue>& values();

    // Every parameter of the block that is named by a car value gets its default.
    static void setDefaults(IScriptEnvironment* environment);
    // Puts back the defaults of what the block cannot be driven with; answers their keys.
    static std::vector<std::string> repair(IScriptEnvironment* environment);
    // The car values that the reader's file does not give.
    static std::vector<std::string> missing(cConfigReader& reader);
    // Names in the log the car values that the file at the path (read by the reader) lacks.
    static void reportMissing(cConfigReader& reader, const char* path);
    // Repairs the block after the file at the path was read into it, naming what was repaired
    // of the values the file gave (not those it lacks, which are named as lacking).
    static void check(IScriptEnvironment* environment, const char* path, const std::vector<std::string>& lacking = {});
};

// A car's file read into its control block, or into its effect block. Every load (the first, and
// the reload of every resource once the race is assembled, which reads the torque curve and the
// gears again with their bare defaults) gives the block the car values' defaults before the file
// is read and repairs it after, and a chase camera takes a middle car's place for the keys the
// file lacks (the bare defaults put it inside the car).
class cCindervaleCarConfigResource : public cScriptConfigResource {
public:
    // reportRepairs: what is repaired is named in the log, at the first load that repairs it.
    explicit cCindervaleCarConfigResource(bool reportRepairs) : reportRepairs(reportRepairs) {}
    void load() override;

protected:
    tFollowCameraDefaults followCameraDefaults(int camera) const override;

private:
    bool reportRepairs;
    bool reported = false;
};
