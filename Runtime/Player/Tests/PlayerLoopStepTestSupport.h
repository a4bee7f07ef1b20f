// Runs one step of a module's player-loop step table by its "<phase>/<step>" name, as the player
// loop would; a missing name fails the test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/PlayerLoopSteps.h"

inline void RunPlayerLoopStepNamed(const PlayerLoopStepFunction* (*table)(size_t*), const char* name)
{
    size_t count = 0;
    const PlayerLoopStepFunction* steps = table(&count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(steps[i].name, name) == 0)
        {
            steps[i].function();
            return;
        }
    ADD_FAILURE() << "no step " << name;
}
