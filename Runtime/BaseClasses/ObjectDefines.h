// Class boilerplate of the object model. A class declares itself with KOVRA_DECLARE_OBJECT inside its
// body and defines its type record with KOVRA_IMPLEMENT_OBJECT (or the abstract form) in its .cpp.
// The record is constant-initialised, so it is valid before any static constructor runs and can be
// registered from anywhere. Every concrete class has a (MemLabelId, ObjectCreationMode) constructor.
#pragma once
#include <new>

#include "Runtime/Core/Memory/Memory.h"

#define KOVRA_DECLARE_OBJECT(ClassName, BaseName)                                                            \
public:                                                                                                      \
    typedef BaseName Super;                                                                                  \
    static TypeDescriptor s_Type;                                                                            \
    static const TypeDescriptor* GetTypeStatic()                                                             \
    {                                                                                                        \
        return &s_Type;                                                                                      \
    }                                                                                                        \
    const TypeDescriptor* GetRuntimeType() const override                                                    \
    {                                                                                                        \
        return &s_Type;                                                                                      \
    }                                                                                                        \
                                                                                                             \
private:

// Declares the five transfer-pass overrides of a class whose library links the serialization layer;
// its .cpp defines them with KOVRA_IMPLEMENT_OBJECT_TRANSFERS. The object model's own classes cannot
// (serialization sits above them): their passes come from the per-class ObjectTransferTable that
// serialization installs at start-up.
#define KOVRA_DECLARE_OBJECT_TRANSFERS()                                                                     \
public:                                                                                                      \
    void VirtualTransfer(StreamWriteTransfer& transfer) override;                                            \
    void VirtualTransfer(StreamReadTransfer& transfer) override;                                             \
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;                                              \
    void VirtualTransfer(TypeTreeTransfer& transfer) override;                                               \
    void VirtualTransfer(SafeReadTransfer& transfer) override;                                               \
                                                                                                             \
private:

#define KOVRA_OBJECT_TYPE_RECORD(QualifiedName, NameText, NamespaceText, ModuleText, PersistentID, Factory,  \
                                 IsAbstract)                                                                 \
    constinit TypeDescriptor QualifiedName::s_Type = {&QualifiedName::Super::s_Type,                         \
                                                      Factory,                                               \
                                                      NameText,                                              \
                                                      NamespaceText,                                         \
                                                      ModuleText,                                            \
                                                      PersistentID,                                          \
                                                      static_cast<SInt32>(sizeof(QualifiedName)),            \
                                                      IsAbstract,                                            \
                                                      nullptr,                                               \
                                                      0,                                                     \
                                                      nullptr,                                               \
                                                      nullptr,                                               \
                                                      nullptr,                                               \
                                                      kUndefinedRuntimeTypeIndex,                            \
                                                      0,                                                     \
                                                      nullptr,                                               \
                                                      nullptr}

// Identifier: a plain token for the factory's name (QualifiedName may contain "::").
#define KOVRA_IMPLEMENT_OBJECT_IN(QualifiedName, Identifier, NamespaceText, ModuleText, PersistentID)        \
    static Object* Identifier##_ProduceObject(MemLabelId label, ObjectCreationMode mode)                     \
    {                                                                                                        \
        void* memory =                                                                                       \
            AllocateMemory(sizeof(QualifiedName), alignof(QualifiedName) > 16 ? alignof(QualifiedName) : 16, \
                           label, 0, __FILE__, __LINE__);                                                    \
        return new (memory) QualifiedName(label, mode);                                                      \
    }                                                                                                        \
    KOVRA_OBJECT_TYPE_RECORD(QualifiedName, #Identifier, NamespaceText, ModuleText, PersistentID,            \
                             &Identifier##_ProduceObject, false)

#define KOVRA_IMPLEMENT_OBJECT(ClassName, PersistentID)                                                      \
    KOVRA_IMPLEMENT_OBJECT_IN(ClassName, ClassName, "", "Core", PersistentID)

#define KOVRA_IMPLEMENT_ABSTRACT_OBJECT_IN(QualifiedName, Identifier, NamespaceText, ModuleText,             \
                                           PersistentID)                                                     \
    KOVRA_OBJECT_TYPE_RECORD(QualifiedName, #Identifier, NamespaceText, ModuleText, PersistentID, nullptr,   \
                             true)

#define KOVRA_IMPLEMENT_ABSTRACT_OBJECT(ClassName, PersistentID)                                             \
    KOVRA_IMPLEMENT_ABSTRACT_OBJECT_IN(ClassName, ClassName, "", "Core", PersistentID)
