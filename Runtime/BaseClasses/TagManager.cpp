// Tag, layer and sorting-layer tables, the tag search and the main-camera lookup.
#include "Runtime/BaseClasses/TagManager.h"

#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/Logging/Log.h"

KOVRA_IMPLEMENT_OBJECT(TagManager, -1);

namespace
{
const char* const kTagManager_BuiltinTags[] = {"Untagged", nullptr, nullptr, nullptr, nullptr, "MainCamera"};
}

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Tags(kMemTagManager), m_LayerNames(kMemTagManager),
      m_SortingLayers(kMemTagManager)
{
    m_LayerNames.resize(32);
    m_LayerNames[0] = "Default";
    m_SortingLayers.push_back(SortingLayerEntry{core::string("Default"), 0});
}

int TagManager::StringToTag(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < 6; ++i)
        if (kTagManager_BuiltinTags[i] != nullptr && std::strcmp(kTagManager_BuiltinTags[i], name) == 0)
            return i;
    for (size_t i = 0; i < m_Tags.size(); ++i)
        if (std::strcmp(m_Tags[i].c_str(), name) == 0)
            return kFirstUserTag + static_cast<int>(i);
    return -1;
}

const char* TagManager::TagToString(UInt16 tag) const
{
    if (tag < 6 && kTagManager_BuiltinTags[tag] != nullptr)
        return kTagManager_BuiltinTags[tag];
    if (tag >= kFirstUserTag && tag - kFirstUserTag < static_cast<int>(m_Tags.size()))
        return m_Tags[tag - kFirstUserTag].c_str();
    return "";
}

UInt16 TagManager::AddTag(const char* name)
{
    const int existing = StringToTag(name);
    if (existing >= 0)
        return static_cast<UInt16>(existing);
    m_Tags.push_back(core::string(name));
    return static_cast<UInt16>(kFirstUserTag + m_Tags.size() - 1);
}

void TagManager::SetLayerName(int layer, const char* name)
{
    if (layer >= 0 && layer < 32)
        m_LayerNames[layer] = name != nullptr ? name : "";
}

const char* TagManager::LayerToName(int layer) const
{
    return layer >= 0 && layer < 32 ? m_LayerNames[layer].c_str() : "";
}

int TagManager::NameToLayer(const char* name) const
{
    if (name == nullptr || *name == '\0')
        return -1;
    for (int i = 0; i < 32; ++i)
        if (std::strcmp(m_LayerNames[i].c_str(), name) == 0)
            return i;
    return -1;
}

void TagManager::AddSortingLayer(const char* name, UInt32 uniqueID, int position)
{
    const size_t at = position < 0 || static_cast<size_t>(position) > m_SortingLayers.size()
                          ? m_SortingLayers.size()
                          : static_cast<size_t>(position);
    m_SortingLayers.insert(m_SortingLayers.begin() + at, SortingLayerEntry{core::string(name), uniqueID});
}

int TagManager::FindSortingLayerIndex(UInt32 id) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == id)
            return static_cast<int>(i);
    return -1;
}

int TagManager::DefaultSortingLayerIndex() const
{
    const int index = FindSortingLayerIndex(0);
    return index >= 0 ? index : 0;
}

int TagManager::SortingLayerValueFromID(UInt32 id) const
{
    const int index = id != 0 ? FindSortingLayerIndex(id) : -1;
    return index < 0 ? 0 : index - DefaultSortingLayerIndex();
}

bool TagManager::IsSortingLayerIDValid(UInt32 id) const
{
    return id == 0 || FindSortingLayerIndex(id) >= 0;
}

UInt32 TagManager::SortingLayerIDFromValue(int value) const
{
    const int index = value + DefaultSortingLayerIndex();
    return index >= 0 && index < GetSortingLayerCount() ? m_SortingLayers[index].uniqueID : 0;
}

const char* TagManager::SortingLayerNameFromValue(int value) const
{
    const int index = value + DefaultSortingLayerIndex();
    return index >= 0 && index < GetSortingLayerCount() ? m_SortingLayers[index].name.c_str()
                                                        : "<unknown layer>";
}

UInt32 TagManager::SortingLayerIDFromName(const char* name) const
{
    if (name == nullptr || *name == '\0')
        return 0;
    for (const SortingLayerEntry& e : m_SortingLayers)
        if (std::strcmp(e.name.c_str(), name) == 0)
            return e.uniqueID;
    return 0;
}

TagManager& GetTagManager()
{
    Object* existing = GetManagerPtr(kTagManager);
    if (existing == nullptr)
    {
        existing = CreateObjectFromCode<TagManager>(kMemManager);
        SetManager(kTagManager, existing);
    }
    return *static_cast<TagManager*>(existing);
}

GameObject* FindGameObjectWithTag(const char* tagName)
{
    if (tagName == nullptr || *tagName == '\0')
    {
        LOG_ERROR("Tag: tag name is null or empty.");
        return nullptr;
    }
    const int tag = GetTagManager().StringToTag(tagName);
    if (tag < 0)
    {
        LOG_ERROR("Tag: %s is not defined.", tagName);
        return nullptr;
    }
    // Instance-ID order keeps the answer deterministic when several objects share the tag.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, true);
    for (Object* object : objects)
    {
        GameObject* go = static_cast<GameObject*>(object);
        if (go->GetTag() == tag && go->IsActiveInHierarchy())
            return go;
    }
    return nullptr;
}

Kovra::Component* FindMainCamera()
{
    const TypeDescriptor* cameraType = FindNativeTypeByName("Camera");
    if (cameraType == nullptr || !cameraType->IsDerivedFrom(Kovra::Component::GetTypeStatic()))
        return nullptr;
    for (GameObject* go = GameObject::GetFirstTaggedGameObject(); go != nullptr;
         go = go->GetNextTaggedGameObject())
    {
        if (go->GetTag() != kMainCameraTag)
            continue;
        Kovra::Component* camera = go->QueryComponentByType(cameraType);
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
