// A contact between two fixture children whose fat boxes overlap: its manifold, flags, cached
// radii and material mix. One subclass per shape pair evaluates the manifold; a 5x5 creator table
// picks the class (and swaps the fixtures when the pair is stored the other way round).
#pragma once
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Collision.h"

namespace physics2d
{
class b2ContactListener;
class b2BlockAllocator;

class b2Contact
{
public:
    enum
    {
        e_islandFlag = 0x0001,
        e_touchingFlag = 0x0002,
        e_enabledFlag = 0x0004,
        e_filterFlag = 0x0008,
        e_sensorFlag = 0x0010, // either fixture is a sensor (fixed at creation, as the fixtures' flags)
        e_toiFlag = 0x0020,
        e_persistentDisableFlag = 0x0040,
        e_continuousFlag = 0x0080,
        e_destroyRequestFlag = 0x10000,
        e_wakeBodiesFlag = 0x20000,
        e_beginContactFlag = 0x40000,
        e_preSolveFlag = 0x80000,
        e_endContactFlag = 0x100000,
        e_deferredFlags = 0x1F0000
    };

    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;
    virtual ~b2Contact() {}

    static b2Contact* Create(b2Fixture* fixtureA, int indexA, b2Fixture* fixtureB, int indexB,
                             b2BlockAllocator* allocator);
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);

    void Update(b2ContactListener* listener);
    // Narrow phase without listener calls: returns the flags the parallel collide defers and
    // writes the manifold as it was before this update to *oldManifold (the pre-solve report
    // passes it on; the caller keeps it until then, so the contact does not carry a second copy).
    unsigned int UpdateDeferred(bool hasListener, b2Manifold* oldManifold);

    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }
    // Whether either fixture is a sensor, without loading the fixtures.
    bool HasSensor() const { return (m_flags & e_sensorFlag) != 0; }
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~e_enabledFlag;
    }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }
    int GetChildIndexA() const { return m_indexA; }
    int GetChildIndexB() const { return m_indexB; }
    b2Contact* GetNext() { return m_next; }
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    unsigned int m_flags;
    // The engine's contact reporting reads its index and its pair together in every pre- and
    // post-solve callback, so both sit in the contact's first cache line beside the flags (the
    // index fills the gap before the first pointer); the contact still fits a 256-byte block.
    int m_reportIndex; // owned by the engine's contact reporting; -1 at creation
    void* m_reportData; // owned by the engine's contact reporting; null at creation
    b2Contact* m_prev;
    b2Contact* m_next;
    b2ContactEdge m_nodeA;
    b2ContactEdge m_nodeB;
    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;
    // The fixtures' bodies, copied at creation (a fixture never changes body): the step's hot
    // walks reach a body from its contact without loading the fixture first.
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    // The two children's broad-phase proxies, copied at creation: a fixture's proxies are
    // created and destroyed only together with its contacts (fixture creation and destruction,
    // activation), so they stay valid for the contact's life; collide tests the proxies' boxes
    // without going through the fixtures.
    int m_proxyIdA;
    int m_proxyIdB;
    int m_indexA;
    int m_indexB;
    int m_islandIndexA;
    int m_islandIndexB;
    b2Manifold m_manifold;
    float m_radiusA;
    float m_radiusB;
    int m_toiCount;
    float m_toi;
    float m_friction;
    float m_restitution;
    float m_tangentSpeed;
    int m_arrayIndex;

protected:
    b2Contact(b2Fixture* fixtureA, int indexA, b2Fixture* fixtureB, int indexB);
};

inline float b2MixFriction(float friction1, float friction2)
{
    return b2Sqrt(friction1 * friction2);
}
inline float b2MixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}
} // namespace physics2d
