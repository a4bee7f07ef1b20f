// KovraEngine.Object: registration, the equality rule, the instance ID read and the members that
// forward to internal calls.
#include "script-api/core/Object.h"

#include <cstring>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Transform.h"
#include "script-api/core/math/Quaternion.h"
#include "script-api/core/math/Vector.h"

AOTRUN_REGISTER_CLASS(kovraengine::Object, kovraengine::kCoreModuleAssembly, "KovraEngine", "Object")

int32_t kovraengine::Object::s_OffsetOfInstanceIDInCPlusPlusObject = -1;

namespace
{
// One text each, shared by every Instantiate form.
constexpr const char* kObjectNullSourceMessage = "Instantiate: the object to clone is null.";
constexpr const char* kObjectScriptableSourceMessage =
    "Instantiate: a scriptable object cannot be given a position and rotation.";
constexpr const char* kObjectNoCloneMessage = "Instantiate: the engine returned no live clone.";

} // namespace

void kovraengine::Object::Describe(aotrun::ClassBuilder<Object>& builder)
{
    builder.StaticConstructor(&Object::StaticCtor);
    builder.Field("m_CachedPtr", &Object::m_CachedPtr, aotrun::kFieldPrivate);
    builder.StaticField("OffsetOfInstanceIDInCPlusPlusObject", &Object::s_OffsetOfInstanceIDInCPlusPlusObject,
                        aotrun::kFieldPrivate);
    builder.Method<&Object::GetInstanceID>("GetInstanceID");
    builder.Method<&Object::GetHashCode>("GetHashCode");
    builder.Method<&Object::Equals>("Equals");
    builder.Method<&Object::GetCachedPtr>("GetCachedPtr");
    builder.Method<&Object::CompareObjects>("CompareObjects");
    builder.Method<&Object::op_Equality>("op_Equality");
    builder.Method<&Object::op_Inequality>("op_Inequality");
    builder.Method<&Object::op_Implicit>("op_Implicit");
    builder.Method<&Object::IsNativeObjectAlive>("IsNativeObjectAlive");
    builder.Method<&Object::get_name>("get_name");
    builder.Method<&Object::set_name>("set_name");
    builder.Method<&Object::get_hideFlags>("get_hideFlags");
    builder.Method<&Object::set_hideFlags>("set_hideFlags");
    builder.Method<&Object::ToString>("ToString");
    builder.Method<&Object::FindObjectsOfType>("FindObjectsOfType");
    builder.Method<&Object::FindObjectOfType>("FindObjectOfType");
    builder.Method<&Object::DontDestroyOnLoad>("DontDestroyOnLoad");
    builder.Method<&Object::FindObjectFromInstanceID>("FindObjectFromInstanceID");
    builder.Method<static_cast<void (*)(Object*, float)>(&Object::Destroy)>("Destroy");
    builder.Method<static_cast<void (*)(Object*)>(&Object::Destroy)>("Destroy");
    builder.Method<static_cast<void (*)(Object*, bool)>(&Object::DestroyImmediate)>("DestroyImmediate");
    builder.Method<static_cast<void (*)(Object*)>(&Object::DestroyImmediate)>("DestroyImmediate");
    builder.Method<static_cast<Object* (*)(Object*)>(&Object::Instantiate)>("Instantiate");
    builder.Method<static_cast<Object* (*)(Object*, Transform*, bool)>(&Object::Instantiate)>("Instantiate");
    builder.Method<static_cast<Object* (*)(Object*, const Vector3&, const Quaternion&)>(&Object::Instantiate)>(
        "Instantiate");
    builder.Method<static_cast<Object* (*)(Object*, const Vector3&, const Quaternion&, Transform*)>(
        &Object::Instantiate)>("Instantiate");
    builder.Method<&Object::CheckNullArgument>("CheckNullArgument");
}

void kovraengine::Object::StaticCtor()
{
    s_OffsetOfInstanceIDInCPlusPlusObject = -1;
}

// --- identity and equality ---------------------------------------------------------------------------------
bool kovraengine::Object::CompareObjects(Object* a, Object* b)
{
    if (a == nullptr && b == nullptr)
        return true;
    if (b == nullptr)
        return a->m_CachedPtr == nullptr;
    if (a == nullptr)
        return b->m_CachedPtr == nullptr;
    return a == b;
}

bool kovraengine::Object::Equals(aotrun::Object* other)
{
    Object* engineObject = aotrun::IsInstanceOf(other, StaticClass()) ? static_cast<Object*>(other) : nullptr;
    // A string or a boxed number never equals an engine object, not even a destroyed one.
    if (engineObject == nullptr && other != nullptr)
        return false;
    return CompareObjects(this, engineObject);
}

int32_t kovraengine::Object::GetHashCode()
{
    return aotrun::ObjectGetIdentityHash(this);
}

bool kovraengine::Object::IsNativeObjectAlive(Object* object)
{
    if (object == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    return object->m_CachedPtr != nullptr;
}

int32_t kovraengine::Object::GetInstanceID()
{
    if (m_CachedPtr == nullptr)
        return 0;
    if (s_OffsetOfInstanceIDInCPlusPlusObject == -1)
    {
        aotrun::EnsureClassConstructed<Object>();
        using Fn = int32_t (*)();
        s_OffsetOfInstanceIDInCPlusPlusObject =
            KOVRA_ICALL(Fn, "KovraEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()")();
    }
    int32_t instanceID;
    std::memcpy(&instanceID, static_cast<const char*>(m_CachedPtr) + s_OffsetOfInstanceIDInCPlusPlusObject,
                sizeof(instanceID));
    return instanceID;
}

// --- names, hide flags, text ---------------------------------------------------------------------------------
aotrun::String* kovraengine::Object::get_name()
{
    using Fn = aotrun::String* (*)(Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.Object::GetName(KovraEngine.Object)")(this);
}

void kovraengine::Object::set_name(aotrun::String* value)
{
    using Fn = void (*)(Object*, aotrun::String*);
    KOVRA_ICALL(Fn, "KovraEngine.Object::SetName(KovraEngine.Object,System.String)")(this, value);
}

int32_t kovraengine::Object::get_hideFlags()
{
    using Fn = int32_t (*)(Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.Object::get_hideFlags()")(this);
}

void kovraengine::Object::set_hideFlags(int32_t value)
{
    using Fn = void (*)(Object*, int32_t);
    KOVRA_ICALL(Fn, "KovraEngine.Object::set_hideFlags(KovraEngine.HideFlags)")(this, value);
}

aotrun::String* kovraengine::Object::ToString()
{
    using Fn = aotrun::String* (*)(Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.Object::ToString(KovraEngine.Object)")(this);
}

// --- searches and destruction ---------------------------------------------------------------------------------
aotrun::ArrayBase* kovraengine::Object::FindObjectsOfType(aotrun::TypeObject* type)
{
    using Fn = aotrun::ArrayBase* (*)(aotrun::TypeObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.Object::FindObjectsOfType(System.Type)")(type);
}

kovraengine::Object* kovraengine::Object::FindObjectOfType(aotrun::TypeObject* type)
{
    aotrun::ArrayBase* objects = FindObjectsOfType(type);
    if (objects == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    if (aotrun::ArrayGetLength(objects) == 0)
        return nullptr;
    return *static_cast<Object**>(aotrun::ArrayElementAddress(objects, sizeof(Object*), 0));
}

void kovraengine::Object::DontDestroyOnLoad(Object* target)
{
    using Fn = void (*)(Object*);
    KOVRA_ICALL(Fn, "KovraEngine.Object::DontDestroyOnLoad(KovraEngine.Object)")(target);
}

kovraengine::Object* kovraengine::Object::FindObjectFromInstanceID(int32_t instanceID)
{
    using Fn = Object* (*)(int32_t);
    return KOVRA_ICALL(Fn, "KovraEngine.Object::FindObjectFromInstanceID(System.Int32)")(instanceID);
}

void kovraengine::Object::Destroy(Object* object, float delaySeconds)
{
    using Fn = void (*)(Object*, float);
    KOVRA_ICALL(Fn, "KovraEngine.Object::Destroy(KovraEngine.Object,System.Single)")(object, delaySeconds);
}

void kovraengine::Object::DestroyImmediate(Object* object, bool allowDestroyingAssets)
{
    using Fn = void (*)(Object*, bool);
    KOVRA_ICALL(Fn, "KovraEngine.Object::DestroyImmediate(KovraEngine.Object,System.Boolean)")(object,
                                                                                              allowDestroyingAssets);
}

// --- instantiation ---------------------------------------------------------------------------------------------
void kovraengine::Object::CheckNullArgument(aotrun::Object* argument, aotrun::String* message)
{
    if (argument == nullptr)
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(message));
}

kovraengine::Object* kovraengine::Object::CheckCloneResult(Object* clone)
{
    if (!IsAlive(clone))
        aotrun::Raise(aotrun::New<aotrun::KovraException>(aotrun::Str(kObjectNoCloneMessage)));
    return clone;
}

kovraengine::Object* kovraengine::Object::Instantiate(Object* original)
{
    CheckNullArgument(original, aotrun::Str(kObjectNullSourceMessage));
    using Fn = Object* (*)(Object*);
    return CheckCloneResult(KOVRA_ICALL(Fn, "KovraEngine.Object::Internal_CloneSingle(KovraEngine.Object)")(original));
}

kovraengine::Object* kovraengine::Object::Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace)
{
    if (!IsAlive(parent))
        return Instantiate(original);
    CheckNullArgument(original, aotrun::Str(kObjectNullSourceMessage));
    using Fn = Object* (*)(Object*, Transform*, bool);
    return CheckCloneResult(KOVRA_ICALL(
        Fn, "KovraEngine.Object::Internal_CloneSingleWithParent(KovraEngine.Object,KovraEngine.Transform,System.Boolean)")(
        original, parent, instantiateInWorldSpace));
}

kovraengine::Object* kovraengine::Object::Instantiate(Object* original, const Vector3& position,
                                                     const Quaternion& rotation)
{
    CheckNullArgument(original, aotrun::Str(kObjectNullSourceMessage));
    // A plain type test by name: scriptable objects are declared with the scene classes.
    static aotrun::Class* s_scriptableObject =
        aotrun::ClassFromName(aotrun::ClassGetImage(StaticClass()), "KovraEngine", "ScriptableObject");
    if (s_scriptableObject != nullptr && aotrun::IsInstanceOf(original, s_scriptableObject))
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str(kObjectScriptableSourceMessage)));
    Vector3 positionCopy = position;
    Quaternion rotationCopy = rotation;
    using Fn = Object* (*)(Object*, Vector3*, Quaternion*);
    return CheckCloneResult(KOVRA_ICALL(Fn, "KovraEngine.Object::Internal_InstantiateSingle_Injected(KovraEngine.Object,"
                                            "KovraEngine.Vector3&,KovraEngine.Quaternion&)")(original, &positionCopy,
                                                                                             &rotationCopy));
}

kovraengine::Object* kovraengine::Object::Instantiate(Object* original, const Vector3& position,
                                                     const Quaternion& rotation, Transform* parent)
{
    if (!IsAlive(parent))
        return Instantiate(original, position, rotation);
    CheckNullArgument(original, aotrun::Str(kObjectNullSourceMessage));
    Vector3 positionCopy = position;
    Quaternion rotationCopy = rotation;
    using Fn = Object* (*)(Object*, Transform*, Vector3*, Quaternion*);
    return CheckCloneResult(KOVRA_ICALL(Fn, "KovraEngine.Object::Internal_InstantiateSingleWithParent_Injected("
                                            "KovraEngine.Object,KovraEngine.Transform,KovraEngine.Vector3&,"
                                            "KovraEngine.Quaternion&)")(original, parent, &positionCopy,
                                                                        &rotationCopy));
}
