// Dictionary<K,V> ("Dictionary`2" in the class library): keys compare with the script semantics
// (Equals/GetHashCode for objects, value equality otherwise). All storage is script arrays.
#pragma once

#include "kits/aotrun/ClassLibrary/List.h"

namespace aotrun
{
// Separate chaining over index arrays; removed entries go to a free list.
template <class K, class V>
class Dictionary : public Object
{
public:
    using Super = Object;
    static Class* StaticClass() { return s_aotrunSlot.Get(&RegisterSelf); }
    static void Describe(ClassBuilder<Dictionary>& builder)
    {
        builder.template Method<&Dictionary::Add>("Add");
        builder.template Method<&Dictionary::ContainsKey>("ContainsKey");
        builder.template Method<&Dictionary::Remove>("Remove");
        builder.template Method<&Dictionary::get_Count>("get_Count");
        builder.template Method<&Dictionary::get_Item>("get_Item");
        builder.template Method<&Dictionary::set_Item>("set_Item");
        builder.template Method<&Dictionary::TryGetValue>("TryGetValue");
    }

    int32_t get_Count() const { return m_Count - m_FreeCount; }
    void Add(K key, V value) { Insert(key, value, true); }
    void set_Item(K key, V value) { Insert(key, value, false); }
    V get_Item(K key)
    {
        int32_t entry = Find(key);
        if (entry < 0)
            detail::RaiseKeyNotFound();
        return m_Values->Data()[entry];
    }
    bool TryGetValue(K key, V& outValue)
    {
        int32_t entry = Find(key);
        outValue = entry < 0 ? V() : m_Values->Data()[entry];
        return entry >= 0;
    }
    bool ContainsKey(K key) { return Find(key) >= 0; }
    bool Remove(K key)
    {
        if constexpr (std::is_pointer_v<K>)
            if (!key)
                detail::RaiseNullKey();
        if (!m_Buckets)
            return false;
        int32_t hash = detail::KeyHash(key) & 0x7FFFFFFF;
        int32_t bucket = hash % int32_t(m_Buckets->Length());
        int32_t previous = -1;
        for (int32_t i = m_Buckets->Data()[bucket] - 1; i >= 0; previous = i, i = m_Next->Data()[i])
        {
            if (m_Hashes->Data()[i] != hash || !detail::KeyEquals(m_Keys->Data()[i], key))
                continue;
            if (previous < 0)
                m_Buckets->Data()[bucket] = m_Next->Data()[i] + 1;
            else
                m_Next->Data()[previous] = m_Next->Data()[i];
            m_Hashes->Data()[i] = -1;
            m_Keys->Data()[i] = K();
            m_Values->Data()[i] = V();
            m_Next->Data()[i] = m_FreeList;
            m_FreeList = i;
            ++m_FreeCount;
            ++m_Version;
            return true;
        }
        return false;
    }
    void Clear()
    {
        m_Buckets = nullptr;
        m_Next = nullptr;
        m_Hashes = nullptr;
        m_Keys = nullptr;
        m_Values = nullptr;
        m_Count = 0;
        m_FreeList = -1;
        m_FreeCount = 0;
        ++m_Version;
    }
    // Visits live entries in insertion-slot order: f(key, value).
    template <class F>
    void ForEach(F&& f)
    {
        for (int32_t i = 0; i < m_Count; ++i)
            if (m_Hashes->Data()[i] >= 0)
                f(m_Keys->Data()[i], m_Values->Data()[i]);
    }

    Array<int32_t>* m_Buckets = nullptr; // 1-based entry index per bucket, 0 = empty
    Array<int32_t>* m_Next = nullptr;
    Array<int32_t>* m_Hashes = nullptr; // -1 marks a free entry
    Array<K>* m_Keys = nullptr;
    Array<V>* m_Values = nullptr;
    int32_t m_Count = 0;
    int32_t m_FreeList = -1;
    int32_t m_FreeCount = 0;
    int32_t m_Version = 0;

private:
    int32_t Find(const K& key)
    {
        if constexpr (std::is_pointer_v<K>)
            if (!key)
                detail::RaiseNullKey();
        if (!m_Buckets)
            return -1;
        int32_t hash = detail::KeyHash(key) & 0x7FFFFFFF;
        for (int32_t i = m_Buckets->Data()[hash % int32_t(m_Buckets->Length())] - 1; i >= 0;
             i = m_Next->Data()[i])
            if (m_Hashes->Data()[i] == hash && detail::KeyEquals(m_Keys->Data()[i], key))
                return i;
        return -1;
    }
    void Insert(const K& key, const V& value, bool mustBeNew)
    {
        int32_t existing = Find(key);
        if (existing >= 0)
        {
            if (mustBeNew)
                detail::RaiseDuplicateKey();
            m_Values->Data()[existing] = value;
            ++m_Version;
            return;
        }
        int32_t entry;
        if (m_FreeCount > 0)
        {
            entry = m_FreeList;
            m_FreeList = m_Next->Data()[entry];
            --m_FreeCount;
        }
        else
        {
            if (!m_Buckets || m_Count == int32_t(m_Keys->Length()))
                Resize(m_Count == 0 ? 4 : m_Count * 2);
            entry = m_Count++;
        }
        int32_t hash = detail::KeyHash(key) & 0x7FFFFFFF;
        int32_t bucket = hash % int32_t(m_Buckets->Length());
        m_Hashes->Data()[entry] = hash;
        m_Keys->Data()[entry] = key;
        m_Values->Data()[entry] = value;
        m_Next->Data()[entry] = m_Buckets->Data()[bucket] - 1;
        m_Buckets->Data()[bucket] = entry + 1;
        ++m_Version;
    }
    void Resize(int32_t capacity)
    {
        auto* buckets = Array<int32_t>::New(capacity);
        auto* next = Array<int32_t>::New(capacity);
        auto* hashes = Array<int32_t>::New(capacity);
        auto* keys = Array<K>::New(capacity);
        auto* values = Array<V>::New(capacity);
        for (int32_t i = 0; i < m_Count; ++i)
        {
            hashes->Data()[i] = m_Hashes->Data()[i];
            keys->Data()[i] = m_Keys->Data()[i];
            values->Data()[i] = m_Values->Data()[i];
            if (hashes->Data()[i] < 0)
            {
                next->Data()[i] = m_Next->Data()[i]; // keeps the free list intact
                continue;
            }
            int32_t bucket = hashes->Data()[i] % capacity;
            next->Data()[i] = buckets->Data()[bucket] - 1;
            buckets->Data()[bucket] = i + 1;
        }
        m_Buckets = buckets;
        m_Next = next;
        m_Hashes = hashes;
        m_Keys = keys;
        m_Values = values;
    }
    static void RegisterSelf(Class* klass)
    {
        detail::DefineGenericInstance<Dictionary, K, V>(klass, detail::DictionaryDefinition());
    }
    static inline detail::ClassSlot s_aotrunSlot;
};
} // namespace aotrun
