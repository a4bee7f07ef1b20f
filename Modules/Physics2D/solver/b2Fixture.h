// A fixture attaches one cloned shape to a body with its material, filter and sensor flag, and
// owns one broad-phase proxy per shape child.
#pragma once
#include "Modules/Physics2D/solver/b2Shape.h"

namespace physics2d
{
class b2Body;
class b2BroadPhase;
class b2Fixture;

struct b2Filter
{
    unsigned short categoryBits = 0x0001;
    unsigned short maskBits = 0xFFFF;
    short groupIndex = 0;
};

struct b2FixtureDef
{
    const b2Shape* shape = nullptr;
    void* userData = nullptr;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

struct b2FixtureProxy
{
    b2AABB aabb;
    b2Fixture* fixture;
    int childIndex;
    int proxyId;
};

class b2Fixture
{
public:
    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    bool IsSensor() const { return m_isSensor; }
    const b2Filter& GetFilterData() const { return m_filter; }
    void SetFilterData(const b2Filter& filter)
    {
        m_filter = filter;
        Refilter();
    }
    void Refilter();
    b2Body* GetBody() { return m_body; }
    const b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() { return m_next; }
    void* GetUserData() const { return m_userData; }
    float GetDensity() const { return m_density; }
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    int GetProxyCount() const { return m_proxyCount; }
    b2FixtureProxy* GetProxies() { return m_proxies; }
    const b2MassData& GetMassData() const { return m_massData; }

    b2MassData m_massData;
    float m_density;
    b2Fixture* m_next;
    b2Body* m_body;
    b2Shape* m_shape;
    float m_friction;
    float m_restitution;
    b2FixtureProxy* m_proxies;
    int m_proxyCount;
    b2Filter m_filter;
    bool m_isSensor; // fixed at creation: the contact manager counts contacts with a sensor
    void* m_userData;

    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);
};
} // namespace physics2d
