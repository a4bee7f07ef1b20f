// UnloadUnusedAssetsOperation (see the header).
#include "Runtime/Resources/UnloadUnusedAssetsOperation.h"

#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/UnusedAssetCollector.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Queue(bool firstFlag, bool treatRuntimeObjectsAsRoots)
{
    UnloadUnusedAssetsOperation* operation =
        KOVRA_NEW(UnloadUnusedAssetsOperation, kMemDefault)(kMemDefault, firstFlag, treatRuntimeObjectsAsRoots);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsOperation::Perform()
{
    // Files whose last objects the previous collection destroyed are closed now.
    GetPersistentManager().UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::CompleteMainThread()
{
    CollectUnusedAssets(m_FirstFlag, m_TreatRuntimeObjectsAsRoots);
    SetProgress(1.0f);
}
