// The enabled-state animation binding of script components.
#include "Runtime/Scripting/ScriptBehaviourPropertyBinding.h"

#include <cstring>

#include "Runtime/Scripting/ScriptBehaviour.h"

namespace
{
// Curve values this close to zero count as off: sampled curves rarely land on exact zero.
constexpr float kScriptBehaviourBindingEnabledThreshold = 0.001f;

ScriptBehaviourPropertyBinding* s_scriptBehaviourPropertyBinding = nullptr;

Behaviour* PropertyBinding_Target(const BoundCurve& bound)
{
    Object* target = bound.targetObject;
    return target != nullptr && target->Is<ScriptBehaviour>() ? static_cast<Behaviour*>(target) : nullptr;
}
} // namespace

float ScriptBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const Behaviour* target = PropertyBinding_Target(bound);
    return target != nullptr && target->GetEnabled() ? 1.0f : 0.0f;
}

void ScriptBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (Behaviour* target = PropertyBinding_Target(bound))
        target->SetEnabled(value > kScriptBehaviourBindingEnabledThreshold ||
                           value < -kScriptBehaviourBindingEnabledThreshold);
}

bool ScriptBehaviourPropertyBinding::GenerateBinding(const char* attribute, bool isReferenceCurve) const
{
    return !isReferenceCurve && attribute != nullptr && std::strcmp(attribute, "m_Enabled") == 0;
}

const TypeDescriptor* ScriptBehaviourPropertyBinding::GetValueType() const
{
    return FindNativeTypeByName("bool");
}

void CreateScriptBehaviourPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || s_scriptBehaviourPropertyBinding != nullptr)
        return;
    s_scriptBehaviourPropertyBinding = KOVRA_NEW(ScriptBehaviourPropertyBinding, kMemAnimation)();
    animation->RegisterBinding(*ScriptBehaviour::GetTypeStatic(), kScriptBehaviourCustomBindingType,
                               s_scriptBehaviourPropertyBinding);
}

void DestroyScriptBehaviourPropertyBinding()
{
    KOVRA_DELETE(s_scriptBehaviourPropertyBinding, kMemAnimation);
    s_scriptBehaviourPropertyBinding = nullptr;
}

const ScriptBehaviourPropertyBinding* GetScriptBehaviourPropertyBinding()
{
    return s_scriptBehaviourPropertyBinding;
}
