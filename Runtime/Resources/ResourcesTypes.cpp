// Registration of this module's native classes.
#include "Runtime/Resources/ResourcesTypes.h"

#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/ResourceManager.h"

void RegisterResourcesTypes()
{
    RegisterNativeType(PreloadData::s_Type);
    // Listed here rather than by a static object in its own file: a player that never names the
    // class in code would drop that file from the link, and files holding the manager (class 147)
    // would then meet an unknown class.
    RegisterNativeType(ResourceManager::s_Type);
}

namespace
{
// Linked in with RegisterResourcesTypes: registers before any code can finalise the registry.
struct ResourcesTypes_StaticRegistration
{
    ResourcesTypes_StaticRegistration() { RegisterResourcesTypes(); }
};
ResourcesTypes_StaticRegistration s_resourcesTypesStaticRegistration;
} // namespace
