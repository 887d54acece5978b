#pragma once

#include "engine/kernel/IBase.h"

// A placeholder for the NAT-check client: the registry can make it; it does nothing.
class cNatCheckClient : public IBase {
public:
    cNatCheckClient() { classId = ClassID::NETWORK_NATCHECKCLIENT; }
};
