// PreloadData (class 150): the serialized object, at local file ID 1 of a scene's shared-assets
// file, that names the assets a scene needs before its own objects are read and the asset bundles
// whose assets it needs too. It does not keep what it lists alive: unused-asset collection does not
// follow its references.
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class PreloadData : public NamedObject
{
    KOVRA_DECLARE_OBJECT(PreloadData, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    PreloadData(MemLabelId label, ObjectCreationMode mode);

    bool SkipReferenceTracing() const override { return true; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
        transfer.Align();
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Align();
        transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
    }

    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<core::string> m_Dependencies; // asset bundle names
    bool m_ExplicitDataLayout = false;          // kept, not interpreted
};
