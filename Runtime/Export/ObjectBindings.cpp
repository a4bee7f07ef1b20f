// Native halves of KovraEngine.Object's internal calls.
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptBindingChecks.h"

namespace
{
ScriptingStringPtr ObjectBindings_GetName(ScriptingObjectPtr self)
{
    return ScriptingStringNew(GetEngineObjectOrRaise(self)->GetName());
}

void ObjectBindings_SetName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* object = GetEngineObjectOrRaise(self);
    object->SetName(ScriptingStringToCoreString(name).c_str());
}
} // namespace

void RegisterObjectBindings()
{
    RegisterInternalCall("KovraEngine.Object::GetName", reinterpret_cast<const void*>(&ObjectBindings_GetName));
    RegisterInternalCall("KovraEngine.Object::SetName", reinterpret_cast<const void*>(&ObjectBindings_SetName));
}
