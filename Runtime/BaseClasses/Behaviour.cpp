// Behaviour: the enabled-state protocol that pairs every AddToManager with one RemoveFromManager.
#include "Runtime/BaseClasses/Behaviour.h"

KOVRA_IMPLEMENT_ABSTRACT_OBJECT(Behaviour, -1);

void Behaviour::UpdateEnabledState(bool active)
{
    const bool shouldBeAdded = m_Enabled != 0 && active;
    if (shouldBeAdded && m_IsAdded == 0)
    {
        m_IsAdded = 1;
        AddToManager();
    }
    else if (!shouldBeAdded && m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}

void Behaviour::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(int deactivateOperation)
{
    Super::Deactivate(deactivateOperation);
    UpdateEnabledState(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    const UInt8 value = enabled ? 1 : 0;
    if (m_Enabled == value)
        return;
    m_Enabled = value;
    UpdateEnabledState(IsActive());
}
