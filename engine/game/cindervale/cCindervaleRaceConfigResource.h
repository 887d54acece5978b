#pragma once

#include "engine/kernel/IConfigResource.h"

#include <string>
#include <utility>
#include <vector>

class cConfigReader;
class cCindervaleRaceConfig;
class IScriptEnvironment;

// A campaign race file ("ini\race\<name>.ini"). Its base is the race configuration; the named
// base "loopScriptEnvironment" (the race loop's environment) takes the race's tuning, and the
// named bases "aiCar<n>ScriptEnvironment" (AI cars, in car order) their opponent's distances
// and driving style. The material substitutions go to the material manager. Every load reads
// the whole file and writes every target again.
class cCindervaleRaceConfigResource : public IConfigResource {
public:
    static constexpr const char* LOOP_BASE_NAME = "loopScriptEnvironment";
    // The race has four opponent slots beside the player's car.
    static constexpr int MAX_AI_OPPONENTS = 4;

    void load() override;
    // The race configuration; no check.
    void setBase(IBase* object) override { base = object; }
    void addBaseNamed(const char* name, IBase* object) override;
    // Forgets every named base holding the object; the loop environment stays.
    void removeBase(IBase* object) override;

private:
    void loadConfiguration(cConfigReader& reader, cCindervaleRaceConfig* config);
    void loadAiOpponent(cConfigReader& reader, int n);
    void loadLoopTuning(cConfigReader& reader);

    IScriptEnvironment* loopScriptEnvironment = nullptr;
    std::vector<std::pair<IScriptEnvironment*, std::string>> namedBases;
};
