#include "script-api/core/math/ScriptMath.h"

#include "script-api/core/math/Color.h"
#include "script-api/core/math/Matrix4x4.h"
#include "script-api/core/math/Random.h"
#include "script-api/core/math/Rect.h"

// Every class of this library registers here: the registration macros are keyed by line, so
// they share one file.
AOTRUN_REGISTER_CLASS(kovraengine::FloatLimits, kovraengine::kCoreModuleAssembly, "KovraEngineInternal", "FloatLimits")
AOTRUN_REGISTER_CLASS(kovraengine::Mathf, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Mathf")
AOTRUN_REGISTER_CLASS(kovraengine::Vector2, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Vector2")
AOTRUN_REGISTER_CLASS(kovraengine::Vector3, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Vector3")
AOTRUN_REGISTER_CLASS(kovraengine::Vector4, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Vector4")
AOTRUN_REGISTER_CLASS(kovraengine::Quaternion, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Quaternion")
AOTRUN_REGISTER_CLASS(kovraengine::Matrix4x4, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Matrix4x4")
AOTRUN_REGISTER_CLASS(kovraengine::Ray, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Ray")
AOTRUN_REGISTER_CLASS(kovraengine::Plane, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Plane")
AOTRUN_REGISTER_CLASS(kovraengine::Keyframe, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Keyframe")
AOTRUN_REGISTER_CLASS(kovraengine::Color, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Color")
AOTRUN_REGISTER_CLASS(kovraengine::Color32, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Color32")
AOTRUN_REGISTER_CLASS(kovraengine::Bounds, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Bounds")
AOTRUN_REGISTER_CLASS(kovraengine::Rect, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Rect")
AOTRUN_REGISTER_CLASS(kovraengine::RangeInt, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "RangeInt")
AOTRUN_REGISTER_CLASS(kovraengine::Random, kovraengine::kCoreModuleAssembly, kovraengine::kEngineNamespace, "Random")

namespace kovraengine
{
void RegisterScriptMathClasses()
{
    FloatLimits::StaticClass();
    Mathf::StaticClass();
    Vector2::StaticClass();
    Vector3::StaticClass();
    Vector4::StaticClass();
    Quaternion::StaticClass();
    Matrix4x4::StaticClass();
    Ray::StaticClass();
    Plane::StaticClass();
    Keyframe::StaticClass();
    Color::StaticClass();
    Color32::StaticClass();
    Bounds::StaticClass();
    Rect::StaticClass();
    RangeInt::StaticClass();
    Random::StaticClass();
}
} // namespace kovraengine
