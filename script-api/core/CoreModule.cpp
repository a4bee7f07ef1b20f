// Touching each class's StaticClass() registers it (and keeps its object file in the program).
#include "script-api/core/CoreModule.h"

#include "script-api/core/Object.h"

void kovraengine::RegisterCoreModuleScriptClasses()
{
    Object::StaticClass();
}
