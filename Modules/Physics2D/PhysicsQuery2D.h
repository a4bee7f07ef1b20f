// PhysicsQuery2D: what lies along a ray and what overlaps a point, circle or box in one physics
// scene. Every query syncs moved Transforms first (when the settings ask for it), filters each
// candidate collider with a ContactFilter2D, keeps one result per collider and sorts the results:
// ray hits by fraction, overlaps by the depth (world z) of the collider's Transform. A null or empty
// scene, a zero capacity or non-finite geometry give an empty result without a message.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider2D;
class PhysicsScene2DInstance;

// The filter record scripts pass by address; its layout is shared with the script side.
struct ContactFilter2D
{
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useOutsideDepth = false;
    bool useNormalAngle = false;
    bool useOutsideNormalAngle = false;
    UInt8 padding[2] = {0, 0};
    SInt32 layerMask = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;

    // Bounds made usable: infinite (or NaN) depths become the widest finite range, angles are
    // limited to [0, 359.9999], and reversed ranges are swapped.
    void Normalize();
};
static_assert(sizeof(ContactFilter2D) == 28, "ContactFilter2D is shared with scripts byte for byte");

// One ray hit as scripts receive it (all zero: no hit).
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    SInt32 collider = 0; // instance ID
};
static_assert(sizeof(RaycastHit2D) == 36, "RaycastHit2D is shared with scripts byte for byte");

typedef dynamic_array<RaycastHit2D> RaycastHit2DList;
typedef dynamic_array<Collider2D*> Collider2DList;

class PhysicsQuery2D
{
public:
    // The scene a handle names, for the forms that take a handle; null when it names none.
    static PhysicsScene2DInstance* GetScene(int handle);

    // The core ray cast from start to end: with `forceStartTest` or the settings' start-in-colliders
    // rule, colliders containing the start are hits at fraction 0 facing back along the ray.
    // `excluded` (may be null) is never reported. Results are appended to `results` (cleared first).
    static int RaycastSegment(PhysicsScene2DInstance* scene, const Vector2f& start, const Vector2f& end,
                              const ContactFilter2D& filter, const Collider2D* excluded, bool forceStartTest,
                              RaycastHit2DList& results);

    // Rays from an origin along a direction (normalised here) for a distance; an infinite distance
    // casts 100000 units and answers fractions scaled by 100000.
    static RaycastHit2D Raycast(PhysicsScene2DInstance* scene, const Vector2f& origin,
                                const Vector2f& direction, float distance, const ContactFilter2D& filter);
    static int RaycastAll(PhysicsScene2DInstance* scene, const Vector2f& origin, const Vector2f& direction,
                          float distance, const ContactFilter2D& filter, RaycastHit2DList& results);
    static int RaycastNonAlloc(PhysicsScene2DInstance* scene, const Vector2f& origin,
                               const Vector2f& direction, float distance, const ContactFilter2D& filter,
                               RaycastHit2D* results, int capacity);

    // A 3D ray into the 2D world (picking): hits ordered along the ray's depth, each at the point
    // where the ray crosses its collider's depth.
    static int GetRayIntersection(PhysicsScene2DInstance* scene, const Vector3f& origin,
                                  const Vector3f& direction, float distance, SInt32 layerMask,
                                  RaycastHit2DList& results);
    static int GetRayIntersectionNonAlloc(PhysicsScene2DInstance* scene, const Vector3f& origin,
                                          const Vector3f& direction, float distance, SInt32 layerMask,
                                          RaycastHit2D* results, int capacity);

    static int OverlapPoint(PhysicsScene2DInstance* scene, const Vector2f& point,
                            const ContactFilter2D& filter, const Collider2D* excluded,
                            Collider2DList& results);
    // A radius below 1e-5 is a point query.
    static Collider2D* OverlapCircle(PhysicsScene2DInstance* scene, const Vector2f& centre, float radius,
                                     const ContactFilter2D& filter);
    static int OverlapCircleAll(PhysicsScene2DInstance* scene, const Vector2f& centre, float radius,
                                const ContactFilter2D& filter, Collider2DList& results);
    static int OverlapCircleNonAlloc(PhysicsScene2DInstance* scene, const Vector2f& centre, float radius,
                                     const ContactFilter2D& filter, Collider2D** results, int capacity);
    // The box turns by `angleDegrees`; sizes below 0.0002 are raised to it.
    static Collider2D* OverlapBox(PhysicsScene2DInstance* scene, const Vector2f& centre, const Vector2f& size,
                                  float angleDegrees, const ContactFilter2D& filter);
    static int OverlapBoxAll(PhysicsScene2DInstance* scene, const Vector2f& centre, const Vector2f& size,
                             float angleDegrees, const ContactFilter2D& filter, Collider2DList& results);
};
