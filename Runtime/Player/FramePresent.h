// The present step that ends a rendered frame: the graphics device's end-of-frame work, then the
// present, then the player's frame-pending flag cleared so the next frame's early present step does
// not present the same frame again. The graphics layer installs its device operations here; without
// them (the no-graphics start-up path) only the flag is handled.
#pragma once

// Main-thread device operations; every member may be null.
struct FramePresentHooks
{
    void (*finishFrame)();                 // the device's end-of-frame work
    void (*setFlipProjectionY)(bool flip); // vertical projection flipping
    void (*presentFrame)(int argument);    // a threaded device records the present for its thread
    // True when a VR device takes over presenting (none exists in this system).
    bool (*vrOverridesPresent)();
};
// Installs (null: removes) the hooks; they must outlive their installation.
void SetFramePresentHooks(const FramePresentHooks* hooks);

// Set by the frame-finishing step after rendering, cleared by PresentFrameAndFinish.
void SetFramePendingPresent(bool pending);
bool IsFramePendingPresent();

// Ends and presents the frame (main thread, inside the player loop).
void PresentFrameAndFinish();
