// Field renames declared in script code: a serialized field carrying the former-name attribute is
// still found under the name it was stored with.
#pragma once
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

// Registers (class read as, former name, field name) with the safe reader's rename table when the
// field carries the attribute. Called by the compile for each serialized field.
void RegisterScriptFieldFormerName(const ScriptFieldCompileContext& context, const ScriptFieldInfo& info);
