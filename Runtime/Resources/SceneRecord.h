// SceneRecord: one scene of the running player, shared by reference count between the scene
// manager's lists and the load operation that fills it. Scripts name it by its handle, a negative
// even run-time instance ID. It keeps the scene's root transforms in an intrusive list whose links
// live in the transforms themselves (TransformSceneLink), its four level managers by instance ID,
// its physics scenes and the objects it owns outside its hierarchy. Main thread only, except the
// reference count, which load operations on the loading thread's lists hold too.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"

class Transform;

enum SceneLoadingState : int
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
    kSceneUnloading = 3,
};

enum ScenePhysicsFlags : int
{
    kScenePhysicsNone = 0,
    kScenePhysics2D = 1, // the scene gets a 2D physics scene of its own
    kScenePhysics3D = 2, // and/or a 3D one
};

// The physics modules' scene operations (per dimension); null members are skipped. A scene without a
// physics scene of its own keeps the handle -1.
struct PhysicsSceneHooks
{
    SInt32 (*createScene)();
    void (*destroyScene)(SInt32 handle);
    SInt32 (*defaultScene)(); // the module's default scene, which is never destroyed here
};
// Installs (null: removes) the hooks of each dimension; they must outlive their installation.
void SetScenePhysicsHooks(const PhysicsSceneHooks* physics2D, const PhysicsSceneHooks* physics3D);

class SceneRecord
{
public:
    static constexpr int kLevelManagerCount = 4; // slots kFirstLevelManager.. of the manager table

    // A new record with one reference (the creator's), a fresh handle and state "not loaded". The
    // name is the path's file name without extension. Allocated under the SceneManager label.
    static SceneRecord* Create(MemLabelId objectLabel, const char* path, const char* sharedAssetsPath,
                               int buildIndex);
    void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder that drops the count to 0 destroys the record (physics scenes released first).
    void Release();
    int GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }

    SInt32 GetHandle() const { return m_Handle; }
    MemLabelId GetObjectLabel() const { return m_ObjectLabel; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const UInt8* GetIdentifier() const { return m_Identifier; }
    int GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadingState GetLoadingState() const { return m_LoadingState; }
    void SetLoadingState(SceneLoadingState state) { m_LoadingState = state; }
    bool IsLoaded() const { return m_LoadingState == kSceneLoaded; }
    SInt64 GetRenderKey() const { return m_RenderKey; }

    // Level managers by index 0..3 (occlusion culling, render, lightmap and navigation settings).
    SInt32 GetLevelManagerID(int index) const;
    void SetLevelManagerID(int index, SInt32 instanceID);
    // Destroys the live level managers and clears the four entries.
    void DestroyLevelManagers();

    // Root list. AddRootTransform appends a transform that is in no root list and sets its scene;
    // RemoveRootTransform unlinks it and clears its scene (nothing for a transform in no list).
    static void AddRootTransform(SceneRecord* scene, Transform& transform);
    static void RemoveRootTransform(Transform& transform);
    int GetRootCount() const { return m_RootCount; }
    Transform* GetFirstRoot() const { return m_FirstRoot; }
    // The roots in list order.
    void GetRoots(dynamic_array<Transform*>& outRoots) const;
    // Unlinks every root (their scene cleared), leaving the transforms alive.
    void DetachAllRoots();
    // Moves every root of source to the end of this scene's list, each taking this scene; the
    // transforms moved are appended to outMoved when given.
    void TakeRootsFrom(SceneRecord& source, dynamic_array<Transform*>* outMoved);

    void CreatePhysicsScenes(int physicsFlags);
    void ReleasePhysicsScenes();
    SInt32 GetPhysicsScene2D() const { return m_PhysicsScene2D; }
    SInt32 GetPhysicsScene3D() const { return m_PhysicsScene3D; }

    // Objects of the scene outside its hierarchy (filled by the scene loader).
    dynamic_array<SInt32>& GetOwnedObjects() { return m_OwnedObjects; }
    const dynamic_array<SInt32>& GetOwnedObjects() const { return m_OwnedObjects; }

private:
    SceneRecord(MemLabelId objectLabel, const char* path, const char* sharedAssetsPath, int buildIndex);
    ~SceneRecord();
    SceneRecord(const SceneRecord&) = delete;
    SceneRecord& operator=(const SceneRecord&) = delete;
    template <typename T>
    friend void KovraDeleteObject(T* object, MemLabelId label);

    MemLabelId m_ObjectLabel;
    std::atomic<int> m_RefCount{1};
    SInt32 m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    UInt8 m_Identifier[16] = {};
    int m_BuildIndex;
    SceneLoadingState m_LoadingState = kSceneNotLoaded;
    SInt32 m_LevelManagers[kLevelManagerCount] = {0, 0, 0, 0};
    Transform* m_FirstRoot = nullptr;
    Transform* m_LastRoot = nullptr;
    int m_RootCount = 0;
    SInt64 m_RenderKey;
    SInt32 m_PhysicsScene3D = -1;
    SInt32 m_PhysicsScene2D = -1;
    dynamic_array<SInt32> m_OwnedObjects;
};
