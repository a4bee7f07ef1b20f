// Collecting what an object reaches: every instance ID reachable from it through strong references
// (meta flag 0x40: a game object's components, a component's game object, a transform's children),
// found with the reference pass. The scene side uses it to know what belongs to what it loaded.
#pragma once
#include "Runtime/Core/Containers/hash_map.h"

class Object;

// Every instance ID the object reaches through references flagged 0x40, the object's own included,
// added to the set. IDs already in the set count as visited and are not walked again, so cycles end.
// The walk keeps its own work list, so long reference chains need no deep stack.
void CollectReferencedInstanceIDs(Object& object, core::hash_set<SInt32>& instanceIDs);
