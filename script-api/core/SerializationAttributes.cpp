// Serialization attributes; the engine reads the stored field by name ("oldName").
#include "script-api/core/SerializationAttributes.h"

#include "script-api/core/CoreModule.h"

AOTRUN_REGISTER_CLASS(kovraengine::FormerlySerializedAsAttribute, kovraengine::kCoreModuleAssembly,
                      "KovraEngine.Serialization", "FormerlySerializedAsAttribute")

void kovraengine::FormerlySerializedAsAttribute::Describe(aotrun::ClassBuilder<FormerlySerializedAsAttribute>& builder)
{
    builder.Field("oldName", &FormerlySerializedAsAttribute::m_oldName, aotrun::kFieldPrivate);
    builder.Method<&FormerlySerializedAsAttribute::get_oldName>("get_oldName");
}
