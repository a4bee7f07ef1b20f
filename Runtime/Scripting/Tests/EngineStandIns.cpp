// Registration of the engine class stand-ins (see EngineStandIns.h).
#include "Runtime/Scripting/Tests/EngineStandIns.h"

namespace scriptingtests
{
namespace
{
constexpr const char* kEngineStandInsModule = "KovraEngine.CoreModule.dll";
} // namespace

AOTRUN_REGISTER_CLASS(EngineObject, kEngineStandInsModule, "KovraEngine", "Object")
void EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}
AOTRUN_REGISTER_CLASS(EngineComponent, kEngineStandInsModule, "KovraEngine", "Component")
void EngineComponent::Describe(aotrun::ClassBuilder<EngineComponent>&) {}
AOTRUN_REGISTER_CLASS(EngineGameObject, kEngineStandInsModule, "KovraEngine", "GameObject")
void EngineGameObject::Describe(aotrun::ClassBuilder<EngineGameObject>&) {}
AOTRUN_REGISTER_CLASS(EngineBehaviour, kEngineStandInsModule, "KovraEngine", "Behaviour")
void EngineBehaviour::Describe(aotrun::ClassBuilder<EngineBehaviour>&) {}
AOTRUN_REGISTER_CLASS(EngineScriptBehaviour, kEngineStandInsModule, "KovraEngine", "ScriptBehaviour")
void EngineScriptBehaviour::Describe(aotrun::ClassBuilder<EngineScriptBehaviour>&) {}
AOTRUN_REGISTER_CLASS(EngineScriptableObject, kEngineStandInsModule, "KovraEngine", "ScriptableObject")
void EngineScriptableObject::Describe(aotrun::ClassBuilder<EngineScriptableObject>&) {}
} // namespace scriptingtests
