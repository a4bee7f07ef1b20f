// Writes the seed corpus of the bundle fuzzer: the test fixtures in every compression, with and
// without their bundle object, scene bundles and aliases.   fuzz_asset_bundle_seeds OUTPUT_FOLDER
#include <stdio.h>
#include <string>

#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: fuzz_asset_bundle_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    TypeRegistry::Finalize();
    const std::string out = argv[1];
    int count = 0;
    for (BundleFixtureCompression compression : {BundleFixtureCompression::Stored, BundleFixtureCompression::Lz4Chunked,
                                                 BundleFixtureCompression::LzmaStreamed})
        for (int variant = 0; variant < 4; ++variant)
        {
            BundleFixtureOptions options;
            options.compression = compression;
            options.assetCount = 1 + variant;
            options.withBundleObject = variant != 1;
            options.aliasFirstAsset = variant == 2;
            options.sceneBundle = variant == 3;
            if (variant == 3)
                options.containerKeys = {"Assets/A.kovra", "Assets/B.kovra", "Assets/C.kovra", "Assets/D.kovra"};
            WriteWholeFile(out + "/bundle-" + std::to_string(count++), BuildBundleFixture(options).bytes);
        }
    printf("%d seeds written to %s\n", count, out.c_str());
    return 0;
}
