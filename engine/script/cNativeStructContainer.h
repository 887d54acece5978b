#pragma once

#include "engine/kernel/IBase.h"

#include <string>
#include <vector>

class NativeStruct;

// The kernel singleton that holds the native structs by name. Games register their scripts'
// structs before any environment that uses them is created. Owns what it registered.
class cNativeStructContainer : public IBase {
public:
    cNativeStructContainer();
    ~cNativeStructContainer() override;

    // A name already taken is refused with a warning; the struct then stays with the caller.
    virtual void registerStruct(NativeStruct* nativeStruct, const char* name);
    // Exact, case-sensitive; NULL when absent.
    virtual NativeStruct* findStruct(const char* name);

    size_t getNumStructs() const { return structs.size(); }

private:
    struct tEntry {
        NativeStruct* nativeStruct;
        std::string name;
    };
    std::vector<tEntry> structs;
};
