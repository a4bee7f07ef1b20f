#include "script-api/core/PlayerConnection.h"

#include <chrono>
#include <cstring>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Logging.h"

namespace kovraengine::networking
{
namespace
{
constexpr int32_t kPlayerConnection_HideFlags = 61; // hidden and never saved: it outlives scene loads
constexpr char kPlayerConnection_Namespace[] = "KovraEngine.Networking.PlayerConnection";

void PlayerConnection_RefuseEmpty(aotrun::Guid messageId)
{
    if (messageId == aotrun::Guid::Empty())
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("Cant be Guid.Empty"),
                                                              aotrun::Str("messageId")));
}

// Set by the one message a wait is for.
class PlayerConnection_WaitFlag : public aotrun::Object
{
    AOTRUN_CLASS(PlayerConnection_WaitFlag, aotrun::Object)
    bool m_Received = false;
    void OnMessage(MessageEventArgs*) { m_Received = true; }
};
} // namespace

AOTRUN_REGISTER_CLASS(PlayerConnection_WaitFlag, kCoreModuleAssembly, kPlayerConnection_Namespace, "WaitFlag")
void PlayerConnection_WaitFlag::Describe(aotrun::ClassBuilder<PlayerConnection_WaitFlag>& builder)
{
    builder.NestedIn<PlayerConnection>();
    builder.Method<&PlayerConnection_WaitFlag::OnMessage>("OnMessage");
}

AOTRUN_REGISTER_CLASS(MessageEventArgs, kCoreModuleAssembly, kPlayerConnection_Namespace, "MessageEventArgs")
void MessageEventArgs::Describe(aotrun::ClassBuilder<MessageEventArgs>& builder)
{
    builder.Field("playerId", &MessageEventArgs::playerId);
    builder.Field("data", &MessageEventArgs::data);
}

AOTRUN_REGISTER_CLASS(INativeConnectionApi, kCoreModuleAssembly, kPlayerConnection_Namespace, "INativeConnectionApi")
void INativeConnectionApi::Describe(aotrun::ClassBuilder<INativeConnectionApi>& builder)
{
    builder.Method<&INativeConnectionApi::Initialize>("Initialize");
    builder.Method<&INativeConnectionApi::DisconnectAll>("DisconnectAll");
    builder.Method<&INativeConnectionApi::SendMessage>("SendMessage");
    builder.Method<&INativeConnectionApi::TrySendMessage>("TrySendMessage");
    builder.Method<&INativeConnectionApi::Poll>("Poll");
    builder.Method<&INativeConnectionApi::RegisterInternal>("RegisterInternal");
    builder.Method<&INativeConnectionApi::UnregisterInternal>("UnregisterInternal");
    builder.Method<&INativeConnectionApi::IsConnected>("IsConnected");
}

// --- MessageTypeSubscribers ------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(MessageTypeSubscribers, kCoreModuleAssembly, kPlayerConnection_Namespace,
                      "MessageTypeSubscribers")
void MessageTypeSubscribers::Describe(aotrun::ClassBuilder<MessageTypeSubscribers>& builder)
{
    builder.Field("m_messageTypeId", &MessageTypeSubscribers::m_messageTypeId, aotrun::kFieldPrivate);
    builder.Field("subscriberCount", &MessageTypeSubscribers::subscriberCount);
    builder.Field("messageCallback", &MessageTypeSubscribers::messageCallback);
    builder.Method<&MessageTypeSubscribers::get_MessageTypeId>("get_MessageTypeId");
    builder.Method<&MessageTypeSubscribers::set_MessageTypeId>("set_MessageTypeId");
}

aotrun::Guid MessageTypeSubscribers::get_MessageTypeId()
{
    return aotrun::Guid::Parse(m_messageTypeId);
}

void MessageTypeSubscribers::set_MessageTypeId(aotrun::Guid value)
{
    m_messageTypeId = value.ToString();
}

// --- ConnectionEvents --------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(ConnectionEvents, kCoreModuleAssembly, kPlayerConnection_Namespace, "ConnectionEvents")
void ConnectionEvents::Describe(aotrun::ClassBuilder<ConnectionEvents>& builder)
{
    builder.Field("messageTypeSubscribers", &ConnectionEvents::messageTypeSubscribers);
    builder.Field("connectionEvent", &ConnectionEvents::connectionEvent);
    builder.Field("disconnectionEvent", &ConnectionEvents::disconnectionEvent);
    builder.Method<&ConnectionEvents::InvokeMessageSubscribers>("InvokeMessageSubscribers");
    builder.Method<&ConnectionEvents::AddAndCreate>("AddAndCreate");
    builder.Method<&ConnectionEvents::RemoveCallback>("RemoveCallback");
}

MessageTypeSubscribers* ConnectionEvents::SingleRecord(aotrun::Guid messageId)
{
    MessageTypeSubscribers* found = nullptr;
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
    {
        MessageTypeSubscribers* record = messageTypeSubscribers->get_Item(i);
        if (!(record->get_MessageTypeId() == messageId))
            continue;
        if (found != nullptr)
            aotrun::Raise(aotrun::New<aotrun::InvalidOperationException>(
                aotrun::Str("Sequence contains more than one matching element")));
        found = record;
    }
    return found;
}

bool ConnectionEvents::HasRecord(aotrun::Guid messageId)
{
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
        if (messageTypeSubscribers->get_Item(i)->get_MessageTypeId() == messageId)
            return true;
    return false;
}

void ConnectionEvents::InvokeMessageSubscribers(aotrun::Guid messageId, aotrun::Array<uint8_t>* data, int32_t playerId)
{
    auto* selected = aotrun::New<aotrun::List<MessageTypeSubscribers*>>();
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
        if (messageTypeSubscribers->get_Item(i)->get_MessageTypeId() == messageId)
            selected->Add(messageTypeSubscribers->get_Item(i));
    if (selected->get_Count() == 0)
    {
        const std::string text = "No actions found for messageId: " + aotrun::StringToUtf8(messageId.ToString());
        Debug::LogError(aotrun::StringNew(text.c_str()));
        return;
    }
    auto* arguments = aotrun::New<MessageEventArgs>();
    arguments->playerId = playerId;
    arguments->data = data;
    for (int32_t i = 0; i < selected->get_Count(); ++i)
        selected->get_Item(i)->messageCallback->Invoke(arguments);
}

MessageEvent* ConnectionEvents::AddAndCreate(aotrun::Guid messageId)
{
    MessageTypeSubscribers* record = SingleRecord(messageId);
    if (record == nullptr)
    {
        record = aotrun::New<MessageTypeSubscribers>();
        record->set_MessageTypeId(messageId);
        messageTypeSubscribers->Add(record);
    }
    ++record->subscriberCount;
    return record->messageCallback;
}

void ConnectionEvents::RemoveCallback(aotrun::Guid messageId, MessageAction* callback)
{
    MessageTypeSubscribers* record = SingleRecord(messageId);
    if (record == nullptr)
        return;
    --record->subscriberCount;
    record->messageCallback->RemoveListener(callback);
    if (record->subscriberCount <= 0)
        messageTypeSubscribers->Remove(record);
}

// --- PlayerConnection ------------------------------------------------------------------------------------
INativeConnectionApi* PlayerConnection::connectionNative = nullptr;
PlayerConnection* PlayerConnection::s_Instance = nullptr;

AOTRUN_REGISTER_CLASS(PlayerConnection, kCoreModuleAssembly, kPlayerConnection_Namespace, "PlayerConnection")
void PlayerConnection::Describe(aotrun::ClassBuilder<PlayerConnection>& builder)
{
    builder.Field("m_PlayerEditorConnectionEvents", &PlayerConnection::m_PlayerEditorConnectionEvents,
                  aotrun::kFieldPrivate);
    builder.Field("m_connectedPlayers", &PlayerConnection::m_connectedPlayers, aotrun::kFieldPrivate);
    builder.Field("m_IsInitilized", &PlayerConnection::m_IsInitilized, aotrun::kFieldPrivate);
    builder.StaticField("s_Instance", &PlayerConnection::s_Instance, aotrun::kFieldPrivate);
    builder.Method<&PlayerConnection::get_instance>("get_instance");
    builder.Method<&PlayerConnection::CreateSingleton>("CreateSingleton");
    builder.Method<&PlayerConnection::GetConnectionNativeApi>("GetConnectionNativeApi");
    builder.Method<&PlayerConnection::OnEnable>("OnEnable");
    builder.Method<&PlayerConnection::get_isConnected>("get_isConnected");
    builder.Method<&PlayerConnection::Register>("Register");
    builder.Method<&PlayerConnection::Unregister>("Unregister");
    builder.Method<&PlayerConnection::RegisterConnection>("RegisterConnection");
    builder.Method<&PlayerConnection::RegisterDisconnection>("RegisterDisconnection");
    builder.Method<&PlayerConnection::Send>("Send");
    builder.Method<&PlayerConnection::TrySend>("TrySend");
    builder.Method<&PlayerConnection::WaitForMessage>("WaitForMessage");
    builder.Method<&PlayerConnection::DisconnectAll>("DisconnectAll");
    builder.Method<&PlayerConnection::MessageCallbackInternal>("MessageCallbackInternal");
    builder.Method<&PlayerConnection::ConnectedCallbackInternal>("ConnectedCallbackInternal");
    builder.Method<&PlayerConnection::DisconnectedCallback>("DisconnectedCallback");
}

PlayerConnection* PlayerConnection::get_instance()
{
    return Object::op_Implicit(s_Instance) ? s_Instance : CreateSingleton();
}

PlayerConnection* PlayerConnection::CreateSingleton()
{
    auto* connection = static_cast<PlayerConnection*>(ScriptableObject::CreateInstance(aotrun::ClassGetTypeObject(StaticClass())));
    s_Instance = connection;
    connection->set_hideFlags(kPlayerConnection_HideFlags);
    return connection;
}

INativeConnectionApi* PlayerConnection::GetConnectionNativeApi()
{
    if (connectionNative != nullptr)
        return connectionNative;
    // The engine's connection object, found by name: it lives with the player's other services.
    aotrun::Class* klass = aotrun::ClassFromName(aotrun::DomainOpenAssembly(aotrun::GetDomain(), kCoreModuleAssembly),
                                                 "KovraEngine", "PlayerConnectionInternal");
    aotrun::Exception* error = nullptr;
    aotrun::Object* api = klass != nullptr ? aotrun::ObjectNewWithCtor(klass, &error) : nullptr;
    if (error != nullptr)
        aotrun::Raise(error);
    auto* native = dynamic_cast<INativeConnectionApi*>(api);
    if (native == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NotSupportedException>(aotrun::Str("This player has no native connection.")));
    return native;
}

void PlayerConnection::OnEnable()
{
    if (m_IsInitilized)
        return;
    m_IsInitilized = true;
    GetConnectionNativeApi()->Initialize();
}

bool PlayerConnection::get_isConnected()
{
    return GetConnectionNativeApi()->IsConnected();
}

void PlayerConnection::Register(aotrun::Guid messageId, MessageAction* callback)
{
    PlayerConnection_RefuseEmpty(messageId);
    if (!m_PlayerEditorConnectionEvents->HasRecord(messageId))
        GetConnectionNativeApi()->RegisterInternal(messageId);
    m_PlayerEditorConnectionEvents->AddAndCreate(messageId)->AddListener(callback);
}

void PlayerConnection::Unregister(aotrun::Guid messageId, MessageAction* callback)
{
    m_PlayerEditorConnectionEvents->RemoveCallback(messageId, callback);
    if (!m_PlayerEditorConnectionEvents->HasRecord(messageId))
        GetConnectionNativeApi()->UnregisterInternal(messageId);
}

void PlayerConnection::RegisterConnection(PlayerAction* callback)
{
    for (int32_t i = 0; i < m_connectedPlayers->get_Count(); ++i)
        callback->Invoke(m_connectedPlayers->get_Item(i));
    m_PlayerEditorConnectionEvents->connectionEvent->AddListener(callback);
}

void PlayerConnection::RegisterDisconnection(PlayerAction* callback)
{
    m_PlayerEditorConnectionEvents->disconnectionEvent->AddListener(callback);
}

void PlayerConnection::Send(aotrun::Guid messageId, aotrun::Array<uint8_t>* data)
{
    PlayerConnection_RefuseEmpty(messageId);
    GetConnectionNativeApi()->SendMessage(messageId, data, 0);
}

bool PlayerConnection::TrySend(aotrun::Guid messageId, aotrun::Array<uint8_t>* data)
{
    PlayerConnection_RefuseEmpty(messageId);
    return GetConnectionNativeApi()->TrySendMessage(messageId, data, 0);
}

bool PlayerConnection::WaitForMessage(aotrun::Guid messageId, int32_t timeoutMs)
{
    auto* flag = aotrun::New<PlayerConnection_WaitFlag>();
    MessageAction* callback = aotrun::MakeDelegate<MessageAction, &PlayerConnection_WaitFlag::OnMessage>(flag);
    // A steady clock: a wall-clock change during the wait neither ends nor stretches it.
    const auto start = std::chrono::steady_clock::now();
    Register(messageId, callback);
    for (;;)
    {
        const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (elapsedMs >= double(timeoutMs) || flag->m_Received)
            break;
        GetConnectionNativeApi()->Poll();
    }
    Unregister(messageId, callback);
    return flag->m_Received;
}

void PlayerConnection::DisconnectAll()
{
    GetConnectionNativeApi()->DisconnectAll();
}

void PlayerConnection::MessageCallbackInternal(intptr_t data, uint64_t size, int32_t playerId, aotrun::String* messageId)
{
    aotrun::Array<uint8_t>* bytes = nullptr;
    if (size != 0)
    {
        if (int64_t(size) < 0)
            aotrun::Raise(aotrun::New<aotrun::OverflowException>(aotrun::Str("Arithmetic operation resulted in an overflow.")));
        bytes = aotrun::Array<uint8_t>::New(int64_t(size));
        if (bytes == nullptr)
            aotrun::Raise(aotrun::New<aotrun::OutOfMemoryException>());
        std::memcpy(bytes->Data(), reinterpret_cast<const void*>(data), size_t(size));
    }
    get_instance()->m_PlayerEditorConnectionEvents->InvokeMessageSubscribers(aotrun::Guid::Parse(messageId), bytes,
                                                                               playerId);
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    PlayerConnection* connection = get_instance();
    connection->m_connectedPlayers->Add(playerId);
    connection->m_PlayerEditorConnectionEvents->connectionEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    PlayerConnection* connection = get_instance();
    connection->m_connectedPlayers->Remove(playerId);
    connection->m_PlayerEditorConnectionEvents->disconnectionEvent->Invoke(playerId);
}
} // namespace kovraengine::networking
