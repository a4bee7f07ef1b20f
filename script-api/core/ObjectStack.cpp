#include "script-api/core/ObjectStack.h"

#include "script-api/core/CoreModule.h"

AOTRUN_REGISTER_CLASS(kovraengine::ObjectStack, kovraengine::kCoreModuleAssembly, "KovraEngineInternal", "ObjectStack")
void kovraengine::ObjectStack::Describe(aotrun::ClassBuilder<ObjectStack>&) {}
