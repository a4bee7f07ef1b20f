// Engine messages: named notifications sent to the components of a game object. Each message is one
// static EngineMessage record (declare every message exactly once: the table gives each record its
// index, and a second record under the same name would be a different message). Native classes
// register handlers per class; a handler registered for a class serves its subclasses. Options: 1 the
// message reaches scripts, 4 disabled behaviours do not receive it, 8 it owns the bit (index mod 32)
// in the supported-messages mask that senders test before sending.
#pragma once
#include "Runtime/BaseClasses/TypeRegistry.h"

enum EngineMessageOptions : int
{
    kMessageOptionNone = 0,
    kSendToScripts = 1,
    kDontSendToDisabled = 4,
    kHasSupportedMessageBit = 8,
};

class EngineMessage;
class GameObject;
namespace Kovra { class Component; }

// The argument of one send: its type record (null for none), one value word and a script object.
struct MessageData
{
    const TypeDescriptor* type = nullptr;
    intptr_t data = 0;
    void* scriptObject = nullptr;

    MessageData() = default;
    MessageData(const TypeDescriptor* inType, intptr_t inData) : type(inType), data(inData) {}
    template <class T>
    T* GetPointer() const { return reinterpret_cast<T*>(data); }
};

class EngineMessage
{
public:
    EngineMessage(const char* name, int options, const TypeDescriptor* parameterType = nullptr,
                  const char* scriptParameterClassName = nullptr);
    ~EngineMessage();
    EngineMessage(const EngineMessage&) = delete;
    EngineMessage& operator=(const EngineMessage&) = delete;

    const char* GetName() const { return m_Name; }
    int GetOptions() const { return m_Options; }
    const TypeDescriptor* GetParameterType() const { return m_ParameterType; }
    const char* GetScriptParameterClassName() const { return m_ScriptParameterClassName; }
    // -1 until the message table is built.
    int GetIndex() const;
    // 0 for messages without option 8.
    UInt32 GetSupportedMessageBit() const;

private:
    friend class MessageHandlerTable;
    const char* m_Name;
    const TypeDescriptor* m_ParameterType;
    const char* m_ScriptParameterClassName;
    int m_Options;
    int m_Index = -1;
    EngineMessage* m_Next = nullptr;
};

typedef void (*MessageHandler)(void* receiver, const EngineMessage& message, MessageData& data);
// A per-instance test (script components answer from their method table).
typedef bool (*CanHandleMessageFunction)(void* receiver, const EngineMessage& message);

class MessageHandlerTable
{
public:
    void RegisterHandler(const TypeDescriptor* type, const EngineMessage& message, MessageHandler handler);
    void RegisterCanHandle(const TypeDescriptor* type, CanHandleMessageFunction canHandle);

    // Whether objects of the class have a handler (their own or a base class's).
    bool HasHandler(UInt32 runtimeTypeIndex, const EngineMessage& message);
    MessageHandler GetHandler(UInt32 runtimeTypeIndex, const EngineMessage& message);
    CanHandleMessageFunction GetCanHandle(UInt32 runtimeTypeIndex);
    // Message records in index order.
    int GetMessageCount();
    const EngineMessage* GetMessageForIndex(int index);
    const EngineMessage* FindMessage(const char* name);

    void EnsureBuilt();

private:
    void Build();
};

MessageHandlerTable& GetMessageHandlerTable();

// Calls the target class's handler, if any.
void SendMessageToObject(Object* target, const EngineMessage& message, MessageData& data);

// The messages the object model itself sends.
extern EngineMessage kDidAddComponent;
extern EngineMessage kDidRemoveComponent;
extern EngineMessage kLayersChanged;
extern EngineMessage kTransformParentChanged;
extern EngineMessage kBeforeTransformParentChanged;
extern EngineMessage kTransformChildrenChanged;
