// Engine-message records, the handler table and the messages this module declares. The table is
// built on first use after the type registry is final: messages are numbered by name (stable across
// builds, whatever the static-construction order) and handlers are resolved per class index.
#include "Runtime/BaseClasses/EngineMessages.h"

#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/Log.h"

namespace
{
EngineMessage* s_messageListHead = nullptr;   // constant-initialised: records link in from static constructors

struct HandlerRegistration
{
    const TypeDescriptor* type;
    const EngineMessage* message; // null: every message carrying requiredOptions
    MessageHandler handler;
    int requiredOptions;
};
struct CanHandleRegistration
{
    const TypeDescriptor* type;
    CanHandleMessageFunction canHandle;
};

struct MessageTableState
{
    bool built = false;
    bool dirty = true;
    dynamic_array<EngineMessage*> messages{kMemBaseObject};
    dynamic_array<HandlerRegistration> registrations{kMemBaseObject};
    dynamic_array<CanHandleRegistration> canHandleRegistrations{kMemBaseObject};
    UInt32 typeCount = 0;
    dynamic_array<MessageHandler> handlers{kMemBaseObject};   // [message * typeCount + typeIndex]
    dynamic_array<CanHandleMessageFunction> canHandle{kMemBaseObject};
};

MessageTableState& Messages_State()
{
    static MessageTableState* s_state = new MessageTableState();
    return *s_state;
}

// Fills a registration into the class's whole index range; done base-first so subclasses overwrite.
template <class T>
void Messages_FillRange(dynamic_array<T>& table, size_t offset, const TypeDescriptor* type, T value)
{
    for (UInt32 i = 0; i < type->descendantCount; ++i)
        table[offset + type->runtimeTypeIndex + i] = value;
}
}

EngineMessage::EngineMessage(const char* name, int options, const TypeDescriptor* parameterType,
                             const char* scriptParameterClassName)
    : m_Name(name), m_ParameterType(parameterType), m_ScriptParameterClassName(scriptParameterClassName),
      m_Options(options)
{
    m_Next = s_messageListHead;
    s_messageListHead = this;
    // Indices are fixed once the table exists (masks and script method tables use them).
    if (Messages_State().built)
        LOG_ERROR("Engine message \"%s\" was declared after the message table was built; it cannot be sent.", name);
}

EngineMessage::EngineMessage(const char* name, int options, EngineMessageParameterTypeName parameterType)
    : EngineMessage(name, options)
{
    m_ParameterTypeName = parameterType.className;
}

const char* EngineMessage::GetParameterTypeName() const
{
    if (m_ParameterTypeName != nullptr)
        return m_ParameterTypeName;
    return m_ParameterType != nullptr ? m_ParameterType->className : nullptr;
}

EngineMessage::~EngineMessage()
{
    for (EngineMessage** link = &s_messageListHead; *link != nullptr; link = &(*link)->m_Next)
    {
        if (*link == this)
        {
            *link = m_Next;
            break;
        }
    }
}

int EngineMessage::GetIndex() const
{
    return m_Index;
}

UInt32 EngineMessage::GetSupportedMessageBit() const
{
    if ((m_Options & kHasSupportedMessageBit) == 0 || m_Index < 0)
        return 0;
    return 1u << (m_Index % 32);
}

MessageHandlerTable& GetMessageHandlerTable()
{
    static MessageHandlerTable s_table;
    return s_table;
}

void MessageHandlerTable::EnsureBuilt()
{
    if (Messages_State().dirty)
        Build();
}

void MessageHandlerTable::Build()
{
    MessageTableState& state = Messages_State();
    TypeRegistry::Finalize();
    if (!state.built)
    {
        for (EngineMessage* m = s_messageListHead; m != nullptr; m = m->m_Next)
        {
            // Insertion by name keeps indices independent of static-construction order.
            size_t at = state.messages.size();
            while (at > 0 && std::strcmp(state.messages[at - 1]->m_Name, m->m_Name) > 0)
                --at;
            if (at > 0 && std::strcmp(state.messages[at - 1]->m_Name, m->m_Name) == 0)
            {
                LOG_ERROR("Engine message \"%s\" is declared twice; the second record is ignored.", m->m_Name);
                continue;
            }
            state.messages.insert(state.messages.begin() + at, m);
        }
        for (size_t i = 0; i < state.messages.size(); ++i)
        {
            EngineMessage* m = state.messages[i];
            m->m_Index = static_cast<int>(i);
            if (m->m_ParameterTypeName != nullptr)
                m->m_ParameterType = FindNativeTypeByName(m->m_ParameterTypeName);
        }
        state.built = true;
    }
    state.typeCount = TypeRegistry::GetTypeCount();
    const size_t messageCount = state.messages.size();
    state.handlers.assign(messageCount * state.typeCount, nullptr);
    state.canHandle.assign(state.typeCount, nullptr);
    // Base classes have larger ranges: fill the widest first so the most derived registration wins.
    dynamic_array<HandlerRegistration> ordered(state.registrations);
    for (size_t i = 1; i < ordered.size(); ++i)
        for (size_t j = i; j > 0 && ordered[j - 1].type->descendantCount < ordered[j].type->descendantCount; --j)
        {
            HandlerRegistration t = ordered[j];
            ordered[j] = ordered[j - 1];
            ordered[j - 1] = t;
        }
    for (const HandlerRegistration& r : ordered)
    {
        if (!r.type->IsRegistered())
            continue;
        if (r.message != nullptr)
        {
            if (r.message->m_Index >= 0)
                Messages_FillRange(state.handlers, static_cast<size_t>(r.message->m_Index) * state.typeCount, r.type,
                                   r.handler);
            continue;
        }
        for (const EngineMessage* m : state.messages)
            if ((m->m_Options & r.requiredOptions) == r.requiredOptions)
                Messages_FillRange(state.handlers, static_cast<size_t>(m->m_Index) * state.typeCount, r.type, r.handler);
    }
    for (const CanHandleRegistration& r : state.canHandleRegistrations)
        if (r.type->IsRegistered())
            Messages_FillRange(state.canHandle, 0, r.type, r.canHandle);
    state.dirty = false;
}

void MessageHandlerTable::RegisterHandler(const TypeDescriptor* type, const EngineMessage& message, MessageHandler handler)
{
    MessageTableState& state = Messages_State();
    state.registrations.push_back(HandlerRegistration{type, &message, handler, 0});
    state.dirty = true;
}

void MessageHandlerTable::RegisterHandlerForMessages(const TypeDescriptor* type, int requiredOptions,
                                                     MessageHandler handler)
{
    MessageTableState& state = Messages_State();
    state.registrations.push_back(HandlerRegistration{type, nullptr, handler, requiredOptions});
    state.dirty = true;
}

void MessageHandlerTable::RegisterCanHandle(const TypeDescriptor* type, CanHandleMessageFunction canHandle)
{
    MessageTableState& state = Messages_State();
    state.canHandleRegistrations.push_back(CanHandleRegistration{type, canHandle});
    state.dirty = true;
}

MessageHandler MessageHandlerTable::GetHandler(UInt32 runtimeTypeIndex, const EngineMessage& message)
{
    EnsureBuilt();
    MessageTableState& state = Messages_State();
    if (runtimeTypeIndex >= state.typeCount || message.m_Index < 0)
        return nullptr;
    return state.handlers[static_cast<size_t>(message.m_Index) * state.typeCount + runtimeTypeIndex];
}

bool MessageHandlerTable::HasHandler(UInt32 runtimeTypeIndex, const EngineMessage& message)
{
    return GetHandler(runtimeTypeIndex, message) != nullptr;
}

CanHandleMessageFunction MessageHandlerTable::GetCanHandle(UInt32 runtimeTypeIndex)
{
    EnsureBuilt();
    MessageTableState& state = Messages_State();
    return runtimeTypeIndex < state.typeCount ? state.canHandle[runtimeTypeIndex] : nullptr;
}

int MessageHandlerTable::GetMessageCount()
{
    EnsureBuilt();
    return static_cast<int>(Messages_State().messages.size());
}

const EngineMessage* MessageHandlerTable::GetMessageForIndex(int index)
{
    EnsureBuilt();
    MessageTableState& state = Messages_State();
    return index >= 0 && static_cast<size_t>(index) < state.messages.size() ? state.messages[index] : nullptr;
}

const EngineMessage* MessageHandlerTable::FindMessage(const char* name)
{
    EnsureBuilt();
    for (EngineMessage* m : Messages_State().messages)
        if (std::strcmp(m->m_Name, name) == 0)
            return m;
    return nullptr;
}

void SendMessageToObject(Object* target, const EngineMessage& message, MessageData& data)
{
    if (target == nullptr)
        return;
    MessageHandlerTable& table = GetMessageHandlerTable();
    const UInt32 typeIndex = target->GetRuntimeTypeIndex();
    if (MessageHandler handler = table.GetHandler(typeIndex, message))
    {
        CanHandleMessageFunction canHandle = table.GetCanHandle(typeIndex);
        if (canHandle == nullptr || canHandle(target, message))
            handler(target, message, data);
    }
}

// Declared here once; the transform messages reach scripts, the component ones are native only.
EngineMessage kDidAddComponent("OnDidAddComponent", kMessageOptionNone);
EngineMessage kDidRemoveComponent("OnDidRemoveComponent", kMessageOptionNone);
EngineMessage kLayersChanged("OnLayersChanged", kMessageOptionNone);
EngineMessage kTransformParentChanged("OnTransformParentChanged", kSendToScripts);
EngineMessage kBeforeTransformParentChanged("OnBeforeTransformParentChanged", kSendToScripts);
EngineMessage kTransformChildrenChanged("OnTransformChildrenChanged", kSendToScripts);

// The feature modules' messages. None names a script parameter class: a script method's parameter
// is checked against the parameter type alone.
namespace
{
constexpr int kScriptMessageWithBit = kSendToScripts | kHasSupportedMessageBit;                 // 9
constexpr int kEnabledOnlyWithBit = kDontSendToDisabled | kHasSupportedMessageBit;              // 12
constexpr int kScriptEnabledOnlyWithBit = kSendToScripts | kEnabledOnlyWithBit;                 // 13
constexpr EngineMessageParameterTypeName kColliderParameter{"Collider"};
constexpr EngineMessageParameterTypeName kCollisionParameter{"Collision"};
constexpr EngineMessageParameterTypeName kCollider2DParameter{"Collider2D"};
constexpr EngineMessageParameterTypeName kCollision2DParameter{"Collision2D"};
} // namespace

EngineMessage kTriggerEnter("OnTriggerEnter", kSendToScripts, kColliderParameter);
EngineMessage kTriggerExit("OnTriggerExit", kSendToScripts, kColliderParameter);
EngineMessage kTriggerStay("OnTriggerStay", kScriptMessageWithBit, kColliderParameter);
EngineMessage kCollisionEnter("OnCollisionEnter", kScriptMessageWithBit, kCollisionParameter);
EngineMessage kCollisionExit("OnCollisionExit", kScriptMessageWithBit, kCollisionParameter);
EngineMessage kCollisionStay("OnCollisionStay", kScriptMessageWithBit, kCollisionParameter);
EngineMessage kJointBreak("OnJointBreak", kSendToScripts, EngineMessageParameterTypeName{"float"});
EngineMessage kDidVelocityChange("OnDidVelocityChange", kEnabledOnlyWithBit, EngineMessageParameterTypeName{"Vector3f"});
EngineMessage kAnimatorMove("OnAnimatorMove", kScriptEnabledOnlyWithBit);
EngineMessage kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageOptionNone,
                                   EngineMessageParameterTypeName{"RootMotionData"});
EngineMessage kAnimatorIK("OnAnimatorIK", kScriptEnabledOnlyWithBit, EngineMessageParameterTypeName{"int"});
EngineMessage kParticleCollision("OnParticleCollision", kSendToScripts, EngineMessageParameterTypeName{"GameObject"});
EngineMessage kParticleTrigger("OnParticleTrigger", kSendToScripts);
EngineMessage kParticleSystemStopped("OnParticleSystemStopped", kSendToScripts);
EngineMessage kTriggerEnter2D("OnTriggerEnter2D", kSendToScripts, kCollider2DParameter);
EngineMessage kTriggerExit2D("OnTriggerExit2D", kSendToScripts, kCollider2DParameter);
EngineMessage kTriggerStay2D("OnTriggerStay2D", kScriptMessageWithBit, kCollider2DParameter);
EngineMessage kCollisionEnter2D("OnCollisionEnter2D", kScriptMessageWithBit, kCollision2DParameter);
EngineMessage kCollisionExit2D("OnCollisionExit2D", kScriptMessageWithBit, kCollision2DParameter);
EngineMessage kCollisionStay2D("OnCollisionStay2D", kScriptMessageWithBit, kCollision2DParameter);
