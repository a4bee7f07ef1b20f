// Contact constraints: set-up from manifolds, warm start, velocity iterations with the two-point
// block solver, impulse storage and position correction (discrete and time-of-impact forms).
#include "Modules/Physics2D/solver/Internal/b2ContactSolver.h"

#include "Modules/Physics2D/solver/Internal/b2StackAllocator.h"
#include "Modules/Physics2D/solver/b2Contact.h"

namespace physics2d
{
namespace
{
// Normal, point and separation of one manifold point at the current positions.
struct PositionSolverManifold
{
    void Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA, const b2Transform& xfB,
                    int index)
    {
        normal.Set(1.0f, 0.0f);
        point.SetZero();
        separation = 0.0f;
        switch (pc->type)
        {
        case b2Manifold::e_circles:
        {
            b2Vec2 pointA = b2Mul(xfA, pc->localPoint);
            b2Vec2 pointB = b2Mul(xfB, pc->localPoints[0]);
            normal = pointB - pointA;
            float length = normal.Normalize();
            if (length < b2_epsilon)
                normal.Set(1.0f, 0.0f);
            point = 0.5f * (pointA + pointB);
            separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
            break;
        }
        case b2Manifold::e_faceA:
        {
            normal = b2Mul(xfA.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfA, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            break;
        }
        case b2Manifold::e_faceB:
        {
            normal = b2Mul(xfB.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfB, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            normal = -normal;
            break;
        }
        }
    }
    b2Vec2 normal;
    b2Vec2 point;
    float separation;
};

bool ContactSolver_SolvePositions(const b2ContactPositionConstraint* pcs, int count, b2Position* positions,
                                  float baumgarte, float minAllowed, int toiIndexA, int toiIndexB, bool toi)
{
    float minSeparation = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const b2ContactPositionConstraint* pc = pcs + i;
        int indexA = pc->indexA;
        int indexB = pc->indexB;
        b2Vec2 localCenterA = pc->localCenterA;
        b2Vec2 localCenterB = pc->localCenterB;
        float mA = 0.0f, iA = 0.0f, mB = 0.0f, iB = 0.0f;
        if (!toi || indexA == toiIndexA || indexA == toiIndexB)
        {
            mA = pc->invMassA;
            iA = pc->invIA;
        }
        if (!toi || indexB == toiIndexA || indexB == toiIndexB)
        {
            mB = pc->invMassB;
            iB = pc->invIB;
        }
        b2Vec2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vec2 cB = positions[indexB].c;
        float aB = positions[indexB].a;

        for (int j = 0; j < pc->pointCount; ++j)
        {
            b2Transform xfA, xfB;
            xfA.q.Set(aA);
            xfB.q.Set(aB);
            xfA.p = cA - b2Mul(xfA.q, localCenterA);
            xfB.p = cB - b2Mul(xfB.q, localCenterB);

            PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            b2Vec2 normal = psm.normal;
            b2Vec2 rA = psm.point - cA;
            b2Vec2 rB = psm.point - cB;
            minSeparation = b2Min(minSeparation, psm.separation);

            float C = b2Clamp(baumgarte * (psm.separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            float rnA = b2Cross(rA, normal);
            float rnB = b2Cross(rB, normal);
            float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            float impulse = K > 0.0f ? -C / K : 0.0f;
            b2Vec2 P = impulse * normal;
            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }
        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }
    return minSeparation >= minAllowed;
}
} // namespace

void b2InitializeContactConstraint(const b2TimeStep& step, b2Contact* contact, int index,
                                   b2ContactPositionConstraint* pc, b2ContactVelocityConstraint* vc)
{
    const b2Body* bodyA = contact->m_bodyA;
    const b2Body* bodyB = contact->m_bodyB;
    const b2Manifold* manifold = contact->GetManifold();
    int pointCount = manifold->pointCount;

    vc->friction = contact->m_friction;
    vc->restitution = contact->m_restitution;
    vc->tangentSpeed = contact->m_tangentSpeed;
    vc->indexA = contact->m_islandIndexA;
    vc->indexB = contact->m_islandIndexB;
    vc->invMassA = bodyA->m_invMass;
    vc->invMassB = bodyB->m_invMass;
    vc->invIA = bodyA->m_invI;
    vc->invIB = bodyB->m_invI;
    vc->contactIndex = index;
    vc->pointCount = pointCount;
    vc->K.SetZero();
    vc->normalMass.SetZero();

    pc->indexA = contact->m_islandIndexA;
    pc->indexB = contact->m_islandIndexB;
    pc->invMassA = bodyA->m_invMass;
    pc->invMassB = bodyB->m_invMass;
    pc->localCenterA = bodyA->m_sweep.localCenter;
    pc->localCenterB = bodyB->m_sweep.localCenter;
    pc->invIA = bodyA->m_invI;
    pc->invIB = bodyB->m_invI;
    pc->localNormal = manifold->localNormal;
    pc->localPoint = manifold->localPoint;
    pc->pointCount = pointCount;
    pc->radiusA = contact->m_radiusA;
    pc->radiusB = contact->m_radiusB;
    pc->type = manifold->type;

    for (int j = 0; j < pointCount; ++j)
    {
        const b2ManifoldPoint* cp = manifold->points + j;
        b2VelocityConstraintPoint* vcp = vc->points + j;
        if (step.warmStarting)
        {
            vcp->normalImpulse = step.dtRatio * cp->normalImpulse;
            vcp->tangentImpulse = step.dtRatio * cp->tangentImpulse;
        }
        else
        {
            vcp->normalImpulse = 0.0f;
            vcp->tangentImpulse = 0.0f;
        }
        vcp->rA.SetZero();
        vcp->rB.SetZero();
        vcp->normalMass = 0.0f;
        vcp->tangentMass = 0.0f;
        vcp->velocityBias = 0.0f;
        pc->localPoints[j] = cp->localPoint;
    }
}

void b2InitializeVelocityConstraint(b2ContactVelocityConstraint* vc, const b2ContactPositionConstraint* pc,
                                    const b2Contact* contact, const b2Position* positions,
                                    const b2Velocity* velocities)
{
    float radiusA = pc->radiusA;
    float radiusB = pc->radiusB;
    const b2Manifold* manifold = contact->GetManifold();
    int indexA = vc->indexA;
    int indexB = vc->indexB;
    float mA = vc->invMassA, mB = vc->invMassB;
    float iA = vc->invIA, iB = vc->invIB;
    b2Vec2 localCenterA = pc->localCenterA;
    b2Vec2 localCenterB = pc->localCenterB;
    b2Vec2 cA = positions[indexA].c;
    float aA = positions[indexA].a;
    b2Vec2 vA = velocities[indexA].v;
    float wA = velocities[indexA].w;
    b2Vec2 cB = positions[indexB].c;
    float aB = positions[indexB].a;
    b2Vec2 vB = velocities[indexB].v;
    float wB = velocities[indexB].w;

    b2Transform xfA, xfB;
    xfA.q.Set(aA);
    xfB.q.Set(aB);
    xfA.p = cA - b2Mul(xfA.q, localCenterA);
    xfB.p = cB - b2Mul(xfB.q, localCenterB);
    b2WorldManifold worldManifold;
    worldManifold.Initialize(manifold, xfA, radiusA, xfB, radiusB);
    vc->normal = worldManifold.normal;

    int pointCount = vc->pointCount;
    for (int j = 0; j < pointCount; ++j)
    {
        b2VelocityConstraintPoint* vcp = vc->points + j;
        vcp->rA = worldManifold.points[j] - cA;
        vcp->rB = worldManifold.points[j] - cB;
        float rnA = b2Cross(vcp->rA, vc->normal);
        float rnB = b2Cross(vcp->rB, vc->normal);
        float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
        vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;
        b2Vec2 tangent = b2Cross(vc->normal, 1.0f);
        float rtA = b2Cross(vcp->rA, tangent);
        float rtB = b2Cross(vcp->rB, tangent);
        float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
        vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;
        vcp->velocityBias = 0.0f;
        float vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
        if (vRel < -b2_velocityThreshold)
            vcp->velocityBias = -vc->restitution * vRel;
    }

    if (vc->pointCount == 2)
    {
        b2VelocityConstraintPoint* vcp1 = vc->points + 0;
        b2VelocityConstraintPoint* vcp2 = vc->points + 1;
        float rn1A = b2Cross(vcp1->rA, vc->normal);
        float rn1B = b2Cross(vcp1->rB, vc->normal);
        float rn2A = b2Cross(vcp2->rA, vc->normal);
        float rn2B = b2Cross(vcp2->rB, vc->normal);
        float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
        float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
        float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
        const float kMaxConditionNumber = 1000.0f;
        if (k11 * k11 < kMaxConditionNumber * (k11 * k22 - k12 * k12))
        {
            vc->K.ex.Set(k11, k12);
            vc->K.ey.Set(k12, k22);
            vc->normalMass = vc->K.GetInverse();
        }
        else
        {
            vc->pointCount = 1; // nearly redundant points: solve one
        }
    }
}

void b2WarmStartConstraints(b2ContactVelocityConstraint* vcs, int count, b2Velocity* velocities)
{
    for (int i = 0; i < count; ++i)
    {
        b2ContactVelocityConstraint* vc = vcs + i;
        int indexA = vc->indexA;
        int indexB = vc->indexB;
        float mA = vc->invMassA, iA = vc->invIA;
        float mB = vc->invMassB, iB = vc->invIB;
        b2Vec2 vA = velocities[indexA].v;
        float wA = velocities[indexA].w;
        b2Vec2 vB = velocities[indexB].v;
        float wB = velocities[indexB].w;
        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);
        for (int j = 0; j < vc->pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            wA -= iA * b2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * b2Cross(vcp->rB, P);
            vB += mB * P;
        }
        velocities[indexA].v = vA;
        velocities[indexA].w = wA;
        velocities[indexB].v = vB;
        velocities[indexB].w = wB;
    }
}

void b2SolveVelocityConstraintsRange(b2ContactVelocityConstraint* vcs, int count, b2Velocity* velocities)
{
    for (int i = 0; i < count; ++i)
    {
        b2ContactVelocityConstraint* vc = vcs + i;
        int indexA = vc->indexA;
        int indexB = vc->indexB;
        float mA = vc->invMassA, iA = vc->invIA;
        float mB = vc->invMassB, iB = vc->invIB;
        int pointCount = vc->pointCount;
        b2Vec2 vA = velocities[indexA].v;
        float wA = velocities[indexA].w;
        b2Vec2 vB = velocities[indexB].v;
        float wB = velocities[indexB].w;
        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);
        float friction = vc->friction;

        // Friction first: its bound depends on the normal impulse of the previous iteration.
        for (int j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);
            float maxFriction = friction * vcp->normalImpulse;
            float newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;
            b2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            b2VelocityConstraintPoint* vcp = vc->points;
            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vn = b2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);
            float newImpulse = b2Max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;
            b2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else
        {
            // Block solver: the linear complementarity problem of two points, by enumerating its
            // four cases (both active, only the first, only the second, none).
            b2VelocityConstraintPoint* cp1 = vc->points + 0;
            b2VelocityConstraintPoint* cp2 = vc->points + 1;
            b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);
            b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            float vn1 = b2Dot(dv1, normal);
            float vn2 = b2Dot(dv2, normal);
            b2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            b -= b2Mul(vc->K, a);

            b2Vec2 x;
            bool solved = false;
            x = -b2Mul(vc->normalMass, b);
            if (x.x >= 0.0f && x.y >= 0.0f)
                solved = true;
            if (!solved)
            {
                x.x = -cp1->normalMass * b.x;
                x.y = 0.0f;
                vn2 = vc->K.ex.y * x.x + b.y;
                if (x.x >= 0.0f && vn2 >= 0.0f)
                    solved = true;
            }
            if (!solved)
            {
                x.x = 0.0f;
                x.y = -cp2->normalMass * b.y;
                vn1 = vc->K.ey.x * x.y + b.x;
                if (x.y >= 0.0f && vn1 >= 0.0f)
                    solved = true;
            }
            if (!solved)
            {
                x.x = 0.0f;
                x.y = 0.0f;
                if (b.x >= 0.0f && b.y >= 0.0f)
                    solved = true;
            }
            if (solved)
            {
                b2Vec2 d = x - a;
                b2Vec2 P1 = d.x * normal;
                b2Vec2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }
        velocities[indexA].v = vA;
        velocities[indexA].w = wA;
        velocities[indexB].v = vB;
        velocities[indexB].w = wB;
    }
}

bool b2SolvePositionConstraintsRange(const b2ContactPositionConstraint* pcs, int count, b2Position* positions)
{
    return ContactSolver_SolvePositions(pcs, count, positions, b2_baumgarte, -3.0f * b2_linearSlop, -1, -1,
                                        false);
}

void b2StoreConstraintImpulses(const b2ContactVelocityConstraint* vc, b2Contact* contact)
{
    b2Manifold* manifold = contact->GetManifold();
    for (int j = 0; j < vc->pointCount; ++j)
    {
        manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
        manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
    }
}

b2ContactSolver::b2ContactSolver(b2ContactSolverDef* def)
{
    m_step = def->step;
    m_allocator = def->allocator;
    m_count = def->count;
    m_positionConstraints = (b2ContactPositionConstraint*)m_allocator->Allocate(
        m_count * (int)sizeof(b2ContactPositionConstraint));
    m_velocityConstraints = (b2ContactVelocityConstraint*)m_allocator->Allocate(
        m_count * (int)sizeof(b2ContactVelocityConstraint));
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;
    for (int i = 0; i < m_count; ++i)
        b2InitializeContactConstraint(m_step, m_contacts[i], i, m_positionConstraints + i,
                                      m_velocityConstraints + i);
}

b2ContactSolver::~b2ContactSolver()
{
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

void b2ContactSolver::InitializeVelocityConstraints()
{
    for (int i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2InitializeVelocityConstraint(vc, m_positionConstraints + i, m_contacts[vc->contactIndex],
                                       m_positions, m_velocities);
    }
}

void b2ContactSolver::WarmStart()
{
    b2WarmStartConstraints(m_velocityConstraints, m_count, m_velocities);
}

void b2ContactSolver::SolveVelocityConstraints()
{
    b2SolveVelocityConstraintsRange(m_velocityConstraints, m_count, m_velocities);
}

void b2ContactSolver::StoreImpulses()
{
    for (int i = 0; i < m_count; ++i)
        b2StoreConstraintImpulses(m_velocityConstraints + i,
                                  m_contacts[m_velocityConstraints[i].contactIndex]);
}

bool b2ContactSolver::SolvePositionConstraints()
{
    return b2SolvePositionConstraintsRange(m_positionConstraints, m_count, m_positions);
}

bool b2ContactSolver::SolveTOIPositionConstraints(int toiIndexA, int toiIndexB)
{
    return ContactSolver_SolvePositions(m_positionConstraints, m_count, m_positions, b2_toiBaumgarte,
                                        -1.5f * b2_linearSlop, toiIndexA, toiIndexB, true);
}
} // namespace physics2d
