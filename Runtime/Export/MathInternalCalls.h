// The native halves of the script API's math internal calls (vectors, quaternions, matrices,
// bounds, scalar math and the script random generator). Records arrive by address in the
// engine's own layouts (Vector3f, Quaternionf, Matrix4x4f, AABB), which the script value types
// share byte for byte.
#pragma once

#include <cstdint>

// Registers every math internal call by name. Call once at start-up, before script code runs.
void RegisterMathInternalCalls();

// The script random generator's state words, for checks of its sequence (x is the seed word).
struct ScriptRandomState
{
    uint32_t x, y, z, w;
};
ScriptRandomState GetScriptRandomState();
