#include "script-api/core/PlayerConnectionInternal.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(PlayerConnectionInternal, kCoreModuleAssembly, "KovraEngine", "PlayerConnectionInternal")
void PlayerConnectionInternal::Describe(aotrun::ClassBuilder<PlayerConnectionInternal>& builder)
{
    builder.Implements<networking::INativeConnectionApi>();
    builder.Method<&PlayerConnectionInternal::Initialize>("Initialize");
    builder.Method<&PlayerConnectionInternal::DisconnectAll>("DisconnectAll");
    builder.Method<&PlayerConnectionInternal::SendMessage>("SendMessage");
    builder.Method<&PlayerConnectionInternal::TrySendMessage>("TrySendMessage");
    builder.Method<&PlayerConnectionInternal::Poll>("Poll");
    builder.Method<&PlayerConnectionInternal::RegisterInternal>("Register");
    builder.Method<&PlayerConnectionInternal::UnregisterInternal>("Unregister");
    builder.Method<&PlayerConnectionInternal::IsConnected>("IsConnected");
}

namespace
{
// The id as the engine takes it; the all-zero id names no message type.
aotrun::String* PlayerConnectionInternal_SendableId(aotrun::Guid messageId)
{
    if (messageId == aotrun::Guid::Empty())
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
            aotrun::Str("A message id cannot be empty: it names the type of the message."), aotrun::Str("messageId")));
    return messageId.ToString();
}
} // namespace

void PlayerConnectionInternal::Initialize()
{
    KOVRA_ICALL(void (*)(), "KovraEngine.PlayerConnectionInternal::Initialize()")();
}

void PlayerConnectionInternal::DisconnectAll()
{
    KOVRA_ICALL(void (*)(), "KovraEngine.PlayerConnectionInternal::DisconnectAll()")();
}

void PlayerConnectionInternal::SendMessage(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId)
{
    aotrun::String* id = PlayerConnectionInternal_SendableId(messageId);
    KOVRA_ICALL(void (*)(aotrun::String*, aotrun::Array<uint8_t>*, int32_t),
                "KovraEngine.PlayerConnectionInternal::SendMessage(System.String,System.Byte[],System.Int32)")(id, data,
                                                                                                              playerId);
}

bool PlayerConnectionInternal::TrySendMessage(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId)
{
    aotrun::String* id = PlayerConnectionInternal_SendableId(messageId);
    return KOVRA_ICALL(bool (*)(aotrun::String*, aotrun::Array<uint8_t>*, int32_t),
                       "KovraEngine.PlayerConnectionInternal::TrySendMessage(System.String,System.Byte[],System.Int32)")(
        id, data, playerId);
}

void PlayerConnectionInternal::Poll()
{
    KOVRA_ICALL(void (*)(), "KovraEngine.PlayerConnectionInternal::PollInternal()")();
}

void PlayerConnectionInternal::RegisterInternal(aotrun::Guid messageId)
{
    KOVRA_ICALL(void (*)(aotrun::String*), "KovraEngine.PlayerConnectionInternal::RegisterInternal(System.String)")(
        messageId.ToString());
}

void PlayerConnectionInternal::UnregisterInternal(aotrun::Guid messageId)
{
    KOVRA_ICALL(void (*)(aotrun::String*), "KovraEngine.PlayerConnectionInternal::UnregisterInternal(System.String)")(
        messageId.ToString());
}

bool PlayerConnectionInternal::IsConnected()
{
    return KOVRA_ICALL(bool (*)(), "KovraEngine.PlayerConnectionInternal::IsConnected()")();
}
} // namespace kovraengine
