// Registration of the core module's internal calls, file by file.
#include "Runtime/Export/CoreModuleBindings.h"

#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/MathInternalCalls.h"

void RegisterInternalCallEntries(const InternalCallEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCall(entries[i].name, entries[i].function);
}

void RegisterCoreModuleInternalCalls()
{
    RegisterObjectBindings();
    RegisterGameObjectBindings();
    RegisterComponentBindings();
    RegisterScriptBehaviourBindings();
    RegisterTransformBindings();
    RegisterRectTransformBindings();
    RegisterDebugBindings();
    RegisterScriptConsoleBindings();
    RegisterTimeBindings();
    RegisterApplicationBindings();
    RegisterSceneBindings();
    RegisterInputBindings();
    RegisterScriptableObjectBindings();
    RegisterAsyncOperationBindings();
    RegisterPropertyNameBindings();
    RegisterResourcesBindings();
    RegisterInputDeviceBindings();
    RegisterQualitySettingsBindings();
    RegisterPlayerConnectionBindings();
    RegisterMathInternalCalls();
}
