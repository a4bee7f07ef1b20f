// The 502 script class proxies: their descriptions (ScriptingProxies.def), caches, static
// registration nodes and the three functions of each proxy. The per-proxy functions are generated
// from one routine each, by index, so the registry receives plain functions without arguments.
// Registration order: the static registration run sorts nodes of equal order by address, so the
// nodes sit in one array in registration order.
#include "Runtime/Scripting/Proxies/ScriptingProxies.h"

#include <cstdio>
#include <utility>

#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Scripting/Internal/ScriptingProxyCaches.h"
#include "Runtime/Scripting/Proxies/ScriptingProxyRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
#define KOVRA_PROXY(module, nameSpace, enclosingClass, className, genericArity, elementSize, fields)           \
    {"KovraEngine." #module "Module.dll", nameSpace, enclosingClass, className, genericArity, elementSize,     \
     ScriptingProxyFields::fields},
constexpr ScriptingProxyInfo kProxyInfos[] = {
#include "Runtime/Scripting/Proxies/ScriptingProxies.def"
};
#undef KOVRA_PROXY
constexpr UInt32 kProxyCount = sizeof(kProxyInfos) / sizeof(kProxyInfos[0]);
static_assert(kProxyCount == 502);

void ScriptingProxyRegistry_Walk(ScriptingProxyCallback ScriptingProxyEntry::*callback)
{
    ScriptingProxyRegistry& registry = GetScriptingProxyRegistry();
    for (size_t i = 0; i < registry.GetCount(); ++i)
    {
        const ScriptingProxyCallback function = registry.GetEntry(i).*callback;
        if (function != nullptr)
            function();
    }
}

// The static initialisers' groups, in order; each is a run of consecutive proxies.
constexpr UInt32 kProxyGroupSizes[] = {10, 28, 34, 11, 314, 10, 20, 75};
constexpr UInt32 kCoreModuleProxyFirst = 10 + 28 + 34 + 11;
constexpr UInt32 kCoreModuleProxyCount = 314;
static_assert(10 + 28 + 34 + 11 + 314 + 10 + 20 + 75 == kProxyCount);

constexpr bool ScriptingProxies_TextEquals(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr UInt32 ScriptingProxies_IndexOf(const char* assemblyName, const char* nameSpace, const char* className)
{
    for (UInt32 i = 0; i < kProxyCount; ++i)
    {
        if (ScriptingProxies_TextEquals(kProxyInfos[i].assemblyName, assemblyName) &&
            ScriptingProxies_TextEquals(kProxyInfos[i].nameSpace, nameSpace) &&
            ScriptingProxies_TextEquals(kProxyInfos[i].className, className) &&
            kProxyInfos[i].enclosingClass[0] == '\0' && kProxyInfos[i].genericArity == 0)
            return i;
    }
    return kProxyCount;
}
constexpr UInt32 kGUIStyleProxy = ScriptingProxies_IndexOf("KovraEngine.IMGUIModule.dll", "KovraEngine", "GUIStyle");
static_assert(kGUIStyleProxy < kProxyCount);

ScriptingProxyCache s_proxyCaches[kProxyCount];
ScriptingProxyFieldRecord s_guiContentFields[3] = {
    {-1, "Text", nullptr}, {-1, "Image", nullptr}, {-1, "Tooltip", nullptr}};
const char* const kGUIContentScriptFields[3] = {"m_Text", "m_Image", "m_Tooltip"};
ScriptingProxyFieldRecord s_objectCachedPtrField = {-1, "CachedPtr", nullptr};
StaticInitNode s_proxyNodes[kProxyCount];

void ScriptingProxies_FieldRecords(ScriptingProxyFields fields, ScriptingProxyFieldRecord** outRecords,
                                   const char* const** outScriptNames, int* outCount)
{
    static const char* const kObjectScriptFields[1] = {"m_CachedPtr"};
    *outCount = 0;
    if (fields == ScriptingProxyFields::GUIContent)
    {
        *outRecords = s_guiContentFields;
        *outScriptNames = kGUIContentScriptFields;
        *outCount = 3;
    }
    else if (fields == ScriptingProxyFields::Object)
    {
        *outRecords = &s_objectCachedPtrField;
        *outScriptNames = kObjectScriptFields;
        *outCount = 1;
    }
}

void ScriptingProxies_ClearFields(ScriptingProxyFields fields)
{
    ScriptingProxyFieldRecord* records = nullptr;
    const char* const* scriptNames = nullptr;
    int count = 0;
    ScriptingProxies_FieldRecords(fields, &records, &scriptNames, &count);
    for (int i = 0; i < count; ++i)
    {
        records[i].offset = -1;
        records[i].field = nullptr;
    }
}

void ScriptingProxies_Reset(UInt32 index)
{
    ScriptingProxyCache& cache = s_proxyCaches[index];
    cache.klass = nullptr;
    ManagedObjectHandle::Release(cache.array);
    ScriptingProxies_ClearFields(kProxyInfos[index].fields);
}

void ScriptingProxies_Fill(UInt32 index)
{
    const ScriptingProxyInfo& info = kProxyInfos[index];
    ScriptingProxyCache& cache = s_proxyCaches[index];
    // A fill over a filled cache (set-up run twice) would otherwise leave the earlier array pinned
    // for the life of the process.
    ScriptingProxies_Reset(index);

    // Nested classes are found through their enclosing class, generic ones by "Name`N".
    char lookupName[256];
    const bool isNested = info.enclosingClass[0] != '\0';
    if (info.genericArity != 0)
        std::snprintf(lookupName, sizeof(lookupName), "%s%s%s`%d", info.enclosingClass, isNested ? "/" : "",
                      info.className, info.genericArity);
    else
        std::snprintf(lookupName, sizeof(lookupName), "%s%s%s", info.enclosingClass, isNested ? "/" : "",
                      info.className);
    cache.klass = FindScriptingClass(info.assemblyName, info.nameSpace, lookupName);
    if (cache.klass == nullptr)
        return;
    ManagedObjectHandle::AcquireStrong(cache.array, ScriptingArrayNew(cache.klass, info.elementSize, 0));

    ScriptingProxyFieldRecord* records = nullptr;
    const char* const* scriptNames = nullptr;
    int count = 0;
    ScriptingProxies_FieldRecords(info.fields, &records, &scriptNames, &count);
    for (int i = 0; i < count; ++i)
    {
        records[i].field = ScriptingClassGetField(cache.klass, scriptNames[i]);
        if (records[i].field != nullptr)
            records[i].offset = static_cast<SInt32>(ScriptingFieldGetOffset(records[i].field));
    }
}

template <UInt32 Index>
void ScriptingProxies_InitAt()
{
    ScriptingProxies_Fill(Index);
}

template <UInt32 Index>
void ScriptingProxies_ResetAt()
{
    ScriptingProxies_Reset(Index);
}

template <UInt32 Index>
void ScriptingProxies_RegisterAt(void*)
{
    const ScriptingProxyInfo& info = kProxyInfos[Index];
    const core::string name =
        MakeScriptingProxyName(info.nameSpace, info.enclosingClass, info.className, info.genericArity);
    RegisterScriptingProxy(GetScriptingProxyRegistry(), name.c_str(), &ScriptingProxies_InitAt<Index>,
                           &ScriptingProxies_ResetAt<Index>);
}

template <UInt32... Indices>
constexpr auto ScriptingProxies_MakeRegistrations(std::integer_sequence<UInt32, Indices...>)
{
    struct Registrations
    {
        StaticInitCallback functions[sizeof...(Indices)];
    };
    return Registrations{{&ScriptingProxies_RegisterAt<Indices>...}};
}
constexpr auto kProxyRegistrations = ScriptingProxies_MakeRegistrations(std::make_integer_sequence<UInt32, kProxyCount>());

// Empties the caches of one group and links its registration nodes.
void ScriptingProxies_InitializeGroup(UInt32 first, UInt32 count)
{
    for (UInt32 i = first; i < first + count; ++i)
    {
        // No GC handle, weakness 0, no object: what acquiring no object leaves, written without
        // calling into the runtime, which does not exist yet when the program is loaded.
        s_proxyCaches[i] = ScriptingProxyCache();
        ScriptingProxies_ClearFields(kProxyInfos[i].fields);
        RegisterStaticInitCallbacks(&s_proxyNodes[i], kProxyRegistrations.functions[i], nullptr, 0, nullptr);
    }
}

// The program loader's static initialisers of every group, in group order; the nodes are unlinked
// at process exit.
struct ScriptingProxiesStaticInit
{
    ScriptingProxiesStaticInit()
    {
        UInt32 first = 0;
        for (UInt32 size : kProxyGroupSizes)
        {
            if (first == kCoreModuleProxyFirst)
                InitializeCoreModuleProxies();
            else
                ScriptingProxies_InitializeGroup(first, size);
            first += size;
        }
    }
    ~ScriptingProxiesStaticInit()
    {
        for (StaticInitNode& node : s_proxyNodes)
            UnregisterStaticInitCallbacks(&node);
    }
};
ScriptingProxiesStaticInit s_proxiesStaticInit;
} // namespace

void InitializeCoreModuleProxies()
{
    // Linking a node again would clear its has-run mark and register its proxy a second time.
    static bool s_initialized = false;
    if (s_initialized)
        return;
    s_initialized = true;
    ScriptingProxies_InitializeGroup(kCoreModuleProxyFirst, kCoreModuleProxyCount);
}

// The registry walks live with the proxies: a program that runs them links every proxy's
// registration node with them (a static library drops object files nothing refers to).
void RunScriptingProxyInits()
{
    ScriptingProxyRegistry_Walk(&ScriptingProxyEntry::init);
}

void RunScriptingProxyResets()
{
    ScriptingProxyRegistry_Walk(&ScriptingProxyEntry::reset);
}

core::string MakeScriptingProxyName(const char* nameSpace, const char* enclosingClass, const char* className,
                                    int genericArity)
{
    core::string name("::Scripting::");
    for (const char* c = nameSpace; *c != '\0'; ++c)
    {
        if (*c == '.')
            name += "::";
        else
            name += *c;
    }
    name += "::";
    if (enclosingClass != nullptr && enclosingClass[0] != '\0')
    {
        name += enclosingClass;
        name += "::";
    }
    name += className;
    if (genericArity != 0)
    {
        char arity[16];
        std::snprintf(arity, sizeof(arity), "_%d", genericArity);
        name += arity;
    }
    name += "Proxy";
    return name;
}

const ScriptingProxyFieldRecord& GetGUIContentProxyField(GUIContentProxyField which)
{
    return s_guiContentFields[which];
}

ScriptingClassPtr GetGUIStyleProxyClass()
{
    return s_proxyCaches[kGUIStyleProxy].klass;
}

const ScriptingProxyFieldRecord& GetObjectProxyCachedPtrField()
{
    return s_objectCachedPtrField;
}

UInt32 GetScriptingProxyCount()
{
    return kProxyCount;
}

const ScriptingProxyInfo& GetScriptingProxyInfo(UInt32 index)
{
    return kProxyInfos[index];
}

const ScriptingProxyCache& GetScriptingProxyCache(UInt32 index)
{
    return s_proxyCaches[index];
}
