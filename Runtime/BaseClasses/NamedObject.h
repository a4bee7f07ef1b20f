// EditorExtension and NamedObject: the two thin classes between Object and the engine's assets and
// scene objects. EditorExtension adds nothing in the player; NamedObject carries the asset name
// ("m_Name"), transferred after the Object part and before the fields of the derived class.
#pragma once
#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    KOVRA_DECLARE_OBJECT(EditorExtension, Object)
public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class NamedObject : public EditorExtension
{
    KOVRA_DECLARE_OBJECT(NamedObject, EditorExtension)
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Name(kMemString)
    {
    }

    const char* GetName() const override { return m_Name.c_str(); }
    // Copies only when the text differs: renaming to the same name is common and must not allocate.
    void SetName(const char* name) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Name, "m_Name", 0x80001);
        // Strings are not padded by the transfer itself: the class aligns after them, so the fields
        // of every named class start on a 4-byte boundary whatever the name's length.
        transfer.Align();
    }

protected:
    core::string m_Name;
};
