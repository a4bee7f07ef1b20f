// List<T> ("List`1" in the class library) and the key helpers the collections share. The layout
// is a contract with the engine, which writes elements, size and version directly: items at +16,
// size at +24, version at +28. Storage is a script array, so the collector sees every element.
#pragma once

#include "kits/aotrun/Aotrun.h"

namespace aotrun
{
namespace detail
{
Class* ListDefinition();
Class* DictionaryDefinition();
[[noreturn]] void RaiseArgumentOutOfRange(const char* paramName);
[[noreturn]] void RaiseKeyNotFound();
[[noreturn]] void RaiseDuplicateKey();
[[noreturn]] void RaiseNullKey();

template <class K>
int32_t KeyHash(const K& key)
{
    if constexpr (std::is_pointer_v<K>)
        return ToObject(key)->GetHashCode();
    else if constexpr (std::is_floating_point_v<K>)
        return key == K(0) ? 0 : BoxOf(key)->GetHashCode();
    else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
        return int32_t(uint64_t(key) ^ (uint64_t(key) >> 32));
    else
        return BoxOf(key)->GetHashCode();
}

template <class K>
bool KeyEquals(const K& a, const K& b)
{
    if constexpr (std::is_pointer_v<K>)
        return a == b || (a && ToObject(a)->Equals(ToObject(b)));
    else if constexpr (std::is_arithmetic_v<K> || std::is_enum_v<K>)
        return a == b;
    else
        return BoxOf(a)->Equals(BoxOf(b));
}
} // namespace detail

template <class T>
class List : public Object
{
public:
    using Super = Object;
    static Class* StaticClass() { return s_aotrunSlot.Get(&RegisterSelf); }
    static void Describe(ClassBuilder<List>& builder)
    {
        builder.Field("items", &List::m_Items, kFieldPrivate);
        builder.Field("size", &List::m_Size, kFieldPrivate);
        builder.Field("version", &List::m_Version, kFieldPrivate);
        builder.template Method<&List::Add>("Add");
        builder.template Method<&List::get_Count>("get_Count");
        builder.template Method<&List::get_Item>("get_Item");
        builder.template Method<&List::set_Item>("set_Item");
        builder.template Method<&List::Clear>("Clear");
    }

    List() : m_Items(Array<T>::New(0)) {}
    explicit List(int32_t capacity)
    {
        if (capacity < 0)
            detail::RaiseArgumentOutOfRange("capacity");
        m_Items = Array<T>::New(capacity);
    }

    Array<T>* m_Items = nullptr;
    int32_t m_Size = 0;
    int32_t m_Version = 0;

    int32_t get_Count() const { return m_Size; }
    int32_t get_Capacity() const { return int32_t(m_Items->Length()); }
    T get_Item(int32_t index)
    {
        if (uint32_t(index) >= uint32_t(m_Size))
            detail::RaiseArgumentOutOfRange("index");
        return m_Items->Data()[index];
    }
    void set_Item(int32_t index, T value)
    {
        if (uint32_t(index) >= uint32_t(m_Size))
            detail::RaiseArgumentOutOfRange("index");
        m_Items->Data()[index] = value;
        ++m_Version;
    }
    void Add(T value)
    {
        if (m_Size == int32_t(m_Items->Length()))
            Grow(m_Size + 1);
        m_Items->Data()[m_Size++] = value;
        ++m_Version;
    }
    void Insert(int32_t index, T value)
    {
        if (uint32_t(index) > uint32_t(m_Size))
            detail::RaiseArgumentOutOfRange("index");
        if (m_Size == int32_t(m_Items->Length()))
            Grow(m_Size + 1);
        T* data = m_Items->Data();
        for (int32_t i = m_Size; i > index; --i)
            data[i] = data[i - 1];
        data[index] = value;
        ++m_Size;
        ++m_Version;
    }
    void RemoveAt(int32_t index)
    {
        if (uint32_t(index) >= uint32_t(m_Size))
            detail::RaiseArgumentOutOfRange("index");
        T* data = m_Items->Data();
        for (int32_t i = index; i + 1 < m_Size; ++i)
            data[i] = data[i + 1];
        data[--m_Size] = T(); // drop the reference so the collector can reclaim it
        ++m_Version;
    }
    int32_t IndexOf(const T& value) const
    {
        const T* data = m_Items->Data();
        for (int32_t i = 0; i < m_Size; ++i)
            if (detail::KeyEquals(data[i], value))
                return i;
        return -1;
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }
    bool Remove(const T& value)
    {
        int32_t index = IndexOf(value);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void Clear()
    {
        T* data = m_Items->Data();
        for (int32_t i = 0; i < m_Size; ++i)
            data[i] = T();
        m_Size = 0;
        ++m_Version;
    }
    Array<T>* ToArray() const
    {
        Array<T>* copy = Array<T>::New(m_Size);
        for (int32_t i = 0; i < m_Size; ++i)
            copy->Data()[i] = m_Items->Data()[i];
        return copy;
    }
    T* begin() { return m_Items->Data(); }
    T* end() { return m_Items->Data() + m_Size; }

private:
    void Grow(int32_t minimum)
    {
        int64_t capacity = m_Items->Length() == 0 ? 4 : int64_t(m_Items->Length()) * 2;
        if (capacity < minimum)
            capacity = minimum;
        Array<T>* bigger = Array<T>::New(capacity);
        for (int32_t i = 0; i < m_Size; ++i)
            bigger->Data()[i] = m_Items->Data()[i];
        m_Items = bigger;
    }
    static void RegisterSelf(Class* klass)
    {
        detail::DefineGenericInstance<List, T>(klass, detail::ListDefinition());
    }
    static inline detail::ClassSlot s_aotrunSlot;
};
} // namespace aotrun
