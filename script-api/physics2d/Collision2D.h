// The collision report of 2D physics messages, created and filled by the engine. The record layouts
// are the engine's: it writes them field by field.
#pragma once
#include "script-api/core/math/Vector.h"

namespace kovraengine
{
class Collider2D;
class GameObject;
class Rigidbody2D;

struct ContactPoint2D
{
    AOTRUN_CLASS(ContactPoint2D, void)
    Vector2 point;
    Vector2 normal;
    Vector2 relativeVelocity;
    float separation = 0.0f;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    int32_t collider = 0;
    int32_t otherCollider = 0;
    int32_t rigidbody = 0;
    int32_t otherRigidbody = 0;
    int32_t enabled = 0;

    Vector2 get_point() const { return point; }
    Vector2 get_normal() const { return normal; }
};

class Collision2D : public aotrun::Object
{
    AOTRUN_CLASS(Collision2D, aotrun::Object)
    int32_t collider = 0;
    int32_t otherCollider = 0;
    int32_t rigidbody = 0;
    int32_t otherRigidbody = 0;
    Vector2 relativeVelocity;
    int32_t enabled = 0;
    int32_t contactCount = 0;
    aotrun::ArrayBase* reusedContacts = nullptr; // the engine's buffer, never handed to scripts
    aotrun::ArrayBase* contacts = nullptr;       // made on first request

    Collider2D* get_collider();
    Rigidbody2D* get_rigidbody();
    // The body's game object, else the collider's; no collider raises NullReferenceException.
    GameObject* get_gameObject();
    aotrun::ArrayBase* get_contacts();
};
} // namespace kovraengine
