// KovraEngine.Object: the script-side handle of every engine object. It owns nothing but the
// address of its native counterpart (m_CachedPtr, right after the object header, where native code
// reads it); the engine clears it when the native object is destroyed, so a destroyed object
// behaves as null: it compares equal to null, tests false and has instance ID 0. Equality, the
// boolean test and the instance ID make no internal call: scripts use them in nearly every update.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class Transform;
struct Vector3;
struct Quaternion;

class Object : public aotrun::Object
{
    AOTRUN_CLASS(Object, aotrun::Object)

    void* m_CachedPtr = nullptr;
    // Byte offset of the instance ID in the native object; -1 until the engine has been asked.
    static int32_t s_OffsetOfInstanceIDInCPlusPlusObject;
    static void StaticCtor();

    // --- identity and equality (no internal calls) ---
    int32_t GetInstanceID();
    int32_t GetHashCode() override;
    bool Equals(aotrun::Object* other) override;
    void* GetCachedPtr() { return m_CachedPtr; }
    static bool CompareObjects(Object* a, Object* b);
    static bool op_Equality(Object* a, Object* b) { return CompareObjects(a, b); }
    static bool op_Inequality(Object* a, Object* b) { return !CompareObjects(a, b); }
    static bool op_Implicit(Object* exists) { return !CompareObjects(exists, nullptr); }
    static bool IsNativeObjectAlive(Object* object);
    // Alive: non-null with a native object.
    static bool IsAlive(const Object* object) { return object != nullptr && object->m_CachedPtr != nullptr; }

    // --- names, hide flags, text ---
    aotrun::String* get_name();
    void set_name(aotrun::String* value);
    int32_t get_hideFlags();
    void set_hideFlags(int32_t value);
    aotrun::String* ToString() override;

    // --- searches and destruction ---
    // An array whose element class is the requested type: read it through the ArrayBase interface.
    static aotrun::ArrayBase* FindObjectsOfType(aotrun::TypeObject* type);
    static Object* FindObjectOfType(aotrun::TypeObject* type);
    static void DontDestroyOnLoad(Object* target);
    static Object* FindObjectFromInstanceID(int32_t instanceID);
    static void Destroy(Object* object, float delaySeconds);
    static void Destroy(Object* object) { Destroy(object, 0.0f); }
    static void DestroyImmediate(Object* object, bool allowDestroyingAssets);
    static void DestroyImmediate(Object* object) { DestroyImmediate(object, false); }

    // --- instantiation ---
    static Object* Instantiate(Object* original);
    static Object* Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace);
    static Object* Instantiate(Object* original, const Vector3& position, const Quaternion& rotation);
    static Object* Instantiate(Object* original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent);
    // ArgumentException with the message when the object is a null reference (a destroyed one passes).
    static void CheckNullArgument(aotrun::Object* argument, aotrun::String* message);

private:
    static Object* CheckCloneResult(Object* clone);
};
} // namespace kovraengine
