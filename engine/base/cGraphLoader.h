#pragma once

#include "engine/kernel/IBase.h"
#include "engine/kernel/IXmlProcessor.h"

class cGraph;

// Reads kvg files (XML) into graphs. The kernel singleton of GRAPH_LOADER.
//
// <graph version="0.1">
//   <points> <point id="0"> <position x="" y="" z="" /> </point> ... </points>
//   <edges> <edge start="0" end="1" /> ... </edges>
// </graph>
class cGraphLoader : public IBase {
public:
    cGraphLoader();

    // A new graph, or NULL (reported) when the file does not make one.
    virtual cGraph* load(const char* path);

    // The graph of a parsed kvg root; NULL without a root, "points" or "edges", or when an
    // edge names a point that does not exist. Edges address points by their index in the
    // file, not by their "id".
    cGraph* readGraph(IXmlProcessor::IXmlNode* root);
};

// Factory of GRAPH_LOADER.
IBase* newGraphLoader();
