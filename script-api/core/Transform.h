// KovraEngine.Transform: position, rotation and scale of a game object, and its place in the
// hierarchy.
#pragma once
#include "script-api/core/Component.h"

namespace kovraengine
{
class Transform : public Component
{
    AOTRUN_CLASS(Transform, Component)
};
} // namespace kovraengine
