// Closest points between two convex shape children (GJK on their vertex sets, radii applied at the
// end) and the time of impact of two moving children (conservative advancement on the sweeps).
#pragma once
#include "Modules/Physics2D/solver/b2Math.h"

namespace physics2d
{
class b2Shape;

struct b2DistanceProxy
{
    b2DistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}
    void Set(const b2Shape* shape, int index);
    int GetSupport(const b2Vec2& d) const
    {
        int bestIndex = 0;
        float bestValue = b2Dot(m_vertices[0], d);
        for (int i = 1; i < m_count; ++i)
        {
            float value = b2Dot(m_vertices[i], d);
            if (value > bestValue)
            {
                bestIndex = i;
                bestValue = value;
            }
        }
        return bestIndex;
    }
    const b2Vec2& GetVertex(int index) const { return m_vertices[index]; }

    b2Vec2 m_buffer[2];
    const b2Vec2* m_vertices;
    int m_count;
    float m_radius;
};

struct b2SimplexCache
{
    float metric;
    unsigned short count;
    unsigned char indexA[3];
    unsigned char indexB[3];
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii;
};

struct b2DistanceOutput
{
    b2Vec2 pointA;
    b2Vec2 pointB;
    float distance;
    int iterations;
};

void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);

struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    float tMax;
};

struct b2TOIOutput
{
    enum State
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };
    State state;
    float t;
};

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);
} // namespace physics2d
