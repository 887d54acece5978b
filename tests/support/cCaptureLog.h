#pragma once

#include "engine/kernel/ILog.h"

#include <string>
#include <vector>

// A logger for tests: keeps every composed line. Installs itself as the process-wide logger
// for its lifetime and puts back whatever was there before.
class cCaptureLog : public ILog {
public:
    explicit cCaptureLog(uint32_t fields = FIELD_KIND | FIELD_TEXT) : previous(gLog)
    {
        fieldMask = fields;
        gLog = this;
    }
    ~cCaptureLog() override { gLog = previous; }

    // Whether any line contains the text.
    bool contains(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    int count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::string all() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line;
        return text;
    }

    std::vector<std::string> lines;

protected:
    void writeLine(uint32_t, const std::string& line) override { lines.push_back(line); }

private:
    ILog* previous;
};
