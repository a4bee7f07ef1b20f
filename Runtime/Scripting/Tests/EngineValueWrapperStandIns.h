// Script-side stand-ins for the engine's AnimationCurve and Gradient classes in
// "KovraEngine.CoreModule.dll", for test assemblies whose script fields hold curves and gradients:
// the pointer right after the object header, the native value made by the script constructor and
// freed by the finalizer. Apart from the engine class stand-ins (EngineStandIns.h) so that an
// executable with its own engine classes can take these alone.
#pragma once
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Curves/Gradient.h"
#include "kits/aotrun/Aotrun.h"

namespace scriptingtests
{
template <class Native>
class NativeValueWrapper : public aotrun::Object
{
public:
    Native* m_Ptr = nullptr;
    void Ctor() { m_Ptr = new Native(); }
    void Finalize() override
    {
        delete m_Ptr;
        m_Ptr = nullptr;
    }
};
class CurveWrapper : public NativeValueWrapper<::AnimationCurve>
{
    AOTRUN_CLASS(CurveWrapper, aotrun::Object)
};
class GradientWrapper : public NativeValueWrapper<::Gradient>
{
    AOTRUN_CLASS(GradientWrapper, aotrun::Object)
};
} // namespace scriptingtests
