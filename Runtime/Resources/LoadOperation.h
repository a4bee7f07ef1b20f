// LoadOperation: the preload operation that reads a list of objects on the loading thread and
// integrates them on the main thread a few at a time while the reading goes on. Heavy assets
// (animation clips, textures, audio clips, meshes) go to the integration queues as soon as they are
// read (those with a pending upload in upload order, behind their uploads); everything else is
// queued, grouped by class, once the whole list has been read. Base of the scene load and of the
// asset-bundle asset load.
#pragma once
#include "Runtime/Resources/AsyncUploadHooks.h"
#include "Runtime/Resources/PreloadManagerOperation.h"
#include "Runtime/Resources/SpscBlockQueue.h"

struct PendingUploadEntry
{
    AsyncUploadFence fence;
    SInt32 instanceID;
};

// The two queues between the loading thread (the only producer) and the main thread (the only
// consumer).
class LoadIntegrationQueues
{
public:
    static constexpr size_t kFirstBlockEntries = 1024;
    static constexpr UInt64 kMaxEntries = 0xffffffffu;

    LoadIntegrationQueues();

    // Loading thread: the per-object callback of the reads (a LoadProgress callback; userData is
    // the queues).
    static void OnObjectLoaded(Object* object, void* userData);
    // Loading thread: queues one object for integration.
    void PushInstanceID(SInt32 instanceID);
    // Main thread: integrates queued objects until the budget (whole milliseconds) is used up; an
    // unfinished upload or a busy integration lock stops it until the next step. True when both
    // queues are empty.
    bool Integrate(int budgetMs);
    void Release();

    SpscBlockQueue<PendingUploadEntry>& GetPendingUploadQueue() { return m_PendingUploads; }
    SpscBlockQueue<SInt32>& GetInstanceIDQueue() { return m_InstanceIDs; }

private:
    SpscBlockQueue<PendingUploadEntry> m_PendingUploads;
    SpscBlockQueue<SInt32> m_InstanceIDs;
};

class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);

    // The objects to read, in read order; filled by the owner before queuing, freed by Perform.
    dynamic_array<SInt32>& GetObjectList() { return m_ObjectList; }

    void Perform() override;
    bool IntegrateMainThread(int budgetMs) override;
    void CompleteMainThread() override;

protected:
    LoadIntegrationQueues& GetIntegrationQueues() { return m_Queues; }

private:
    dynamic_array<SInt32> m_ObjectList;
    LoadIntegrationQueues m_Queues;
};

// Reorders instance IDs for loading: scripts (class exactly ScriptAsset) first, then by serialized
// file and position in it, so each file is read front to back. With scriptsOnly every entry that is
// not a script is dropped. An empty list is left alone.
void SortInstanceIDsForLoading(dynamic_array<SInt32>& instanceIDs, bool scriptsOnly);
