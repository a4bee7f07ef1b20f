// The engine's hash containers: core::hash_map and core::hash_set over one open-addressing table
// (see OpenHashTable.h for the bucket layout, probing and growth rules), plus the names the engine
// uses for particular key types. The caller supplies the key hash through core::hash<Key> (integers
// and pointers here, strings in the strings module) or an explicit hasher. Buckets are allocated
// under the table's label, kMemHashMap unless the owner names another. Iteration is in bucket order.
#pragma once
#include "Runtime/Core/Containers/OpenHashTable.h"

namespace core
{
namespace hash_detail
{
struct IdentityKey
{
    template <typename T>
    const T& operator()(const T& value) const
    {
        return value;
    }
};
struct PairFirstKey
{
    template <typename P>
    const auto& operator()(const P& pair) const
    {
        return pair.first;
    }
};
} // namespace hash_detail

template <typename Key, typename Mapped, typename Hasher = core::hash<Key>,
          typename Equal = core::equal_to<Key>>
class hash_map : public hash_detail::OpenHashTable<std::pair<const Key, Mapped>, Key,
                                                   hash_detail::PairFirstKey, Hasher, Equal>
{
    typedef hash_detail::OpenHashTable<std::pair<const Key, Mapped>, Key, hash_detail::PairFirstKey, Hasher,
                                       Equal>
        Base;

public:
    typedef Mapped mapped_type;
    typedef typename Base::value_type value_type;
    typedef typename Base::iterator iterator;
    typedef typename Base::const_iterator const_iterator;

    explicit hash_map(MemLabelId label = kMemHashMap) : Base(label) {}

    // Inserts when the key is absent; returns the entry and whether it is new.
    std::pair<iterator, bool> insert(const value_type& value)
    {
        const auto found = this->FindOrPrepareInsert(value.first);
        if (found.second)
            this->ConstructAt(found.first, value);
        return {this->IteratorAt(found.first), found.second};
    }
    std::pair<iterator, bool> insert(value_type&& value)
    {
        const auto found = this->FindOrPrepareInsert(value.first);
        if (found.second)
            this->ConstructAt(found.first, std::move(value));
        return {this->IteratorAt(found.first), found.second};
    }
    std::pair<iterator, bool> insert(const Key& key, const Mapped& mapped)
    {
        const auto found = this->FindOrPrepareInsert(key);
        if (found.second)
            this->ConstructAt(found.first, key, mapped);
        return {this->IteratorAt(found.first), found.second};
    }
    // Insert-or-get: an absent key gets a value-initialised (zeroed) entry.
    Mapped& operator[](const Key& key)
    {
        const auto found = this->FindOrPrepareInsert(key);
        if (found.second)
            this->ConstructAt(found.first, key, Mapped());
        return this->ValueAt(found.first).second;
    }
    Mapped& operator[](Key&& key)
    {
        const auto found = this->FindOrPrepareInsert(key);
        if (found.second)
            this->ConstructAt(found.first, std::move(key), Mapped());
        return this->ValueAt(found.first).second;
    }
};

template <typename Key, typename Hasher = core::hash<Key>, typename Equal = core::equal_to<Key>>
class hash_set : public hash_detail::OpenHashTable<Key, Key, hash_detail::IdentityKey, Hasher, Equal>
{
    typedef hash_detail::OpenHashTable<Key, Key, hash_detail::IdentityKey, Hasher, Equal> Base;

public:
    // Elements are keys: they are never handed out writable.
    typedef typename Base::const_iterator iterator;
    typedef typename Base::const_iterator const_iterator;

    explicit hash_set(MemLabelId label = kMemHashMap) : Base(label) {}

    const_iterator begin() const { return Base::begin(); }
    const_iterator end() const { return Base::end(); }
    const_iterator find(const Key& key) const { return Base::find(key); }

    // No effect when the key is present; returns the element and whether it is new.
    std::pair<const_iterator, bool> insert(const Key& key)
    {
        const auto found = this->FindOrPrepareInsert(key);
        if (found.second)
            this->ConstructAt(found.first, key);
        return {this->IteratorAt(found.first), found.second};
    }
    std::pair<const_iterator, bool> insert(Key&& key)
    {
        const auto found = this->FindOrPrepareInsert(key);
        if (found.second)
            this->ConstructAt(found.first, std::move(key));
        return {this->IteratorAt(found.first), found.second};
    }
    size_t erase(const Key& key) { return Base::erase(key); }
    const_iterator erase(const_iterator position) { return Base::erase(position); }
};
} // namespace core

// The names the engine's subsystems use for the same table.
template <typename Key, typename Mapped, typename Hasher = core::hash<Key>,
          typename Equal = core::equal_to<Key>>
using OpenHashMap = core::hash_map<Key, Mapped, Hasher, Equal>;
template <typename Key, typename Hasher = core::hash<Key>, typename Equal = core::equal_to<Key>>
using OpenHashSet = core::hash_set<Key, Hasher, Equal>;
// 32-bit integer keys, hashed with the integer mix.
template <typename Mapped>
using IntHashMap = core::hash_map<SInt32, Mapped>;
typedef core::hash_set<SInt32> IntHashSet;
typedef core::hash_map<SInt32, SInt32> IntToIntHashMap;
// Any object pointer converts to const void*; hashed with the pointer hash.
typedef core::hash_set<const void*> PointerHashSet;
