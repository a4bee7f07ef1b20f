// The engine looks both classes up by name in the core module.
#include "script-api/core/ScriptAttributes.h"

#include "script-api/core/CoreModule.h"

AOTRUN_REGISTER_CLASS(kovraengine::SerializeField, kovraengine::kCoreModuleAssembly, "KovraEngine", "SerializeField")
void kovraengine::SerializeField::Describe(aotrun::ClassBuilder<SerializeField>&)
{
}

AOTRUN_REGISTER_CLASS(kovraengine::StartupMethodAttribute, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "StartupMethodAttribute")
void kovraengine::StartupMethodAttribute::Describe(aotrun::ClassBuilder<StartupMethodAttribute>& builder)
{
    builder.Field("loadType", &StartupMethodAttribute::m_loadType, aotrun::kFieldPrivate);
    builder.Method<&StartupMethodAttribute::get_loadType>("get_loadType");
    builder.Method<&StartupMethodAttribute::set_loadType>("set_loadType");
}
