#include "script-api/core/EngineAssembly.h"

namespace kovraengine
{
namespace
{
class EngineAssemblyModule : public aotrun::Object
{
    AOTRUN_CLASS(EngineAssemblyModule, aotrun::Object)
};
} // namespace
} // namespace kovraengine

AOTRUN_REGISTER_CLASS(kovraengine::EngineAssemblyModule, kovraengine::kEngineAssembly, "", "<Module>")
void kovraengine::EngineAssemblyModule::Describe(aotrun::ClassBuilder<EngineAssemblyModule>&) {}

aotrun::Class* kovraengine::EngineAssemblyModuleClass()
{
    return EngineAssemblyModule::StaticClass();
}
