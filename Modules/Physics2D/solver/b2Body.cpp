// Body and fixture operations: construction, fixtures, type changes, mass from the fixtures and
// the owner, teleports, activation, and the broad-phase proxies of fixtures.
#include "Modules/Physics2D/solver/b2Body.h"

#include <new>

#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/Core/Logging/Log.h"

namespace physics2d
{
b2Body::b2Body(const b2BodyDef* bd, b2World* world)
{
    m_flags = 0;
    if (bd->active)
        m_flags |= e_activeFlag;
    if (bd->bullet)
        m_flags |= e_bulletFlag;
    if (bd->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (bd->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (bd->awake)
        m_flags |= e_awakeFlag;
    else
        m_flags |= e_startAsleepFlag;

    m_world = world;
    m_xf.p = bd->position;
    m_xf.q.Set(bd->angle);
    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = bd->angle;
    m_sweep.a = bd->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = bd->linearVelocity;
    m_angularVelocity = bd->angularVelocity;
    m_linearDamping = bd->linearDamping;
    m_angularDamping = bd->angularDamping;
    m_gravityScale = bd->gravityScale;
    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;
    m_type = bd->type;
    if (m_type == b2_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;
    m_islandIndex = -1;
    m_arrayIndex = -1;
    m_userData = bd->userData;
    m_owner = bd->owner;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
    m_reportedInvalid = false;
    // A static body is never awake.
    if (m_type == b2_staticBody)
        SetAwake(false);
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    if (m_world->IsLocked())
        return nullptr;
    if (def == nullptr || def->shape == nullptr)
    {
        LOG_WARNING("2D body: a fixture needs a shape; no fixture was created");
        return nullptr;
    }
    // A shape whose box is not finite (NaN or infinite coordinates or radius) would poison the tree.
    const b2Shape* shape = def->shape;
    bool valid = shape->GetChildCount() > 0 && b2IsValid(shape->m_radius) && shape->m_radius >= 0.0f;
    if (shape->GetType() == b2Shape::e_polygon && static_cast<const b2PolygonShape*>(shape)->m_count < 2)
        valid = false;
    if (valid)
    {
        b2Transform identity;
        identity.SetIdentity();
        for (int i = 0; i < shape->GetChildCount() && valid; ++i)
        {
            b2AABB box;
            shape->ComputeAABB(&box, identity, i, true);
            valid = box.IsValid();
        }
    }
    if (!valid)
    {
        LOG_WARNING(
            "2D body: the fixture's shape is empty or has non-finite geometry; no fixture was created");
        return nullptr;
    }
    b2FixtureDef checked = *def;
    if (!b2IsValid(checked.density) || checked.density < 0.0f)
    {
        LOG_WARNING("2D fixture density %g is negative or not finite; using 0", (double)checked.density);
        checked.density = 0.0f;
    }
    if (!b2IsValid(checked.friction) || checked.friction < 0.0f)
        checked.friction = 0.0f;
    if (!b2IsValid(checked.restitution) || checked.restitution < 0.0f)
        checked.restitution = 0.0f;

    b2BlockAllocator* allocator = &m_world->m_parts->blockAllocator;
    void* memory = allocator->Allocate(sizeof(b2Fixture));
    b2Fixture* fixture = new (memory) b2Fixture;
    fixture->Create(allocator, this, &checked);
    if (m_flags & e_activeFlag)
        fixture->CreateProxies(&m_world->m_parts->contactManager.m_broadPhase, m_xf);
    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;
    fixture->m_body = this;
    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();
    m_world->m_flags |= b2World::e_newFixture;
    return fixture;
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (fixture == nullptr || m_world->IsLocked() || fixture->m_body != this)
        return;
    b2Fixture** node = &m_fixtureList;
    while (*node != nullptr)
    {
        if (*node == fixture)
        {
            *node = fixture->m_next;
            break;
        }
        node = &(*node)->m_next;
    }

    b2ContactEdge* edge = m_contactList;
    while (edge)
    {
        b2Contact* c = edge->contact;
        edge = edge->next;
        if (fixture == c->m_fixtureA || fixture == c->m_fixtureB)
            m_world->m_parts->contactManager.Destroy(c);
    }

    b2BlockAllocator* allocator = &m_world->m_parts->blockAllocator;
    if (m_flags & e_activeFlag)
        fixture->DestroyProxies(&m_world->m_parts->contactManager.m_broadPhase);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->Destroy(allocator);
    fixture->~b2Fixture();
    allocator->Free(fixture, sizeof(b2Fixture));
    --m_fixtureCount;
    if (resetMass)
        ResetMassData();
}

void b2Body::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    b2Vec2 localCenter(0.0f, 0.0f);
    float summedInertia = 0.0f;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
    {
        f->m_massData = b2MassData{0.0f, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f};
        if (f->m_density == 0.0f || f->m_isSensor)
            continue;
        b2MassData massData;
        f->m_shape->ComputeMass(&massData, f->m_density);
        f->m_massData = massData;
        m_mass += massData.mass;
        localCenter += massData.mass * massData.center;
        summedInertia += massData.I;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    // The owner decides the final mass; without one the body behaves as automatic mass.
    bool autoMass = m_owner == nullptr || m_owner->GetUseAutoMass();
    if (autoMass)
    {
        m_mass = b2Clamp(m_mass, 0.0001f, 1000000.0f);
        if (m_owner)
            m_owner->SetMass(m_mass);
    }
    float ownerMass = m_owner ? m_owner->GetMass() : m_mass;
    if (!b2IsValid(ownerMass) || ownerMass <= 0.0f)
        ownerMass = m_mass; // a broken owner mass must not produce an infinite inverse mass

    if (m_flags & e_fixedRotationFlag)
    {
        m_mass = ownerMass;
        m_invMass = 1.0f / m_mass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else if (summedInertia > 0.0f)
    {
        float I = summedInertia - m_mass * b2Dot(localCenter, localCenter);
        I = b2Max(I, b2_epsilon);
        I *= ownerMass / m_mass;
        m_mass = ownerMass;
        m_I = I;
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }
    else
    {
        m_I = 1.0f;
        m_mass = ownerMass;
        m_invI = 1.0f;
        m_invMass = 1.0f / m_mass;
    }

    b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    if (m_owner)
        m_owner->UpdateConstraints(this);
}

void b2Body::SetType(b2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;
    if (m_type == b2_staticBody)
        m_world->MoveBodyToArray(this, false);
    m_type = type;
    ResetMassData();
    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
        m_world->MoveBodyToArray(this, true);
    }
    SetAwake(m_type != b2_staticBody);
    m_sleepTime = 0.0f;
    m_force.SetZero();
    m_torque = 0.0f;

    b2ContactEdge* ce = m_contactList;
    while (ce)
    {
        b2ContactEdge* ce0 = ce;
        ce = ce->next;
        m_world->m_parts->contactManager.Destroy(ce0->contact);
    }
    m_contactList = nullptr;

    b2BroadPhase* broadPhase = &m_world->m_parts->contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
    {
        for (int i = 0; i < f->m_proxyCount; ++i)
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
    }
}

void b2Body::SynchronizeFixtures()
{
    b2Transform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);
    b2BroadPhase* broadPhase = &m_world->m_parts->contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    for (b2JointEdge* jn = m_jointList; jn; jn = jn->next)
    {
        if (jn->other == other && !jn->joint->m_collideConnected)
            return false;
    }
    return true;
}

void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (m_world->IsLocked())
        return;
    if (!position.IsValid() || !b2IsValid(angle))
    {
        LOG_WARNING("2D body: SetTransform with a non-finite position or angle was ignored");
        return;
    }
    m_xf.q.Set(angle);
    m_xf.p = position;
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;
    b2BroadPhase* broadPhase = &m_world->m_parts->contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

void b2Body::SetActive(bool flag)
{
    if (flag == IsActive() || m_world->IsLocked())
        return;
    b2BroadPhase* broadPhase = &m_world->m_parts->contactManager.m_broadPhase;
    if (flag)
    {
        m_flags |= e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
            f->CreateProxies(broadPhase, m_xf);
        m_world->m_flags |= b2World::e_newFixture;
    }
    else
    {
        m_flags &= ~e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
            f->DestroyProxies(broadPhase);
        b2ContactEdge* ce = m_contactList;
        while (ce)
        {
            b2ContactEdge* ce0 = ce;
            ce = ce->next;
            m_world->m_parts->contactManager.Destroy(ce0->contact);
        }
        m_contactList = nullptr;
    }
}

void b2Body::SetFixedRotation(bool flag)
{
    bool status = (m_flags & e_fixedRotationFlag) != 0;
    if (status == flag)
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= ~e_fixedRotationFlag;
    m_angularVelocity = 0.0f;
    ResetMassData();
}

bool b2Body::SetLinearVelocity(const b2Vec2& v)
{
    if (!v.IsValid())
    {
        LOG_WARNING("2D body: a non-finite linear velocity was ignored");
        return false;
    }
    if (m_type == b2_staticBody)
        return true;
    m_linearVelocity = v;
    return true;
}

bool b2Body::SetAngularVelocity(float w)
{
    if (!b2IsValid(w))
    {
        LOG_WARNING("2D body: a non-finite angular velocity was ignored");
        return false;
    }
    if (m_type == b2_staticBody)
        return true;
    m_angularVelocity = w;
    return true;
}

bool b2Body::ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake)
{
    if (!force.IsValid() || !point.IsValid())
    {
        LOG_WARNING("2D body: a non-finite force was ignored");
        return false;
    }
    if (m_type != b2_dynamicBody)
        return true;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
    {
        m_force += force;
        m_torque += b2Cross(point - m_sweep.c, force);
    }
    return true;
}

// ---- fixtures ----

void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_body = body;
    m_next = nullptr;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_density = def->density;
    m_massData = b2MassData{0.0f, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f};
    m_shape = def->shape->Clone(allocator);
    int childCount = m_shape->GetChildCount();
    m_proxies = (b2FixtureProxy*)allocator->Allocate(childCount * sizeof(b2FixtureProxy));
    for (int i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = b2_nullNode;
    }
    m_proxyCount = 0;
}

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    int childCount = m_shape->GetChildCount();
    allocator->Free(m_proxies, childCount * sizeof(b2FixtureProxy));
    m_proxies = nullptr;
    b2DestroyShape(m_shape, allocator);
    m_shape = nullptr;
}

void b2Fixture::CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    m_proxyCount = m_shape->GetChildCount();
    for (int i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i, true);
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void b2Fixture::DestroyProxies(b2BroadPhase* broadPhase)
{
    for (int i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2_nullNode;
    }
    m_proxyCount = 0;
}

void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2)
{
    for (int i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        b2AABB aabb1, aabb2;
        m_shape->ComputeAABB(&aabb1, xf1, proxy->childIndex, true);
        m_shape->ComputeAABB(&aabb2, xf2, proxy->childIndex, true);
        proxy->aabb.Combine(aabb1, aabb2);
        b2Vec2 displacement = xf2.p - xf1.p;
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void b2Fixture::Refilter()
{
    if (m_body == nullptr)
        return;
    for (b2ContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if (contact->m_fixtureA == this || contact->m_fixtureB == this)
            contact->FlagForFiltering();
    }
    b2World* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    b2BroadPhase* broadPhase = &world->m_parts->contactManager.m_broadPhase;
    for (int i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}
} // namespace physics2d
