#include "engine/kernel/IDependencyNode.h"

#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>

IDependencyNode::IDependencyNode() : name(duplicateString(""))
{
    classId = ClassID::DEPENDENCYNODE;
}

IDependencyNode::~IDependencyNode()
{
    std::free(name);
}

void IDependencyNode::setName(const char* text)
{
    std::free(name);
    name = duplicateString(text);
}
