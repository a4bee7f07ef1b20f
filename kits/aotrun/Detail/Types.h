// Types as the registry sees them: element-type codes, field flags, type references, out
// parameters, and ClassOf<T>() (the class record of a C++ type as script code sees it).
// Included through Aotrun.h.
#pragma once

#include "kits/aotrun/Detail/ObjectModel.h"

namespace aotrun
{
enum class TypeKind : uint8_t
{
    Void = 1,
    Boolean = 2,
    Char = 3,
    SByte = 4,
    Byte = 5,
    Int16 = 6,
    UInt16 = 7,
    Int32 = 8,
    UInt32 = 9,
    Int64 = 10,
    UInt64 = 11,
    Single = 12,
    Double = 13,
    String = 14,
    Pointer = 15,
    ValueType = 17,
    Class = 18,
    GenericInstance = 21,
    IntPtr = 24,
    UIntPtr = 25,
    Object = 28,
    SzArray = 29,
};

// Field attribute word (the values the serializer tests).
enum FieldFlags : uint16_t
{
    kFieldPrivate = 0x1,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldAccessMask = 0x7,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
};
inline constexpr uint16_t kParamOut = 0x2; // parameter attribute bit of an "out" parameter

// A type as fields, parameters and return values carry it.
struct TypeRef
{
    Class* klass = nullptr;
    uint8_t byRef = 0;
    uint16_t attributes = 0; // kParamOut
};

// An out parameter of a script method: the caller passes the address of its variable.
template <class T>
struct Out
{
    T* slot;
    T& operator*() const noexcept { return *slot; }
    Out& operator=(const T& value)
    {
        *slot = value;
        return *this;
    }
};

using Invoker = Object* (*)(void* self, void** args);

namespace detail
{
enum class DeclKind : uint8_t
{
    Class,
    Struct,
    Interface
};

template <class T>
concept HasStaticClass = requires
{
    T::StaticClass();
};

// Classes of C++ types that cannot carry a StaticClass() (primitives, enums, native pointers).
template <class T>
struct ExternalClass;
#define AOTRUN_DETAIL_EXTERNAL(CppType)                                                                      \
    template <>                                                                                              \
    struct ExternalClass<CppType>                                                                            \
    {                                                                                                        \
        static Class* Get();                                                                                 \
    };
AOTRUN_DETAIL_EXTERNAL(bool)
AOTRUN_DETAIL_EXTERNAL(char16_t)
AOTRUN_DETAIL_EXTERNAL(int8_t)
AOTRUN_DETAIL_EXTERNAL(uint8_t)
AOTRUN_DETAIL_EXTERNAL(int16_t)
AOTRUN_DETAIL_EXTERNAL(uint16_t)
AOTRUN_DETAIL_EXTERNAL(int32_t)
AOTRUN_DETAIL_EXTERNAL(uint32_t)
AOTRUN_DETAIL_EXTERNAL(int64_t)
AOTRUN_DETAIL_EXTERNAL(uint64_t)
AOTRUN_DETAIL_EXTERNAL(float)
AOTRUN_DETAIL_EXTERNAL(double)
AOTRUN_DETAIL_EXTERNAL(void*)
#undef AOTRUN_DETAIL_EXTERNAL
Class* VoidClass();
// The rank-1 array class of an element class. typedConstruct (from Array<T>) makes new arrays of
// that class genuine Array<T> objects, so script code's typed view is the object's real type.
Class* ArrayClassFor(Class* elementClass, void (*typedConstruct)(void*) = nullptr);
template <class A>
void ConstructArray(void* storage)
{
    ::new (storage) A();
}
// The "Name`N" definition record of a generic class (created on first request).
Class* GenericDefinitionClass(const char* image, const char* nameSpace, const char* name);
} // namespace detail

// The class record of a C++ type as script code sees it: T* of a script class is that class,
// primitives are their System classes, any other pointer is IntPtr.
template <class T>
Class* ClassOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        return detail::VoidClass();
    else if constexpr (std::is_pointer_v<U>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (detail::HasStaticClass<P>)
            return P::StaticClass();
        else
            return detail::ExternalClass<void*>::Get();
    }
    else if constexpr (detail::HasStaticClass<U>)
        return U::StaticClass();
    else
        return detail::ExternalClass<U>::Get();
}

template <class T>
Class* Array<T>::StaticClass()
{
    return detail::ArrayClassFor(ClassOf<T>(), &detail::ConstructArray<Array<T>>);
}

} // namespace aotrun
