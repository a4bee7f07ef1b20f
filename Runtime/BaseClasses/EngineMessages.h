// Engine messages: named notifications sent to the components of a game object. Each message is one
// static EngineMessage record (declare every message exactly once: the table gives each record its
// index, and a second record under the same name would be a different message). Native classes
// register handlers per class; a handler registered for a class serves its subclasses. Options: 1 the
// message reaches scripts, 4 disabled behaviours do not receive it, 8 it owns the bit (index mod 32)
// in the supported-messages mask that senders test before sending. A parameter type may be given by
// class name instead of by record: it is resolved when the table is built, so a message can name a
// class of a module that this build leaves out.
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

// The class name of a message's parameter type (an engine class or a pseudo type such as "float").
struct EngineMessageParameterTypeName
{
    const char* className;
};

class EngineMessage
{
public:
    EngineMessage(const char* name, int options, const TypeDescriptor* parameterType = nullptr,
                  const char* scriptParameterClassName = nullptr);
    EngineMessage(const char* name, int options, EngineMessageParameterTypeName parameterType);
    ~EngineMessage();
    EngineMessage(const EngineMessage&) = delete;
    EngineMessage& operator=(const EngineMessage&) = delete;

    const char* GetName() const { return m_Name; }
    int GetOptions() const { return m_Options; }
    // A type given by name reads null until the table is built, and stays null when no class of that
    // name is registered; GetParameterTypeName still names it then.
    const TypeDescriptor* GetParameterType() const { return m_ParameterType; }
    // Null for a message without a parameter.
    const char* GetParameterTypeName() const;
    const char* GetScriptParameterClassName() const { return m_ScriptParameterClassName; }
    // -1 until the message table is built.
    int GetIndex() const;
    // 0 for messages without option 8.
    UInt32 GetSupportedMessageBit() const;

private:
    friend class MessageHandlerTable;
    const char* m_Name;
    const TypeDescriptor* m_ParameterType;
    const char* m_ParameterTypeName = nullptr; // set when the type is given by name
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
    // For every message whose options include requiredOptions, including messages declared after
    // the call (the set is resolved when the table is built).
    void RegisterHandlerForMessages(const TypeDescriptor* type, int requiredOptions, MessageHandler handler);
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

// The feature modules' messages: the trigger and collision messages of 3D physics, the animator
// messages and the particle messages. They live here, not in their modules, and in this file, which
// every build links: script classes get a method slot per message whether or not the sending module
// is part of the build, and the slot numbers must not depend on which modules are linked. Their
// parameter classes are given by name (a module that is left out leaves its class unresolved).
extern EngineMessage kTriggerEnter;          // "OnTriggerEnter" (Collider)
extern EngineMessage kTriggerExit;           // "OnTriggerExit" (Collider)
extern EngineMessage kTriggerStay;           // "OnTriggerStay" (Collider)
extern EngineMessage kCollisionEnter;        // "OnCollisionEnter" (Collision)
extern EngineMessage kCollisionExit;         // "OnCollisionExit" (Collision)
extern EngineMessage kCollisionStay;         // "OnCollisionStay" (Collision)
extern EngineMessage kJointBreak;            // "OnJointBreak" (float)
extern EngineMessage kDidVelocityChange;     // "OnDidVelocityChange" (Vector3f), native only
extern EngineMessage kAnimatorMove;          // "OnAnimatorMove"
extern EngineMessage kAnimatorMoveBuiltin;   // "OnAnimatorMoveBuiltin" (RootMotionData), native only
extern EngineMessage kAnimatorIK;            // "OnAnimatorIK" (int)
extern EngineMessage kParticleCollision;     // "OnParticleCollision" (GameObject)
extern EngineMessage kParticleTrigger;       // "OnParticleTrigger"
extern EngineMessage kParticleSystemStopped; // "OnParticleSystemStopped"
extern EngineMessage kTriggerEnter2D;        // "OnTriggerEnter2D" (Collider2D)
extern EngineMessage kTriggerExit2D;         // "OnTriggerExit2D" (Collider2D)
extern EngineMessage kTriggerStay2D;         // "OnTriggerStay2D" (Collider2D)
extern EngineMessage kCollisionEnter2D;      // "OnCollisionEnter2D" (Collision2D)
extern EngineMessage kCollisionExit2D;       // "OnCollisionExit2D" (Collision2D)
extern EngineMessage kCollisionStay2D;       // "OnCollisionStay2D" (Collision2D)
