// Loading assets out of a loaded bundle: by path or name, or all of them, filtered by type. The
// selected assets' preload ranges are extended across the bundle's dependencies, loaded (scripts
// first, then the assets, then everything they need), and the loaded assets that fit the type are
// answered in container order.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"

class AssetBundle;
class Object;
struct AssetBundleTypeFilter;

// The text of the exception the script layer raises when a scene bundle is asked for assets.
extern const char* const kAssetBundleStreamedSceneMessage;

// False for a streamed-scene bundle (nothing is loaded). An empty or null name selects every entry;
// an entry listed twice gives its asset twice.
bool LoadAssetsFromBundle(AssetBundle& bundle, const char* assetName, const AssetBundleTypeFilter& filter,
                          dynamic_array<Object*>& outAssets);

// Keeps the loaded assets of the list that the filter accepts, in order (loading any not loaded);
// firstOnly stops at the first kept.
void KeepAssetsOfType(const dynamic_array<SInt32>& assets, const AssetBundleTypeFilter& filter,
                      bool firstOnly, dynamic_array<Object*>& outAssets);
