#pragma once

#include "engine/kernel/ILog.h"

// The default logger: lines to standard output, warnings in yellow, errors and failed
// assertions in light red.
class cWin32ConsoleLog : public ILog {
public:
    cWin32ConsoleLog();
    ~cWin32ConsoleLog() override;

protected:
    void writeLine(uint32_t kind, const std::string& line) override;

private:
    int savedAttribute;
};
