// The serialization layer's side of the object model. The object model sits below serialization, so
// it cannot instantiate its classes' Transfer templates for the transfer objects defined here, nor
// copy objects through their serialized form; it offers seams instead, and this file fills them:
// - one ObjectTransferTable per object-model class with serialized fields (the virtual transfer
//   slots of Object find it by the object's class);
// - the object-copy service (ObjectCopyHooks) used by instantiation.
// InitializeObjectModelSerialization installs both; the persistent manager's start-up calls it.
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/serialization/TransferPasses.h"

// The five passes of class T, each running T's Transfer template with the object as root node
// named after the class. One table per class, shared by every installation.
template <class T>
struct ObjectTransferThunks
{
    static void StreamWrite(Object& object, StreamWriteTransfer& transfer)
    {
        transfer.TransferRoot(static_cast<T&>(object), T::GetTypeStatic()->className);
    }
    static void StreamRead(Object& object, StreamReadTransfer& transfer)
    {
        transfer.TransferRoot(static_cast<T&>(object), T::GetTypeStatic()->className);
    }
    static void Remap(Object& object, PPtrRemapTransfer& transfer)
    {
        transfer.TransferRoot(static_cast<T&>(object), T::GetTypeStatic()->className);
    }
    static void TypeTree(Object& object, TypeTreeTransfer& transfer)
    {
        transfer.TransferRoot(static_cast<T&>(object), T::GetTypeStatic()->className);
    }
    static void SafeRead(Object& object, SafeReadTransfer& transfer)
    {
        transfer.TransferRoot(static_cast<T&>(object), T::GetTypeStatic()->className);
    }
    static constexpr ObjectTransferTable kTable = {&StreamWrite, &StreamRead, &Remap, &TypeTree, &SafeRead};
};

// Makes the virtual transfer slots of T (and of subclasses without a table of their own) run T's
// Transfer template. For classes whose library cannot link serialization; the others override the
// slots with KOVRA_DECLARE_OBJECT_TRANSFERS / KOVRA_IMPLEMENT_OBJECT_TRANSFERS.
template <class T>
void InstallObjectTransferTable()
{
    SetObjectTransferTable(T::s_Type, &ObjectTransferThunks<T>::kTable);
}

// Installs the object model's transfer tables and the object-copy service. Idempotent; call before
// any object is transferred or instantiated.
void InitializeObjectModelSerialization();

// The object copy through the serialized form: the source written with the object-copy option into
// a block store, read back into clone (same class) with the copy-read options. False (logged) when
// the clone's read did not consume exactly what was written.
bool CopySerializedFields(Object& source, Object& clone);
