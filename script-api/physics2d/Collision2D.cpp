#include "script-api/physics2d/Collision2D.h"

#include <algorithm>
#include <cstring>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/GameObject.h"
#include "script-api/physics2d/Physics2D.h"
#include "script-api/physics2d/Physics2DComponents.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(ContactPoint2D, kPhysics2DModuleAssembly, "KovraEngine", "ContactPoint2D")
void ContactPoint2D::Describe(aotrun::ClassBuilder<ContactPoint2D>& builder)
{
    builder.Sealed();
    builder.Field("point", &ContactPoint2D::point, aotrun::kFieldPrivate);
    builder.Field("normal", &ContactPoint2D::normal, aotrun::kFieldPrivate);
    builder.Field("relativeVelocity", &ContactPoint2D::relativeVelocity, aotrun::kFieldPrivate);
    builder.Field("separation", &ContactPoint2D::separation, aotrun::kFieldPrivate);
    builder.Field("normalImpulse", &ContactPoint2D::normalImpulse, aotrun::kFieldPrivate);
    builder.Field("tangentImpulse", &ContactPoint2D::tangentImpulse, aotrun::kFieldPrivate);
    builder.Field("collider", &ContactPoint2D::collider, aotrun::kFieldPrivate);
    builder.Field("otherCollider", &ContactPoint2D::otherCollider, aotrun::kFieldPrivate);
    builder.Field("rigidbody", &ContactPoint2D::rigidbody, aotrun::kFieldPrivate);
    builder.Field("otherRigidbody", &ContactPoint2D::otherRigidbody, aotrun::kFieldPrivate);
    builder.Field("enabled", &ContactPoint2D::enabled, aotrun::kFieldPrivate);
    builder.Method<&ContactPoint2D::get_point>("get_point");
    builder.Method<&ContactPoint2D::get_normal>("get_normal");
}

AOTRUN_REGISTER_CLASS(Collision2D, kPhysics2DModuleAssembly, "KovraEngine", "Collision2D")
void Collision2D::Describe(aotrun::ClassBuilder<Collision2D>& builder)
{
    builder.Field("collider", &Collision2D::collider, aotrun::kFieldPrivate);
    builder.Field("otherCollider", &Collision2D::otherCollider, aotrun::kFieldPrivate);
    builder.Field("rigidbody", &Collision2D::rigidbody, aotrun::kFieldPrivate);
    builder.Field("otherRigidbody", &Collision2D::otherRigidbody, aotrun::kFieldPrivate);
    builder.Field("relativeVelocity", &Collision2D::relativeVelocity, aotrun::kFieldPrivate);
    builder.Field("enabled", &Collision2D::enabled, aotrun::kFieldPrivate);
    builder.Field("contactCount", &Collision2D::contactCount, aotrun::kFieldPrivate);
    builder.Field("reusedContacts", &Collision2D::reusedContacts, aotrun::kFieldPrivate);
    builder.Field("contacts", &Collision2D::contacts, aotrun::kFieldPrivate);
    builder.Method<&Collision2D::get_collider>("get_collider");
    builder.Method<&Collision2D::get_rigidbody>("get_rigidbody");
    builder.Method<&Collision2D::get_gameObject>("get_gameObject");
    builder.Method<&Collision2D::get_contacts>("get_contacts");
}

Collider2D* Collision2D::get_collider()
{
    return FindCollider2DFromInstanceID(collider);
}

Rigidbody2D* Collision2D::get_rigidbody()
{
    aotrun::Object* found = kovraengine::Object::FindObjectFromInstanceID(rigidbody);
    if (found == nullptr || aotrun::ObjectGetClass(found) != Rigidbody2D::StaticClass())
        return nullptr;
    return static_cast<Rigidbody2D*>(found);
}

GameObject* Collision2D::get_gameObject()
{
    Rigidbody2D* body = get_rigidbody();
    if (kovraengine::Object::IsAlive(body))
        return body->get_gameObject();
    Collider2D* hit = get_collider();
    if (hit == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    return hit->get_gameObject();
}

aotrun::ArrayBase* Collision2D::get_contacts()
{
    if (contacts != nullptr)
        return contacts;
    const int32_t count = std::max(contactCount, 0);
    aotrun::ArrayBase* copy = aotrun::ArrayNew(ContactPoint2D::StaticClass(), sizeof(ContactPoint2D), count);
    const uint32_t available = reusedContacts != nullptr ? aotrun::ArrayGetLength(reusedContacts) : 0;
    const uint32_t copied = std::min(static_cast<uint32_t>(count), available);
    if (copied > 0)
        std::memcpy(aotrun::ArrayElementAddress(copy, sizeof(ContactPoint2D), 0),
                    aotrun::ArrayElementAddress(reusedContacts, sizeof(ContactPoint2D), 0),
                    copied * sizeof(ContactPoint2D));
    contacts = copy;
    return contacts;
}
} // namespace kovraengine
