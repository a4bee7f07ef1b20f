// A rigid body of a world: pose and sweep, velocities, forces, mass, fixtures and the edge lists of
// its contacts and joints. Static bodies are never awake. The engine's rigid body writes the
// velocity, force, damping, gravity-scale and flag fields directly; the setters below add the
// checks that keep non-finite values out of the solver.
#pragma once
#include "Modules/Physics2D/solver/b2Fixture.h"

namespace physics2d
{
class b2World;
class b2Contact;
class b2Joint;
class b2BodyOwner;

enum b2BodyType : int
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vec2 linearVelocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    void* userData = nullptr;
    float gravityScale = 1.0f;
    b2BodyOwner* owner = nullptr; // the engine's rigid body; null for the ground and solver-level use
};

struct b2ContactEdge
{
    b2Body* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    b2ContactEdge* next;
};

struct b2JointEdge
{
    b2Body* other;
    b2Joint* joint;
    b2JointEdge* prev;
    b2JointEdge* next;
};

class b2Body
{
public:
    enum
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020,
        e_startAsleepFlag = 0x0100
    };

    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass = true);
    void DestroyFixture(b2Fixture* fixture, bool resetMass = true);
    void SetTransform(const b2Vec2& position, float angle);
    void SetType(b2BodyType type);
    void ResetMassData();
    void SynchronizeFixtures();
    void SetActive(bool flag);
    void SetFixedRotation(bool flag);
    bool ShouldCollide(const b2Body* other) const;

    // The awake rule: waking a static body, and any sleep, zero the motion state.
    void SetAwake(bool flag)
    {
        if (flag && m_type != b2_staticBody)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
            return;
        }
        m_flags &= ~e_awakeFlag;
        m_sleepTime = 0.0f;
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_force.SetZero();
        m_torque = 0.0f;
    }
    // Setters that refuse non-finite input with a logged warning (returning false).
    bool SetLinearVelocity(const b2Vec2& v);
    bool SetAngularVelocity(float w);
    bool ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake);
    void SetBullet(bool flag)
    {
        if (flag)
            m_flags |= e_bulletFlag;
        else
            m_flags &= ~e_bulletFlag;
    }

    b2BodyType GetType() const { return m_type; }
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }
    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    float GetAngularVelocity() const { return m_angularVelocity; }
    float GetMass() const { return m_mass; }
    float GetInertia() const { return m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter); }
    b2Vec2 GetWorldPoint(const b2Vec2& localPoint) const { return b2Mul(m_xf, localPoint); }
    b2Vec2 GetLocalPoint(const b2Vec2& worldPoint) const { return b2MulT(m_xf, worldPoint); }
    b2Vec2 GetWorldVector(const b2Vec2& localVector) const { return b2Mul(m_xf.q, localVector); }
    b2Vec2 GetLocalVector(const b2Vec2& worldVector) const { return b2MulT(m_xf.q, worldVector); }
    b2Fixture* GetFixtureList() { return m_fixtureList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2JointEdge* GetJointList() { return m_jointList; }
    b2Body* GetNext() { return m_next; }
    b2World* GetWorld() { return m_world; }
    void* GetUserData() const { return m_userData; }
    b2BodyOwner* GetOwner() const { return m_owner; }
    int GetArrayIndex() const { return m_arrayIndex; }

    // Constructed only by b2World::CreateBody.
    b2Body(const b2BodyDef* bd, b2World* world);
    ~b2Body() = default;

    void SynchronizeTransform()
    {
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
    }
    // Moves the sweep start to alpha and puts the body there (time of impact).
    void Advance(float alpha)
    {
        m_sweep.Advance(alpha);
        m_sweep.c = m_sweep.c0;
        m_sweep.a = m_sweep.a0;
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
    }

    b2BodyType m_type;
    unsigned short m_flags;
    int m_islandIndex;
    b2Transform m_xf;
    b2Sweep m_sweep;
    b2Vec2 m_linearVelocity;
    float m_angularVelocity;
    b2Vec2 m_force;
    float m_torque;
    b2World* m_world;
    b2Body* m_prev;
    b2Body* m_next;
    b2Fixture* m_fixtureList;
    int m_fixtureCount;
    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;
    float m_mass, m_invMass;
    float m_I, m_invI;
    float m_linearDamping;
    float m_angularDamping;
    float m_gravityScale;
    float m_sleepTime;
    int m_arrayIndex;
    void* m_userData;
    b2BodyOwner* m_owner;
    bool m_reportedInvalid; // a non-finite state was reported once already
};
} // namespace physics2d
