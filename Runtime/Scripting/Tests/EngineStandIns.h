// Script-side stand-ins for the engine's own script classes in "KovraEngine.CoreModule.dll"
// (KovraEngine.Object with its m_CachedPtr, Component, GameObject, Behaviour, ScriptBehaviour,
// ScriptableObject), shared by the test assemblies of the scripting tests that need the engine's
// class hierarchy. The script API proper is written later; these carry no behaviour.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace scriptingtests
{
class EngineObject : public aotrun::Object
{
    AOTRUN_CLASS(EngineObject, aotrun::Object)
    void* m_CachedPtr = nullptr;
};
class EngineComponent : public EngineObject
{
    AOTRUN_CLASS(EngineComponent, EngineObject)
};
class EngineGameObject : public EngineObject
{
    AOTRUN_CLASS(EngineGameObject, EngineObject)
};
class EngineBehaviour : public EngineComponent
{
    AOTRUN_CLASS(EngineBehaviour, EngineComponent)
};
class EngineScriptBehaviour : public EngineBehaviour
{
    AOTRUN_CLASS(EngineScriptBehaviour, EngineBehaviour)
};
class EngineScriptableObject : public EngineObject
{
    AOTRUN_CLASS(EngineScriptableObject, EngineObject)
};
} // namespace scriptingtests
