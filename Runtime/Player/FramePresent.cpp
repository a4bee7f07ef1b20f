// The present step and the player's frame-pending flag.
#include "Runtime/Player/FramePresent.h"

namespace
{
const FramePresentHooks* s_framePresentHooks = nullptr;
bool s_framePendingPresent = false;
} // namespace

void SetFramePresentHooks(const FramePresentHooks* hooks)
{
    s_framePresentHooks = hooks;
}

void SetFramePendingPresent(bool pending)
{
    s_framePendingPresent = pending;
}

bool IsFramePendingPresent()
{
    return s_framePendingPresent;
}

void PresentFrameAndFinish()
{
    const FramePresentHooks* hooks = s_framePresentHooks;
    if (hooks != nullptr)
    {
        if (hooks->finishFrame != nullptr)
            hooks->finishFrame();
        // A VR device that presents by itself has taken the frame: the pending flag stays as it was.
        if (hooks->vrOverridesPresent != nullptr && hooks->vrOverridesPresent())
            return;
        if (hooks->setFlipProjectionY != nullptr)
            hooks->setFlipProjectionY(false);
        if (hooks->presentFrame != nullptr)
            hooks->presentFrame(-1);
    }
    SetFramePendingPresent(false);
}
