// The built-in resource table and its look-ups.
#include "Runtime/Resources/BuiltinResources.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
BuiltinResourceManager* s_builtinResourceManager = nullptr;

struct BuiltinResources_Row
{
    SInt64 fileID;
    const char* name;
    const char* className;
};

const BuiltinResources_Row kBuiltinResourceRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {300, "Internal-Skinning.compute", "ComputeShader"},
    {301, "Internal-BlendShape.compute", "ComputeShader"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10200, "Sphere.fbx", "Mesh"},
    {10202, "Cube.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10403, "KovraSplash-cube.png", "Texture2D"},
    {10404, "KovraSplash-cube.png", "Sprite"},
    {10411, "WarningSign.psd", "Texture2D"},
    {11000, "GameSkin/GameSkin.guiskin", "ScriptBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11994, "TemplateAsset", "ScriptAsset"},
    {11996, "VisualTreeAsset", "ScriptAsset"},
    {11997, "StyleSheet", "ScriptAsset"},
    {12001, "GUISkin", "ScriptAsset"},
    {13312, "Tile", "ScriptAsset"},
    {13313, "TileBase", "ScriptAsset"},
    {15000, "VR/KovraSplash-HolographicTrackingLoss.png", "Texture2D"},
};

void BuiltinResources_StaticCreate(void*)
{
    CreateBuiltinResourceManager();
}
void BuiltinResources_StaticDestroy(void*)
{
    DestroyBuiltinResourceManager();
}
StaticInitRegistration s_builtinResourcesStaticRegistration(BuiltinResources_StaticCreate, BuiltinResources_StaticDestroy);
} // namespace

BuiltinResourceManager::BuiltinResourceManager() : m_Entries(kMemResource)
{
}

bool BuiltinResourceManager::EntryLess(const Entry& a, const Entry& b)
{
    const int byName = std::strcmp(a.name, b.name);
    if (byName != 0)
        return byName < 0;
    return b.type != nullptr && (a.type == nullptr || a.type->persistentTypeID < b.type->persistentTypeID);
}

void BuiltinResourceManager::RegisterResource(SInt64 fileID, const char* name, const char* className)
{
    Entry entry;
    entry.name = name;
    entry.type = FindNativeTypeByName(className);
    entry.fileID = fileID;
    // Assigning the ID reads nothing: the resource is read when first asked for.
    entry.instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(GetResourcePath(), fileID);
    m_Entries.push_back(entry);
}

void BuiltinResourceManager::RegisterBuiltinResources()
{
    m_AllowAll = true;
    for (const BuiltinResources_Row& row : kBuiltinResourceRows)
        RegisterResource(row.fileID, row.name, row.className);
    std::stable_sort(m_Entries.begin(), m_Entries.end(), EntryLess);
}

SInt32 BuiltinResourceManager::FindResourceInstanceID(const TypeDescriptor* type, const char* name) const
{
    if (type == nullptr || name == nullptr)
        return 0;
    Entry key;
    key.name = name;
    key.type = type;
    key.fileID = 0;
    key.instanceID = 0;
    const auto at = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, EntryLess);
    if (at == m_Entries.end() || std::strcmp(at->name, name) != 0 || at->type == nullptr ||
        at->type->persistentTypeID != type->persistentTypeID)
        return 0;
    return at->instanceID;
}

Object* BuiltinResourceManager::GetResource(const TypeDescriptor* type, const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (!m_AllowAll && std::strcmp(name, "Soft.psd") != 0 && std::strcmp(name, "Default-Material.mat") != 0)
        return nullptr;
    const SInt32 instanceID = FindResourceInstanceID(type, name);
    Object* object = DereferencePPtr(instanceID);
    if (object != nullptr && object->Is(type))
        return object;
    LOG_ERROR("The resource %s could not be loaded from the resource file!", name);
    return nullptr;
}

void BuiltinResourceManager::UnloadAllResources()
{
    for (const Entry& entry : m_Entries)
        if (Object* loaded = Object::IDToPointer(entry.instanceID))
            FreeObject(loaded);
    m_Entries.clear();
}

void BuiltinResourceManager::UnloadResource(const TypeDescriptor* type, const char* name)
{
    if (Object* loaded = Object::IDToPointer(FindResourceInstanceID(type, name)))
        DestroySingleObject(loaded);
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().RegisterBuiltinResources();
}

void CreateBuiltinResourceManager()
{
    if (s_builtinResourceManager == nullptr)
        s_builtinResourceManager = KOVRA_NEW(BuiltinResourceManager, kMemResource)();
}

void DestroyBuiltinResourceManager()
{
    KOVRA_DELETE(s_builtinResourceManager, kMemResource);
    s_builtinResourceManager = nullptr;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    CreateBuiltinResourceManager();
    return *s_builtinResourceManager;
}
