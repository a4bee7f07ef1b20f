// The joint factory and the shared base: creation by type, destruction, body caching, soft constraints.
#include "Modules/Physics2D/solver/b2Joint.h"

#include <new>

#include "Modules/Physics2D/solver/Internal/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"

namespace physics2d
{
namespace
{
template <typename T, typename D>
b2Joint* Joint_CreateT(const b2JointDef* def, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    return new (mem) T(static_cast<const D*>(def));
}

int Joint_SizeOf(b2JointType type)
{
    switch (type)
    {
    case e_revoluteJoint:
        return (int)sizeof(b2RevoluteJoint);
    case e_prismaticJoint:
        return (int)sizeof(b2PrismaticJoint);
    case e_distanceJoint:
        return (int)sizeof(b2DistanceJoint);
    case e_pulleyJoint:
        return (int)sizeof(b2PulleyJoint);
    case e_mouseJoint:
        return (int)sizeof(b2MouseJoint);
    case e_wheelJoint:
        return (int)sizeof(b2WheelJoint);
    case e_weldJoint:
        return (int)sizeof(b2WeldJoint);
    case e_frictionJoint:
        return (int)sizeof(b2FrictionJoint);
    case e_ropeJoint:
        return (int)sizeof(b2RopeJoint);
    case e_motorJoint:
        return (int)sizeof(b2MotorJoint);
    default:
        return 0;
    }
}
} // namespace

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    switch (def->type)
    {
    case e_revoluteJoint:
        return Joint_CreateT<b2RevoluteJoint, b2RevoluteJointDef>(def, allocator);
    case e_prismaticJoint:
        return Joint_CreateT<b2PrismaticJoint, b2PrismaticJointDef>(def, allocator);
    case e_distanceJoint:
        return Joint_CreateT<b2DistanceJoint, b2DistanceJointDef>(def, allocator);
    case e_pulleyJoint:
        return Joint_CreateT<b2PulleyJoint, b2PulleyJointDef>(def, allocator);
    case e_mouseJoint:
        return Joint_CreateT<b2MouseJoint, b2MouseJointDef>(def, allocator);
    case e_wheelJoint:
        return Joint_CreateT<b2WheelJoint, b2WheelJointDef>(def, allocator);
    case e_weldJoint:
        return Joint_CreateT<b2WeldJoint, b2WeldJointDef>(def, allocator);
    case e_frictionJoint:
        return Joint_CreateT<b2FrictionJoint, b2FrictionJointDef>(def, allocator);
    case e_ropeJoint:
        return Joint_CreateT<b2RopeJoint, b2RopeJointDef>(def, allocator);
    case e_motorJoint:
        return Joint_CreateT<b2MotorJoint, b2MotorJointDef>(def, allocator);
    default:
        return nullptr; // gear joints and unknown types are not built
    }
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    int size = Joint_SizeOf(joint->m_type);
    if (size == 0)
        return;
    joint->~b2Joint();
    allocator->Free(joint, size);
}

b2Joint::b2Joint(const b2JointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_edgeA = {nullptr, nullptr, nullptr, nullptr};
    m_edgeB = {nullptr, nullptr, nullptr, nullptr};
    m_islandIndexA = -1;
    m_islandIndexB = -1;
    m_islandFlag = false;
    m_collideConnected = def->collideConnected;
    m_userData = def->userData;
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
}

void b2Joint::CacheBodies()
{
    m_localCenterA = m_bodyA->m_sweep.localCenter;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassA = m_bodyA->m_invMass;
    m_invMassB = m_bodyB->m_invMass;
    m_invIA = m_bodyA->m_invI;
    m_invIB = m_bodyB->m_invI;
}

b2SoftCoefficients b2ComputeSoft(float frequencyHz, float dampingRatio, float mass, float h, float error)
{
    float omega = 2.0f * b2_pi * frequencyHz;
    float d = 2.0f * mass * dampingRatio * omega;
    float k = mass * omega * omega;
    float gamma = h * (d + h * k);
    gamma = gamma != 0.0f ? 1.0f / gamma : 0.0f;
    return b2SoftCoefficients{gamma, error * h * k * gamma};
}
} // namespace physics2d
