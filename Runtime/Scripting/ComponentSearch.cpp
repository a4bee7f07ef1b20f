// Component search: classification of the requested type, the three walks and the three kinds of
// result.
#include "Runtime/Scripting/ComponentSearch.h"

#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The script List<T> layout the engine writes directly (a contract with the class library).
constexpr size_t kScriptListItemsOffset = 16;
constexpr size_t kScriptListSizeOffset = 24;
constexpr size_t kScriptListVersionOffset = 28;

enum class ComponentSearchKind : UInt8
{
    Native,
    ScriptClass,
    Interface,
};

struct ComponentSearchType
{
    ComponentSearchKind kind = ComponentSearchKind::ScriptClass;
    ScriptingClassPtr klass = nullptr;
    const TypeDescriptor* nativeType = nullptr;
};

// Null class: the type object was null (or not a type).
ComponentSearchType ComponentSearch_Classify(ScriptingObjectPtr typeObject)
{
    ComponentSearchType type;
    type.klass = ScriptingClassFromSystemType(typeObject);
    if (type.klass == nullptr)
        return type;
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    type.nativeType = manager != nullptr ? manager->GetNativeTypeForScriptClass(type.klass) : nullptr;
    if (type.nativeType != nullptr)
        type.kind = ComponentSearchKind::Native;
    else if (ScriptingClassIsInterface(type.klass))
        type.kind = ComponentSearchKind::Interface;
    return type;
}

bool ComponentSearch_Matches(const ComponentSearchType& type, const GameObject::ComponentPair& pair)
{
    switch (type.kind)
    {
    case ComponentSearchKind::Native:
        return pair.typeIndex - type.nativeType->runtimeTypeIndex < type.nativeType->descendantCount;
    case ComponentSearchKind::ScriptClass:
    {
        if (!IsScriptComponentType(pair.typeIndex))
            return false;
        ScriptingClassPtr klass = GetScriptComponentClass(pair.component);
        return klass != nullptr && ScriptingClassHasParent(klass, type.klass);
    }
    case ComponentSearchKind::Interface:
    {
        ScriptingClassPtr klass = nullptr;
        if (IsScriptComponentType(pair.typeIndex))
            klass = GetScriptComponentClass(pair.component);
        else if (const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr())
            klass = manager->GetScriptClassForRuntimeType(pair.typeIndex);
        return klass != nullptr && ScriptingClassIsSubclassOf(klass, type.klass);
    }
    }
    return false;
}

struct ComponentSearchState
{
    const ComponentSearch& search;
    ComponentSearchType type;
    Kovra::Component* first = nullptr;
    dynamic_array<Kovra::Component*> matches{kMemTempAlloc};
    ScriptingExceptionPtr error = nullptr;
};

// True when a single-result search has its result (the walk stops).
bool ComponentSearch_OnGameObject(ComponentSearchState& state, const GameObject& go, bool includeInactive)
{
    if (!includeInactive && !go.IsActiveInHierarchy())
        return false;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        const GameObject::ComponentPair pair{go.GetComponentTypeIndexAtIndex(i),
                                             go.GetComponentPtrAtIndex(i)};
        if (!ComponentSearch_Matches(state.type, pair))
            continue;
        if (state.search.oneResult)
        {
            state.first = pair.component;
            return true;
        }
        if (state.matches.empty())
            state.matches.reserve(10);
        state.matches.push_back(pair.component);
    }
    return false;
}

bool ComponentSearch_Downward(ComponentSearchState& state, const GameObject& go, bool includeInactive)
{
    if (ComponentSearch_OnGameObject(state, go, includeInactive))
        return true;
    const Transform* transform = go.GetTransformPtr();
    if (transform == nullptr)
        return false;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        const Transform* child = transform->GetChild(i);
        const GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
        {
            if (state.error == nullptr)
                state.error =
                    CreateInvalidOperationException("Accessing game object transform hiearchy before loading "
                                                    "of scene has completed. This is not "
                                                    "allowed.");
            if (state.search.oneResult)
                return true;
            continue;
        }
        if ((childObject->IsSelfActive() || state.search.includeInactive) &&
            ComponentSearch_Downward(state, *childObject, state.search.includeInactive))
            return true;
    }
    return false;
}

void ComponentSearch_Upward(ComponentSearchState& state, const GameObject& start)
{
    for (const GameObject* go = &start; go != nullptr;)
    {
        if (ComponentSearch_OnGameObject(state, *go, state.search.includeInactive))
            return;
        const Transform* transform = go->GetTransformPtr();
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
}

// The class of the elements a List's current items array holds; null without one.
ScriptingClassPtr ComponentSearch_ListElementClass(ScriptingArrayPtr items)
{
    if (items == nullptr)
        return nullptr;
    ScriptingClassPtr arrayClass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(items));
    return ScriptingTypeGetClass(ScriptingClassGetType(arrayClass));
}

void ComponentSearch_FillList(ScriptingObjectPtr list, const dynamic_array<Kovra::Component*>& matches,
                              ScriptingClassPtr elementClass)
{
    char* fields = reinterpret_cast<char*>(list);
    ScriptingArrayPtr items = nullptr;
    std::memcpy(&items, fields + kScriptListItemsOffset, sizeof(items));
    const UInt32 count = static_cast<UInt32>(matches.size());
    if (GetScriptingArrayLength(items) < count)
    {
        // The list keeps the element class it was made with: a List<T> whose items array held
        // anything but T elements would break the script side's typing of it.
        if (ScriptingClassPtr listClass = ComponentSearch_ListElementClass(items))
            elementClass = listClass;
        ScriptingArrayPtr grown = ScriptingArrayNew(elementClass, sizeof(void*), count);
        if (grown == nullptr)
            return;
        items = grown;
        std::memcpy(fields + kScriptListItemsOffset, &items, sizeof(items));
    }
    for (UInt32 i = 0; i < count; ++i)
        ScriptingArraySetRef(items, i, GetOrCreateScriptingWrapper(matches[i]));
    for (UInt32 i = count; i < GetScriptingArrayLength(items); ++i)
        ScriptingArraySetRef(items, i, nullptr);
    SInt32 size = static_cast<SInt32>(count);
    std::memcpy(fields + kScriptListSizeOffset, &size, sizeof(size));
    SInt32 version = 0;
    std::memcpy(&version, fields + kScriptListVersionOffset, sizeof(version));
    ++version;
    std::memcpy(fields + kScriptListVersionOffset, &version, sizeof(version));
}

ScriptingObjectPtr ComponentSearch_NewArray(const dynamic_array<Kovra::Component*>& matches,
                                            ScriptingClassPtr elementClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(void*), matches.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < matches.size(); ++i)
        ScriptingArraySetRef(array, static_cast<UInt32>(i), GetOrCreateScriptingWrapper(matches[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}
} // namespace

ScriptingObjectPtr FindComponents(const ComponentSearch& search, ScriptingExceptionPtr* outException)
{
    ENGINE_ASSERT(outException != nullptr && search.gameObject != nullptr);
    *outException = nullptr;
    ComponentSearchState state{search, ComponentSearch_Classify(search.type)};
    if (state.type.klass == nullptr)
    {
        *outException = CreateArgumentException("Type cannot be null.");
        return nullptr;
    }
    if (search.gameObject == nullptr)
        return nullptr;

    if (!search.recursive)
        ComponentSearch_OnGameObject(state, *search.gameObject, true);
    else if (search.upward == 1)
        ComponentSearch_Upward(state, *search.gameObject);
    else
        ComponentSearch_Downward(state, *search.gameObject, true);
    *outException = state.error;

    if (search.oneResult)
        return state.error != nullptr ? nullptr : GetOrCreateScriptingWrapper(state.first);
    ScriptingClassPtr elementClass =
        search.typedArray ? state.type.klass : GetCoreModuleScriptingClasses().component;
    if (search.resultList != nullptr)
    {
        ComponentSearch_FillList(search.resultList, state.matches, elementClass);
        return nullptr;
    }
    return ComponentSearch_NewArray(state.matches, elementClass);
}

ScriptingObjectPtr FindComponentsOrRaise(const ComponentSearch& search)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = FindComponents(search, &exception);
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return result;
}

ScriptingObjectPtr FindComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type)
{
    const ComponentSearchType classified = ComponentSearch_Classify(type);
    if (classified.kind == ComponentSearchKind::Native && classified.klass != nullptr)
        return GetOrCreateScriptingWrapper(gameObject.QueryComponentByType(classified.nativeType));
    ComponentSearch search;
    search.gameObject = &gameObject;
    search.type = type;
    search.oneResult = true;
    search.includeInactive = true;
    search.typedArray = true;
    return FindComponentsOrRaise(search);
}
