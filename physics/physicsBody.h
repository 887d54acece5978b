#pragma once

// What every body kind (rigid body, car, character) does alike.

#include <cstdint>

class cDependencyGraph;
class cPhysics;
class IDependencyNode;
class IObject;

// The graph links of a body: the world steps before the body, the body before its object (and
// so before what draws the object).
void linkBody(cDependencyGraph* graph, cPhysics* physics, IDependencyNode* body, IObject* object);
void unlinkBody(cDependencyGraph* graph, cPhysics* physics, IDependencyNode* body, IObject* object);

// The four collision words: the mask always, each further word unless it is -1.
void storeCollisionWords(uint32_t* words, uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3);
