#include "script-api/physics2d/Physics2DComponents.h"

#include <string>

#include "script-api/core/InternalCall.h"
#include "script-api/core/math/Color.h"
#include "script-api/physics2d/Physics2D.h"

namespace kovraengine
{
Collider2D* FindCollider2DFromInstanceID(int32_t instanceID)
{
    aotrun::Object* found = Object::FindObjectFromInstanceID(instanceID);
    if (found == nullptr || !aotrun::IsInstanceOf(found, Collider2D::StaticClass()))
        return nullptr;
    return static_cast<Collider2D*>(found);
}

AOTRUN_REGISTER_CLASS(PhysicsMaterial2D, kPhysics2DModuleAssembly, "KovraEngine", "PhysicsMaterial2D")
void PhysicsMaterial2D::Describe(aotrun::ClassBuilder<PhysicsMaterial2D>&) {}

AOTRUN_REGISTER_CLASS(Collider2D, kPhysics2DModuleAssembly, "KovraEngine", "Collider2D")
void Collider2D::Describe(aotrun::ClassBuilder<Collider2D>& builder)
{
    builder.Method<&Collider2D::get_isTrigger>("get_isTrigger");
    builder.Method<&Collider2D::set_isTrigger>("set_isTrigger");
    builder.Method<&Collider2D::get_offset>("get_offset");
    builder.Method<&Collider2D::set_offset>("set_offset");
    builder.Method<&Collider2D::get_attachedRigidbody>("get_attachedRigidbody");
    builder.Method<&Collider2D::get_bounds>("get_bounds");
    builder.Method<&Collider2D::set_sharedMaterial>("set_sharedMaterial");
}

void Collider2D::set_sharedMaterial(PhysicsMaterial2D* value)
{
    KOVRA_ICALL(void (*)(Collider2D*, PhysicsMaterial2D*),
                "KovraEngine.Collider2D::set_sharedMaterial(KovraEngine.PhysicsMaterial2D)")(this, value);
}

bool Collider2D::get_isTrigger()
{
    return KOVRA_ICALL(bool (*)(Collider2D*), "KovraEngine.Collider2D::get_isTrigger()")(this);
}

void Collider2D::set_isTrigger(bool value)
{
    KOVRA_ICALL(void (*)(Collider2D*, bool), "KovraEngine.Collider2D::set_isTrigger(System.Boolean)")(this, value);
}

Vector2 Collider2D::get_offset()
{
    Vector2 offset;
    KOVRA_ICALL(void (*)(Collider2D*, Vector2*), "KovraEngine.Collider2D::get_offset_Injected(KovraEngine.Vector2&)")(
        this, &offset);
    return offset;
}

void Collider2D::set_offset(Vector2 value)
{
    KOVRA_ICALL(void (*)(Collider2D*, Vector2*), "KovraEngine.Collider2D::set_offset_Injected(KovraEngine.Vector2&)")(
        this, &value);
}

Rigidbody2D* Collider2D::get_attachedRigidbody()
{
    using Fn = aotrun::Object* (*)(Collider2D*);
    return static_cast<Rigidbody2D*>(KOVRA_ICALL(Fn, "KovraEngine.Collider2D::get_attachedRigidbody()")(this));
}

Bounds Collider2D::get_bounds()
{
    Bounds bounds;
    KOVRA_ICALL(void (*)(Collider2D*, Bounds*), "KovraEngine.Collider2D::get_bounds_Injected(KovraEngine.Bounds&)")(
        this, &bounds);
    return bounds;
}

AOTRUN_REGISTER_CLASS(BoxCollider2D, kPhysics2DModuleAssembly, "KovraEngine", "BoxCollider2D")
void BoxCollider2D::Describe(aotrun::ClassBuilder<BoxCollider2D>& builder)
{
    builder.Method<&BoxCollider2D::get_size>("get_size");
    builder.Method<&BoxCollider2D::set_size>("set_size");
}

Vector2 BoxCollider2D::get_size()
{
    Vector2 size;
    KOVRA_ICALL(void (*)(BoxCollider2D*, Vector2*), "KovraEngine.BoxCollider2D::get_size_Injected(KovraEngine.Vector2&)")(
        this, &size);
    return size;
}

void BoxCollider2D::set_size(Vector2 value)
{
    KOVRA_ICALL(void (*)(BoxCollider2D*, Vector2*), "KovraEngine.BoxCollider2D::set_size_Injected(KovraEngine.Vector2&)")(
        this, &value);
}

AOTRUN_REGISTER_CLASS(CircleCollider2D, kPhysics2DModuleAssembly, "KovraEngine", "CircleCollider2D")
void CircleCollider2D::Describe(aotrun::ClassBuilder<CircleCollider2D>& builder)
{
    builder.Method<&CircleCollider2D::get_radius>("get_radius");
    builder.Method<&CircleCollider2D::set_radius>("set_radius");
}

float CircleCollider2D::get_radius()
{
    return KOVRA_ICALL(float (*)(CircleCollider2D*), "KovraEngine.CircleCollider2D::get_radius()")(this);
}

void CircleCollider2D::set_radius(float value)
{
    KOVRA_ICALL(void (*)(CircleCollider2D*, float), "KovraEngine.CircleCollider2D::set_radius(System.Single)")(this,
                                                                                                            value);
}

AOTRUN_REGISTER_CLASS(EdgeCollider2D, kPhysics2DModuleAssembly, "KovraEngine", "EdgeCollider2D")
void EdgeCollider2D::Describe(aotrun::ClassBuilder<EdgeCollider2D>& builder)
{
    builder.Method<&EdgeCollider2D::get_points>("get_points");
    builder.Method<&EdgeCollider2D::set_points>("set_points");
}

aotrun::ArrayBase* EdgeCollider2D::get_points()
{
    using Fn = aotrun::ArrayBase* (*)(EdgeCollider2D*);
    return KOVRA_ICALL(Fn, "KovraEngine.EdgeCollider2D::get_points()")(this);
}

void EdgeCollider2D::set_points(aotrun::ArrayBase* value)
{
    using Fn = void (*)(EdgeCollider2D*, aotrun::ArrayBase*);
    KOVRA_ICALL(Fn, "KovraEngine.EdgeCollider2D::set_points(KovraEngine.Vector2[])")(this, value);
}

namespace
{
[[noreturn]] void Physics2D_RaisePathIndex(const char* text, int32_t index)
{
    const std::string message = text + std::to_string(index);
    aotrun::RaiseByName("System", "ArgumentOutOfRangeException", message.c_str());
}
} // namespace

AOTRUN_REGISTER_CLASS(PolygonCollider2D, kPhysics2DModuleAssembly, "KovraEngine", "PolygonCollider2D")
void PolygonCollider2D::Describe(aotrun::ClassBuilder<PolygonCollider2D>& builder)
{
    builder.Method<&PolygonCollider2D::get_points>("get_points");
    builder.Method<&PolygonCollider2D::set_points>("set_points");
    builder.Method<&PolygonCollider2D::get_pathCount>("get_pathCount");
    builder.Method<&PolygonCollider2D::set_pathCount>("set_pathCount");
    builder.Method<&PolygonCollider2D::GetPath>("GetPath");
    builder.Method<&PolygonCollider2D::SetPath>("SetPath");
}

aotrun::ArrayBase* PolygonCollider2D::get_points()
{
    using Fn = aotrun::ArrayBase* (*)(PolygonCollider2D*);
    return KOVRA_ICALL(Fn, "KovraEngine.PolygonCollider2D::get_points()")(this);
}

void PolygonCollider2D::set_points(aotrun::ArrayBase* value)
{
    using Fn = void (*)(PolygonCollider2D*, aotrun::ArrayBase*);
    KOVRA_ICALL(Fn, "KovraEngine.PolygonCollider2D::set_points(KovraEngine.Vector2[])")(this, value);
}

int32_t PolygonCollider2D::get_pathCount()
{
    return KOVRA_ICALL(int32_t (*)(PolygonCollider2D*), "KovraEngine.PolygonCollider2D::get_pathCount()")(this);
}

void PolygonCollider2D::set_pathCount(int32_t value)
{
    KOVRA_ICALL(void (*)(PolygonCollider2D*, int32_t), "KovraEngine.PolygonCollider2D::set_pathCount(System.Int32)")(
        this, value);
}

aotrun::ArrayBase* PolygonCollider2D::GetPath(int32_t index)
{
    // The upper bound is tested first.
    if (index >= get_pathCount())
        Physics2D_RaisePathIndex("Path does not exist: ", index);
    if (index < 0)
        Physics2D_RaisePathIndex("Path index cannot be negative: ", index);
    using Fn = aotrun::ArrayBase* (*)(PolygonCollider2D*, int32_t);
    return KOVRA_ICALL(Fn, "KovraEngine.PolygonCollider2D::GetPath_Internal(System.Int32)")(this, index);
}

void PolygonCollider2D::SetPath(int32_t index, aotrun::ArrayBase* points)
{
    if (index < 0)
        Physics2D_RaisePathIndex("Path index to set cannot be negative: ", index);
    using Fn = void (*)(PolygonCollider2D*, int32_t, aotrun::ArrayBase*);
    KOVRA_ICALL(Fn, "KovraEngine.PolygonCollider2D::SetPath_Internal(System.Int32,KovraEngine.Vector2[])")(this, index,
                                                                                                          points);
}

AOTRUN_REGISTER_CLASS(Rigidbody2D, kPhysics2DModuleAssembly, "KovraEngine", "Rigidbody2D")
void Rigidbody2D::Describe(aotrun::ClassBuilder<Rigidbody2D>& builder)
{
    using R = Rigidbody2D;
    builder.Sealed();
    builder.Method<&R::get_position>("get_position");
    builder.Method<&R::set_position>("set_position");
    builder.Method<&R::get_rotation>("get_rotation");
    builder.Method<&R::set_rotation>("set_rotation");
    builder.Method<&R::MovePosition>("MovePosition");
    builder.Method<&R::MoveRotation>("MoveRotation");
    builder.Method<&R::get_velocity>("get_velocity");
    builder.Method<&R::set_velocity>("set_velocity");
    builder.Method<&R::get_angularVelocity>("get_angularVelocity");
    builder.Method<&R::set_angularVelocity>("set_angularVelocity");
    builder.Method<&R::get_mass>("get_mass");
    builder.Method<&R::set_mass>("set_mass");
    builder.Method<&R::get_gravityScale>("get_gravityScale");
    builder.Method<&R::set_gravityScale>("set_gravityScale");
    builder.Method<&R::get_bodyType>("get_bodyType");
    builder.Method<&R::set_bodyType>("set_bodyType");
    builder.Method<&R::get_isKinematic>("get_isKinematic");
    builder.Method<&R::set_isKinematic>("set_isKinematic");
    builder.Method<&R::set_fixedAngle>("set_fixedAngle");
    builder.Method<&R::Sleep>("Sleep");
    builder.Method<&R::set_simulated>("set_simulated");
    builder.Method<&R::set_collisionDetectionMode>("set_collisionDetectionMode");
    builder.Method<static_cast<void (R::*)(Vector2)>(&R::AddForce)>("AddForce");
    builder.Method<static_cast<void (R::*)(Vector2, int32_t)>(&R::AddForce)>("AddForce");
    builder.Method<&R::AddForceAtPosition>("AddForceAtPosition");
    builder.Method<static_cast<void (R::*)(float)>(&R::AddTorque)>("AddTorque");
    builder.Method<static_cast<void (R::*)(float, int32_t)>(&R::AddTorque)>("AddTorque");
}

Vector2 Rigidbody2D::get_position()
{
    Vector2 position;
    KOVRA_ICALL(void (*)(Rigidbody2D*, Vector2*),
                "KovraEngine.Rigidbody2D::get_position_Injected(KovraEngine.Vector2&)")(this, &position);
    return position;
}

void Rigidbody2D::set_position(Vector2 value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, Vector2*),
                "KovraEngine.Rigidbody2D::set_position_Injected(KovraEngine.Vector2&)")(this, &value);
}

float Rigidbody2D::get_rotation()
{
    return KOVRA_ICALL(float (*)(Rigidbody2D*), "KovraEngine.Rigidbody2D::get_rotation()")(this);
}

void Rigidbody2D::set_rotation(float degrees)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, float), "KovraEngine.Rigidbody2D::set_rotation(System.Single)")(this, degrees);
}

void Rigidbody2D::MovePosition(Vector2 position)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, Vector2*),
                "KovraEngine.Rigidbody2D::MovePosition_Injected(KovraEngine.Vector2&)")(this, &position);
}

void Rigidbody2D::MoveRotation(float angle)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, float), "KovraEngine.Rigidbody2D::MoveRotation(System.Single)")(this, angle);
}

Vector2 Rigidbody2D::get_velocity()
{
    Vector2 velocity;
    KOVRA_ICALL(void (*)(Rigidbody2D*, Vector2*),
                "KovraEngine.Rigidbody2D::get_velocity_Injected(KovraEngine.Vector2&)")(this, &velocity);
    return velocity;
}

void Rigidbody2D::set_velocity(Vector2 value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, Vector2*),
                "KovraEngine.Rigidbody2D::set_velocity_Injected(KovraEngine.Vector2&)")(this, &value);
}

float Rigidbody2D::get_angularVelocity()
{
    return KOVRA_ICALL(float (*)(Rigidbody2D*), "KovraEngine.Rigidbody2D::get_angularVelocity()")(this);
}

void Rigidbody2D::set_angularVelocity(float value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, float), "KovraEngine.Rigidbody2D::set_angularVelocity(System.Single)")(this,
                                                                                                           value);
}

float Rigidbody2D::get_mass()
{
    return KOVRA_ICALL(float (*)(Rigidbody2D*), "KovraEngine.Rigidbody2D::get_mass()")(this);
}

void Rigidbody2D::set_mass(float value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, float), "KovraEngine.Rigidbody2D::set_mass(System.Single)")(this, value);
}

float Rigidbody2D::get_gravityScale()
{
    return KOVRA_ICALL(float (*)(Rigidbody2D*), "KovraEngine.Rigidbody2D::get_gravityScale()")(this);
}

void Rigidbody2D::set_gravityScale(float value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, float), "KovraEngine.Rigidbody2D::set_gravityScale(System.Single)")(this,
                                                                                                        value);
}

int32_t Rigidbody2D::get_bodyType()
{
    return KOVRA_ICALL(int32_t (*)(Rigidbody2D*), "KovraEngine.Rigidbody2D::get_bodyType()")(this);
}

void Rigidbody2D::set_bodyType(int32_t value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, int32_t),
                "KovraEngine.Rigidbody2D::set_bodyType(KovraEngine.RigidbodyType2D)")(this, value);
}

bool Rigidbody2D::get_isKinematic()
{
    return get_bodyType() == static_cast<int32_t>(RigidbodyType2D::Kinematic);
}

void Rigidbody2D::set_isKinematic(bool value)
{
    set_bodyType(static_cast<int32_t>(value ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic));
}

void Rigidbody2D::set_fixedAngle(bool value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, bool), "KovraEngine.Rigidbody2D::set_fixedAngle(System.Boolean)")(this, value);
}

void Rigidbody2D::Sleep()
{
    KOVRA_ICALL(void (*)(Rigidbody2D*), "KovraEngine.Rigidbody2D::Sleep()")(this);
}

void Rigidbody2D::set_simulated(bool value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, bool), "KovraEngine.Rigidbody2D::set_simulated(System.Boolean)")(this, value);
}

void Rigidbody2D::set_collisionDetectionMode(int32_t value)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, int32_t),
                "KovraEngine.Rigidbody2D::set_collisionDetectionMode(KovraEngine.CollisionDetectionMode2D)")(this,
                                                                                                             value);
}

void Rigidbody2D::AddForce(Vector2 force)
{
    AddForce(force, static_cast<int32_t>(ForceMode2D::Force));
}

void Rigidbody2D::AddForce(Vector2 force, int32_t mode)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, Vector2*, int32_t),
                "KovraEngine.Rigidbody2D::AddForce_Injected(KovraEngine.Vector2&,KovraEngine.ForceMode2D)")(
        this, &force, mode);
}

void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 position, int32_t mode)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, Vector2*, Vector2*, int32_t),
                "KovraEngine.Rigidbody2D::AddForceAtPosition_Injected(KovraEngine.Vector2&,KovraEngine.Vector2&,"
                "KovraEngine.ForceMode2D)")(this, &force, &position, mode);
}

void Rigidbody2D::AddTorque(float torque)
{
    AddTorque(torque, static_cast<int32_t>(ForceMode2D::Force));
}

void Rigidbody2D::AddTorque(float torque, int32_t mode)
{
    KOVRA_ICALL(void (*)(Rigidbody2D*, float, int32_t),
                "KovraEngine.Rigidbody2D::AddTorque(System.Single,KovraEngine.ForceMode2D)")(this, torque, mode);
}
} // namespace kovraengine
