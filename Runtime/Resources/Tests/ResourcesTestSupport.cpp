// The shared pieces of the resources tests (see the header).
#include "Runtime/Resources/Tests/ResourcesTestSupport.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Resources/ResourcesTypes.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

KOVRA_IMPLEMENT_OBJECT(ResTestAsset, kResTestAssetID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ResTestAsset)
KOVRA_IMPLEMENT_OBJECT_IN(ResTestTexture, Texture, "", "Core", kResTestTextureID);
KOVRA_IMPLEMENT_OBJECT_IN(ResTestScriptAsset, ScriptAsset, "", "Core", kResTestScriptAssetID);
KOVRA_IMPLEMENT_OBJECT(ResTestScripted, kResTestScriptedID);
KOVRA_IMPLEMENT_OBJECT(ResTestHolder, kResTestHolderID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ResTestHolder)

namespace
{
// The script-backed class's "script instance" is the object itself: the stand-in script heap keys
// the references by instance ID.
void* ResTestSupport_InstanceOf(Object* object)
{
    return object;
}
const TypeAttribute s_resTestScriptedAttributes[] = {
    {kTypeAttributeScriptInstanceAccessor, reinterpret_cast<const void*>(&ResTestSupport_InstanceOf)}};

struct ResTestSupport_Registrar
{
    ResTestSupport_Registrar() { RegisterResourcesTestTypes(); }
};
ResTestSupport_Registrar s_resTestSupportRegistrar;
} // namespace

void RegisterResourcesTestTypes()
{
    ResTestScripted::s_Type.attributes = s_resTestScriptedAttributes;
    ResTestScripted::s_Type.attributeCount = 1;
    RegisterResourcesTypes();
    RegisterNativeType(ResTestAsset::s_Type);
    RegisterNativeType(ResTestTexture::s_Type);
    RegisterNativeType(ResTestScriptAsset::s_Type);
    RegisterNativeType(ResTestScripted::s_Type);
    RegisterNativeType(ResTestHolder::s_Type);
}

void ResTestAsset::AwakeWithMode(int)
{
    ResTestAwakeLog().push_back(GetInstanceID());
}

std::vector<SInt32>& ResTestAwakeLog()
{
    static std::vector<SInt32> s_log;
    return s_log;
}

// --- journal, gate, recording operation ----------------------------------------------------------

void ResTestJournal::Add(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(entry);
}

std::vector<std::string> ResTestJournal::Take()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> taken;
    taken.swap(entries);
    return taken;
}

void ResTestGate::WaitAtGate()
{
    std::unique_lock<std::mutex> lock(mutex);
    reached = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
}

void ResTestGate::WaitReached()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return reached; });
}

void ResTestGate::Open()
{
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
}

std::atomic<int> ResTestOperation::s_Destroyed{0};

ResTestOperation::ResTestOperation(const char* name, ResTestJournal& journal, int priority)
    : PreloadManagerOperation(kMemDefault), m_Name(name), m_Journal(journal)
{
    SetPriority(priority);
}

ResTestOperation::~ResTestOperation()
{
    m_Journal.Add("destroy " + m_Name);
    ++s_Destroyed;
}

void ResTestOperation::Perform()
{
    m_Journal.Add("perform " + m_Name);
    if (m_Gate != nullptr)
        m_Gate->WaitAtGate();
    SetProgress(1.0f);
}

bool ResTestOperation::IntegrateMainThread(int budgetMs)
{
    m_Budgets.push_back(budgetMs);
    if (m_IntegrateSleepMs > 0)
        Thread::Sleep(m_IntegrateSleepMs / 1000.0);
    if (m_OnIntegrate != nullptr)
        m_OnIntegrate(*this);
    return true;
}

void ResTestOperation::CompleteMainThread()
{
    m_Journal.Add("complete " + m_Name);
}

ResTestOperation* NewResTestOperation(const char* name, ResTestJournal& journal, int priority)
{
    return KOVRA_NEW(ResTestOperation, kMemDefault)(name, journal, priority);
}

bool WaitUntilPerformed(const PreloadManagerOperation& operation)
{
    for (int i = 0; i < 5000; ++i)
    {
        if (operation.GetState() != kPreloadOperationWaiting)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// --- stand-in script runtime ---------------------------------------------------------------------

namespace
{
UInt64 s_resTestNextHandle = 100;

struct ResTestSupport_Walk
{
    ScriptHeapReportFunction report;
    void* userData;
};
ResTestSupport_Walk s_resTestWalk;

void ResTestSupport_Acquire(ManagedObjectHandle& handle, void* scriptObject)
{
    ResTestScriptRuntime& runtime = ResTestScriptRuntime::Get();
    handle.gcHandle = s_resTestNextHandle++;
    handle.kind = ManagedObjectHandle::kStrong;
    handle.object = runtime.cacheObjects ? scriptObject : nullptr;
    runtime.handles.push_back({handle.gcHandle, scriptObject});
    ++runtime.acquired;
}
void ResTestSupport_Release(ManagedObjectHandle& handle)
{
    ++ResTestScriptRuntime::Get().released;
    handle = ManagedObjectHandle();
}
void* ResTestSupport_Resolve(const ManagedObjectHandle& handle)
{
    ResTestScriptRuntime& runtime = ResTestScriptRuntime::Get();
    for (const auto& entry : runtime.handles)
        if (entry.first == handle.gcHandle)
            return runtime.collected.count(entry.second) != 0 ? nullptr : entry.second;
    return nullptr;
}
void ResTestSupport_Event(void* scriptObject)
{
    ResTestScriptRuntime::Get().completionEvents.push_back(scriptObject);
}
void* ResTestSupport_Capture()
{
    return &ResTestScriptRuntime::Get();
}
void* ResTestSupport_OpenAttach(void* context)
{
    ++static_cast<ResTestScriptRuntime*>(context)->attachScopesOpened;
    return context;
}
void ResTestSupport_CloseAttach(void* scope)
{
    ++static_cast<ResTestScriptRuntime*>(scope)->attachScopesClosed;
}
void* ResTestSupport_OpenTemp()
{
    ++ResTestScriptRuntime::Get().tempScopes;
    return &ResTestScriptRuntime::Get();
}
void ResTestSupport_CloseTemp(void* scope)
{
    --static_cast<ResTestScriptRuntime*>(scope)->tempScopes;
}
void* ResTestSupport_BeginWalk(ScriptHeapReportFunction report, void* userData)
{
    s_resTestWalk = {report, userData};
    return &s_resTestWalk;
}
void ResTestSupport_WalkFrom(void* walk, Object& object)
{
    ResTestSupport_Walk& w = *static_cast<ResTestSupport_Walk*>(walk);
    ResTestScriptRuntime& runtime = ResTestScriptRuntime::Get();
    runtime.walkedFrom.push_back(object.GetInstanceID());
    for (const auto& ref : runtime.instanceRefs)
        if (ref.first == object.GetInstanceID())
            w.report(ref.second, w.userData);
}
void ResTestSupport_WalkStatics(void* walk)
{
    ResTestSupport_Walk& w = *static_cast<ResTestSupport_Walk*>(walk);
    for (SInt32 id : ResTestScriptRuntime::Get().staticRefs)
        w.report(id, w.userData);
}
void ResTestSupport_EndWalk(void*)
{
}

const ResourcesScriptingHooks s_resTestScriptingHooks = {
    &ResTestSupport_Acquire,   &ResTestSupport_Release,     &ResTestSupport_Resolve,
    &ResTestSupport_Event,     &ResTestSupport_Capture,     &ResTestSupport_OpenAttach,
    &ResTestSupport_CloseAttach, &ResTestSupport_OpenTemp,  &ResTestSupport_CloseTemp,
    &ResTestSupport_BeginWalk, &ResTestSupport_WalkFrom,    &ResTestSupport_WalkStatics,
    &ResTestSupport_EndWalk};

bool ResTestSupport_GetPendingUpload(Object& object, AsyncUploadFence* outFence)
{
    ResTestUploads& uploads = ResTestUploads::Get();
    std::lock_guard<std::mutex> lock(uploads.mutex);
    if (uploads.pendingObjects.count(object.GetInstanceID()) == 0)
        return false;
    outFence->words[0] = UInt64(UInt32(object.GetInstanceID()));
    outFence->words[1] = 0xF0;
    return true;
}
bool ResTestSupport_IsUploadDone(const AsyncUploadFence& fence)
{
    ResTestUploads& uploads = ResTestUploads::Get();
    std::lock_guard<std::mutex> lock(uploads.mutex);
    return uploads.done.count(fence.words[0]) != 0;
}
const AsyncUploadHooks s_resTestUploadHooks = {&ResTestSupport_GetPendingUpload, &ResTestSupport_IsUploadDone,
                                               nullptr, nullptr};
} // namespace

ResTestScriptRuntime& ResTestScriptRuntime::Get()
{
    static ResTestScriptRuntime s_runtime;
    return s_runtime;
}

void ResTestScriptRuntime::Install()
{
    Reset();
    SetResourcesScriptingHooks(&s_resTestScriptingHooks);
}

void ResTestScriptRuntime::Uninstall()
{
    SetResourcesScriptingHooks(nullptr);
    Reset();
}

void ResTestScriptRuntime::Reset()
{
    completionEvents.clear();
    acquired = released = 0;
    cacheObjects = true;
    handles.clear();
    collected.clear();
    instanceRefs.clear();
    staticRefs.clear();
    walkedFrom.clear();
    attachScopesOpened = attachScopesClosed = 0;
    tempScopes = 0;
}

ResTestUploads& ResTestUploads::Get()
{
    static ResTestUploads s_uploads;
    return s_uploads;
}

void ResTestUploads::Install()
{
    SetAsyncUploadHooks(&s_resTestUploadHooks);
}

void ResTestUploads::Uninstall()
{
    SetAsyncUploadHooks(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    pendingObjects.clear();
    done.clear();
}

// --- files ---------------------------------------------------------------------------------------

namespace
{
// References are written in file form (file 0, the target's path ID): the table maps the written
// objects' instance IDs to their path IDs.
std::vector<std::pair<SInt32, SInt64>> s_resTestWritePathIDs;
void ResTestSupport_InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    *outID = FileLocalIdentifier();
    for (const auto& entry : s_resTestWritePathIDs)
        if (entry.first == instanceID)
            outID->pathID = entry.second;
}
const PersistentManagerHooks s_resTestWriteHooks = {nullptr, &ResTestSupport_InstanceIDToFileLocalID, nullptr,
                                                    nullptr};
} // namespace

std::string WriteResTestFile(const std::string& directory, const char* name,
                             const std::vector<ResTestFileObject>& objects)
{
    InitializeObjectModelSerialization();
    s_resTestWritePathIDs.clear();
    for (const ResTestFileObject& o : objects)
        s_resTestWritePathIDs.push_back({o.object->GetInstanceID(), o.pathID});
    SetPersistentManagerHooks(&s_resTestWriteHooks);
    std::vector<TypeTree> trees;
    trees.reserve(objects.size());
    FixtureFile file;
    std::vector<SInt32> classes;
    for (const ResTestFileObject& o : objects)
    {
        size_t typeIndex = 0;
        while (typeIndex < classes.size() && classes[typeIndex] != o.classID)
            ++typeIndex;
        if (typeIndex == classes.size())
        {
            classes.push_back(o.classID);
            trees.emplace_back();
            GenerateTypeTree(*o.object, trees.back(), 0);
        }
        FixtureObject object;
        object.pathID = o.pathID;
        object.typeField = static_cast<UInt32>(typeIndex);
        object.data = FixtureObjectBytes(*o.object, kReadWriteFromSerializedFile);
        file.objects.push_back(object);
    }
    for (size_t i = 0; i < classes.size(); ++i)
    {
        FixtureType type;
        type.classID = classes[i];
        type.tree = &trees[i];
        file.types.push_back(type);
    }
    SetPersistentManagerHooks(nullptr);
    const std::vector<UInt8> bytes = WriteSerializedFile(file);
    const std::string path = directory + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}
