// Unused-asset collection: destroys every loaded object that nothing live reaches. Roots are the
// components attached to game objects, objects with the hide flag kDontUnloadUnusedAsset, (with the
// second flag) every object not loaded from a file, the global managers, whatever the script heap
// reaches (through the scripting layer's liveness walk, see ResourcesScriptingHooks.h) and whatever
// the engine's unused-asset roots callbacks mark. Marking follows object references except through
// objects that skip reference tracing. Game objects and transforms are never collected. Nothing is
// loaded by the collection itself. Main thread.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct UnusedAssetCollectionResult
{
    int unloadedCount = 0;
    int loadedObjectsAfter = 0;
};

// firstFlag only selects a memory-manager hook that does nothing here.
UnusedAssetCollectionResult CollectUnusedAssets(bool firstFlag, bool treatRuntimeObjectsAsRoots);

// Marks an object as a root of the running collection (the marking context the roots callbacks
// receive). Ignored for 0, unknown IDs and objects the collection does not consider.
void MarkUnusedAssetRoot(SInt32 instanceID, void* markingContext);
