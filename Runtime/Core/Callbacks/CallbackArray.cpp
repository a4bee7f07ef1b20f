// Storage rules shared by every callback array and list: duplicate refusal, the capacity limit,
// clearing during an invoke and the order-keeping compaction afterwards.
#include "Runtime/Core/Callbacks/CallbackArray.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

CallbackEntries::~CallbackEntries()
{
    if (m_Growable)
        FreeMemory(m_Entries, kMemCallbacks);
}

int CallbackEntries::FindEntry(AnyFunction function, void* userData, bool hasUserData) const
{
    for (int i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.function == function && entry.userData == userData && entry.hasUserData == hasUserData)
            return i;
    }
    return -1;
}

bool CallbackEntries::ContainsEntry(AnyFunction function, void* userData, bool hasUserData) const
{
    return function != nullptr && FindEntry(function, userData, hasUserData) >= 0;
}

bool CallbackEntries::RegisterEntry(AnyFunction function, void* userData, bool hasUserData)
{
    ENGINE_ASSERT(function != nullptr);
    if (function == nullptr)
        return false;
    // A second registration of the same pair would make one event call the same code twice.
    if (FindEntry(function, userData, hasUserData) >= 0)
        return false;
    if (m_Count == m_Capacity)
    {
        if (!m_Growable)
        {
            LOG_ERROR("Callback registration failed. Increase kMaxCallback.");
            return false;
        }
        const int newCapacity = m_Capacity == 0 ? 8 : m_Capacity * 2;
        m_Entries = static_cast<Entry*>(ReallocateMemory(
            m_Entries, sizeof(Entry) * static_cast<size_t>(newCapacity), alignof(Entry), kMemCallbacks));
        m_Capacity = newCapacity;
    }
    m_Entries[m_Count++] = Entry{function, userData, hasUserData};
    return true;
}

bool CallbackEntries::UnregisterEntry(AnyFunction function, void* userData, bool hasUserData)
{
    if (function == nullptr)
        return false;
    const int index = FindEntry(function, userData, hasUserData);
    if (index < 0)
        return false;
    if (m_InvokeDepth > 0)
    {
        // The invoke loop is walking these slots: clear only, compact when it ends.
        m_Entries[index] = Entry{nullptr, nullptr, false};
        m_NeedsCompaction = true;
        return true;
    }
    std::memmove(m_Entries + index, m_Entries + index + 1,
                 sizeof(Entry) * static_cast<size_t>(m_Count - index - 1));
    --m_Count;
    return true;
}

int CallbackEntries::BeginInvoke()
{
    ++m_InvokeDepth;
    return m_Count;
}

void CallbackEntries::EndInvoke()
{
    if (--m_InvokeDepth > 0 || !m_NeedsCompaction)
        return;
    int kept = 0;
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function != nullptr)
            m_Entries[kept++] = m_Entries[i];
    }
    m_Count = kept;
    m_NeedsCompaction = false;
}
