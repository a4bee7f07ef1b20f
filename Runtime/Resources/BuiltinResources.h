// BuiltinResourceManager: the engine's built-in resources (error and clear shaders, skinning compute
// shaders, the default font, primitive meshes, GUI skin textures, splash images) by name and class,
// all stored in one built-in resource file. Registering the table assigns instance IDs without
// reading anything; a resource is read when first asked for. Until graphics start-up registers the
// table only "Soft.psd" and "Default-Material.mat" may be asked for. Main thread only.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"

class Object;
struct TypeDescriptor;

class BuiltinResourceManager
{
public:
    struct Entry
    {
        const char* name;           // static text of the table
        const TypeDescriptor* type; // null when the class is not part of this player
        SInt64 fileID;              // local file ID in the built-in resource file
        SInt32 instanceID;
    };

    BuiltinResourceManager();

    // The built-in resource file as the persistent manager knows it.
    static const char* GetResourcePath() { return "Library/kovra default resources"; }

    // Fills and sorts the table (graphics start-up).
    void RegisterBuiltinResources();
    void RegisterResource(SInt64 fileID, const char* name, const char* className);
    // The resource of exactly this class and name, read from the built-in file when needed; null
    // (with an error) when it is missing, unreadable or of another class; null without a message for
    // a name that may not be asked for yet.
    Object* GetResource(const TypeDescriptor* type, const char* name);
    // 0 when no entry has exactly this name and this class's persistent class ID.
    SInt32 FindResourceInstanceID(const TypeDescriptor* type, const char* name) const;
    // Graphics shutdown: frees every loaded resource and empties the table.
    void UnloadAllResources();
    // Destroys one loaded resource (the splash screen's images when it ends); the entry stays.
    void UnloadResource(const TypeDescriptor* type, const char* name);

    // The table order: by name (byte-wise), then entries without a class first, then by persistent
    // class ID.
    static bool EntryLess(const Entry& a, const Entry& b);
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    bool AllowsAllResources() const { return m_AllowAll; }

private:
    dynamic_array<Entry> m_Entries;
    bool m_AllowAll = false;
};

// The table registration of graphics start-up.
void InitializeBuiltinResources();
// Created empty by a static start-up callback (or by hand where those do not run); creating it again
// keeps the existing one.
void CreateBuiltinResourceManager();
void DestroyBuiltinResourceManager();
BuiltinResourceManager& GetBuiltinResourceManager();
