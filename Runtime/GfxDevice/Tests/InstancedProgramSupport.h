// Test support: a program whose one instanced constant buffer holds an array of structs with a single
// member per instance, as a shader declares its per-instance values; instancing is switched on for
// a capable device first.
#pragma once
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingLayout.h"

inline void AddInstancedArrayProgram(GpuProgramParameters& program, const char* bufferName, const char* memberName,
                                     int maxInstances, int columns = 1)
{
    ComputeInstancingSupport(GraphicsCaps(), 8);
    const int cb =
        AddConstantBuffer(program, bufferName, 0, 4 * columns * maxInstances, kInstancedConstantBufferMode);
    const int array = AddStructParam(program, cb, "_InstanceArray", 0, maxInstances, 4 * columns);
    AddValueParam(program, memberName, 0, 1, 0, columns, cb, array);
}
