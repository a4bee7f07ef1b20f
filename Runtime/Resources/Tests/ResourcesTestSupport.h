// Shared pieces of the resources tests: native test classes (an asset with references, a component
// holding references, a class named "Texture" for the heavy-asset path, a stand-in script asset class
// and a script-backed asset), a scriptable preload operation that records what the manager does with
// it, stand-in scripting and upload hooks, and helpers to write serialized files with the fixture
// writer.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Resources/AsyncUploadHooks.h"
#include "Runtime/Resources/PreloadManagerOperation.h"
#include "Runtime/Resources/ResourcesScriptingHooks.h"
#include "Runtime/serialization/TypeTree.h"

// An asset that references other objects.
class ResTestAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(ResTestAsset, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ResTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeWithMode(int mode) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Refs, "m_Refs");
        transfer.Align();
    }
    SInt32 m_Value = 0;
    dynamic_array<PPtr<Object>> m_Refs;
};

// The heavy-asset path matches classes by the name "Texture".
class ResTestTexture : public ResTestAsset
{
    KOVRA_DECLARE_OBJECT(ResTestTexture, ResTestAsset)
public:
    ResTestTexture(MemLabelId label, ObjectCreationMode mode) : ResTestAsset(label, mode) {}
};

// Stands in for the script asset class (115) of the load-order sort.
class ResTestScriptAsset : public ResTestAsset
{
    KOVRA_DECLARE_OBJECT(ResTestScriptAsset, ResTestAsset)
public:
    ResTestScriptAsset(MemLabelId label, ObjectCreationMode mode) : ResTestAsset(label, mode) {}
};

// A script-backed asset: the stand-in script heap keeps its "script instance" references.
class ResTestScripted : public ResTestAsset
{
    KOVRA_DECLARE_OBJECT(ResTestScripted, ResTestAsset)
public:
    ResTestScripted(MemLabelId label, ObjectCreationMode mode) : ResTestAsset(label, mode) {}
};

// A component holding references.
class ResTestHolder : public Behaviour
{
    KOVRA_DECLARE_OBJECT(ResTestHolder, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ResTestHolder(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Refs, "m_Refs");
    }
    dynamic_array<PPtr<Object>> m_Refs;
};

inline constexpr SInt32 kResTestAssetID = 9301;
inline constexpr SInt32 kResTestTextureID = 9302;
inline constexpr SInt32 kResTestScriptAssetID = 115;
inline constexpr SInt32 kResTestScriptedID = 9304;
inline constexpr SInt32 kResTestHolderID = 9305;

// Instance IDs in the order test assets were awoken.
std::vector<SInt32>& ResTestAwakeLog();

// What the manager did, in order, to the recording operations ("perform A", "complete A", ...).
struct ResTestJournal
{
    std::mutex mutex;
    std::vector<std::string> entries;
    void Add(const std::string& entry);
    std::vector<std::string> Take();
};

// A gate the loading thread can be held at.
struct ResTestGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool reached = false;
    void WaitAtGate();  // loading thread
    void WaitReached(); // test thread
    void Open();
};

// A preload operation whose every step is recorded and can be configured.
class ResTestOperation : public PreloadManagerOperation
{
public:
    ResTestOperation(const char* name, ResTestJournal& journal, int priority = 0);
    ~ResTestOperation() override;

    void Perform() override;
    bool IntegrateMainThread(int budgetMs) override;
    void CompleteMainThread() override;
    bool GetAllowSceneActivation() const override { return m_AllowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation = allow; }
    bool RequiresImmediateCompletion() const override { return m_RequiresImmediate; }
    bool LetsThreadContinue() const override { return m_LetsThreadContinue; }

    std::string m_Name;
    ResTestJournal& m_Journal;
    ResTestGate* m_Gate = nullptr;     // Perform waits here when set
    int m_IntegrateSleepMs = 0;        // each integration takes this long
    std::vector<int> m_Budgets;        // every budget IntegrateMainThread received
    std::atomic<bool> m_AllowActivation{true};
    bool m_RequiresImmediate = false;
    bool m_LetsThreadContinue = true;
    void (*m_OnIntegrate)(ResTestOperation&) = nullptr;
    static std::atomic<int> s_Destroyed;
};

// Allocates a recording operation (label Default) with the creator's reference.
ResTestOperation* NewResTestOperation(const char* name, ResTestJournal& journal, int priority = 0);
// Polls until the operation was performed by the loading thread (false after 5 s).
bool WaitUntilPerformed(const PreloadManagerOperation& operation);

// Stand-in script runtime: handles, completion events and the script heap of the liveness walk.
struct ResTestScriptRuntime
{
    std::vector<void*> completionEvents;
    int acquired = 0;
    int released = 0;
    // Handles that cache their object (strong) or keep only the GC handle, resolved through handles.
    bool cacheObjects = true;
    std::vector<std::pair<UInt64, void*>> handles;
    std::set<void*> collected; // script objects a resolve no longer reaches
    // The script heap: what each script-backed object's instance references, and the statics.
    std::vector<std::pair<SInt32, SInt32>> instanceRefs;
    std::vector<SInt32> staticRefs;
    std::vector<SInt32> walkedFrom;
    int attachScopesOpened = 0;
    int attachScopesClosed = 0;
    std::atomic<int> tempScopes{0};

    static ResTestScriptRuntime& Get();
    void Install();
    void Uninstall();
    void Reset();
};

// Stand-in uploads: objects whose instance IDs are pending, and the fences that finished.
struct ResTestUploads
{
    std::mutex mutex;
    std::set<SInt32> pendingObjects;
    std::set<UInt64> done;
    static ResTestUploads& Get();
    void Install();
    void Uninstall();
};

// Writes a serialized file of test objects (given as produced objects of the test classes, keyed by
// path ID) into directory/name; answers the path. Call it while no persistent manager is installed:
// it installs writing hooks of its own and leaves none behind.
struct ResTestFileObject
{
    SInt64 pathID;
    Object* object;  // written with its class's own tree
    SInt32 classID;
};
std::string WriteResTestFile(const std::string& directory, const char* name,
                             const std::vector<ResTestFileObject>& objects);

// Registers the test classes and the module's classes (before the registry is finalised).
void RegisterResourcesTestTypes();
