// KovraEngine.Object: registration and the members that forward to internal calls.
#include "script-api/core/Object.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_CLASS(kovraengine::Object, kovraengine::kCoreModuleAssembly, "KovraEngine", "Object")

void kovraengine::Object::Describe(aotrun::ClassBuilder<Object>& builder)
{
    builder.Field("m_CachedPtr", &Object::m_CachedPtr, aotrun::kFieldPrivate);
    builder.Method<&Object::get_name>("get_name");
    builder.Method<&Object::set_name>("set_name");
}

aotrun::String* kovraengine::Object::get_name()
{
    using Fn = aotrun::String* (*)(Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.Object::GetName(KovraEngine.Object)")(this);
}

void kovraengine::Object::set_name(aotrun::String* value)
{
    using Fn = void (*)(Object*, aotrun::String*);
    KOVRA_ICALL(Fn, "KovraEngine.Object::SetName(KovraEngine.Object,System.String)")(this, value);
}
