// PreloadData's class record and transfer passes.
#include "Runtime/Resources/PreloadData.h"

#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(PreloadData, 150);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(PreloadData)

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(label), m_Dependencies(label)
{
}
