// The script-facing surface of 2D physics: the query filter and result, the physics scene handle
// and the static queries on the default scene. Almost everything is a wrapper over an internal
// call; what is computed here is the default arguments (layer mask -5, infinite distance, unbounded
// depth), the legacy filter built from a layer mask and a depth range, the filter's consistency
// rules, and the conversion of two corners into a box.
#pragma once
#include "script-api/core/GameObject.h"
#include "script-api/core/math/Vector.h"

namespace kovraengine
{
inline constexpr const char* kPhysics2DModuleAssembly = "KovraEngine.Physics2DModule.dll";

class Collider2D;
class Rigidbody2D;
struct Ray;

// Every layer but layer 2, the built-in "Ignore Raycast" layer.
inline constexpr int32_t kPhysics2DDefaultLayerMask = -5;

// Which colliders a query may report. The engine reads this record by address: the field order and
// natural alignment are shared with the native side.
struct ContactFilter2D
{
    AOTRUN_CLASS(ContactFilter2D, void)
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useOutsideDepth = false;
    bool useNormalAngle = false;
    bool useOutsideNormalAngle = false;
    LayerMask layerMask{};
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;

    // The largest normal angle: kept below 360 so that a wrapped angle never equals the bound.
    static constexpr float kNormalAngleUpperLimit = 359.9999f;

    // Unbounded or NaN depths become the float range, angles are clamped; reversed ranges are swapped.
    void CheckConsistency();
    void SetLayerMask(LayerMask mask);
    void SetDepth(float minimum, float maximum);
    // The filter of the queries that take a layer mask: triggers as the global setting says now.
    static ContactFilter2D CreateLegacyFilter(int32_t layerMask, float minimum, float maximum);
};

// One query hit, filled by the engine; all zero means no hit.
struct RaycastHit2D
{
    AOTRUN_CLASS(RaycastHit2D, void)
    Vector2 centroid;
    Vector2 point;
    Vector2 normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    int32_t collider = 0; // instance ID of the collider hit

    Vector2 get_point() const { return point; }
    Vector2 get_normal() const { return normal; }
    float get_distance() const { return distance; }
    float get_fraction() const { return fraction; }
    Collider2D* get_collider() const;
    // The collider's attached body; null without a live collider.
    Rigidbody2D* get_rigidbody() const;
    // The body's transform, else the collider's, else null.
    Transform* get_transform() const;
    // True when the hit names a live collider: a destroyed collider counts as no hit.
    static bool op_Implicit(RaycastHit2D hit);
};

// The engine's identifier of a 2D physics scene.
struct PhysicsScene2D
{
    AOTRUN_CLASS(PhysicsScene2D, void)
    int32_t handle = 0;

    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter);
    int32_t Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter,
                    aotrun::ArrayBase* results);
    int32_t GetRayIntersection(Ray ray, float distance, aotrun::ArrayBase* results, int32_t layerMask);
    Collider2D* OverlapCircle(Vector2 point, float radius, ContactFilter2D contactFilter);
    int32_t OverlapCircle(Vector2 point, float radius, ContactFilter2D contactFilter, aotrun::ArrayBase* results);
    Collider2D* OverlapBox(Vector2 point, Vector2 size, float angle, ContactFilter2D contactFilter);
    Collider2D* OverlapArea(Vector2 pointA, Vector2 pointB, ContactFilter2D contactFilter);

    aotrun::String* ToString();
    int32_t GetHashCode() const { return handle; }
    bool Equals(aotrun::Object* other) const;
    bool Equals(PhysicsScene2D other) const { return handle == other.handle; }

    static RaycastHit2D Raycast_Internal(PhysicsScene2D scene, Vector2 origin, Vector2 direction, float distance,
                                         ContactFilter2D filter);
    static int32_t RaycastNonAlloc_Internal(PhysicsScene2D scene, Vector2 origin, Vector2 direction,
                                            float distance, ContactFilter2D filter, aotrun::ArrayBase* results);
    static int32_t GetRayIntersectionNonAlloc_Internal(PhysicsScene2D scene, Vector3 origin, Vector3 direction,
                                                       float distance, int32_t layerMask,
                                                       aotrun::ArrayBase* results);
    static Collider2D* OverlapCircle_Internal(PhysicsScene2D scene, Vector2 point, float radius,
                                              ContactFilter2D filter);
    static int32_t OverlapCircleNonAlloc_Internal(PhysicsScene2D scene, Vector2 point, float radius,
                                                  ContactFilter2D filter, aotrun::ArrayBase* results);
    static Collider2D* OverlapBox_Internal(PhysicsScene2D scene, Vector2 point, Vector2 size, float angle,
                                           ContactFilter2D filter);
};

// A box given by its centre and size, as two corners in any order describe it.
struct Physics2DBox
{
    Vector2 centre;
    Vector2 size;
};
Physics2DBox Physics2DBoxFromCorners(Vector2 pointA, Vector2 pointB);

// Global settings and queries against the default scene, fetched anew for every query.
class Physics2D : public aotrun::Object
{
    AOTRUN_CLASS(Physics2D, aotrun::Object)

    static bool get_queriesHitTriggers();
    static Vector2 get_gravity();
    static PhysicsScene2D get_defaultPhysicsScene();
    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2);
    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore);

    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                float minDepth);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth);
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter,
                           aotrun::ArrayBase* results);
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter,
                           aotrun::ArrayBase* results, float distance);
    static int32_t RaycastNonAlloc(Vector2 origin, Vector2 direction, aotrun::ArrayBase* results, float distance,
                                   int32_t layerMask);
    static aotrun::ArrayBase* RaycastAll(Vector2 origin, Vector2 direction, float distance);
    static aotrun::ArrayBase* RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static aotrun::ArrayBase* GetRayIntersectionAll(Ray ray);
    static aotrun::ArrayBase* GetRayIntersectionAll(Ray ray, float distance);
    static aotrun::ArrayBase* GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);
    static int32_t GetRayIntersectionNonAlloc(Ray ray, aotrun::ArrayBase* results);
    static int32_t GetRayIntersectionNonAlloc(Ray ray, aotrun::ArrayBase* results, float distance);
    static int32_t GetRayIntersectionNonAlloc(Ray ray, aotrun::ArrayBase* results, float distance,
                                              int32_t layerMask);
    static Collider2D* OverlapCircle(Vector2 point, float radius, int32_t layerMask);
    static aotrun::ArrayBase* OverlapCircleAll(Vector2 point, float radius);
    static aotrun::ArrayBase* OverlapCircleAll(Vector2 point, float radius, int32_t layerMask);
    static int32_t OverlapCircleNonAlloc(Vector2 point, float radius, aotrun::ArrayBase* results,
                                         int32_t layerMask);
    static aotrun::ArrayBase* OverlapBoxAll(Vector2 point, Vector2 size, float angle, int32_t layerMask,
                                            float minDepth, float maxDepth);
    static Collider2D* OverlapArea(Vector2 pointA, Vector2 pointB, int32_t layerMask);
    static aotrun::ArrayBase* OverlapAreaAll(Vector2 pointA, Vector2 pointB);
    static aotrun::ArrayBase* OverlapAreaAll(Vector2 pointA, Vector2 pointB, int32_t layerMask, float minDepth,
                                             float maxDepth);

    static aotrun::ArrayBase* RaycastAll_Internal(PhysicsScene2D scene, Vector2 origin, Vector2 direction,
                                                  float distance, ContactFilter2D filter);
    static aotrun::ArrayBase* GetRayIntersectionAll_Internal(PhysicsScene2D scene, Vector3 origin,
                                                             Vector3 direction, float distance, int32_t layerMask);
    static aotrun::ArrayBase* OverlapCircleAll_Internal(PhysicsScene2D scene, Vector2 point, float radius,
                                                        ContactFilter2D filter);
    static aotrun::ArrayBase* OverlapBoxAll_Internal(PhysicsScene2D scene, Vector2 point, Vector2 size,
                                                     float angle, ContactFilter2D filter);
};

// Registers the module's classes (and with them its assembly) before the script runtime manager
// looks them up by name.
void RegisterPhysics2DModuleScriptClasses();
} // namespace kovraengine
