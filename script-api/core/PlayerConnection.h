// KovraEngine.Networking.PlayerConnection: the script end of the connection between a running
// player and a development tool. Scripts subscribe callbacks to message types named by GUIDs; the
// engine hears of a type once, on its first subscription, and is told to drop it when the last
// subscriber left. The transport is the native connection API's; the engine delivers messages and
// connection changes through three static entry points, on the main thread, from its polling.
#pragma once
#include "kits/aotrun/ClassLibrary/Guid.h"
#include "kits/aotrun/ClassLibrary/List.h"
#include "script-api/core/GenericEvents.h"
#include "script-api/core/ScriptableObject.h"

namespace kovraengine::networking
{
class MessageEventArgs : public aotrun::Object
{
    AOTRUN_CLASS(MessageEventArgs, aotrun::Object)
    int32_t playerId = 0;
    aotrun::Array<uint8_t>* data = nullptr; // null for a message of zero bytes
};

using MessageEvent = Events::KovraEventOf<MessageEventArgs*>;
using MessageAction = Events::KovraActionOf<MessageEventArgs*>;
using ConnectionChangeEvent = Events::KovraEventOf<int32_t>;
using PlayerAction = Events::KovraActionOf<int32_t>;

// The transport, in slot order.
class INativeConnectionApi
{
    AOTRUN_CLASS(INativeConnectionApi, void)
    virtual void Initialize() = 0;
    virtual void DisconnectAll() = 0;
    virtual void SendMessage(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId) = 0;
    virtual bool TrySendMessage(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId) = 0;
    virtual void Poll() = 0;
    virtual void RegisterInternal(aotrun::Guid messageId) = 0;
    virtual void UnregisterInternal(aotrun::Guid messageId) = 0;
    virtual bool IsConnected() = 0;

protected:
    ~INativeConnectionApi() = default;
};

// The subscribers of one message type; the type is kept as its text.
class MessageTypeSubscribers : public aotrun::Object
{
    AOTRUN_CLASS(MessageTypeSubscribers, aotrun::Object)
    aotrun::String* m_messageTypeId = nullptr;
    int32_t subscriberCount = 0;
    MessageEvent* messageCallback = aotrun::New<MessageEvent>();

    aotrun::Guid get_MessageTypeId();
    void set_MessageTypeId(aotrun::Guid value);
};

class ConnectionEvents : public aotrun::Object
{
    AOTRUN_CLASS(ConnectionEvents, aotrun::Object)
    aotrun::List<MessageTypeSubscribers*>* messageTypeSubscribers = aotrun::New<aotrun::List<MessageTypeSubscribers*>>();
    ConnectionChangeEvent* connectionEvent = aotrun::New<ConnectionChangeEvent>();
    ConnectionChangeEvent* disconnectionEvent = aotrun::New<ConnectionChangeEvent>();

    // Every subscriber of the type gets one shared arguments object, in list order; a message of
    // a type nobody subscribed to is logged as an error and dropped.
    void InvokeMessageSubscribers(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId);
    // The type's record (made on its first subscription) counted one subscriber more.
    MessageEvent* AddAndCreate(aotrun::Guid messageId);
    void RemoveCallback(aotrun::Guid messageId, MessageAction* callback);
    // The record of the type; null when none, InvalidOperationException when two.
    MessageTypeSubscribers* SingleRecord(aotrun::Guid messageId);
    bool HasRecord(aotrun::Guid messageId);
};

class PlayerConnection : public ScriptableObject
{
    AOTRUN_CLASS(PlayerConnection, ScriptableObject)
    ConnectionEvents* m_PlayerEditorConnectionEvents = aotrun::New<ConnectionEvents>();
    aotrun::List<int32_t>* m_connectedPlayers = aotrun::New<aotrun::List<int32_t>>();
    bool m_IsInitilized = false;

    static INativeConnectionApi* connectionNative; // the override; null: the engine's own
    static PlayerConnection* s_Instance;

    static PlayerConnection* get_instance();
    static PlayerConnection* CreateSingleton();
    // The override, else a new object of the engine's connection class (it keeps no state).
    static INativeConnectionApi* GetConnectionNativeApi();
    void OnEnable();
    bool get_isConnected();
    void Register(aotrun::Guid messageId, MessageAction* callback);
    void Unregister(aotrun::Guid messageId, MessageAction* callback);
    void RegisterConnection(PlayerAction* callback);
    void RegisterDisconnection(PlayerAction* callback);
    void Send(aotrun::Guid messageId, aotrun::Array<uint8_t>* data);
    bool TrySend(aotrun::Guid messageId, aotrun::Array<uint8_t>* data);
    // Polls the transport until a message of the type arrived or the time is up.
    bool WaitForMessage(aotrun::Guid messageId, int32_t timeoutMs);
    void DisconnectAll();

    // The engine's entry points.
    static void MessageCallbackInternal(intptr_t data, uint64_t size, int32_t playerId, aotrun::String* messageId);
    static void ConnectedCallbackInternal(int32_t playerId);
    static void DisconnectedCallback(int32_t playerId);
};
} // namespace kovraengine::networking
