#pragma once

#include "engine/base/cConfigReader.h"

#include "support/cLocalKernel.h"

#include <chrono>
#include <filesystem>
#include <string>

// A class registry of its own for config tests: a file manager rooted in a fresh temporary
// folder and the config reader's factory. Puts back the previous registry when it goes.
class cConfigTestKernel : public cFileTestKernel {
public:
    cConfigTestKernel() { kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>; }

    // Copies a fixture from tests/base/fixtures/ini into the root as "ini/<name>".
    void copyFixture(const std::string& name) const
    {
        std::filesystem::create_directories(tmp / "ini");
        std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "/fixtures/ini/" + name, tmp / ("ini/" + name),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Sets a file's modification time to whole seconds after a fixed moment an hour ago, so
    // that tests decide which of two files is newer without waiting.
    void setTime(const std::string& name, int seconds) const
    {
        std::filesystem::last_write_time(tmp / name, timeBase + std::chrono::seconds(seconds));
    }
    void setTime(const std::string& name, std::chrono::milliseconds time) const
    {
        std::filesystem::last_write_time(tmp / name, timeBase + time);
    }

private:
    const std::filesystem::file_time_type timeBase =
        std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now()) -
        std::chrono::hours(1);
};
