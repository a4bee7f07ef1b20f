// The native halves of the 2D physics internal calls (KovraEngine.PhysicsScene2D, Physics2D,
// Rigidbody2D). The player registers them with the other modules' calls before the script runtime
// starts.
#pragma once

void RegisterPhysics2DModuleInternalCalls();
