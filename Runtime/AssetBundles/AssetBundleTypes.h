// The native classes of the asset-bundle module. Registered before the type registry is finalised:
// bundle files name them by class ID only.
#pragma once

void RegisterAssetBundleTypes();
