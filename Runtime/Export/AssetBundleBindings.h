// The native halves of the asset-bundle module's internal calls (KovraEngine.AssetBundle and its
// two requests). The player registers them with the core module's before the script runtime starts.
#pragma once

void RegisterAssetBundleModuleInternalCalls();
