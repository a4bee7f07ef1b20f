// The collider base: attachment to a body, fixture building and teardown, material choice and the
// component protocol that decides when a collider has fixtures.
#include "Modules/Physics2D/Collider2D.h"

#include <cmath>

#include "Modules/Physics2D/Internal/Physics2DClamp.h"
#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Modules/Physics2D/Internal/PhysicsContacts2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Fixture.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_ABSTRACT_OBJECT_IN(Collider2D, Collider2D, "", "Physics2D", kCollider2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(Collider2D)

namespace
{
void Collider2D_OnLayersChanged(void* receiver, const EngineMessage&, MessageData&)
{
    static_cast<Collider2D*>(receiver)->Refilter();
}

// A new parent may bring another rigid body to attach to.
void Collider2D_OnParentChanged(void* receiver, const EngineMessage&, MessageData&)
{
    Collider2D* collider = static_cast<Collider2D*>(receiver);
    if (collider->GetEnabled() && collider->IsAddedToManager())
        collider->ReattachToRigidbody();
}

struct Collider2D_Registration
{
    Collider2D_Registration()
    {
        RegisterNativeType(Collider2D::s_Type);
        GetMessageHandlerTable().RegisterHandler(Collider2D::GetTypeStatic(), kLayersChanged,
                                                 &Collider2D_OnLayersChanged);
        GetMessageHandlerTable().RegisterHandler(Collider2D::GetTypeStatic(), kTransformParentChanged,
                                                 &Collider2D_OnParentChanged);
    }
};
Collider2D_Registration s_Collider2DRegistration;

// The first rigid body, from the game object up, that is not `excluded`, is active in the hierarchy
// and (when asked) already has a body.
Rigidbody2D* Collider2D_FindRigidbody(const GameObject& gameObject, const Rigidbody2D* excluded,
                                      bool needBody, Transform** outTransform)
{
    for (Transform* t = gameObject.GetTransformPtr(); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        Rigidbody2D* rb = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
        if (rb == nullptr || rb == excluded || !go->IsActiveInHierarchy())
            continue;
        if (needBody && rb->GetBody() == nullptr)
            continue;
        if (outTransform != nullptr)
            *outTransform = t;
        return rb;
    }
    return nullptr;
}

Matrix4x4f Collider2D_RotationZ(float radians)
{
    Matrix4x4f m;
    m.SetTR(Vector3f(0.0f, 0.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), radians));
    return m;
}

template <class T>
T* Collider2D_NewShape()
{
    void* memory = AllocateMemory(sizeof(T), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
    T* shape = new (memory) T();
    shape->m_radius = physics2d::b2_polygonRadius;
    return shape;
}
} // namespace

Rigidbody2D* FindAttachedRigidbody(const GameObject& gameObject, const Rigidbody2D* excluded)
{
    return Collider2D_FindRigidbody(gameObject, excluded, false, nullptr);
}

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Offset(0.0f, 0.0f), m_Fixtures(kMemPhysics2D), m_ShapeScale(0.0f, 0.0f, 0.0f)
{
}

Collider2D::~Collider2D()
{
    if (m_PhysicsScene != nullptr)
        m_PhysicsScene->RemoveCollider(*this);
}

physics2d::b2CircleShape* Collider2D::NewCircleShape()
{
    return Collider2D_NewShape<physics2d::b2CircleShape>();
}
physics2d::b2PolygonShape* Collider2D::NewPolygonShape()
{
    return Collider2D_NewShape<physics2d::b2PolygonShape>();
}
physics2d::b2ChainShape* Collider2D::NewChainShape()
{
    return Collider2D_NewShape<physics2d::b2ChainShape>();
}
physics2d::b2CapsuleShape* Collider2D::NewCapsuleShape()
{
    return Collider2D_NewShape<physics2d::b2CapsuleShape>();
}

void Collider2D::FreeShape(physics2d::b2Shape* shape)
{
    if (shape == nullptr)
        return;
    switch (shape->GetType())
    {
    case physics2d::b2Shape::e_circle:
    case physics2d::b2Shape::e_edge:
    case physics2d::b2Shape::e_polygon:
    case physics2d::b2Shape::e_chain:
    case physics2d::b2Shape::e_capsule:
        shape->~b2Shape();
        FreeMemory(shape, kMemPhysics2D, __FILE__, __LINE__);
        return;
    default:
        return; // not one of ours: left alone
    }
}

void Collider2D::GetBodyAndShapeMatrix(Rigidbody2D* leaving, physics2d::b2Body*& outBody,
                                       Matrix4x4f& outMatrix) const
{
    outBody = m_PhysicsScene != nullptr ? m_PhysicsScene->GetGroundBody() : nullptr;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        outMatrix.SetIdentity();
        return;
    }
    outMatrix = transform->GetLocalToWorldMatrix();
    Transform* bodyTransform = nullptr;
    Rigidbody2D* rb = Collider2D_FindRigidbody(GetGameObject(), leaving, true, &bodyTransform);
    if (rb == nullptr)
        return;
    outBody = rb->GetBody();
    if (bodyTransform == transform)
    {
        Matrix4x4f noTranslation = outMatrix;
        noTranslation.Get(0, 3) = noTranslation.Get(1, 3) = noTranslation.Get(2, 3) = 0.0f;
        outMatrix = Collider2D_RotationZ(-Physics2DAngleAboutZ(transform->GetRotation())) * noTranslation;
        return;
    }
    Matrix4x4f bodyFrame;
    bodyFrame.SetTR(bodyTransform->GetPosition(),
                    AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f),
                                          Physics2DAngleAboutZ(bodyTransform->GetRotation())));
    Matrix4x4f inverse;
    InvertAffineMatrix(bodyFrame, &inverse);
    outMatrix = inverse * outMatrix;
}

bool Collider2D::CreateFixtures(Rigidbody2D* leaving)
{
    m_ShapeStatus = Collider2DShapeStatus::Ok;
    if (!IsActive() || !GetEnabled() || !IsAddedToManager() || m_PhysicsScene == nullptr ||
        m_PhysicsScene->GetWorld() == nullptr)
        return false;
    physics2d::b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndShapeMatrix(leaving, body, matrix);
    if (body == nullptr)
        return false;

    Collider2DShapeList shapes(kMemTempAlloc);
    const bool made = CreateShapes(shapes, matrix);
    if (made)
    {
        float friction = 0.0f;
        float bounciness = 0.0f;
        GetFrictionAndBounciness(friction, bounciness);
        Rigidbody2D* owner = GetRigidbody2DOfBody(body);
        const bool usesDensity =
            owner != nullptr && owner->GetUseAutoMass() && owner->GetBodyType() == RigidbodyType2D::Dynamic;
        for (physics2d::b2Shape* shape : shapes)
        {
            physics2d::b2FixtureDef def;
            def.shape = shape;
            def.friction = friction;
            def.restitution = bounciness;
            def.density = usesDensity ? m_Density : 1.0f;
            def.isSensor = m_IsTrigger;
            def.userData = this;
            if (physics2d::b2Fixture* fixture = body->CreateFixture(&def, false))
                m_Fixtures.push_back(fixture);
        }
        body->ResetMassData();
        m_ShapeMatrix = matrix;
        Transform* ownerTransform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
        m_ShapeScale =
            ownerTransform != nullptr ? ownerTransform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    }
    for (physics2d::b2Shape* shape : shapes)
        FreeShape(shape);
    return made && !m_Fixtures.empty();
}

void Collider2D::DestroyShapes(Collider2DDestroyReason reason, bool sendMessages)
{
    PhysicsContacts2D* contacts = m_PhysicsScene != nullptr ? m_PhysicsScene->GetContacts() : nullptr;
    if (!m_Fixtures.empty())
    {
        if (reason == Collider2DDestroyReason::Rebuild && contacts != nullptr)
            contacts->MarkPairsForRebuild(this);
        physics2d::b2Body* body = m_Fixtures[0]->GetBody();
        for (size_t i = m_Fixtures.size(); i-- > 0;)
            body->DestroyFixture(m_Fixtures[i], false);
        body->ResetMassData();
        m_Fixtures.clear();
    }
    if (reason != Collider2DDestroyReason::Rebuild && contacts != nullptr)
    {
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        if (reason == Collider2DDestroyReason::Disabling)
        {
            // Without callbacks on disable the ended pairs wait for the next step's report.
            if (settings == nullptr || settings->GetCallbacksOnDisable())
                contacts->ReportContacts(this, sendMessages);
        }
        else
            contacts->RemovePairsOfCollider(this);
    }
    m_ShapeStatus = Collider2DShapeStatus::Ok;
    m_ShapeMatrix.SetIdentity();
}

void Collider2D::ForgetWorld()
{
    m_Fixtures.clear();
    m_ShapeMatrix.SetIdentity();
    m_PhysicsScene = nullptr;
}

void Collider2D::RecreateShapes(Rigidbody2D* leaving)
{
    WakeContactBodies();
    DestroyShapes(leaving != nullptr ? Collider2DDestroyReason::MoveToBody : Collider2DDestroyReason::Rebuild,
                  true);
    if (!CreateFixtures(leaving) && m_PhysicsScene != nullptr && m_PhysicsScene->GetContacts() != nullptr)
        m_PhysicsScene->GetContacts()->RemovePairsOfCollider(this);
    if (!m_Fixtures.empty())
        if (Rigidbody2D* owner = GetRigidbody2DOfBody(m_Fixtures[0]->GetBody()))
            owner->SetSleeping(false);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const Vector2f d = offset - m_Offset;
    // Also refuses NaN: the comparison is false for it.
    if (!(d.x * d.x + d.y * d.y > 1e-10f) || !std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    m_Offset = offset;
    RecreateShapes(nullptr);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    RecreateShapes(nullptr);
}

void Collider2D::SetDensity(float density)
{
    const float clamped = Physics2DClampStored(density, 0.0f, 1000000.0f, m_Density);
    if (clamped == m_Density)
        return;
    m_Density = clamped;
    if (!m_Fixtures.empty())
        RecreateShapes(nullptr);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (!m_Fixtures.empty())
        return GetRigidbody2DOfBody(m_Fixtures[0]->GetBody());
    if (!search || GetGameObjectPtr() == nullptr)
        return nullptr;
    return FindAttachedRigidbody(GetGameObject(), nullptr);
}

void Collider2D::GetFrictionAndBounciness(float& outFriction, float& outBounciness) const
{
    const PhysicsMaterial2D* material = m_Material;
    if (material == nullptr)
        if (const Rigidbody2D* rb = GetAttachedRigidbody(true))
            material = rb->GetMaterial();
    if (material == nullptr)
        if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            material = settings->GetDefaultMaterial();
    outFriction = material != nullptr ? material->GetFriction() : PhysicsMaterial2D::kDefaultFriction;
    outBounciness = material != nullptr ? material->GetBounciness() : PhysicsMaterial2D::kDefaultBounciness;
}

void Collider2D::GetBounds(Vector3f& outCentre, Vector3f& outExtents) const
{
    AutoSyncPhysics2DTransforms();
    const Transform* transform = GetTransformPtr();
    outCentre = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    outExtents = Vector3f(0.0f, 0.0f, 0.0f);
    bool any = false;
    physics2d::b2AABB box;
    box.lowerBound.SetZero();
    box.upperBound.SetZero();
    for (physics2d::b2Fixture* fixture : m_Fixtures)
    {
        const physics2d::b2Transform& xf = fixture->GetBody()->GetTransform();
        const physics2d::b2Shape* shape = fixture->GetShape();
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            physics2d::b2AABB childBox;
            shape->ComputeAABB(&childBox, xf, child, true);
            if (any)
                box.Combine(childBox);
            else
                box = childBox;
            any = true;
        }
    }
    if (!any)
        return;
    const physics2d::b2Vec2 centre = box.GetCenter();
    const physics2d::b2Vec2 extents = box.GetExtents();
    outCentre = Vector3f(centre.x, centre.y, outCentre.z);
    outExtents = Vector3f(extents.x, extents.y, 0.0f);
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    AutoSyncPhysics2DTransforms();
    for (physics2d::b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(),
                                           physics2d::b2Vec2(point.x, point.y)))
            return true;
    return false;
}

void Collider2D::Refilter()
{
    if (m_Fixtures.empty())
        return;
    for (physics2d::b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    physics2d::b2Body* body = m_Fixtures[0]->GetBody();
    body->SetAwake(true); // a static body has its motion zeroed instead and stays asleep
    for (physics2d::b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        physics2d::b2Contact* contact = edge->contact;
        const physics2d::b2Fixture* a = contact->GetFixtureA();
        const physics2d::b2Fixture* b = contact->GetFixtureB();
        contact->m_friction = std::sqrt(a->GetFriction() * b->GetFriction());
        contact->m_restitution =
            a->GetRestitution() > b->GetRestitution() ? a->GetRestitution() : b->GetRestitution();
    }
}

void Collider2D::WakeContactBodies()
{
    if (m_Fixtures.empty())
        return;
    physics2d::b2Body* body = m_Fixtures[0]->GetBody();
    for (physics2d::b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if ((edge->contact->m_flags & physics2d::b2Contact::e_persistentDisableFlag) != 0)
            continue;
        body->SetAwake(true);
        edge->other->SetAwake(true);
    }
}

void Collider2D::SetSharedMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    if (m_Fixtures.empty())
        return;
    float friction = 0.0f;
    float bounciness = 0.0f;
    GetFrictionAndBounciness(friction, bounciness);
    for (physics2d::b2Fixture* fixture : m_Fixtures)
    {
        fixture->m_friction = friction;
        fixture->m_restitution = bounciness;
    }
    Refilter();
}

void Collider2D::ReattachToRigidbody()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Rigidbody2D* current = m_Fixtures.empty() ? nullptr : GetRigidbody2DOfBody(m_Fixtures[0]->GetBody());
    Rigidbody2D* now = FindAttachedRigidbody(GetGameObject(), nullptr);
    if (current == now)
        return;
    RecreateShapes(current);
}

void Collider2D::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    if (!IsActive())
        return;
    if ((awakeMode & (kDidLoadFromDisk | kDidLoadThreaded | kInstantiateOrCreateFromCodeAwakeFromLoad |
                      kActivateAwakeFromLoad)) != 0)
    {
        if (!m_Fixtures.empty())
            DestroyShapes(Collider2DDestroyReason::Rebuild, true);
        CreateFixtures(nullptr);
    }
    else if (awakeMode == kDefaultAwakeFromLoad || (awakeMode & kAnimationAwakeFromLoad) != 0)
    {
        if (GetEnabled())
            RecreateShapes(nullptr);
        else
            DestroyShapes(Collider2DDestroyReason::Disabling, true);
    }
}

void Collider2D::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    if (!enabled)
    {
        DestroyShapes(Collider2DDestroyReason::Disabling, true);
        Super::SetEnabled(false);
        return;
    }
    Super::SetEnabled(true);
    if (IsActive())
        CreateFixtures(nullptr);
}

void Collider2D::Deactivate(int deactivateOperation)
{
    if (m_PhysicsScene != nullptr)
        m_PhysicsScene->RemoveIgnoredPairs(*this);
    DestroyShapes(Collider2DDestroyReason::Deactivation, deactivateOperation != kDeactivateDestroyGameObject);
    Super::Deactivate(deactivateOperation);
    if (deactivateOperation != kDeactivateGameObject)
        m_PhysicsScene = nullptr;
}

void Collider2D::AddToManager()
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager == nullptr)
        return;
    m_PhysicsScene = manager->GetPhysicsScene(manager->GetPhysicsSceneOfGameObject(GetGameObjectPtr()));
    manager->RegisterColliderTransform(*this);
}

void Collider2D::RemoveFromManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->UnregisterColliderTransform(*this);
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Density = Physics2DClampStored(m_Density, 0.0f, 1000000.0f, 1.0f);
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
    if (m_UsedByComposite && GetCompositeUsage() == 0)
        m_UsedByComposite = false;
}

void Collider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
}
