// The vocabulary every transfer pass shares: the option-word bits a transfer is created with, the
// per-field meta flags a class hands to each visit, the type name a field is described by in type
// trees, and byte swapping for data written on a machine of the other byte order. A class's
// Transfer template calls transfer.Transfer(field, "name"[, metaFlags]), SetVersion, AddMetaFlag and
// Align; every pass in this folder accepts exactly that shape.
#pragma once
#include <type_traits>

#include "Runtime/Core/Platform/PlatformTypes.h"

// Option-word bits (fixed for one transfer).
enum TransferOptions : UInt32
{
    kReadWriteFromSerializedFile = 0x1,
    kSkipNonSerializableForJSON = 0x2,
    kIgnoreDebugPropertiesForIndex = 0x20,
    kDontCallSerializationCallbacks = 0x80,
    kSerializedFileTransfer = 0x100,
    kSwapEndianess = 0x200,
    kBuildTypeTreeForComparison = 0x2000,
    kPerformUnloadDependencyTracking = 0x4000, // object copy through the serialized form
    kLoadingModeFindOrLoad = 0x800000,
    kBuiltinResourcesFile = 0x1000000,
    kCollectorRemapPass = 0x2000000,
    kObjectCopyReadPass = 0x10000000,
};

// Field meta flags (stored per type-tree node).
enum TransferMetaFlags : UInt32
{
    kNoTransferFlags = 0,
    kStrongPPtrMask = 0x40,
    kBoolByteFlag = 0x100,
    kDebugPropertyMask = 0x1000,
    kAlignBytesFlag = 0x4000,
    kAnyChildUsesAlignBytesFlag = 0x8000,
    kIgnoreInJSONMask = 0x80000,
    kTransferAsHex64Flag = 0x1000000,
    kCharPropertyMask = 0x2000000,
    kFixedBufferFlag = 0x8000000,
};

// Type names of plain values as type trees store them (all of them are common strings).
template <class T>
struct SerializePlainTypeName
{
    static constexpr const char* kName = nullptr;
};
template <>
struct SerializePlainTypeName<bool>
{
    static constexpr const char* kName = "bool";
};
template <>
struct SerializePlainTypeName<char>
{
    static constexpr const char* kName = "char";
};
template <>
struct SerializePlainTypeName<SInt8>
{
    static constexpr const char* kName = "SInt8";
};
template <>
struct SerializePlainTypeName<UInt8>
{
    static constexpr const char* kName = "UInt8";
};
template <>
struct SerializePlainTypeName<SInt16>
{
    static constexpr const char* kName = "SInt16";
};
template <>
struct SerializePlainTypeName<UInt16>
{
    static constexpr const char* kName = "UInt16";
};
template <>
struct SerializePlainTypeName<SInt32>
{
    static constexpr const char* kName = "int";
};
template <>
struct SerializePlainTypeName<UInt32>
{
    static constexpr const char* kName = "unsigned int";
};
template <>
struct SerializePlainTypeName<float>
{
    static constexpr const char* kName = "float";
};
template <>
struct SerializePlainTypeName<SInt64>
{
    static constexpr const char* kName = "SInt64";
};
template <>
struct SerializePlainTypeName<UInt64>
{
    static constexpr const char* kName = "UInt64";
};
template <>
struct SerializePlainTypeName<double>
{
    static constexpr const char* kName = "double";
};

template <class T>
inline constexpr bool kIsSerializePlainType = SerializePlainTypeName<T>::kName != nullptr;

// Type names of structured values. A class names itself with a static GetTypeString(); the core
// value types, which do not know about serialization, are named here.
struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct ColorRGBAf;
struct ColorRGBA32;
struct Rectf;
class AABB;
class Matrix4x4f;
class Gradient;
class Polygon2D;
template <class T>
struct KeyframeTpl;
template <class T>
class AnimationCurveTpl;

// The type name of an array field: "vector", unless the container names itself (a map is stored
// as an array of pairs and named "map").
template <class T>
constexpr const char* SerializedArrayTypeName()
{
    if constexpr (requires { T::kSerializedArrayTypeName; })
        return T::kSerializedArrayTypeName;
    else
        return "vector";
}

template <class T>
struct SerializeTypeName
{
    static const char* Get()
    {
        // An array nested in an array (a list of paths) is named as an array.
        if constexpr (requires(T & data) {
                          data.resize_uninitialized(size_t(0));
                          data.data();
                      })
            return SerializedArrayTypeName<T>();
        else
            return T::GetTypeString();
    }
};
template <>
struct SerializeTypeName<Vector2f>
{
    static const char* Get() { return "Vector2f"; }
};
template <>
struct SerializeTypeName<Vector3f>
{
    static const char* Get() { return "Vector3f"; }
};
template <>
struct SerializeTypeName<Vector4f>
{
    static const char* Get() { return "Vector4f"; }
};
template <>
struct SerializeTypeName<Quaternionf>
{
    static const char* Get() { return "Quaternionf"; }
};
template <>
struct SerializeTypeName<ColorRGBAf>
{
    static const char* Get() { return "ColorRGBA"; }
};
template <>
struct SerializeTypeName<ColorRGBA32>
{
    static const char* Get() { return "ColorRGBA"; }
};
template <>
struct SerializeTypeName<Rectf>
{
    static const char* Get() { return "Rectf"; }
};
template <>
struct SerializeTypeName<Polygon2D>
{
    static const char* Get() { return "Polygon2D"; }
};
template <>
struct SerializeTypeName<AABB>
{
    static const char* Get() { return "AABB"; }
};
template <>
struct SerializeTypeName<Matrix4x4f>
{
    static const char* Get() { return "Matrix4x4f"; }
};
template <>
struct SerializeTypeName<Gradient>
{
    static const char* Get() { return "Gradient"; }
};
template <class T>
struct SerializeTypeName<KeyframeTpl<T>>
{
    static const char* Get() { return "Keyframe"; }
};
template <class T>
struct SerializeTypeName<AnimationCurveTpl<T>>
{
    static const char* Get() { return "AnimationCurve"; }
};

template <class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 2)
    {
        UInt16 v;
        __builtin_memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        __builtin_memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        UInt32 v;
        __builtin_memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        __builtin_memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        UInt64 v;
        __builtin_memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        __builtin_memcpy(&value, &v, 8);
    }
}

// Detects the engine's persistent reference template without including the object model.
template <class T>
class PPtr;
template <class T>
struct IsPPtrType : std::false_type
{
};
template <class T>
struct IsPPtrType<PPtr<T>> : std::true_type
{
    typedef T Target;
};

// "PPtr<ClassName>", the type name of a reference field in a type tree.
template <class T>
inline const char* PPtrTypeNameOf(char* buffer, size_t capacity)
{
    __builtin_snprintf(buffer, capacity, "PPtr<%s>", IsPPtrType<T>::Target::GetTypeStatic()->className);
    return buffer;
}
