// The class registry: class records created from the C++ registrations, images and lookups by
// name, and every reflection query on classes, fields, methods and types. Registration runs under
// one recursive lock (a class's description may register the classes it mentions); queries on a
// fully registered class read immutable records without locking.
#include "kits/aotrun/Internal/RuntimeData.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace aotrun
{
namespace
{
struct RegistryState
{
    std::unordered_map<std::string, std::unique_ptr<Image>> images; // by full and bare name
    std::vector<Image*> imageList;
    std::vector<Class*> allClasses;
    std::unordered_map<const Class*, bool> known;
};

RegistryState& Registry()
{
    static RegistryState* state = new RegistryState(); // never destroyed: used until exit
    return *state;
}

std::string Registry_StripDll(const std::string& name)
{
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        return name.substr(0, name.size() - 4);
    return name;
}

std::string Registry_Key(const std::string& nameSpace, const std::string& name)
{
    std::string key = nameSpace;
    key.push_back('\0');
    key += name;
    return key;
}

void Registry_FinishClass(Class* klass)
{
    if (klass->parent && klass->parent->Has(kClassHasFinalizer))
        klass->flags |= kClassHasFinalizer;
    if (!klass->declaringType && !klass->Has(kClassGenericInstance) && !klass->Has(kClassArray) &&
        klass->image)
        klass->image->classesByName.emplace(Registry_Key(klass->nameSpace, klass->name), klass);
    if (klass->image)
        klass->image->classes.push_back(klass);
    Registry().allClasses.push_back(klass);
    Registry().known[klass] = true;
}

bool Registry_SameSignature(const Method* a, const Method* b)
{
    if (a->params.size() != b->params.size())
        return false;
    for (size_t i = 0; i < a->params.size(); ++i)
        if (!TypeEquals(&a->params[i], &b->params[i]))
            return false;
    return true;
}

void Registry_AppendTypeName(std::string& out, const Class* klass)
{
    if (klass->Has(kClassArray))
    {
        Registry_AppendTypeName(out, klass->elementClass);
        out += "[]";
        return;
    }
    if (klass->declaringType)
    {
        Registry_AppendTypeName(out, klass->declaringType);
        out += "/";
    }
    else if (!klass->nameSpace.empty())
    {
        out += klass->nameSpace;
        out += ".";
    }
    out += klass->name;
    if (klass->Has(kClassGenericInstance))
    {
        out += "<";
        for (size_t i = 0; i < klass->genericArgs.size(); ++i)
        {
            if (i)
                out += ",";
            Registry_AppendTypeName(out, klass->genericArgs[i]);
        }
        out += ">";
    }
}
} // namespace

namespace detail
{
std::recursive_mutex& RegistryMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex();
    return *mutex;
}

Image* GetOrCreateImage(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    RegistryState& reg = Registry();
    auto it = reg.images.find(name);
    if (it != reg.images.end())
        return it->second.get();
    auto image = std::make_unique<Image>();
    image->name = name;
    image->bareName = Registry_StripDll(name);
    Image* raw = image.get();
    reg.imageList.push_back(raw);
    reg.images.emplace(name, std::move(image));
    return raw;
}

bool IsRegisteredClass(const Class* klass)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    return Registry().known.count(klass) != 0;
}

std::vector<Class*> AllClasses()
{
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    return Registry().allClasses;
}

Class* ClassSlot::RegisterSlow(RegisterFn fn)
{
    EnsureCollector();
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    if (Class* klass = ready.load(std::memory_order_acquire))
        return klass;
    if (inProgress)
        return inProgress; // this thread is describing the class: its identity is enough
    inProgress = new Class();
    fn(inProgress);
    Registry_FinishClass(inProgress);
    ready.store(inProgress, std::memory_order_release);
    return inProgress;
}

void InitClass(Class* klass, const ClassDef& def)
{
    if (def.genericDefinition)
    {
        klass->image = def.genericDefinition->image;
        klass->nameSpace = def.genericDefinition->nameSpace;
        klass->name = def.genericDefinition->name;
        klass->genericDefinition = def.genericDefinition;
        klass->genericArgs.assign(def.genericArgs, def.genericArgs + def.genericArgCount);
        klass->flags |= kClassGenericInstance;
        def.genericDefinition->genericInstances.push_back(klass);
    }
    else
    {
        klass->image = GetOrCreateImage(def.image ? def.image : "mscorlib.dll");
        klass->nameSpace = def.nameSpace;
        klass->name = def.name;
    }
    klass->parent = def.parent;
    klass->construct.store(def.construct);
    if (def.isAbstract)
        klass->flags |= kClassAbstract;
    switch (def.kind)
    {
    case DeclKind::Class:
        klass->instanceSize = def.cppSize;
        klass->elementSize = sizeof(void*);
        klass->kind = klass->Has(kClassGenericInstance) ? TypeKind::GenericInstance : TypeKind::Class;
        break;
    case DeclKind::Struct:
        klass->flags |= kClassValueType | kClassSealed;
        klass->instanceSize = def.cppSize + kObjectHeaderSize;
        klass->elementSize = def.cppSize;
        klass->kind = TypeKind::ValueType;
        if (!klass->parent && !(klass->nameSpace == "System" && klass->name == "ValueType"))
            klass->parent = ValueType::StaticClass();
        break;
    case DeclKind::Interface:
        klass->flags |= kClassInterface | kClassAbstract;
        klass->instanceSize = 0;
        klass->elementSize = sizeof(void*);
        klass->kind = TypeKind::Class;
        break;
    }
    klass->byValType = TypeRef{klass, 0, 0};
}

Field* AddField(Class* klass, const FieldDef& def)
{
    Field* field = new Field();
    field->name = def.name;
    field->parent = klass;
    field->type = def.type;
    field->offset = def.offset;
    field->flags = def.flags;
    field->staticAddress = def.staticAddress;
    klass->fields.push_back(field);
    return field;
}

Method* AddMethod(Class* klass, const MethodDef& def)
{
    Method* method = new Method();
    method->name = def.name;
    method->klass = klass;
    method->params.assign(def.params, def.params + def.paramCount);
    method->returnType = def.returnType;
    method->isStatic = def.isStatic;
    method->invoker = def.invoker;
    klass->methods.push_back(method);
    return method;
}

void SetGenericMethodDefinition(Method* method)
{
    method->isGenericDefinition = true;
}
void AddClassAttribute(Class* klass, Object* attribute)
{
    klass->attributes.push_back(attribute);
}
void AddFieldAttribute(Field* field, Object* attribute)
{
    field->attributes.push_back(attribute);
}
void AddMethodAttribute(Method* method, Object* attribute)
{
    method->attributes.push_back(attribute);
}
void AddInterface(Class* klass, Class* interfaceClass)
{
    klass->interfaces.push_back(interfaceClass);
}
void SetHasFinalizer(Class* klass)
{
    klass->flags |= kClassHasFinalizer;
}
void SetSealed(Class* klass)
{
    klass->flags |= kClassSealed;
}
void SetSerializable(Class* klass)
{
    klass->flags |= kClassSerializable;
}
void SetStaticConstructor(Class* klass, void (*cctor)())
{
    klass->cctor = cctor;
}
void AddEnumValue(Class* klass, const char* name, int64_t value)
{
    klass->enumValues.emplace_back(name, value);
}

void SetDeclaringType(Class* klass, Class* outer)
{
    klass->declaringType = outer;
    outer->nested.push_back(klass);
}

void SetEnumBase(Class* klass, Class* underlying)
{
    klass->enumBase = underlying;
    klass->flags |= kClassEnum | kClassPointerFree;
    klass->parent = EnumBase::StaticClass();
    AddField(klass, {"value", TypeRef{underlying, 0, 0}, kObjectHeaderSize, kFieldPublic, nullptr});
}

Class* ArrayClassFor(Class* elementClass, void (*typedConstruct)(void*))
{
    Class* existing = elementClass->arrayClass.load(std::memory_order_acquire);
    if (existing && (existing->construct.load(std::memory_order_acquire) || !typedConstruct))
        return existing;
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    existing = elementClass->arrayClass.load(std::memory_order_acquire);
    if (existing)
    {
        if (!existing->construct.load())
            existing->construct.store(typedConstruct,
                                      std::memory_order_release); // first C++ view of this array class
        return existing;
    }
    Class* klass = new Class();
    klass->image = elementClass->image;
    klass->nameSpace = elementClass->nameSpace;
    klass->name = elementClass->name + "[]";
    klass->parent = ArrayBase::StaticClass();
    klass->elementClass = elementClass;
    klass->flags = kClassArray | kClassSealed;
    if (elementClass->Has(kClassPrimitive) || elementClass->Has(kClassEnum))
        klass->flags |= kClassPointerFree;
    klass->kind = TypeKind::SzArray;
    klass->instanceSize = kArrayDataOffset;
    klass->elementSize = sizeof(void*);
    klass->byValType = TypeRef{klass, 0, 0};
    klass->construct.store(typedConstruct);
    Registry_FinishClass(klass);
    elementClass->arrayClass.store(klass, std::memory_order_release);
    return klass;
}

Class* GenericDefinitionClass(const char* image, const char* nameSpace, const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    Image* img = GetOrCreateImage(image);
    auto it = img->classesByName.find(Registry_Key(nameSpace, name));
    if (it != img->classesByName.end())
        return it->second;
    Class* klass = new Class();
    klass->image = img;
    klass->nameSpace = nameSpace;
    klass->name = name;
    klass->parent = Object::StaticClass();
    klass->flags = kClassGenericDefinition | kClassAbstract;
    klass->kind = TypeKind::Class;
    klass->byValType = TypeRef{klass, 0, 0};
    Registry_FinishClass(klass);
    return klass;
}
} // namespace detail

// --- images -----------------------------------------------------------------------------------------
Image* GetCorlib()
{
    return detail::GetOrCreateImage("mscorlib.dll");
}

Image* DomainOpenAssembly(Domain*, const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(detail::RegistryMutex());
    RegistryState& reg = Registry();
    std::string wanted = name;
    std::string bare = Registry_StripDll(wanted);
    if (bare == "mscorlib")
        return GetCorlib();
    for (Image* image : reg.imageList)
        if (image->name == wanted || image->bareName == bare)
            return image;
    return nullptr;
}

Image* AssemblyGetImage(Image* assembly)
{
    return assembly;
}
const char* ImageGetName(const Image* image)
{
    return image ? image->name.c_str() : nullptr;
}

Class* ClassFromName(const Image* image, const char* nameSpace, const char* name)
{
    if (!image || !name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(detail::RegistryMutex());
    auto it = image->classesByName.find(Registry_Key(nameSpace ? nameSpace : "", name));
    return it == image->classesByName.end() ? nullptr : it->second;
}

// --- classes -----------------------------------------------------------------------------------------
const char* ClassGetName(const Class* klass)
{
    return klass->name.c_str();
}
const char* ClassGetNamespace(const Class* klass)
{
    return klass->nameSpace.c_str();
}
Class* ClassGetParent(const Class* klass)
{
    return klass->parent;
}
Class* ClassGetDeclaringType(const Class* klass)
{
    return klass->declaringType;
}
bool ClassIsEnum(const Class* klass)
{
    return klass->Has(kClassEnum);
}
bool ClassIsValueType(const Class* klass)
{
    return klass->Has(kClassValueType);
}
bool ClassIsAbstract(const Class* klass)
{
    return klass->Has(kClassAbstract);
}
bool ClassIsInterface(const Class* klass)
{
    return klass->Has(kClassInterface);
}
bool ClassIsGenericDefinition(const Class* klass)
{
    return klass->Has(kClassGenericDefinition);
}
bool ClassIsGenericInstance(const Class* klass)
{
    return klass->Has(kClassGenericInstance);
}
bool ClassIsArray(const Class* klass)
{
    return klass->Has(kClassArray);
}
uint32_t ClassGetInstanceSize(const Class* klass)
{
    return klass->instanceSize;
}
uint32_t ClassGetArrayElementSize(const Class* klass)
{
    return klass->elementSize;
}
Image* ClassGetImage(const Class* klass)
{
    return klass->image;
}
const char* ClassGetAssemblyName(const Class* klass)
{
    return klass->image ? klass->image->bareName.c_str() : "";
}
const TypeRef* ClassGetType(const Class* klass)
{
    return &klass->byValType;
}
Class* ClassFromType(const TypeRef* type)
{
    return type ? type->klass : nullptr;
}
Class* ClassGetEnumBaseType(const Class* klass)
{
    return klass->enumBase;
}
Class* ClassGetElementClass(const Class* klass)
{
    return klass->elementClass;
}
Class* ClassGetGenericDefinition(const Class* klass)
{
    return klass->genericDefinition;
}
uint32_t ClassGetGenericArgumentCount(const Class* klass)
{
    return uint32_t(klass->genericArgs.size());
}
uint32_t ClassGetInterfaceCount(const Class* klass)
{
    return uint32_t(klass->interfaces.size());
}
uint32_t ClassGetEnumValueCount(const Class* klass)
{
    return uint32_t(klass->enumValues.size());
}

uint32_t ClassGetFlags(const Class* klass)
{
    uint32_t flags = klass->declaringType ? kTypeNestedPublic : kTypePublic;
    if (klass->Has(kClassInterface))
        flags |= kTypeInterface;
    if (klass->Has(kClassAbstract))
        flags |= kTypeAbstract;
    if (klass->Has(kClassSealed))
        flags |= kTypeSealed;
    if (klass->Has(kClassSerializable))
        flags |= kTypeSerializable;
    return flags;
}

Class* ClassGetGenericArgument(const Class* klass, uint32_t index)
{
    return index < klass->genericArgs.size() ? klass->genericArgs[index] : nullptr;
}

Class* ClassGetInterface(const Class* klass, uint32_t index)
{
    return index < klass->interfaces.size() ? klass->interfaces[index] : nullptr;
}

const char* ClassGetEnumValue(const Class* klass, uint32_t index, int64_t* outValue)
{
    if (index >= klass->enumValues.size())
        return nullptr;
    if (outValue)
        *outValue = klass->enumValues[index].second;
    return klass->enumValues[index].first.c_str();
}

Class* MakeGenericInstance(const Class* definition, Class* const* args, uint32_t count)
{
    if (!definition || !definition->Has(kClassGenericDefinition))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(detail::RegistryMutex());
    for (Class* instance : definition->genericInstances)
        if (instance->genericArgs.size() == count &&
            std::equal(args, args + count, instance->genericArgs.begin()))
            return instance;
    return nullptr;
}

Class* ArrayClass(Class* elementClass, uint32_t rank)
{
    return (elementClass && rank == 1) ? detail::ArrayClassFor(elementClass) : nullptr;
}

bool ClassIsSubclassOf(const Class* klass, const Class* base)
{
    if (!klass || !base)
        return false;
    for (const Class* c = klass; c; c = c->parent)
    {
        if (c == base)
            return true;
        if (base->Has(kClassInterface))
            for (const Class* i : c->interfaces)
                if (ClassIsSubclassOf(i, base))
                    return true;
    }
    return false;
}

bool ClassHasParent(const Class* klass, const Class* base)
{
    for (const Class* c = klass; c; c = c->parent)
        if (c == base)
            return true;
    return false;
}

static Object* Registry_FindAttribute(const std::vector<Object*>& attributes, const Class* attributeClass,
                                      uint32_t nth)
{
    for (Object* attribute : attributes)
        if (ClassIsSubclassOf(attribute->GetClass(), attributeClass) && nth-- == 0)
            return attribute;
    return nullptr;
}

bool ClassHasAttribute(const Class* klass, const Class* attributeClass)
{
    return Registry_FindAttribute(klass->attributes, attributeClass, 0) != nullptr;
}

Object* ClassGetAttribute(const Class* klass, const Class* attributeClass, uint32_t nth)
{
    return Registry_FindAttribute(klass->attributes, attributeClass, nth);
}

Method* const* ClassGetMethods(const Class* klass, uint32_t* outCount)
{
    *outCount = uint32_t(klass->methods.size());
    return klass->methods.data();
}

Field* const* ClassGetFields(const Class* klass, uint32_t* outCount)
{
    *outCount = uint32_t(klass->fields.size());
    return klass->fields.data();
}

Class* const* ClassGetNestedTypes(const Class* klass, uint32_t* outCount)
{
    *outCount = uint32_t(klass->nested.size());
    return klass->nested.data();
}

Field* ClassGetField(const Class* klass, const char* name)
{
    for (const Class* c = klass; c; c = c->parent)
        for (Field* field : c->fields)
            if (field->name == name)
                return field;
    return nullptr;
}

TypeObject* ClassGetTypeObject(Class* klass)
{
    if (!klass)
        return nullptr;
    if (TypeObject* existing = klass->typeObject.load(std::memory_order_acquire))
        return existing;
    std::lock_guard<std::recursive_mutex> lock(detail::RegistryMutex());
    if (TypeObject* existing = klass->typeObject.load(std::memory_order_acquire))
        return existing;
    TypeObject* type = NewPermanent<TypeObject>();
    type->m_Class = klass;
    klass->typeObject.store(type, std::memory_order_release);
    return type;
}

Class* ClassFromTypeObject(const Object* typeObject)
{
    if (!typeObject || typeObject->GetClass() != TypeObject::StaticClass())
        return nullptr;
    return static_cast<const TypeObject*>(typeObject)->m_Class;
}

Method* FindMethod(const Class* klass, const char* name, int32_t paramCount, uint32_t flags)
{
    for (const Class* c = klass; c; c = c->parent)
    {
        for (Method* method : c->methods)
        {
            if (std::strcmp(method->name.c_str(), name) != 0)
                continue;
            if (paramCount != -1 && method->params.size() != size_t(paramCount))
                continue;
            if (method->isGenericDefinition)
                continue;
            if ((flags & kSearchInstanceOnly) && method->isStatic)
                continue;
            if ((flags & kSearchStaticOnly) && !method->isStatic)
                continue;
            if ((flags & kSearchNoParameters) && !method->params.empty())
                continue;
            return method;
        }
        if (flags & kSearchThisClassOnly)
            return nullptr;
    }
    return nullptr;
}

Method* FindMethodInHierarchy(const Class* klass, const char* name, uint32_t flags)
{
    return FindMethod(klass, name, -1, flags);
}

// --- methods, fields, types ---------------------------------------------------------------------------
const char* MethodGetName(const Method* method)
{
    return method->name.c_str();
}
uint32_t MethodGetParamCount(const Method* method)
{
    return uint32_t(method->params.size());
}
const TypeRef* MethodGetParam(const Method* method, uint32_t index)
{
    return index < method->params.size() ? &method->params[index] : nullptr;
}
Class* MethodGetClass(const Method* method)
{
    return method->klass;
}
const TypeRef* MethodGetReturnType(const Method* method)
{
    return &method->returnType;
}
bool MethodIsInstance(const Method* method)
{
    return !method->isStatic;
}
bool MethodIsGenericDefinition(const Method* method)
{
    return method->isGenericDefinition;
}
bool MethodHasAttribute(const Method* method, const Class* attributeClass)
{
    return Registry_FindAttribute(method->attributes, attributeClass, 0) != nullptr;
}

Method* ObjectGetVirtualMethod(const Object* object, Method* method)
{
    if (!object || !method || method->isStatic)
        return method;
    for (const Class* c = object->GetClass(); c; c = c->parent)
    {
        if (c == method->klass)
            return method;
        for (Method* candidate : c->methods)
            if (!candidate->isStatic && candidate->name == method->name &&
                Registry_SameSignature(candidate, method))
                return candidate;
    }
    return method;
}

const char* FieldGetName(const Field* field)
{
    return field->name.c_str();
}
uint32_t FieldGetFlags(const Field* field)
{
    return field->flags;
}
Class* FieldGetParent(const Field* field)
{
    return field->parent;
}
uint32_t FieldGetOffset(const Field* field)
{
    return field->offset;
}
const TypeRef* FieldGetType(const Field* field)
{
    return &field->type;
}
void* FieldGetStaticAddress(const Field* field)
{
    return field->staticAddress;
}
bool FieldHasAttribute(const Field* field, const Class* attributeClass)
{
    return Registry_FindAttribute(field->attributes, attributeClass, 0) != nullptr;
}
Object* FieldGetAttribute(const Field* field, const Class* attributeClass)
{
    return Registry_FindAttribute(field->attributes, attributeClass, 0);
}

TypeKind TypeGetKind(const TypeRef* type)
{
    return type->klass->kind;
}
bool TypeIsByRef(const TypeRef* type)
{
    return type->byRef != 0;
}
bool TypeIsOutParameter(const TypeRef* type)
{
    return type->byRef && (type->attributes & kParamOut);
}
Class* TypeGetClass(const TypeRef* type)
{
    return type->klass->Has(kClassArray) ? type->klass->elementClass : type->klass;
}
bool TypeEquals(const TypeRef* a, const TypeRef* b)
{
    return a->klass == b->klass && a->byRef == b->byRef;
}

char* TypeGetName(const TypeRef* type)
{
    std::string name;
    Registry_AppendTypeName(name, type->klass);
    if (type->byRef)
        name += "&";
    char* text = static_cast<char*>(std::malloc(name.size() + 1));
    std::memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

void Free(void* text)
{
    std::free(text);
}
} // namespace aotrun
