// BlobWrite: lays a pointer structure out as one relocatable byte block, every pointer stored as
// the offset from its own position to its target (0 for null), each target appended behind what
// was written before with the alignment it needs. The animation runtime builds its constant data
// this way and copies the finished bytes into one allocation.
#pragma once
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"

class BlobWrite
{
public:
    struct ReduceCopyData
    {
        size_t pointerPosition;
        size_t pointeeStart;
        size_t lengthBeforePointee;
    };
    static constexpr size_t kInvalidReduceCopy = 0xFFFFF;

    BlobWrite(dynamic_array<UInt8>& output, SInt32 options, SInt32 targetPlatform);

    bool HasOffsetPointerDebugPtr() const { return false; }
    SInt32 GetOptions() const { return m_Options; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    bool Uses64BitOffsets() const { return m_Use64BitOffsets; }
    void SetReduceCopy(bool enabled) { m_ReduceCopy = enabled; }

    void Push(size_t size, size_t alignment);
    void Pop() { m_Contexts.pop_back(); }
    // Rounds the top context's write position up to mask + 1 (8 or 16).
    void Align(size_t mask);
    void WriteOffsetPointer(bool hasTarget, ReduceCopyData* outRecord, size_t alignment);
    void ReduceCopy(const ReduceCopyData& record, size_t alignment);

    // Plain values go to the top context.
    template <class T>
    void Transfer(const T& value, const char* = nullptr)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const bool pushed = m_AllocateNext;
        if (pushed)
            Push(sizeof(T), alignof(T));
        WriteBytes(&value, sizeof(T));
        if (pushed)
            Pop();
    }

    // A structure visited member by member; the root is visited this way with the flag set.
    template <class T>
    void TransferStruct(const T& value)
    {
        const bool pushed = m_AllocateNext;
        if (pushed)
            Push(sizeof(T), alignof(T) > 8 ? alignof(T) : 8);
        value.BlobTransfer(*this);
        if (pushed)
            Pop();
    }

    // An offset-pointer member whose target (or null) is visited through visit(target).
    template <class T, class Visit>
    void TransferOffsetPtr(const T* target, Visit visit, size_t targetAlignment = 8)
    {
        const bool pushed = m_AllocateNext;
        if (pushed)
            Push(8, 8);
        Align(7);
        ReduceCopyData record;
        WriteOffsetPointer(target != nullptr, &record, targetAlignment);
        if (target != nullptr)
            visit(*this, *target);
        ReduceCopy(record, targetAlignment);
        if (pushed)
            Pop();
    }

private:
    struct Context
    {
        UInt64 blockStart;
        UInt64 written;
    };
    void WriteBytes(const void* data, size_t size);

    SInt32 m_Options;
    dynamic_array<UInt8>* m_Output;
    SInt32 m_TargetPlatform;
    bool m_AllocateNext = true;
    bool m_ReduceCopy = false;
    bool m_Use64BitOffsets;
    dynamic_array<Context> m_Contexts; // a stack; the top is where values go
};
