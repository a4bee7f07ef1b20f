// A map field as serialized files store it: a "map", an array of "pair"s with "first" and "second".
// In memory it is the array of entries itself; owners sort or index it after reading as they need.
// Strings in an entry are followed by an alignment to 4, as everywhere else.
#pragma once
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"

template <class Key, class Value>
struct SerializedMapEntry
{
    Key first;
    Value second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        if constexpr (std::is_same_v<Key, core::string>)
            transfer.Align();
        transfer.Transfer(second, "second");
        if constexpr (std::is_same_v<Value, core::string>)
            transfer.Align();
    }
};

template <class Key, class Value>
class SerializedMap : public dynamic_array<SerializedMapEntry<Key, Value>>
{
public:
    static constexpr const char* kSerializedArrayTypeName = "map";
    explicit SerializedMap(MemLabelId label) : dynamic_array<SerializedMapEntry<Key, Value>>(label) {}
};
