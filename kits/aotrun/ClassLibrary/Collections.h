// The collections of the class library: List<T>, Dictionary<K,V>, the non-generic interfaces,
// Hashtable, ArrayList and Stack. Everything a collection holds lives in script arrays, visible to the
// collector.
#pragma once

#include "kits/aotrun/ClassLibrary/Dictionary.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace aotrun
{
// The non-generic collection interfaces, for lookups by name and type tests. Our collection
// classes do not take them as C++ bases: that would move List<T>'s fields off their fixed offsets.
class IList
{
    AOTRUN_CLASS(IList, void)
    virtual int32_t get_Count() = 0;
    virtual Object* get_Item(int32_t index) = 0;

protected:
    ~IList() = default;
};

class IDictionary
{
    AOTRUN_CLASS(IDictionary, void)
    virtual Object* get_Item(Object* key) = 0;

protected:
    ~IDictionary() = default;
};

// Non-generic collections: thin script classes over the generic ones. Hashtable returns null for
// a missing key, as its script contract says.
class Hashtable : public Object
{
    AOTRUN_CLASS(Hashtable, Object)
    Hashtable() : m_Table(New<Dictionary<Object*, Object*>>()) {}
    Object* get_Item(Object* key);
    void set_Item(Object* key, Object* value) { m_Table->set_Item(key, value); }
    void Add(Object* key, Object* value) { m_Table->Add(key, value); }
    bool ContainsKey(Object* key) { return m_Table->ContainsKey(key); }
    void Remove(Object* key) { m_Table->Remove(key); }
    int32_t get_Count() const { return m_Table->get_Count(); }
    Dictionary<Object*, Object*>* m_Table;
};

class ArrayList : public Object
{
    AOTRUN_CLASS(ArrayList, Object)
    ArrayList() : m_List(New<List<Object*>>()) {}
    int32_t Add(Object* value)
    {
        m_List->Add(value);
        return m_List->get_Count() - 1;
    }
    Object* get_Item(int32_t index) { return m_List->get_Item(index); }
    void set_Item(int32_t index, Object* value) { m_List->set_Item(index, value); }
    int32_t get_Count() const { return m_List->get_Count(); }
    void RemoveAt(int32_t index) { m_List->RemoveAt(index); }
    void Clear() { m_List->Clear(); }
    List<Object*>* m_List;
};

// Last in, first out. Popping or peeking an empty stack raises InvalidOperationException.
class Stack : public Object
{
    AOTRUN_CLASS(Stack, Object)
    static constexpr int32_t kDefaultCapacity = 10;
    Stack() : m_Array(Array<Object*>::New(kDefaultCapacity)) {}
    explicit Stack(int32_t initialCapacity);
    void Push(Object* value);
    Object* Pop();
    Object* Peek();
    int32_t get_Count() const { return m_Size; }
    void Clear();
    Array<Object*>* m_Array;
    int32_t m_Size = 0;
    int32_t m_Version = 0;
};
} // namespace aotrun