// The player's own connection transport: what the script connection uses when no other is set. This
// player has no development connection, so nothing is connected and a send that may fail fails; the
// all-zero message id is refused before anything reaches the engine.
#include <gtest/gtest.h>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/PlayerConnectionInternal.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

using kovraengine::networking::INativeConnectionApi;
using kovraengine::networking::PlayerConnection;

TEST(PlayerConnectionInternal, ThePlayersTransportIsNeverConnected)
{
    INativeConnectionApi* const previous = PlayerConnection::connectionNative;
    PlayerConnection::connectionNative = nullptr;
    INativeConnectionApi* api = PlayerConnection::GetConnectionNativeApi();
    PlayerConnection::connectionNative = previous;
    ASSERT_NE(dynamic_cast<kovraengine::PlayerConnectionInternal*>(api), nullptr);

    const aotrun::Guid id = aotrun::Guid::Parse(aotrun::Str("0badcafe-0000-4000-8000-000000000001"));
    auto* data = aotrun::Array<uint8_t>::New(3);
    EXPECT_EQ(coretests::Raised([&] {
                  api->Initialize();
                  api->RegisterInternal(id);
                  api->SendMessage(id, data, 1);
                  api->Poll();
                  api->UnregisterInternal(id);
                  api->DisconnectAll();
              }),
              nullptr);
    EXPECT_FALSE(api->IsConnected());
    EXPECT_FALSE(api->TrySendMessage(id, data, 1));
}

TEST(PlayerConnectionInternal, TheEmptyMessageIdIsRefusedWhenSending)
{
    kovraengine::PlayerConnectionInternal* api = aotrun::New<kovraengine::PlayerConnectionInternal>();
    auto* data = aotrun::Array<uint8_t>::New(1);
    using Send = void (*)(kovraengine::PlayerConnectionInternal*, aotrun::Array<uint8_t>*);
    const Send sends[] = {
        [](kovraengine::PlayerConnectionInternal* c, aotrun::Array<uint8_t>* d) { c->SendMessage(aotrun::Guid::Empty(), d, 0); },
        [](kovraengine::PlayerConnectionInternal* c, aotrun::Array<uint8_t>* d) { c->TrySendMessage(aotrun::Guid::Empty(), d, 0); },
        [](kovraengine::PlayerConnectionInternal* c, aotrun::Array<uint8_t>*) { c->SendMessage(aotrun::Guid::Empty(), nullptr, 2); },
    };
    for (Send send : sends)
    {
        aotrun::Exception* raised = coretests::Raised([&] { send(api, data); });
        EXPECT_TRUE(coretests::IsA<aotrun::ArgumentException>(raised));
        EXPECT_FALSE(coretests::IsA<aotrun::ArgumentNullException>(raised));
    }
}
