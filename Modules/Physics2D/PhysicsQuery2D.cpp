#include "Modules/Physics2D/PhysicsQuery2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Collision.h"
#include "Modules/Physics2D/solver/b2Fixture.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"

using namespace physics2d;

namespace
{
// The largest angle a normal-angle range may name; the wrap of hit angles uses the same value.
constexpr float kQueryMaxAngle = 359.9999f;
// How far an infinite ray reaches.
constexpr float kQueryInfiniteDistance = 100000.0f;
// Squared lengths at or below this are no ray at all (2^-46).
constexpr float kQueryMinSegmentLengthSq = 1.4210855e-14f;
constexpr float kQueryRadToDeg = 57.29578f;
constexpr float kQueryDegToRad = 0.017453292f;

bool QueryHitsTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

bool QueryStartsInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings == nullptr || settings->GetQueriesStartInColliders();
}

bool QuerySceneUsable(PhysicsScene2DInstance* scene)
{
    AutoSyncPhysics2DTransforms();
    return scene != nullptr && !scene->IsEmpty();
}

float QueryColliderDepth(const Collider2D& collider)
{
    const Transform* transform = collider.GetTransformPtr();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// The rules every query applies to a candidate fixture: triggers, the excluded collider, the layer
// mask and the depth range. Null when the fixture is rejected, else its collider.
Collider2D* QueryAcceptFixture(const b2Fixture& fixture, const ContactFilter2D& filter,
                               const Collider2D* excluded)
{
    Collider2D* collider = static_cast<Collider2D*>(fixture.GetUserData());
    if (collider == nullptr || collider == excluded || collider->GetGameObjectPtr() == nullptr)
        return nullptr;
    if (fixture.IsSensor() && !(filter.useTriggers && QueryHitsTriggers()))
        return nullptr;
    if (filter.useLayerMask)
    {
        const int layer = collider->GetGameObject().GetLayer();
        if (layer < 0 || layer > 31 || (static_cast<UInt32>(filter.layerMask) & (1u << layer)) == 0)
            return nullptr;
    }
    if (filter.useDepth)
    {
        const float z = QueryColliderDepth(*collider);
        const bool outside =
            z < std::min(filter.minDepth, filter.maxDepth) || z > std::max(filter.minDepth, filter.maxDepth);
        if (outside != filter.useOutsideDepth)
            return nullptr;
    }
    return collider;
}

bool QueryAcceptNormal(const b2Vec2& normal, const ContactFilter2D& filter)
{
    if (!filter.useNormalAngle)
        return true;
    float angle = std::atan2(normal.y, normal.x) * kQueryRadToDeg;
    angle -= kQueryMaxAngle * std::floor(angle / kQueryMaxAngle);
    const bool outside = angle < filter.minNormalAngle || angle > filter.maxNormalAngle;
    return outside == filter.useOutsideNormalAngle;
}

// Keeps one hit per collider, its nearest.
void QueryAddHit(RaycastHit2DList& hits, const RaycastHit2D& hit)
{
    for (RaycastHit2D& existing : hits)
    {
        if (existing.collider == hit.collider)
        {
            if (hit.fraction < existing.fraction)
                existing = hit;
            return;
        }
    }
    hits.push_back(hit);
}

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const ContactFilter2D& filter, const Collider2D* excluded, const Vector2f& start,
                   RaycastHit2DList& results)
        : m_Filter(filter), m_Excluded(excluded), m_Start(start), m_Results(results)
    {
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override
    {
        if (fixture->GetUserData() == m_Excluded && m_Excluded != nullptr)
            return 1.0f;
        Collider2D* collider = QueryAcceptFixture(*fixture, m_Filter, nullptr);
        if (collider == nullptr || !QueryAcceptNormal(normal, m_Filter))
            return -1.0f;
        RaycastHit2D hit;
        hit.point = hit.centroid = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.distance = fraction > 0.0f ? Magnitude(hit.point - m_Start) : 0.0f;
        hit.fraction = fraction;
        hit.collider = collider->GetInstanceID();
        QueryAddHit(m_Results, hit);
        return 1.0f;
    }

private:
    const ContactFilter2D& m_Filter;
    const Collider2D* m_Excluded;
    Vector2f m_Start;
    RaycastHit2DList& m_Results;
};

enum class OverlapQueryKind
{
    Point,
    Shape
};

// Collects the colliders whose fixtures overlap a point or a query shape (in world space).
class Overlap2DQuery : public b2QueryCallback
{
public:
    Overlap2DQuery(const ContactFilter2D& filter, const Collider2D* excluded, Collider2DList& results)
        : m_Filter(filter), m_Excluded(excluded), m_Results(results)
    {
    }

    void SetPoint(const Vector2f& point)
    {
        m_Kind = OverlapQueryKind::Point;
        m_Point.Set(point.x, point.y);
        m_AABB.lowerBound = m_AABB.upperBound = m_Point;
    }
    void SetShape(const b2Shape& shape)
    {
        m_Kind = OverlapQueryKind::Shape;
        m_Shape = &shape;
        m_Identity.SetIdentity();
        shape.ComputeAABB(&m_AABB, m_Identity, 0, true);
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = QueryAcceptFixture(*fixture, m_Filter, m_Excluded);
        if (collider == nullptr)
            return true;
        for (Collider2D* existing : m_Results)
            if (existing == collider)
                return true;
        if (TestFixture(*fixture))
            m_Results.push_back(collider);
        return true;
    }

    int Run(PhysicsScene2DInstance& scene)
    {
        scene.GetWorld()->QueryAABB(this, m_AABB);
        std::sort(m_Results.begin(), m_Results.end(),
                  [](const Collider2D* a, const Collider2D* b)
                  { return QueryColliderDepth(*a) < QueryColliderDepth(*b); });
        return static_cast<int>(m_Results.size());
    }

private:
    bool TestFixture(const b2Fixture& fixture) const
    {
        const b2Transform& bodyTransform = fixture.GetBody()->GetTransform();
        const b2Shape* shape = fixture.GetShape();
        if (m_Kind == OverlapQueryKind::Point)
            return shape->TestPoint(bodyTransform, m_Point);
        for (int child = 0; child < shape->GetChildCount(); ++child)
            if (b2TestOverlap(m_Shape, 0, shape, child, m_Identity, bodyTransform))
                return true;
        return false;
    }

    const ContactFilter2D& m_Filter;
    const Collider2D* m_Excluded;
    Collider2DList& m_Results;
    OverlapQueryKind m_Kind = OverlapQueryKind::Point;
    b2Vec2 m_Point;
    const b2Shape* m_Shape = nullptr;
    b2Transform m_Identity;
    b2AABB m_AABB;
};

// A ray's end point and whether its distance was infinite (fractions are scaled back then).
bool QueryRayEnd(const Vector2f& origin, const Vector2f& direction, float distance, Vector2f& outEnd,
                 bool& outInfinite)
{
    if (!IsFinite(origin) || !IsFinite(direction))
        return false;
    const float length = Magnitude(direction);
    const Vector2f unit = length > 0.0f ? direction * (1.0f / length) : Vector2f(0.0f, 0.0f);
    outInfinite = distance == std::numeric_limits<float>::infinity();
    outEnd = origin + unit * (outInfinite ? kQueryInfiniteDistance : distance);
    if (!std::isfinite(Magnitude(outEnd - origin)))
        outEnd = origin + unit * kQueryInfiniteDistance;
    return true;
}

int QueryRay(PhysicsScene2DInstance* scene, const Vector2f& origin, const Vector2f& direction, float distance,
             const ContactFilter2D& filter, RaycastHit2DList& results)
{
    results.clear();
    Vector2f end;
    bool infinite = false;
    if (!QueryRayEnd(origin, direction, distance, end, infinite))
        return 0;
    const int count = PhysicsQuery2D::RaycastSegment(scene, origin, end, filter, nullptr, false, results);
    if (infinite)
        for (RaycastHit2D& hit : results)
            hit.fraction *= kQueryInfiniteDistance;
    return count;
}

// The non-allocating forms: run the list form, then copy at most `capacity` results.
template <class T, class Run>
int QueryIntoCapped(T* out, int capacity, Run run)
{
    if (capacity <= 0 || out == nullptr)
        return 0;
    dynamic_array<T> found(kMemTempAlloc);
    run(found);
    const int count = std::min(static_cast<int>(found.size()), capacity);
    for (int i = 0; i < count; ++i)
        out[i] = found[i];
    return count;
}
} // namespace

void ContactFilter2D::Normalize()
{
    if (!std::isfinite(minDepth))
        minDepth = -FLT_MAX;
    if (!std::isfinite(maxDepth))
        maxDepth = FLT_MAX;
    if (minDepth > maxDepth)
        std::swap(minDepth, maxDepth);

    if (!std::isfinite(minNormalAngle) || minNormalAngle < 0.0f)
        minNormalAngle = 0.0f;
    else if (minNormalAngle > kQueryMaxAngle)
        minNormalAngle = kQueryMaxAngle;
    if (!std::isfinite(maxNormalAngle) || maxNormalAngle > kQueryMaxAngle)
        maxNormalAngle = kQueryMaxAngle;
    else if (maxNormalAngle < 0.0f)
        maxNormalAngle = 0.0f;
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

PhysicsScene2DInstance* PhysicsQuery2D::GetScene(int handle)
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    return manager != nullptr ? manager->GetPhysicsScene(handle) : nullptr;
}

int PhysicsQuery2D::RaycastSegment(PhysicsScene2DInstance* scene, const Vector2f& start, const Vector2f& end,
                                   const ContactFilter2D& filter, const Collider2D* excluded,
                                   bool forceStartTest, RaycastHit2DList& results)
{
    results.clear();
    if (!QuerySceneUsable(scene) || !IsFinite(start) || !IsFinite(end))
        return 0;
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    const Vector2f segment = end - start;
    const float lengthSq = segment.x * segment.x + segment.y * segment.y;
    const bool hasLength = lengthSq > kQueryMinSegmentLengthSq;

    if (forceStartTest || QueryStartsInColliders())
    {
        Collider2DList inside(kMemTempAlloc);
        OverlapPoint(scene, start, normalized, excluded, inside);
        RaycastHit2D hit;
        hit.point = hit.centroid = start;
        hit.normal = hasLength ? segment * (-1.0f / std::sqrt(lengthSq)) : Vector2f(0.0f, 0.0f);
        for (Collider2D* collider : inside)
        {
            hit.collider = collider->GetInstanceID();
            QueryAddHit(results, hit);
        }
    }
    if (hasLength)
    {
        Raycast2DQuery query(normalized, excluded, start, results);
        scene->GetWorld()->RayCast(&query, b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
    }
    std::sort(results.begin(), results.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    return static_cast<int>(results.size());
}

RaycastHit2D PhysicsQuery2D::Raycast(PhysicsScene2DInstance* scene, const Vector2f& origin,
                                     const Vector2f& direction, float distance, const ContactFilter2D& filter)
{
    RaycastHit2DList hits(kMemTempAlloc);
    return QueryRay(scene, origin, direction, distance, filter, hits) > 0 ? hits[0] : RaycastHit2D();
}

int PhysicsQuery2D::RaycastAll(PhysicsScene2DInstance* scene, const Vector2f& origin,
                               const Vector2f& direction, float distance, const ContactFilter2D& filter,
                               RaycastHit2DList& results)
{
    return QueryRay(scene, origin, direction, distance, filter, results);
}

int PhysicsQuery2D::RaycastNonAlloc(PhysicsScene2DInstance* scene, const Vector2f& origin,
                                    const Vector2f& direction, float distance, const ContactFilter2D& filter,
                                    RaycastHit2D* results, int capacity)
{
    return QueryIntoCapped(results, capacity,
                           [&](RaycastHit2DList& hits)
                           { QueryRay(scene, origin, direction, distance, filter, hits); });
}

int PhysicsQuery2D::GetRayIntersection(PhysicsScene2DInstance* scene, const Vector3f& origin,
                                       const Vector3f& direction, float distance, SInt32 layerMask,
                                       RaycastHit2DList& results)
{
    results.clear();
    if (!IsFinite(origin) || !IsFinite(direction))
        return 0;
    const float length = Magnitude(direction);
    const Vector3f unit = length > 0.0f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kQueryInfiniteDistance : distance;
    const float endZ = origin.z + unit.z * reach;
    if (!std::isfinite(endZ) || std::fabs(origin.z - endZ) <= 1e-6f)
        return 0;

    ContactFilter2D filter;
    filter.useTriggers = QueryHitsTriggers();
    filter.useLayerMask = true;
    filter.layerMask = layerMask;
    filter.useDepth = true;
    filter.minDepth = std::min(origin.z, endZ);
    filter.maxDepth = std::max(origin.z, endZ);
    const Vector2f start(origin.x, origin.y);
    const Vector2f end = start + Vector2f(unit.x, unit.y) * reach;
    RaycastHit2DList flat(kMemTempAlloc);
    RaycastSegment(scene, start, end, filter, nullptr, true, flat);

    // Pair each hit with its collider once; the sort and the depth crossing both need it.
    struct DepthHit
    {
        RaycastHit2D hit;
        Collider2D* collider;
        float z;
    };
    dynamic_array<DepthHit> byDepth(kMemTempAlloc);
    for (const RaycastHit2D& hit : flat)
    {
        Object* object = Object::IDToPointer(hit.collider);
        if (object != nullptr && object->Is(Collider2D::GetTypeStatic()))
        {
            Collider2D* collider = static_cast<Collider2D*>(object);
            byDepth.push_back({hit, collider, QueryColliderDepth(*collider)});
        }
    }
    const bool ascending = endZ > origin.z;
    std::sort(byDepth.begin(), byDepth.end(),
              [ascending](const DepthHit& a, const DepthHit& b)
              { return ascending ? a.z < b.z : a.z > b.z; });

    if (std::fabs(unit.z) <= 1e-6f)
        return 0;
    for (const DepthHit& entry : byDepth)
    {
        const float t = (entry.z - origin.z) / unit.z;
        if (!(t > 0.0f))
            continue;
        const Vector2f point = start + Vector2f(unit.x, unit.y) * t;
        if (!entry.collider->OverlapPoint(point))
            continue;
        RaycastHit2D hit = entry.hit;
        hit.point = point;
        hit.distance = t;
        hit.fraction = infinite ? t : t / distance;
        results.push_back(hit);
    }
    return static_cast<int>(results.size());
}

int PhysicsQuery2D::GetRayIntersectionNonAlloc(PhysicsScene2DInstance* scene, const Vector3f& origin,
                                               const Vector3f& direction, float distance, SInt32 layerMask,
                                               RaycastHit2D* results, int capacity)
{
    return QueryIntoCapped(results, capacity,
                           [&](RaycastHit2DList& hits)
                           { GetRayIntersection(scene, origin, direction, distance, layerMask, hits); });
}

int PhysicsQuery2D::OverlapPoint(PhysicsScene2DInstance* scene, const Vector2f& point,
                                 const ContactFilter2D& filter, const Collider2D* excluded,
                                 Collider2DList& results)
{
    results.clear();
    if (!QuerySceneUsable(scene) || !IsFinite(point))
        return 0;
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    Overlap2DQuery query(normalized, excluded, results);
    query.SetPoint(point);
    return query.Run(*scene);
}

int PhysicsQuery2D::OverlapCircleAll(PhysicsScene2DInstance* scene, const Vector2f& centre, float radius,
                                     const ContactFilter2D& filter, Collider2DList& results)
{
    results.clear();
    if (!std::isfinite(radius))
        return 0;
    if (radius < 1e-5f)
        return OverlapPoint(scene, centre, filter, nullptr, results);
    if (!QuerySceneUsable(scene) || !IsFinite(centre))
        return 0;
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    b2CircleShape circle;
    circle.m_p.Set(centre.x, centre.y);
    circle.m_radius = radius;
    Overlap2DQuery query(normalized, nullptr, results);
    query.SetShape(circle);
    return query.Run(*scene);
}

Collider2D* PhysicsQuery2D::OverlapCircle(PhysicsScene2DInstance* scene, const Vector2f& centre, float radius,
                                          const ContactFilter2D& filter)
{
    Collider2DList found(kMemTempAlloc);
    return OverlapCircleAll(scene, centre, radius, filter, found) > 0 ? found[0] : nullptr;
}

int PhysicsQuery2D::OverlapCircleNonAlloc(PhysicsScene2DInstance* scene, const Vector2f& centre, float radius,
                                          const ContactFilter2D& filter, Collider2D** results, int capacity)
{
    return QueryIntoCapped(results, capacity,
                           [&](Collider2DList& found)
                           { OverlapCircleAll(scene, centre, radius, filter, found); });
}

int PhysicsQuery2D::OverlapBoxAll(PhysicsScene2DInstance* scene, const Vector2f& centre, const Vector2f& size,
                                  float angleDegrees, const ContactFilter2D& filter, Collider2DList& results)
{
    results.clear();
    if (!QuerySceneUsable(scene) || !IsFinite(centre) || !IsFinite(size) || !std::isfinite(angleDegrees))
        return 0;
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    b2PolygonShape box;
    box.SetAsBox(std::max(size.x * 0.5f, 0.0001f), std::max(size.y * 0.5f, 0.0001f),
                 b2Vec2(centre.x, centre.y), angleDegrees * kQueryDegToRad);
    box.m_radius = b2_polygonRadius;
    Overlap2DQuery query(normalized, nullptr, results);
    query.SetShape(box);
    return query.Run(*scene);
}

Collider2D* PhysicsQuery2D::OverlapBox(PhysicsScene2DInstance* scene, const Vector2f& centre,
                                       const Vector2f& size, float angleDegrees,
                                       const ContactFilter2D& filter)
{
    Collider2DList found(kMemTempAlloc);
    return OverlapBoxAll(scene, centre, size, angleDegrees, filter, found) > 0 ? found[0] : nullptr;
}
