// The script reference's part in every transfer pass: the "m_Script" reference, and the script
// instance's fields through the walk the script-field library installs.
#include <type_traits>

#include "Runtime/serialization/NamedReference.h"
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"

namespace
{
const ScriptFieldsTransferFunctions* s_ScriptFieldsTransfer = nullptr;

struct ScriptAssetReferenceNames
{
    static constexpr const char* kTypeName = "PPtr<ScriptAsset>";
};
typedef NamedReference<ScriptAssetReferenceNames> ScriptAssetReference;

template <class TransferFunction>
bool ManagedRefTransfer_AssignsReference(const TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return transfer.IsWritingBack();
    else
        return TransferFunction::IsReading();
}

// A safe read finds the script's fields under the script class's name, so that field renames
// registered for that class apply; the other passes name nothing.
template <class TransferFunction>
void ManagedRefTransfer_NameFieldOwner(TransferFunction& transfer, void* scriptClass)
{
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
        const char* name = scriptClass != nullptr && hooks != nullptr && hooks->scriptingClassGetName != nullptr
                               ? hooks->scriptingClassGetName(scriptClass)
                               : nullptr;
        if (name != nullptr)
            transfer.SetRequestedTypeName(name);
    }
}

template <class TransferFunction>
void ManagedRefTransfer_Fields(void (*walk)(TransferFunction&, void*, void*, ScriptAssetCache*),
                               TransferFunction& transfer, void* instance, void* scriptClass,
                               ScriptAssetCache* cache)
{
    if (walk == nullptr || instance == nullptr)
        return;
    ManagedRefTransfer_NameFieldOwner(transfer, scriptClass);
    walk(transfer, instance, scriptClass, cache);
}
} // namespace

void SetScriptFieldsTransferFunctions(const ScriptFieldsTransferFunctions* functions)
{
    s_ScriptFieldsTransfer = functions;
}

const ScriptFieldsTransferFunctions* GetScriptFieldsTransferFunctions()
{
    return s_ScriptFieldsTransfer;
}

#define KOVRA_MANAGED_REF_TRANSFER(TransferClass, walkEntry)                                                 \
    void SerializableManagedRef::Transfer(Object& owner, TransferClass& transfer, ManagedRefTransferStep step) \
    {                                                                                                        \
        if (step == ManagedRefTransferStep::kScriptReference)                                                \
        {                                                                                                    \
            ScriptAssetReference reference;                                                                  \
            reference.instanceID = m_Script;                                                                 \
            transfer.Transfer(reference, "m_Script");                                                        \
            if (ManagedRefTransfer_AssignsReference(transfer))                                               \
                SetScript(owner, reference.instanceID, nullptr);                                             \
            return;                                                                                          \
        }                                                                                                    \
        if (!HasInstance(owner) || s_ScriptFieldsTransfer == nullptr)                                        \
            return;                                                                                          \
        ManagedRefTransfer_Fields(s_ScriptFieldsTransfer->walkEntry, transfer, GetInstance(owner),          \
                                  GetScriptClass(), m_ScriptCache);                                          \
    }

KOVRA_MANAGED_REF_TRANSFER(StreamWriteTransfer, streamWrite)
KOVRA_MANAGED_REF_TRANSFER(StreamReadTransfer, streamRead)
KOVRA_MANAGED_REF_TRANSFER(SafeReadTransfer, safeRead)
KOVRA_MANAGED_REF_TRANSFER(TypeTreeTransfer, typeTree)
KOVRA_MANAGED_REF_TRANSFER(PPtrRemapTransfer, remapReferences)
#undef KOVRA_MANAGED_REF_TRANSFER
