// Unused-asset collection: destroys every loaded object that nothing live reaches. Roots are the
// components attached to game objects, objects with the hide flag kDontUnloadUnusedAsset, (with the
// second flag) every object not loaded from a file, the global managers, whatever the script heap
// reaches (through the scripting layer's liveness walk, see ResourcesScriptingHooks.h) and whatever
// the engine's unused-asset roots callbacks mark. Marking follows object references except through
// objects that skip reference tracing. The objects that pending asset-bundle asset requests are
// loading are roots too: they were chosen on the loading thread and are read back once the request
// completes. Game objects and transforms are never collected. Nothing is loaded by the collection
// itself. Main thread.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Mutex;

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

// Held by every collection from start to end. A loader that chooses objects on the loading thread
// holds it while it chooses, so that no collection runs between the choice and the load.
Mutex& GetUnusedAssetCollectionMutex();
