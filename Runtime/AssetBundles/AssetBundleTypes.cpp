// Registration of the asset-bundle module's native classes.
#include "Runtime/AssetBundles/AssetBundleTypes.h"

#include "Runtime/AssetBundles/AssetBundle.h"

void RegisterAssetBundleTypes()
{
    RegisterNativeType(AssetBundle::s_Type);
}

namespace
{
// Linked in with RegisterAssetBundleTypes: registers before any code can finalise the registry.
struct AssetBundleTypes_StaticRegistration
{
    AssetBundleTypes_StaticRegistration() { RegisterAssetBundleTypes(); }
};
AssetBundleTypes_StaticRegistration s_assetBundleTypesStaticRegistration;
} // namespace
