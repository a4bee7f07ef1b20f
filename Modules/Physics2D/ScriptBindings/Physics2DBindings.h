// The native halves of the 2D physics internal calls (KovraEngine.PhysicsScene2D, Physics2D,
// Rigidbody2D). The player registers them with the other modules' calls before the script runtime
// starts.
#pragma once

void RegisterPhysics2DModuleInternalCalls();

// Lets collision messages hand scripts their Collision2D objects (built by this library, which links
// the script runtime; the module itself does not).
void InstallCollision2DScriptObjects();
