#pragma once

#include "engine/kernel/IConfigResource.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ICamera;
class IScriptEnvironment;
class cConfigReader;

// Fills a game script's parameter block from an ini file: every key this kind knows is looked
// up among the environment's parameters by exactly its name, and a parameter that exists takes
// the file's value, with its current value as the default. One kind thus serves many scripts
// whose native structs declare different keys ("ini\score.ini", "ini\menu.ini", the car, spark
// and smoke files, ...). Besides the plain keys it rebuilds a few lists (torque curve, gears,
// AI drive modifiers, items, encouragement texts, cars, races) and, for a car, configures its
// follow cameras and makes and registers its extra cameras.
//
// Written values go only where the environment declares a parameter large enough for them;
// the others are reported and skipped.
class cScriptConfigResource : public IConfigResource {
public:
    // List counts from a file are held to this (the lists are reallocated from it).
    static constexpr int MAX_LIST_COUNT = 1024;
    // Extra cameras of a car and AI drive modifiers are counted in eight bits.
    static constexpr int MAX_CAMERAS = 255;

    cScriptConfigResource() = default;
    // Takes the cameras it made out of the camera container and the graph and deletes them.
    ~cScriptConfigResource() override;

    void load() override;
    // The script environment (not checked).
    void setBase(IBase* object) override { base = object; }
    // Any name: "chasisObject", "cameraContainer", "dependencyGraph" and follow cameras
    // ("...followCamera<n>...") are used by the car's cameras.
    void addBaseNamed(const char* name, IBase* object) override;
    // Every entry of the object goes.
    void removeBase(IBase* object) override;

    size_t getNCreatedCameras() const { return createdCameras.size(); }
    ICamera* getCreatedCamera(size_t index) const { return createdCameras[index].second; }

protected:
    // What follow camera n takes for the keys the file lacks (the reverse displacement's default
    // follows from the displacement read). A kind whose cars need other places gives its own.
    struct tFollowCameraDefaults {
        float displacement[3];
        float view[3];
        float lag;
        float yLag;
        float turn;
    };
    virtual tFollowCameraDefaults followCameraDefaults(int camera) const;

private:
    struct tCarOwner;

    void applyPlainKeys(cConfigReader& reader, IScriptEnvironment& environment);
    void applyWheelSlip(IScriptEnvironment& environment);
    void applyCurves(cConfigReader& reader, IScriptEnvironment& environment);
    void applyAiModifiers(cConfigReader& reader, IScriptEnvironment& environment);
    // Answers who drives the car, from the last follow camera's name.
    tCarOwner applyFollowCameras(cConfigReader& reader);
    void makeExtraCameras(cConfigReader& reader, IScriptEnvironment* environment, const tCarOwner& owner);
    void applyLists(cConfigReader& reader, IScriptEnvironment& environment);
    IBase* findNamed(const char* name) const;

    std::vector<std::pair<std::string, IBase*>> namedObjects;
    // The type ("attached" or "TvCamera") of each camera made, by camera index.
    std::vector<std::pair<std::string, ICamera*>> createdCameras;
};
