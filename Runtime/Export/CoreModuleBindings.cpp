// Registration of the core module's internal calls, file by file.
#include "Runtime/Export/CoreModuleBindings.h"

#include "Runtime/Export/Internal/CoreModuleBindingsList.h"

void RegisterCoreModuleInternalCalls()
{
    RegisterObjectBindings();
}
