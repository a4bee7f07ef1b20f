// Attributes that steer how the engine stores script fields.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
// On a serialized field: the name the field was stored under before it was renamed, so data written
// with the old name still loads into it.
class FormerlySerializedAsAttribute : public aotrun::Attribute
{
    AOTRUN_CLASS(FormerlySerializedAsAttribute, aotrun::Attribute)
    FormerlySerializedAsAttribute() = default;
    explicit FormerlySerializedAsAttribute(aotrun::String* oldName) : m_oldName(oldName) {}
    aotrun::String* m_oldName = nullptr;
    aotrun::String* get_oldName() { return m_oldName; }
};
} // namespace kovraengine
