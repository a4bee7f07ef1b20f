// Hands the script-field walk of every pass to the script reference of script-backed objects
// (serialization sits below this library and reaches the walk only through this hook).
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

namespace
{
template <ScriptTransferKind Key, class TransferFunction>
void ScriptFieldHooks_Walk(TransferFunction& transfer, void* instance, void* scriptClass, ScriptAssetCache* cache)
{
    TransferScriptFields(Key, &transfer, static_cast<ScriptingObjectPtr>(instance),
                         static_cast<ScriptingClassPtr>(scriptClass), cache);
}

const ScriptFieldsTransferFunctions kScriptFieldHooks_Functions = {
    &ScriptFieldHooks_Walk<kTransferStreamRead, StreamReadTransfer>,
    &ScriptFieldHooks_Walk<kTransferStreamWrite, StreamWriteTransfer>,
    &ScriptFieldHooks_Walk<kTransferSafeRead, SafeReadTransfer>,
    &ScriptFieldHooks_Walk<kTransferTypeTree, TypeTreeTransfer>,
    &ScriptFieldHooks_Walk<kTransferRemapReferencesOnly, PPtrRemapTransfer>,
};
} // namespace

void InstallScriptFieldsTransferFunctions()
{
    SetScriptFieldsTransferFunctions(&kScriptFieldHooks_Functions);
}
