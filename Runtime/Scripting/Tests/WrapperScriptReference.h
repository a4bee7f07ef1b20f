// The script reference of the tests' stand-in script components: the script instance is the
// owner's bound wrapper (the real script component keeps the same arrangement).
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/serialization/SerializableManagedRef.h"

class WrapperScriptReference : public SerializableManagedRef
{
public:
    bool HasNoInstance(Object& owner) const override { return GetInstance(owner) == nullptr; }
    bool HasInstance(Object& owner) const override { return GetInstance(owner) != nullptr; }
    void* GetInstance(Object& owner) const override { return owner.GetCachedScriptingObject(); }
    void SetInstance(Object& owner, void* instance) override { owner.SetCachedScriptingObject(instance); }
    core::string GetScriptErrorText() const override { return core::string(); }
};
