#include "script-api/core/Resources.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(Resources, kCoreModuleAssembly, "KovraEngine", "Resources")
void Resources::Describe(aotrun::ClassBuilder<Resources>& builder)
{
    builder.Method<static_cast<kovraengine::Object* (*)(aotrun::String*, aotrun::TypeObject*)>(&Resources::Load)>("Load");
    builder.Method<static_cast<kovraengine::Object* (*)(aotrun::String*)>(&Resources::Load)>("Load");
    builder.Method<&Resources::FindObjectsOfTypeAll>("FindObjectsOfTypeAll");
    builder.Method<&Resources::GetBuiltinResource>("GetBuiltinResource");
}

kovraengine::Object* Resources::Load(aotrun::String* path, aotrun::TypeObject* systemTypeInstance)
{
    using Fn = kovraengine::Object* (*)(aotrun::String*, aotrun::TypeObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.Resources::Load(System.String,System.Type)")(path, systemTypeInstance);
}

kovraengine::Object* Resources::Load(aotrun::String* path)
{
    return Load(path, aotrun::ClassGetTypeObject(kovraengine::Object::StaticClass()));
}

aotrun::ArrayBase* Resources::FindObjectsOfTypeAll(aotrun::TypeObject* type)
{
    using Fn = aotrun::ArrayBase* (*)(aotrun::TypeObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.Resources::FindObjectsOfTypeAll(System.Type)")(type);
}

kovraengine::Object* Resources::GetBuiltinResource(aotrun::TypeObject* type, aotrun::String* path)
{
    using Fn = kovraengine::Object* (*)(aotrun::TypeObject*, aotrun::String*);
    return KOVRA_ICALL(Fn, "KovraEngine.Resources::GetBuiltinResource(System.Type,System.String)")(type, path);
}
} // namespace kovraengine
