// Lazily constructed globals. A LazyStatic record (static storage, constant-initialisable) owns one
// heap object, created on first use or by the start-up run of the static registration list, under
// a spin lock so racing threads construct it exactly once; the shutdown run destroys it and frees
// it under the record's label. LazyStaticObject<T> is the typed front most code uses.
#pragma once
#include <new>

#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

typedef void (*LazyStaticConstructFunction)(void* memory);
typedef void (*LazyStaticDestructFunction)(void* object);

class LazyStatic
{
public:
    enum
    {
        kNameSize = 32
    };

    constexpr LazyStatic(MemLabelId label, UInt32 alignment) : m_Label(label), m_Alignment(alignment) {}
    // Unlinks the registration node, so a record destroyed at exit leaves no dangling list entry.
    ~LazyStatic();
    LazyStatic(const LazyStatic&) = delete;
    LazyStatic& operator=(const LazyStatic&) = delete;

    // When the object does not exist yet: allocates size bytes with the record's label and
    // alignment, runs construct on the memory and publishes the pointer. Returns the object.
    static void* Create(LazyStatic* record, size_t size, LazyStaticConstructFunction construct);
    // Destroys and frees the object (if any) and clears the pointer.
    static void Destroy(LazyStatic* record, LazyStaticDestructFunction destruct);
    // Copies both names, each cut to 31 characters plus the terminator; null counts as empty.
    static void SetNames(LazyStatic* record, const char* areaName, const char* objectName);

    // The object, or null before creation (acquire load: a non-null object is fully constructed).
    void* GetObject() const;

    void* m_Object = nullptr;
    MemLabelId m_Label;
    UInt32 m_Alignment;
    char m_AreaName[kNameSize] = {};
    char m_ObjectName[kNameSize] = {};
    StaticInitNode m_Node; // user data: this record
    SInt32 m_SpinLock = 0; // 0 = free
};

template <typename T>
class LazyStaticObject
{
public:
    // Registers with the static list (init creates, clean-up destroys) at the given order.
    LazyStaticObject(MemLabelId label, const char* areaName, const char* objectName, int order = 0)
        : m_Record(label, alignof(T) > 16 ? static_cast<UInt32>(alignof(T)) : 16u)
    {
        LazyStatic::SetNames(&m_Record, areaName, objectName);
        RegisterStaticInitCallbacks(&m_Record.m_Node, &LazyStaticObject::InitCallback,
                                    &LazyStaticObject::CleanupCallback, order, &m_Record);
    }

    T& Get()
    {
        void* object = m_Record.GetObject();
        if (object == nullptr)
            object = LazyStatic::Create(&m_Record, sizeof(T), &LazyStaticObject::Construct);
        return *static_cast<T*>(object);
    }
    T* operator->() { return &Get(); }
    bool IsCreated() const { return m_Record.GetObject() != nullptr; }
    LazyStatic& GetRecord() { return m_Record; }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
    static void InitCallback(void* userData)
    {
        LazyStatic::Create(static_cast<LazyStatic*>(userData), sizeof(T), &LazyStaticObject::Construct);
    }
    static void CleanupCallback(void* userData)
    {
        LazyStatic::Destroy(static_cast<LazyStatic*>(userData), &LazyStaticObject::Destruct);
    }

    LazyStatic m_Record;
};
