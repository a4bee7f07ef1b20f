// The script object model: the object header every script object starts with, strings, arrays,
// the exception base and the C++ exception that carries a script exception through C++ frames.
// Included through Aotrun.h only. The invariant everything else leans on: a script object's first
// 16 bytes are the header (C++ vtable pointer, then the class/monitor word), its fields start at
// +16, arrays keep their length at +24 and elements at +32, strings their length at +16 and UTF-16
// units at +20.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <source_location>
#include <type_traits>
#include <utility>

namespace aotrun
{
class Class;
class Field;
class Method;
class Image;
class Domain;
class Object;
class String;
class ArrayBase;
class Exception;
class TypeObject;
template <class T>
class ClassBuilder;

inline constexpr uint32_t kObjectHeaderSize = 16;
inline constexpr uint32_t kArrayBoundsOffset = 16;
inline constexpr uint32_t kArrayLengthOffset = 24;
inline constexpr uint32_t kArrayDataOffset = 32;
inline constexpr uint32_t kStringLengthOffset = 16;
inline constexpr uint32_t kStringCharsOffset = 20;

namespace detail
{
// The class of the object whose constructor is running on this thread. New<T> sets it just
// before the placement new; Object's constructor (the first to run) takes it. Class records are
// never collected, so a plain thread_local is safe here.
inline thread_local Class* t_constructingClass = nullptr;

void* AllocateObjectStorage(Class* klass); // zeroed; raises OutOfMemoryException
// The runtime's checks in inline code raise through these, so the trace starts at the script
// frame that failed the check rather than at a line of this header.
[[noreturn]] void RaiseIndexOutOfRange(int64_t index, uint32_t length);
[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseInvalidCast();
void SetClassWordIfMissing(Object* object, Class* klass) noexcept;
} // namespace detail

// The root of every script reference type. Script virtual methods are C++ virtual functions; the
// C++ destructor never runs (objects die by collection), so script objects own nothing that needs
// one: native resources are released by a finalizer.
class Object
{
public:
    Object() noexcept : m_SyncWord(reinterpret_cast<uintptr_t>(detail::t_constructingClass))
    {
        detail::t_constructingClass = nullptr;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The class word holds the class record, or (low bit set) the inflated monitor block whose
    // first member is the class record.
    Class* GetClass() const noexcept
    {
        uintptr_t word = __atomic_load_n(&m_SyncWord, __ATOMIC_ACQUIRE);
        if (word & 1u)
            return *reinterpret_cast<Class* const*>(word & ~uintptr_t(1));
        return reinterpret_cast<Class*>(word);
    }
    TypeObject* GetType() const;
    Object* MemberwiseClone() const;

    virtual String* ToString();
    virtual bool Equals(Object* other);
    virtual int32_t GetHashCode();
    // Runs on the finalizer thread when the class registered a finalizer (builder.Finalizer()).
    virtual void Finalize() {}

    using Super = void;
    static Class* StaticClass();
    static void Describe(ClassBuilder<Object>& builder);

protected:
    ~Object() = default;

private:
    friend struct ObjectAccess;
    uintptr_t m_SyncWord;
};
static_assert(sizeof(Object) == kObjectHeaderSize, "the object header is 16 bytes");

// UTF-16 text: int32 length in units at +16, the units at +20, NUL-terminated. Immutable.
class String : public Object
{
public:
    int32_t Length() const noexcept { return m_Length; }
    const char16_t* Chars() const noexcept { return m_Chars; }
    char16_t* MutableChars() noexcept { return m_Chars; } // only while building a new string

    String* ToString() override { return this; }
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;

    static Class* StaticClass();
    static void Describe(ClassBuilder<String>& builder);
    using Super = Object;

private:
    friend struct ObjectAccess;
    String() noexcept = default;
    int32_t m_Length = 0;
    char16_t m_Chars[2];
};

// One-dimensional array: bounds (null for 1-D) at +16, length at +24, elements at +32.
class ArrayBase : public Object
{
public:
    uint32_t Length() const noexcept { return m_Length; }
    void* RawData() noexcept { return reinterpret_cast<char*>(this) + kArrayDataOffset; }
    const void* RawData() const noexcept { return reinterpret_cast<const char*>(this) + kArrayDataOffset; }

    static Class* StaticClass();
    static void Describe(ClassBuilder<ArrayBase>& builder);
    using Super = Object;

private:
    friend struct ObjectAccess;
    void* m_Bounds = nullptr;
    uint32_t m_Length = 0;
    uint32_t m_Padding = 0;
};
static_assert(sizeof(ArrayBase) == kArrayDataOffset, "array elements start at +32");

// Typed view of an array of T (T is a primitive, a value type, or a pointer to a script class).
// Indexing is bounds-checked and raises IndexOutOfRangeException, as script code expects.
template <class T>
class Array : public ArrayBase
{
public:
    static Array* New(int64_t length);
    static Class* StaticClass();

    T* Data() noexcept { return static_cast<T*>(RawData()); }
    const T* Data() const noexcept { return static_cast<const T*>(RawData()); }
    T& operator[](int64_t index)
    {
        if (index < 0 || index >= int64_t(Length()))
            detail::RaiseIndexOutOfRange(index, Length());
        return Data()[index];
    }
    T* begin() noexcept { return Data(); }
    T* end() noexcept { return Data() + Length(); }
};

// Base of every script exception. The trace is captured where the exception is raised.
class Exception : public Object
{
public:
    Exception() = default;
    explicit Exception(String* message, Exception* inner = nullptr)
        : m_Message(message), m_InnerException(inner)
    {
    }
    virtual String* get_Message() { return m_Message; }

    String* m_Message = nullptr;
    Exception* m_InnerException = nullptr;
    String* m_StackTrace = nullptr;
    int32_t m_HResult = int32_t(0x80131500u);

    static Class* StaticClass();
    static void Describe(ClassBuilder<Exception>& builder);
    using Super = Object;
};

// The C++ exception that carries a script exception through script frames. The script object is
// also held by an uncollectable root cell, because the C++ runtime keeps thrown objects in
// malloc'd memory that the collector does not scan.
class ScriptException
{
public:
    explicit ScriptException(Exception* exception);
    ScriptException(const ScriptException& other);
    ScriptException& operator=(const ScriptException&) = delete;
    ~ScriptException();

    Exception* Get() const noexcept { return *m_Root; }
    template <class E>
    E* As() const; // the exception when it is an E (or derived), else null

private:
    Exception** m_Root;
};

// Raises a script exception: never returns. Captures the trace (raise site plus the script
// frames on this thread) when the exception has none yet.
[[noreturn]] void Raise(Exception* exception, std::source_location where = std::source_location::current());

// Creates a script object of T: allocation in collected memory, then T's C++ constructor.
template <class T, class... Args>
T* New(Args&&... args)
{
    Class* klass = T::StaticClass();
    void* storage = detail::AllocateObjectStorage(klass);
    detail::t_constructingClass = klass;
    T* object = ::new (storage) T(std::forward<Args>(args)...);
    // A base-constructor argument that itself creates an object consumes the pending class
    // before Object() runs; the word is completed here in that case.
    detail::SetClassWordIfMissing(object, klass);
    return object;
}

// Same, in memory that is never collected (attributes, type objects, interned literals).
void* AllocatePermanentObjectStorage(Class* klass);
template <class T, class... Args>
T* NewPermanent(Args&&... args)
{
    Class* klass = T::StaticClass();
    void* storage = AllocatePermanentObjectStorage(klass);
    detail::t_constructingClass = klass;
    T* object = ::new (storage) T(std::forward<Args>(args)...);
    detail::SetClassWordIfMissing(object, klass);
    return object;
}

bool IsInstanceOf(const Object* object, const Class* klass) noexcept;

template <class E>
E* ScriptException::As() const
{
    Exception* e = Get();
    return IsInstanceOf(e, E::StaticClass()) ? static_cast<E*>(e) : nullptr;
}

// Casts with the script semantics: null stays null, a wrong class raises InvalidCastException.
template <class T>
T* Cast(Object* object);
template <class T>
T* TryCast(Object* object) noexcept
{
    return IsInstanceOf(object, T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}
} // namespace aotrun
