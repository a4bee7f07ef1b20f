// The collector side of the runtime: start-up of the Boehm collector, the finalizer thread, GC
// handles, thread attachment, the liveness walk used by unused-asset collection, and static
// constructors. Where a collection may run and why that is safe is described in README.md
// ("Memory and the collector"); the short form: only inside an allocation or GCCollect, with every
// attached thread stopped and its stack and registers scanned conservatively.
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/Internal/GcApi.h"
#include "kits/aotrun/Internal/RuntimeData.h"

#include <gc/gc_mark.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace aotrun
{
namespace
{
constexpr size_t kInitialHeapBytes = 32u << 20;
std::atomic<bool> s_collectorReady{false};
std::atomic<bool> s_initialized{false};
std::atomic<int32_t> s_nextManagedThreadId{0};

Domain& Collector_Domain()
{
    static Domain* domain = new Domain();
    return *domain;
}

// --- finalizer thread ------------------------------------------------------------------------------------
struct FinalizerThread
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    uint64_t requested = 0;
    uint64_t completed = 0;
    bool pending = false;
    bool stop = false;
    bool running = false;
    std::thread thread;
};

FinalizerThread& Collector_Finalizers()
{
    static FinalizerThread* state = new FinalizerThread();
    return *state;
}

void Collector_RunQueuedFinalizers()
{
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
}

void Collector_NotifyFinalizers()
{
    FinalizerThread& f = Collector_Finalizers();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.pending = true;
    f.wake.notify_one();
}

void Collector_FinalizerLoop()
{
    ThreadAttach(&Collector_Domain());
    FinalizerThread& f = Collector_Finalizers();
    std::unique_lock<std::mutex> lock(f.mutex);
    for (;;)
    {
        f.wake.wait(lock, [&] { return f.stop || f.pending || f.requested > f.completed; });
        if (f.stop)
            break;
        f.pending = false;
        uint64_t target = f.requested;
        lock.unlock();
        Collector_RunQueuedFinalizers();
        lock.lock();
        f.completed = target;
        f.done.notify_all();
    }
}

void Collector_FinalizeObject(void* object, void*)
{
    try
    {
        static_cast<Object*>(object)->Finalize();
    }
    catch (...)
    {
        ReportUnhandledException(detail::ExceptionFromCurrent());
    }
}

// --- handles ---------------------------------------------------------------------------------------------
constexpr uint32_t kHandleChunkBits = 12;
constexpr uint32_t kHandleChunkSize = 1u << kHandleChunkBits;
constexpr uint32_t kHandleMaxChunks = 4096; // 16M handles of each kind

struct HandleKindTable
{
    Object** chunks[kHandleMaxChunks] = {};
    uint8_t* inUse[kHandleMaxChunks] = {};
    std::vector<uint32_t> freeSlots;
    uint32_t nextSlot = 0;
};

struct HandleTable
{
    std::mutex mutex;
    HandleKindTable strong; // chunks are uncollectable: the collector scans them as roots
    HandleKindTable weak;   // chunks come from malloc: not scanned, entries are disappearing links
};

HandleTable& Collector_Handles()
{
    static HandleTable* table = new HandleTable();
    return *table;
}

// Returns the slot index, or UINT32_MAX when the table is full.
uint32_t Collector_TakeSlot(HandleKindTable& kind, bool scanned)
{
    if (!kind.freeSlots.empty())
    {
        uint32_t index = kind.freeSlots.back();
        kind.freeSlots.pop_back();
        return index;
    }
    uint32_t index = kind.nextSlot;
    uint32_t chunk = index >> kHandleChunkBits;
    if (chunk >= kHandleMaxChunks)
        return UINT32_MAX;
    if (!kind.chunks[chunk])
    {
        size_t bytes = sizeof(Object*) * kHandleChunkSize;
        void* memory = scanned ? GC_MALLOC_UNCOLLECTABLE(bytes) : std::calloc(1, bytes);
        void* flags = std::calloc(1, kHandleChunkSize);
        if (!memory || !flags)
            return UINT32_MAX;
        std::memset(memory, 0, bytes);
        kind.chunks[chunk] = static_cast<Object**>(memory);
        kind.inUse[chunk] = static_cast<uint8_t*>(flags);
    }
    ++kind.nextSlot;
    return index;
}

Object** Collector_Slot(HandleKindTable& kind, uint32_t index)
{
    return &kind.chunks[index >> kHandleChunkBits][index & (kHandleChunkSize - 1)];
}

bool Collector_SlotInUse(HandleKindTable& kind, uint32_t index)
{
    uint32_t chunk = index >> kHandleChunkBits;
    return chunk < kHandleMaxChunks && kind.inUse[chunk] && kind.inUse[chunk][index & (kHandleChunkSize - 1)];
}

void Collector_SetInUse(HandleKindTable& kind, uint32_t index, bool inUse)
{
    kind.inUse[index >> kHandleChunkBits][index & (kHandleChunkSize - 1)] = inUse ? 1 : 0;
}

void* Collector_ReadWeak(void* slot)
{
    return *static_cast<Object**>(slot);
}

// --- threads ---------------------------------------------------------------------------------------------
struct ThreadAttachment
{
    bool attached = false;
    bool ownsRegistration = false;
    int32_t managedId = 0;
    ~ThreadAttachment()
    {
        // A registered thread must leave the collector's thread list before it is gone, or the
        // next collection would try to stop a thread that no longer exists.
        if (ownsRegistration)
            GC_unregister_my_thread();
    }
};
thread_local ThreadAttachment t_attachment;

// --- liveness walk -----------------------------------------------------------------------------------------
Class* Collector_ClassOfBlock(void* base, size_t size)
{
    if (size < kObjectHeaderSize)
        return nullptr;
    uintptr_t word = reinterpret_cast<uintptr_t*>(base)[1];
    if (word & 1u)
    {
        void* block = reinterpret_cast<void*>(word & ~uintptr_t(1));
        if (GC_base(block) != block)
            return nullptr;
        word = *static_cast<uintptr_t*>(block);
    }
    Class* klass = reinterpret_cast<Class*>(word);
    return (klass && detail::IsRegisteredClass(klass)) ? klass : nullptr;
}
} // namespace

struct LivenessState
{
    Class* filter = nullptr;
    uint32_t maxCount = 1;
    LivenessReportFn report = nullptr;
    void* user = nullptr;
    LivenessWorldFn onWorldStart = nullptr;
    std::unordered_set<void*> visited; // blocks seen; safe in malloc memory: no collection runs
    std::vector<void*> pending;
    std::vector<Object*> batch;

    void Push(void* candidate)
    {
        if (void* base = GC_base(candidate))
            pending.push_back(base);
    }
    void Flush()
    {
        if (!batch.empty())
            report(batch.data(), uint32_t(batch.size()), user);
        batch.clear();
    }
    void Drain()
    {
        while (!pending.empty())
        {
            void* base = pending.back();
            pending.pop_back();
            if (!visited.insert(base).second)
                continue;
            size_t size = 0;
            int kind = GC_get_kind_and_size(base, &size);
            Class* klass = Collector_ClassOfBlock(base, size);
            if (klass && ClassIsSubclassOf(klass, filter))
            {
                batch.push_back(static_cast<Object*>(base));
                if (batch.size() >= maxCount)
                    Flush();
            }
            if (kind == 0) // pointer-free block (strings, value arrays): nothing to follow
                continue;
            void* const* words = static_cast<void* const*>(base);
            for (size_t i = 0; i < size / sizeof(void*); ++i)
                Push(words[i]);
        }
    }
};

namespace detail
{
void EnsureCollector()
{
    if (s_collectorReady.load(std::memory_order_acquire))
        return;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       GC_INIT();
                       GC_allow_register_threads();
                       GC_set_finalize_on_demand(1);
                       GC_set_finalizer_notifier(&Collector_NotifyFinalizers);
                       // The class word of an object with an inflated monitor points one byte into the
                       // monitor block (tag bit); that pointer must keep the block alive.
                       GC_register_displacement(1);
                       // From the collector's minimal start heap, steady short-lived garbage triggers a full
                       // collection every ~120 KB (2700 collections per 10M 32-byte objects on the allocation
                       // benchmark, 11.9M objects/s); a 32 MB start heap gives ~15 collections and 43.8M/s.
                       GC_expand_hp(kInitialHeapBytes);
                       s_collectorReady.store(true, std::memory_order_release);
                   });
}

void RegisterFinalizer(Object* object)
{
    GC_register_finalizer_no_order(object, &Collector_FinalizeObject, nullptr, nullptr, nullptr);
}
} // namespace detail

bool Initialize(const RuntimeSettings& settings)
{
    detail::EnsureCollector();
    if (s_initialized.exchange(true))
        return true;
    Domain& domain = Collector_Domain();
    domain.name = settings.domainName ? settings.domainName : "";
    domain.appConfigName = settings.appConfigName ? settings.appConfigName : "";
    ThreadAttach(&domain);
    detail::RegisterClassLibrary();
    detail::InitOutOfMemory();
    FinalizerThread& f = Collector_Finalizers();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.stop = false;
    f.running = true;
    f.thread = std::thread(&Collector_FinalizerLoop);
    return true;
}

void Shutdown()
{
    FinalizerThread& f = Collector_Finalizers();
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        if (!f.running)
            return;
        f.stop = true;
        f.running = false;
        f.wake.notify_one();
    }
    f.thread.join();
    s_initialized.store(false);
}

bool IsInitialized()
{
    return s_initialized.load();
}
Domain* GetDomain()
{
    return &Collector_Domain();
}
const char* DomainGetName(const Domain* domain)
{
    return domain ? domain->name.c_str() : nullptr;
}

void GCCollect()
{
    detail::EnsureCollector();
    GC_gcollect();
}

size_t GCGetHeapSize()
{
    return GC_get_heap_size();
}
size_t GCGetUsedSize()
{
    return GC_get_heap_size() - GC_get_free_bytes();
}

void GCWaitForPendingFinalizers()
{
    FinalizerThread& f = Collector_Finalizers();
    std::unique_lock<std::mutex> lock(f.mutex);
    if (!f.running)
    {
        lock.unlock();
        Collector_RunQueuedFinalizers();
        return;
    }
    uint64_t ticket = ++f.requested;
    f.wake.notify_one();
    f.done.wait(lock, [&] { return f.completed >= ticket; });
}

void GCSuppressFinalize(Object* object)
{
    if (object)
        GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

void GCReRegisterForFinalize(Object* object)
{
    if (object && object->GetClass()->Has(kClassHasFinalizer))
        detail::RegisterFinalizer(object);
}

GCHandle GCHandleNew(Object* object, bool)
{
    if (!object)
        return kNoGCHandle;
    HandleTable& table = Collector_Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index = Collector_TakeSlot(table.strong, true);
    if (index == UINT32_MAX)
        return kNoGCHandle;
    *Collector_Slot(table.strong, index) = object;
    Collector_SetInUse(table.strong, index, true);
    return index << 1;
}

GCHandle GCHandleNewWeak(Object* object)
{
    if (!object)
        return kNoGCHandle;
    HandleTable& table = Collector_Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index = Collector_TakeSlot(table.weak, false);
    if (index == UINT32_MAX)
        return kNoGCHandle;
    Object** slot = Collector_Slot(table.weak, index);
    *slot = object;
    GC_general_register_disappearing_link(reinterpret_cast<void**>(slot), object);
    Collector_SetInUse(table.weak, index, true);
    return (index << 1) | 1u;
}

Object* GCHandleGetTarget(GCHandle handle)
{
    if (handle == kNoGCHandle)
        return nullptr;
    HandleTable& table = Collector_Handles();
    uint32_t index = handle >> 1;
    if (handle & 1u)
    {
        if (!Collector_SlotInUse(table.weak, index))
            return nullptr;
        // Under the allocation lock: between marking and clearing the link, a plain read could
        // resurrect an object the collector has already decided to free.
        return static_cast<Object*>(
            GC_call_with_alloc_lock(&Collector_ReadWeak, Collector_Slot(table.weak, index)));
    }
    if (!Collector_SlotInUse(table.strong, index))
        return nullptr;
    return __atomic_load_n(Collector_Slot(table.strong, index), __ATOMIC_ACQUIRE);
}

void GCHandleFree(GCHandle handle)
{
    if (handle == kNoGCHandle)
        return;
    HandleTable& table = Collector_Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    HandleKindTable& kind = (handle & 1u) ? table.weak : table.strong;
    uint32_t index = handle >> 1;
    if (!Collector_SlotInUse(kind, index))
        return; // a double free or a foreign value: ignoring it keeps the table consistent
    Object** slot = Collector_Slot(kind, index);
    if (handle & 1u)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(slot));
    *slot = nullptr;
    Collector_SetInUse(kind, index, false);
    kind.freeSlots.push_back(index);
}

LivenessState* LivenessBegin(Class* filterClass, uint32_t maxCount, LivenessReportFn report, void* user,
                             LivenessWorldFn onWorldStop, LivenessWorldFn onWorldStart)
{
    if (!filterClass || !report)
        return nullptr;
    if (onWorldStop)
        onWorldStop();
    GC_disable();
    LivenessState* state = new LivenessState();
    state->filter = filterClass;
    state->maxCount = maxCount ? maxCount : 1;
    state->report = report;
    state->user = user;
    state->onWorldStart = onWorldStart;
    return state;
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (!state || !root)
        return;
    state->Push(root);
    state->Drain();
}

void LivenessFromStatics(LivenessState* state)
{
    if (!state)
        return;
    for (Class* klass : detail::AllClasses())
    {
        for (Field* field : klass->fields)
        {
            if (!(field->flags & kFieldStatic) || !field->staticAddress)
                continue;
            const Class* type = field->type.klass;
            size_t bytes = type->Has(kClassValueType) ? type->elementSize : sizeof(void*);
            void* const* words = static_cast<void* const*>(field->staticAddress);
            for (size_t i = 0; i < bytes / sizeof(void*); ++i)
                state->Push(words[i]);
        }
    }
    state->Drain();
}

void LivenessEnd(LivenessState* state)
{
    if (!state)
        return;
    state->Flush();
    GC_enable();
    LivenessWorldFn onWorldStart = state->onWorldStart;
    delete state;
    if (onWorldStart)
        onWorldStart();
}

void ThreadAttach(Domain*)
{
    detail::EnsureCollector();
    if (t_attachment.attached)
        return;
    if (!GC_thread_is_registered())
    {
        GC_stack_base base;
        GC_get_stack_base(&base);
        if (GC_register_my_thread(&base) == GC_SUCCESS)
            t_attachment.ownsRegistration = true;
    }
    t_attachment.attached = true;
    t_attachment.managedId = ++s_nextManagedThreadId;
}

bool ThreadIsAttached()
{
    return t_attachment.attached;
}
int32_t ThreadGetManagedId()
{
    return t_attachment.managedId;
}

// --- static constructors
// -------------------------------------------------------------------------------------
void RunClassConstructor(Class* klass)
{
    auto raiseFailure = [klass]()
    {
        std::string message = "The type initializer for '" + klass->nameSpace +
                              (klass->nameSpace.empty() ? "" : ".") + klass->name + "' threw an exception.";
        auto* error = New<TypeInitializationException>(
            StringNew(message.c_str()), static_cast<Exception*>(GCHandleGetTarget(klass->cctorError)));
        detail::RaiseFromRuntime(error);
    };
    if (!klass || !klass->cctor)
        return;
    int state = klass->cctorState.load(std::memory_order_acquire);
    if (state == 2)
        return;
    static std::recursive_mutex* s_cctorMutex = new std::recursive_mutex();
    std::unique_lock<std::recursive_mutex> lock(*s_cctorMutex);
    state = klass->cctorState.load(std::memory_order_acquire);
    if (state == 2 || (state == 1 && klass->cctorThread == std::this_thread::get_id()))
        return; // done, or re-entered by the thread that is running it
    if (state == 3)
    {
        lock.unlock();
        raiseFailure();
    }
    klass->cctorThread = std::this_thread::get_id();
    klass->cctorState.store(1, std::memory_order_release);
    try
    {
        klass->cctor();
        klass->cctorState.store(2, std::memory_order_release);
    }
    catch (...)
    {
        klass->cctorError = GCHandleNew(detail::ExceptionFromCurrent(), true);
        klass->cctorState.store(3, std::memory_order_release);
        lock.unlock();
        raiseFailure();
    }
}
} // namespace aotrun
