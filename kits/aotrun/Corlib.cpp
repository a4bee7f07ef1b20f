// Registration of the class library ("mscorlib.dll") and the engine's core-module exception:
// System.Object and friends, the primitives, the exception classes, the interfaces, delegates,
// collections and DateTime, plus the non-template parts of their implementations.
#include "kits/aotrun/ClassLibrary/Collections.h"
#include "kits/aotrun/ClassLibrary/DateTime.h"
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "kits/aotrun/ClassLibrary/Enumerator.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/ClassLibrary/Guid.h"
#include "kits/aotrun/Internal/GcApi.h"
#include "kits/aotrun/Internal/RuntimeData.h"

#include <algorithm>
#include <ctime>

namespace aotrun
{
namespace
{
constexpr const char* kCorlib = "mscorlib.dll";

void Corlib_DefinePrimitive(Class* klass, const char* name, TypeKind kind, uint32_t size)
{
    detail::ClassDef def;
    def.image = kCorlib;
    def.nameSpace = "System";
    def.name = name;
    def.kind = detail::DeclKind::Struct;
    def.cppSize = size;
    detail::InitClass(klass, def);
    klass->kind = kind;
    klass->flags |= kClassPrimitive | kClassPointerFree;
    if (size)
        detail::AddField(klass, {"value", TypeRef{klass, 0, 0}, kObjectHeaderSize, kFieldPrivate, nullptr});
}
} // namespace

#define AOTRUN_DETAIL_PRIMITIVE(CppType, Name, Kind)                                                         \
    Class* detail::ExternalClass<CppType>::Get()                                                             \
    {                                                                                                        \
        static detail::ClassSlot slot;                                                                       \
        return slot.Get([](Class* klass) { Corlib_DefinePrimitive(klass, Name, Kind, sizeof(CppType)); });   \
    }
AOTRUN_DETAIL_PRIMITIVE(bool, "Boolean", TypeKind::Boolean)
AOTRUN_DETAIL_PRIMITIVE(char16_t, "Char", TypeKind::Char)
AOTRUN_DETAIL_PRIMITIVE(int8_t, "SByte", TypeKind::SByte)
AOTRUN_DETAIL_PRIMITIVE(uint8_t, "Byte", TypeKind::Byte)
AOTRUN_DETAIL_PRIMITIVE(int16_t, "Int16", TypeKind::Int16)
AOTRUN_DETAIL_PRIMITIVE(uint16_t, "UInt16", TypeKind::UInt16)
AOTRUN_DETAIL_PRIMITIVE(int32_t, "Int32", TypeKind::Int32)
AOTRUN_DETAIL_PRIMITIVE(uint32_t, "UInt32", TypeKind::UInt32)
AOTRUN_DETAIL_PRIMITIVE(int64_t, "Int64", TypeKind::Int64)
AOTRUN_DETAIL_PRIMITIVE(uint64_t, "UInt64", TypeKind::UInt64)
AOTRUN_DETAIL_PRIMITIVE(float, "Single", TypeKind::Single)
AOTRUN_DETAIL_PRIMITIVE(double, "Double", TypeKind::Double)
AOTRUN_DETAIL_PRIMITIVE(void*, "IntPtr", TypeKind::IntPtr)
#undef AOTRUN_DETAIL_PRIMITIVE

Class* detail::VoidClass()
{
    static detail::ClassSlot slot;
    return slot.Get([](Class* klass) { Corlib_DefinePrimitive(klass, "Void", TypeKind::Void, 0); });
}

// --- System ---------------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(Object, kCorlib, "System", "Object")
void Object::Describe(ClassBuilder<Object>& builder)
{
    builder.GetClass()->kind = TypeKind::Object;
    builder.Method<&Object::Equals>("Equals");
    builder.Method<&Object::GetHashCode>("GetHashCode");
    builder.Method<&Object::GetType>("GetType");
    builder.Method<&Object::ToString>("ToString");
}

AOTRUN_REGISTER_CLASS(ValueType, kCorlib, "System", "ValueType")
void ValueType::Describe(ClassBuilder<ValueType>& builder)
{
    builder.GetClass()->flags |= kClassAbstract;
}

AOTRUN_REGISTER_CLASS(EnumBase, kCorlib, "System", "Enum")
void EnumBase::Describe(ClassBuilder<EnumBase>& builder)
{
    builder.GetClass()->flags |= kClassAbstract;
}

AOTRUN_REGISTER_CLASS(String, kCorlib, "System", "String")
void String::Describe(ClassBuilder<String>& builder)
{
    Class* klass = builder.GetClass();
    klass->kind = TypeKind::String;
    klass->flags |= kClassPointerFree | kClassSealed;
    builder.Field("length", &String::m_Length, kFieldPrivate);
    builder.Field("chars", &String::m_Chars, kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(ArrayBase, kCorlib, "System", "Array")
void ArrayBase::Describe(ClassBuilder<ArrayBase>& builder)
{
    builder.GetClass()->flags |= kClassAbstract;
}

AOTRUN_REGISTER_CLASS(TypeObject, kCorlib, "System", "Type")
void TypeObject::Describe(ClassBuilder<TypeObject>&) {}
String* TypeObject::ToString()
{
    char* name = TypeGetName(&m_Class->byValType);
    String* text = StringNew(name);
    Free(name);
    return text;
}

AOTRUN_REGISTER_CLASS(Attribute, kCorlib, "System", "Attribute")
void Attribute::Describe(ClassBuilder<Attribute>& builder)
{
    builder.GetClass()->flags |= kClassAbstract;
}

AOTRUN_REGISTER_CLASS(AttributeUsageAttribute, kCorlib, "System", "AttributeUsageAttribute")
void AttributeUsageAttribute::Describe(ClassBuilder<AttributeUsageAttribute>& builder)
{
    builder.Field("validOn", &AttributeUsageAttribute::m_ValidOn, kFieldPrivate);
    builder.Field("allowMultiple", &AttributeUsageAttribute::m_AllowMultiple, kFieldPrivate);
    builder.Field("inherited", &AttributeUsageAttribute::m_Inherited, kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(FixedBufferAttribute, kCorlib, "System.Runtime.CompilerServices",
                      "FixedBufferAttribute")
void FixedBufferAttribute::Describe(ClassBuilder<FixedBufferAttribute>& builder)
{
    builder.Field("elementType", &FixedBufferAttribute::m_ElementType, kFieldPrivate);
    builder.Field("length", &FixedBufferAttribute::m_Length, kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(DateTime, kCorlib, "System", "DateTime")
void DateTime::Describe(ClassBuilder<DateTime>& builder)
{
    builder.Field("ticksAndKind", &DateTime::m_DateData, kFieldPrivate);
    builder.Method<&DateTime::get_UtcNow>("get_UtcNow");
    builder.Method<&DateTime::get_Now>("get_Now");
    builder.Method<&DateTime::get_Ticks>("get_Ticks");
}

DateTime DateTime::FromDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                            DateTimeKind kind)
{
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static const int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        Raise(New<ArgumentOutOfRangeException>(Str("The parts do not name a valid date and time.")));
    // Days before the date since 0001-01-01: whole years, then whole months of this year.
    const int64_t y = year - 1;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int32_t m = 1; m < month; ++m)
        days += kDaysInMonth[m - 1] + (m == 2 && leap ? 1 : 0);
    days += day - 1;
    const int64_t seconds = days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    return FromTicks(seconds * kTicksPerSecond, kind);
}

DateTime DateTime::get_UtcNow()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return FromTicks(kUnixEpochTicks + int64_t(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100,
                     DateTimeKind::Utc);
}

DateTime DateTime::get_Now()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    int64_t offsetSeconds = local.tm_gmtoff;
    return FromTicks(kUnixEpochTicks + (int64_t(now.tv_sec) + offsetSeconds) * kTicksPerSecond +
                         now.tv_nsec / 100,
                     DateTimeKind::Local);
}

// --- exceptions ------------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(Exception, kCorlib, "System", "Exception")
void Exception::Describe(ClassBuilder<Exception>& builder)
{
    builder.Field("message", &Exception::m_Message, kFieldPrivate);
    builder.Field("innerException", &Exception::m_InnerException, kFieldPrivate);
    builder.Field("stackTrace", &Exception::m_StackTrace, kFieldPrivate);
    builder.Field("hresult", &Exception::m_HResult, kFieldPrivate);
    builder.Method<&Exception::get_Message>("get_Message");
}

#define AOTRUN_DETAIL_REGISTER_EXCEPTION(Type, Namespace)                                                    \
    AOTRUN_REGISTER_CLASS(Type, kCorlib, Namespace, #Type)                                                   \
    void Type::Describe(ClassBuilder<Type>&) {}
AOTRUN_DETAIL_REGISTER_EXCEPTION(SystemException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(NullReferenceException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(InvalidOperationException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(IndexOutOfRangeException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(InvalidCastException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(ArrayTypeMismatchException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(NotSupportedException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(NotImplementedException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(OutOfMemoryException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(ArithmeticException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(OverflowException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(FormatException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(KeyNotFoundException, "System.Collections.Generic")
AOTRUN_DETAIL_REGISTER_EXCEPTION(SynchronizationLockException, "System.Threading")
AOTRUN_DETAIL_REGISTER_EXCEPTION(TypeInitializationException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(MemberAccessException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(MissingMemberException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(MissingMethodException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(ObjectDisposedException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(ArgumentNullException, "System")
AOTRUN_DETAIL_REGISTER_EXCEPTION(ArgumentOutOfRangeException, "System")
#undef AOTRUN_DETAIL_REGISTER_EXCEPTION

AOTRUN_REGISTER_CLASS(ArgumentException, kCorlib, "System", "ArgumentException")
void ArgumentException::Describe(ClassBuilder<ArgumentException>& builder)
{
    builder.Field("paramName", &ArgumentException::m_ParamName, kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(KovraException, "KovraEngine.CoreModule.dll", "KovraEngine", "KovraException")
void KovraException::Describe(ClassBuilder<KovraException>&) {}

// --- interfaces and coroutines ---------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(IEnumerator, kCorlib, "System.Collections", "IEnumerator")
void IEnumerator::Describe(ClassBuilder<IEnumerator>& builder)
{
    builder.Method<&IEnumerator::MoveNext>("MoveNext");
    builder.Method<&IEnumerator::get_Current>("get_Current");
    builder.Method<&IEnumerator::Reset>("Reset");
}

AOTRUN_REGISTER_CLASS(IEnumerable, kCorlib, "System.Collections", "IEnumerable")
void IEnumerable::Describe(ClassBuilder<IEnumerable>& builder)
{
    builder.Method<&IEnumerable::GetEnumerator>("GetEnumerator");
}

AOTRUN_REGISTER_CLASS(IDisposable, kCorlib, "System", "IDisposable")
void IDisposable::Describe(ClassBuilder<IDisposable>& builder)
{
    builder.Method<&IDisposable::Dispose>("Dispose");
}

AOTRUN_REGISTER_CLASS(GeneratorEnumerator, kCorlib, "System.Runtime.CompilerServices", "GeneratorEnumerator")
void GeneratorEnumerator::Describe(ClassBuilder<GeneratorEnumerator>& builder)
{
    builder.Implements<IEnumerator>().Sealed().Finalizer();
    builder.Method<&GeneratorEnumerator::MoveNext>("MoveNext");
    builder.Method<&GeneratorEnumerator::get_Current>("get_Current");
    builder.Method<&GeneratorEnumerator::Reset>("Reset");
}

namespace
{
using GeneratorHandle = std::coroutine_handle<Generator::promise_type>;
}

void* Generator::promise_type::operator new(size_t size)
{
    detail::EnsureCollector();
    void* frame = GC_MALLOC(size);
    if (!frame)
        throw std::bad_alloc();
    return frame;
}

Generator Generator::promise_type::get_return_object()
{
    GeneratorEnumerator* enumerator = New<GeneratorEnumerator>();
    enumerator->m_Frame = GeneratorHandle::from_promise(*this).address();
    return Generator(enumerator);
}

bool GeneratorEnumerator::MoveNext()
{
    if (m_Finished || !m_Frame)
        return false;
    if (m_Running)
        detail::RaiseByNameFromRuntime("System", "InvalidOperationException",
                                       "MoveNext called from inside the same coroutine.");
    GeneratorHandle handle = GeneratorHandle::from_address(m_Frame);
    m_Running = true;
    handle.resume();
    m_Running = false;
    Generator::promise_type& promise = handle.promise();
    if (promise.error)
    {
        std::exception_ptr error = std::exchange(promise.error, nullptr);
        m_Finished = true;
        promise.current = nullptr;
        std::rethrow_exception(error);
    }
    if (handle.done())
    {
        m_Finished = true;
        promise.current = nullptr;
        return false;
    }
    return true;
}

Object* GeneratorEnumerator::get_Current()
{
    return m_Frame ? GeneratorHandle::from_address(m_Frame).promise().current : nullptr;
}

void GeneratorEnumerator::Reset()
{
    detail::RaiseByNameFromRuntime("System", "NotSupportedException", "Coroutines cannot be reset.");
}

void GeneratorEnumerator::Finalize()
{
    // Runs the destructors of what the suspended body holds (C++ locals may own native memory).
    if (m_Frame)
        GeneratorHandle::from_address(m_Frame).destroy();
    m_Frame = nullptr;
}

// --- delegates -------------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(Delegate, kCorlib, "System", "Delegate")
void Delegate::Describe(ClassBuilder<Delegate>& builder)
{
    builder.GetClass()->flags |= kClassAbstract;
    builder.Field("target", &Delegate::m_Target, kFieldPrivate);
    builder.Field("method", &Delegate::m_Method, kFieldPrivate);
    builder.Field("nativeEntry", &Delegate::m_Native, kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(MulticastDelegate, kCorlib, "System", "MulticastDelegate")
void MulticastDelegate::Describe(ClassBuilder<MulticastDelegate>& builder)
{
    builder.Field("invocationList", &MulticastDelegate::m_InvocationList, kFieldPrivate);
    builder.Method<&MulticastDelegate::GetInvocationList>("GetInvocationList");
}

bool Delegate::Equals(Object* other)
{
    if (!other || other->GetClass() != GetClass())
        return false;
    const Delegate* that = static_cast<const Delegate*>(other);
    return that->m_Target == m_Target && that->m_Method == m_Method && that->m_Native == m_Native;
}

int32_t Delegate::GetHashCode()
{
    return int32_t(reinterpret_cast<uintptr_t>(m_Native) ^ reinterpret_cast<uintptr_t>(m_Method)) ^
           (m_Target ? ObjectGetIdentityHash(m_Target) : 0);
}

namespace
{
// Delegate lists are built in script arrays, never in std:: containers: a collection may run
// while the new list is allocated, and a delegate that only a malloc'd vector referenced (the
// caller's own pointer may already be dead in registers) would be freed under it.
uint32_t Corlib_Count(MulticastDelegate* d)
{
    return !d ? 0 : d->m_InvocationList ? d->m_InvocationList->Length() : 1;
}

MulticastDelegate* Corlib_Item(MulticastDelegate* d, uint32_t index)
{
    return d->m_InvocationList ? d->m_InvocationList->Data()[index] : d;
}

MulticastDelegate* Corlib_FromList(MulticastDelegate* shape, Array<MulticastDelegate*>* items, uint32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return items->Data()[0];
    auto* combined = static_cast<MulticastDelegate*>(shape->MemberwiseClone());
    MulticastDelegate* last = items->Data()[count - 1];
    combined->m_Target = last->m_Target;
    combined->m_Method = last->m_Method;
    combined->m_Native = last->m_Native;
    combined->m_InvocationList = items;
    return combined;
}
} // namespace

MulticastDelegate* MulticastDelegate::Combine(MulticastDelegate* a, MulticastDelegate* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->GetClass() != b->GetClass())
        detail::RaiseByNameFromRuntime("System", "ArgumentException", "Delegates must be of the same type.");
    uint32_t countA = Corlib_Count(a), countB = Corlib_Count(b);
    auto* items = Array<MulticastDelegate*>::New(int64_t(countA) + countB);
    for (uint32_t i = 0; i < countA; ++i)
        items->Data()[i] = Corlib_Item(a, i);
    for (uint32_t i = 0; i < countB; ++i)
        items->Data()[countA + i] = Corlib_Item(b, i);
    return Corlib_FromList(a, items, countA + countB);
}

MulticastDelegate* MulticastDelegate::Remove(MulticastDelegate* source, MulticastDelegate* value)
{
    if (!source || !value)
        return source;
    uint32_t count = Corlib_Count(source), removed = Corlib_Count(value);
    if (removed > count)
        return source;
    // The last occurrence of the whole removed sequence goes.
    for (uint32_t start = count - removed + 1; start-- > 0;)
    {
        bool match = true;
        for (uint32_t k = 0; k < removed && match; ++k)
            match = Corlib_Item(source, start + k)->Delegate::Equals(Corlib_Item(value, k));
        if (!match)
            continue;
        uint32_t left = count - removed;
        if (left == 0)
            return nullptr;
        if (left == 1)
            return Corlib_Item(source, start == 0 ? count - 1 : 0);
        auto* items = Array<MulticastDelegate*>::New(left);
        for (uint32_t i = 0, out = 0; i < count; ++i)
            if (i < start || i >= start + removed)
                items->Data()[out++] = Corlib_Item(source, i);
        return Corlib_FromList(source, items, left);
    }
    return source;
}

Array<MulticastDelegate*>* MulticastDelegate::GetInvocationList()
{
    uint32_t count = Corlib_Count(this);
    auto* list = Array<MulticastDelegate*>::New(count);
    for (uint32_t i = 0; i < count; ++i)
        list->Data()[i] = Corlib_Item(this, i);
    return list;
}

bool MulticastDelegate::Equals(Object* other)
{
    if (!Delegate::Equals(other))
        return false;
    const MulticastDelegate* that = static_cast<const MulticastDelegate*>(other);
    if (!m_InvocationList || !that->m_InvocationList)
        return m_InvocationList == that->m_InvocationList;
    if (m_InvocationList->Length() != that->m_InvocationList->Length())
        return false;
    for (uint32_t i = 0; i < m_InvocationList->Length(); ++i)
        if (!m_InvocationList->Data()[i]->Delegate::Equals(that->m_InvocationList->Data()[i]))
            return false;
    return true;
}

Object* MulticastDelegate::DynamicInvoke(void** args)
{
    Object* result = nullptr;
    uint32_t count = Corlib_Count(this);
    for (uint32_t i = 0; i < count; ++i)
    {
        MulticastDelegate* item = Corlib_Item(this, i);
        if (!item->m_Method)
            detail::RaiseByNameFromRuntime("System", "NotSupportedException",
                                           "This delegate is bound to a native function.");
        result = InvokeMethodDirect(item->m_Method, item->m_Target, args);
    }
    return result;
}

Object* InvokeMethodDirect(const Method* method, Object* target, void** args)
{
    return method->invoker(detail::CheckedReceiver(method, target), args);
}

// --- collections -----------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(IList, kCorlib, "System.Collections", "IList")
void IList::Describe(ClassBuilder<IList>& builder)
{
    builder.Method<&IList::get_Count>("get_Count");
    builder.Method<&IList::get_Item>("get_Item");
}

AOTRUN_REGISTER_CLASS(IDictionary, kCorlib, "System.Collections", "IDictionary")
void IDictionary::Describe(ClassBuilder<IDictionary>& builder)
{
    builder.Method<&IDictionary::get_Item>("get_Item");
}

AOTRUN_REGISTER_CLASS(Hashtable, kCorlib, "System.Collections", "Hashtable")
void Hashtable::Describe(ClassBuilder<Hashtable>& builder)
{
    builder.Method<&Hashtable::get_Item>("get_Item");
    builder.Method<&Hashtable::set_Item>("set_Item");
    builder.Method<&Hashtable::Add>("Add");
    builder.Method<&Hashtable::get_Count>("get_Count");
}

Object* Hashtable::get_Item(Object* key)
{
    Object* value = nullptr;
    return m_Table->TryGetValue(key, value) ? value : nullptr;
}

AOTRUN_REGISTER_CLASS(ArrayList, kCorlib, "System.Collections", "ArrayList")
void ArrayList::Describe(ClassBuilder<ArrayList>& builder)
{
    builder.Method<&ArrayList::Add>("Add");
    builder.Method<&ArrayList::get_Item>("get_Item");
    builder.Method<&ArrayList::set_Item>("set_Item");
    builder.Method<&ArrayList::get_Count>("get_Count");
}

AOTRUN_REGISTER_CLASS(Guid, kCorlib, "System", "Guid")
void Guid::Describe(ClassBuilder<Guid>& builder)
{
    builder.Method<&Guid::Parse>("Parse");
    builder.Method<&Guid::op_Equality>("op_Equality");
}

namespace
{
int32_t Corlib_HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
} // namespace

Guid Guid::Parse(String* text)
{
    if (text == nullptr)
        Raise(CreateArgumentNullException("input"));
    // The 8-4-4-4-12 form, hexadecimal digits of either case.
    constexpr int32_t kLength = 36;
    const char16_t* chars = StringGetChars(text);
    Guid result;
    bool valid = StringGetLength(text) == kLength;
    int32_t digit = 0;
    for (int32_t i = 0; valid && i < kLength; ++i)
    {
        const char16_t c = chars[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            valid = c == u'-';
            continue;
        }
        const int32_t value = Corlib_HexDigit(c);
        valid = value >= 0;
        if (!valid)
            break;
        result.m_Bytes[digit / 2] = uint8_t(result.m_Bytes[digit / 2] | (digit % 2 == 0 ? value << 4 : value));
        ++digit;
    }
    if (!valid)
        Raise(New<FormatException>(Str("Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).")));
    return result;
}

String* Guid::ToString()
{
    static const char kDigits[] = "0123456789abcdef";
    char text[37];
    int32_t at = 0;
    for (int32_t i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = kDigits[m_Bytes[i] >> 4];
        text[at++] = kDigits[m_Bytes[i] & 15];
    }
    text[at] = 0;
    return StringNew(text);
}

AOTRUN_REGISTER_CLASS(Stack, kCorlib, "System.Collections", "Stack")
void Stack::Describe(ClassBuilder<Stack>& builder)
{
    builder.Field("_array", &Stack::m_Array, kFieldPrivate);
    builder.Field("_size", &Stack::m_Size, kFieldPrivate);
    builder.Field("_version", &Stack::m_Version, kFieldPrivate);
    builder.Method<&Stack::Push>("Push");
    builder.Method<&Stack::Pop>("Pop");
    builder.Method<&Stack::Peek>("Peek");
    builder.Method<&Stack::get_Count>("get_Count");
    builder.Method<&Stack::Clear>("Clear");
}

Stack::Stack(int32_t initialCapacity)
{
    if (initialCapacity < 0)
        detail::RaiseArgumentOutOfRange("initialCapacity");
    m_Array = Array<Object*>::New(std::max(initialCapacity, kDefaultCapacity));
}

void Stack::Push(Object* value)
{
    if (m_Size == int32_t(m_Array->Length()))
    {
        Array<Object*>* grown = Array<Object*>::New(int64_t(m_Array->Length()) * 2);
        std::copy(m_Array->Data(), m_Array->Data() + m_Size, grown->Data());
        m_Array = grown;
    }
    m_Array->Data()[m_Size++] = value;
    ++m_Version;
}

Object* Stack::Peek()
{
    if (m_Size == 0)
        detail::RaiseByNameFromRuntime("System", "InvalidOperationException", "Stack empty.");
    return m_Array->Data()[m_Size - 1];
}

Object* Stack::Pop()
{
    Object* top = Peek();
    // The slot is cleared so the stack does not keep the popped object alive.
    m_Array->Data()[--m_Size] = nullptr;
    ++m_Version;
    return top;
}

void Stack::Clear()
{
    std::fill(m_Array->Data(), m_Array->Data() + m_Size, nullptr);
    m_Size = 0;
    ++m_Version;
}

namespace detail
{
Class* ListDefinition()
{
    return GenericDefinitionClass(kCorlib, "System.Collections.Generic", "List`1");
}
Class* DictionaryDefinition()
{
    return GenericDefinitionClass(kCorlib, "System.Collections.Generic", "Dictionary`2");
}

[[noreturn]] void RaiseArgumentOutOfRange(const char* paramName)
{
    auto* error = static_cast<ArgumentException*>(CreateException(
        nullptr, "System", "ArgumentOutOfRangeException",
        "Index was out of range. Must be non-negative and less than the size of the collection."));
    error->m_ParamName = StringNew(paramName);
    detail::RaiseFromRuntime(error);
}

[[noreturn]] void RaiseKeyNotFound()
{
    detail::RaiseByNameFromRuntime("System.Collections.Generic", "KeyNotFoundException",
                                   "The given key was not present in the dictionary.");
}

[[noreturn]] void RaiseDuplicateKey()
{
    detail::RaiseByNameFromRuntime("System", "ArgumentException",
                                   "An item with the same key has already been added.");
}

[[noreturn]] void RaiseNullKey()
{
    detail::RaiseFromRuntime(CreateArgumentNullException("key"));
}

void RegisterClassLibrary()
{
    Class* (*const classes[])() = {
        &Object::StaticClass,
        &ValueType::StaticClass,
        &EnumBase::StaticClass,
        &String::StaticClass,
        &ArrayBase::StaticClass,
        &TypeObject::StaticClass,
        &Attribute::StaticClass,
        &DateTime::StaticClass,
        &Exception::StaticClass,
        &SystemException::StaticClass,
        &NullReferenceException::StaticClass,
        &InvalidOperationException::StaticClass,
        &IndexOutOfRangeException::StaticClass,
        &InvalidCastException::StaticClass,
        &ArrayTypeMismatchException::StaticClass,
        &NotSupportedException::StaticClass,
        &NotImplementedException::StaticClass,
        &OutOfMemoryException::StaticClass,
        &ArithmeticException::StaticClass,
        &OverflowException::StaticClass,
        &KeyNotFoundException::StaticClass,
        &SynchronizationLockException::StaticClass,
        &TypeInitializationException::StaticClass,
        &MemberAccessException::StaticClass,
        &MissingMemberException::StaticClass,
        &MissingMethodException::StaticClass,
        &ObjectDisposedException::StaticClass,
        &ArgumentException::StaticClass,
        &ArgumentNullException::StaticClass,
        &ArgumentOutOfRangeException::StaticClass,
        &KovraException::StaticClass,
        &IEnumerator::StaticClass,
        &IEnumerable::StaticClass,
        &IDisposable::StaticClass,
        &GeneratorEnumerator::StaticClass,
        &Delegate::StaticClass,
        &MulticastDelegate::StaticClass,
        &Hashtable::StaticClass,
        &ArrayList::StaticClass,
        &IList::StaticClass,
        &IDictionary::StaticClass,
        &AttributeUsageAttribute::StaticClass,
        &FixedBufferAttribute::StaticClass,
        &ListDefinition,
        &DictionaryDefinition,
        &detail::VoidClass,
        &ExternalClass<bool>::Get,
        &ExternalClass<char16_t>::Get,
        &ExternalClass<int8_t>::Get,
        &ExternalClass<uint8_t>::Get,
        &ExternalClass<int16_t>::Get,
        &ExternalClass<uint16_t>::Get,
        &ExternalClass<int32_t>::Get,
        &ExternalClass<uint32_t>::Get,
        &ExternalClass<int64_t>::Get,
        &ExternalClass<uint64_t>::Get,
        &ExternalClass<float>::Get,
        &ExternalClass<double>::Get,
        &ExternalClass<void*>::Get,
    };
    for (auto getClass : classes)
        getClass();
}
} // namespace detail
} // namespace aotrun
