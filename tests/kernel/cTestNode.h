#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <string>
#include <vector>

// A dependency node for tests: answers a set result from resolve, counts its calls and writes
// its label into a shared journal when it resolves.
class cTestNode : public IDependencyNode {
public:
    explicit cTestNode(std::string nodeLabel = "", ClassID id = ClassID::OBJECT, std::string* resolveJournal = nullptr)
        : label(std::move(nodeLabel)), journal(resolveJournal)
    {
        classId = id;
        setName(label.c_str());
    }

    bool resolve() override
    {
        ++resolves;
        if (journal)
            *journal += label;
        if (!staysInvalid)
            valid = 1;
        return changes;
    }
    void invalidate() override
    {
        ++invalidations;
        IDependencyNode::invalidate();
    }
    void validate() override
    {
        ++validations;
        IDependencyNode::validate();
    }

    std::string label;
    std::string* journal;
    bool changes = true;
    bool staysInvalid = false;
    int resolves = 0;
    int invalidations = 0;
    int validations = 0;
};
