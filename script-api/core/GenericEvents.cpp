#include "script-api/core/GenericEvents.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"

namespace kovraengine::Events::detail
{
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Action1, kCoreModuleAssembly, "KovraEngine.Events", "KovraAction`1")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Action2, kCoreModuleAssembly, "KovraEngine.Events", "KovraAction`2")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Action3, kCoreModuleAssembly, "KovraEngine.Events", "KovraAction`3")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Action4, kCoreModuleAssembly, "KovraEngine.Events", "KovraAction`4")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Call1, kCoreModuleAssembly, "KovraEngine.Events", "InvokableCall`1")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Call2, kCoreModuleAssembly, "KovraEngine.Events", "InvokableCall`2")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Call3, kCoreModuleAssembly, "KovraEngine.Events", "InvokableCall`3")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Call4, kCoreModuleAssembly, "KovraEngine.Events", "InvokableCall`4")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Event1, kCoreModuleAssembly, "KovraEngine.Events", "KovraEvent`1")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Event2, kCoreModuleAssembly, "KovraEngine.Events", "KovraEvent`2")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Event3, kCoreModuleAssembly, "KovraEngine.Events", "KovraEvent`3")
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericEvents_Event4, kCoreModuleAssembly, "KovraEngine.Events", "KovraEvent`4")

aotrun::Class* GenericEventDefinition(GenericEventKind kind, size_t arity)
{
    using Definition = aotrun::Class* (*)();
    static const Definition kDefinitions[3][4] = {
        {&GenericEvents_Action1, &GenericEvents_Action2, &GenericEvents_Action3, &GenericEvents_Action4},
        {&GenericEvents_Call1, &GenericEvents_Call2, &GenericEvents_Call3, &GenericEvents_Call4},
        {&GenericEvents_Event1, &GenericEvents_Event2, &GenericEvents_Event3, &GenericEvents_Event4},
    };
    return kDefinitions[static_cast<int>(kind)][arity - 1]();
}

void RaiseArgumentCountMismatch()
{
    aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("Passed argument 'args' is invalid size."),
                                                          aotrun::Str("args")));
}
} // namespace kovraengine::Events::detail
