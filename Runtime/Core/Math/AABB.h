// Axis-aligned boxes in two forms: AABB (centre and half extents, the serialized and culling form)
// and MinMaxAABB (minimum and maximum corners, the form that grows point by point). An empty
// MinMaxAABB has min +inf and max -inf, so the first Encapsulate sets both corners.
#pragma once
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent; // half size, >= 0 for a valid box

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    static const AABB kZero;
};
static_assert(sizeof(AABB) == 24);

inline constexpr AABB AABB::kZero{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};

class MinMaxAABB
{
public:
    Vector3f m_Min = Vector3f::kInfinity;
    Vector3f m_Max = -Vector3f::kInfinity;

    constexpr MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& minimum, const Vector3f& maximum) : m_Min(minimum), m_Max(maximum) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    // Back to empty.
    void Init()
    {
        m_Min = Vector3f::kInfinity;
        m_Max = -Vector3f::kInfinity;
    }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    AABB ToAABB() const { return AABB((m_Min + m_Max) * 0.5f, (m_Max - m_Min) * 0.5f); }
};

// Centre transformed as a point, extents through the absolute 3x3 block: exact for affine m.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB* outBox);
// The box of the eight transformed corners (translation included), grown from an empty box. The
// three names are one operation; callers use all of them.
void TransformAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB* outBox);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB* outBox);
void TransformAABBMinMax(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB* outBox);

// Box a lies within box b; touching faces count as within.
bool AABBLiesWithin(const AABB& a, const AABB& b);
// Strict on every axis: |ca - cb| < ea + eb. Touching boxes do not overlap.
bool AABBOverlaps(const AABB& a, const AABB& b);
// Inclusive on every axis: |ca - cb| <= ea + eb.
bool AABBOverlapsInclusive(const AABB& a, const AABB& b);
// Intersection of two min/max boxes; false (output untouched) when they do not overlap. Touching
// boxes give a flat box.
bool IntersectAABBs(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* outBox);
// Squared distance from a point to the box; 0 inside.
float SqrDistanceToAABB(const Vector3f& point, const Vector3f& center, const Vector3f& extent);
