// AssetBundle's class record, look-up indexes and queries.
#include "Runtime/AssetBundles/AssetBundle.h"

#include <algorithm>
#include <string.h>

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

KOVRA_IMPLEMENT_OBJECT_IN(AssetBundle, AssetBundle, "", "AssetBundle", 142);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(AssetBundle)

namespace
{
// Hidden and never saved: bits 0, 2, 3, 4 and 5.
constexpr UInt32 kAssetBundleHideFlags = 61;

bool AssetBundle_KeyLess(const core::string& a, const core::string& b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = memcmp(a.c_str(), b.c_str(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
}

template <class Entry>
void AssetBundle_SortByKey(dynamic_array<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return AssetBundle_KeyLess(a.first, b.first); });
}

template <class Entry>
std::pair<const Entry*, const Entry*> AssetBundle_EqualRange(const dynamic_array<Entry>& entries,
                                                             const core::string& key)
{
    const Entry* first = entries.data();
    const Entry* last = entries.data() + entries.size();
    const Entry* lower = std::lower_bound(first, last, key, [](const Entry& e, const core::string& k) {
        return AssetBundle_KeyLess(e.first, k);
    });
    const Entry* upper = std::upper_bound(lower, last, key, [](const core::string& k, const Entry& e) {
        return AssetBundle_KeyLess(k, e.first);
    });
    return {lower, upper};
}

AssetBundleRange AssetBundle_Range(const dynamic_array<AssetBundleEntry>& entries, const core::string& key)
{
    const std::pair<const AssetBundleEntry*, const AssetBundleEntry*> found = AssetBundle_EqualRange(entries, key);
    AssetBundleRange range;
    range.begin = found.first;
    range.end = found.second;
    return range;
}

// The text after the last '/', and the same without an extension whose '.' follows that '/'.
core::string AssetBundle_FileName(const core::string& path)
{
    const char* text = path.c_str();
    const char* slash = strrchr(text, '/');
    return core::string(slash != nullptr ? slash + 1 : text);
}

core::string AssetBundle_ShortName(const core::string& fileName)
{
    const char* text = fileName.c_str();
    const char* dot = strrchr(text, '.');
    return dot != nullptr ? core::string(text, size_t(dot - text)) : fileName;
}
} // namespace

AssetBundle::AssetBundle(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(label), m_Container(label), m_ShortNameIndex(label),
      m_FileNameIndex(label), m_Dependencies(label), m_SceneHashes(label)
{
    SetHideFlags(kAssetBundleHideFlags);
}

AssetBundle::~AssetBundle()
{
    SetArchive(nullptr);
}

void AssetBundle::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    CloseAssetBundleOfDestroyedObject(*this);
}

void AssetBundle::SetArchive(ArchiveStorageReader* archive)
{
    if (archive != nullptr)
        archive->Retain();
    if (m_Archive != nullptr)
        m_Archive->Release();
    m_Archive = archive;
}

void AssetBundle::SetBackingPath(const char* path, bool isCacheEntry)
{
    m_BackingPath = path != nullptr ? path : "";
    m_BackingPathIsCached = isCacheEntry;
}

void AssetBundle::AfterTransfer()
{
    // Name look-ups that shorten keys only make sense case-insensitively, and the implicit layout
    // has always lower-cased requests.
    if ((m_PathFlags & (kAssetBundlePathShortNames | kAssetBundlePathFileNames)) != 0 || !m_ExplicitDataLayout)
        m_PathFlags |= kAssetBundlePathLowerCase;
    BuildLookupTables();
}

void AssetBundle::BuildLookupTables()
{
    m_ShortNameIndex.clear();
    m_FileNameIndex.clear();
    m_AssetInfoIndex.clear();
    m_AssetTypeIndex.clear();
    AssetBundle_SortByKey(m_Container);
    AssetBundle_SortByKey(m_SceneHashes);

    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    instanceIDs.reserve(m_Container.size());
    for (const AssetBundleEntry& entry : m_Container)
    {
        const SInt32 instanceID = entry.second.asset.GetInstanceID();
        instanceIDs.push_back(instanceID);
        if ((m_PathFlags & (kAssetBundlePathShortNames | kAssetBundlePathFileNames)) != 0)
        {
            const core::string fileName = AssetBundle_FileName(entry.first);
            if (m_PathFlags & kAssetBundlePathShortNames)
                m_ShortNameIndex.push_back({AssetBundle_ShortName(fileName), entry.second});
            if (m_PathFlags & kAssetBundlePathFileNames)
                m_FileNameIndex.push_back({fileName, entry.second});
        }
        m_AssetInfoIndex.insert(std::make_pair(instanceID, entry.second)); // the first entry wins
    }
    AssetBundle_SortByKey(m_ShortNameIndex);
    AssetBundle_SortByKey(m_FileNameIndex);

    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || instanceIDs.empty())
        return;
    dynamic_array<const TypeDescriptor*> types(kMemTempAlloc);
    manager->GetSerializedTypes(instanceIDs.data(), int(instanceIDs.size()), types);
    for (size_t i = 0; i < instanceIDs.size() && i < types.size(); ++i)
        if (types[i] != nullptr)
            m_AssetTypeIndex.insert(std::make_pair(instanceIDs[i], types[i]));
}

AssetBundleRange AssetBundle::FindAssetsByPath(const char* path) const
{
    core::string request(path != nullptr ? path : "");
    for (size_t i = 0; i < request.size(); ++i)
    {
        char& c = request[i];
        if (c == '\\')
            c = '/';
        else if ((m_PathFlags & kAssetBundlePathLowerCase) && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    const AssetBundleRange exact = AssetBundle_Range(m_Container, request);
    if (!exact.empty() || strchr(request.c_str(), '/') != nullptr)
        return exact;
    const AssetBundleRange shortName = AssetBundle_Range(m_ShortNameIndex, request);
    if (!shortName.empty())
        return shortName;
    return AssetBundle_Range(m_FileNameIndex, request);
}

AssetBundleRange AssetBundle::GetAllAssets() const
{
    AssetBundleRange range;
    range.begin = m_Container.data();
    range.end = m_Container.data() + m_Container.size();
    return range;
}

void AssetBundle::CollectAssetsOfType(AssetBundleRange range, const AssetBundleTypeFilter& filter, bool single,
                                      dynamic_array<SInt32>& preloadObjects, dynamic_array<SInt32>& assets) const
{
    for (const AssetBundleEntry* entry = range.begin; entry != range.end; ++entry)
    {
        const SInt32 instanceID = entry->second.asset.GetInstanceID();
        const TypeDescriptor* type = GetAssetType(instanceID);
        if (type == nullptr || type->factory == nullptr)
            continue;
        // A script-backed object's real class is known only once it is loaded: it is collected
        // and the script layer filters it afterwards.
        const bool scriptBacked = TypeRegistry::IsScriptHoldingType(type->runtimeTypeIndex);
        const bool byClass = !scriptBacked && filter.matchesNativeType != nullptr &&
                             filter.matchesNativeType(*type, filter.userData);
        if (!byClass && !scriptBacked)
            continue;
        assets.push_back(instanceID);
        AppendPreloadRange(entry->second.preloadIndex, entry->second.preloadSize, preloadObjects);
        if (single && byClass)
            return;
    }
}

bool AssetBundle::AppendPreloadObjectsOfAsset(SInt32 instanceID, dynamic_array<SInt32>& list) const
{
    const auto found = m_AssetInfoIndex.find(instanceID);
    if (found == m_AssetInfoIndex.end())
        return false;
    AppendPreloadRange(found->second.preloadIndex, found->second.preloadSize, list);
    return true;
}

void AssetBundle::AppendPreloadRange(SInt32 start, SInt32 count, dynamic_array<SInt32>& list) const
{
    // Ranges come from the bundle's file: a range outside the table is cut to it rather than read
    // past its end.
    if (count <= 0 || start < 0 || size_t(start) >= m_PreloadTable.size())
        return;
    const size_t end = std::min(size_t(start) + size_t(count), m_PreloadTable.size());
    for (size_t i = size_t(start); i < end; ++i)
        list.push_back(m_PreloadTable[i].GetInstanceID());
}

const TypeDescriptor* AssetBundle::GetAssetType(SInt32 instanceID) const
{
    const auto found = m_AssetTypeIndex.find(instanceID);
    return found != m_AssetTypeIndex.end() ? found->second : nullptr;
}

bool AssetBundle::GetSceneFileName(const char* scenePath, core::string* outFileName) const
{
    const auto found = AssetBundle_EqualRange(m_SceneHashes, core::string(scenePath != nullptr ? scenePath : ""));
    if (found.first == found.second)
        return false;
    if (outFileName != nullptr)
        *outFileName = found.first->second;
    return true;
}

void AssetBundle::GetScenePaths(dynamic_array<core::string>& outPaths) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const AssetBundleEntry& entry : m_Container)
        outPaths.push_back(entry.first);
}
