// The classes this module registers with the type registry, and the pseudo types (100000..100011)
// that name message parameter kinds. Pseudo types have no base, no factory and size 0.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
#define KOVRA_PSEUDO_TYPE(Identifier, NameText, ID)                                                          \
    constinit TypeDescriptor s_PseudoType_##Identifier = {                                                   \
        nullptr, nullptr, NameText, "",      "Core",  ID,      0,                                            \
        true,    nullptr, 0,        nullptr, nullptr, nullptr, kUndefinedRuntimeTypeIndex,                   \
        0,       nullptr, nullptr};
KOVRA_PSEUDO_TYPE(Int, "int", 100000)
KOVRA_PSEUDO_TYPE(Bool, "bool", 100001)
KOVRA_PSEUDO_TYPE(Float, "float", 100002)
KOVRA_PSEUDO_TYPE(ScriptObject, "ScriptObject", 100003)
KOVRA_PSEUDO_TYPE(Collision, "Collision", 100004)
KOVRA_PSEUDO_TYPE(Vector3f, "Vector3f", 100005)
KOVRA_PSEUDO_TYPE(RootMotionData, "RootMotionData", 100006)
KOVRA_PSEUDO_TYPE(Collision2D, "Collision2D", 100007)
KOVRA_PSEUDO_TYPE(AudioMixerLiveUpdateFloat, "AudioMixerLiveUpdateFloat", 100008)
KOVRA_PSEUDO_TYPE(AudioMixerLiveUpdateBool, "AudioMixerLiveUpdateBool", 100009)
KOVRA_PSEUDO_TYPE(Polygon2D, "Polygon2D", 100010)
KOVRA_PSEUDO_TYPE(Void, "void", 100011)
#undef KOVRA_PSEUDO_TYPE
} // namespace

void RegisterBaseClassesTypes()
{
    TypeDescriptor* types[] = {
        &Object::s_Type,
        &EditorExtension::s_Type,
        &NamedObject::s_Type,
        &GameObject::s_Type,
        &Kovra::Component::s_Type,
        &Behaviour::s_Type,
        &Transform::s_Type,
        &RectTransform::s_Type,
        &GameManager::s_Type,
        &GlobalGameManager::s_Type,
        &LevelGameManager::s_Type,
        &DelayedCallManager::s_Type,
        &TagManager::s_Type,
        &s_PseudoType_Int,
        &s_PseudoType_Bool,
        &s_PseudoType_Float,
        &s_PseudoType_ScriptObject,
        &s_PseudoType_Collision,
        &s_PseudoType_Vector3f,
        &s_PseudoType_RootMotionData,
        &s_PseudoType_Collision2D,
        &s_PseudoType_AudioMixerLiveUpdateFloat,
        &s_PseudoType_AudioMixerLiveUpdateBool,
        &s_PseudoType_Polygon2D,
        &s_PseudoType_Void,
    };
    for (TypeDescriptor* type : types)
        RegisterNativeType(*type);
}
