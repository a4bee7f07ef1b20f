// TextAsset: an asset holding a text or a block of bytes from the game's data, which scripts read as
// a string or as a byte array. It is also the base of the script asset and of the shader-program
// asset. The content is kept as an engine string with an explicit length, so bytes are safe: a
// zero byte inside the data is content, not an end.
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class TextAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(TextAsset, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode);

    const core::string& GetScriptText() const { return m_Script; }
    void SetScriptText(const char* text, size_t byteCount);
    void SetScriptText(const core::string& text) { SetScriptText(text.c_str(), text.size()); }

    // A new System.Byte array with a copy of the content (length 0 for an empty text); null when the
    // script classes are not set up or the array cannot be created.
    ScriptingArrayPtr GetBytes() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    core::string m_Script; // label "String"
};
