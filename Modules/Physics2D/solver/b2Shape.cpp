// The shape base: clone sizes, destruction, and the circle and capsule ray casts every shape
// type builds on.
#include "Modules/Physics2D/solver/Internal/b2ShapeGeometry.h"

namespace physics2d
{

float b2Shape::GetAABBRadius() const
{
    return m_radius > b2_polygonRadius ? m_radius - b2_polygonRadius : m_radius;
}

int b2Shape::GetCloneSize() const
{
    switch (m_type)
    {
    case e_circle:
        return (int)sizeof(b2CircleShape);
    case e_edge:
        return (int)sizeof(b2EdgeShape);
    case e_polygon:
        return (int)sizeof(b2PolygonShape);
    case e_chain:
        return (int)sizeof(b2ChainShape);
    case e_capsule:
        return (int)sizeof(b2CapsuleShape);
    default:
        return 0;
    }
}

void b2DestroyShape(b2Shape* shape, b2BlockAllocator* allocator)
{
    if (shape == nullptr)
        return;
    int size = shape->GetCloneSize();
    shape->~b2Shape();
    allocator->Free(shape, size);
}

bool b2RayCastCircle(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& center, float radius)
{
    b2Vec2 s = input.p1 - center;
    float b = b2Dot(s, s) - radius * radius;
    b2Vec2 r = input.p2 - input.p1;
    float c = b2Dot(s, r);
    float rr = b2Dot(r, r);
    float sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < b2_epsilon)
        return false;
    float a = -(c + b2Sqrt(sigma));
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        output->normal.Normalize();
        return true;
    }
    return false;
}

bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& s1,
                      const b2Vec2& s2, float radius)
{
    const b2Vec2& p1 = input.p1;
    if (Shapes_CapsuleContains(s1, s2, radius, p1))
        return false;
    b2Vec2 e = s2 - s1;
    float crossE = b2Cross(e, s1 - p1);
    if (crossE * crossE > e.LengthSquared() * radius * radius)
    {
        // The side facing p1: offset along the normal toward p1, ordered so its right normal faces p1.
        b2Vec2 n(e.y, -e.x);
        n.Normalize();
        b2Vec2 a1 = s1, a2 = s2;
        if (b2Dot(n, p1 - s1) < 0.0f)
        {
            n = -n;
            a1 = s2;
            a2 = s1;
        }
        float lambda = 0.0f;
        if (Shapes_TestSegment(&lambda, p1, input.p2, input.maxFraction, a1 + radius * n, a2 + radius * n))
        {
            output->fraction = lambda;
            output->normal = n;
            return true;
        }
    }
    if ((input.p2 - p1).LengthSquared() < b2_epsilon)
        return false;
    const b2Vec2& nearCentre = b2DistanceSquared(p1, s1) <= b2DistanceSquared(p1, s2) ? s1 : s2;
    const b2Vec2& farCentre = &nearCentre == &s1 ? s2 : s1;
    if (b2RayCastCircle(output, input, nearCentre, radius))
        return true;
    return b2RayCastCircle(output, input, farCentre, radius);
}
} // namespace physics2d
