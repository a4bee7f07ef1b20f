// Static class registration: how a C++ class describes itself to the runtime (fields, methods,
// attributes, interfaces). Included through Aotrun.h. A class record is created on the first
// StaticClass() call (and eagerly by AOTRUN_REGISTER_CLASS at start-up so lookups by name find
// it); its identity is published before its description runs, so classes that refer to each
// other register without recursion.
#pragma once

#include "kits/aotrun/Detail/Invoker.h"

namespace aotrun
{
namespace detail
{
ArrayBase* AllocateArray(Class* arrayClass, int64_t length); // raises OverflowException

struct ClassSlot
{
    using RegisterFn = void (*)(Class*);
    std::atomic<Class*> ready{nullptr};
    Class* inProgress = nullptr;

    Class* Get(RegisterFn fn)
    {
        Class* klass = ready.load(std::memory_order_acquire);
        return klass ? klass : RegisterSlow(fn);
    }
    Class* RegisterSlow(RegisterFn fn);
};

struct ClassDef
{
    const char* image = nullptr;
    const char* nameSpace = "";
    const char* name = "";
    Class* parent = nullptr;
    DeclKind kind = DeclKind::Class;
    uint32_t cppSize = 0;
    bool isAbstract = false;
    void (*construct)(void*) = nullptr; // the C++ default constructor, when there is one
    Class* genericDefinition = nullptr;
    Class* const* genericArgs = nullptr;
    uint32_t genericArgCount = 0;
};
void InitClass(Class* klass, const ClassDef& def);

struct FieldDef
{
    const char* name;
    TypeRef type;
    uint32_t offset; // from the object start, header included
    uint16_t flags;
    void* staticAddress; // static fields: the C++ static's address (scanned as program data)
};
Field* AddField(Class* klass, const FieldDef& def);

struct MethodDef
{
    const char* name;
    bool isStatic;
    const TypeRef* params;
    uint32_t paramCount;
    TypeRef returnType;
    Invoker invoker;
};
Method* AddMethod(Class* klass, const MethodDef& def);
void SetGenericMethodDefinition(Method* method);

void AddClassAttribute(Class* klass, Object* attribute);
void AddFieldAttribute(Field* field, Object* attribute);
void AddMethodAttribute(Method* method, Object* attribute);
void AddInterface(Class* klass, Class* interfaceClass);
void SetDeclaringType(Class* klass, Class* outer);
void SetHasFinalizer(Class* klass);
void SetSealed(Class* klass);
void SetSerializable(Class* klass);
void SetStaticConstructor(Class* klass, void (*cctor)());
void AddEnumValue(Class* klass, const char* name, int64_t value);
void SetEnumBase(Class* klass, Class* underlying);

struct EagerRegistration
{
    explicit EagerRegistration(Class* (*staticClass)()) { staticClass(); }
};

template <class T>
void ConstructDefault(void* storage)
{
    ::new (storage) T();
}

template <class T>
void FillClassDef(ClassDef& def)
{
    def.kind = DeclKindOf<T>();
    def.cppSize = uint32_t(sizeof(T));
    if constexpr (!std::is_void_v<typename T::Super>)
        def.parent = T::Super::StaticClass();
    def.isAbstract = std::is_abstract_v<T>;
    if constexpr (std::is_base_of_v<Object, T> && !std::is_abstract_v<T> &&
                  std::is_default_constructible_v<T>)
        def.construct = &ConstructDefault<T>;
}

template <class T>
void DefineClass(Class* klass, const char* image, const char* nameSpace, const char* name)
{
    ClassDef def;
    def.image = image;
    def.nameSpace = nameSpace;
    def.name = name;
    FillClassDef<T>(def);
    InitClass(klass, def);
    ClassBuilder<T> builder(klass);
    T::Describe(builder);
}

template <class T, class... Args>
void DefineGenericInstance(Class* klass, Class* definition)
{
    Class* args[] = {ClassOf<Args>()...};
    ClassDef def;
    def.genericDefinition = definition;
    def.genericArgs = args;
    def.genericArgCount = sizeof...(Args);
    FillClassDef<T>(def);
    InitClass(klass, def);
    ClassBuilder<T> builder(klass);
    T::Describe(builder);
}

} // namespace detail

// Adds an attribute instance (created in permanent memory) to the item it was added to.
class MemberBuilder
{
public:
    MemberBuilder(Field* field, Method* method) : m_Field(field), m_Method(method) {}
    template <class A, class... Args>
    MemberBuilder& Attribute(Args&&... args)
    {
        Object* attribute = NewPermanent<A>(std::forward<Args>(args)...);
        if (m_Field)
            detail::AddFieldAttribute(m_Field, attribute);
        else
            detail::AddMethodAttribute(m_Method, attribute);
        return *this;
    }
    MemberBuilder& GenericDefinition()
    {
        detail::SetGenericMethodDefinition(m_Method);
        return *this;
    }
    Field* GetField() const { return m_Field; }
    Method* GetMethod() const { return m_Method; }

private:
    Field* m_Field;
    Method* m_Method;
};

// What a class's Describe() receives. Members are listed in declaration order: the method order
// is part of the contract (the first-listed overload wins in the backend's lookups).
template <class T>
class ClassBuilder
{
public:
    explicit ClassBuilder(Class* klass) : m_Class(klass) {}
    Class* GetClass() const { return m_Class; }

    template <class M>
    MemberBuilder Field(const char* name, M T::*member, uint16_t flags = kFieldPublic)
    {
        // Itanium C++ ABI: a data-member pointer is the member's byte offset in the class.
        ptrdiff_t offset = __builtin_bit_cast(ptrdiff_t, member);
        if (detail::DeclKindOf<T>() == detail::DeclKind::Struct)
            offset += kObjectHeaderSize; // value-type field offsets count the boxed header too
        return MemberBuilder(
            detail::AddField(m_Class, {name, detail::ParamTypeOf<M>(), uint32_t(offset), flags, nullptr}),
            nullptr);
    }
    template <class M>
    MemberBuilder StaticField(const char* name, M* address, uint16_t flags = kFieldPublic)
    {
        return MemberBuilder(detail::AddField(m_Class, {name, detail::ParamTypeOf<M>(), 0,
                                                        uint16_t(flags | kFieldStatic), address}),
                             nullptr);
    }
    template <auto Fn>
    MemberBuilder Method(const char* name)
    {
        using Traits = detail::FnTraits<decltype(Fn)>;
        TypeRef params[Traits::kArity + 1];
        Traits::template Params<detail::ParamList>::Types(params);
        detail::MethodDef def{name,
                              Traits::kStatic,
                              params,
                              uint32_t(Traits::kArity),
                              detail::ReturnTypeOf<typename Traits::Ret>(),
                              &detail::InvokeThunk<Fn>};
        return MemberBuilder(nullptr, detail::AddMethod(m_Class, def));
    }
    // The script constructor that NewWithCtor runs after the C++ default constructor.
    template <auto Fn>
    MemberBuilder Constructor()
    {
        return Method<Fn>(".ctor");
    }
    template <class A, class... Args>
    ClassBuilder& Attribute(Args&&... args)
    {
        detail::AddClassAttribute(m_Class, NewPermanent<A>(std::forward<Args>(args)...));
        return *this;
    }
    template <class I>
    ClassBuilder& Implements()
    {
        detail::AddInterface(m_Class, I::StaticClass());
        return *this;
    }
    template <class Outer>
    ClassBuilder& NestedIn()
    {
        detail::SetDeclaringType(m_Class, Outer::StaticClass());
        return *this;
    }
    ClassBuilder& Finalizer()
    {
        detail::SetHasFinalizer(m_Class);
        return *this;
    }
    ClassBuilder& Sealed()
    {
        detail::SetSealed(m_Class);
        return *this;
    }
    // The class's type attributes carry the serializable flag (0x2000).
    ClassBuilder& Serializable()
    {
        detail::SetSerializable(m_Class);
        return *this;
    }
    ClassBuilder& StaticConstructor(void (*cctor)())
    {
        detail::SetStaticConstructor(m_Class, cctor);
        return *this;
    }

private:
    Class* m_Class;
};

// Enums: declare once at global scope in a header with AOTRUN_ENUM, register in one .cpp.
template <class E>
class EnumBuilder
{
public:
    explicit EnumBuilder(Class* klass) : m_Class(klass) {}
    EnumBuilder& Value(const char* name, E value)
    {
        detail::AddEnumValue(m_Class, name, int64_t(value));
        return *this;
    }

private:
    Class* m_Class;
};
} // namespace aotrun

#define AOTRUN_DETAIL_CAT2(a, b) a##b
#define AOTRUN_DETAIL_CAT(a, b) AOTRUN_DETAIL_CAT2(a, b)

// Inside a script class (reference type, struct or interface): declares its registration hooks.
// Base is the script base class; `void` for structs and interfaces.
#define AOTRUN_CLASS(Type, Base)                                                                             \
public:                                                                                                      \
    using Super = Base;                                                                                      \
    static ::aotrun::Class* StaticClass();                                                                   \
    static void Describe(::aotrun::ClassBuilder<Type>& builder);

// In one .cpp: defines Type::StaticClass() and registers the class at start-up.
#define AOTRUN_REGISTER_CLASS(Type, ImageName, Namespace, Name)                                              \
    static ::aotrun::detail::ClassSlot AOTRUN_DETAIL_CAT(s_aotrunSlot, __LINE__);                            \
    ::aotrun::Class* Type::StaticClass()                                                                     \
    {                                                                                                        \
        return AOTRUN_DETAIL_CAT(s_aotrunSlot, __LINE__)                                                     \
            .Get([](::aotrun::Class* klass)                                                                  \
                 { ::aotrun::detail::DefineClass<Type>(klass, ImageName, Namespace, Name); });               \
    }                                                                                                        \
    static const ::aotrun::detail::EagerRegistration AOTRUN_DETAIL_CAT(s_aotrunEager,                        \
                                                                       __LINE__){&Type::StaticClass};

// In one .cpp: defines `Class* Function()`, the "Name`N" definition record of a generic script
// class, and registers it at start-up so it is found by name before any instance exists.
#define AOTRUN_REGISTER_GENERIC_DEFINITION(Function, ImageName, Namespace, Name)                             \
    ::aotrun::Class* Function()                                                                              \
    {                                                                                                        \
        return ::aotrun::detail::GenericDefinitionClass(ImageName, Namespace, Name);                         \
    }                                                                                                        \
    static const ::aotrun::detail::EagerRegistration AOTRUN_DETAIL_CAT(s_aotrunEager, __LINE__){&Function};

// At global scope in a header, after the enum: makes the enum known to ClassOf.
#define AOTRUN_ENUM(EnumType)                                                                                \
    template <>                                                                                              \
    struct aotrun::detail::ExternalClass<EnumType>                                                           \
    {                                                                                                        \
        static ::aotrun::Class* Get();                                                                       \
    };

// In one .cpp, at global scope: registers the enum; the block that follows fills `values`.
#define AOTRUN_REGISTER_ENUM(EnumType, ImageName, Namespace, Name)                                           \
    static void AOTRUN_DETAIL_CAT(AotrunDescribeEnum, __LINE__)(::aotrun::EnumBuilder<EnumType> & values);   \
    static ::aotrun::detail::ClassSlot AOTRUN_DETAIL_CAT(s_aotrunSlot, __LINE__);                            \
    ::aotrun::Class* aotrun::detail::ExternalClass<EnumType>::Get()                                          \
    {                                                                                                        \
        return AOTRUN_DETAIL_CAT(s_aotrunSlot, __LINE__)                                                     \
            .Get(                                                                                            \
                [](::aotrun::Class* klass)                                                                   \
                {                                                                                            \
                    ::aotrun::detail::ClassDef def;                                                          \
                    def.image = ImageName;                                                                   \
                    def.nameSpace = Namespace;                                                               \
                    def.name = Name;                                                                         \
                    def.kind = ::aotrun::detail::DeclKind::Struct;                                           \
                    def.cppSize = uint32_t(sizeof(EnumType));                                                \
                    ::aotrun::detail::InitClass(klass, def);                                                 \
                    ::aotrun::detail::SetEnumBase(klass,                                                     \
                                                  ::aotrun::ClassOf<std::underlying_type_t<EnumType>>());    \
                    ::aotrun::EnumBuilder<EnumType> builder(klass);                                          \
                    AOTRUN_DETAIL_CAT(AotrunDescribeEnum, __LINE__)(builder);                                \
                });                                                                                          \
    }                                                                                                        \
    static const ::aotrun::detail::EagerRegistration AOTRUN_DETAIL_CAT(s_aotrunEager, __LINE__){             \
        &::aotrun::detail::ExternalClass<EnumType>::Get};                                                    \
    static void AOTRUN_DETAIL_CAT(AotrunDescribeEnum, __LINE__)(::aotrun::EnumBuilder<EnumType> & values)
