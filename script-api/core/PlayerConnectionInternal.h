// KovraEngine.PlayerConnectionInternal: the player's end of the development connection, the
// transport the script connection uses unless another is set. Each member is one internal call; the
// script side refuses the all-zero message id (ArgumentException) and passes ids to the engine as
// text.
#pragma once
#include "script-api/core/PlayerConnection.h"

namespace kovraengine
{
class PlayerConnectionInternal : public aotrun::Object, public networking::INativeConnectionApi
{
    AOTRUN_CLASS(PlayerConnectionInternal, aotrun::Object)
    void Initialize() override;
    void DisconnectAll() override;
    void SendMessage(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId) override;
    bool TrySendMessage(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId) override;
    void Poll() override;
    void RegisterInternal(aotrun::Guid messageId) override;
    void UnregisterInternal(aotrun::Guid messageId) override;
    bool IsConnected() override;
};
} // namespace kovraengine
