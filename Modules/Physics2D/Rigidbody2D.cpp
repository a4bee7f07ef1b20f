// The rigid body component: its stored settings, the body it owns and the operations on it.
#include "Modules/Physics2D/Rigidbody2D.h"

#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Internal/Physics2DClamp.h"
#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(Rigidbody2D, Rigidbody2D, "", "Physics2D", kRigidbody2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(Rigidbody2D)

// The component's warnings name it, so the log can lead to the object.
#define LOG_WARNING_OBJECT(instanceID, ...)                                                                  \
    LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, (instanceID), __VA_ARGS__)

namespace
{
constexpr float kRigidbody2DDegToRad = 0.017453292f;
constexpr float kRigidbody2DRadToDeg = 57.29578f;
constexpr float kRigidbody2DLimit = 1000000.0f;

void Rigidbody2D_OnLayersChanged(void* receiver, const EngineMessage&, MessageData&)
{
    Rigidbody2D* rb = static_cast<Rigidbody2D*>(receiver);
    if (rb->GetBody() != nullptr)
        rb->SetSleeping(false);
}

// A new parent changes the parent body, the write-back depth and what the last poses mean.
void Rigidbody2D_OnParentChanged(void* receiver, const EngineMessage&, MessageData&)
{
    Rigidbody2D* rb = static_cast<Rigidbody2D*>(receiver);
    rb->FindParentRigidbody(nullptr);
    rb->UpdateDepthOrder();
    rb->GetPoses().m_InterpolationActive = false;
}

struct Rigidbody2D_Registration
{
    Rigidbody2D_Registration()
    {
        RegisterNativeType(Rigidbody2D::s_Type);
        GetMessageHandlerTable().RegisterHandler(Rigidbody2D::GetTypeStatic(), kLayersChanged,
                                                 &Rigidbody2D_OnLayersChanged);
        GetMessageHandlerTable().RegisterHandler(Rigidbody2D::GetTypeStatic(), kTransformParentChanged,
                                                 &Rigidbody2D_OnParentChanged);
    }
};
Rigidbody2D_Registration s_Rigidbody2DRegistration;

physics2d::b2BodyType Rigidbody2D_SolverType(RigidbodyType2D type)
{
    switch (type)
    {
    case RigidbodyType2D::Kinematic:
        return physics2d::b2_kinematicBody;
    case RigidbodyType2D::Static:
        return physics2d::b2_staticBody;
    default:
        return physics2d::b2_dynamicBody;
    }
}

// Script values are clamped to the engine's range; NaN has no side to go to and keeps `current`.
float Rigidbody2D_Clamp(float value, float low, float high, float current)
{
    return Physics2DClampStored(value, low, high, current);
}

float Rigidbody2D_WrapAngle(float radians)
{
    return std::atan2(std::sin(radians), std::cos(radians));
}

// Rigid bodies nearest below the transform: the walk does not descend below a game object that
// has one.
void Rigidbody2D_CollectNearestBelow(Transform& transform, dynamic_array<Rigidbody2D*>& out)
{
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        GameObject* go = child->GetGameObjectPtr();
        if (Rigidbody2D* rb = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr)
            out.push_back(rb);
        else
            Rigidbody2D_CollectNearestBelow(*child, out);
    }
}

void Rigidbody2D_CollectColliders(Transform& transform, bool includeSelf, dynamic_array<Collider2D*>& out)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    if (includeSelf)
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Kovra::Component* c = go->GetComponentPtrAtIndex(i);
            if (c->GetRuntimeType()->IsDerivedFrom(Collider2D::GetTypeStatic()))
                out.push_back(static_cast<Collider2D*>(c));
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        Rigidbody2D_CollectColliders(*transform.GetChild(i), true, out);
}
} // namespace

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode)
{
    m_Poses.m_Owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
    if (m_PhysicsScene != nullptr)
        m_PhysicsScene->RemoveFromDepthOrder(*this);
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    const int bodyType = static_cast<int>(m_BodyType);
    if (bodyType < 0 || bodyType > 2)
        m_BodyType = RigidbodyType2D::Dynamic;
    m_Mass = Physics2DClampStored(m_Mass, 0.0001f, kRigidbody2DLimit, 1.0f);
    m_LinearDrag = Physics2DClampStored(m_LinearDrag, 0.0f, kRigidbody2DLimit, 0.0f);
    m_AngularDrag = Physics2DClampStored(m_AngularDrag, 0.0f, kRigidbody2DLimit, 0.05f);
    m_GravityScale = Physics2DClampStored(m_GravityScale, -kRigidbody2DLimit, kRigidbody2DLimit, 1.0f);
    const int interpolate = static_cast<int>(m_Interpolate);
    if (interpolate < 0 || interpolate > 2)
        m_Interpolate = RigidbodyInterpolation2D::None;
    const int sleeping = static_cast<int>(m_SleepingMode);
    if (sleeping < 0 || sleeping > 2)
        m_SleepingMode = RigidbodySleepMode2D::StartAwake;
    if (m_CollisionDetection != 0 && m_CollisionDetection != 1)
        m_CollisionDetection = 0;
}

void Rigidbody2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_BodyType = RigidbodyType2D::Dynamic;
    m_Simulated = true;
    m_UseFullKinematicContacts = false;
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Interpolate = RigidbodyInterpolation2D::None;
    m_SleepingMode = RigidbodySleepMode2D::StartAwake;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

void Rigidbody2D::WakeBody()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SleepBody()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(false);
}

void Rigidbody2D::CreateBody()
{
    if (m_Body != nullptr)
        return;
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager == nullptr)
        return;
    PhysicsScene2DInstance* scene =
        manager->GetPhysicsScene(manager->GetPhysicsSceneOfGameObject(GetGameObjectPtr()));
    if (scene == nullptr || scene->GetWorld() == nullptr)
        return;

    physics2d::b2BodyDef def;
    def.type = Rigidbody2D_SolverType(m_BodyType);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.active = m_Simulated;
    def.userData = this;
    def.owner = &m_BodyOwner;
    if (m_BodyType == RigidbodyType2D::Static)
    {
        def.allowSleep = true;
        def.awake = false;
    }
    else
    {
        def.allowSleep = m_SleepingMode != RigidbodySleepMode2D::NeverSleep;
        def.awake = m_SleepingMode != RigidbodySleepMode2D::StartAsleep;
    }
    Transform* transform = GetTransformPtr();
    if (IsActive() && transform != nullptr)
    {
        transform->GetPositionAndRotation(&m_Poses.m_TransformPose.position,
                                          &m_Poses.m_TransformPose.rotation);
        def.position.Set(m_Poses.m_TransformPose.position.x, m_Poses.m_TransformPose.position.y);
        def.angle = Physics2DAngleAboutZ(m_Poses.m_TransformPose.rotation);
    }
    // The world refuses new bodies while it steps; the component then stays without one.
    m_Body = scene->GetWorld()->CreateBody(&def);
    if (m_Body == nullptr)
        return;
    m_PhysicsScene = scene;
    m_Body->ResetMassData();
    m_Poses.Reset();
    m_Depth = transform != nullptr ? transform->GetDepth() : 0;
    scene->AddToDepthOrder(*this);
    manager->RegisterRigidbodyTransform(*this);
    FindParentRigidbody(nullptr);
}

void Rigidbody2D::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    if (GetGameObjectPtr() == nullptr || !IsActive())
        return;
    const bool created = m_Body == nullptr;
    CreateBody();
    if (m_Body == nullptr)
        return;
    // Colliders of this game object that woke before the body existed went to another body.
    if (created && (awakeMode & kInstantiateOrCreateFromCodeAwakeFromLoad) == 0)
        MoveCollidersBelow(false);
    if ((awakeMode & 7) == 0)
    {
        m_Body->SetActive(m_Simulated);
        SetBodyType(m_BodyType, true);
        if (m_UseAutoMass)
            m_Body->ResetMassData();
        else
            SetMass(m_Mass);
        m_LinearDrag = Rigidbody2D_Clamp(m_LinearDrag, 0.0f, kRigidbody2DLimit, 0.0f);
        m_AngularDrag = Rigidbody2D_Clamp(m_AngularDrag, 0.0f, kRigidbody2DLimit, 0.05f);
        if (!m_Poses.m_MovePositionPending)
            m_Body->m_linearDamping = m_LinearDrag;
        if (!m_Poses.m_MoveRotationPending)
            m_Body->m_angularDamping = m_AngularDrag;
        SetGravityScale(m_GravityScale);
        m_Poses.Reset();
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepMode(m_SleepingMode);
        if (m_SleepingMode == RigidbodySleepMode2D::NeverSleep)
            WakeBody();
        else if ((awakeMode & kActivateAwakeFromLoad) != 0)
            m_Body->SetAwake(m_SleepingMode != RigidbodySleepMode2D::StartAsleep);
    }
    if ((awakeMode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        MoveCollidersBelow(true);
    if (awakeMode == 0 ||
        (awakeMode & (kInstantiateOrCreateFromCodeAwakeFromLoad | kAnimationAwakeFromLoad)) != 0)
    {
        SetMaterial(m_Material);
        RefreshAttachedColliders();
        FindParentRigidbody(nullptr);
    }
}

// Colliders of the game object and its active descendants move onto the body they now belong to:
// every one rebuilt (`rebuildAll`) or only those attached elsewhere. The nearest rigid bodies below
// look for their parent body again after a rebuild.
void Rigidbody2D::MoveCollidersBelow(bool rebuildAll)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    Rigidbody2D_CollectColliders(*transform, true, colliders);
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled())
            continue;
        if (rebuildAll)
            collider->RecreateShapes(nullptr);
        else if (collider->IsAddedToManager())
            collider->ReattachToRigidbody();
    }
    if (!rebuildAll)
        return;
    dynamic_array<Rigidbody2D*> below(kMemTempAlloc);
    Rigidbody2D_CollectNearestBelow(*transform, below);
    for (Rigidbody2D* rb : below)
        rb->FindParentRigidbody(nullptr);
}

void Rigidbody2D::Deactivate(int deactivateOperation)
{
    Super::Deactivate(deactivateOperation);
    DestroyBody(deactivateOperation);
}

void Rigidbody2D::DestroyBody(int deactivateOperation)
{
    if (m_Body == nullptr)
        return;
    if (deactivateOperation != kDeactivateDestroyGameObject)
    {
        dynamic_array<Rigidbody2D*> below(kMemTempAlloc);
        if (Transform* transform = GetTransformPtr())
            Rigidbody2D_CollectNearestBelow(*transform, below);
        for (Rigidbody2D* rb : below)
            rb->FindParentRigidbody(this);
    }
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    const bool stillActive = IsActive() && deactivateOperation == kDeactivateDestroyComponent;
    for (Collider2D* collider : colliders)
    {
        if (stillActive)
            collider->RecreateShapes(this); // onto another rigid body or the ground body
        else
            collider->DestroyShapes(Collider2DDestroyReason::Deactivation,
                                    deactivateOperation != kDeactivateDestroyGameObject);
    }
    UpdateConstraintJoints(true);
    m_Body->GetWorld()->DestroyBody(m_Body);
    m_Body = nullptr;
    if (m_PhysicsScene != nullptr)
        m_PhysicsScene->RemoveFromDepthOrder(*this);
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->UnregisterRigidbodyTransform(*this);
    m_PhysicsScene = nullptr;
}

void Rigidbody2D::ForgetWorld()
{
    m_Body = nullptr;
    m_ConstraintJointX = nullptr;
    m_ConstraintJointY = nullptr;
    m_PhysicsScene = nullptr;
    m_Poses.m_InterpolationIndex = -1;
}

Vector2f Rigidbody2D::GetPosition() const
{
    AutoSyncPhysics2DTransforms();
    if (m_Body != nullptr)
        return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector3f p = transform->GetPosition();
    return Vector2f(p.x, p.y);
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (m_Body == nullptr)
        return;
    const physics2d::b2Vec2 p(
        Rigidbody2D_Clamp(position.x, -kRigidbody2DLimit, kRigidbody2DLimit, m_Body->GetPosition().x),
        Rigidbody2D_Clamp(position.y, -kRigidbody2DLimit, kRigidbody2DLimit, m_Body->GetPosition().y));
    m_Body->SetTransform(p, m_Body->GetAngle());
    WakeBody();
    FinishMovePosition();
    m_Poses.m_InterpolationActive = false;
}

float Rigidbody2D::GetRotation() const
{
    AutoSyncPhysics2DTransforms();
    if (m_Body != nullptr)
        return m_Body->GetAngle() * kRigidbody2DRadToDeg;
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? Physics2DAngleAboutZ(transform->GetRotation()) * kRigidbody2DRadToDeg
                                : 0.0f;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (m_Body == nullptr)
        return;
    const float current = m_Body->GetAngle() * kRigidbody2DRadToDeg;
    const float clamped = Rigidbody2D_Clamp(degrees, -kRigidbody2DLimit, kRigidbody2DLimit, current);
    m_Body->SetTransform(m_Body->GetPosition(), clamped * kRigidbody2DDegToRad);
    WakeBody();
    FinishMoveRotation();
    m_Poses.m_InterpolationActive = false;
}

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    AutoSyncPhysics2DTransforms();
    if (m_BodyType == RigidbodyType2D::Static)
    {
        LOG_WARNING_OBJECT(GetInstanceID(), "Cannot use 'MovePosition' on a static body.");
        return;
    }
    if (m_Body == nullptr || !std::isfinite(target.x) || !std::isfinite(target.y))
        return;
    if (!m_Poses.m_MovePositionPending)
        m_Poses.m_SavedLinearVelocity =
            Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
    if (m_Body->GetType() != physics2d::b2_staticBody)
    {
        const float dt =
            GetPhysicsManager2DPtr() != nullptr ? GetPhysicsManager2DPtr()->GetFixedTimeStep() : 0.02f;
        const physics2d::b2Vec2 v =
            (1.0f / dt) * (physics2d::b2Vec2(target.x, target.y) - m_Body->GetPosition());
        if (v.LengthSquared() > 0.0f)
            WakeBody();
        m_Body->SetLinearVelocity(v);
    }
    m_Body->m_linearDamping = 0.0f;
    m_Poses.m_MovePositionPending = true;
}

void Rigidbody2D::MoveRotation(float degrees)
{
    AutoSyncPhysics2DTransforms();
    if (m_BodyType == RigidbodyType2D::Static)
    {
        LOG_WARNING_OBJECT(GetInstanceID(), "Cannot use 'MoveRotation' on a static body.");
        return;
    }
    if (m_Body == nullptr || !std::isfinite(degrees))
        return;
    if (!m_Poses.m_MoveRotationPending)
        m_Poses.m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    const float difference = Rigidbody2D_WrapAngle(degrees * kRigidbody2DDegToRad - m_Body->GetAngle());
    if (m_Body->GetType() != physics2d::b2_staticBody &&
        (m_Body->m_flags & physics2d::b2Body::e_fixedRotationFlag) == 0)
    {
        const float dt =
            GetPhysicsManager2DPtr() != nullptr ? GetPhysicsManager2DPtr()->GetFixedTimeStep() : 0.02f;
        const float w = difference / dt;
        if (w * w > 0.0f)
            WakeBody();
        m_Body->SetAngularVelocity(w);
    }
    m_Body->m_angularDamping = 0.0f;
    m_Poses.m_MoveRotationPending = true;
}

void Rigidbody2D::FinishMovePosition()
{
    if (!m_Poses.m_MovePositionPending)
        return;
    m_Poses.m_MovePositionPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != physics2d::b2_staticBody)
    {
        const physics2d::b2Vec2 saved(m_Poses.m_SavedLinearVelocity.x, m_Poses.m_SavedLinearVelocity.y);
        if (saved.LengthSquared() > 0.0f)
            WakeBody();
        m_Body->SetLinearVelocity(saved);
    }
    m_Body->m_linearDamping = m_LinearDrag;
}

void Rigidbody2D::FinishMoveRotation()
{
    if (!m_Poses.m_MoveRotationPending)
        return;
    m_Poses.m_MoveRotationPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != physics2d::b2_staticBody &&
        (m_Body->m_flags & physics2d::b2Body::e_fixedRotationFlag) == 0)
    {
        if (m_Poses.m_SavedAngularVelocity != 0.0f)
            WakeBody();
        m_Body->SetAngularVelocity(m_Poses.m_SavedAngularVelocity);
    }
    m_Body->m_angularDamping = m_AngularDrag;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    AutoSyncPhysics2DTransforms();
    return GetVelocityWithoutSync();
}

Vector2f Rigidbody2D::GetVelocityWithoutSync() const
{
    if (m_Body == nullptr || m_BodyType == RigidbodyType2D::Static)
        return Vector2f(0.0f, 0.0f);
    if (m_Poses.m_MovePositionPending)
        return m_Poses.m_SavedLinearVelocity;
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_BodyType == RigidbodyType2D::Static)
    {
        LOG_WARNING_OBJECT(GetInstanceID(), "Cannot use 'velocity' on a static body.");
        return;
    }
    if (m_Body == nullptr)
        return;
    const Vector2f v(Rigidbody2D_Clamp(velocity.x, -kRigidbody2DLimit, kRigidbody2DLimit, 0.0f),
                     Rigidbody2D_Clamp(velocity.y, -kRigidbody2DLimit, kRigidbody2DLimit, 0.0f));
    if (m_Poses.m_MovePositionPending)
    {
        m_Poses.m_SavedLinearVelocity = v;
        return;
    }
    if (m_Body->GetType() == physics2d::b2_staticBody)
        return;
    if (v.x * v.x + v.y * v.y > 0.0f)
        WakeBody();
    m_Body->SetLinearVelocity(physics2d::b2Vec2(v.x, v.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr || m_BodyType == RigidbodyType2D::Static)
        return 0.0f;
    const float w =
        m_Poses.m_MoveRotationPending ? m_Poses.m_SavedAngularVelocity : m_Body->GetAngularVelocity();
    return w * kRigidbody2DRadToDeg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (m_BodyType == RigidbodyType2D::Static)
    {
        LOG_WARNING_OBJECT(GetInstanceID(), "Cannot use 'angularVelocity' on a static body.");
        return;
    }
    if (m_Body == nullptr)
        return;
    const float w = Rigidbody2D_Clamp(degreesPerSecond, -kRigidbody2DLimit, kRigidbody2DLimit, 0.0f) *
                    kRigidbody2DDegToRad;
    if (m_Poses.m_MoveRotationPending)
    {
        m_Poses.m_SavedAngularVelocity = w;
        return;
    }
    if (m_Body->GetType() == physics2d::b2_staticBody ||
        (m_Body->m_flags & physics2d::b2Body::e_fixedRotationFlag) != 0)
        return;
    if (w * w > 0.0f)
        WakeBody();
    m_Body->SetAngularVelocity(w);
}

bool Rigidbody2DBodyOwner::GetUseAutoMass() const
{
    return m_Owner.m_UseAutoMass;
}

float Rigidbody2DBodyOwner::GetMass() const
{
    return m_Owner.m_Mass;
}

void Rigidbody2DBodyOwner::SetMass(float mass)
{
    m_Owner.m_Mass = Physics2DClampStored(mass, 0.0001f, kRigidbody2DLimit, m_Owner.m_Mass);
}

void Rigidbody2DBodyOwner::UpdateConstraints(physics2d::b2Body*)
{
    m_Owner.UpdateConstraintJoints(false);
}

Rigidbody2D* GetRigidbody2DOfBody(const physics2d::b2Body* body)
{
    return body != nullptr && body->GetOwner() != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData())
                                                          : nullptr;
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LOG_WARNING_OBJECT(GetInstanceID(),
                           "Mass cannot be set on the rigid-body when it is using auto-mass.");
        return;
    }
    m_Mass = Physics2DClampStored(mass, 0.0001f, kRigidbody2DLimit, m_Mass);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetUseAutoMass(bool useAutoMass)
{
    if (useAutoMass == m_UseAutoMass)
        return;
    m_UseAutoMass = useAutoMass;
    // Fixture densities depend on it.
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RecreateShapes(nullptr);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetDrag(float linearDrag, float angularDrag)
{
    m_LinearDrag = Rigidbody2D_Clamp(linearDrag, 0.0f, kRigidbody2DLimit, m_LinearDrag);
    m_AngularDrag = Rigidbody2D_Clamp(angularDrag, 0.0f, kRigidbody2DLimit, m_AngularDrag);
    if (m_Body == nullptr)
        return;
    if (!m_Poses.m_MovePositionPending)
        m_Body->m_linearDamping = m_LinearDrag;
    if (!m_Poses.m_MoveRotationPending)
        m_Body->m_angularDamping = m_AngularDrag;
}

void Rigidbody2D::SetInterpolation(RigidbodyInterpolation2D mode)
{
    if (mode == m_Interpolate)
        return;
    m_Interpolate = mode;
    if (m_PhysicsScene != nullptr)
        m_PhysicsScene->MarkDepthOrderDirty();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = Rigidbody2D_Clamp(scale, -kRigidbody2DLimit, kRigidbody2DLimit, m_GravityScale);
    if (m_Body == nullptr || !(std::fabs(m_Body->m_gravityScale - m_GravityScale) > 0.000001f))
        return;
    m_Body->m_gravityScale = m_GravityScale;
    if (m_GravityScale != 0.0f)
        WakeBody();
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type, bool force)
{
    const int value = static_cast<int>(type);
    if (value < 0 || value > 2)
        type = RigidbodyType2D::Dynamic;
    const bool changed = type != m_BodyType;
    m_BodyType = type;
    if ((!changed && !force) || m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RecreateShapes(nullptr);
    // SetType zeroes the motion of a body that becomes static, so nothing is left to clear here.
    m_Body->SetType(Rigidbody2D_SolverType(type));
    m_Poses.Reset();
    FinishMovePosition();
    FinishMoveRotation();
    UpdateConstraintJoints(false);
    RefreshAttachedColliders();
    FindParentRigidbody(nullptr);
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    m_Simulated = simulated;
    if (m_Body == nullptr)
        return;
    if (simulated)
    {
        m_Poses.m_InterpolationActive = false;
        m_Poses.Reset();
        FinishMovePosition();
        FinishMoveRotation();
        if (Transform* transform = GetTransformPtr())
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(&position, &rotation);
            m_Body->SetTransform(physics2d::b2Vec2(position.x, position.y), Physics2DAngleAboutZ(rotation));
        }
    }
    m_Body->SetActive(simulated);
}

void Rigidbody2D::SetCollisionDetectionMode(int mode)
{
    m_CollisionDetection = mode == 1 ? 1 : 0;
    if (m_Body != nullptr)
        m_Body->SetBullet(m_CollisionDetection == 1);
}

void Rigidbody2D::SetSleepMode(RigidbodySleepMode2D mode)
{
    const int value = static_cast<int>(mode);
    m_SleepingMode = value < 0 || value > 2 ? RigidbodySleepMode2D::StartAwake : mode;
    if (m_Body == nullptr)
        return;
    if (m_SleepingMode != RigidbodySleepMode2D::NeverSleep)
    {
        m_Body->m_flags |= physics2d::b2Body::e_autoSleepFlag;
    }
    else
    {
        m_Body->m_flags &= ~physics2d::b2Body::e_autoSleepFlag;
        WakeBody();
    }
    if (m_SleepingMode == RigidbodySleepMode2D::StartAsleep)
        m_Body->m_flags |= physics2d::b2Body::e_startAsleepFlag;
    else
        m_Body->m_flags &= ~physics2d::b2Body::e_startAsleepFlag;
    if (m_SleepingMode == RigidbodySleepMode2D::StartAsleep &&
        m_Body->GetLinearVelocity().LengthSquared() < 1.1920929e-7f &&
        std::fabs(m_Body->GetAngularVelocity()) < 1.1920929e-7f)
        SleepBody();
}

void Rigidbody2D::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    m_Constraints = constraints;
    if (m_Body != nullptr)
        UpdateConstraintJoints(false);
    if (constraints != 0 && m_BodyType == RigidbodyType2D::Static)
        LOG_WARNING_OBJECT(GetInstanceID(), "Cannot use 'constraints' on a static body.");
}

void Rigidbody2D::SetFixedAngle(bool fixedAngle)
{
    SetConstraints(fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

void Rigidbody2D::SetSleeping(bool sleep)
{
    if (m_Body == nullptr)
        return;
    if (sleep)
        SleepBody();
    else
        WakeBody();
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

// Forces act only on dynamic bodies; a non-finite input (any term of the sum) is ignored rather than
// poisoning the body.
bool Rigidbody2D::AcceptsForce(float inputSum) const
{
    return m_Body != nullptr && m_BodyType == RigidbodyType2D::Dynamic &&
           m_Body->GetType() == physics2d::b2_dynamicBody && std::isfinite(inputSum);
}

void Rigidbody2D::AddForce(const Vector2f& force, ForceMode2D mode)
{
    if (!AcceptsForce(force.x + force.y))
        return;
    WakeBody();
    if (mode == ForceMode2D::Force)
        m_Body->m_force += physics2d::b2Vec2(force.x, force.y);
    else
        m_Body->m_linearVelocity += m_Body->m_invMass * physics2d::b2Vec2(force.x, force.y);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& worldPoint, ForceMode2D mode)
{
    if (!AcceptsForce(force.x + force.y + worldPoint.x + worldPoint.y))
        return;
    WakeBody();
    const physics2d::b2Vec2 f(force.x, force.y);
    const physics2d::b2Vec2 r = physics2d::b2Vec2(worldPoint.x, worldPoint.y) - m_Body->GetWorldCenter();
    const float torque = r.x * f.y - r.y * f.x;
    if (mode == ForceMode2D::Force)
    {
        m_Body->m_force += f;
        m_Body->m_torque += torque;
    }
    else
    {
        m_Body->m_linearVelocity += m_Body->m_invMass * f;
        m_Body->m_angularVelocity += m_Body->m_invI * torque;
    }
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode)
{
    if (!AcceptsForce(torque))
        return;
    WakeBody();
    if (mode == ForceMode2D::Force)
        m_Body->m_torque += torque;
    else
        m_Body->m_angularVelocity += m_Body->m_invI * torque;
}

void Rigidbody2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->SetSharedMaterial(collider->GetSharedMaterial());
}

int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& outColliders) const
{
    if (m_Body == nullptr)
        return 0;
    int added = 0;
    const size_t start = outColliders.size();
    for (physics2d::b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        Collider2D* collider = static_cast<Collider2D*>(f->GetUserData());
        bool seen = false;
        for (size_t i = start; i < outColliders.size() && !seen; ++i)
            seen = outColliders[i] == collider;
        if (collider != nullptr && !seen)
        {
            outColliders.push_back(collider);
            ++added;
        }
    }
    return added;
}

void Rigidbody2D::RefreshAttachedColliders()
{
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (GetAttachedColliders(colliders) == 0)
        return;
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->GetFixtures().empty())
            continue;
        collider->Refilter();
        if (m_BodyType == RigidbodyType2D::Static)
            collider->WakeContactBodies();
    }
    WakeBody();
}

void Rigidbody2D::FindParentRigidbody(const Rigidbody2D* excluded)
{
    m_ParentRigidbody = nullptr;
    if (m_BodyType == RigidbodyType2D::Static)
        return;
    Transform* transform = GetTransformPtr();
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr;
         t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        Rigidbody2D* rb = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
        if (rb != nullptr && rb != excluded)
        {
            m_ParentRigidbody = rb;
            return;
        }
    }
}

void Rigidbody2D::UpdateConstraintJoints(bool destroyOnly)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    physics2d::b2World* world = m_Body->GetWorld();
    if (m_ConstraintJointX != nullptr)
        world->DestroyJoint(m_ConstraintJointX);
    if (m_ConstraintJointY != nullptr)
        world->DestroyJoint(m_ConstraintJointY);
    m_ConstraintJointX = m_ConstraintJointY = nullptr;
    if (destroyOnly || m_BodyType == RigidbodyType2D::Static || m_PhysicsScene == nullptr)
        return;
    physics2d::b2Body* ground = m_PhysicsScene->GetGroundBody();
    auto makeJoint = [&](const physics2d::b2Vec2& worldAxis)
    {
        physics2d::b2WheelJointDef def;
        def.Initialize(ground, m_Body, m_Body->GetWorldCenter(), worldAxis);
        def.frequencyHz = 0.0f;
        def.dampingRatio = 0.7f;
        def.enableMotor = false;
        def.motorSpeed = 0.0f;
        def.maxMotorTorque = 0.0f;
        def.collideConnected = true;
        return world->CreateJoint(&def);
    };
    if ((m_Constraints & kFreezePositionX) != 0)
        m_ConstraintJointX = makeJoint(physics2d::b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_ConstraintJointY = makeJoint(physics2d::b2Vec2(1.0f, 0.0f));
}

void Rigidbody2D::ResetBodyPose()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(physics2d::b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != physics2d::b2_staticBody)
    {
        m_Body->m_linearVelocity.SetZero();
        if ((m_Body->m_flags & physics2d::b2Body::e_fixedRotationFlag) == 0)
            m_Body->m_angularVelocity = 0.0f;
    }
}

void Rigidbody2D::UpdateDepthOrder()
{
    if (m_PhysicsScene == nullptr)
        return;
    m_PhysicsScene->RemoveFromDepthOrder(*this);
    Transform* transform = GetTransformPtr();
    m_Depth = transform != nullptr ? transform->GetDepth() : 0;
    m_PhysicsScene->AddToDepthOrder(*this);
}
