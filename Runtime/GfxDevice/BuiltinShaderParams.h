// Names of the shader parameters the engine supplies itself (transforms, lights, fog, time, ambient
// and probe values, default textures), in four tables: transform matrices, vectors, matrices and
// textures. A name met in a shader or a script is recognised as built-in and turned into its small
// ID; an ID turns back into its canonical name. The tables are built when the property-name registry
// starts and are read-only until it shuts down.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

inline constexpr int kBuiltinTransformParamCount = 6;
inline constexpr int kBuiltinVectorParamCount = 121;
inline constexpr int kBuiltinMatrixParamCount = 21;
inline constexpr int kBuiltinTextureParamCount = 25;

// The name of an ID outside a table's range.
inline constexpr const char* kBuiltinParamNoName = "<noninit>";

// Builds the tables (nothing when they exist) / frees them. Not concurrent with lookups.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// True with the ID when the table holds exactly that name (canonical, alias or array name).
bool FindBuiltinTransformParam(const char* name, int* outId);
bool FindBuiltinVectorParam(const char* name, int* outId);
bool FindBuiltinMatrixParam(const char* name, int* outId);
bool FindBuiltinTextureParam(const char* name, int* outId);

const char* GetBuiltinTransformParamName(int id);
const char* GetBuiltinVectorParamName(int id);
const char* GetBuiltinMatrixParamName(int id);
const char* GetBuiltinTextureParamName(int id);

// Element count of the array starting at the ID; 1 for every other ID (and outside the range).
int GetBuiltinVectorArrayLength(int id);
int GetBuiltinMatrixArrayLength(int id);
