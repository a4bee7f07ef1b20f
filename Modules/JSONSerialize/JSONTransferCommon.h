// What the JSON reading and writing transfers share: the document and value types (declared
// only; the library's headers stay inside this module's sources), the type name a value is read
// under, which containers are written as JSON arrays, and the bodies whose JSON form differs from
// the value's own transfer body.
#pragma once
#include <rapidjson/fwd.h>
#include <type_traits>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/TransferBase.h"

// The engine's allocator for the JSON library: every block under the label "TempAlloc".
class JSONTempAllocator;
typedef rapidjson::MemoryPoolAllocator<JSONTempAllocator> JSONPoolAllocator;
typedef rapidjson::GenericValue<rapidjson::UTF8<char>, JSONPoolAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<char>, JSONPoolAllocator, JSONTempAllocator> JSONDocument;

// Containers written as JSON arrays: anything sized and indexable except the engine string.
template <class T>
concept JSONArrayContainer = !std::is_same_v<T, core::string> && requires(T& container) {
    typename T::value_type;
    container.resize(size_t(0));
    container.size();
    container[0];
};

// The type name a value is read under; the first half of the field-rename key of its members.
template <class T>
const char* JSONTypeNameOf()
{
    if constexpr (kIsSerializePlainType<T> || std::is_same_v<T, bool>)
        return SerializePlainTypeName<T>::kName;
    else if constexpr (std::is_same_v<T, core::string>)
        return "string";
    else if constexpr (JSONArrayContainer<T>)
        return "vector";
    else
        return SerializeTypeName<T>::Get();
}

// The byte colour's JSON form is four named bytes; its stream body packs them into one value.
template <class TransferFunction>
void JSONValueBody(TransferFunction& transfer, ColorRGBA32& color)
{
    transfer.Transfer(color.r, "r");
    transfer.Transfer(color.g, "g");
    transfer.Transfer(color.b, "b");
    transfer.Transfer(color.a, "a");
}
