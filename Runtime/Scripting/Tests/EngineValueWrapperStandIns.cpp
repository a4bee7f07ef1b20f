// Registration of the curve and gradient wrapper stand-ins (see EngineValueWrapperStandIns.h).
#include "Runtime/Scripting/Tests/EngineValueWrapperStandIns.h"

namespace scriptingtests
{
namespace
{
constexpr const char* kValueWrapperStandInsModule = "KovraEngine.CoreModule.dll";
} // namespace

AOTRUN_REGISTER_CLASS(CurveWrapper, kValueWrapperStandInsModule, "KovraEngine", "AnimationCurve")
void CurveWrapper::Describe(aotrun::ClassBuilder<CurveWrapper>& builder)
{
    builder.Constructor<&CurveWrapper::Ctor>();
    builder.Finalizer();
}
AOTRUN_REGISTER_CLASS(GradientWrapper, kValueWrapperStandInsModule, "KovraEngine", "Gradient")
void GradientWrapper::Describe(aotrun::ClassBuilder<GradientWrapper>& builder)
{
    builder.Constructor<&GradientWrapper::Ctor>();
    builder.Finalizer();
}
} // namespace scriptingtests
