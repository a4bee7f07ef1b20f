// KovraEngine.Transform.
#include "script-api/core/Transform.h"

#include "script-api/core/CoreModule.h"

AOTRUN_REGISTER_CLASS(kovraengine::Transform, kovraengine::kCoreModuleAssembly, "KovraEngine", "Transform")

void kovraengine::Transform::Describe(aotrun::ClassBuilder<Transform>&) {}
