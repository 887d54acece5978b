#include "engine/kernel/IDependencyNode.h"

#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>

namespace {

// The name of every node not named yet: a level makes several nodes per instance, and a heap
// byte for each would be freed again one by one when it goes.
char unnamed[1] = "";

void freeName(char* name)
{
    if (name != unnamed)
        std::free(name);
}

} // namespace

IDependencyNode::IDependencyNode() : name(unnamed)
{
    classId = ClassID::DEPENDENCYNODE;
}

IDependencyNode::~IDependencyNode()
{
    freeName(name);
}

void IDependencyNode::setName(const char* text)
{
    freeName(name);
    name = duplicateString(text);
}
