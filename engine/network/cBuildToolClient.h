#pragma once

#include "engine/kernel/IBase.h"

// A placeholder for the build tool's network client: the registry can make it; it does nothing.
class cBuildToolClient : public IBase {
public:
    cBuildToolClient() { classId = ClassID::NETWORK_BUILDTOOLCLIENT; }
};
