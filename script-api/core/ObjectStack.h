// KovraEngineInternal.ObjectStack: the stack of objects the immediate-mode GUI code keeps; the
// class library's stack under the engine's name, with no behaviour of its own.
#pragma once
#include "kits/aotrun/ClassLibrary/Collections.h"

namespace kovraengine
{
class ObjectStack : public aotrun::Stack
{
    AOTRUN_CLASS(ObjectStack, aotrun::Stack)
};
} // namespace kovraengine
