// PropertyName: the name of an animatable or extension property, held as a signed 32-bit id. The id
// of a text is the CRC-32 of its bytes (the same id the script side computes, so native and script
// code agree without a shared table); a null text names nothing and has id 0. Serialized as one
// child "id" holding the id as decimal text: the text survives byte-order changes and text formats.
#pragma once
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/NumberParsing.h"

// CRC-32 of the bytes [text, text + length), as a signed id.
SInt32 PropertyNameIDFromText(const char* text, size_t length);
// The same for a NUL-terminated text; null gives 0.
SInt32 PropertyNameIDFromText(const char* text);

struct PropertyName
{
    SInt32 id = 0;

    PropertyName() = default;
    explicit PropertyName(const char* text) : id(PropertyNameIDFromText(text)) {}
    static PropertyName FromID(SInt32 value)
    {
        PropertyName name;
        name.id = value;
        return name;
    }

    bool IsEmpty() const { return id == 0; }
    friend bool operator==(PropertyName a, PropertyName b) { return a.id == b.id; }
    friend bool operator!=(PropertyName a, PropertyName b) { return a.id != b.id; }

    // Stored type trees name the node "string", the type the data holds.
    static const char* GetTypeString() { return "string"; }

    // Writers store IntToString(id) as a length-prefixed string and align. Readers parse the text
    // back with ParseInt (leading blanks and a sign allowed, 0 without digits). The text starts as
    // the current id, so a read that does not find "id" leaves the id as it was.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (transfer.IsRemapPPtrTransfer())
            return; // holds no object references
        core::string text = IntToString(id);
        transfer.Transfer(text, "id");
        transfer.Align();
        if (transfer.IsReading())
            id = ParseInt(text);
    }
};
