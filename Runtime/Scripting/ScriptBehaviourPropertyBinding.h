// ScriptBehaviourPropertyBinding: the animation binding through which animation clips drive the
// enabled state ("m_Enabled") of script components. One instance exists while the animation module
// is present, registered with it for the ScriptBehaviour class by the class's post-registration hook
// and destroyed by its clean-up hook. The scripts' own fields are animated through the animation
// system's generic bindings, not through this one.
#pragma once
#include "Runtime/BaseClasses/ModuleInterfaces.h"

class ScriptBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    // 1 for an enabled component, else 0.
    float GetFloatValue(const BoundCurve& bound) const override;
    // Enabled when the value is further than 0.001 from zero.
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, SInt32) const override {}
    SInt32 GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Only "m_Enabled", and only as a value curve.
    bool GenerateBinding(const char* attribute, bool isReferenceCurve) const override;
    const TypeDescriptor* GetValueType() const override; // the "bool" pseudo type
};

// The animation data's number for this kind of custom binding.
inline constexpr int kScriptBehaviourCustomBindingType = 24;

// Creates the binding and registers it with the animation module; nothing without the module.
void CreateScriptBehaviourPropertyBinding();
void DestroyScriptBehaviourPropertyBinding();
// Null while there is none.
const ScriptBehaviourPropertyBinding* GetScriptBehaviourPropertyBinding();
