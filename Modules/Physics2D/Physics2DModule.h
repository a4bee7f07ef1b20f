// The 2D physics module's start-up record: its registration function goes into the player's list of
// statically linked modules.
#pragma once

class ModuleRegistry;

// Adds the module's descriptor, the initialise hook (registers the former field names, creates the
// one manager, publishes it as the IPhysics2D instance and starts it: player-loop steps, change
// systems, default scene) and the clean-up hook (the reverse).
void RegisterPhysics2DModule(ModuleRegistry& registry);
