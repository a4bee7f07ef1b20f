// Sample values for the writer's sample layout.
#include "tools/serialized-file-writer/SampleAssetLayout.h"

void FillSampleAsset(SampleAssetLayout& sample, int seed)
{
    const char* names[] = {"a", "sample", "longer sample name", ""};
    sample.m_Name = names[seed % 4];
    sample.m_Enabled = (seed % 2) != 0;
    sample.m_Layer = static_cast<SInt16>(seed * 3);
    sample.m_Count = seed * 1000 + 7;
    sample.m_Big = SInt64(seed) << 33;
    sample.m_Position = Vector3f(float(seed), -1.0f, 0.5f);
    sample.m_Weights.clear();
    for (int i = 0; i < seed % 5; ++i)
        sample.m_Weights.push_back(0.25f * float(i));
    sample.m_Colors.clear();
    for (int i = 0; i < seed % 3 + 1; ++i)
        sample.m_Colors.push_back(SampleColor{UInt8(i), UInt8(seed), UInt8(200)});
    sample.m_Tags.clear();
    for (int i = 0; i < seed % 3; ++i)
        sample.m_Tags.push_back(core::string(names[(seed + i) % 4]));
    sample.m_Curve = AnimationCurve();
    sample.m_Curve.AddKey(AnimationCurve::Key(0.0f, float(seed)));
    if (seed % 2)
        sample.m_Curve.AddKey(AnimationCurve::Key(1.0f, 2.0f));
}
