// Box transforms and box-box tests.
#include "Runtime/Core/Math/AABB.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB* outBox)
{
    const Vector3f center = m.MultiplyPoint3(box.m_Center);
    Vector3f extent;
    for (int r = 0; r < 3; ++r)
        extent[r] = std::fabs(m.Get(r, 0)) * box.m_Extent.x + std::fabs(m.Get(r, 1)) * box.m_Extent.y +
                    std::fabs(m.Get(r, 2)) * box.m_Extent.z;
    outBox->m_Center = center;
    outBox->m_Extent = extent;
}

void TransformAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB* outBox)
{
    MinMaxAABB result;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f p((corner & 1) ? box.m_Max.x : box.m_Min.x, (corner & 2) ? box.m_Max.y : box.m_Min.y,
                         (corner & 4) ? box.m_Max.z : box.m_Min.z);
        result.Encapsulate(m.MultiplyPoint3(p));
    }
    *outBox = result;
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB* outBox)
{
    TransformAABB(box, m, outBox);
}

void TransformAABBMinMax(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB* outBox)
{
    TransformAABB(box, m, outBox);
}

bool AABBLiesWithin(const AABB& a, const AABB& b)
{
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax();
    const Vector3f bMin = b.GetMin(), bMax = b.GetMax();
    for (int i = 0; i < 3; ++i)
        if (!(aMin[i] >= bMin[i] && aMax[i] <= bMax[i]))
            return false;
    return true;
}

bool AABBOverlaps(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool AABBOverlapsInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBs(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* outBox)
{
    const MinMaxAABB result(Max(a.m_Min, b.m_Min), Min(a.m_Max, b.m_Max));
    if (!result.IsValid())
        return false;
    *outBox = result;
    return true;
}

float SqrDistanceToAABB(const Vector3f& point, const Vector3f& center, const Vector3f& extent)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = std::fabs(point[i] - center[i]) - extent[i];
        if (d > 0.0f)
            sum += d * d;
    }
    return sum;
}
