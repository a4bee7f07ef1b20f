// KovraEngine.Transform: the internal-call members and the script code on top of them.
#include "script-api/core/Transform.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Internal/ScriptLogging.h"

AOTRUN_REGISTER_CLASS(kovraengine::Transform, kovraengine::kCoreModuleAssembly, "KovraEngine", "Transform")
AOTRUN_REGISTER_CLASS(kovraengine::Transform::Enumerator, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "Enumerator")
AOTRUN_REGISTER_ENUM(kovraengine::RelativeSpace, kovraengine::kCoreModuleAssembly, "KovraEngine", "RelativeSpace")
{
    values.Value("World", kovraengine::RelativeSpace::World).Value("Local", kovraengine::RelativeSpace::Local);
}

void kovraengine::Transform::Describe(aotrun::ClassBuilder<Transform>& builder)
{
    builder.Method<&Transform::get_position>("get_position");
    builder.Method<&Transform::set_position>("set_position");
    builder.Method<&Transform::get_localPosition>("get_localPosition");
    builder.Method<&Transform::set_localPosition>("set_localPosition");
    builder.Method<&Transform::get_rotation>("get_rotation");
    builder.Method<&Transform::set_rotation>("set_rotation");
    builder.Method<&Transform::get_localRotation>("get_localRotation");
    builder.Method<&Transform::set_localRotation>("set_localRotation");
    builder.Method<&Transform::get_localScale>("get_localScale");
    builder.Method<&Transform::set_localScale>("set_localScale");
    builder.Method<&Transform::get_lossyScale>("get_lossyScale");
    builder.Method<&Transform::get_worldToLocalMatrix>("get_worldToLocalMatrix");
    builder.Method<&Transform::get_localToWorldMatrix>("get_localToWorldMatrix");
    builder.Method<&Transform::get_eulerAngles>("get_eulerAngles");
    builder.Method<&Transform::set_eulerAngles>("set_eulerAngles");
    builder.Method<&Transform::get_localEulerAngles>("get_localEulerAngles");
    builder.Method<&Transform::set_localEulerAngles>("set_localEulerAngles");
    builder.Method<&Transform::get_right>("get_right");
    builder.Method<&Transform::get_up>("get_up");
    builder.Method<&Transform::get_forward>("get_forward");
    builder.Method<static_cast<void (Transform::*)(Vector3, int32_t)>(&Transform::Translate)>("Translate");
    builder.Method<static_cast<void (Transform::*)(Vector3)>(&Transform::Translate)>("Translate");
    builder.Method<static_cast<void (Transform::*)(Vector3, int32_t)>(&Transform::Rotate)>("Rotate");
    builder.Method<static_cast<void (Transform::*)(Vector3, float, int32_t)>(&Transform::Rotate)>("Rotate");
    builder.Method<static_cast<void (Transform::*)(Vector3, float)>(&Transform::Rotate)>("Rotate");
    builder.Method<&Transform::RotateAroundInternal>("RotateAroundInternal");
    builder.Method<&Transform::TransformDirection>("TransformDirection");
    builder.Method<&Transform::TransformVector>("TransformVector");
    builder.Method<&Transform::TransformPoint>("TransformPoint");
    builder.Method<&Transform::InverseTransformPoint>("InverseTransformPoint");
    builder.Method<&Transform::get_parent>("get_parent");
    builder.Method<&Transform::set_parent>("set_parent");
    builder.Method<static_cast<void (Transform::*)(Transform*, bool)>(&Transform::SetParent)>("SetParent");
    builder.Method<static_cast<void (Transform::*)(Transform*)>(&Transform::SetParent)>("SetParent");
    builder.Method<&Transform::get_root>("get_root");
    builder.Method<&Transform::get_childCount>("get_childCount");
    builder.Method<&Transform::GetChild>("GetChild");
    builder.Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling");
    builder.Method<&Transform::SetAsLastSibling>("SetAsLastSibling");
    builder.Method<&Transform::SetSiblingIndex>("SetSiblingIndex");
    builder.Method<&Transform::GetSiblingIndex>("GetSiblingIndex");
    builder.Method<&Transform::IsChildOf>("IsChildOf");
    builder.Method<&Transform::get_hasChanged>("get_hasChanged");
    builder.Method<&Transform::set_hasChanged>("set_hasChanged");
    builder.Method<&Transform::FindRelativeTransformWithPath>("FindRelativeTransformWithPath");
    builder.Method<&Transform::Find>("Find");
    builder.Method<&Transform::GetEnumerator>("GetEnumerator");
}

// Record getters pass the address of a zero-filled local; setters the address of a copy.
#define TRANSFORM_GETTER(Type, member, signature)                                                          \
    kovraengine::Type kovraengine::Transform::member()                                                        \
    {                                                                                                        \
        using Fn = void (*)(Transform*, Type*);                                                              \
        Type result{};                                                                                       \
        KOVRA_ICALL(Fn, signature)(this, &result);                                                           \
        return result;                                                                                       \
    }
#define TRANSFORM_SETTER(Type, member, signature)                                                          \
    void kovraengine::Transform::member(Type value)                                                          \
    {                                                                                                        \
        using Fn = void (*)(Transform*, const Type*);                                                        \
        KOVRA_ICALL(Fn, signature)(this, &value);                                                            \
    }
TRANSFORM_GETTER(Vector3, get_localPosition, "KovraEngine.Transform::get_localPosition_Injected(KovraEngine.Vector3&)")
TRANSFORM_SETTER(Vector3, set_localPosition, "KovraEngine.Transform::set_localPosition_Injected(KovraEngine.Vector3&)")
TRANSFORM_GETTER(Quaternion, get_rotation, "KovraEngine.Transform::get_rotation_Injected(KovraEngine.Quaternion&)")
TRANSFORM_SETTER(Quaternion, set_rotation, "KovraEngine.Transform::set_rotation_Injected(KovraEngine.Quaternion&)")
TRANSFORM_GETTER(Quaternion, get_localRotation,
                 "KovraEngine.Transform::get_localRotation_Injected(KovraEngine.Quaternion&)")
TRANSFORM_SETTER(Quaternion, set_localRotation,
                 "KovraEngine.Transform::set_localRotation_Injected(KovraEngine.Quaternion&)")
TRANSFORM_GETTER(Vector3, get_localScale, "KovraEngine.Transform::get_localScale_Injected(KovraEngine.Vector3&)")
TRANSFORM_SETTER(Vector3, set_localScale, "KovraEngine.Transform::set_localScale_Injected(KovraEngine.Vector3&)")
TRANSFORM_GETTER(Vector3, get_lossyScale, "KovraEngine.Transform::get_lossyScale_Injected(KovraEngine.Vector3&)")
TRANSFORM_GETTER(Matrix4x4, get_worldToLocalMatrix,
                 "KovraEngine.Transform::get_worldToLocalMatrix_Injected(KovraEngine.Matrix4x4&)")
TRANSFORM_GETTER(Matrix4x4, get_localToWorldMatrix,
                 "KovraEngine.Transform::get_localToWorldMatrix_Injected(KovraEngine.Matrix4x4&)")
#undef TRANSFORM_GETTER
#undef TRANSFORM_SETTER

// --- poses in script code -----------------------------------------------------------------------------------------
kovraengine::Vector3 kovraengine::Transform::get_eulerAngles()
{
    return get_rotation().get_eulerAngles();
}

void kovraengine::Transform::set_eulerAngles(Vector3 value)
{
    set_rotation(Quaternion::EulerVector(value));
}

kovraengine::Vector3 kovraengine::Transform::get_localEulerAngles()
{
    return get_localRotation().get_eulerAngles();
}

void kovraengine::Transform::set_localEulerAngles(Vector3 value)
{
    set_localRotation(Quaternion::EulerVector(value));
}

kovraengine::Vector3 kovraengine::Transform::get_right()
{
    return Quaternion::op_MultiplyVector(get_rotation(), Vector3(1.0f, 0.0f, 0.0f));
}

kovraengine::Vector3 kovraengine::Transform::get_up()
{
    return Quaternion::op_MultiplyVector(get_rotation(), Vector3(0.0f, 1.0f, 0.0f));
}

kovraengine::Vector3 kovraengine::Transform::get_forward()
{
    return Quaternion::op_MultiplyVector(get_rotation(), Vector3(0.0f, 0.0f, 1.0f));
}

void kovraengine::Transform::Translate(Vector3 translation, int32_t relativeTo)
{
    // The position is read before the direction is converted.
    const Vector3 position = get_position();
    const Vector3 step = relativeTo == int32_t(RelativeSpace::World) ? translation : TransformDirection(translation);
    set_position(Vector3::op_Addition(position, step));
}

void kovraengine::Transform::Rotate(Vector3 eulers, int32_t relativeTo)
{
    const Quaternion turn = Quaternion::Euler(eulers.x, eulers.y, eulers.z);
    if (relativeTo == int32_t(RelativeSpace::Local))
    {
        set_localRotation(Quaternion::op_Multiply(get_localRotation(), turn));
        return;
    }
    // World axes: r * (inverse(r) * q * r), with r read once for each use.
    const Quaternion t1 = Quaternion::op_Multiply(Quaternion::Inverse(get_rotation()), turn);
    const Quaternion r = get_rotation();
    const Quaternion t2 = Quaternion::op_Multiply(t1, r);
    set_rotation(Quaternion::op_Multiply(r, t2));
}

void kovraengine::Transform::Rotate(Vector3 axis, float angleDegrees, int32_t relativeTo)
{
    if (relativeTo == int32_t(RelativeSpace::Local))
    {
        Transform* self = get_transform();
        if (self == nullptr)
            aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
        axis = self->TransformDirection(axis);
    }
    RotateAroundInternal(axis, angleDegrees * kDegreesToRadians);
}

void kovraengine::Transform::RotateAroundInternal(Vector3 axis, float angleRadians)
{
    using Fn = void (*)(Transform*, const Vector3*, float);
    KOVRA_ICALL(Fn, "KovraEngine.Transform::RotateAroundInternal_Injected(KovraEngine.Vector3&,System.Single)")(
        this, &axis, angleRadians);
}

// --- conversions ------------------------------------------------------------------------------------------------
#define TRANSFORM_CONVERSION(member, signature)                                                            \
    kovraengine::Vector3 kovraengine::Transform::member(Vector3 input)                                        \
    {                                                                                                        \
        using Fn = void (*)(Transform*, const Vector3*, Vector3*);                                           \
        Vector3 result{};                                                                                    \
        KOVRA_ICALL(Fn, signature)(this, &input, &result);                                                   \
        return result;                                                                                       \
    }
TRANSFORM_CONVERSION(TransformDirection,
                     "KovraEngine.Transform::TransformDirection_Injected(KovraEngine.Vector3&,KovraEngine.Vector3&)")
TRANSFORM_CONVERSION(TransformVector,
                     "KovraEngine.Transform::TransformVector_Injected(KovraEngine.Vector3&,KovraEngine.Vector3&)")
TRANSFORM_CONVERSION(TransformPoint,
                     "KovraEngine.Transform::TransformPoint_Injected(KovraEngine.Vector3&,KovraEngine.Vector3&)")
TRANSFORM_CONVERSION(InverseTransformPoint,
                     "KovraEngine.Transform::InverseTransformPoint_Injected(KovraEngine.Vector3&,KovraEngine.Vector3&)")
#undef TRANSFORM_CONVERSION

// --- hierarchy ------------------------------------------------------------------------------------------------------
kovraengine::Transform* kovraengine::Transform::get_parent()
{
    using Fn = Transform* (*)(Transform*);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::GetParent()")(this);
}

void kovraengine::Transform::set_parent(Transform* value)
{
    // A rectangle transform should be re-parented with SetParent(parent, false) to keep its layout.
    aotrun::Class* rectTransform =
        aotrun::ClassFromName(aotrun::ClassGetImage(StaticClass()), "KovraEngine", "RectTransform");
    if (rectTransform != nullptr && aotrun::ObjectGetClass(this) == rectTransform)
        DebugLogWarning(aotrun::Str("Setting the parent of a rectangle transform through the parent property keeps "
                                    "its world position, which can break its layout; use SetParent(parent, false)."),
                        this);
    SetParent(value, true);
}

void kovraengine::Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    using Fn = void (*)(Transform*, Transform*, bool);
    KOVRA_ICALL(Fn, "KovraEngine.Transform::SetParent(KovraEngine.Transform,System.Boolean)")(this, parent,
                                                                                               worldPositionStays);
}

kovraengine::Transform* kovraengine::Transform::get_root()
{
    using Fn = Transform* (*)(Transform*);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::GetRoot()")(this);
}

int32_t kovraengine::Transform::get_childCount()
{
    using Fn = int32_t (*)(Transform*);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::get_childCount()")(this);
}

kovraengine::Transform* kovraengine::Transform::GetChild(int32_t index)
{
    using Fn = Transform* (*)(Transform*, int32_t);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::GetChild(System.Int32)")(this, index);
}

void kovraengine::Transform::SetAsFirstSibling()
{
    using Fn = void (*)(Transform*);
    KOVRA_ICALL(Fn, "KovraEngine.Transform::SetAsFirstSibling()")(this);
}

void kovraengine::Transform::SetAsLastSibling()
{
    using Fn = void (*)(Transform*);
    KOVRA_ICALL(Fn, "KovraEngine.Transform::SetAsLastSibling()")(this);
}

void kovraengine::Transform::SetSiblingIndex(int32_t index)
{
    using Fn = void (*)(Transform*, int32_t);
    KOVRA_ICALL(Fn, "KovraEngine.Transform::SetSiblingIndex(System.Int32)")(this, index);
}

int32_t kovraengine::Transform::GetSiblingIndex()
{
    using Fn = int32_t (*)(Transform*);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::GetSiblingIndex()")(this);
}

bool kovraengine::Transform::IsChildOf(Transform* parent)
{
    using Fn = bool (*)(Transform*, Transform*);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::IsChildOf(KovraEngine.Transform)")(this, parent);
}

bool kovraengine::Transform::get_hasChanged()
{
    using Fn = bool (*)(Transform*);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::get_hasChanged()")(this);
}

void kovraengine::Transform::set_hasChanged(bool value)
{
    using Fn = void (*)(Transform*, bool);
    KOVRA_ICALL(Fn, "KovraEngine.Transform::set_hasChanged(System.Boolean)")(this, value);
}

kovraengine::Transform* kovraengine::Transform::FindRelativeTransformWithPath(Transform* transform, aotrun::String* path,
                                                                            bool isActiveOnly)
{
    using Fn = Transform* (*)(Transform*, aotrun::String*, bool);
    return KOVRA_ICALL(Fn, "KovraEngine.Transform::FindRelativeTransformWithPath(KovraEngine.Transform,System.String,"
                           "System.Boolean)")(transform, path, isActiveOnly);
}

kovraengine::Transform* kovraengine::Transform::Find(aotrun::String* name)
{
    if (name == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("name"));
    return FindRelativeTransformWithPath(this, name, false);
}

aotrun::Object* kovraengine::Transform::GetEnumerator()
{
    Enumerator* enumerator = aotrun::New<Enumerator>();
    enumerator->outer = this;
    enumerator->currentIndex = -1;
    return enumerator;
}

// --- Enumerator -------------------------------------------------------------------------------------------------------
void kovraengine::Transform::Enumerator::Describe(aotrun::ClassBuilder<Enumerator>& builder)
{
    builder.NestedIn<Transform>();
    builder.Implements<aotrun::IEnumerator>();
    builder.Field("outer", &Enumerator::outer, aotrun::kFieldPrivate);
    builder.Field("currentIndex", &Enumerator::currentIndex, aotrun::kFieldPrivate);
    builder.Method<&Enumerator::get_Current>("get_Current");
    builder.Method<&Enumerator::MoveNext>("MoveNext");
    builder.Method<&Enumerator::Reset>("Reset");
}

aotrun::Object* kovraengine::Transform::Enumerator::get_Current()
{
    if (outer == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    return outer->GetChild(currentIndex);
}

bool kovraengine::Transform::Enumerator::MoveNext()
{
    if (outer == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    const int32_t childCount = outer->get_childCount();
    return ++currentIndex < childCount;
}
