// Definitions of the five transfer-pass entries of an object class, for its .cpp. The class body
// declares them (void VirtualTransfer(StreamWriteTransfer&) override; and the four others); this
// macro instantiates the class's Transfer template for each pass, with the object's root node
// named "Base" of the class's own type name in the passes that name fields.
#pragma once
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"

#define KOVRA_IMPLEMENT_OBJECT_TRANSFERS(QualifiedName)                                                      \
    void QualifiedName::VirtualTransfer(StreamWriteTransfer& transfer)                                       \
    {                                                                                                        \
        transfer.TransferRoot(*this, s_Type.className);                                                      \
    }                                                                                                        \
    void QualifiedName::VirtualTransfer(StreamReadTransfer& transfer)                                        \
    {                                                                                                        \
        transfer.TransferRoot(*this, s_Type.className);                                                      \
    }                                                                                                        \
    void QualifiedName::VirtualTransfer(PPtrRemapTransfer& transfer)                                         \
    {                                                                                                        \
        transfer.TransferRoot(*this, s_Type.className);                                                      \
    }                                                                                                        \
    void QualifiedName::VirtualTransfer(TypeTreeTransfer& transfer)                                          \
    {                                                                                                        \
        transfer.TransferRoot(*this, s_Type.className);                                                      \
    }                                                                                                        \
    void QualifiedName::VirtualTransfer(SafeReadTransfer& transfer)                                          \
    {                                                                                                        \
        transfer.TransferRoot(*this, s_Type.className);                                                      \
    }
