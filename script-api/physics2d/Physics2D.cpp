#include "script-api/physics2d/Physics2D.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "script-api/core/InternalCall.h"
#include "script-api/core/math/Matrix4x4.h"
#include "script-api/core/math/ScriptMathCommon.h"
#include "script-api/physics2d/Collision2D.h"
#include "script-api/physics2d/Physics2DComponents.h"

namespace kovraengine
{
namespace
{
constexpr float kPhysics2DInfinity = std::numeric_limits<float>::infinity();
constexpr float kPhysics2DFloatMax = 3.4028235e38f;

float Physics2D_FiniteOr(float value, float replacement)
{
    return std::isfinite(value) ? value : replacement;
}

float Physics2D_ClampAngle(float value, float replacementForNaN)
{
    if (std::isnan(value))
        return replacementForNaN;
    if (value < 0.0f)
        return 0.0f;
    return value > ContactFilter2D::kNormalAngleUpperLimit ? ContactFilter2D::kNormalAngleUpperLimit : value;
}

// The legacy filter of a query that takes a layer mask, with unbounded depth.
ContactFilter2D Physics2D_LegacyFilter(int32_t layerMask)
{
    return ContactFilter2D::CreateLegacyFilter(layerMask, -kPhysics2DInfinity, kPhysics2DInfinity);
}
} // namespace

// --- ContactFilter2D ---

AOTRUN_REGISTER_CLASS(ContactFilter2D, kPhysics2DModuleAssembly, "KovraEngine", "ContactFilter2D")
void ContactFilter2D::Describe(aotrun::ClassBuilder<ContactFilter2D>& builder)
{
    builder.Sealed();
    builder.Field("useTriggers", &ContactFilter2D::useTriggers);
    builder.Field("useLayerMask", &ContactFilter2D::useLayerMask);
    builder.Field("useDepth", &ContactFilter2D::useDepth);
    builder.Field("useOutsideDepth", &ContactFilter2D::useOutsideDepth);
    builder.Field("useNormalAngle", &ContactFilter2D::useNormalAngle);
    builder.Field("useOutsideNormalAngle", &ContactFilter2D::useOutsideNormalAngle);
    builder.Field("layerMask", &ContactFilter2D::layerMask);
    builder.Field("minDepth", &ContactFilter2D::minDepth);
    builder.Field("maxDepth", &ContactFilter2D::maxDepth);
    builder.Field("minNormalAngle", &ContactFilter2D::minNormalAngle);
    builder.Field("maxNormalAngle", &ContactFilter2D::maxNormalAngle);
    builder.Method<&ContactFilter2D::CheckConsistency>("CheckConsistency");
    builder.Method<&ContactFilter2D::SetLayerMask>("SetLayerMask");
    builder.Method<&ContactFilter2D::SetDepth>("SetDepth");
    builder.Method<&ContactFilter2D::CreateLegacyFilter>("CreateLegacyFilter");
}

void ContactFilter2D::CheckConsistency()
{
    minDepth = Physics2D_FiniteOr(minDepth, -kPhysics2DFloatMax);
    maxDepth = Physics2D_FiniteOr(maxDepth, kPhysics2DFloatMax);
    if (maxDepth < minDepth)
        std::swap(minDepth, maxDepth);
    minNormalAngle = Physics2D_ClampAngle(minNormalAngle, 0.0f);
    maxNormalAngle = Physics2D_ClampAngle(maxNormalAngle, kNormalAngleUpperLimit);
    if (maxNormalAngle < minNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

void ContactFilter2D::SetLayerMask(LayerMask mask)
{
    layerMask = mask;
    useLayerMask = true;
}

void ContactFilter2D::SetDepth(float minimum, float maximum)
{
    minDepth = minimum;
    maxDepth = maximum;
    useDepth = true;
    CheckConsistency();
}

ContactFilter2D ContactFilter2D::CreateLegacyFilter(int32_t mask, float minimum, float maximum)
{
    ContactFilter2D filter;
    filter.useTriggers = Physics2D::get_queriesHitTriggers();
    filter.SetLayerMask(LayerMask::FromInt(mask));
    filter.SetDepth(minimum, maximum);
    return filter;
}

// --- RaycastHit2D ---

AOTRUN_REGISTER_CLASS(RaycastHit2D, kPhysics2DModuleAssembly, "KovraEngine", "RaycastHit2D")
void RaycastHit2D::Describe(aotrun::ClassBuilder<RaycastHit2D>& builder)
{
    builder.Sealed();
    builder.Field("centroid", &RaycastHit2D::centroid, aotrun::kFieldPrivate);
    builder.Field("point", &RaycastHit2D::point, aotrun::kFieldPrivate);
    builder.Field("normal", &RaycastHit2D::normal, aotrun::kFieldPrivate);
    builder.Field("distance", &RaycastHit2D::distance, aotrun::kFieldPrivate);
    builder.Field("fraction", &RaycastHit2D::fraction, aotrun::kFieldPrivate);
    builder.Field("collider", &RaycastHit2D::collider, aotrun::kFieldPrivate);
    builder.Method<&RaycastHit2D::get_point>("get_point");
    builder.Method<&RaycastHit2D::get_normal>("get_normal");
    builder.Method<&RaycastHit2D::get_distance>("get_distance");
    builder.Method<&RaycastHit2D::get_fraction>("get_fraction");
    builder.Method<&RaycastHit2D::get_collider>("get_collider");
    builder.Method<&RaycastHit2D::get_rigidbody>("get_rigidbody");
    builder.Method<&RaycastHit2D::get_transform>("get_transform");
    builder.Method<&RaycastHit2D::op_Implicit>("op_Implicit");
}

Collider2D* RaycastHit2D::get_collider() const
{
    return FindCollider2DFromInstanceID(collider);
}

Rigidbody2D* RaycastHit2D::get_rigidbody() const
{
    Collider2D* hit = get_collider();
    return Object::IsAlive(hit) ? hit->get_attachedRigidbody() : nullptr;
}

Transform* RaycastHit2D::get_transform() const
{
    if (Rigidbody2D* body = get_rigidbody(); Object::IsAlive(body))
        return body->get_transform();
    if (Collider2D* hit = get_collider(); Object::IsAlive(hit))
        return hit->get_transform();
    return nullptr;
}

bool RaycastHit2D::op_Implicit(RaycastHit2D hit)
{
    return Object::IsAlive(hit.get_collider());
}

// --- PhysicsScene2D ---

AOTRUN_REGISTER_CLASS(PhysicsScene2D, kPhysics2DModuleAssembly, "KovraEngine", "PhysicsScene2D")
void PhysicsScene2D::Describe(aotrun::ClassBuilder<PhysicsScene2D>& builder)
{
    using Scene = PhysicsScene2D;
    builder.Sealed();
    builder.Field("handle", &Scene::handle, aotrun::kFieldPrivate);
    builder.Method<static_cast<RaycastHit2D (Scene::*)(Vector2, Vector2, float, int32_t)>(&Scene::Raycast)>(
        "Raycast");
    builder.Method<static_cast<RaycastHit2D (Scene::*)(Vector2, Vector2, float, ContactFilter2D)>(
        &Scene::Raycast)>("Raycast");
    builder.Method<static_cast<int32_t (Scene::*)(Vector2, Vector2, float, ContactFilter2D, aotrun::ArrayBase*)>(
        &Scene::Raycast)>("Raycast");
    builder.Method<&Scene::GetRayIntersection>("GetRayIntersection");
    builder.Method<static_cast<Collider2D* (Scene::*)(Vector2, float, ContactFilter2D)>(&Scene::OverlapCircle)>(
        "OverlapCircle");
    builder.Method<static_cast<int32_t (Scene::*)(Vector2, float, ContactFilter2D, aotrun::ArrayBase*)>(
        &Scene::OverlapCircle)>("OverlapCircle");
    builder.Method<&Scene::OverlapBox>("OverlapBox");
    builder.Method<&Scene::OverlapArea>("OverlapArea");
    builder.Method<&Scene::ToString>("ToString");
    builder.Method<&Scene::GetHashCode>("GetHashCode");
    builder.Method<static_cast<bool (Scene::*)(aotrun::Object*) const>(&Scene::Equals)>("Equals");
    builder.Method<static_cast<bool (Scene::*)(Scene) const>(&Scene::Equals)>("Equals");
    builder.Method<&Scene::Raycast_Internal>("Raycast_Internal");
    builder.Method<&Scene::RaycastNonAlloc_Internal>("RaycastNonAlloc_Internal");
    builder.Method<&Scene::GetRayIntersectionNonAlloc_Internal>("GetRayIntersectionNonAlloc_Internal");
    builder.Method<&Scene::OverlapCircle_Internal>("OverlapCircle_Internal");
    builder.Method<&Scene::OverlapCircleNonAlloc_Internal>("OverlapCircleNonAlloc_Internal");
    builder.Method<&Scene::OverlapBox_Internal>("OverlapBox_Internal");
}

RaycastHit2D PhysicsScene2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast_Internal(*this, origin, direction, distance, Physics2D_LegacyFilter(layerMask));
}

RaycastHit2D PhysicsScene2D::Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter)
{
    return Raycast_Internal(*this, origin, direction, distance, contactFilter);
}

int32_t PhysicsScene2D::Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter,
                                aotrun::ArrayBase* results)
{
    return RaycastNonAlloc_Internal(*this, origin, direction, distance, contactFilter, results);
}

int32_t PhysicsScene2D::GetRayIntersection(Ray ray, float distance, aotrun::ArrayBase* results, int32_t layerMask)
{
    return GetRayIntersectionNonAlloc_Internal(*this, ray.get_origin(), ray.get_direction(), distance, layerMask,
                                               results);
}

Collider2D* PhysicsScene2D::OverlapCircle(Vector2 point, float radius, ContactFilter2D contactFilter)
{
    return OverlapCircle_Internal(*this, point, radius, contactFilter);
}

int32_t PhysicsScene2D::OverlapCircle(Vector2 point, float radius, ContactFilter2D contactFilter,
                                      aotrun::ArrayBase* results)
{
    return OverlapCircleNonAlloc_Internal(*this, point, radius, contactFilter, results);
}

Collider2D* PhysicsScene2D::OverlapBox(Vector2 point, Vector2 size, float angle, ContactFilter2D contactFilter)
{
    return OverlapBox_Internal(*this, point, size, angle, contactFilter);
}

Collider2D* PhysicsScene2D::OverlapArea(Vector2 pointA, Vector2 pointB, ContactFilter2D contactFilter)
{
    const Physics2DBox box = Physics2DBoxFromCorners(pointA, pointB);
    return OverlapBox_Internal(*this, box.centre, box.size, 0.0f, contactFilter);
}

aotrun::String* PhysicsScene2D::ToString()
{
    char text[32];
    std::snprintf(text, sizeof(text), "(%d)", handle);
    return aotrun::Str(text);
}

bool PhysicsScene2D::Equals(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

RaycastHit2D PhysicsScene2D::Raycast_Internal(PhysicsScene2D scene, Vector2 origin, Vector2 direction, float distance,
                                              ContactFilter2D filter)
{
    using Fn = void (*)(PhysicsScene2D*, Vector2*, Vector2*, float, ContactFilter2D*, RaycastHit2D*);
    RaycastHit2D hit{};
    KOVRA_ICALL(Fn, "KovraEngine.PhysicsScene2D::Raycast_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                    "KovraEngine.Vector2&,KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&,"
                    "KovraEngine.RaycastHit2D&)")(&scene, &origin, &direction, distance, &filter, &hit);
    return hit;
}

int32_t PhysicsScene2D::RaycastNonAlloc_Internal(PhysicsScene2D scene, Vector2 origin, Vector2 direction,
                                                 float distance, ContactFilter2D filter, aotrun::ArrayBase* results)
{
    using Fn = int32_t (*)(PhysicsScene2D*, Vector2*, Vector2*, float, ContactFilter2D*, aotrun::ArrayBase*);
    return KOVRA_ICALL(Fn, "KovraEngine.PhysicsScene2D::RaycastNonAlloc_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                           "KovraEngine.Vector2&,KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&,"
                           "KovraEngine.RaycastHit2D[])")(&scene, &origin, &direction, distance, &filter, results);
}

int32_t PhysicsScene2D::GetRayIntersectionNonAlloc_Internal(PhysicsScene2D scene, Vector3 origin, Vector3 direction,
                                                            float distance, int32_t layerMask,
                                                            aotrun::ArrayBase* results)
{
    using Fn = int32_t (*)(PhysicsScene2D*, Vector3*, Vector3*, float, int32_t, aotrun::ArrayBase*);
    return KOVRA_ICALL(Fn, "KovraEngine.PhysicsScene2D::GetRayIntersectionNonAlloc_Internal_Injected("
                           "KovraEngine.PhysicsScene2D&,KovraEngine.Vector3&,KovraEngine.Vector3&,System.Single,"
                           "System.Int32,KovraEngine.RaycastHit2D[])")(&scene, &origin, &direction, distance,
                                                                      layerMask, results);
}

Collider2D* PhysicsScene2D::OverlapCircle_Internal(PhysicsScene2D scene, Vector2 point, float radius,
                                                   ContactFilter2D filter)
{
    using Fn = aotrun::Object* (*)(PhysicsScene2D*, Vector2*, float, ContactFilter2D*);
    return static_cast<Collider2D*>(
        KOVRA_ICALL(Fn, "KovraEngine.PhysicsScene2D::OverlapCircle_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                        "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)")(&scene, &point, radius,
                                                                                           &filter));
}

int32_t PhysicsScene2D::OverlapCircleNonAlloc_Internal(PhysicsScene2D scene, Vector2 point, float radius,
                                                       ContactFilter2D filter, aotrun::ArrayBase* results)
{
    using Fn = int32_t (*)(PhysicsScene2D*, Vector2*, float, ContactFilter2D*, aotrun::ArrayBase*);
    return KOVRA_ICALL(Fn, "KovraEngine.PhysicsScene2D::OverlapCircleNonAlloc_Internal_Injected("
                           "KovraEngine.PhysicsScene2D&,KovraEngine.Vector2&,System.Single,"
                           "KovraEngine.ContactFilter2D&,KovraEngine.Collider2D[])")(&scene, &point, radius,
                                                                                    &filter, results);
}

Collider2D* PhysicsScene2D::OverlapBox_Internal(PhysicsScene2D scene, Vector2 point, Vector2 size, float angle,
                                                ContactFilter2D filter)
{
    using Fn = aotrun::Object* (*)(PhysicsScene2D*, Vector2*, Vector2*, float, ContactFilter2D*);
    return static_cast<Collider2D*>(
        KOVRA_ICALL(Fn, "KovraEngine.PhysicsScene2D::OverlapBox_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                        "KovraEngine.Vector2&,KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)")(
            &scene, &point, &size, angle, &filter));
}

Physics2DBox Physics2DBoxFromCorners(Vector2 pointA, Vector2 pointB)
{
    return {Vector2((pointA.x + pointB.x) * 0.5f, (pointA.y + pointB.y) * 0.5f),
            Vector2(std::fabs(pointA.x - pointB.x), std::fabs(pointA.y - pointB.y))};
}

// --- Physics2D ---

AOTRUN_REGISTER_CLASS(Physics2D, kPhysics2DModuleAssembly, "KovraEngine", "Physics2D")
void Physics2D::Describe(aotrun::ClassBuilder<Physics2D>& builder)
{
    using P = Physics2D;
    using Array = aotrun::ArrayBase*;
    builder.Method<&P::get_queriesHitTriggers>("get_queriesHitTriggers");
    builder.Method<&P::get_gravity>("get_gravity");
    builder.Method<&P::get_defaultPhysicsScene>("get_defaultPhysicsScene");
    builder.Method<static_cast<void (*)(Collider2D*, Collider2D*)>(&P::IgnoreCollision)>("IgnoreCollision");
    builder.Method<static_cast<void (*)(Collider2D*, Collider2D*, bool)>(&P::IgnoreCollision)>("IgnoreCollision");
    builder.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2)>(&P::Raycast)>("Raycast");
    builder.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float)>(&P::Raycast)>("Raycast");
    builder.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t)>(&P::Raycast)>("Raycast");
    builder.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float)>(&P::Raycast)>("Raycast");
    builder.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float)>(&P::Raycast)>(
        "Raycast");
    builder.Method<static_cast<int32_t (*)(Vector2, Vector2, ContactFilter2D, Array)>(&P::Raycast)>("Raycast");
    builder.Method<static_cast<int32_t (*)(Vector2, Vector2, ContactFilter2D, Array, float)>(&P::Raycast)>(
        "Raycast");
    builder.Method<&P::RaycastNonAlloc>("RaycastNonAlloc");
    builder.Method<static_cast<Array (*)(Vector2, Vector2, float)>(&P::RaycastAll)>("RaycastAll");
    builder.Method<static_cast<Array (*)(Vector2, Vector2, float, int32_t)>(&P::RaycastAll)>("RaycastAll");
    builder.Method<static_cast<Array (*)(Ray)>(&P::GetRayIntersectionAll)>("GetRayIntersectionAll");
    builder.Method<static_cast<Array (*)(Ray, float)>(&P::GetRayIntersectionAll)>("GetRayIntersectionAll");
    builder.Method<static_cast<Array (*)(Ray, float, int32_t)>(&P::GetRayIntersectionAll)>("GetRayIntersectionAll");
    builder.Method<static_cast<int32_t (*)(Ray, Array)>(&P::GetRayIntersectionNonAlloc)>("GetRayIntersectionNonAlloc");
    builder.Method<static_cast<int32_t (*)(Ray, Array, float)>(&P::GetRayIntersectionNonAlloc)>(
        "GetRayIntersectionNonAlloc");
    builder.Method<static_cast<int32_t (*)(Ray, Array, float, int32_t)>(&P::GetRayIntersectionNonAlloc)>(
        "GetRayIntersectionNonAlloc");
    builder.Method<&P::OverlapCircle>("OverlapCircle");
    builder.Method<static_cast<Array (*)(Vector2, float)>(&P::OverlapCircleAll)>("OverlapCircleAll");
    builder.Method<static_cast<Array (*)(Vector2, float, int32_t)>(&P::OverlapCircleAll)>("OverlapCircleAll");
    builder.Method<&P::OverlapCircleNonAlloc>("OverlapCircleNonAlloc");
    builder.Method<&P::OverlapBoxAll>("OverlapBoxAll");
    builder.Method<&P::OverlapArea>("OverlapArea");
    builder.Method<static_cast<Array (*)(Vector2, Vector2)>(&P::OverlapAreaAll)>("OverlapAreaAll");
    builder.Method<static_cast<Array (*)(Vector2, Vector2, int32_t, float, float)>(&P::OverlapAreaAll)>(
        "OverlapAreaAll");
    builder.Method<&P::RaycastAll_Internal>("RaycastAll_Internal");
    builder.Method<&P::GetRayIntersectionAll_Internal>("GetRayIntersectionAll_Internal");
    builder.Method<&P::OverlapCircleAll_Internal>("OverlapCircleAll_Internal");
    builder.Method<&P::OverlapBoxAll_Internal>("OverlapBoxAll_Internal");
}

bool Physics2D::get_queriesHitTriggers()
{
    return KOVRA_ICALL(bool (*)(), "KovraEngine.Physics2D::get_queriesHitTriggers()")();
}

Vector2 Physics2D::get_gravity()
{
    Vector2 gravity;
    KOVRA_ICALL(void (*)(Vector2*), "KovraEngine.Physics2D::get_gravity_Injected(KovraEngine.Vector2&)")(&gravity);
    return gravity;
}

PhysicsScene2D Physics2D::get_defaultPhysicsScene()
{
    PhysicsScene2D scene;
    KOVRA_ICALL(void (*)(PhysicsScene2D*),
                "KovraEngine.Physics2D::get_defaultPhysicsScene_Injected(KovraEngine.PhysicsScene2D&)")(&scene);
    return scene;
}

void Physics2D::IgnoreCollision(Collider2D* collider1, Collider2D* collider2)
{
    IgnoreCollision(collider1, collider2, true);
}

void Physics2D::IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore)
{
    using Fn = void (*)(Collider2D*, Collider2D*, bool);
    KOVRA_ICALL(Fn, "KovraEngine.Physics2D::IgnoreCollision(KovraEngine.Collider2D,KovraEngine.Collider2D,"
                    "System.Boolean)")(collider1, collider2, ignore);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, kPhysics2DInfinity, kPhysics2DDefaultLayerMask);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, distance, kPhysics2DDefaultLayerMask);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kPhysics2DInfinity, kPhysics2DInfinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
{
    return Raycast(origin, direction, distance, layerMask, minDepth, kPhysics2DInfinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    const ContactFilter2D filter = ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth);
    return PhysicsScene2D::Raycast_Internal(get_defaultPhysicsScene(), origin, direction, distance, filter);
}

int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, aotrun::ArrayBase* results)
{
    return Raycast(origin, direction, contactFilter, results, kPhysics2DInfinity);
}

int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, aotrun::ArrayBase* results,
                           float distance)
{
    return PhysicsScene2D::RaycastNonAlloc_Internal(get_defaultPhysicsScene(), origin, direction, distance,
                                                    contactFilter, results);
}

int32_t Physics2D::RaycastNonAlloc(Vector2 origin, Vector2 direction, aotrun::ArrayBase* results, float distance,
                                   int32_t layerMask)
{
    const ContactFilter2D filter = Physics2D_LegacyFilter(layerMask);
    return PhysicsScene2D::RaycastNonAlloc_Internal(get_defaultPhysicsScene(), origin, direction, distance, filter,
                                                    results);
}

aotrun::ArrayBase* Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance)
{
    return RaycastAll(origin, direction, distance, kPhysics2DDefaultLayerMask);
}

aotrun::ArrayBase* Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    const ContactFilter2D filter = Physics2D_LegacyFilter(layerMask);
    return RaycastAll_Internal(get_defaultPhysicsScene(), origin, direction, distance, filter);
}

aotrun::ArrayBase* Physics2D::GetRayIntersectionAll(Ray ray)
{
    return GetRayIntersectionAll(ray, kPhysics2DInfinity, kPhysics2DDefaultLayerMask);
}

aotrun::ArrayBase* Physics2D::GetRayIntersectionAll(Ray ray, float distance)
{
    return GetRayIntersectionAll(ray, distance, kPhysics2DDefaultLayerMask);
}

aotrun::ArrayBase* Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    return GetRayIntersectionAll_Internal(get_defaultPhysicsScene(), ray.get_origin(), ray.get_direction(), distance,
                                          layerMask);
}

int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, aotrun::ArrayBase* results)
{
    return GetRayIntersectionNonAlloc(ray, results, kPhysics2DInfinity, kPhysics2DDefaultLayerMask);
}

int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, aotrun::ArrayBase* results, float distance)
{
    return GetRayIntersectionNonAlloc(ray, results, distance, kPhysics2DDefaultLayerMask);
}

int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, aotrun::ArrayBase* results, float distance, int32_t layerMask)
{
    return get_defaultPhysicsScene().GetRayIntersection(ray, distance, results, layerMask);
}

Collider2D* Physics2D::OverlapCircle(Vector2 point, float radius, int32_t layerMask)
{
    const ContactFilter2D filter = Physics2D_LegacyFilter(layerMask);
    return PhysicsScene2D::OverlapCircle_Internal(get_defaultPhysicsScene(), point, radius, filter);
}

aotrun::ArrayBase* Physics2D::OverlapCircleAll(Vector2 point, float radius)
{
    return OverlapCircleAll(point, radius, kPhysics2DDefaultLayerMask);
}

aotrun::ArrayBase* Physics2D::OverlapCircleAll(Vector2 point, float radius, int32_t layerMask)
{
    const ContactFilter2D filter = Physics2D_LegacyFilter(layerMask);
    return OverlapCircleAll_Internal(get_defaultPhysicsScene(), point, radius, filter);
}

int32_t Physics2D::OverlapCircleNonAlloc(Vector2 point, float radius, aotrun::ArrayBase* results, int32_t layerMask)
{
    const ContactFilter2D filter = Physics2D_LegacyFilter(layerMask);
    return PhysicsScene2D::OverlapCircleNonAlloc_Internal(get_defaultPhysicsScene(), point, radius, filter, results);
}

aotrun::ArrayBase* Physics2D::OverlapBoxAll(Vector2 point, Vector2 size, float angle, int32_t layerMask,
                                            float minDepth, float maxDepth)
{
    const ContactFilter2D filter = ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth);
    return OverlapBoxAll_Internal(get_defaultPhysicsScene(), point, size, angle, filter);
}

Collider2D* Physics2D::OverlapArea(Vector2 pointA, Vector2 pointB, int32_t layerMask)
{
    const ContactFilter2D filter = Physics2D_LegacyFilter(layerMask);
    return get_defaultPhysicsScene().OverlapArea(pointA, pointB, filter);
}

aotrun::ArrayBase* Physics2D::OverlapAreaAll(Vector2 pointA, Vector2 pointB)
{
    return OverlapAreaAll(pointA, pointB, kPhysics2DDefaultLayerMask, -kPhysics2DInfinity, kPhysics2DInfinity);
}

aotrun::ArrayBase* Physics2D::OverlapAreaAll(Vector2 pointA, Vector2 pointB, int32_t layerMask, float minDepth,
                                             float maxDepth)
{
    const Physics2DBox box = Physics2DBoxFromCorners(pointA, pointB);
    return OverlapBoxAll(box.centre, box.size, 0.0f, layerMask, minDepth, maxDepth);
}

aotrun::ArrayBase* Physics2D::RaycastAll_Internal(PhysicsScene2D scene, Vector2 origin, Vector2 direction,
                                                  float distance, ContactFilter2D filter)
{
    using Fn = aotrun::ArrayBase* (*)(PhysicsScene2D*, Vector2*, Vector2*, float, ContactFilter2D*);
    return KOVRA_ICALL(Fn, "KovraEngine.Physics2D::RaycastAll_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                           "KovraEngine.Vector2&,KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)")(
        &scene, &origin, &direction, distance, &filter);
}

aotrun::ArrayBase* Physics2D::GetRayIntersectionAll_Internal(PhysicsScene2D scene, Vector3 origin, Vector3 direction,
                                                             float distance, int32_t layerMask)
{
    using Fn = aotrun::ArrayBase* (*)(PhysicsScene2D*, Vector3*, Vector3*, float, int32_t);
    return KOVRA_ICALL(Fn, "KovraEngine.Physics2D::GetRayIntersectionAll_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                           "KovraEngine.Vector3&,KovraEngine.Vector3&,System.Single,System.Int32)")(
        &scene, &origin, &direction, distance, layerMask);
}

aotrun::ArrayBase* Physics2D::OverlapCircleAll_Internal(PhysicsScene2D scene, Vector2 point, float radius,
                                                        ContactFilter2D filter)
{
    using Fn = aotrun::ArrayBase* (*)(PhysicsScene2D*, Vector2*, float, ContactFilter2D*);
    return KOVRA_ICALL(Fn, "KovraEngine.Physics2D::OverlapCircleAll_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                           "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)")(&scene, &point, radius,
                                                                                              &filter);
}

aotrun::ArrayBase* Physics2D::OverlapBoxAll_Internal(PhysicsScene2D scene, Vector2 point, Vector2 size, float angle,
                                                     ContactFilter2D filter)
{
    using Fn = aotrun::ArrayBase* (*)(PhysicsScene2D*, Vector2*, Vector2*, float, ContactFilter2D*);
    return KOVRA_ICALL(Fn, "KovraEngine.Physics2D::OverlapBoxAll_Internal_Injected(KovraEngine.PhysicsScene2D&,"
                           "KovraEngine.Vector2&,KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)")(
        &scene, &point, &size, angle, &filter);
}

// Touching each class's StaticClass() registers it (and keeps these object files in the program).
void RegisterPhysics2DModuleScriptClasses()
{
    aotrun::Class* const classes[] = {
        ContactFilter2D::StaticClass(), RaycastHit2D::StaticClass(), PhysicsScene2D::StaticClass(),
        Physics2D::StaticClass(),       Collider2D::StaticClass(),   Rigidbody2D::StaticClass(),
        ContactPoint2D::StaticClass(),  Collision2D::StaticClass(),  BoxCollider2D::StaticClass(),
        CircleCollider2D::StaticClass(), PolygonCollider2D::StaticClass(), EdgeCollider2D::StaticClass(),
        PhysicsMaterial2D::StaticClass(),
    };
    (void)classes;
}
} // namespace kovraengine
