// Native classes and helpers for the serialized-file tests: an asset with a few fields, a class
// that declares former class IDs, and a script-holding class.
#pragma once
#include <functional>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

// Instance IDs in the order their objects received an awake-from-load.
std::vector<SInt32>& SerTestAwakeLog();
// Run by SerFormerHolder's awake (after it logs), so a test can act in the middle of a queue's awakes.
std::function<void(Object&)>& SerTestHolderAwakeHook();

class SerTestAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(SerTestAsset, NamedObject)
public:
    SerTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Defined with KOVRA_IMPLEMENT_OBJECT_TRANSFERS in the .cpp, as engine classes do.
    void VirtualTransfer(StreamWriteTransfer& transfer) override;
    void VirtualTransfer(StreamReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeTransfer& transfer) override;
    void VirtualTransfer(SafeReadTransfer& transfer) override;
    void AwakeWithMode(int) override { SerTestAwakeLog().push_back(GetInstanceID()); }

    void ResetToDefaults() override
    {
        m_Value = 0;
        m_Scale = 1.0f;
        m_List.clear();
        ++resetCount;
    }
    template <class T>
    void Transfer(T& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_List, "m_List");
    }

    SInt32 m_Value = 0;
    float m_Scale = 1.0f;
    dynamic_array<SInt32> m_List;
    int resetCount = 0;
};

// The same class as it was written by an older build: the value had another name, a removed
// field sat in front of the scale.
struct SerTestAssetOldLayout
{
    core::string m_Name;
    SInt32 m_Amount = 0;
    SInt64 m_Removed = 0;
    float m_Scale = 0;
    dynamic_array<SInt32> m_List;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", 0x80001);
        transfer.Align();
        transfer.Transfer(m_Amount, "m_Amount");
        transfer.Transfer(m_Removed, "m_Removed");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_List, "m_List");
    }
};

class SerFormerHolder : public NamedObject
{
    KOVRA_DECLARE_OBJECT(SerFormerHolder, NamedObject)
public:
    SerFormerHolder(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeWithMode(int) override
    {
        SerTestAwakeLog().push_back(GetInstanceID());
        if (SerTestHolderAwakeHook())
            SerTestHolderAwakeHook()(*this);
    }
};

class SerScriptHost : public NamedObject
{
    KOVRA_DECLARE_OBJECT(SerScriptHost, NamedObject)
public:
    SerScriptHost(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeWithMode(int) override { SerTestAwakeLog().push_back(GetInstanceID()); }
};

// Stands in for the script component class (114) of files older than version 11, whose script is
// found inside each object's data.
class SerScriptStandIn : public NamedObject
{
    KOVRA_DECLARE_OBJECT(SerScriptStandIn, NamedObject)
public:
    SerScriptStandIn(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

inline constexpr SInt32 kSerTestAssetID = 9001;
inline constexpr SInt32 kSerFormerHolderID = 9100;
inline constexpr SInt32 kSerScriptHostID = 9200;

// The class's own tree.
TypeTree MakeClassTree(Object& object);
// A value no open answers, to preset results with.
inline constexpr SerializedFileOpenResult kNoOpenResult = SerializedFileOpenResult(99);
// Opens bytes as a serialized file; the bytes must outlive the file. Result in outResult.
SerializedFile* OpenBytes(const std::vector<UInt8>& bytes, SerializedFileOpenResult* outResult,
                          UInt32 options = 0, UInt32 readOffset = 0, const char* name = "fixture.serialized");
SerTestAsset* NewAsset();
