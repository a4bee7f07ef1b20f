// Kovra::Component: name forwarding, consistency check, messages and the enabled-state default.
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/Core/Logging/Log.h"

KOVRA_IMPLEMENT_ABSTRACT_OBJECT_IN(Kovra::Component, Component, "Kovra", "Core", -1);

namespace Kovra
{
void Component::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GameObject != nullptr && m_GameObject->GetComponentIndex(this) < 0)
    {
        LOG_ERROR_OBJECT(GetInstanceID(), "Component of class '%s' is not listed by its game object '%s'.",
                         GetRuntimeType()->className, m_GameObject->GetName());
    }
}

void Component::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_GameObject != nullptr)
    {
        const int index = m_GameObject->GetComponentIndex(this);
        if (index >= 0)
            m_GameObject->RemoveComponentAtIndexInternal(index);
        m_GameObject = nullptr;
    }
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : "";
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

// The class's bits: every option-8 message its class handles.
UInt32 Component::GetSupportedMessages()
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    UInt32 mask = 0;
    const int count = table.GetMessageCount();
    for (int i = 0; i < count; ++i)
    {
        const EngineMessage* message = table.GetMessageForIndex(i);
        if ((message->GetOptions() & kHasSupportedMessageBit) != 0 && table.HasHandler(GetRuntimeTypeIndex(), *message))
            mask |= message->GetSupportedMessageBit();
    }
    return mask;
}

void Component::SetEnabled(bool enabled)
{
    (void)enabled;
    LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID(),
                     "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                     GetRuntimeType()->className);
}

void Component::SendMessageAny(const EngineMessage& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}
}
