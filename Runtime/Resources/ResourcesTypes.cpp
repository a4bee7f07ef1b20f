// Registration of this module's native classes.
#include "Runtime/Resources/ResourcesTypes.h"

#include "Runtime/Resources/PreloadData.h"

void RegisterResourcesTypes()
{
    RegisterNativeType(PreloadData::s_Type);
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
