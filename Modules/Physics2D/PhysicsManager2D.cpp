// The 2D physics manager: physics scenes, their worlds and the guarded fixed-step simulation.
#include "Modules/Physics2D/PhysicsManager2D.h"

#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Internal/Collision2DScriptObjects.h"
#include "Modules/Physics2D/Internal/PhysicsContacts2D.h"
#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Fixture.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Jobs/JobRanges.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/SceneRecord.h"

namespace
{
PhysicsManager2D* s_PhysicsManager2D = nullptr;

Vector2f PhysicsManager2D_SettingsGravity()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
}

template <class T>
bool PhysicsManager2D_EraseOrdered(dynamic_array<T*>& list, const T* item)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == item)
        {
            list.erase(list.begin() + i, list.begin() + i + 1);
            return true;
        }
    return false;
}

UInt64 PhysicsManager2D_Bit(SInt32 handle)
{
    return handle >= 0 ? (UInt64(1) << handle) : 0;
}

void PhysicsManager2D_FixedUpdateStep()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->FixedUpdate();
}

void PhysicsManager2D_InterpolateStep()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->InterpolatePoses();
}

void PhysicsManager2D_AfterSceneUnload(EngineSceneHandle)
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RecreateEmptyWorlds();
}

// Scene loading creates a physics scene for a scene that asks for local 2D physics and destroys it
// with the scene.
SInt32 PhysicsManager2D_CreateSceneHook()
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    return manager != nullptr ? manager->CreatePhysicsScene() : -1;
}

void PhysicsManager2D_DestroySceneHook(SInt32 handle)
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->DestroyPhysicsScene(handle);
}

SInt32 PhysicsManager2D_DefaultSceneHook()
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    return manager != nullptr ? manager->GetDefaultPhysicsScene() : -1;
}

const PhysicsSceneHooks s_PhysicsManager2D_SceneHooks = {&PhysicsManager2D_CreateSceneHook,
                                                         &PhysicsManager2D_DestroySceneHook,
                                                         &PhysicsManager2D_DefaultSceneHook};

Rigidbody2D* PhysicsManager2D_RigidbodyOf(Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
}
} // namespace

void AutoSyncPhysics2DTransforms()
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (manager != nullptr && settings != nullptr && settings->GetAutoSyncTransforms())
        manager->SyncTransforms();
}

PhysicsManager2D* GetPhysicsManager2DPtr()
{
    return s_PhysicsManager2D;
}

void SetPhysicsManager2D(PhysicsManager2D* manager)
{
    s_PhysicsManager2D = manager;
}

bool ComputePhysics2DInterpolationFactor(double now, double lastSimulationTime, float lastSimulationStep,
                                         float& factor)
{
    factor = 0.0f;
    if (!(lastSimulationStep >= 1.1920929e-7f))
        return false;
    const double ratio = (now - lastSimulationTime) / lastSimulationStep;
    factor = ratio > 0.0 ? (ratio < 1.0 ? static_cast<float>(ratio) : 1.0f) : 0.0f;
    return true;
}

void PhysicsScene2DInstance::CreateWorld(const Vector2f& gravity)
{
    DestroyWorld();
    void* memory = AllocateMemory(sizeof(physics2d::b2World), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
    m_World = new (memory) physics2d::b2World(physics2d::b2Vec2(gravity.x, gravity.y));
    m_Contacts = KOVRA_NEW(PhysicsContacts2D, kMemPhysics2D)();
    m_ContactListener = KOVRA_NEW(WorldContactListener2D, kMemPhysics2D)(*m_Contacts);
    m_ContactFilter = KOVRA_NEW(WorldContactFilter2D, kMemPhysics2D)(*this);
    m_World->SetContactListener(m_ContactListener);
    m_World->SetContactFilter(m_ContactFilter);
    physics2d::b2BodyDef ground;
    ground.type = physics2d::b2_staticBody;
    ground.awake = false;
    m_GroundBody = m_World->CreateBody(&ground);
}

void PhysicsScene2DInstance::DestroyWorld()
{
    if (m_World == nullptr)
        return;
    // Components keep pointers into the world: they let go before it is freed.
    for (Collider2D* collider : m_Colliders)
        collider->ForgetWorld();
    m_Colliders.clear();
    for (dynamic_array<Rigidbody2D*>& list : m_DepthLists)
    {
        for (Rigidbody2D* body : list)
            body->ForgetWorld();
        list.clear();
    }
    m_InterpolationPoses.clear();
    ReleaseWorld();
}

void PhysicsScene2DInstance::ReleaseWorld()
{
    if (m_World == nullptr)
        return;
    // The world's teardown ends its contacts: nobody is left to hear of it.
    m_World->SetContactListener(nullptr);
    m_World->SetContactFilter(nullptr);
    KOVRA_DELETE(m_ContactListener, kMemPhysics2D);
    KOVRA_DELETE(m_ContactFilter, kMemPhysics2D);
    KOVRA_DELETE(m_Contacts, kMemPhysics2D);
    m_ContactListener = nullptr;
    m_ContactFilter = nullptr;
    m_Contacts = nullptr;
    m_World->~b2World(); // the world frees its bodies, the ground body with them
    FreeMemory(m_World, kMemPhysics2D, __FILE__, __LINE__);
    m_World = nullptr;
    m_GroundBody = nullptr;
    m_IgnoredPairs.clear();
}

bool PhysicsScene2DInstance::IsEmpty() const
{
    if (m_World == nullptr)
        return true;
    return m_World->GetBodyCount() == 1 && m_GroundBody != nullptr &&
           m_GroundBody->GetFixtureList() == nullptr && m_GroundBody->GetJointList() == nullptr;
}

void PhysicsScene2DInstance::AddToDepthOrder(Rigidbody2D& body)
{
    const int depth = body.GetDepth();
    m_DepthLists[depth < kDepthListCount - 1 ? depth : kDepthListCount - 1].push_back(&body);
    m_DepthOrderDirty = true;
}

void PhysicsScene2DInstance::RemoveFromDepthOrder(Rigidbody2D& body)
{
    // The body sits in the list of its depth, and bodies mostly leave in the reverse of their arrival
    // (a scene torn down): that list is searched from its end first.
    const int depth = body.GetDepth();
    dynamic_array<Rigidbody2D*>& expected = m_DepthLists[depth >= 0 && depth < kDepthListCount - 1 ? depth : kDepthListCount - 1];
    bool removed = false;
    for (size_t i = expected.size(); i-- > 0 && !removed;)
        if (expected[i] == &body)
        {
            expected.erase(expected.begin() + i, expected.begin() + i + 1);
            removed = true;
        }
    for (int d = 0; d < kDepthListCount && !removed; ++d)
        removed = PhysicsManager2D_EraseOrdered(m_DepthLists[d], &body);
    Rigidbody2DPoses& poses = body.GetPoses();
    if (poses.m_InterpolationIndex >= 0 &&
        static_cast<size_t>(poses.m_InterpolationIndex) < m_InterpolationPoses.size() &&
        m_InterpolationPoses[poses.m_InterpolationIndex] == &poses)
        m_InterpolationPoses[poses.m_InterpolationIndex] = nullptr;
    poses.m_InterpolationIndex = -1;
    m_DepthOrderDirty = true;
}

void PhysicsScene2DInstance::SetIgnoreCollision(Collider2D* colliderA, Collider2D* colliderB, bool ignore)
{
    if (colliderA == nullptr || colliderB == nullptr || colliderA == colliderB)
        return;
    const UInt64 key = MakeCollider2DPairKey(*colliderA, *colliderB);
    if (ignore)
        m_IgnoredPairs.insert(key);
    else if (m_IgnoredPairs.erase(key) == 0)
        return;
    colliderA->Refilter();
    colliderB->Refilter();
}

bool PhysicsScene2DInstance::IsCollisionIgnored(const Collider2D* colliderA, const Collider2D* colliderB) const
{
    if (colliderA == nullptr || colliderB == nullptr || colliderA == colliderB)
        return false;
    return m_IgnoredPairs.contains(MakeCollider2DPairKey(*colliderA, *colliderB));
}

void PhysicsScene2DInstance::RemoveIgnoredPairs(const Collider2D& collider)
{
    const UInt32 id = static_cast<UInt32>(collider.GetInstanceID());
    dynamic_array<UInt64> named(kMemTempAlloc);
    for (UInt64 key : m_IgnoredPairs)
        if (static_cast<UInt32>(key >> 32) == id || static_cast<UInt32>(key) == id)
            named.push_back(key);
    for (UInt64 key : named)
        m_IgnoredPairs.erase(key);
}

void PhysicsScene2DInstance::AddCollider(Collider2D& collider)
{
    m_Colliders.insert(&collider);
}

void PhysicsScene2DInstance::RemoveCollider(Collider2D& collider)
{
    m_Colliders.erase(&collider);
}

PhysicsManager2D::~PhysicsManager2D()
{
    Cleanup();
    for (SceneEntry& entry : m_PhysicsScenes)
    {
        entry.scene->~PhysicsScene2DInstance();
        FreeMemory(entry.scene, kMemPhysics2D, __FILE__, __LINE__);
    }
    if (s_PhysicsManager2D == this)
        s_PhysicsManager2D = nullptr;
}

void PhysicsManager2D::Initialize()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (m_RigidbodyTransformChangeSystemHandle_T < 0)
    {
        m_RigidbodyTransformChangeSystemHandle_T =
            dispatch.RegisterSystem("Physics2D.Rigidbody.Position", kTransformChangePosition);
        m_RigidbodyTransformChangeSystemHandle_R =
            dispatch.RegisterSystem("Physics2D.Rigidbody.Rotation", kTransformChangeRotation);
        m_RigidbodyTransformChangeSystemHandle_S =
            dispatch.RegisterSystem("Physics2D.Rigidbody.Scale", kTransformChangeScale);
        m_RigidbodyTransformChangeSystemHandle_Anim =
            dispatch.RegisterSystem("Physics2D.Rigidbody.Animated", kTransformChangeAnimated);
        m_ColliderTransformChangeSystemHandle_TRS = dispatch.RegisterSystem(
            "Physics2D.Collider",
            kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale);
    }
    if (m_DefaultPhysicsScene < 0)
    {
        SetPlayerLoopStep("FixedUpdate/Physics2DFixedUpdate", &PhysicsManager2D_FixedUpdateStep);
        SetPlayerLoopStep("PreUpdate/Physics2DUpdate", &PhysicsManager2D_InterpolateStep);
        GetEngineCallbacks().sceneUnloaded.Register(&PhysicsManager2D_AfterSceneUnload);
        // No 3D physics module exists to keep hooks of its own.
        SetScenePhysicsHooks(&s_PhysicsManager2D_SceneHooks, nullptr);
        m_DefaultPhysicsScene = CreatePhysicsScene();
    }
}

void PhysicsManager2D::Cleanup()
{
    if (m_DefaultPhysicsScene >= 0)
    {
        DestroyPhysicsScene(m_DefaultPhysicsScene);
        SetPlayerLoopStep("FixedUpdate/Physics2DFixedUpdate", nullptr);
        SetPlayerLoopStep("PreUpdate/Physics2DUpdate", nullptr);
        GetEngineCallbacks().sceneUnloaded.Unregister(&PhysicsManager2D_AfterSceneUnload);
        SetScenePhysicsHooks(nullptr, nullptr);
    }
    m_DefaultPhysicsScene = -1;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (SInt32* handle :
         {&m_RigidbodyTransformChangeSystemHandle_T, &m_RigidbodyTransformChangeSystemHandle_R,
          &m_RigidbodyTransformChangeSystemHandle_S, &m_RigidbodyTransformChangeSystemHandle_Anim,
          &m_ColliderTransformChangeSystemHandle_TRS})
        if (*handle >= 0)
            dispatch.UnregisterSystem(*handle);
    m_ColliderTransformRefCounts.clear();
    ReleaseCollision2DScriptCache();
}

int PhysicsManager2D::GetPhysicsSceneOfGameObject(const GameObject* gameObject) const
{
    // The runtime scene holding the object keeps the handle of its own physics scene; objects of
    // scenes without one, and of no scene, live in the default scene.
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    const SceneRecord* scene = transform != nullptr ? transform->GetOwningScene() : nullptr;
    const SInt32 handle = scene != nullptr ? scene->GetPhysicsScene2D() : -1;
    return handle >= 0 && GetPhysicsScene(handle) != nullptr ? handle : m_DefaultPhysicsScene;
}

void PhysicsManager2D::SetRigidbodyInterest(Rigidbody2D& body, bool interested)
{
    Transform* transform = body.GetTransformPtr();
    if (transform == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (SInt32 handle :
         {m_RigidbodyTransformChangeSystemHandle_T, m_RigidbodyTransformChangeSystemHandle_R,
          m_RigidbodyTransformChangeSystemHandle_S, m_RigidbodyTransformChangeSystemHandle_Anim})
        if (handle >= 0)
            dispatch.SetSystemInterested(*transform, handle, interested);
}

void PhysicsManager2D::RegisterRigidbodyTransform(Rigidbody2D& body)
{
    SetRigidbodyInterest(body, true);
}

void PhysicsManager2D::UnregisterRigidbodyTransform(Rigidbody2D& body)
{
    SetRigidbodyInterest(body, false);
}

void PhysicsManager2D::RegisterColliderTransform(Collider2D& collider)
{
    if (PhysicsScene2DInstance* scene = collider.GetPhysicsScene())
        scene->AddCollider(collider);
    Transform* transform = collider.GetTransformPtr();
    if (transform == nullptr)
        return;
    if (++m_ColliderTransformRefCounts[collider.GetGameObject().GetInstanceID()] > 1)
        return;
    if (m_ColliderTransformChangeSystemHandle_TRS >= 0)
        GetTransformChangeDispatch().SetSystemInterested(*transform,
                                                         m_ColliderTransformChangeSystemHandle_TRS, true);
}

void PhysicsManager2D::UnregisterColliderTransform(Collider2D& collider)
{
    if (PhysicsScene2DInstance* scene = collider.GetPhysicsScene())
        scene->RemoveCollider(collider);
    Transform* transform = collider.GetTransformPtr();
    if (transform == nullptr)
        return;
    auto found = m_ColliderTransformRefCounts.find(collider.GetGameObject().GetInstanceID());
    if (found == m_ColliderTransformRefCounts.end() || --found->second > 0)
        return;
    m_ColliderTransformRefCounts.erase(found);
    if (m_ColliderTransformChangeSystemHandle_TRS >= 0)
        GetTransformChangeDispatch().SetSystemInterested(*transform, m_ColliderTransformChangeSystemHandle_TRS,
                                                         false);
}

UInt64 PhysicsManager2D::GetOwnTransformChangeSystems() const
{
    return PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_T) |
           PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_R) |
           PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_S) |
           PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_Anim) |
           PhysicsManager2D_Bit(m_ColliderTransformChangeSystemHandle_TRS);
}

void PhysicsManager2D::SyncTransforms()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const UInt64 positionBit = PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_T);
    const UInt64 rotationBit = PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_R);
    const UInt64 animatedBit = PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_Anim);
    const UInt64 mask = positionBit | rotationBit | animatedBit |
                        PhysicsManager2D_Bit(m_RigidbodyTransformChangeSystemHandle_S);
    if (mask == 0)
        return;
    dynamic_array<Transform*> changed(kMemTempAlloc);
    dynamic_array<UInt64> systems(kMemTempAlloc);
    dispatch.GetChangedTransformsForSystems(mask, changed, systems);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Rigidbody2D* rb = PhysicsManager2D_RigidbodyOf(*changed[i]);
        physics2d::b2Body* body = rb != nullptr ? rb->GetBody() : nullptr;
        if (body == nullptr)
            continue;
        Rigidbody2DPoses& poses = rb->GetPoses();
        const bool positionChanged = (systems[i] & positionBit) != 0;
        const bool rotationChanged = (systems[i] & rotationBit) != 0;
        const bool animated = (systems[i] & animatedBit) != 0 && rb->GetBodyType() != RigidbodyType2D::Static;
        Vector3f position;
        Quaternionf rotation;
        changed[i]->GetPositionAndRotation(&position, &rotation);
        // The interpolation's own write to the Transform is not a move by the user.
        const bool ownWrite = positionChanged && poses.m_InterpolationActive &&
                              rb->GetInterpolation() == RigidbodyInterpolation2D::Interpolate &&
                              std::fabs(position.x - poses.m_TransformPose.position.x) <= 0.0001f &&
                              std::fabs(position.y - poses.m_TransformPose.position.y) <= 0.0001f;
        bool teleported = false;
        if (positionChanged || rotationChanged)
        {
            poses.m_TransformPose.position = position;
            poses.m_TransformPose.rotation = rotation;
            if (rotationChanged || !ownWrite)
            {
                const physics2d::b2Vec2 target =
                    positionChanged ? physics2d::b2Vec2(position.x, position.y) : body->GetPosition();
                const float angle = rotationChanged ? Physics2DAngleAboutZ(rotation) : body->GetAngle();
                body->SetTransform(target, angle);
                rb->RefreshAttachedColliders();
                rb->UpdateConstraintJoints(false);
                teleported = true;
            }
        }
        if (animated)
            continue;
        if (teleported)
            poses.Reset();
        if (positionChanged)
            rb->FinishMovePosition();
        if (rotationChanged)
            rb->FinishMoveRotation();
    }

    if (m_ColliderTransformChangeSystemHandle_TRS < 0)
        return;
    changed.clear();
    dispatch.GetChangedTransforms(m_ColliderTransformChangeSystemHandle_TRS, changed);
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    for (Transform* transform : changed)
    {
        GameObject* go = transform->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        colliders.clear();
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Kovra::Component* component = go->GetComponentPtrAtIndex(c);
            if (component->GetRuntimeType()->IsDerivedFrom(Collider2D::GetTypeStatic()))
                colliders.push_back(static_cast<Collider2D*>(component));
        }
        for (Collider2D* collider : colliders)
        {
            if (!collider->GetEnabled())
                continue;
            physics2d::b2Body* body = nullptr;
            Matrix4x4f matrix;
            collider->GetBodyAndShapeMatrix(nullptr, body, matrix);
            const Rigidbody2D* owner = GetRigidbody2DOfBody(body);
            const Vector3f scale = owner != nullptr && owner->GetTransformPtr() != nullptr
                                       ? owner->GetTransformPtr()->GetLocalScale()
                                       : Vector3f(1.0f, 1.0f, 1.0f);
            const Vector3f ds = scale - collider->GetShapeScale();
            bool rebuild = ds.x * ds.x + ds.y * ds.y + ds.z * ds.z > 1e-10f;
            for (int e = 0; e < 16 && !rebuild; ++e)
                rebuild = !(std::fabs(matrix.m_Data[e] - collider->GetShapeMatrix().m_Data[e]) <= 1e-5f);
            if (rebuild)
                collider->RecreateShapes(nullptr);
        }
    }
}

int PhysicsManager2D::CreatePhysicsScene()
{
    const int handle = m_NextPhysicsSceneHandle++;
    void* memory = AllocateMemory(sizeof(PhysicsScene2DInstance), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
    PhysicsScene2DInstance* scene = new (memory) PhysicsScene2DInstance(handle);
    scene->CreateWorld(PhysicsManager2D_SettingsGravity());
    m_PhysicsScenes.push_back(SceneEntry{handle, scene});
    return handle;
}

bool PhysicsManager2D::DestroyPhysicsScene(int handle)
{
    for (size_t i = 0; i < m_PhysicsScenes.size(); ++i)
    {
        if (m_PhysicsScenes[i].handle != handle)
            continue;
        // A scene cannot go while its world is being stepped: the step would continue on freed memory.
        if (m_IsSimulating)
        {
            LOG_ERROR("A 2D physics scene cannot be destroyed during a simulation");
            return false;
        }
        PhysicsScene2DInstance* scene = m_PhysicsScenes[i].scene;
        m_PhysicsScenes[i] = m_PhysicsScenes.back();
        m_PhysicsScenes.pop_back();
        scene->~PhysicsScene2DInstance();
        FreeMemory(scene, kMemPhysics2D, __FILE__, __LINE__);
        if (handle == m_DefaultPhysicsScene)
            m_DefaultPhysicsScene = -1;
        return true;
    }
    LOG_ERROR("2D physics scene %d does not exist", handle);
    return false;
}

PhysicsScene2DInstance* PhysicsManager2D::GetPhysicsScene(int handle) const
{
    for (const SceneEntry& entry : m_PhysicsScenes)
        if (entry.handle == handle)
            return entry.scene;
    return nullptr;
}

void PhysicsManager2D::SetGravity(const Vector2f& gravity)
{
    const bool wakes = gravity.x != 0.0f || gravity.y != 0.0f;
    for (SceneEntry& entry : m_PhysicsScenes)
    {
        physics2d::b2World* world = entry.scene->GetWorld();
        if (world == nullptr)
            continue;
        world->SetGravity(physics2d::b2Vec2(gravity.x, gravity.y));
        if (!wakes)
            continue;
        for (physics2d::b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
            if (body->GetType() == physics2d::b2_dynamicBody && body->m_gravityScale != 0.0f)
                body->SetAwake(true);
    }
}

namespace
{
// The interpolation's pose records split into jobs of the settings' size (at most 16 jobs).
struct PhysicsManager2D_PoseJobs
{
    explicit PhysicsManager2D_PoseJobs(const dynamic_array<Rigidbody2DPoses*>& records) : poses(records) {}
    void Schedule(JobFence& fence, JobForEachFunc* function)
    {
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        const int perJob = settings != nullptr ? settings->GetJobOptions().m_InterpolationPosesPerJob
                                               : physics2d::b2JobOptions().m_InterpolationPosesPerJob;
        const int count = SplitRangeIntoJobs(ranges, poses.size(), static_cast<UInt64>(perJob > 0 ? perJob : 1));
        ScheduleParallelJob(fence, function, this, static_cast<UInt32>(count));
    }
    const dynamic_array<Rigidbody2DPoses*>& poses;
    BlockRange ranges[kMaxJobRanges];
    float factor = 0.0f;
    float elapsed = 0.0f;
};

void PhysicsManager2D_StorePreviousPosesJob(void* data, unsigned index)
{
    const PhysicsManager2D_PoseJobs& jobs = *static_cast<const PhysicsManager2D_PoseJobs*>(data);
    const BlockRange& range = jobs.ranges[index];
    for (UInt64 i = range.start; i < range.start + range.count; ++i)
    {
        Rigidbody2DPoses* poses = jobs.poses[i];
        if (poses == nullptr || !poses->m_Owner->GetSimulated())
            continue;
        const bool interpolates = poses->m_Owner->GetInterpolation() != RigidbodyInterpolation2D::None;
        if (interpolates)
            poses->m_PreviousPose = poses->m_SimulationPose;
        poses->m_InterpolationActive = interpolates;
    }
}

// Whether a record's Transform takes an interpolated or extrapolated pose this frame.
bool PhysicsManager2D_Interpolates(const Rigidbody2DPoses& poses)
{
    const Rigidbody2D* rb = poses.m_Owner;
    const physics2d::b2Body* body = rb->GetBody();
    return body != nullptr && rb->GetSimulated() && rb->GetInterpolation() != RigidbodyInterpolation2D::None &&
           poses.m_InterpolationActive && body->IsAwake();
}

void PhysicsManager2D_InterpolatePosesJob(void* data, unsigned index)
{
    const PhysicsManager2D_PoseJobs& jobs = *static_cast<const PhysicsManager2D_PoseJobs*>(data);
    const BlockRange& range = jobs.ranges[index];
    const float factor = jobs.factor;
    for (UInt64 i = range.start; i < range.start + range.count; ++i)
    {
        Rigidbody2DPoses* poses = jobs.poses[i];
        if (poses == nullptr || !PhysicsManager2D_Interpolates(*poses))
            continue;
        Rigidbody2DPose pose;
        pose.position.z = poses->m_PreviousPose.position.z;
        if (poses->m_Owner->GetInterpolation() == RigidbodyInterpolation2D::Interpolate)
        {
            pose.position.x = factor * poses->m_SimulationPose.position.x +
                              (1.0f - factor) * poses->m_PreviousPose.position.x;
            pose.position.y = factor * poses->m_SimulationPose.position.y +
                              (1.0f - factor) * poses->m_PreviousPose.position.y;
            pose.rotation =
                Quaternionf::Slerp(poses->m_PreviousPose.rotation, poses->m_SimulationPose.rotation, factor);
        }
        else
        {
            // Extrapolation moves along the velocity and keeps the last simulated rotation.
            const Vector2f v = poses->m_Owner->GetVelocityWithoutSync();
            pose.position.x = poses->m_SimulationPose.position.x + jobs.elapsed * v.x;
            pose.position.y = poses->m_SimulationPose.position.y + jobs.elapsed * v.y;
            pose.rotation = poses->m_SimulationPose.rotation;
        }
        poses->m_TransformPose = pose;
    }
}
} // namespace

bool PhysicsManager2D::Simulate(PhysicsScene2DInstance& scene, float dt, double fixedTime)
{
    if (scene.IsEmpty())
        return true;
    // A NaN step would pass a "below zero" test and poison every body it moves.
    if (!(dt >= 0.0f) || dt - dt != 0.0f)
    {
        LOG_WARNING(
            "2D Physics Simulate(...) was called with a negative time.  This is not supported therefore "
            "the simulation was not run.");
        return false;
    }
    if (m_IsSimulating)
    {
        LOG_WARNING(
            "2D Physics Simulate(...) was called from a physics callback.  This is not supported as it can "
            "cause many side effects therefore the simulation was not run.");
        return false;
    }
    m_IsSimulating = true;
    SyncTransforms();
    scene.m_LastSimulationTime = fixedTime;
    scene.m_LastSimulationStep = dt;
    // The pose the interpolation starts from is the one the last step ended at: copied by jobs while
    // the world steps (they touch only the pose records, which the step does not).
    PhysicsManager2D_PoseJobs previous(scene.m_InterpolationPoses);
    JobFence previousFence;
    previous.Schedule(previousFence, &PhysicsManager2D_StorePreviousPosesJob);
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const int velocityIterations = settings != nullptr ? settings->GetVelocityIterations() : 8;
    const int positionIterations = settings != nullptr ? settings->GetPositionIterations() : 3;
    scene.m_Contacts->IncrementStepCount();
    scene.m_World->Step(dt, velocityIterations, positionIterations);
    WaitForFence(previousFence);
    WriteBackPoses(scene);
    scene.m_Contacts->ReportContacts(nullptr, true);
    m_IsSimulating = false;
    return true;
}

bool PhysicsManager2D::FixedUpdate(double fixedTime)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (settings != nullptr && !settings->GetAutoSimulation())
        return true;
    PhysicsScene2DInstance* scene = GetPhysicsScene(m_DefaultPhysicsScene);
    return scene == nullptr || Simulate(*scene, m_FixedTimeStep, fixedTime);
}

namespace
{
// The write-back visits rigid bodies, their game objects and their solver bodies, all scattered over
// the heap: each level is fetched a few bodies before it is read.
void PhysicsManager2D_PrefetchAhead(const dynamic_array<Rigidbody2D*>& list, size_t i)
{
    if (i + 8 < list.size())
        __builtin_prefetch(list[i + 8]);
    if (i + 4 < list.size())
    {
        const Rigidbody2D* ahead = list[i + 4];
        __builtin_prefetch(ahead->GetGameObjectPtr());
        if (ahead->GetBody() != nullptr)
            __builtin_prefetch(ahead->GetBody());
    }
}

// The Transform's rotation turned about the world Z axis so that its angle about Z becomes the body's;
// its X and Y tilt stay.
Quaternionf PhysicsManager2D_RotationForAngle(Quaternionf rotation, float angle)
{
    if (rotation.x == 0.0f && rotation.y == 0.0f)
    {
        // A rotation about Z alone becomes the body's rotation: the turned product, without its
        // rounding.
        return Quaternionf(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
    }
    if (rotation.w < 0.0f)
        rotation = -rotation;
    const float turn = angle - 2.0f * std::atan2(rotation.z, rotation.w);
    return NormalizeSafe(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), turn) * rotation);
}
} // namespace

void PhysicsManager2D::WriteBackPoses(PhysicsScene2DInstance& scene)
{
    const bool rebuildInterpolation = scene.m_DepthOrderDirty;
    // The manager's own writes are no moves for its transform sync; every other system sees them.
    const UInt64 ownSystems = GetOwnTransformChangeSystems();
    if (rebuildInterpolation)
    {
        scene.m_InterpolationPoses.clear();
        scene.m_InterpolationPoses.reserve(static_cast<size_t>(scene.m_World->GetBodyCount()));
    }
    for (int depth = 0; depth < PhysicsScene2DInstance::kDepthListCount; ++depth)
    {
        dynamic_array<Rigidbody2D*>& list = scene.m_DepthLists[depth];
        for (size_t i = 0; i < list.size(); ++i)
        {
            PhysicsManager2D_PrefetchAhead(list, i);
            Rigidbody2D* rb = list[i];
            physics2d::b2Body* body = rb->GetBody();
            Rigidbody2DPoses& poses = rb->GetPoses();
            const bool isStatic = rb->GetBodyType() == RigidbodyType2D::Static;
            const bool skip =
                (rb->GetParentRigidbody() == nullptr && rb->IsSleeping() && !(isStatic && depth > 0)) ||
                body == nullptr;
            Transform* transform = rb->GetSimulated() && !skip ? rb->GetTransformPtr() : nullptr;
            if (transform != nullptr)
            {
                Rigidbody2D* parent = rb->GetParentRigidbody();
                if (rb->GetBodyType() == RigidbodyType2D::Kinematic && parent != nullptr &&
                    parent->GetBody() != nullptr && parent->GetBody()->IsAwake())
                {
                    // A kinematic body carried by an awake parent body follows its Transform.
                    Vector3f position;
                    Quaternionf rotation;
                    transform->GetPositionAndRotation(&position, &rotation);
                    body->SetTransform(physics2d::b2Vec2(position.x, position.y),
                                       Physics2DAngleAboutZ(rotation));
                    body->SetAwake(true);
                    poses.m_TransformPose.position = position;
                    poses.m_TransformPose.rotation = rotation;
                }
                else
                {
                    if (!std::isfinite(body->GetPosition().x) || !std::isfinite(body->GetPosition().y) ||
                        !std::isfinite(body->GetAngle()))
                        rb->ResetBodyPose();
                    // The Transform pose as it stands: body creation, the transform sync (which sees
                    // every change of the Transform's world pose, through its ancestors too) and this
                    // manager's own writes keep it.
                    Rigidbody2DPose& pose = poses.m_TransformPose;
                    pose.rotation = PhysicsManager2D_RotationForAngle(pose.rotation, body->GetAngle());
                    pose.position.x = body->GetPosition().x;
                    pose.position.y = body->GetPosition().y;
                    transform->SetPositionAndRotation(pose.position, pose.rotation, ownSystems);
                }
                poses.m_SimulationPose = poses.m_TransformPose;
            }
            rb->FinishMovePosition();
            rb->FinishMoveRotation();
            if (rebuildInterpolation && rb->GetInterpolation() != RigidbodyInterpolation2D::None)
            {
                poses.m_InterpolationIndex = static_cast<int>(scene.m_InterpolationPoses.size());
                scene.m_InterpolationPoses.push_back(&poses);
            }
        }
    }
    scene.m_DepthOrderDirty = false;
}

void PhysicsManager2D::InterpolatePoses(double now)
{
    PhysicsScene2DInstance* scene = GetPhysicsScene(m_DefaultPhysicsScene);
    if (scene == nullptr || scene->IsEmpty() || scene->m_InterpolationPoses.empty())
        return;
    float factor = 0.0f;
    if (!ComputePhysics2DInterpolationFactor(now, scene->m_LastSimulationTime, scene->m_LastSimulationStep,
                                             factor))
        return;
    SyncTransforms();
    // The poses are computed by jobs; only the calling thread writes Transforms, once all are done.
    PhysicsManager2D_PoseJobs jobs(scene->m_InterpolationPoses);
    jobs.factor = factor;
    jobs.elapsed = static_cast<float>(now - scene->m_LastSimulationTime);
    JobFence fence;
    jobs.Schedule(fence, &PhysicsManager2D_InterpolatePosesJob);
    WaitForFence(fence);
    const UInt64 ownSystems = GetOwnTransformChangeSystems();
    for (Rigidbody2DPoses* poses : scene->m_InterpolationPoses)
        if (poses != nullptr && PhysicsManager2D_Interpolates(*poses) && poses->m_Owner->GetTransformPtr() != nullptr)
            poses->m_Owner->GetTransformPtr()->SetPositionAndRotation(
                poses->m_TransformPose.position, poses->m_TransformPose.rotation, ownSystems);
}

void PhysicsManager2D::FixedUpdate()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    SetFixedTimeStep(time->GetFixedDeltaTime());
    FixedUpdate(time->GetFixedTime());
}

void PhysicsManager2D::InterpolatePoses()
{
    if (const TimeManager* time = GetTimeManagerPtr())
        InterpolatePoses(time->GetCurTime());
}

GameObject* PhysicsManager2D::GetHitGameObject(SInt32 colliderInstanceID) const
{
    Object* object = Object::IDToPointer(colliderInstanceID);
    if (object == nullptr || !object->Is<Collider2D>())
        return nullptr;
    const Collider2D& collider = static_cast<const Collider2D&>(*object);
    if (const Rigidbody2D* rigidbody = collider.GetAttachedRigidbody(false))
        return rigidbody->GetGameObjectPtr();
    return collider.GetGameObjectPtr();
}

Vector2f PhysicsManager2D::GetRigidbodyVelocity(const Rigidbody2D& rigidbody) const
{
    return rigidbody.GetVelocity();
}

bool PhysicsManager2D::IsRigidbodyKinematic(const Rigidbody2D& rigidbody) const
{
    return rigidbody.GetBodyType() == RigidbodyType2D::Kinematic;
}

void PhysicsManager2D::AutoSyncTransforms()
{
    if (GetAutoSyncTransforms())
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetAutoSyncTransforms(value);
}

bool PhysicsManager2D::GetAutoSyncTransforms() const
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetAutoSyncTransforms();
}

void PhysicsManager2D::RecreateEmptyWorlds()
{
    // A scene's world is only replaced while nothing lives in it: colliders and bodies keep their
    // place in the scene and find the new world when they next build.
    for (SceneEntry& entry : m_PhysicsScenes)
    {
        if (entry.scene->m_World == nullptr || !entry.scene->IsEmpty())
            continue;
        entry.scene->ReleaseWorld();
        entry.scene->CreateWorld(PhysicsManager2D_SettingsGravity());
    }
}
