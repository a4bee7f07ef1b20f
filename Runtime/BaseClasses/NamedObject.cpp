// EditorExtension and NamedObject type records and the name setter.
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

KOVRA_IMPLEMENT_ABSTRACT_OBJECT(EditorExtension, -1);
KOVRA_IMPLEMENT_ABSTRACT_OBJECT(NamedObject, -1);

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name);
}
