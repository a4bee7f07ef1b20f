// The one open-addressing hash table behind core::hash_map, core::hash_set and their aliases.
// Bucket = {32-bit hash word, element}. The word is the key hash with its two low bits cleared, so
// it can never equal the markers 0xFFFFFFFF (never used) and 0xFFFFFFFE (deleted). Lookups start at
// the bucket the hash bits above the cleared two select and probe 1, 2, 3, ... buckets further (triangular
// steps visit every bucket of a power-of-two table). An empty table points at one shared static bucket whose
// word reads "never used", so lookups need no null check and an unused table allocates nothing. Growth: a
// free-slot counter (2/3 of the buckets minus the live entries) drops only when an insert takes a never-used
// bucket (deleted buckets on the probe path are reused first); at 0 the table is rebuilt at double size (live
// >= 1/3 of the buckets), half size (live <= 1/6, never below 64) or the same size (dropping the deleted
// markers).
#pragma once
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Hash/HashFunctions.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

namespace core
{
namespace hash_detail
{
inline constexpr UInt32 kEmptyWord = 0xFFFFFFFFu;
inline constexpr UInt32 kDeletedWord = 0xFFFFFFFEu;
inline constexpr UInt32 kHashWordMask = ~3u;
inline constexpr size_t kMinBucketCount = 64;

// Shared by every empty table: only its first hash word is ever read.
extern const UInt32 g_EmptyBucketWords[16];

// Bucket count after a rebuild triggered with `live` entries in `bucketCount` buckets.
size_t RebuiltBucketCount(size_t bucketCount, size_t live);
inline size_t FreeSlotsFor(size_t bucketCount, size_t live)
{
    return bucketCount * 2 / 3 - live;
}

inline bool IsLiveWord(UInt32 word)
{
    return (word & 3u) == 0;
}

template <typename Value>
struct Bucket
{
    UInt32 hash;
    alignas(Value) unsigned char storage[sizeof(Value)];

    Value& value() { return *std::launder(reinterpret_cast<Value*>(storage)); }
    const Value& value() const { return *std::launder(reinterpret_cast<const Value*>(storage)); }
};

// The word of bucket `b`, read through a UInt32 so the shared empty words are read as what
// they are (the hash word is the bucket's first member).
template <typename Value>
inline UInt32 WordOf(const Bucket<Value>* b)
{
    return *reinterpret_cast<const UInt32*>(b);
}

template <typename Value, bool IsConst>
class Iterator
{
    typedef std::conditional_t<IsConst, const Bucket<Value>, Bucket<Value>> BucketType;

public:
    typedef std::conditional_t<IsConst, const Value, Value> reference_type;

    Iterator() = default;
    Iterator(BucketType* at, BucketType* end) : m_At(at), m_End(end) { SkipFree(); }
    // iterator -> const_iterator
    template <bool C = IsConst, typename = std::enable_if_t<C>>
    Iterator(const Iterator<Value, false>& other) : m_At(other.m_At), m_End(other.m_End)
    {
    }

    reference_type& operator*() const { return m_At->value(); }
    reference_type* operator->() const { return &m_At->value(); }
    Iterator& operator++()
    {
        ++m_At;
        SkipFree();
        return *this;
    }
    Iterator operator++(int)
    {
        Iterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_At == b.m_At; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return a.m_At != b.m_At; }

private:
    template <typename, typename, typename, typename, typename>
    friend class OpenHashTable;
    friend class Iterator<Value, true>;

    void SkipFree()
    {
        while (m_At != m_End && !IsLiveWord(m_At->hash))
            ++m_At;
    }

    BucketType* m_At = nullptr;
    BucketType* m_End = nullptr;
};

// KeyOf maps an element to its key: identity for sets, .first for maps.
template <typename Value, typename Key, typename KeyOf, typename Hasher, typename Equal>
class OpenHashTable
{
protected:
    typedef hash_detail::Bucket<Value> BucketT;

public:
    typedef Value value_type;
    typedef Key key_type;
    typedef Iterator<Value, false> iterator;
    typedef Iterator<Value, true> const_iterator;

    explicit OpenHashTable(MemLabelId label) : m_Label(label) {}
    OpenHashTable(const OpenHashTable& other)
        : m_Label(other.m_Label), m_Hasher(other.m_Hasher), m_Equal(other.m_Equal)
    {
        CopyFrom(other);
    }
    OpenHashTable(OpenHashTable&& other) noexcept
        : m_Label(other.m_Label), m_Hasher(other.m_Hasher), m_Equal(other.m_Equal)
    {
        StealFrom(other);
    }
    ~OpenHashTable() { clear(); }

    OpenHashTable& operator=(const OpenHashTable& other)
    {
        if (this != &other)
        {
            clear();
            CopyFrom(other);
        }
        return *this;
    }
    OpenHashTable& operator=(OpenHashTable&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            m_Label = other.m_Label;
            StealFrom(other);
        }
        return *this;
    }

    iterator begin() { return iterator(m_Buckets, m_Buckets + bucket_count()); }
    iterator end() { return iterator(m_Buckets + bucket_count(), m_Buckets + bucket_count()); }
    const_iterator begin() const { return const_iterator(m_Buckets, m_Buckets + bucket_count()); }
    const_iterator end() const
    {
        return const_iterator(m_Buckets + bucket_count(), m_Buckets + bucket_count());
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // 0 while the table shares the static empty bucket.
    size_t bucket_count() const { return IsShared() ? 0 : m_Mask + 1; }
    // Never-used buckets an insert may still take before the next rebuild.
    size_t free_slot_count() const { return m_FreeSlots; }
    MemLabelId get_memory_label() const { return m_Label; }

    iterator find(const Key& key)
    {
        const size_t index = FindIndex(key, HashWord(key));
        return index == kNotFound ? end() : iterator(m_Buckets + index, m_Buckets + bucket_count());
    }
    const_iterator find(const Key& key) const
    {
        const size_t index = FindIndex(key, HashWord(key));
        return index == kNotFound ? end() : const_iterator(m_Buckets + index, m_Buckets + bucket_count());
    }
    bool contains(const Key& key) const { return FindIndex(key, HashWord(key)) != kNotFound; }
    size_t count(const Key& key) const { return contains(key) ? 1 : 0; }

    // Removes the entry (its bucket becomes "deleted"); 1 when there was one.
    size_t erase(const Key& key)
    {
        const size_t index = FindIndex(key, HashWord(key));
        if (index == kNotFound)
            return 0;
        EraseAt(m_Buckets + index);
        return 1;
    }
    // Returns the iterator to the next entry.
    iterator erase(const_iterator position)
    {
        BucketT* at = const_cast<BucketT*>(position.m_At);
        // end() or a stale iterator would mark a bucket outside the table or a free one.
        const bool isLive = at >= m_Buckets && at < m_Buckets + bucket_count() && IsLiveWord(at->hash);
        ENGINE_ASSERT(isLive);
        if (!isLive)
            return end();
        EraseAt(at);
        return iterator(at + 1, m_Buckets + bucket_count());
    }

    // Destroys every entry and frees the buckets; the table shares the static one again.
    void clear()
    {
        if (IsShared())
            return;
        if constexpr (!std::is_trivially_destructible_v<Value>)
            for (size_t i = 0; i <= m_Mask; ++i)
                if (IsLiveWord(m_Buckets[i].hash))
                    m_Buckets[i].value().~Value();
        FreeMemory(m_Buckets, m_Label, __FILE__, __LINE__);
        ResetToShared();
    }

    void swap(OpenHashTable& other) noexcept
    {
        std::swap(m_Buckets, other.m_Buckets);
        std::swap(m_Mask, other.m_Mask);
        std::swap(m_Size, other.m_Size);
        std::swap(m_FreeSlots, other.m_FreeSlots);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Hasher, other.m_Hasher);
        std::swap(m_Equal, other.m_Equal);
    }

protected:
    static constexpr size_t kNotFound = ~size_t(0);

    UInt32 HashWord(const Key& key) const { return static_cast<UInt32>(m_Hasher(key)) & kHashWordMask; }
    bool IsShared() const { return m_Buckets == SharedBuckets(); }
    static BucketT* SharedBuckets()
    {
        return reinterpret_cast<BucketT*>(const_cast<UInt32*>(g_EmptyBucketWords));
    }

    // The two cleared low bits carry no information, so the bucket index comes from the bits
    // above them; using word & mask directly would leave three of every four buckets unable to
    // start a probe and lengthen every cluster.
    size_t StartIndex(UInt32 word) const { return (word >> 2) & m_Mask; }

    size_t FindIndex(const Key& key, UInt32 word) const
    {
        size_t index = StartIndex(word);
        for (size_t step = 1;; ++step)
        {
            const UInt32 w = WordOf(m_Buckets + index);
            if (w == word && m_Equal(KeyOf()(m_Buckets[index].value()), key))
                return index;
            if (w == kEmptyWord)
                return kNotFound;
            index = (index + step) & m_Mask;
        }
    }

    // Finds `key` or the bucket a new entry with that key goes to; second = true when new.
    // Constructs nothing: the caller constructs the element with ConstructAt right after.
    std::pair<size_t, bool> FindOrPrepareInsert(const Key& key)
    {
        const UInt32 word = HashWord(key);
        size_t index = StartIndex(word);
        size_t reuse = kNotFound;
        for (size_t step = 1;; ++step)
        {
            const UInt32 w = WordOf(m_Buckets + index);
            if (w == word && m_Equal(KeyOf()(m_Buckets[index].value()), key))
                return {index, false};
            if (w == kEmptyWord)
                break;
            if (w == kDeletedWord && reuse == kNotFound)
                reuse = index;
            index = (index + step) & m_Mask;
        }
        if (reuse != kNotFound)
            index = reuse;
        else
        {
            if (m_FreeSlots == 0)
            {
                Rebuild(RebuiltBucketCount(bucket_count(), m_Size));
                index = FirstEmptyIndex(word);
            }
            --m_FreeSlots;
        }
        m_Buckets[index].hash = word;
        return {index, true};
    }

    template <typename... Args>
    Value& ConstructAt(size_t index, Args&&... args)
    {
        ++m_Size;
        return *new (m_Buckets[index].storage) Value(std::forward<Args>(args)...);
    }

    iterator IteratorAt(size_t index) { return iterator(m_Buckets + index, m_Buckets + bucket_count()); }
    Value& ValueAt(size_t index) { return m_Buckets[index].value(); }

private:
    size_t FirstEmptyIndex(UInt32 word) const
    {
        size_t index = StartIndex(word);
        for (size_t step = 1; m_Buckets[index].hash != kEmptyWord; ++step)
            index = (index + step) & m_Mask;
        return index;
    }

    void EraseAt(BucketT* at)
    {
        at->value().~Value();
        at->hash = kDeletedWord;
        --m_Size;
    }

    void ResetToShared()
    {
        m_Buckets = SharedBuckets();
        m_Mask = 0;
        m_Size = 0;
        m_FreeSlots = 0;
    }

    BucketT* AllocateBuckets(size_t count)
    {
        BucketT* buckets = static_cast<BucketT*>(AllocateMemory(count * sizeof(BucketT),
                                                                alignof(BucketT) > 16 ? alignof(BucketT) : 16,
                                                                m_Label, 0, __FILE__, __LINE__));
        for (size_t i = 0; i < count; ++i)
            buckets[i].hash = kEmptyWord;
        return buckets;
    }

    // Moves every live entry into `count` fresh buckets; deleted markers are dropped.
    void Rebuild(size_t count)
    {
        BucketT* old = m_Buckets;
        const size_t oldCount = bucket_count();
        m_Buckets = AllocateBuckets(count);
        m_Mask = count - 1;
        for (size_t i = 0; i < oldCount; ++i)
        {
            if (!IsLiveWord(old[i].hash))
                continue;
            const size_t index = FirstEmptyIndex(old[i].hash);
            m_Buckets[index].hash = old[i].hash;
            new (m_Buckets[index].storage) Value(std::move(old[i].value()));
            old[i].value().~Value();
        }
        if (oldCount != 0)
            FreeMemory(old, m_Label, __FILE__, __LINE__);
        m_FreeSlots = FreeSlotsFor(count, m_Size);
    }

    // Same layout as the source, so iteration order and the free-slot count carry over.
    void CopyFrom(const OpenHashTable& other)
    {
        if (other.IsShared())
            return;
        const size_t count = other.bucket_count();
        m_Buckets = AllocateBuckets(count);
        m_Mask = count - 1;
        for (size_t i = 0; i < count; ++i)
        {
            const UInt32 w = other.m_Buckets[i].hash;
            if (IsLiveWord(w))
                new (m_Buckets[i].storage) Value(other.m_Buckets[i].value());
            m_Buckets[i].hash = w;
        }
        m_Size = other.m_Size;
        m_FreeSlots = other.m_FreeSlots;
    }

    void StealFrom(OpenHashTable& other)
    {
        m_Buckets = other.m_Buckets;
        m_Mask = other.m_Mask;
        m_Size = other.m_Size;
        m_FreeSlots = other.m_FreeSlots;
        other.ResetToShared();
    }

    BucketT* m_Buckets = SharedBuckets();
    size_t m_Mask = 0;      // bucket count - 1 (0 while shared)
    size_t m_Size = 0;      // live entries
    size_t m_FreeSlots = 0; // never-used buckets left before a rebuild
    MemLabelId m_Label;
    [[no_unique_address]] Hasher m_Hasher;
    [[no_unique_address]] Equal m_Equal;
};
} // namespace hash_detail
} // namespace core
