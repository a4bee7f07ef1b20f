// Tags, layers and sorting layers (the kTagManager manager). Tags are names mapped to 16-bit numbers (0 is
// "Untagged", 5 "MainCamera"); layers are 32 named slots; sorting layers are ordered {name, unique ID}
// records around a "Default" layer whose unique ID is 0, and a layer's value is its position relative
// to "Default". Unknown IDs and names answer neutral values (0, -1, "<unknown layer>").
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class GameObject;
namespace Kovra
{
class Component;
}

inline constexpr UInt16 kUntaggedTag = 0;
inline constexpr UInt16 kMainCameraTag = 5;
inline constexpr UInt16 kFirstUserTag = 100;

class TagManager : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(TagManager, GlobalGameManager)
public:
    struct SortingLayerEntry
    {
        core::string name;
        UInt32 uniqueID;

        static const char* GetTypeString() { return "SortingLayerEntry"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name", 0);
            transfer.Transfer(uniqueID, "uniqueID", 0);
        }
    };

    TagManager(MemLabelId label, ObjectCreationMode mode);

    // Tags. StringToTag answers -1 for an unknown name.
    int StringToTag(const char* name) const;
    const char* TagToString(UInt16 tag) const; // "" for an unknown tag
    UInt16 AddTag(const char* name);           // the existing number when already defined

    // Layers.
    void SetLayerName(int layer, const char* name);
    const char* LayerToName(int layer) const; // "" when out of range or unnamed
    int NameToLayer(const char* name) const;  // -1 when unknown

    // Sorting layers, in drawing order.
    // Inserts at position (drawing order); -1 appends.
    void AddSortingLayer(const char* name, UInt32 uniqueID, int position = -1);
    int GetSortingLayerCount() const { return static_cast<int>(m_SortingLayers.size()); }
    int SortingLayerValueFromID(UInt32 id) const;
    bool IsSortingLayerIDValid(UInt32 id) const;
    UInt32 SortingLayerIDFromValue(int value) const;
    const char* SortingLayerNameFromValue(int value) const;
    UInt32 SortingLayerIDFromName(const char* name) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Tags, "tags", 0);
        transfer.Transfer(m_LayerNames, "layers", 0);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers", 0);
    }

private:
    int FindSortingLayerIndex(UInt32 id) const;
    int DefaultSortingLayerIndex() const;

    dynamic_array<core::string> m_Tags;       // user tags, numbered from kFirstUserTag
    dynamic_array<core::string> m_LayerNames; // 32 entries
    dynamic_array<SortingLayerEntry> m_SortingLayers;
};

// The kTagManager manager, created on first use.
TagManager& GetTagManager();

// The first active game object with the tag; logs for an empty or undefined tag name.
GameObject* FindGameObjectWithTag(const char* tagName);

// The main camera: walks the tagged-object list in order and answers the "Camera" component of the
// first game object tagged "MainCamera" whose camera is enabled; null when there is none or when no
// "Camera" class is registered (the class belongs to a module above this one, so it is looked up by
// name at each call).
Kovra::Component* FindMainCamera();
