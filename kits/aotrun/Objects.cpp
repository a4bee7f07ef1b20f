// Object allocation in the collected heap, the default behaviour of System.Object, boxing,
// strings (UTF-8 <-> UTF-16, interning) and arrays. Every allocation goes through
// AllocateObjectStorage/AllocateArray/AllocateString so the header is always complete and
// finalizers are registered at birth.
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/Internal/GcApi.h"
#include "kits/aotrun/Internal/RuntimeData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace aotrun
{
namespace
{
// A boxed value: the header, then the value at +16. Its class word is the value's class.
class BoxedValue final : public Object
{
public:
    const void* Value() const { return reinterpret_cast<const char*>(this) + kObjectHeaderSize; }
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
    String* ToString() override;
};

template <class F>
bool Objects_FloatEquals(const void* a, const void* b)
{
    F x, y;
    std::memcpy(&x, a, sizeof(F));
    std::memcpy(&y, b, sizeof(F));
    return x == y || (std::isnan(x) && std::isnan(y));
}

bool BoxedValue::Equals(Object* other)
{
    if (!other || other->GetClass() != GetClass())
        return false;
    const void* mine = Value();
    const void* theirs = static_cast<BoxedValue*>(other)->Value();
    switch (GetClass()->kind)
    {
    case TypeKind::Single:
        return Objects_FloatEquals<float>(mine, theirs);
    case TypeKind::Double:
        return Objects_FloatEquals<double>(mine, theirs);
    default:
        return std::memcmp(mine, theirs, GetClass()->elementSize) == 0;
    }
}

int32_t BoxedValue::GetHashCode()
{
    const Class* klass = GetClass();
    if (klass->kind == TypeKind::Single)
    {
        float value;
        std::memcpy(&value, Value(), sizeof(value));
        if (value == 0.0f)
            return 0; // +0 and -0 are equal, so they hash alike
    }
    if (klass->kind == TypeKind::Double)
    {
        double value;
        std::memcpy(&value, Value(), sizeof(value));
        if (value == 0.0)
            return 0;
    }
    uint32_t hash = 2166136261u;
    const unsigned char* bytes = static_cast<const unsigned char*>(Value());
    for (uint32_t i = 0; i < klass->elementSize; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return int32_t(hash);
}

String* BoxedValue::ToString()
{
    const Class* klass = GetClass();
    char text[64];
    const void* v = Value();
    auto read = [v](auto sample)
    {
        decltype(sample) value;
        std::memcpy(&value, v, sizeof(value));
        return value;
    };
    if (klass->enumBase)
    {
        int64_t value = 0;
        std::memcpy(&value, v, klass->elementSize); // little-endian: the low bytes are the value
        for (const auto& entry : klass->enumValues)
            if (entry.second == value)
                return StringNew(entry.first.c_str());
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
        return StringNew(text);
    }
    switch (klass->kind)
    {
    case TypeKind::Boolean:
        return StringNew(read(bool()) ? "True" : "False");
    case TypeKind::Char:
        return StringNewUtf16(static_cast<const char16_t*>(v), 1);
    case TypeKind::SByte:
        std::snprintf(text, sizeof(text), "%d", int(read(int8_t())));
        break;
    case TypeKind::Byte:
        std::snprintf(text, sizeof(text), "%u", unsigned(read(uint8_t())));
        break;
    case TypeKind::Int16:
        std::snprintf(text, sizeof(text), "%d", int(read(int16_t())));
        break;
    case TypeKind::UInt16:
        std::snprintf(text, sizeof(text), "%u", unsigned(read(uint16_t())));
        break;
    case TypeKind::Int32:
        std::snprintf(text, sizeof(text), "%d", read(int32_t()));
        break;
    case TypeKind::UInt32:
        std::snprintf(text, sizeof(text), "%u", read(uint32_t()));
        break;
    case TypeKind::Int64:
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(read(int64_t())));
        break;
    case TypeKind::UInt64:
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(read(uint64_t())));
        break;
    case TypeKind::Single:
        std::snprintf(text, sizeof(text), "%.9g", double(read(float())));
        break;
    case TypeKind::Double:
        std::snprintf(text, sizeof(text), "%.17g", read(double()));
        break;
    case TypeKind::IntPtr:
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(read(intptr_t())));
        break;
    default:
        return Object::ToString();
    }
    return StringNew(text);
}

Exception* s_outOfMemory = nullptr; // created at start-up: raising it must not allocate

void* Objects_Allocate(size_t size, bool pointerFree)
{
    detail::EnsureCollector();
    void* storage = pointerFree ? GC_MALLOC_ATOMIC(size) : GC_MALLOC(size);
    if (!storage)
    {
        if (s_outOfMemory)
            detail::RaiseFromRuntime(s_outOfMemory);
        throw std::bad_alloc();
    }
    if (pointerFree)
        std::memset(storage, 0, size); // atomic blocks are not cleared by the collector
    return storage;
}

std::mutex& Objects_InternMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::unordered_map<std::string, String*>& Objects_InternTable()
{
    // Values are uncollectable strings, so this malloc'd table need not be scanned.
    static auto* table = new std::unordered_map<std::string, String*>();
    return *table;
}

size_t Objects_Utf8ToUtf16(const unsigned char* in, size_t count, char16_t* out)
{
    size_t n = 0;
    for (size_t i = 0; i < count;)
    {
        uint32_t c = in[i];
        uint32_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (extra == 4 || i + extra >= count + (extra ? 0 : 1))
        {
            if (out)
                out[n] = 0xFFFD;
            ++n;
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (uint32_t k = 1; k <= extra; ++k)
        {
            if (i + k >= count || (in[i + k] & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (in[i + k] & 0x3F);
        }
        if (!ok || (extra && cp < minimum) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            if (out)
                out[n] = 0xFFFD;
            ++n;
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            if (out)
            {
                out[n] = char16_t(0xD800 + (cp >> 10));
                out[n + 1] = char16_t(0xDC00 + (cp & 0x3FF));
            }
            n += 2;
        }
        else
        {
            if (out)
                out[n] = char16_t(cp);
            ++n;
        }
    }
    return n;
}

String* Objects_StringFromUtf8(const char* utf8, size_t byteCount, bool permanent)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8);
    size_t units = Objects_Utf8ToUtf16(bytes, byteCount, nullptr);
    if (units > size_t(std::numeric_limits<int32_t>::max()) / 2)
        detail::RaiseByNameFromRuntime("System", "OutOfMemoryException", "string too long");
    String* string = detail::AllocateString(int32_t(units), permanent);
    Objects_Utf8ToUtf16(bytes, byteCount, string->MutableChars());
    return string;
}
} // namespace

namespace detail
{
void* AllocateObjectStorage(Class* klass)
{
    void* storage = Objects_Allocate(klass->instanceSize, klass->Has(kClassPointerFree));
    if (klass->Has(kClassHasFinalizer))
        RegisterFinalizer(static_cast<Object*>(storage));
    return storage;
}

void SetClassWordIfMissing(Object* object, Class* klass) noexcept
{
    if (!object->GetClass())
        ObjectAccess::SyncWord(object) = reinterpret_cast<uintptr_t>(klass);
}

String* AllocateString(int32_t length, bool permanent)
{
    size_t size =
        std::max(sizeof(String), size_t(kStringCharsOffset) + sizeof(char16_t) * (size_t(length) + 1));
    void* storage;
    if (permanent)
    {
        EnsureCollector();
        storage = GC_MALLOC_ATOMIC_UNCOLLECTABLE(size);
        if (!storage)
            throw std::bad_alloc();
        std::memset(storage, 0, size);
    }
    else
        storage = Objects_Allocate(size, true);
    t_constructingClass = String::StaticClass();
    String* string = ObjectAccess::ConstructString(storage);
    ObjectAccess::StringLength(string) = length;
    return string;
}

ArrayBase* AllocateArray(Class* arrayClass, int64_t length)
{
    if (length < 0 || length > int64_t(std::numeric_limits<int32_t>::max()))
        detail::RaiseByNameFromRuntime("System", "OverflowException",
                                       "Arithmetic operation resulted in an overflow.");
    size_t size = kArrayDataOffset + size_t(length) * arrayClass->elementClass->elementSize;
    void* storage = Objects_Allocate(size, arrayClass->Has(kClassPointerFree));
    t_constructingClass = arrayClass;
    ArrayBase* array;
    if (auto construct = arrayClass->construct.load(std::memory_order_acquire))
    {
        construct(storage);
        array = static_cast<ArrayBase*>(storage);
    }
    else
        array = ::new (storage) ArrayBase();
    ObjectAccess::ArrayLength(array) = uint32_t(length);
    return array;
}

Object* BoxValue(Class* klass, const void* value)
{
    void* storage = AllocateObjectStorage(klass);
    t_constructingClass = klass;
    BoxedValue* box = ::new (storage) BoxedValue();
    std::memcpy(reinterpret_cast<char*>(box) + kObjectHeaderSize, value, klass->elementSize);
    return box;
}

void InitOutOfMemory()
{
    if (!s_outOfMemory)
        s_outOfMemory = NewPermanent<OutOfMemoryException>(StringIntern("Out of memory."));
}

[[noreturn]] void RaiseIndexOutOfRange(int64_t, uint32_t)
{
    detail::RaiseByNameFromRuntime("System", "IndexOutOfRangeException",
                                   "Index was outside the bounds of the array.");
}

[[noreturn]] void RaiseNullReference()
{
    detail::RaiseByNameFromRuntime("System", "NullReferenceException",
                                   "Object reference not set to an instance of an object.");
}

[[noreturn]] void RaiseInvalidCast()
{
    detail::RaiseByNameFromRuntime("System", "InvalidCastException", "Specified cast is not valid.");
}
} // namespace detail

void* AllocatePermanentObjectStorage(Class* klass)
{
    detail::EnsureCollector();
    void* storage = GC_MALLOC_UNCOLLECTABLE(klass->instanceSize);
    if (!storage)
        throw std::bad_alloc();
    return storage;
}

// --- System.Object ----------------------------------------------------------------------------------
String* Object::ToString()
{
    char* name = TypeGetName(&GetClass()->byValType);
    String* text = StringNew(name);
    Free(name);
    return text;
}

bool Object::Equals(Object* other)
{
    return other == this;
}
int32_t Object::GetHashCode()
{
    return ObjectGetIdentityHash(this);
}
TypeObject* Object::GetType() const
{
    return ClassGetTypeObject(GetClass());
}

Object* Object::MemberwiseClone() const
{
    Class* klass = GetClass();
    size_t size = GC_size(const_cast<Object*>(this));
    void* storage = Objects_Allocate(size, klass->Has(kClassPointerFree));
    std::memcpy(storage, this, size);
    Object* copy = static_cast<Object*>(storage);
    ObjectAccess::SyncWord(copy) = reinterpret_cast<uintptr_t>(klass); // the monitor is not copied
    if (klass->Has(kClassHasFinalizer))
        detail::RegisterFinalizer(copy);
    return copy;
}

int32_t ObjectGetIdentityHash(const Object* object)
{
    // The heap never moves, so the address is a stable identity.
    uint64_t bits = reinterpret_cast<uintptr_t>(object) >> 4;
    bits *= 0x9E3779B97F4A7C15ull;
    return int32_t(bits >> 33);
}

bool IsInstanceOf(const Object* object, const Class* klass) noexcept
{
    return object && ClassIsSubclassOf(object->GetClass(), klass);
}

Class* ObjectGetClass(const Object* object)
{
    return object ? object->GetClass() : nullptr;
}
void* ObjectUnbox(Object* boxed)
{
    return reinterpret_cast<char*>(boxed) + kObjectHeaderSize;
}
Object* Box(Class* valueClass, const void* value)
{
    return detail::BoxValue(valueClass, value);
}

Object* ObjectNew(Class* klass)
{
    if (!klass || klass->Has(kClassAbstract) || klass->Has(kClassArray) || klass == String::StaticClass())
        return nullptr;
    try
    {
        if (klass->Has(kClassValueType))
        {
            char zero[256] = {};
            if (klass->elementSize > sizeof(zero))
            {
                void* storage = detail::AllocateObjectStorage(klass);
                detail::t_constructingClass = klass;
                return ::new (storage) BoxedValue();
            }
            return detail::BoxValue(klass, zero);
        }
        auto construct = klass->construct.load(std::memory_order_acquire);
        if (!construct)
            return nullptr;
        void* storage = detail::AllocateObjectStorage(klass);
        detail::t_constructingClass = klass;
        construct(storage);
        Object* object = static_cast<Object*>(storage);
        detail::SetClassWordIfMissing(object, klass);
        return object;
    }
    catch (...)
    {
        return nullptr;
    }
}

void ObjectInvokeDefaultConstructor(Object* object, Exception** outException)
{
    *outException = nullptr;
    if (!object)
        return;
    Method* ctor = FindMethod(object->GetClass(), ".ctor", 0, kSearchThisClassOnly | kSearchInstanceOnly);
    if (ctor)
        Invoke(ctor, object, nullptr, outException);
}

Object* ObjectNewWithCtor(Class* klass, Exception** outException)
{
    *outException = nullptr;
    Object* object = ObjectNew(klass);
    if (object)
        ObjectInvokeDefaultConstructor(object, outException);
    return object;
}

// --- strings -----------------------------------------------------------------------------------------------
bool String::Equals(Object* other)
{
    if (other == this)
        return true;
    if (!other || other->GetClass() != StaticClass())
        return false;
    const String* that = static_cast<const String*>(other);
    return that->m_Length == m_Length &&
           std::memcmp(m_Chars, that->m_Chars, sizeof(char16_t) * size_t(m_Length)) == 0;
}

int32_t String::GetHashCode()
{
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < m_Length; ++i)
        hash = (hash ^ m_Chars[i]) * 16777619u;
    return int32_t(hash);
}

String* StringNew(const char* utf8)
{
    return utf8 ? Objects_StringFromUtf8(utf8, std::strlen(utf8), false) : nullptr;
}

String* StringNewLen(const char* utf8, size_t byteCount)
{
    return utf8 ? Objects_StringFromUtf8(utf8, byteCount, false) : nullptr;
}

String* StringNewUtf16(const char16_t* units, int32_t length)
{
    if (!units || length < 0)
        return nullptr;
    String* string = detail::AllocateString(length, false);
    std::memcpy(string->MutableChars(), units, sizeof(char16_t) * size_t(length));
    return string;
}

String* StringIntern(const char* utf8)
{
    if (!utf8)
        return nullptr;
    std::lock_guard<std::mutex> lock(Objects_InternMutex());
    auto& table = Objects_InternTable();
    auto it = table.find(utf8);
    if (it != table.end())
        return it->second;
    String* string = Objects_StringFromUtf8(utf8, std::strlen(utf8), true);
    table.emplace(utf8, string);
    return string;
}

int32_t StringGetLength(const String* string)
{
    return string ? string->Length() : 0;
}
const char16_t* StringGetChars(const String* string)
{
    return string ? string->Chars() : nullptr;
}

std::string StringToUtf8(const String* string)
{
    std::string out;
    if (!string)
        return out;
    const char16_t* units = string->Chars();
    int32_t length = string->Length();
    out.reserve(size_t(length));
    for (int32_t i = 0; i < length; ++i)
    {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD; // a lone surrogate has no UTF-8 form
        if (cp < 0x80)
            out.push_back(char(cp));
        else if (cp < 0x800)
        {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// --- arrays ------------------------------------------------------------------------------------------------
ArrayBase* ArrayNew(Class* elementClass, uint32_t, int64_t length)
{
    if (!elementClass || length < 0 || length > int64_t(std::numeric_limits<int32_t>::max()))
        return nullptr;
    try
    {
        return detail::AllocateArray(detail::ArrayClassFor(elementClass), length);
    }
    catch (...)
    {
        return nullptr;
    }
}

uint32_t ArrayGetLength(const ArrayBase* array)
{
    return array ? array->Length() : 0;
}

void ArraySetRef(ArrayBase* array, uint32_t index, Object* value)
{
    static_cast<Object**>(array->RawData())[index] = value;
}

void* ArrayElementAddress(ArrayBase* array, uint32_t elementSize, uint32_t index)
{
    return static_cast<char*>(array->RawData()) + size_t(elementSize) * index;
}
} // namespace aotrun
