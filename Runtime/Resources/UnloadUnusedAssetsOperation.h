// UnloadUnusedAssetsOperation: the queued unused-asset collection. Every single scene load queues
// one right behind its scene operation, so the replaced scenes' assets go once the new scene is
// active. The loading thread closes serialized files nothing is loaded from any more and then waits
// (LetsThreadContinue is false) until the main thread has run the collection: no object is read
// while objects are destroyed.
#pragma once
#include "Runtime/Resources/PreloadManagerOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Allocates the operation (label Default) and queues it at once; the caller receives the
    // creator's reference and releases it when it does not need the operation.
    static UnloadUnusedAssetsOperation* Queue(bool firstFlag, bool treatRuntimeObjectsAsRoots);

    UnloadUnusedAssetsOperation(MemLabelId label, bool firstFlag, bool treatRuntimeObjectsAsRoots)
        : PreloadManagerOperation(label), m_FirstFlag(firstFlag),
          m_TreatRuntimeObjectsAsRoots(treatRuntimeObjectsAsRoots)
    {
    }

    void Perform() override;
    void CompleteMainThread() override;
    bool LetsThreadContinue() const override { return false; }
    const char* GetDebugName() const override { return "UnloadUnusedAssets"; }

private:
    bool m_FirstFlag;                  // passed to the collector; scene loads set it
    bool m_TreatRuntimeObjectsAsRoots; // every object not loaded from a file counts as a root
};
