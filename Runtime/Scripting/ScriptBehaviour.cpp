// ScriptBehaviour: its type record and registration, its script reference, its serialized form and
// the Object and Component operations that are not part of the enabled-state lifecycle
// (ScriptBehaviour_Lifecycle.cpp).
#include "Runtime/Scripting/ScriptBehaviour.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviourPropertyBinding.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(ScriptBehaviour, 114);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ScriptBehaviour)

namespace
{
IManagedObjectHost* ScriptBehaviour_HostOf(Object* object)
{
    return static_cast<ScriptBehaviour*>(object);
}
// Its script fields live in the instance: the serialization layer treats it as script-backed.
void* ScriptBehaviour_InstanceOf(Object* object)
{
    return static_cast<ScriptBehaviour*>(object)->GetInstance();
}
const TypeAttribute kScriptBehaviourAttributes[] = {
    {kTypeAttributeManagedObjectHost, reinterpret_cast<const void*>(&ScriptBehaviour_HostOf)},
    {kTypeAttributeScriptInstanceAccessor, reinterpret_cast<const void*>(&ScriptBehaviour_InstanceOf)},
};

void ScriptBehaviour_PostRegistration()
{
    RegisterFieldNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldNameConversion("ScriptBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    CreateScriptBehaviourPropertyBinding();
    ScriptBehaviour::RegisterMessageHandlers();
}

// Messages by name and delayed calls reach script components through these.
ScriptingMethodPtr ScriptBehaviour_FindMethod(Object& component, const char* methodName)
{
    return FindScriptMethodCached(GetScriptComponentClass(&component), methodName);
}
void ScriptBehaviour_CallWithArgument(Object& component, ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    if (component.Is<ScriptBehaviour>())
        static_cast<ScriptBehaviour&>(component).CallMethodWithArgument(method, argument);
}
void ScriptBehaviour_CallByName(Object& component, const char* methodName)
{
    if (component.Is<ScriptBehaviour>())
        static_cast<ScriptBehaviour&>(component).CallMethodByName(methodName);
}
const ScriptComponentCalls kScriptBehaviourCalls = {&ScriptBehaviour_FindMethod, &ScriptBehaviour_CallWithArgument,
                                                    &ScriptBehaviour_CallByName};

SInt32 ScriptBehaviour_KindOfScript(SInt32 scriptInstanceID)
{
    Object* object = DereferencePPtr(scriptInstanceID);
    return object != nullptr && object->Is<ScriptAsset>() ? GetScriptAssetKind(static_cast<ScriptAsset*>(object))
                                                          : kScriptKindNotInitialized;
}
} // namespace

// --- the script reference ------------------------------------------------------------------------------

bool ManagedScriptBehaviourRef::HasNoInstance(Object& owner) const
{
    ScriptingObjectPtr instance = static_cast<ScriptingObjectPtr>(GetInstance(owner));
    return instance == nullptr || !ScriptBehaviour::IsInstanceAlive(instance);
}

void* ManagedScriptBehaviourRef::GetInstance(Object& owner) const
{
    return GetManagedObjectHandleTarget(owner.GetCachedScriptingObjectHandle());
}

void ManagedScriptBehaviourRef::SetInstance(Object& owner, void* instance)
{
    owner.SetCachedScriptingObject(instance);
}

void ManagedScriptBehaviourRef::CleanupInstance(Object& owner)
{
    SerializableManagedRef::CleanupInstance(owner);
    m_MethodTable = nullptr;
    m_IsStateMachineBehaviour = false;
}

void ManagedScriptBehaviourRef::RebuildInstance(Object& owner, void* scriptClass, void* wrapper)
{
    ScriptBehaviour& behaviour = static_cast<ScriptBehaviour&>(owner);
    const SInt32 ownerID = owner.GetInstanceID();
    const bool wasAdded = behaviour.IsAddedToManager();
    if (wasAdded)
        behaviour.RemoveFromManager();
    if (Object::IDToPointer(ownerID) != &owner)
        return;
    SerializableManagedRef::RebuildInstance(owner, scriptClass, wrapper);
    if (wasAdded && Object::IDToPointer(ownerID) == &owner && behaviour.IsAddedToManager())
        behaviour.AddToManager();
}

void ManagedScriptBehaviourRef::ReportMissingScript(Object& owner)
{
    if (!Object::IsPlayMode() || GetScriptClass() != nullptr)
        return;
    const GameObject* go = static_cast<ScriptBehaviour&>(owner).GetGameObjectPtr();
    LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, owner.GetInstanceID(),
                     "The referenced script on this Behaviour (Game Object '%s') is missing!",
                     go != nullptr ? go->GetName() : "<null>");
}

core::string ManagedScriptBehaviourRef::GetScriptErrorText() const
{
    const char* format = nullptr;
    switch (GetScriptStatus())
    {
    case kScriptKindNoClass:
        format = "The referenced script (%s) on this Behaviour is missing!";
        break;
    case kScriptKindGeneric:
        format = "The class named '%s' is generic. Generic ScriptBehaviours are not supported!";
        break;
    case kScriptKindInterface:
        format = "The class named '%s' is an interface. The script can't be an interface!";
        break;
    case kScriptKindAbstract:
        format = "The class named '%s' is abstract. The script class can't be abstract!";
        break;
    case kScriptKindClassNotFound:
        format = "The class named '%s' does not exist!";
        break;
    case kScriptKindWrongBase:
        format = "The class named '%s' is not derived from ScriptBehaviour or ScriptableObject!";
        break;
    case kScriptKindNotInitialized:
        format = "The class named '%s' is not yet initialized!";
        break;
    default:
        return core::string();
    }
    core::string name = GetScriptFullClassName();
    if (name.empty())
        name = "Unknown";
    return Format(format, name.c_str());
}

bool ManagedScriptBehaviourRef::AcceptScript(Object& owner, SInt32 scriptInstanceID, void*)
{
    if (scriptInstanceID == 0)
        return true;
    const SInt32 newKind = ScriptBehaviour_KindOfScript(scriptInstanceID);
    if (static_cast<ScriptBehaviour&>(owner).GetGameObjectPtr() != nullptr)
        return !IsScriptableObjectKind(newKind);
    if (GetScript() == 0)
        return true;
    if (IsScriptableObjectKind(GetScriptStatus()))
        return newKind != kScriptKindBehaviour;
    return !IsScriptableObjectKind(newKind);
}

bool ManagedScriptBehaviourRef::CanInstantiate(Object* scriptAsset, void* scriptClass)
{
    const SInt32 kind = scriptAsset != nullptr && scriptAsset->Is<ScriptAsset>()
                            ? GetScriptAssetKind(static_cast<ScriptAsset*>(scriptAsset))
                            : kScriptKindNotInitialized;
    if (IsUsableScriptKind(kind))
        return true;
    const char* className = scriptClass != nullptr ? ScriptingClassGetName(static_cast<ScriptingClassPtr>(scriptClass))
                                                   : "";
    if (kind == kScriptKindAbstract)
        LOG_ERROR("Can not create instance of abstract class '%s'.", className);
    else
        LOG_ERROR("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                  className);
    return false;
}

void ManagedScriptBehaviourRef::SetScriptCache(ScriptAssetCache* cache)
{
    SerializableManagedRef::SetScriptCache(cache);
    m_MethodTable = cache != nullptr ? cache->GetMethodTable() : nullptr;
    m_IsStateMachineBehaviour = cache != nullptr && cache->IsStateMachineBehaviour();
}

// --- the object ------------------------------------------------------------------------------------------

ScriptBehaviour::ScriptBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Name(kMemString)
{
    m_UpdateNode.owner = this;
    m_FixedUpdateNode.owner = this;
    m_LateUpdateNode.owner = this;
    m_GUINode.owner = this;
    m_RenderObjectNode.owner = this;
}

ScriptBehaviour::~ScriptBehaviour()
{
    FreeGUIState();
}

template <class TransferFunction>
void ScriptBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A read (or remapped) reference is assigned, which rebuilds the instance when it changed.
    m_ManagedRef.Transfer(*this, transfer, ManagedRefTransferStep::kScriptReference);
    transfer.Transfer(m_Name, "m_Name", 0x80001);
    transfer.Align();
    m_ManagedRef.Transfer(*this, transfer, ManagedRefTransferStep::kScriptFields);
}

void ScriptBehaviour::CleanupBeforeDestroy()
{
    RemoveFromManagerLists();
    ReleaseAudioCustomFilter();
    m_ManagedRef.CleanupInstance(*this);
    Super::CleanupBeforeDestroy();
}

void ScriptBehaviour::ResetFromGameObject()
{
    Super::ResetFromGameObject();
    if (GetInstance() != nullptr && !Object::IsPlayMode())
        CallMethodByName("Reset");
}

const char* ScriptBehaviour::GetName() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : m_Name.c_str();
}

void ScriptBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        GetGameObjectPtr()->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

UInt32 ScriptBehaviour::GetSupportedMessages()
{
    const ScriptAssetCache* cache = m_ManagedRef.GetCache();
    if (GetInstance() == nullptr || cache == nullptr)
        return 0;
    MessageHandlerTable& messages = GetMessageHandlerTable();
    const int count = messages.GetMessageCount();
    UInt32 mask = 0;
    for (int n = 0; n < count; ++n)
    {
        const EngineMessage* message = messages.GetMessageForIndex(n);
        const int options = message != nullptr ? message->GetOptions() : 0;
        if ((options & kSendToScripts) != 0 && (options & kHasSupportedMessageBit) != 0 &&
            cache->GetMethod(kScriptMethodFixedCount + n) != nullptr)
            mask |= 1u << (n % 32);
    }
    return mask;
}

void ScriptBehaviour::ResetAndAwake(Object& object, bool awake)
{
    object.ResetToDefaults();
    object.ResetFromGameObject();
    if (awake)
        object.AwakeWithMode(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

bool IsObjectScriptBehaviour(const Object* object)
{
    return object != nullptr && object->GetInstanceID() != 0 && object->Is<ScriptBehaviour>();
}

void RegisterScriptComponentTypes()
{
    ScriptBehaviour::s_Type.attributes = kScriptBehaviourAttributes;
    ScriptBehaviour::s_Type.attributeCount = 2;
    ScriptBehaviour::s_Type.postInitializeHook = &ScriptBehaviour_PostRegistration;
    ScriptBehaviour::s_Type.cleanupHook = &DestroyScriptBehaviourPropertyBinding;
    RegisterNativeType(ScriptAsset::s_Type);
    RegisterNativeType(ScriptBehaviour::s_Type);
    SetScriptComponentCalls(&kScriptBehaviourCalls);
}
