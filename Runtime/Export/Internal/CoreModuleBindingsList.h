// One registration function per bindings file of the core module; CoreModuleBindings.cpp calls
// them all.
#pragma once

void RegisterObjectBindings();
