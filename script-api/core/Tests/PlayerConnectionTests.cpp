// Editor-connection messaging over a stand-in transport that records what it is asked and can
// deliver a message from its poll, as the engine's transport does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/PlayerConnection.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace connectiontests
{
using namespace kovraengine::networking;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

std::string GuidText(aotrun::Guid id)
{
    return aotrun::StringToUtf8(id.ToString()).substr(0, 4);
}

class StandInTransport : public aotrun::Object, public INativeConnectionApi
{
    AOTRUN_CLASS(StandInTransport, aotrun::Object)
    static aotrun::String* s_DeliverOnPoll; // the message type a poll delivers, null: none
    void Initialize() override { Calls().push_back("Initialize"); }
    void DisconnectAll() override { Calls().push_back("DisconnectAll"); }
    void SendMessage(aotrun::Guid id, aotrun::Array<uint8_t>* data, int32_t player) override
    {
        Calls().push_back("Send " + GuidText(id) + " " + std::to_string(data ? data->Length() : 0) + " to " +
                          std::to_string(player));
    }
    bool TrySendMessage(aotrun::Guid id, aotrun::Array<uint8_t>*, int32_t player) override
    {
        Calls().push_back("TrySend " + GuidText(id) + " to " + std::to_string(player));
        return true;
    }
    void Poll() override
    {
        Calls().push_back("Poll");
        if (s_DeliverOnPoll != nullptr)
            PlayerConnection::MessageCallbackInternal(0, 0, 5, s_DeliverOnPoll);
    }
    void RegisterInternal(aotrun::Guid id) override { Calls().push_back("Register " + GuidText(id)); }
    void UnregisterInternal(aotrun::Guid id) override { Calls().push_back("Unregister " + GuidText(id)); }
    bool IsConnected() override { return true; }
};
aotrun::String* StandInTransport::s_DeliverOnPoll = nullptr;

// A subscriber that records what reaches it.
class Subscriber : public aotrun::Object
{
    AOTRUN_CLASS(Subscriber, aotrun::Object)
    aotrun::String* m_Name = nullptr;
    MessageEventArgs* m_Last = nullptr;
    bool m_Raises = false;
    void OnMessage(MessageEventArgs* args)
    {
        if (m_Raises)
            aotrun::RaiseByName("System", "InvalidOperationException", "subscriber failed");
        m_Last = args;
        Calls().push_back(aotrun::StringToUtf8(m_Name) + " got " +
                          (args->data ? std::to_string(args->data->Length()) + " bytes" : std::string("null")) +
                          " from " + std::to_string(args->playerId));
    }
    void OnPlayer(int32_t player) { Calls().push_back(aotrun::StringToUtf8(m_Name) + " player " + std::to_string(player)); }
    MessageAction* Action() { return aotrun::MakeDelegate<MessageAction, &Subscriber::OnMessage>(this); }
    PlayerAction* PlayerCallback() { return aotrun::MakeDelegate<PlayerAction, &Subscriber::OnPlayer>(this); }
};
} // namespace connectiontests

AOTRUN_REGISTER_CLASS(connectiontests::StandInTransport, "KovraEngineTests.dll", "ConnectionTests", "StandInTransport")
void connectiontests::StandInTransport::Describe(aotrun::ClassBuilder<StandInTransport>& builder)
{
    builder.Implements<INativeConnectionApi>();
}
AOTRUN_REGISTER_CLASS(connectiontests::Subscriber, "KovraEngineTests.dll", "ConnectionTests", "Subscriber")
void connectiontests::Subscriber::Describe(aotrun::ClassBuilder<Subscriber>& builder)
{
    builder.Method<&Subscriber::OnMessage>("OnMessage");
    builder.Method<&Subscriber::OnPlayer>("OnPlayer");
}

namespace
{
using namespace connectiontests;
using Strings = std::vector<std::string>;

const char kConnectionTests_TypeA[] = "aaaa0000-1111-2222-3333-444455556666";
const char kConnectionTests_TypeB[] = "BBBB0000-1111-2222-3333-444455556666";

aotrun::Guid ConnectionTests_Guid(const char* text)
{
    return aotrun::Guid::Parse(aotrun::Str(text));
}

class PlayerConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Transport = aotrun::New<StandInTransport>();
        PlayerConnection::connectionNative = s_Transport;
        StandInTransport::s_DeliverOnPoll = nullptr;
        // A fresh singleton per test.
        if (kovraengine::Object::op_Implicit(PlayerConnection::s_Instance))
            kovraengine::Object::DestroyImmediate(PlayerConnection::s_Instance);
        Calls().clear();
        m_Connection = PlayerConnection::get_instance();
        m_SetUpCalls = Calls();
        Calls().clear();
    }
    void TearDown() override
    {
        StandInTransport::s_DeliverOnPoll = nullptr;
        PlayerConnection::connectionNative = nullptr;
    }

    Subscriber* NewSubscriber(const char* name)
    {
        auto* subscriber = aotrun::New<Subscriber>();
        subscriber->m_Name = aotrun::Str(name);
        return subscriber;
    }

    static StandInTransport* s_Transport; // program data: seen by the collector
    PlayerConnection* m_Connection = nullptr;
    Strings m_SetUpCalls;
};
StandInTransport* PlayerConnectionTest::s_Transport = nullptr;

TEST_F(PlayerConnectionTest, TheTransportHearsOfATypeOnItsFirstSubscriberAndLosesItWithTheLast)
{
    const aotrun::Guid a = ConnectionTests_Guid(kConnectionTests_TypeA);
    MessageAction* first = NewSubscriber("first")->Action();
    MessageAction* second = NewSubscriber("second")->Action();
    m_Connection->Register(a, first);
    m_Connection->Register(a, second);
    EXPECT_EQ(Calls(), Strings{"Register aaaa"});
    m_Connection->Unregister(a, first);
    EXPECT_EQ(Calls(), Strings{"Register aaaa"});
    m_Connection->Unregister(a, second);
    EXPECT_EQ(Calls(), (Strings{"Register aaaa", "Unregister aaaa"}));
    EXPECT_EQ(m_Connection->m_PlayerEditorConnectionEvents->messageTypeSubscribers->get_Count(), 0);

    // A type never registered (the empty one included) is still unregistered with the transport.
    Calls().clear();
    m_Connection->Unregister(ConnectionTests_Guid(kConnectionTests_TypeB), first);
    m_Connection->Unregister(aotrun::Guid::Empty(), first);
    EXPECT_EQ(Calls(), (Strings{"Unregister bbbb", "Unregister 0000"}));
}

TEST_F(PlayerConnectionTest, TheEmptyTypeIsRefusedWhereAMessageWouldBeSentOrSubscribed)
{
    const aotrun::Guid empty = aotrun::Guid::Empty();
    MessageAction* callback = NewSubscriber("s")->Action();
    auto* bytes = aotrun::Array<uint8_t>::New(3);
    EXPECT_EQ(CoreTest_RaisedClass([&] { m_Connection->Register(empty, callback); }), "ArgumentException");
    EXPECT_EQ(CoreTest_RaisedClass([&] { m_Connection->Send(empty, bytes); }), "ArgumentException");
    EXPECT_EQ(CoreTest_RaisedClass([&] { m_Connection->TrySend(empty, bytes); }), "ArgumentException");
    EXPECT_EQ(Calls(), Strings{});
    m_Connection->Send(ConnectionTests_Guid(kConnectionTests_TypeA), bytes);
    EXPECT_TRUE(m_Connection->TrySend(ConnectionTests_Guid(kConnectionTests_TypeA), nullptr));
    EXPECT_EQ(Calls(), (Strings{"Send aaaa 3 to 0", "TrySend aaaa to 0"}));
}

TEST_F(PlayerConnectionTest, MessagesReachTheSubscribersOfTheirTypeOnly)
{
    Subscriber* first = NewSubscriber("first");
    Subscriber* second = NewSubscriber("second");
    Subscriber* other = NewSubscriber("other");
    m_Connection->Register(ConnectionTests_Guid(kConnectionTests_TypeA), first->Action());
    m_Connection->Register(ConnectionTests_Guid(kConnectionTests_TypeA), second->Action());
    m_Connection->Register(ConnectionTests_Guid(kConnectionTests_TypeB), other->Action());
    Calls().clear();
    const uint8_t payload[] = {1, 2, 3, 4};
    struct Case
    {
        const char* type;
        uint64_t size;
        Strings expected;
    };
    const Case cases[] = {
        {kConnectionTests_TypeA, 4, {"first got 4 bytes from 9", "second got 4 bytes from 9"}},
        {kConnectionTests_TypeA, 0, {"first got null from 9", "second got null from 9"}},
        {"bbbb0000-1111-2222-3333-444455556666", 2, {"other got 2 bytes from 9"}}, // either case of digits
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.front());
        Calls().clear();
        PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(payload), c.size, 9, aotrun::Str(c.type));
        EXPECT_EQ(Calls(), c.expected);
    }
    // One arguments object for all subscribers, holding a copy of the bytes.
    EXPECT_EQ(first->m_Last, second->m_Last);
    PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(payload), 4, 9, aotrun::Str(kConnectionTests_TypeA));
    EXPECT_NE(static_cast<void*>(first->m_Last->data->Data()), static_cast<const void*>(payload));
    EXPECT_EQ(first->m_Last->data->Data()[3], 4);

    Calls().clear();
    ScopedLogCapture capture;
    PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(payload), 4, 9,
                                              aotrun::Str("cccc0000-1111-2222-3333-444455556666"));
    EXPECT_EQ(Calls(), Strings{});
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_NE(capture.Records()[0].message.find("No actions found for messageId: cccc0000-1111-2222-3333-444455556666"),
              std::string::npos);

    EXPECT_EQ(CoreTest_RaisedClass([&] {
                  PlayerConnection::MessageCallbackInternal(reinterpret_cast<intptr_t>(payload), uint64_t(1) << 63, 9,
                                                            aotrun::Str(kConnectionTests_TypeA));
              }),
              "OverflowException");
    EXPECT_EQ(CoreTest_RaisedClass([&] {
                  PlayerConnection::MessageCallbackInternal(0, 0, 9, aotrun::Str("not a guid"));
              }),
              "FormatException");

    // A failing subscriber's exception leaves the delivering call; the later subscribers miss it.
    first->m_Raises = true;
    Calls().clear();
    EXPECT_EQ(CoreTest_RaisedClass([&] {
                  PlayerConnection::MessageCallbackInternal(0, 0, 9, aotrun::Str(kConnectionTests_TypeA));
              }),
              "InvalidOperationException");
    EXPECT_EQ(Calls(), Strings{});
}

TEST_F(PlayerConnectionTest, ConnectionCallbacksHearOfPlayersAlreadyConnectedInOrder)
{
    PlayerConnection::ConnectedCallbackInternal(7);
    PlayerConnection::ConnectedCallbackInternal(3);
    Subscriber* watcher = NewSubscriber("watcher");
    m_Connection->RegisterConnection(watcher->PlayerCallback());
    EXPECT_EQ(Calls(), (Strings{"watcher player 7", "watcher player 3"}));
    m_Connection->RegisterDisconnection(NewSubscriber("leaving")->PlayerCallback());
    Calls().clear();
    PlayerConnection::ConnectedCallbackInternal(7); // a second connection of the same player
    PlayerConnection::DisconnectedCallback(7);
    EXPECT_EQ(Calls(), (Strings{"watcher player 7", "leaving player 7"}));
    // Only the first occurrence left the list.
    aotrun::List<int32_t>* players = m_Connection->m_connectedPlayers;
    ASSERT_EQ(players->get_Count(), 2);
    EXPECT_EQ(players->get_Item(0), 3);
    EXPECT_EQ(players->get_Item(1), 7);
}

TEST_F(PlayerConnectionTest, WaitingPollsUntilTheMessageArrivesOrTheTimeIsUp)
{
    const aotrun::Guid a = ConnectionTests_Guid(kConnectionTests_TypeA);
    EXPECT_FALSE(m_Connection->WaitForMessage(a, 0));
    EXPECT_EQ(Calls(), (Strings{"Register aaaa", "Unregister aaaa"}));

    Calls().clear();
    StandInTransport::s_DeliverOnPoll = aotrun::Str(kConnectionTests_TypeA);
    EXPECT_TRUE(m_Connection->WaitForMessage(a, 60000));
    EXPECT_EQ(Calls(), (Strings{"Register aaaa", "Poll", "Unregister aaaa"}));
    EXPECT_EQ(m_Connection->m_PlayerEditorConnectionEvents->messageTypeSubscribers->get_Count(), 0);
}

TEST_F(PlayerConnectionTest, TheSingletonLivesUntilDestroyedAndInitialisesItsTransportOnce)
{
    EXPECT_EQ(PlayerConnection::get_instance(), m_Connection);
    EXPECT_EQ(m_Connection->get_hideFlags(), 61);
    // The engine enabled the new object: its transport was initialised then, and only then.
    EXPECT_EQ(m_SetUpCalls, Strings{"Initialize"});
    EXPECT_TRUE(m_Connection->m_IsInitilized);
    m_Connection->OnEnable();
    EXPECT_EQ(Calls(), Strings{});
    EXPECT_TRUE(m_Connection->get_isConnected());
    kovraengine::Object::DestroyImmediate(m_Connection);
    PlayerConnection* next = PlayerConnection::get_instance();
    EXPECT_NE(next, m_Connection);
    EXPECT_TRUE(kovraengine::Object::op_Implicit(next));
}
} // namespace
