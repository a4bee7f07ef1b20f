// Native halves of KovraEngine.PlayerConnectionInternal. This player has no development connection:
// it reports itself not connected, a send that may fail fails, registrations and messages are
// dropped, and initialising, polling and disconnecting have nothing to do.
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
void PlayerConnectionInternal_CUSTOM_Initialize() {}
void PlayerConnectionInternal_CUSTOM_PollInternal() {}
void PlayerConnectionInternal_CUSTOM_DisconnectAll() {}
bool PlayerConnectionInternal_CUSTOM_IsConnected()
{
    return false;
}
void PlayerConnectionInternal_CUSTOM_SendMessage(ScriptingStringPtr, ScriptingArrayPtr, SInt32) {}
bool PlayerConnectionInternal_CUSTOM_TrySendMessage(ScriptingStringPtr, ScriptingArrayPtr, SInt32)
{
    return false;
}
void PlayerConnectionInternal_CUSTOM_RegisterInternal(ScriptingStringPtr) {}
void PlayerConnectionInternal_CUSTOM_UnregisterInternal(ScriptingStringPtr) {}
} // namespace

void RegisterPlayerConnectionBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.PlayerConnectionInternal::Initialize", reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_Initialize)},
        {"KovraEngine.PlayerConnectionInternal::PollInternal",
         reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_PollInternal)},
        {"KovraEngine.PlayerConnectionInternal::DisconnectAll",
         reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_DisconnectAll)},
        {"KovraEngine.PlayerConnectionInternal::IsConnected",
         reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_IsConnected)},
        {"KovraEngine.PlayerConnectionInternal::SendMessage",
         reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_SendMessage)},
        {"KovraEngine.PlayerConnectionInternal::TrySendMessage",
         reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_TrySendMessage)},
        {"KovraEngine.PlayerConnectionInternal::RegisterInternal",
         reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_RegisterInternal)},
        {"KovraEngine.PlayerConnectionInternal::UnregisterInternal",
         reinterpret_cast<const void*>(&PlayerConnectionInternal_CUSTOM_UnregisterInternal)},
    };
    RegisterInternalCallEntries(entries);
}
