// Native halves of KovraEngine.PhysicsScene2D, Physics2D, Rigidbody2D and the collider classes. Scene handles, vectors and
// filters arrive by address (the "_Injected" form); hits travel as the 36-byte RaycastHit2D record
// the queries fill, so hit arrays are copied byte for byte.
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/EdgeCollider2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
constexpr const char* kPhysics2DBindings_Assembly = "KovraEngine.Physics2DModule.dll";
constexpr const char* kPhysics2DBindings_NoElementClass = "Cannot unmarshal. No scripting class type for element!";

// The script class of hit records; without it no hit array can be handed to scripts.
ScriptingClassPtr Physics2DBindings_HitClassOrRaise()
{
    ScriptingClassPtr klass = RequireScriptingClass(kPhysics2DBindings_Assembly, "KovraEngine", "RaycastHit2D");
    if (klass == nullptr)
        ScriptingRaiseException(CreateArgumentException("%s", kPhysics2DBindings_NoElementClass));
    return klass;
}

ScriptingArrayPtr Physics2DBindings_HitArray(const RaycastHit2DList& hits)
{
    ScriptingClassPtr klass = Physics2DBindings_HitClassOrRaise();
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(RaycastHit2D), hits.size());
    if (array != nullptr && !hits.empty())
        std::memcpy(ScriptingArrayElementAddress<RaycastHit2D>(array, 0), hits.data(),
                    hits.size() * sizeof(RaycastHit2D));
    return array;
}

// The caller's hit array as query output: its storage and its length as the capacity. A null array
// cannot take hits; it is refused rather than written through.
RaycastHit2D* Physics2DBindings_HitStorageOrRaise(ScriptingArrayPtr results, int& outCapacity)
{
    if (results == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("results"));
    const UInt32 length = GetScriptingArrayLength(results);
    outCapacity = length > UInt32(INT32_MAX) ? INT32_MAX : int(length);
    return ScriptingArrayElementAddress<RaycastHit2D>(results, 0);
}

ScriptingArrayPtr Physics2DBindings_ColliderArray(const Collider2DList& colliders)
{
    ScriptingClassPtr klass = GetPhysics2DModuleScriptingClasses().collider2D;
    if (klass == nullptr)
        ScriptingRaiseException(CreateArgumentException("%s", kPhysics2DBindings_NoElementClass));
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), colliders.size());
    for (size_t i = 0; array != nullptr && i < colliders.size(); ++i)
        ScriptingArraySetRef(array, UInt32(i), GetOrCreateScriptingWrapper(colliders[i]));
    return array;
}

ContactFilter2D Physics2DBindings_Filter(const ContactFilter2D* filter)
{
    return filter != nullptr ? *filter : ContactFilter2D();
}

// --- PhysicsScene2D ---------------------------------------------------------------------------------

void PhysicsScene2D_CUSTOM_Raycast_Internal_Injected(const int* scene, const Vector2f* origin,
                                                     const Vector2f* direction, float distance,
                                                     const ContactFilter2D* filter, RaycastHit2D* outHit)
{
    *outHit = PhysicsQuery2D::Raycast(PhysicsQuery2D::GetScene(*scene), *origin, *direction, distance,
                                      Physics2DBindings_Filter(filter));
}

int PhysicsScene2D_CUSTOM_RaycastNonAlloc_Internal_Injected(const int* scene, const Vector2f* origin,
                                                            const Vector2f* direction, float distance,
                                                            const ContactFilter2D* filter,
                                                            ScriptingArrayPtr results)
{
    int capacity = 0;
    RaycastHit2D* storage = Physics2DBindings_HitStorageOrRaise(results, capacity);
    const int count = PhysicsQuery2D::RaycastNonAlloc(PhysicsQuery2D::GetScene(*scene), *origin, *direction,
                                                      distance, Physics2DBindings_Filter(filter), storage,
                                                      capacity);
    Physics2DBindings_HitClassOrRaise();
    return count;
}

int PhysicsScene2D_CUSTOM_GetRayIntersectionNonAlloc_Internal_Injected(const int* scene, const Vector3f* origin,
                                                                       const Vector3f* direction, float distance,
                                                                       int layerMask, ScriptingArrayPtr results)
{
    int capacity = 0;
    RaycastHit2D* storage = Physics2DBindings_HitStorageOrRaise(results, capacity);
    const int count = PhysicsQuery2D::GetRayIntersectionNonAlloc(PhysicsQuery2D::GetScene(*scene), *origin,
                                                                 *direction, distance, layerMask, storage,
                                                                 capacity);
    Physics2DBindings_HitClassOrRaise();
    return count;
}

ScriptingObjectPtr PhysicsScene2D_CUSTOM_OverlapCircle_Internal_Injected(const int* scene, const Vector2f* point,
                                                                         float radius,
                                                                         const ContactFilter2D* filter)
{
    return GetOrCreateScriptingWrapper(PhysicsQuery2D::OverlapCircle(PhysicsQuery2D::GetScene(*scene), *point,
                                                                     radius, Physics2DBindings_Filter(filter)));
}

// The caller's array is read into a native list first, so that entries beyond the found colliders
// keep the objects they named (or null for wrappers whose object is gone).
int PhysicsScene2D_CUSTOM_OverlapCircleNonAlloc_Internal_Injected(const int* scene, const Vector2f* point,
                                                                  float radius, const ContactFilter2D* filter,
                                                                  ScriptingArrayPtr results)
{
    if (results == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("results"));
    const UInt32 length = GetScriptingArrayLength(results);
    Collider2DList entries(kMemTempAlloc);
    entries.resize_uninitialized(length);
    for (UInt32 i = 0; i < length; ++i)
    {
        Object* native = GetCachedPtrFromScriptingWrapper(*ScriptingArrayElementAddress<ScriptingObjectPtr>(results, i));
        entries[i] = native != nullptr && native->Is<Collider2D>() ? static_cast<Collider2D*>(native) : nullptr;
    }
    Collider2DList found(kMemTempAlloc);
    PhysicsQuery2D::OverlapCircleAll(PhysicsQuery2D::GetScene(*scene), *point, radius,
                                     Physics2DBindings_Filter(filter), found);
    const size_t count = found.size() < length ? found.size() : length;
    for (size_t i = 0; i < count; ++i)
        entries[i] = found[i];
    for (UInt32 i = 0; i < length; ++i)
        ScriptingArraySetRef(results, i, GetOrCreateScriptingWrapper(entries[i]));
    return int(count);
}

ScriptingObjectPtr PhysicsScene2D_CUSTOM_OverlapBox_Internal_Injected(const int* scene, const Vector2f* point,
                                                                      const Vector2f* size, float angle,
                                                                      const ContactFilter2D* filter)
{
    return GetOrCreateScriptingWrapper(PhysicsQuery2D::OverlapBox(PhysicsQuery2D::GetScene(*scene), *point, *size,
                                                                  angle, Physics2DBindings_Filter(filter)));
}

// --- Physics2D ----------------------------------------------------------------------------------------

void Physics2D_CUSTOM_get_defaultPhysicsScene_Injected(int* outScene)
{
    const PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    *outScene = manager != nullptr ? manager->GetDefaultPhysicsScene() : 0;
}

void Physics2D_CUSTOM_get_gravity_Injected(Vector2f* outGravity)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    *outGravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
}

bool Physics2D_CUSTOM_get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

void Physics2D_CUSTOM_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, bool ignore)
{
    Collider2D* first = GetEngineObjectArgumentOrRaise<Collider2D>(collider1, "collider1");
    Collider2D* second = GetEngineObjectArgumentOrRaise<Collider2D>(collider2, "collider2");
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager == nullptr)
        return;
    const int sceneOfFirst = manager->GetPhysicsSceneOfGameObject(first->GetGameObjectPtr());
    if (sceneOfFirst != manager->GetPhysicsSceneOfGameObject(second->GetGameObjectPtr()))
        return;
    if (PhysicsScene2DInstance* scene = manager->GetPhysicsScene(sceneOfFirst))
        scene->SetIgnoreCollision(first, second, ignore);
}

ScriptingArrayPtr Physics2D_CUSTOM_RaycastAll_Internal_Injected(const int* scene, const Vector2f* origin,
                                                               const Vector2f* direction, float distance,
                                                               const ContactFilter2D* filter)
{
    RaycastHit2DList hits(kMemTempAlloc);
    PhysicsQuery2D::RaycastAll(PhysicsQuery2D::GetScene(*scene), *origin, *direction, distance,
                               Physics2DBindings_Filter(filter), hits);
    return Physics2DBindings_HitArray(hits);
}

ScriptingArrayPtr Physics2D_CUSTOM_GetRayIntersectionAll_Internal_Injected(const int* scene, const Vector3f* origin,
                                                                          const Vector3f* direction,
                                                                          float distance, int layerMask)
{
    RaycastHit2DList hits(kMemTempAlloc);
    PhysicsQuery2D::GetRayIntersection(PhysicsQuery2D::GetScene(*scene), *origin, *direction, distance, layerMask,
                                       hits);
    return Physics2DBindings_HitArray(hits);
}

ScriptingArrayPtr Physics2D_CUSTOM_OverlapCircleAll_Internal_Injected(const int* scene, const Vector2f* point,
                                                                     float radius, const ContactFilter2D* filter)
{
    Collider2DList colliders(kMemTempAlloc);
    PhysicsQuery2D::OverlapCircleAll(PhysicsQuery2D::GetScene(*scene), *point, radius,
                                     Physics2DBindings_Filter(filter), colliders);
    return Physics2DBindings_ColliderArray(colliders);
}

ScriptingArrayPtr Physics2D_CUSTOM_OverlapBoxAll_Internal_Injected(const int* scene, const Vector2f* point,
                                                                  const Vector2f* size, float angle,
                                                                  const ContactFilter2D* filter)
{
    Collider2DList colliders(kMemTempAlloc);
    PhysicsQuery2D::OverlapBoxAll(PhysicsQuery2D::GetScene(*scene), *point, *size, angle,
                                  Physics2DBindings_Filter(filter), colliders);
    return Physics2DBindings_ColliderArray(colliders);
}

// --- Rigidbody2D --------------------------------------------------------------------------------------

Rigidbody2D& Physics2DBindings_Body(ScriptingObjectPtr self)
{
    return *GetEngineObjectOrRaise<Rigidbody2D>(self);
}

void Rigidbody2D_CUSTOM_get_position_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Physics2DBindings_Body(self).GetPosition();
}
void Rigidbody2D_CUSTOM_set_position_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    Physics2DBindings_Body(self).SetPosition(*value);
}
float Rigidbody2D_CUSTOM_get_rotation(ScriptingObjectPtr self)
{
    return Physics2DBindings_Body(self).GetRotation();
}
void Rigidbody2D_CUSTOM_set_rotation(ScriptingObjectPtr self, float degrees)
{
    Physics2DBindings_Body(self).SetRotation(degrees);
}
void Rigidbody2D_CUSTOM_MovePosition_Injected(ScriptingObjectPtr self, const Vector2f* target)
{
    Physics2DBindings_Body(self).MovePosition(*target);
}
void Rigidbody2D_CUSTOM_MoveRotation(ScriptingObjectPtr self, float degrees)
{
    Physics2DBindings_Body(self).MoveRotation(degrees);
}
void Rigidbody2D_CUSTOM_get_velocity_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Physics2DBindings_Body(self).GetVelocity();
}
void Rigidbody2D_CUSTOM_set_velocity_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    Physics2DBindings_Body(self).SetVelocity(*value);
}
float Rigidbody2D_CUSTOM_get_angularVelocity(ScriptingObjectPtr self)
{
    return Physics2DBindings_Body(self).GetAngularVelocity();
}
void Rigidbody2D_CUSTOM_set_angularVelocity(ScriptingObjectPtr self, float value)
{
    Physics2DBindings_Body(self).SetAngularVelocity(value);
}
float Rigidbody2D_CUSTOM_get_mass(ScriptingObjectPtr self)
{
    return Physics2DBindings_Body(self).GetMass();
}
void Rigidbody2D_CUSTOM_set_mass(ScriptingObjectPtr self, float mass)
{
    Physics2DBindings_Body(self).SetMass(mass);
}
float Rigidbody2D_CUSTOM_get_gravityScale(ScriptingObjectPtr self)
{
    return Physics2DBindings_Body(self).GetGravityScale();
}
void Rigidbody2D_CUSTOM_set_gravityScale(ScriptingObjectPtr self, float scale)
{
    Physics2DBindings_Body(self).SetGravityScale(scale);
}
int Rigidbody2D_CUSTOM_get_bodyType(ScriptingObjectPtr self)
{
    return int(Physics2DBindings_Body(self).GetBodyType());
}
void Rigidbody2D_CUSTOM_set_bodyType(ScriptingObjectPtr self, int type)
{
    Physics2DBindings_Body(self).SetBodyType(RigidbodyType2D(type), false);
}
void Rigidbody2D_CUSTOM_set_fixedAngle(ScriptingObjectPtr self, bool fixedAngle)
{
    Physics2DBindings_Body(self).SetFixedAngle(fixedAngle);
}
void Rigidbody2D_CUSTOM_Sleep(ScriptingObjectPtr self)
{
    Physics2DBindings_Body(self).SetSleeping(true);
}
void Rigidbody2D_CUSTOM_set_simulated(ScriptingObjectPtr self, bool simulated)
{
    Physics2DBindings_Body(self).SetSimulated(simulated);
}
void Rigidbody2D_CUSTOM_set_collisionDetectionMode(ScriptingObjectPtr self, int mode)
{
    Physics2DBindings_Body(self).SetCollisionDetectionMode(mode);
}
void Rigidbody2D_CUSTOM_AddForce_Injected(ScriptingObjectPtr self, const Vector2f* force, int mode)
{
    Physics2DBindings_Body(self).AddForce(*force, ForceMode2D(mode));
}
void Rigidbody2D_CUSTOM_AddForceAtPosition_Injected(ScriptingObjectPtr self, const Vector2f* force,
                                                    const Vector2f* position, int mode)
{
    Physics2DBindings_Body(self).AddForceAtPosition(*force, *position, ForceMode2D(mode));
}
void Rigidbody2D_CUSTOM_AddTorque(ScriptingObjectPtr self, float torque, int mode)
{
    Physics2DBindings_Body(self).AddTorque(torque, ForceMode2D(mode));
}

// --- colliders ----------------------------------------------------------------------------------------

// Bounds as scripts lay them out: centre, then extents.
struct Physics2DBindings_Bounds
{
    Vector3f centre;
    Vector3f extents;
};

ScriptingArrayPtr Physics2DBindings_PointArray(const dynamic_array<Vector2f>& points)
{
    ScriptingClassPtr klass = RequireScriptingClass("KovraEngine.CoreModule.dll", "KovraEngine", "Vector2");
    if (klass == nullptr)
        ScriptingRaiseException(CreateArgumentException("%s", kPhysics2DBindings_NoElementClass));
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(Vector2f), points.size());
    if (array != nullptr && !points.empty())
        std::memcpy(ScriptingArrayElementAddress<Vector2f>(array, 0), points.data(), points.size() * sizeof(Vector2f));
    return array;
}

// A copy of a script Vector2[]: the collider keeps no reference into script memory. A null array is
// refused rather than read.
dynamic_array<Vector2f> Physics2DBindings_PointsOrRaise(ScriptingArrayPtr points, const char* parameterName)
{
    if (points == nullptr)
        ScriptingRaiseException(CreateArgumentNullException(parameterName));
    const UInt32 length = GetScriptingArrayLength(points);
    dynamic_array<Vector2f> copy(kMemTempAlloc);
    copy.resize_uninitialized(length);
    if (length != 0)
        std::memcpy(copy.data(), ScriptingArrayElementAddress<Vector2f>(points, 0), length * sizeof(Vector2f));
    return copy;
}

bool Collider2D_CUSTOM_get_isTrigger(ScriptingObjectPtr self)
{
    return GetEngineObjectOrRaise<Collider2D>(self)->GetIsTrigger();
}
void Collider2D_CUSTOM_set_isTrigger(ScriptingObjectPtr self, bool trigger)
{
    GetEngineObjectOrRaise<Collider2D>(self)->SetIsTrigger(trigger);
}
void Collider2D_CUSTOM_get_offset_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetEngineObjectOrRaise<Collider2D>(self)->GetOffset();
}
void Collider2D_CUSTOM_set_offset_Injected(ScriptingObjectPtr self, const Vector2f* offset)
{
    GetEngineObjectOrRaise<Collider2D>(self)->SetOffset(*offset);
}
ScriptingObjectPtr Collider2D_CUSTOM_get_attachedRigidbody(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GetEngineObjectOrRaise<Collider2D>(self)->GetAttachedRigidbody(true));
}
void Collider2D_CUSTOM_get_bounds_Injected(ScriptingObjectPtr self, Physics2DBindings_Bounds* out)
{
    GetEngineObjectOrRaise<Collider2D>(self)->GetBounds(out->centre, out->extents);
}
void Collider2D_CUSTOM_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Collider2D* collider = GetEngineObjectOrRaise<Collider2D>(self);
    collider->SetSharedMaterial(PPtr<PhysicsMaterial2D>(GetInstanceIDFromScriptingWrapper(material)));
}
float CircleCollider2D_CUSTOM_get_radius(ScriptingObjectPtr self)
{
    return GetEngineObjectOrRaise<CircleCollider2D>(self)->GetRadius();
}
void CircleCollider2D_CUSTOM_set_radius(ScriptingObjectPtr self, float radius)
{
    GetEngineObjectOrRaise<CircleCollider2D>(self)->SetRadius(radius);
}
ScriptingArrayPtr EdgeCollider2D_CUSTOM_get_points(ScriptingObjectPtr self)
{
    return Physics2DBindings_PointArray(GetEngineObjectOrRaise<EdgeCollider2D>(self)->GetPoints());
}
void EdgeCollider2D_CUSTOM_set_points(ScriptingObjectPtr self, ScriptingArrayPtr points)
{
    EdgeCollider2D* edge = GetEngineObjectOrRaise<EdgeCollider2D>(self);
    const dynamic_array<Vector2f> copy = Physics2DBindings_PointsOrRaise(points, "value");
    edge->SetPoints(copy.data(), copy.size());
}
void BoxCollider2D_CUSTOM_get_size_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetEngineObjectOrRaise<BoxCollider2D>(self)->GetSize();
}
void BoxCollider2D_CUSTOM_set_size_Injected(ScriptingObjectPtr self, const Vector2f* size)
{
    GetEngineObjectOrRaise<BoxCollider2D>(self)->SetSize(*size);
}
ScriptingArrayPtr PolygonCollider2D_CUSTOM_get_points(ScriptingObjectPtr self)
{
    return Physics2DBindings_PointArray(GetEngineObjectOrRaise<PolygonCollider2D>(self)->GetPoints());
}
void PolygonCollider2D_CUSTOM_set_points(ScriptingObjectPtr self, ScriptingArrayPtr points)
{
    PolygonCollider2D* polygon = GetEngineObjectOrRaise<PolygonCollider2D>(self);
    const dynamic_array<Vector2f> copy = Physics2DBindings_PointsOrRaise(points, "value");
    polygon->SetPoints(copy.data(), copy.size());
}
int PolygonCollider2D_CUSTOM_get_pathCount(ScriptingObjectPtr self)
{
    return int(GetEngineObjectOrRaise<PolygonCollider2D>(self)->GetPathCount());
}
// A negative count would read as an enormous unsigned one and try to allocate that many paths.
void PolygonCollider2D_CUSTOM_set_pathCount(ScriptingObjectPtr self, int count)
{
    PolygonCollider2D* polygon = GetEngineObjectOrRaise<PolygonCollider2D>(self);
    if (count < 0)
    {
        LOG_WARNING("PolygonCollider2D path count %d is negative; the paths are left unchanged.", count);
        return;
    }
    polygon->SetPathCount(size_t(count));
}
ScriptingArrayPtr PolygonCollider2D_CUSTOM_GetPath_Internal(ScriptingObjectPtr self, int index)
{
    PolygonCollider2D* polygon = GetEngineObjectOrRaise<PolygonCollider2D>(self);
    return Physics2DBindings_PointArray(index < 0 ? dynamic_array<Vector2f>(kMemTempAlloc)
                                                  : polygon->GetPath(size_t(index)));
}
void PolygonCollider2D_CUSTOM_SetPath_Internal(ScriptingObjectPtr self, int index, ScriptingArrayPtr points)
{
    PolygonCollider2D* polygon = GetEngineObjectOrRaise<PolygonCollider2D>(self);
    const dynamic_array<Vector2f> copy = Physics2DBindings_PointsOrRaise(points, "points");
    if (index >= 0)
        polygon->SetPath(size_t(index), copy.data(), copy.size());
}

struct Physics2DBindings_Call
{
    const char* name;
    const void* function;
};

template <class Function>
Physics2DBindings_Call Physics2DBindings_Entry(const char* name, Function function)
{
    return {name, reinterpret_cast<const void*>(function)};
}
} // namespace

void RegisterPhysics2DModuleInternalCalls()
{
    const Physics2DBindings_Call entries[] = {
        Physics2DBindings_Entry("KovraEngine.PhysicsScene2D::Raycast_Internal_Injected",
                                &PhysicsScene2D_CUSTOM_Raycast_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.PhysicsScene2D::RaycastNonAlloc_Internal_Injected",
                                &PhysicsScene2D_CUSTOM_RaycastNonAlloc_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.PhysicsScene2D::GetRayIntersectionNonAlloc_Internal_Injected",
                                &PhysicsScene2D_CUSTOM_GetRayIntersectionNonAlloc_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.PhysicsScene2D::OverlapCircle_Internal_Injected",
                                &PhysicsScene2D_CUSTOM_OverlapCircle_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.PhysicsScene2D::OverlapCircleNonAlloc_Internal_Injected",
                                &PhysicsScene2D_CUSTOM_OverlapCircleNonAlloc_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.PhysicsScene2D::OverlapBox_Internal_Injected",
                                &PhysicsScene2D_CUSTOM_OverlapBox_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.Physics2D::get_defaultPhysicsScene_Injected",
                                &Physics2D_CUSTOM_get_defaultPhysicsScene_Injected),
        Physics2DBindings_Entry("KovraEngine.Physics2D::get_gravity_Injected", &Physics2D_CUSTOM_get_gravity_Injected),
        Physics2DBindings_Entry("KovraEngine.Physics2D::get_queriesHitTriggers",
                                &Physics2D_CUSTOM_get_queriesHitTriggers),
        Physics2DBindings_Entry("KovraEngine.Physics2D::IgnoreCollision", &Physics2D_CUSTOM_IgnoreCollision),
        Physics2DBindings_Entry("KovraEngine.Physics2D::RaycastAll_Internal_Injected",
                                &Physics2D_CUSTOM_RaycastAll_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.Physics2D::GetRayIntersectionAll_Internal_Injected",
                                &Physics2D_CUSTOM_GetRayIntersectionAll_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.Physics2D::OverlapCircleAll_Internal_Injected",
                                &Physics2D_CUSTOM_OverlapCircleAll_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.Physics2D::OverlapBoxAll_Internal_Injected",
                                &Physics2D_CUSTOM_OverlapBoxAll_Internal_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::get_position_Injected",
                                &Rigidbody2D_CUSTOM_get_position_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_position_Injected",
                                &Rigidbody2D_CUSTOM_set_position_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::get_rotation", &Rigidbody2D_CUSTOM_get_rotation),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_rotation", &Rigidbody2D_CUSTOM_set_rotation),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::MovePosition_Injected",
                                &Rigidbody2D_CUSTOM_MovePosition_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::MoveRotation", &Rigidbody2D_CUSTOM_MoveRotation),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::get_velocity_Injected",
                                &Rigidbody2D_CUSTOM_get_velocity_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_velocity_Injected",
                                &Rigidbody2D_CUSTOM_set_velocity_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::get_angularVelocity",
                                &Rigidbody2D_CUSTOM_get_angularVelocity),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_angularVelocity",
                                &Rigidbody2D_CUSTOM_set_angularVelocity),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::get_mass", &Rigidbody2D_CUSTOM_get_mass),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_mass", &Rigidbody2D_CUSTOM_set_mass),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::get_gravityScale", &Rigidbody2D_CUSTOM_get_gravityScale),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_gravityScale", &Rigidbody2D_CUSTOM_set_gravityScale),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::get_bodyType", &Rigidbody2D_CUSTOM_get_bodyType),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_bodyType", &Rigidbody2D_CUSTOM_set_bodyType),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_fixedAngle", &Rigidbody2D_CUSTOM_set_fixedAngle),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::Sleep", &Rigidbody2D_CUSTOM_Sleep),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_simulated", &Rigidbody2D_CUSTOM_set_simulated),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::set_collisionDetectionMode",
                                &Rigidbody2D_CUSTOM_set_collisionDetectionMode),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::AddForce_Injected", &Rigidbody2D_CUSTOM_AddForce_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::AddForceAtPosition_Injected",
                                &Rigidbody2D_CUSTOM_AddForceAtPosition_Injected),
        Physics2DBindings_Entry("KovraEngine.Rigidbody2D::AddTorque", &Rigidbody2D_CUSTOM_AddTorque),
        Physics2DBindings_Entry("KovraEngine.Collider2D::get_isTrigger", &Collider2D_CUSTOM_get_isTrigger),
        Physics2DBindings_Entry("KovraEngine.Collider2D::set_isTrigger", &Collider2D_CUSTOM_set_isTrigger),
        Physics2DBindings_Entry("KovraEngine.Collider2D::get_offset_Injected", &Collider2D_CUSTOM_get_offset_Injected),
        Physics2DBindings_Entry("KovraEngine.Collider2D::set_offset_Injected", &Collider2D_CUSTOM_set_offset_Injected),
        Physics2DBindings_Entry("KovraEngine.Collider2D::get_attachedRigidbody",
                                &Collider2D_CUSTOM_get_attachedRigidbody),
        Physics2DBindings_Entry("KovraEngine.Collider2D::get_bounds_Injected", &Collider2D_CUSTOM_get_bounds_Injected),
        Physics2DBindings_Entry("KovraEngine.Collider2D::set_sharedMaterial", &Collider2D_CUSTOM_set_sharedMaterial),
        Physics2DBindings_Entry("KovraEngine.CircleCollider2D::get_radius", &CircleCollider2D_CUSTOM_get_radius),
        Physics2DBindings_Entry("KovraEngine.CircleCollider2D::set_radius", &CircleCollider2D_CUSTOM_set_radius),
        Physics2DBindings_Entry("KovraEngine.EdgeCollider2D::get_points", &EdgeCollider2D_CUSTOM_get_points),
        Physics2DBindings_Entry("KovraEngine.EdgeCollider2D::set_points", &EdgeCollider2D_CUSTOM_set_points),
        Physics2DBindings_Entry("KovraEngine.BoxCollider2D::get_size_Injected", &BoxCollider2D_CUSTOM_get_size_Injected),
        Physics2DBindings_Entry("KovraEngine.BoxCollider2D::set_size_Injected", &BoxCollider2D_CUSTOM_set_size_Injected),
        Physics2DBindings_Entry("KovraEngine.PolygonCollider2D::get_points", &PolygonCollider2D_CUSTOM_get_points),
        Physics2DBindings_Entry("KovraEngine.PolygonCollider2D::set_points", &PolygonCollider2D_CUSTOM_set_points),
        Physics2DBindings_Entry("KovraEngine.PolygonCollider2D::get_pathCount", &PolygonCollider2D_CUSTOM_get_pathCount),
        Physics2DBindings_Entry("KovraEngine.PolygonCollider2D::set_pathCount", &PolygonCollider2D_CUSTOM_set_pathCount),
        Physics2DBindings_Entry("KovraEngine.PolygonCollider2D::GetPath_Internal",
                                &PolygonCollider2D_CUSTOM_GetPath_Internal),
        Physics2DBindings_Entry("KovraEngine.PolygonCollider2D::SetPath_Internal",
                                &PolygonCollider2D_CUSTOM_SetPath_Internal),
    };
    for (const Physics2DBindings_Call& entry : entries)
        RegisterInternalCall(entry.name, entry.function);
}
