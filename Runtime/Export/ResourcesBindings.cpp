// Native halves of KovraEngine.Resources: loading by path from the resource table, listing every
// object of a type (assets included) and the built-in resources by type and name.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Resources/BuiltinResources.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
struct ResourcesLoadRequest
{
    ScriptingObjectPtr typeObject;
    ScriptingClassPtr requestedClass;
    ScriptingObjectPtr result;
};

// A candidate counts when its script class is the requested one or derives from it; a game object
// stands in for its component of the requested type.
Object* ResourcesBindings_AcceptScriptType(Object& candidate, void* userData)
{
    auto* request = static_cast<ResourcesLoadRequest*>(userData);
    ScriptingObjectPtr wrapper = ScriptingWrapperForInstanceID(candidate.GetInstanceID());
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), request->requestedClass))
    {
        request->result = wrapper;
        return &candidate;
    }
    if (candidate.Is<GameObject>())
    {
        ScriptingObjectPtr component = FindComponentFastPath(static_cast<GameObject&>(candidate), request->typeObject);
        if (component != nullptr)
        {
            request->result = component;
            return &candidate;
        }
    }
    return nullptr;
}

ScriptingObjectPtr ResourcesBindings_Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    if (systemTypeInstance == nullptr)
    {
        ScriptingRaiseException(CreateArgumentNullException("systemTypeInstance"));
    }
    ScriptingClassPtr requestedClass = ScriptingClassFromSystemType(systemTypeInstance);
    ResourceManager* manager = GetResourceManager();
    if (path == nullptr || requestedClass == nullptr || manager == nullptr)
        return nullptr;
    ResourcesLoadRequest request{systemTypeInstance, requestedClass, nullptr};
    manager->LoadResource(ScriptingStringToCoreString(path).c_str(), &ResourcesBindings_AcceptScriptType, &request);
    return request.result;
}

ScriptingArrayPtr ResourcesBindings_FindObjectsOfTypeAll(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindObjectsAll);
}

ScriptingObjectPtr ResourcesBindings_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    if (type == nullptr)
    {
        ScriptingRaiseException(CreateArgumentNullException("type"));
    }
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    const TypeDescriptor* nativeType = klass != nullptr ? GetNativeTypeForScriptClassHierarchy(klass) : nullptr;
    if (nativeType == nullptr || path == nullptr)
        return nullptr;
    Object* resource = GetBuiltinResourceManager().GetResource(nativeType, ScriptingStringToCoreString(path).c_str());
    return resource != nullptr ? ScriptingWrapperForInstanceID(resource->GetInstanceID()) : nullptr;
}
} // namespace

void RegisterResourcesBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.Resources::Load", reinterpret_cast<const void*>(&ResourcesBindings_Load)},
        {"KovraEngine.Resources::FindObjectsOfTypeAll",
         reinterpret_cast<const void*>(&ResourcesBindings_FindObjectsOfTypeAll)},
        {"KovraEngine.Resources::GetBuiltinResource",
         reinterpret_cast<const void*>(&ResourcesBindings_GetBuiltinResource)},
    };
    RegisterInternalCallEntries(entries);
}
