#include "Modules/Physics2D/Internal/Collision2DScriptObjects.h"

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"

namespace
{
const Collision2DScriptBuilder* s_Collision2DScriptBuilder = nullptr;
}

void SetCollision2DScriptBuilder(const Collision2DScriptBuilder* builder)
{
    s_Collision2DScriptBuilder = builder;
}

void ReleaseCollision2DScriptCache()
{
    if (s_Collision2DScriptBuilder != nullptr && s_Collision2DScriptBuilder->releaseCache != nullptr)
        s_Collision2DScriptBuilder->releaseCache();
}

aotrun::Object* PhysicsManager2D::CreateCollision2D(const ContactPair2D& snapshot)
{
    if (s_Collision2DScriptBuilder == nullptr || s_Collision2DScriptBuilder->create == nullptr)
        return nullptr;
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool reuse = settings != nullptr && settings->GetReuseCollisionCallbacks();
    return s_Collision2DScriptBuilder->create(snapshot, reuse);
}
