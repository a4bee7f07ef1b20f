// A stand-in scripting backend for the serialization tests: script classes, script caches with
// reference counts, script objects with a 16-byte header, a ScriptAsset class, and a script-backed
// host object whose SerializableManagedRef keeps its instance in the host. Every hook call that
// matters leaves a trace in StandInScripting(), so tests check what the engine asked of the backend.
#pragma once
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"

struct StandInClass
{
    const char* name;
    const char* nameSpace;
    SInt32 status; // the status its cache gets
};

struct StandInCache
{
    StandInClass* scriptClass;
    SInt32 status;
    SInt32 executionOrder;
    int references;
};

// A script object: the class pointer and padding make the 16-byte header, fields follow.
struct StandInScriptObject
{
    StandInClass* scriptClass;
    UInt64 headerPadding;
    SInt32 fields[4];
};
inline constexpr SInt32 kStandInSpeedOffset = 16 + 4; // fields[1]

// Classes the tests use. Status 0 usable, -2 plain serializable, -4 abstract.
extern StandInClass g_StandInMover;    // "Game.Mover"
extern StandInClass g_StandInSpinner;  // "Spinner" (no namespace)
extern StandInClass g_StandInPlain;    // status -2
extern StandInClass g_StandInAbstract; // status -4

struct StandInScriptingState
{
    std::vector<std::unique_ptr<StandInCache>> caches;
    std::deque<StandInScriptObject> objects;
    std::vector<std::pair<void*, Object*>> bound; // getOrBindCachedScriptingObject calls
    std::vector<Object*> createdFor;              // scriptingObjectNewBound calls (owner)
    std::vector<SInt32> exceptionContexts;        // logException calls
    bool failCreation = false;
    bool throwInConstructor = false;
    void* threadFirst = nullptr;
    void* threadSecond = nullptr;
    std::vector<std::pair<SInt32, void*>> awakes; // host awakes: (instance ID, first thread value then)
    std::vector<SInt32> scriptList;               // the runtime's list of script references
};

// Starts a fresh state (caches and objects of earlier states stay valid for objects that still
// hold them) and installs the hooks; Uninstall removes them (no scripting).
StandInScriptingState& InstallStandInScripting();
void UninstallStandInScripting();
StandInScriptingState& StandInScripting();
StandInCache* FindStandInCache(const StandInClass* scriptClass);
// A script object of the class, owned by the state.
StandInScriptObject* NewStandInScriptObject(StandInClass* scriptClass);

// The script asset stand-in: its class is the stand-in class named like the asset.
class SerStandInScriptAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(SerStandInScriptAsset, NamedObject)
public:
    SerStandInScriptAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void VirtualTransfer(StreamWriteTransfer& transfer) override;
    void VirtualTransfer(StreamReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeTransfer& transfer) override;
    void VirtualTransfer(SafeReadTransfer& transfer) override;
    template <class T>
    void Transfer(T& transfer)
    {
        Super::Transfer(transfer);
    }
    core::string m_Namespace;    // the asset's own view of its namespace (not serialized)
    SInt32 m_ExecutionOrder = 0; // not serialized
};

class SerStandInHost;

class StandInManagedRef : public SerializableManagedRef
{
public:
    bool HasNoInstance(Object& owner) const override { return GetInstance(owner) == nullptr; }
    bool HasInstance(Object& owner) const override { return GetInstance(owner) != nullptr; }
    void* GetInstance(Object& owner) const override;
    void SetInstance(Object& owner, void* instance) override;
    core::string GetScriptErrorText() const override;
    void ReportMissingScript(Object&) override { ++missingScriptReports; }
    bool AcceptScript(Object&, SInt32, void*) override { return acceptScripts; }

    int missingScriptReports = 0;
    bool acceptScripts = true;
};

// A script-backed host: native m_Native, then (with an instance) the script field "m_Speed" that
// lives inside the script instance.
class SerStandInHost : public NamedObject, public IManagedObjectHost
{
    KOVRA_DECLARE_OBJECT(SerStandInHost, NamedObject)
public:
    SerStandInHost(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void VirtualTransfer(StreamWriteTransfer& transfer) override;
    void VirtualTransfer(StreamReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeTransfer& transfer) override;
    void VirtualTransfer(SafeReadTransfer& transfer) override;
    void CleanupBeforeDestroy() override { m_ManagedRef.CleanupInstance(*this); }
    void AwakeWithMode(int) override;

    SerializableManagedRef* GetManagedReference() override { return &m_ManagedRef; }
    void CleanupManagedInstance() override { m_ManagedRef.CleanupInstance(*this); }

    template <class T>
    void Transfer(T& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Native, "m_Native");
        if (m_Instance != nullptr)
            transfer.Transfer(
                *reinterpret_cast<SInt32*>(reinterpret_cast<UInt8*>(m_Instance) + kStandInSpeedOffset),
                "m_Speed");
    }

    SInt32 m_Native = 0;
    void* m_Instance = nullptr;
    StandInManagedRef m_ManagedRef;
};

inline constexpr SInt32 kSerStandInScriptAssetID = 9300;
inline constexpr SInt32 kSerStandInHostID = 9301;

SerStandInHost* NewStandInHost();
SerStandInScriptAsset* NewStandInScriptAsset(const char* className, const char* nameSpace,
                                             SInt32 executionOrder);
