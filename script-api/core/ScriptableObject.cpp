#include "script-api/core/ScriptableObject.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(ScriptableObject, kCoreModuleAssembly, "KovraEngine", "ScriptableObject")
void ScriptableObject::Describe(aotrun::ClassBuilder<ScriptableObject>& builder)
{
    builder.Constructor<&ScriptableObject::Ctor>();
    builder.Method<&ScriptableObject::CreateInstance>("CreateInstance");
    builder.Method<&ScriptableObject::CreateInstanceByName>("CreateInstance");
}

void ScriptableObject::Ctor()
{
    KOVRA_ICALL(void (*)(ScriptableObject*),
                "KovraEngine.ScriptableObject::CreateScriptableObject(KovraEngine.ScriptableObject)")(this);
}

ScriptableObject* ScriptableObject::CreateInstance(aotrun::TypeObject* type)
{
    return static_cast<ScriptableObject*>(
        KOVRA_ICALL(aotrun::Object* (*)(aotrun::TypeObject*),
                    "KovraEngine.ScriptableObject::CreateScriptableObjectInstanceFromType(System.Type)")(type));
}

ScriptableObject* ScriptableObject::CreateInstanceByName(aotrun::String* className)
{
    return static_cast<ScriptableObject*>(
        KOVRA_ICALL(aotrun::Object* (*)(aotrun::String*),
                    "KovraEngine.ScriptableObject::CreateScriptableObjectInstanceFromName(System.String)")(className));
}
} // namespace kovraengine
