// KovraEngine.Transform: the script side of the transform component. A thin handle: the native
// transform is the only source of truth and nothing is cached here. Most members are one internal
// call; Euler angles, directions, Translate, Rotate, Find and the child enumerator are script code
// over those calls and the value types, in a fixed order of calls.
#pragma once
#include "kits/aotrun/ClassLibrary/Enumerator.h"
#include "script-api/core/Component.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/math/Matrix4x4.h"
#include "script-api/core/math/Quaternion.h"
#include "script-api/core/math/Vector.h"

namespace kovraengine
{
// The frame in which Translate and Rotate read their vector.
enum class RelativeSpace : int32_t
{
    World = 0,
    Local = 1,
};

class Transform : public Component
{
    AOTRUN_CLASS(Transform, Component)

    static constexpr float kDegreesToRadians = 0.017453292f;

    // --- poses (one internal call each; the world position inline, as the most used member) ---
    Vector3 get_position()
    {
        using Fn = void (*)(Transform*, Vector3*);
        Vector3 result{};
        KOVRA_ICALL(Fn, "KovraEngine.Transform::get_position_Injected(KovraEngine.Vector3&)")(this, &result);
        return result;
    }
    void set_position(Vector3 value)
    {
        using Fn = void (*)(Transform*, const Vector3*);
        KOVRA_ICALL(Fn, "KovraEngine.Transform::set_position_Injected(KovraEngine.Vector3&)")(this, &value);
    }
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    // --- poses in script code ---
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Vector3 get_right();
    Vector3 get_up();
    Vector3 get_forward();
    void Translate(Vector3 translation, int32_t relativeTo);
    void Translate(Vector3 translation) { Translate(translation, int32_t(RelativeSpace::Local)); }
    void Rotate(Vector3 eulers, int32_t relativeTo);
    void Rotate(Vector3 axis, float angleDegrees, int32_t relativeTo);
    void Rotate(Vector3 axis, float angleDegrees) { Rotate(axis, angleDegrees, int32_t(RelativeSpace::Local)); }
    void RotateAroundInternal(Vector3 axis, float angleRadians);

    // --- conversions ---
    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformVector(Vector3 vector);
    Vector3 TransformPoint(Vector3 point);
    Vector3 InverseTransformPoint(Vector3 point);

    // --- hierarchy ---
    Transform* get_parent();
    void set_parent(Transform* value);
    void SetParent(Transform* parent, bool worldPositionStays);
    void SetParent(Transform* parent) { SetParent(parent, true); }
    Transform* get_root();
    int32_t get_childCount();
    Transform* GetChild(int32_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(int32_t index);
    int32_t GetSiblingIndex();
    bool IsChildOf(Transform* parent);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    static Transform* FindRelativeTransformWithPath(Transform* transform, aotrun::String* path, bool isActiveOnly);
    Transform* Find(aotrun::String* name);
    aotrun::Object* GetEnumerator();

    // The child enumerator: the outer transform and the current index, -1 before the first move.
    class Enumerator : public aotrun::Object, public aotrun::IEnumerator
    {
        AOTRUN_CLASS(Enumerator, aotrun::Object)
        Transform* outer = nullptr;
        int32_t currentIndex = -1;

        aotrun::Object* get_Current() override;
        bool MoveNext() override;
        void Reset() override { currentIndex = -1; }
    };
};
} // namespace kovraengine

AOTRUN_ENUM(kovraengine::RelativeSpace)
