// Callback arrays: ordered lists of plain functions (with optional user data) that an engine event
// calls in registration order. CallbackArray holds at most kMaxCallback entries inline; CallbackList
// grows on the heap. Unregistering while the array is being invoked only clears the entry; the
// cleared entries are compacted away (keeping the order of the rest) when the outermost Invoke ends.
// Not thread-safe: register, unregister and invoke from one thread (the main thread) unless the
// owner adds its own lock.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class CallbackEntries
{
public:
    enum
    {
        kMaxCallback = 128
    };
    typedef void (*AnyFunction)();

    struct Entry
    {
        AnyFunction function; // null for an entry cleared during an invoke
        void* userData;
        bool hasUserData; // the function takes the user data as its first argument
    };

    CallbackEntries(const CallbackEntries&) = delete;
    CallbackEntries& operator=(const CallbackEntries&) = delete;

    // Entries in registration order; while an invoke runs, some may be cleared (null function).
    int GetCount() const { return m_Count; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    bool IsInvoking() const { return m_InvokeDepth > 0; }

protected:
    CallbackEntries(Entry* storage, int capacity, bool growable)
        : m_Entries(storage), m_Capacity(capacity), m_Growable(growable)
    {
    }
    ~CallbackEntries();

    // False when the same function and user data are already registered, or when a fixed array is
    // full (then "Callback registration failed. Increase kMaxCallback." is logged as an error).
    bool RegisterEntry(AnyFunction function, void* userData, bool hasUserData);
    // False when no such entry was registered.
    bool UnregisterEntry(AnyFunction function, void* userData, bool hasUserData);
    bool ContainsEntry(AnyFunction function, void* userData, bool hasUserData) const;
    int BeginInvoke();
    void EndInvoke();

    Entry* m_Entries;
    int m_Count = 0;
    int m_Capacity;
    int m_InvokeDepth = 0;
    bool m_Growable;
    bool m_NeedsCompaction = false;

private:
    int FindEntry(AnyFunction function, void* userData, bool hasUserData) const;
};

// Entries are called with (args...) or, for entries with user data, (userData, args...).
template <typename... Args>
class CallbackEntriesTyped : public CallbackEntries
{
public:
    typedef void (*FunctionType)(Args...);
    typedef void (*FunctionTypeWithUserData)(void* userData, Args...);

    bool Register(FunctionType function) { return RegisterEntry(Erase(function), nullptr, false); }
    bool Register(FunctionTypeWithUserData function, void* userData)
    {
        return RegisterEntry(Erase(function), userData, true);
    }
    bool Unregister(FunctionType function) { return UnregisterEntry(Erase(function), nullptr, false); }
    bool Unregister(FunctionTypeWithUserData function, void* userData)
    {
        return UnregisterEntry(Erase(function), userData, true);
    }
    bool IsRegistered(FunctionType function) const { return ContainsEntry(Erase(function), nullptr, false); }
    bool IsRegistered(FunctionTypeWithUserData function, void* userData) const
    {
        return ContainsEntry(Erase(function), userData, true);
    }

    // Entries registered during the call are not called by it.
    void Invoke(Args... args)
    {
        const int count = BeginInvoke();
        for (int i = 0; i < count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.function == nullptr)
                continue;
            if (entry.hasUserData)
                reinterpret_cast<FunctionTypeWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<FunctionType>(entry.function)(args...);
        }
        EndInvoke();
    }

protected:
    using CallbackEntries::CallbackEntries;

private:
    template <typename F>
    static AnyFunction Erase(F function)
    {
        return reinterpret_cast<AnyFunction>(function);
    }
};

// Fixed array of kMaxCallback entries; registering into a full array logs and adds nothing.
template <typename... Args>
class CallbackArrayBase : public CallbackEntriesTyped<Args...>
{
public:
    CallbackArrayBase() : CallbackEntriesTyped<Args...>(m_Storage, CallbackEntries::kMaxCallback, false) {}

private:
    CallbackEntries::Entry m_Storage[CallbackEntries::kMaxCallback] = {};
};

typedef CallbackArrayBase<> CallbackArray;
template <typename A1>
using CallbackArray1 = CallbackArrayBase<A1>;
template <typename A1, typename A2>
using CallbackArray2 = CallbackArrayBase<A1, A2>;
template <typename A1, typename A2, typename A3>
using CallbackArray3 = CallbackArrayBase<A1, A2, A3>;
template <typename A1, typename A2, typename A3, typename A4>
using CallbackArray4 = CallbackArrayBase<A1, A2, A3, A4>;
template <typename A1, typename A2, typename A3, typename A4, typename A5>
using CallbackArray5 = CallbackArrayBase<A1, A2, A3, A4, A5>;

// Unbounded list (heap storage under the "Callbacks" label), same call and removal rules.
template <typename... Args>
class CallbackList : public CallbackEntriesTyped<Args...>
{
public:
    CallbackList() : CallbackEntriesTyped<Args...>(nullptr, 0, true) {}
};
