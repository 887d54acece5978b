#pragma once

// A level loaded from fixtures/level/levels/edit.kvl over the base and script modules, with the
// selection list, for the editor's actions: and a snapshot of what a level holds, independent
// of the order of its lists.

#include "base/levelTestSupport.h"
#include "engine/base/IObject.h"
#include "engine/base/cGraph.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/kernel/cXmlProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace editortest {

// The instances (name, world position, rotation rows, placed frame, group) and graphs (name, nodes by their boxes'
// names and positions, links), each list sorted.
inline std::string snapshotOf(cLevel& level)
{
    auto number = [](float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f", std::fabs(value) < 0.0005f ? 0.0f : value);
        return std::string(text);
    };
    std::vector<std::string> instances;
    for (uint32_t i = 0; i < level.getNumInstances(); ++i) {
        IObject* object = level.getInstance(i);
        float matrix[16];
        object->getTransform()->getMatrix(matrix);
        std::string line = std::string(object->getObjectName()) + " #" + std::to_string(object->getInstanceId());
        for (int k = 0; k < 15; ++k)
            if (k % 4 != 3)
                line += " " + number(matrix[k]);
        // What a save writes of it: its placed frame and its group.
        if (level.getPlacedFrame(object, matrix)) {
            line += " placed";
            for (int k = 0; k < 15; ++k)
                if (k % 4 != 3)
                    line += " " + number(matrix[k]);
        }
        line += " group " + std::to_string(level.getInstanceGroup(object));
        instances.push_back(line);
    }
    std::sort(instances.begin(), instances.end());
    std::vector<std::string> graphs;
    for (uint32_t g = 0; g < level.getNumGraphs(); ++g) {
        cGraph* graph = level.getGraph(level.getGraphName(g));
        std::vector<std::string> nodes;
        auto nameOf = [](IGraphNode* node) {
            void* cell = node->getUserData();
            IObject* box = cell ? *static_cast<IObject**>(cell) : nullptr;
            return std::string(box ? box->getObjectName() : "?");
        };
        for (uint32_t n = 0; n < graph->getNumNodes(); ++n) {
            IGraphNode* node = graph->getNodes()[n];
            glm::vec4 position;
            node->getPosition(position);
            std::string line = nameOf(node) + " " + number(position.x) + " " + number(position.y) + " " +
                               number(position.z) + " ->";
            std::vector<std::string> links;
            for (uint32_t l = 0; l < node->getNumLinks(); ++l)
                links.push_back(nameOf(node->getLinks()[l]));
            std::sort(links.begin(), links.end());
            for (const std::string& link : links)
                line += " " + link;
            nodes.push_back(line);
        }
        std::sort(nodes.begin(), nodes.end());
        std::string text = std::string("graph ") + level.getGraphName(g);
        for (const std::string& node : nodes)
            text += "\n  " + node;
        graphs.push_back(text);
    }
    std::sort(graphs.begin(), graphs.end());
    std::string all;
    for (const std::string& line : instances)
        all += line + "\n";
    for (const std::string& graph : graphs)
        all += graph + "\n";
    return all;
}

// The base and script modules with the editor's level fixture loaded at once.
class cEditorLevel {
public:
    cEditorLevel()
    {
        level = new cLevel;
        IRenderTarget* targets[] = {&target, nullptr};
        level->setRenderTargets(targets);
        level->setSpacePartitionManager(
            dynamic_cast<ISpacePartitionManager*>(registry.kernel.instance(ClassID::SPACE_PARTITION_MANAGER)));
        auto* document = new cXmlProcessor;
        document->parseFromFile("levels/edit.kvl");
        level->load(document);
        level->finishLoading();
        selection = registry.kernel.getInstance<cSelectionList>(ClassID::SELECTION_LIST);
    }
    ~cEditorLevel()
    {
        selection->clear();
        delete level;
    }

    IObject* object(const char* name) { return level->getObjectByName(name); }

    leveltest::cLevelTestKernel registry;
    leveltest::cRecordingTarget target;
    cLevel* level = nullptr;
    cSelectionList* selection = nullptr;
};

} // namespace editortest
