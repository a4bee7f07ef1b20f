// The script side of collision messages. The module does not link the script runtime: its script
// bindings install the builder that turns a pair snapshot into a script Collision2D object, and the
// manager answers the bridge through it (no builder: no object, and the message reaches no script).
#pragma once

struct ContactPair2D;
namespace aotrun
{
class Object;
}

struct Collision2DScriptBuilder
{
    // A Collision2D for the snapshot as its perspective collider sees it; with `reuse`, the one
    // cached object and contact array, refilled. Null when it cannot be built.
    aotrun::Object* (*create)(const ContactPair2D& snapshot, bool reuse);
    // Lets go of the cached object and contact array.
    void (*releaseCache)();
};

// Null uninstalls. The builder must outlive its installation.
void SetCollision2DScriptBuilder(const Collision2DScriptBuilder* builder);
// The manager's clean-up: the cached script objects go with it.
void ReleaseCollision2DScriptCache();
