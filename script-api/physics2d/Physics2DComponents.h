// The 2D physics components as scripts see them: the collider base and the rigid body. Every
// operation is an internal call on the engine object; the native half checks the receiver.
#pragma once
#include "script-api/core/Component.h"
#include "script-api/core/math/Vector.h"

namespace kovraengine
{
struct Bounds;

class Rigidbody2D;

// The friction and bounciness asset of colliders and bodies. The engine creates and loads it; scripts
// hand it to colliders.
class PhysicsMaterial2D : public Object
{
    AOTRUN_CLASS(PhysicsMaterial2D, Object)
};

class Collider2D : public Behaviour
{
    AOTRUN_CLASS(Collider2D, Behaviour)
    bool get_isTrigger();
    void set_isTrigger(bool value);
    Vector2 get_offset();
    void set_offset(Vector2 value);
    Rigidbody2D* get_attachedRigidbody();
    Bounds get_bounds();
    // Null clears the collider's own material, so the fallback chain applies again.
    void set_sharedMaterial(PhysicsMaterial2D* value);
};

class BoxCollider2D : public Collider2D
{
    AOTRUN_CLASS(BoxCollider2D, Collider2D)
    Vector2 get_size();
    void set_size(Vector2 value);
};

class CircleCollider2D : public Collider2D
{
    AOTRUN_CLASS(CircleCollider2D, Collider2D)
    float get_radius();
    void set_radius(float value);
};

class EdgeCollider2D : public Collider2D
{
    AOTRUN_CLASS(EdgeCollider2D, Collider2D)
    aotrun::ArrayBase* get_points(); // a new array on every call
    void set_points(aotrun::ArrayBase* value);
};

class PolygonCollider2D : public Collider2D
{
    AOTRUN_CLASS(PolygonCollider2D, Collider2D)
    aotrun::ArrayBase* get_points();
    void set_points(aotrun::ArrayBase* value);
    int32_t get_pathCount();
    void set_pathCount(int32_t value);
    // An index past the paths or below zero raises ArgumentOutOfRangeException and changes nothing.
    aotrun::ArrayBase* GetPath(int32_t index);
    // A negative index raises; the engine adds paths up to a larger one.
    void SetPath(int32_t index, aotrun::ArrayBase* points);
};

// The engine object with the instance ID when it is a collider, else null.
Collider2D* FindCollider2DFromInstanceID(int32_t instanceID);

// Body types as the engine numbers them.
enum class RigidbodyType2D : int32_t
{
    Dynamic = 0,
    Kinematic = 1,
    Static = 2,
};

// Force is accumulated and applied over the next step; an impulse changes the velocity at once.
enum class ForceMode2D : int32_t
{
    Force = 0,
    Impulse = 1,
};

class Rigidbody2D : public Component
{
    AOTRUN_CLASS(Rigidbody2D, Component)
    Vector2 get_position();
    void set_position(Vector2 value);
    float get_rotation();
    void set_rotation(float degrees);
    void MovePosition(Vector2 position);
    void MoveRotation(float angle);
    Vector2 get_velocity();
    void set_velocity(Vector2 value);
    float get_angularVelocity();
    void set_angularVelocity(float value);
    float get_mass();
    void set_mass(float value);
    float get_gravityScale();
    void set_gravityScale(float value);
    int32_t get_bodyType();
    void set_bodyType(int32_t value);
    bool get_isKinematic();
    void set_isKinematic(bool value);
    void set_fixedAngle(bool value);
    void Sleep();
    void set_simulated(bool value);
    void set_collisionDetectionMode(int32_t value);
    void AddForce(Vector2 force);
    void AddForce(Vector2 force, int32_t mode);
    void AddForceAtPosition(Vector2 force, Vector2 position, int32_t mode);
    void AddTorque(float torque);
    void AddTorque(float torque, int32_t mode);
};
} // namespace kovraengine
