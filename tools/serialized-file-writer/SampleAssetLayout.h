// A sample object layout the writer can emit (seed files for fuzzing, benchmark inputs): strings,
// plain and structured arrays, a vector, a curve and nested padding, so that files written with it
// exercise every kind of field the readers handle.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"

struct SampleColor
{
    UInt8 r = 0, g = 0, b = 0;
    static const char* GetTypeString() { return "SampleColor"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Align();
    }
};

struct SampleAssetLayout
{
    core::string m_Name;
    bool m_Enabled = false;
    SInt16 m_Layer = 0;
    SInt32 m_Count = 0;
    SInt64 m_Big = 0;
    Vector3f m_Position;
    dynamic_array<float> m_Weights;
    dynamic_array<SampleColor> m_Colors;
    dynamic_array<core::string> m_Tags;
    AnimationCurve m_Curve;

    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Layer, "m_Layer");
        transfer.Align();
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_Colors, "m_Colors");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Curve, "m_Curve");
    }
};

// Fills a sample with values that depend on seed.
void FillSampleAsset(SampleAssetLayout& sample, int seed);
