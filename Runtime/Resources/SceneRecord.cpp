// Scene records: creation and release, the root list, level managers and physics scenes.
#include "Runtime/Resources/SceneRecord.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Files/PathUtilities.h"

namespace
{
const PhysicsSceneHooks* s_physicsHooks2D = nullptr;
const PhysicsSceneHooks* s_physicsHooks3D = nullptr;

SInt32 SceneRecord_CreatePhysicsScene(const PhysicsSceneHooks* hooks)
{
    return hooks != nullptr && hooks->createScene != nullptr ? hooks->createScene() : -1;
}

void SceneRecord_ReleasePhysicsScene(const PhysicsSceneHooks* hooks, SInt32& handle)
{
    if (handle != -1 && hooks != nullptr && hooks->destroyScene != nullptr &&
        (hooks->defaultScene == nullptr || hooks->defaultScene() != handle))
        hooks->destroyScene(handle);
    handle = -1;
}
} // namespace

void SetScenePhysicsHooks(const PhysicsSceneHooks* physics2D, const PhysicsSceneHooks* physics3D)
{
    s_physicsHooks2D = physics2D;
    s_physicsHooks3D = physics3D;
}

SceneRecord::SceneRecord(MemLabelId objectLabel, const char* path, const char* sharedAssetsPath, int buildIndex)
    : m_ObjectLabel(objectLabel), m_Handle(Object::TakeNextRuntimeInstanceID()), m_Path(path),
      m_Name(RemovePathExtension(GetPathFileName(path))), m_SharedAssetsPath(sharedAssetsPath),
      m_BuildIndex(buildIndex), m_RenderKey(static_cast<SInt64>(UInt64(1) << 63)), m_OwnedObjects(kMemDynamicArray)
{
}

SceneRecord::~SceneRecord()
{
    ReleasePhysicsScenes();
    // A record can only go once no list holds it; roots still linked would point at freed memory.
    DetachAllRoots();
}

SceneRecord* SceneRecord::Create(MemLabelId objectLabel, const char* path, const char* sharedAssetsPath,
                                 int buildIndex)
{
    return KOVRA_NEW(SceneRecord, kMemSceneManager)(objectLabel, path != nullptr ? path : "",
                                                    sharedAssetsPath != nullptr ? sharedAssetsPath : "",
                                                    buildIndex);
}

void SceneRecord::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KOVRA_DELETE(this, kMemSceneManager);
}

SInt32 SceneRecord::GetLevelManagerID(int index) const
{
    return index >= 0 && index < kLevelManagerCount ? m_LevelManagers[index] : 0;
}

void SceneRecord::SetLevelManagerID(int index, SInt32 instanceID)
{
    if (index >= 0 && index < kLevelManagerCount)
        m_LevelManagers[index] = instanceID;
}

void SceneRecord::DestroyLevelManagers()
{
    for (SInt32& id : m_LevelManagers)
    {
        const SInt32 instanceID = id;
        id = 0;
        if (instanceID != 0)
            DestroySingleObject(Object::IDToPointer(instanceID));
    }
}

void SceneRecord::AddRootTransform(SceneRecord* scene, Transform& transform)
{
    TransformSceneLink& link = transform.GetSceneLink();
    if (scene == nullptr || link.scene != nullptr)
        return;
    link.scene = scene;
    link.prev = scene->m_LastRoot;
    link.next = nullptr;
    if (scene->m_LastRoot != nullptr)
        scene->m_LastRoot->GetSceneLink().next = &transform;
    else
        scene->m_FirstRoot = &transform;
    scene->m_LastRoot = &transform;
    ++scene->m_RootCount;
}

void SceneRecord::RemoveRootTransform(Transform& transform)
{
    TransformSceneLink& link = transform.GetSceneLink();
    SceneRecord* scene = link.scene;
    if (scene == nullptr)
        return;
    if (link.prev != nullptr)
        link.prev->GetSceneLink().next = link.next;
    else
        scene->m_FirstRoot = link.next;
    if (link.next != nullptr)
        link.next->GetSceneLink().prev = link.prev;
    else
        scene->m_LastRoot = link.prev;
    --scene->m_RootCount;
    link = TransformSceneLink();
}

void SceneRecord::GetRoots(dynamic_array<Transform*>& outRoots) const
{
    for (Transform* t = m_FirstRoot; t != nullptr; t = t->GetSceneLink().next)
        outRoots.push_back(t);
}

void SceneRecord::DetachAllRoots()
{
    while (m_FirstRoot != nullptr)
        RemoveRootTransform(*m_FirstRoot);
}

void SceneRecord::TakeRootsFrom(SceneRecord& source, dynamic_array<Transform*>* outMoved)
{
    if (&source == this)
        return;
    while (Transform* t = source.m_FirstRoot)
    {
        RemoveRootTransform(*t);
        AddRootTransform(this, *t);
        if (outMoved != nullptr)
            outMoved->push_back(t);
    }
}

void SceneRecord::CreatePhysicsScenes(int physicsFlags)
{
    if ((physicsFlags & kScenePhysics2D) != 0 && m_PhysicsScene2D == -1)
        m_PhysicsScene2D = SceneRecord_CreatePhysicsScene(s_physicsHooks2D);
    if ((physicsFlags & kScenePhysics3D) != 0 && m_PhysicsScene3D == -1)
        m_PhysicsScene3D = SceneRecord_CreatePhysicsScene(s_physicsHooks3D);
}

void SceneRecord::ReleasePhysicsScenes()
{
    SceneRecord_ReleasePhysicsScene(s_physicsHooks2D, m_PhysicsScene2D);
    SceneRecord_ReleasePhysicsScene(s_physicsHooks3D, m_PhysicsScene3D);
}
