// Bundle fixtures for tests, benchmarks and fuzz seeds: a serialized file written by the fixture
// writer holding a bundle object (local identifier 1) and its assets, packed by the archive writer
// in any compression the reader supports. Build while no persistent manager is installed.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

// A component class the fixtures never store: tests add it at run time to a bundle's game object.
class BundleFixtureRuntimeComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(BundleFixtureRuntimeComponent, Kovra::Component)
public:
    BundleFixtureRuntimeComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode)
    {
    }
};

enum class BundleFixtureCompression
{
    Stored,
    Lz4Chunked,
    LzmaStreamed, // one streamed LZMA block: the loader must convert it
};

struct BundleFixtureOptions
{
    BundleFixtureCompression compression = BundleFixtureCompression::Stored;
    std::string fileName = "CAB-fixture"; // the serialized file's node path
    std::string bundleName = "fixture";
    int assetCount = 2;             // assets "assets/asset<i>.asset", each its own preload range
    size_t assetPadding = 0;        // bytes of name text per asset, to grow the bundle
    bool withBundleObject = true;   // false: the file holds the assets only
    bool serializedNode = true;     // false: the node lacks the serialized-file flag
    UInt32 runtimeCompatibility = 1;
    bool aliasFirstAsset = false;   // a second entry "assets/alias.asset" names asset 0 again
    bool sceneBundle = false;       // marked as a streamed-scene bundle
    bool withGameObject = false;    // one more asset: the game object at BundleFixtureGameObjectPath
    std::vector<std::string> containerKeys; // replaces the asset paths when given (sorted, one per asset)
    std::vector<std::pair<std::string, std::string>> sceneFiles; // scene path -> its file (sorted)
    ArchiveFileSet resourceFiles; // more nodes without the serialized-file flag (stored and LZ4 only)
    // The serialized node's bytes as given (a file written by hand, say without type trees); the
    // object options above are then unused.
    ArchiveBytes serializedFile;
};

struct BundleFixture
{
    ArchiveBytes bytes;
    UInt32 payloadCrc = 0; // CRC-32 of the archive's uncompressed payload
};

BundleFixture BuildBundleFixture(const BundleFixtureOptions& options);
// The container key of asset i.
std::string BundleFixtureAssetPath(int index);
// The container key of the game object (with its transform in its preload range).
extern const char* const kBundleFixtureGameObjectPath;
