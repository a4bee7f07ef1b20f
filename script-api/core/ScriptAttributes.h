// Attributes by which scripts mark fields and methods for the engine: a private field the engine
// stores all the same, and a static method to run at start-up.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
// On a private field: store it with the object like a public one.
class SerializeField : public aotrun::Attribute
{
    AOTRUN_CLASS(SerializeField, aotrun::Attribute)
};

// On a static method: call it at start-up; loadType says at which point.
class StartupMethodAttribute : public aotrun::Attribute
{
    AOTRUN_CLASS(StartupMethodAttribute, aotrun::Attribute)
    StartupMethodAttribute() = default;
    explicit StartupMethodAttribute(int32_t loadType) : m_loadType(loadType) {}
    int32_t m_loadType = 0;
    int32_t get_loadType() { return m_loadType; }
    void set_loadType(int32_t value) { m_loadType = value; }
};
} // namespace kovraengine
