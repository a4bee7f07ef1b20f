// Game-object creation, component add/remove with required components, and the destruction family.
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Internal/TransformChangeSystems.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
struct RequiredComponentsState
{
    bool built = false;
    dynamic_array<RequiredComponentPair> pairs{kMemBaseObject};
    dynamic_array<dynamic_array<const TypeDescriptor*>> byType{kMemBaseObject};
    dynamic_array<const TypeDescriptor*> none{kMemBaseObject};
};
RequiredComponentsState& GameObjectUtility_Required()
{
    static RequiredComponentsState* s_state = new RequiredComponentsState();
    return *s_state;
}

Mutex& GameObjectUtility_DestructionMutex()
{
    static Mutex* s_mutex = new Mutex();
    return *s_mutex;
}

void GameObjectUtility_Fail(core::string* outError, const core::string& text, SInt32 context)
{
    LOG_ERROR_OBJECT(context, "%s", text.c_str());
    if (outError != nullptr)
        *outError = text;
}

bool GameObjectUtility_HasComponentDerivedFrom(const GameObject& go, const TypeDescriptor* type,
                                               const Kovra::Component* except)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (go.GetComponentPtrAtIndex(i) != except &&
            go.GetComponentTypeIndexAtIndex(i) - type->runtimeTypeIndex < type->descendantCount)
            return true;
    return false;
}

// Game objects below and including root, children before parents.
void GameObjectUtility_CollectPostOrder(Transform* root, dynamic_array<SInt32>& out)
{
    dynamic_array<Transform*> preorder(kMemTempAlloc);
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        preorder.push_back(t);
        for (int i = 0; i < t->GetChildrenCount(); ++i)
            stack.push_back(t->GetChild(i));
    }
    for (size_t i = preorder.size(); i-- > 0;)
        if (preorder[i]->GetGameObjectPtr() != nullptr)
            out.push_back(preorder[i]->GetGameObjectPtr()->GetInstanceID());
}

// Tears down a game object with its children: deactivation first (receivers may run and destroy
// more), then detach from the parent, then the whole tree, children first, each with its components.
void GameObjectUtility_DestroyGameObjectHierarchy(GameObject* go, ObjectFileDetach detach)
{
    const SInt32 goID = go->GetInstanceID();
    if (go->IsDestroying())
        return;
    dynamic_array<SInt32> marked(kMemTempAlloc);
    if (Transform* t = go->GetTransformPtr())
        GameObjectUtility_CollectPostOrder(t, marked);
    else
        marked.push_back(goID);
    for (SInt32 id : marked)
        ResolveGameObject(id)->SetDestroying();
    if (go->IsActiveInHierarchy())
        go->DeactivateHierarchy(kDeactivateDestroyGameObject);
    if (ResolveGameObject(goID) != go)
        return;
    Transform* root = go->GetTransformPtr();
    dynamic_array<SInt32> gameObjects(kMemTempAlloc);
    if (root != nullptr)
    {
        root->DetachForDestroy();
        if (ResolveGameObject(goID) != go)
            return;
        GameObjectUtility_CollectPostOrder(root, gameObjects);
        root->ReleaseTreeHierarchy();
    }
    else
    {
        gameObjects.push_back(goID);
    }
    for (SInt32 id : gameObjects)
    {
        GameObject* g = ResolveGameObject(id);
        if (g == nullptr)
            continue;
        // Components in reverse so the Transform (index 0) goes last.
        while (g->GetComponentCount() > 0)
        {
            Kovra::Component* component = g->GetComponentPtrAtIndex(g->GetComponentCount() - 1);
            const SInt32 componentID = component->GetInstanceID();
            component->WillDestroyComponent();
            // The notice runs script code, which may have destroyed this component (or others of the
            // list) already: only a component still here is taken out and destroyed.
            if (Object::IDToPointer(componentID) != component)
                continue;
            const int index = g->GetComponentIndex(component);
            if (index >= 0)
                g->RemoveComponentAtIndexInternal(index);
            DestroyObjectCore(component, detach);
        }
        DestroyObjectCore(g, detach);
    }
}
} // namespace

// --- creation ------------------------------------------------------------------------------------

GameObject* CreateGameObjectWithHideFlags(const char* name, bool isActive, UInt32 hideFlags,
                                          const char* componentName, ...)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateInstanceOfType(GameObject::GetTypeStatic(), kMemBaseObject));
    go->ResetToDefaults();
    go->SetName(name);
    go->SetHideFlags(hideFlags);
    go->SetActive(isActive);
    // A Transform subclass in the list (a RectTransform) takes the Transform's place: a game object
    // has exactly one transform, and it is always the first component.
    const TypeDescriptor* transformType = Transform::GetTypeStatic();
    va_list args;
    va_start(args, componentName);
    for (const char* c = componentName; c != nullptr; c = va_arg(args, const char*))
    {
        const TypeDescriptor* type = FindNativeTypeByName(std::strncmp(c, "Kovra.", 6) == 0 ? c + 6 : c);
        if (type != nullptr && type->IsDerivedFrom(Transform::GetTypeStatic()))
            transformType = type;
    }
    va_end(args);
    AddComponent(*go, transformType);
    // A new game object belongs to the active scene from the start, so the awakes of its components
    // already find it there.
    if (Transform* transform = go->GetTransformPtr())
        AddToActiveSceneRootList(*transform);
    va_start(args, componentName);
    for (const char* c = componentName; c != nullptr; c = va_arg(args, const char*))
    {
        const TypeDescriptor* type = FindNativeTypeByName(std::strncmp(c, "Kovra.", 6) == 0 ? c + 6 : c);
        if (type == nullptr || !type->IsDerivedFrom(Transform::GetTypeStatic()))
            AddComponentByClassName(*go, c);
    }
    va_end(args);
    go->AwakeWithMode(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return go;
}

GameObject* CreateGameObject(const char* name, bool isActive)
{
    return CreateGameObjectWithHideFlags(name != nullptr ? name : "New Game Object", isActive, 0, nullptr);
}

// --- components ----------------------------------------------------------------------------------

void AddRequiredComponentPairs(const RequiredComponentPair* pairs, size_t count)
{
    RequiredComponentsState& state = GameObjectUtility_Required();
    for (size_t i = 0; i < count; ++i)
        state.pairs.push_back(pairs[i]);
    state.built = false;
}

// Gives the requirement to the component class and every registered class derived from it; a pair
// with an unregistered class adds nothing, and a requirement already listed counts once.
static void GameObjectUtility_AddRequirement(RequiredComponentsState& state, const TypeDescriptor* component,
                                             const TypeDescriptor* required)
{
    if (component == nullptr || required == nullptr || !component->IsRegistered() || !required->IsRegistered())
        return;
    for (UInt32 k = 0; k < component->descendantCount; ++k)
    {
        dynamic_array<const TypeDescriptor*>& list = state.byType[component->runtimeTypeIndex + k];
        bool present = false;
        for (const TypeDescriptor* t : list)
            present = present || t == required;
        if (!present)
            list.push_back(required);
    }
}

const dynamic_array<const TypeDescriptor*>& FindRequiredComponentTypes(const TypeDescriptor* type)
{
    RequiredComponentsState& state = GameObjectUtility_Required();
    if (!state.built)
    {
        const UInt32 typeCount = TypeRegistry::GetTypeCount();
        state.byType.clear();
        state.byType.resize(typeCount);
        for (const RequiredComponentPair& pair : state.pairs)
            GameObjectUtility_AddRequirement(state, pair.component, pair.required);
        // The modules' descriptors, in registration order; their classes are named, and a class this
        // build does not register is skipped without a message.
        for (const ModuleDescriptor* descriptor : GetModuleRegistry().GetModuleDescriptors())
        {
            for (UInt64 i = 0; i < descriptor->requiredComponentCount; ++i)
            {
                const ModuleRequiredComponentPair& pair = descriptor->requiredComponents[i];
                GameObjectUtility_AddRequirement(state, FindNativeTypeByName(pair.componentClassName),
                                                 FindNativeTypeByName(pair.requiredClassName));
            }
        }
        state.built = true;
    }
    if (type == nullptr || type->runtimeTypeIndex >= state.byType.size())
        return state.none;
    return state.byType[type->runtimeTypeIndex];
}

// Replaces the game object's transform by a new one of type (a subclass of the current one's
// class). The new transform keeps the old one's instance ID, so every reference by ID (PPtr, stored
// IDs, file identity) now names it; the old object gets the new one's fresh ID and is destroyed. The
// slot in the hierarchy, the parent's child entry, the children, the local pose and the change and
// hierarchy interests move over. Systems that keep transform pointers hear kHierarchyTransformReplaced.
static Kovra::Component* GameObjectUtility_ReplaceTransform(GameObject& go, const TypeDescriptor* type)
{
    Transform* old = go.GetTransformPtr();
    Transform* fresh = static_cast<Transform*>(Object::CreateInstanceOfType(type, kMemBaseObject));
    fresh->ResetToDefaults();
    fresh->TakePlaceOfInternal(*old);
    go.ReplaceComponentAtIndexInternal(0, fresh);
    Object::SwapInstanceIDsInternal(*old, *fresh);
    const SInt32 id = fresh->GetInstanceID();
    DestroyObjectNoChecks(old);
    if (fresh->Is<RectTransform>())
        static_cast<RectTransform*>(fresh)->AdoptLocalPositionInternal();
    fresh->AwakeWithMode(go.IsActiveInHierarchy()
                             ? (kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)
                             : kDefaultAwakeFromLoad);
    if (Object::IDToPointer(id) != fresh)
        return nullptr; // destroyed by its own awake
    Transform* replaced = fresh;
    DispatchHierarchyChange(&replaced, 1, kHierarchyTransformReplaced);
    if (Object::IDToPointer(id) != fresh || fresh->GetGameObjectPtr() != &go)
        return nullptr;
    MessageData data(type, reinterpret_cast<intptr_t>(fresh));
    go.SendMessageAny(kDidAddComponent, data);
    if (fresh->GetGameObjectPtr() == &go)
        go.UpdateSupportedMessages();
    return Object::IDToPointer(id) == fresh ? fresh : nullptr;
}

Kovra::Component* AddComponent(GameObject& go, const TypeDescriptor* type, core::string* outError)
{
    TypeRegistry::Finalize();
    if (type == nullptr || !type->IsRegistered())
    {
        GameObjectUtility_Fail(outError,
                               Format("Can't add component because class '%s' doesn't exist!",
                                      type != nullptr ? type->className : "<null>"),
                               go.GetInstanceID());
        return nullptr;
    }
    if (!type->IsDerivedFrom(Kovra::Component::GetTypeStatic()))
    {
        GameObjectUtility_Fail(
            outError,
            Format("Can't add component because '%s' is not derived from Component.", type->className),
            go.GetInstanceID());
        return nullptr;
    }
    if (type->factory == nullptr)
    {
        GameObjectUtility_Fail(outError,
                               Format("Can't add component '%s' to %s because it is an abstract class.",
                                      type->className, go.GetName()),
                               go.GetInstanceID());
        return nullptr;
    }
    // A game object has exactly one Transform, and it is always the first component. Asking for a
    // subclass of the transform it has (a RectTransform on a plain Transform) converts it in place.
    const bool isTransform = type->IsDerivedFrom(Transform::GetTypeStatic());
    if (isTransform && go.GetTransformPtr() != nullptr &&
        (!type->IsDerivedFrom(go.GetTransformPtr()->GetRuntimeType()) ||
         type == go.GetTransformPtr()->GetRuntimeType()))
    {
        GameObjectUtility_Fail(outError,
                               Format("Can't add component '%s' to %s because such a component is already "
                                      "added to the game object!",
                                      type->className, go.GetName()),
                               go.GetInstanceID());
        return nullptr;
    }
    if (!isTransform && go.GetTransformPtr() == nullptr)
    {
        GameObjectUtility_Fail(outError,
                               Format("Can't add component '%s' to %s because it has no Transform.",
                                      type->className, go.GetName()),
                               go.GetInstanceID());
        return nullptr;
    }
    // Check every required class can be produced before changing anything.
    const dynamic_array<const TypeDescriptor*>& required = FindRequiredComponentTypes(type);
    for (const TypeDescriptor* r : required)
    {
        if (!GameObjectUtility_HasComponentDerivedFrom(go, r, nullptr) && r->factory == nullptr)
        {
            GameObjectUtility_Fail(
                outError,
                Format("Can't add component '%s' to %s because it requires '%s', which cannot be created.",
                       type->className, go.GetName(), r->className),
                go.GetInstanceID());
            return nullptr;
        }
    }
    for (const TypeDescriptor* r : required)
        if (!GameObjectUtility_HasComponentDerivedFrom(go, r, nullptr) &&
            AddComponent(go, r, outError) == nullptr)
            return nullptr;

    if (isTransform && go.GetTransformPtr() != nullptr)
        return GameObjectUtility_ReplaceTransform(go, type);

    Kovra::Component* component =
        static_cast<Kovra::Component*>(Object::CreateInstanceOfType(type, kMemBaseObject));
    component->ResetToDefaults();
    go.AddComponentInternal(component);
    const SInt32 id = component->GetInstanceID();
    component->AwakeWithMode(go.IsActiveInHierarchy()
                                 ? (kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)
                                 : kDefaultAwakeFromLoad);
    if (Object::IDToPointer(id) != component)
        return nullptr; // destroyed by its own awake
    MessageData data(type, reinterpret_cast<intptr_t>(component));
    go.SendMessageAny(kDidAddComponent, data);
    if (component->GetGameObjectPtr() == &go)
        go.UpdateSupportedMessages();
    return Object::IDToPointer(id) == component ? component : nullptr;
}

Kovra::Component* AddComponentByClassName(GameObject& go, const char* className, core::string* outError)
{
    const char* name = className != nullptr ? className : "";
    if (std::strncmp(name, "Kovra.", 6) == 0)
        name += 6;
    const TypeDescriptor* type = FindNativeTypeByName(name);
    if (type == nullptr)
    {
        GameObjectUtility_Fail(outError,
                               Format("Can't add component because class '%s' doesn't exist!", name),
                               go.GetInstanceID());
        return nullptr;
    }
    return AddComponent(go, type, outError);
}

bool RemoveComponentAtIndex(GameObject& go, int index, core::string* outError)
{
    if (index < 0 || index >= go.GetComponentCount())
        return false;
    Kovra::Component* component = go.GetComponentPtrAtIndex(index);
    const TypeDescriptor* type = component->GetRuntimeType();
    if (index == 0 && go.GetTransformPtr() == component)
    {
        GameObjectUtility_Fail(
            outError, Format("Can't remove %s because %s depends on it", type->className, "GameObject"),
            go.GetInstanceID());
        return false;
    }
    // Refused when another component needs a class that only this component provides.
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Kovra::Component* other = go.GetComponentPtrAtIndex(i);
        if (other == component)
            continue;
        for (const TypeDescriptor* r : FindRequiredComponentTypes(other->GetRuntimeType()))
        {
            if (component->Is(r) && !GameObjectUtility_HasComponentDerivedFrom(go, r, component))
            {
                GameObjectUtility_Fail(outError,
                                       Format("Can't remove %s because %s depends on it", type->className,
                                              other->GetRuntimeType()->className),
                                       go.GetInstanceID());
                return false;
            }
        }
    }
    go.RemoveComponentAtIndexInternal(index);
    MessageData data(type, reinterpret_cast<intptr_t>(component));
    go.SendMessageAny(kDidRemoveComponent, data);
    go.UpdateSupportedMessages();
    return true;
}

// --- destruction ---------------------------------------------------------------------------------

bool CanDestroyObject(Object* object)
{
    if (object == nullptr)
        return false;
    // A transform goes only with its game object.
    if (object->Is<Transform>() && static_cast<Transform*>(object)->GetGameObjectPtr() != nullptr)
    {
        LOG_ERROR_OBJECT(object->GetInstanceID(),
                         "Destroying the transform component of a game object is not allowed.");
        return false;
    }
    // While a game object runs its deactivation its component list is being walked.
    const GameObject* go = object->Is<GameObject>() ? static_cast<GameObject*>(object)
                           : object->Is<Kovra::Component>()
                               ? static_cast<Kovra::Component*>(object)->GetGameObjectPtr()
                               : nullptr;
    if (go != nullptr && go->IsDeactivating())
    {
        LOG_ERROR_OBJECT(object->GetInstanceID(), "Destroying object \"%s\" is not allowed at this time.",
                         object->GetName());
        return false;
    }
    return true;
}

namespace
{
void GameObjectUtility_DestroyNoChecks(Object* object, ObjectFileDetach detach)
{
    if (object == nullptr)
        return;
    if (object->Is<GameObject>())
    {
        GameObjectUtility_DestroyGameObjectHierarchy(static_cast<GameObject*>(object), detach);
        return;
    }
    if (object->Is<Kovra::Component>())
    {
        Kovra::Component* component = static_cast<Kovra::Component*>(object);
        const SInt32 id = component->GetInstanceID();
        if (component->IsActive())
            component->Deactivate(kDeactivateDestroyComponent);
        if (Object::IDToPointer(id) != component)
            return;
        component->WillDestroyComponent();
        if (Object::IDToPointer(id) != component)
            return; // destroyed by its own destroy notice
        if (GameObject* go = component->GetGameObjectPtr())
        {
            const int index = go->GetComponentIndex(component);
            if (index >= 0)
            {
                go->RemoveComponentAtIndexInternal(index);
                MessageData data(component->GetRuntimeType(), reinterpret_cast<intptr_t>(component));
                go->SendMessageAny(kDidRemoveComponent, data);
                go->UpdateSupportedMessages();
            }
        }
        if (Object::IDToPointer(id) == component)
            DestroyObjectCore(component, detach);
        return;
    }
    DestroyObjectCore(object, detach);
}
} // namespace

void DestroyObjectNoChecks(Object* object)
{
    GameObjectUtility_DestroyNoChecks(object, kMarkDestroyedInFile);
}

void DeferImmediateDestruction(SInt32 instanceID);

void DestroyObjectImmediate(Object* object)
{
    if (object == nullptr)
        return;
    if ((GetExecutionRestrictions() & kDisallowImmediateDestruction) != 0)
    {
        DeferImmediateDestruction(object->GetInstanceID());
        return;
    }
    if (!CanDestroyObject(object))
        return;
    DestroyObjectNoChecks(object);
}

void DestroyObjectImmediateByID(SInt32 instanceID)
{
    DestroyObjectImmediate(Object::IDToPointer(instanceID));
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    MutexLockGuard lock(GameObjectUtility_DestructionMutex());
    DestroyObjectNoChecks(object);
}

void DestroyObjectByInstanceID(SInt32 instanceID, bool dropPersistentIdentity)
{
    if (dropPersistentIdentity)
        MakeObjectUnpersistent(instanceID);
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    MutexLockGuard lock(GameObjectUtility_DestructionMutex());
    // Without the flag the stored object stays reachable through its ID (unloading, not destroying).
    GameObjectUtility_DestroyNoChecks(object, kKeepFileIdentity);
}
