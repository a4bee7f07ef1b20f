// Contact classes, the creator table and the narrow-phase update with its listener reports.
#include "Modules/Physics2D/solver/b2Contact.h"

#include <mutex>
#include <new>

#include "Modules/Physics2D/solver/Internal/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"

namespace physics2d
{
namespace
{
const b2CircleShape* Contact_Circle(const b2Fixture* f)
{
    return static_cast<const b2CircleShape*>(f->m_shape);
}
const b2PolygonShape* Contact_Polygon(const b2Fixture* f)
{
    return static_cast<const b2PolygonShape*>(f->m_shape);
}
const b2EdgeShape* Contact_Edge(const b2Fixture* f)
{
    return static_cast<const b2EdgeShape*>(f->m_shape);
}
const b2ChainShape* Contact_Chain(const b2Fixture* f)
{
    return static_cast<const b2ChainShape*>(f->m_shape);
}
const b2CapsuleShape* Contact_Capsule(const b2Fixture* f)
{
    return static_cast<const b2CapsuleShape*>(f->m_shape);
}

// Capsules, edges and chain segments enter the rounded polygon routine as two-vertex polygons.
void Contact_SegmentPolygon(b2PolygonShape* out, const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    out->SetAsSegment(v1, v2);
    out->m_radius = radius;
}

bool Contact_IsThin(const b2Shape* shape)
{
    return shape->m_radius <= b2_polygonRadius;
}
} // namespace

#define KOVRA_B2_CONTACT_CLASS(Name, ...)                                                                    \
    class Name final : public b2Contact                                                                      \
    {                                                                                                        \
    public:                                                                                                  \
        Name(b2Fixture* fA, int iA, b2Fixture* fB, int iB) : b2Contact(fA, iA, fB, iB) {}                    \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA,                                          \
                      const b2Transform& xfB) override __VA_ARGS__                                           \
    };

KOVRA_B2_CONTACT_CLASS(b2CircleContact, {
    b2CollideCircles(manifold, Contact_Circle(m_fixtureA), xfA, Contact_Circle(m_fixtureB), xfB);
})
KOVRA_B2_CONTACT_CLASS(b2PolygonAndCircleContact, {
    b2CollidePolygonAndCircle(manifold, Contact_Polygon(m_fixtureA), xfA, Contact_Circle(m_fixtureB), xfB);
})
KOVRA_B2_CONTACT_CLASS(b2PolygonContact, {
    const b2PolygonShape* a = Contact_Polygon(m_fixtureA);
    const b2PolygonShape* b = Contact_Polygon(m_fixtureB);
    if (Contact_IsThin(a) && Contact_IsThin(b))
        b2CollidePolygons(manifold, a, xfA, b, xfB);
    else
        b2CollideRoundedPolygons(manifold, a, xfA, b, xfB);
})
KOVRA_B2_CONTACT_CLASS(b2EdgeAndCircleContact, {
    b2CollideEdgeAndCircle(manifold, Contact_Edge(m_fixtureA), xfA, Contact_Circle(m_fixtureB), xfB);
})
KOVRA_B2_CONTACT_CLASS(b2EdgeAndPolygonContact, {
    b2CollideEdgeAndPolygon(manifold, Contact_Edge(m_fixtureA), xfA, Contact_Polygon(m_fixtureB), xfB);
})
KOVRA_B2_CONTACT_CLASS(b2ChainAndCircleContact, {
    b2EdgeShape edge;
    Contact_Chain(m_fixtureA)->GetChildEdge(&edge, m_indexA);
    b2CollideEdgeAndCircle(manifold, &edge, xfA, Contact_Circle(m_fixtureB), xfB);
})
KOVRA_B2_CONTACT_CLASS(b2ChainAndPolygonContact, {
    const b2ChainShape* chain = Contact_Chain(m_fixtureA);
    const b2PolygonShape* polygon = Contact_Polygon(m_fixtureB);
    if (Contact_IsThin(chain) && Contact_IsThin(polygon))
    {
        b2EdgeShape edge;
        chain->GetChildEdge(&edge, m_indexA);
        b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
    }
    else
    {
        b2PolygonShape segment;
        Contact_SegmentPolygon(&segment, chain->m_vertices[m_indexA], chain->m_vertices[m_indexA + 1],
                               chain->m_radius);
        b2CollideRoundedPolygons(manifold, &segment, xfA, polygon, xfB);
    }
})
KOVRA_B2_CONTACT_CLASS(b2CapsuleAndCircleContact, {
    const b2CapsuleShape* capsule = Contact_Capsule(m_fixtureA);
    b2EdgeShape edge;
    edge.Set(capsule->m_vertex1, capsule->m_vertex2);
    edge.m_radius = capsule->m_radius;
    b2CollideEdgeAndCircle(manifold, &edge, xfA, Contact_Circle(m_fixtureB), xfB);
})
KOVRA_B2_CONTACT_CLASS(b2CapsuleContact, {
    const b2CapsuleShape* a = Contact_Capsule(m_fixtureA);
    const b2CapsuleShape* b = Contact_Capsule(m_fixtureB);
    b2PolygonShape pa, pb;
    Contact_SegmentPolygon(&pa, a->m_vertex1, a->m_vertex2, a->m_radius);
    Contact_SegmentPolygon(&pb, b->m_vertex1, b->m_vertex2, b->m_radius);
    b2CollideRoundedPolygons(manifold, &pa, xfA, &pb, xfB);
})
KOVRA_B2_CONTACT_CLASS(b2PolygonAndCapsuleContact, {
    const b2CapsuleShape* b = Contact_Capsule(m_fixtureB);
    b2PolygonShape pb;
    Contact_SegmentPolygon(&pb, b->m_vertex1, b->m_vertex2, b->m_radius);
    b2CollideRoundedPolygons(manifold, Contact_Polygon(m_fixtureA), xfA, &pb, xfB);
})
KOVRA_B2_CONTACT_CLASS(b2EdgeAndCapsuleContact, {
    const b2EdgeShape* a = Contact_Edge(m_fixtureA);
    const b2CapsuleShape* b = Contact_Capsule(m_fixtureB);
    b2PolygonShape pa, pb;
    Contact_SegmentPolygon(&pa, a->m_vertex1, a->m_vertex2, a->m_radius);
    Contact_SegmentPolygon(&pb, b->m_vertex1, b->m_vertex2, b->m_radius);
    b2CollideRoundedPolygons(manifold, &pa, xfA, &pb, xfB);
})
KOVRA_B2_CONTACT_CLASS(b2ChainAndCapsuleContact, {
    const b2ChainShape* a = Contact_Chain(m_fixtureA);
    const b2CapsuleShape* b = Contact_Capsule(m_fixtureB);
    b2PolygonShape pa, pb;
    Contact_SegmentPolygon(&pa, a->m_vertices[m_indexA], a->m_vertices[m_indexA + 1], a->m_radius);
    Contact_SegmentPolygon(&pb, b->m_vertex1, b->m_vertex2, b->m_radius);
    b2CollideRoundedPolygons(manifold, &pa, xfA, &pb, xfB);
})
#undef KOVRA_B2_CONTACT_CLASS

namespace
{
typedef b2Contact* ContactCreateFcn(b2Fixture*, int, b2Fixture*, int, b2BlockAllocator*);
typedef void ContactDestroyFcn(b2Contact*, b2BlockAllocator*);

struct b2ContactRegister
{
    ContactCreateFcn* createFcn;
    ContactDestroyFcn* destroyFcn;
    bool primary;
};

// Every class fits one block size, so the destroy side frees with the largest class's size class.
template <typename T>
b2Contact* Contact_CreateT(b2Fixture* fA, int iA, b2Fixture* fB, int iB, b2BlockAllocator* allocator)
{
    static_assert(sizeof(T) <= 640, "contact class must fit a pooled block");
    void* mem = allocator->Allocate(sizeof(T));
    return new (mem) T(fA, iA, fB, iB);
}

template <typename T>
void Contact_DestroyT(b2Contact* contact, b2BlockAllocator* allocator)
{
    contact->~b2Contact();
    allocator->Free(contact, sizeof(T));
}

b2ContactRegister s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
std::once_flag s_registersOnce;

template <typename T>
void Contact_Register(b2Shape::Type typeA, b2Shape::Type typeB)
{
    s_registers[typeA][typeB] = {&Contact_CreateT<T>, &Contact_DestroyT<T>, true};
    if (typeA != typeB)
        s_registers[typeB][typeA] = {&Contact_CreateT<T>, &Contact_DestroyT<T>, false};
}

// Filled once per process; call_once because worlds on different threads may create contacts.
void Contact_InitializeRegisters()
{
    Contact_Register<b2CircleContact>(b2Shape::e_circle, b2Shape::e_circle);
    Contact_Register<b2PolygonAndCircleContact>(b2Shape::e_polygon, b2Shape::e_circle);
    Contact_Register<b2PolygonContact>(b2Shape::e_polygon, b2Shape::e_polygon);
    Contact_Register<b2EdgeAndCircleContact>(b2Shape::e_edge, b2Shape::e_circle);
    Contact_Register<b2EdgeAndPolygonContact>(b2Shape::e_edge, b2Shape::e_polygon);
    Contact_Register<b2ChainAndCircleContact>(b2Shape::e_chain, b2Shape::e_circle);
    Contact_Register<b2ChainAndPolygonContact>(b2Shape::e_chain, b2Shape::e_polygon);
    Contact_Register<b2CapsuleAndCircleContact>(b2Shape::e_capsule, b2Shape::e_circle);
    Contact_Register<b2CapsuleContact>(b2Shape::e_capsule, b2Shape::e_capsule);
    Contact_Register<b2PolygonAndCapsuleContact>(b2Shape::e_polygon, b2Shape::e_capsule);
    Contact_Register<b2EdgeAndCapsuleContact>(b2Shape::e_edge, b2Shape::e_capsule);
    Contact_Register<b2ChainAndCapsuleContact>(b2Shape::e_chain, b2Shape::e_capsule);
}
} // namespace

b2Contact::b2Contact(b2Fixture* fA, int indexA, b2Fixture* fB, int indexB)
{
    m_flags = e_enabledFlag | ((fA->m_isSensor || fB->m_isSensor) ? UInt32(e_sensorFlag) : 0u);
    m_fixtureA = fA;
    m_fixtureB = fB;
    m_bodyA = fA->m_body;
    m_bodyB = fB->m_body;
    m_proxyIdA = fA->m_proxies[indexA].proxyId;
    m_proxyIdB = fB->m_proxies[indexB].proxyId;
    m_indexA = indexA;
    m_indexB = indexB;
    m_manifold.pointCount = 0;
    m_prev = nullptr;
    m_next = nullptr;
    m_nodeA = {nullptr, nullptr, nullptr, nullptr};
    m_nodeB = {nullptr, nullptr, nullptr, nullptr};
    m_islandIndexA = -1;
    m_islandIndexB = -1;
    m_radiusA = fA->m_shape->m_radius;
    m_radiusB = fB->m_shape->m_radius;
    m_toiCount = 0;
    m_toi = 1.0f;
    m_friction = b2MixFriction(fA->m_friction, fB->m_friction);
    m_restitution = b2MixRestitution(fA->m_restitution, fB->m_restitution);
    m_tangentSpeed = 0.0f;
    m_arrayIndex = -1;
    m_reportIndex = -1;
    m_reportData = nullptr;
}

// The contact fills one 256-byte block; a field added or moved must not grow it.
static_assert(sizeof(b2Contact) <= 256, "the contact fits a 256-byte block");

b2Contact* b2Contact::Create(b2Fixture* fixtureA, int indexA, b2Fixture* fixtureB, int indexB,
                             b2BlockAllocator* allocator)
{
    std::call_once(s_registersOnce, Contact_InitializeRegisters);
    int type1 = fixtureA->GetType();
    int type2 = fixtureB->GetType();
    const b2ContactRegister& reg = s_registers[type1][type2];
    if (reg.createFcn == nullptr)
        return nullptr; // edges and chains never collide with edges or chains
    if (reg.primary)
        return reg.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    return reg.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    b2Fixture* fixtureA = contact->m_fixtureA;
    b2Fixture* fixtureB = contact->m_fixtureB;
    if (contact->m_manifold.pointCount > 0 && !contact->HasSensor())
    {
        contact->m_bodyA->SetAwake(true);
        contact->m_bodyB->SetAwake(true);
    }
    int typeA = fixtureA->GetType();
    int typeB = fixtureB->GetType();
    s_registers[typeA][typeB].destroyFcn(contact, allocator);
}

void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    worldManifold->Initialize(&m_manifold, m_bodyA->GetTransform(), m_radiusA, m_bodyB->GetTransform(),
                              m_radiusB);
}

unsigned int b2Contact::UpdateDeferred(bool hasListener, b2Manifold* oldManifold)
{
    *oldManifold = m_manifold;
    if ((m_flags & e_persistentDisableFlag) == 0)
        m_flags |= e_enabledFlag;

    bool touching;
    bool wasTouching = (m_flags & e_touchingFlag) != 0;
    bool sensor = HasSensor();
    b2Body* bodyA = m_bodyA;
    b2Body* bodyB = m_bodyB;
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();
    unsigned int deferred = 0;

    if (sensor)
    {
        touching = b2TestOverlap(m_fixtureA->m_shape, m_indexA, m_fixtureB->m_shape, m_indexB, xfA, xfB);
        m_manifold.pointCount = 0;
    }
    else
    {
        m_radiusA = m_fixtureA->m_shape->m_radius;
        m_radiusB = m_fixtureB->m_shape->m_radius;
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;
        // Warm starting: a point keeps the impulses of the old point with the same feature key.
        for (int i = 0; i < m_manifold.pointCount; ++i)
        {
            b2ManifoldPoint* mp2 = m_manifold.points + i;
            mp2->normalImpulse = 0.0f;
            mp2->tangentImpulse = 0.0f;
            for (int j = 0; j < oldManifold->pointCount; ++j)
            {
                if (oldManifold->points[j].id.key == mp2->id.key)
                {
                    mp2->normalImpulse = oldManifold->points[j].normalImpulse;
                    mp2->tangentImpulse = oldManifold->points[j].tangentImpulse;
                    break;
                }
            }
        }
        if (touching != wasTouching)
            deferred |= e_wakeBodiesFlag;
    }

    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;

    if (hasListener)
    {
        if (!wasTouching && touching)
            deferred |= e_beginContactFlag;
        if (touching && !sensor)
            deferred |= e_preSolveFlag;
        if (wasTouching && !touching)
            deferred |= e_endContactFlag;
    }
    return deferred;
}

void b2Contact::Update(b2ContactListener* listener)
{
    b2Manifold oldManifold;
    unsigned int deferred = UpdateDeferred(listener != nullptr, &oldManifold);
    if (deferred & e_wakeBodiesFlag)
    {
        m_bodyA->SetAwake(true);
        m_bodyB->SetAwake(true);
    }
    if (listener == nullptr)
        return;
    if (deferred & e_beginContactFlag)
        listener->BeginContact(this);
    if (deferred & e_endContactFlag)
        listener->EndContact(this);
    if (deferred & e_preSolveFlag)
        listener->PreSolve(this, &oldManifold);
}
} // namespace physics2d
