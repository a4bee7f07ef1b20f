// Interfaces the world calls back through: the contact filter (may run on several job threads at
// once during the parallel phases, so it must only read), the contact listener (main thread only),
// query and ray-cast callbacks, and the owner seam through which a body gets its mass and
// constraint updates from the engine's rigid body.
#pragma once
#include "Modules/Physics2D/solver/b2Math.h"

namespace physics2d
{
class b2Fixture;
class b2Contact;
class b2Body;
struct b2Manifold;

struct b2ContactImpulse
{
    float normalImpulses[b2_maxManifoldPoints];
    float tangentImpulses[b2_maxManifoldPoints];
    int count;
};

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() {}
    // Equal non-zero groups decide by their sign; otherwise the category and mask bits must match.
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

class b2ContactListener
{
public:
    virtual ~b2ContactListener() {}
    virtual void BeginContact(b2Contact*) {}
    virtual void EndContact(b2Contact*) {}
    virtual void PreSolve(b2Contact*, const b2Manifold*) {}
    virtual void PostSolve(b2Contact*, const b2ContactImpulse*) {}
};

class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() {}
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

struct b2FixtureProxy;
class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() {}
    virtual bool ReportFixture(b2FixtureProxy* proxy) = 0;
};

class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() {}
    // 0 ends the cast, a positive value clips the ray to that fraction, a negative one ignores.
    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                                float fraction) = 0;
};

// The engine's rigid body as the solver sees it. A non-static body without an owner behaves as if
// its owner used automatic mass: density times area, clamped like automatic mass.
class b2BodyOwner
{
public:
    virtual ~b2BodyOwner() {}
    virtual bool GetUseAutoMass() const = 0;
    virtual float GetMass() const = 0;
    // Called with the clamped automatic mass when GetUseAutoMass is on.
    virtual void SetMass(float mass) = 0;
    // Re-applies frozen rotation / position after the mass changed; may call SetFixedRotation.
    virtual void UpdateConstraints(b2Body* body) = 0;
};
} // namespace physics2d
