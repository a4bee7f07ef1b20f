// GameObject, the message aspect: sends to the components that handle a message, and the
// supported-messages mask the components advertise.
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Internal/GameObjectSnapshots.h"

void GameObject::SendMessageAny(const EngineMessage& message, MessageData& data)
{
    const SInt32 selfID = GetInstanceID();
    if (selfID == 0)
        return; // not a registered object: nothing could tell whether it outlives a receiver
    // While no object was destroyed and no component list changed, the recorded pointers still name
    // this game object's receivers: no instance-ID look-ups (each takes the map's lock) are needed.
    const UInt64 unchanged = GetObjectModelChangeCount();
    MessageHandlerTable& table = GetMessageHandlerTable();
    struct Receiver
    {
        Kovra::Component* component;
        SInt32 id;
    };
    dynamic_array<Receiver> receivers(kMemTempAlloc);
    for (const ComponentPair& pair : m_Component)
    {
        const SInt32 id = pair.component->GetInstanceID();
        if (id != 0 && table.HasHandler(pair.typeIndex, message))
            receivers.push_back(Receiver{pair.component, id});
    }
    const bool scriptsBlocked = (GetExecutionRestrictions() & kDisallowMessagesToScripts) != 0;
    for (const Receiver& receiver : receivers)
    {
        Kovra::Component* component = receiver.component;
        if (GetObjectModelChangeCount() != unchanged)
        {
            if (Object::IDToPointer(selfID) != this)
                return; // a receiver destroyed the game object
            component = GameObject_ResolveOwnedComponent(receiver.id, this);
            if (component == nullptr)
                continue;
        }
        if ((message.GetOptions() & kDontSendToDisabled) != 0 && component->Is<Behaviour>() &&
            !component->GetEnabled())
            continue;
        if (scriptsBlocked && TypeRegistry::IsScriptHoldingType(component->GetRuntimeTypeIndex()))
            continue;
        SendMessageToObject(component, message, data);
    }
}

bool GameObject::WillHandleMessage(const EngineMessage& message)
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    for (const ComponentPair& pair : m_Component)
    {
        if (!table.HasHandler(pair.typeIndex, message))
            continue;
        CanHandleMessageFunction canHandle = table.GetCanHandle(pair.typeIndex);
        if (canHandle == nullptr || canHandle(pair.component, message))
            return true;
    }
    return false;
}

void GameObject::UpdateSupportedMessages()
{
    UInt32 mask = 0;
    for (const ComponentPair& pair : m_Component)
        mask |= pair.component->GetSupportedMessages();
    if (mask == m_SupportedMessages)
        return;
    m_SupportedMessages = mask;
    const SInt32 selfID = GetInstanceID();
    dynamic_array<SInt32> components(kMemTempAlloc);
    GameObject_CollectComponentIDs(*this, components);
    for (SInt32 id : components)
    {
        if (Object::IDToPointer(selfID) != this)
            return;
        if (Kovra::Component* component = GameObject_ResolveOwnedComponent(id, this))
            component->OnSupportedMessagesChanged(mask);
    }
}
