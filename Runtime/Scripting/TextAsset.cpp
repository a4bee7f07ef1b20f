// TextAsset: its type record, serialized form and the byte copy scripts read.
#include "Runtime/Scripting/TextAsset.h"

#include <cstring>

#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(TextAsset, 49);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(TextAsset)

namespace
{
// Hidden in the editor, and not checked as UTF-8: the field holds arbitrary bytes as often as text.
constexpr UInt32 kTextAssetScriptMetaFlags = 0x4000001;
} // namespace

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Script(kMemString)
{
}

void TextAsset::SetScriptText(const char* text, size_t byteCount)
{
    if (text == nullptr)
        byteCount = 0;
    m_Script.assign(text != nullptr ? text : "", byteCount);
}

ScriptingArrayPtr TextAsset::GetBytes() const
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingClassPtr byteClass = manager != nullptr ? manager->GetCommonClasses().byte : nullptr;
    if (byteClass == nullptr)
        return nullptr;
    ScriptingArrayPtr bytes = ScriptingArrayNew(byteClass, 1, m_Script.size());
    if (bytes != nullptr && !m_Script.empty())
        std::memcpy(ScriptingArrayElementAddress(bytes, 1, 0), m_Script.c_str(), m_Script.size());
    return bytes;
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kTextAssetScriptMetaFlags);
    transfer.Align();
}
