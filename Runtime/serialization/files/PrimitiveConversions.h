// The converters the safe read uses when a stored field has another primitive type than the class
// now asks for: widening and narrowing between the integer types, float/double/int to floating
// point, and stored class IDs to type descriptors ("Type*"). Registered once, when the persistent
// manager is first created; emptied at engine shutdown and never registered again afterwards.
#pragma once

// Enters every row unless the table was registered (or cleared) before.
void RegisterPrimitiveTypeConversions();
// Empties the table and keeps it from being filled again.
void ClearTypeConversions();
// Empties the table and lets RegisterPrimitiveTypeConversions fill it again, as for an engine
// started anew in the same process.
void ResetPrimitiveTypeConversions();
