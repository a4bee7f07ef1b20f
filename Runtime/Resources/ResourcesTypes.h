// The native classes of this module. Register them before the type registry is finalised (the
// player does so at start-up, tests before they create objects): files name them by class ID only.
#pragma once

void RegisterResourcesTypes();
