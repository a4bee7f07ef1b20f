// The built-in parameter tables: canonical names (ID = position), aliases and array names, sorted by
// strcmp and searched by bisection.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/Memory.h"

namespace
{
struct BuiltinNameEntry
{
    const char* name;
    int id;
};
struct BuiltinAlias
{
    const char* name;
    int id;
};
struct BuiltinArray
{
    const char* name;
    int firstId;
    int length;
};

const char* const kTransformNames[kBuiltinTransformParamCount] = {
    "kovra_ObjectToWorld", "kovra_WorldToObject",       "kovra_MatrixV",
    "kovra_MatrixInvV",    "glstate_matrix_projection", "kovra_MatrixVP"};
const BuiltinAlias kTransformAliases[] = {{"_Object2World", 0}, {"_World2Object", 1}};

const char* const kVectorNames[kBuiltinVectorParamCount] = {
    "kovra_LightColor0", "kovra_LightColor1", "kovra_LightColor2", "kovra_LightColor3", "kovra_LightColor4",
    "kovra_LightColor5", "kovra_LightColor6", "kovra_LightColor7", "kovra_LightPosition0", "kovra_LightPosition1",
    "kovra_LightPosition2", "kovra_LightPosition3", "kovra_LightPosition4", "kovra_LightPosition5",
    "kovra_LightPosition6", "kovra_LightPosition7", "kovra_SpotDirection0", "kovra_SpotDirection1",
    "kovra_SpotDirection2", "kovra_SpotDirection3", "kovra_SpotDirection4", "kovra_SpotDirection5",
    "kovra_SpotDirection6", "kovra_SpotDirection7", "kovra_LightAtten0", "kovra_LightAtten1", "kovra_LightAtten2",
    "kovra_LightAtten3", "kovra_LightAtten4", "kovra_LightAtten5", "kovra_LightAtten6", "kovra_LightAtten7",
    "kovra_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "kovra_WorldTransformParams", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "kovra_OrthoParams", "_LightPositionRange", "_LightProjectionParams", "kovra_Ambient", "kovra_LightmapFade",
    "kovra_OcclusionMaskSelector", "kovra_ProbesOcclusion", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2",
    "_ShadowOffsets3", "_LightShadowData", "kovra_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "kovra_ShadowSplitSpheres0", "kovra_ShadowSplitSpheres1", "kovra_ShadowSplitSpheres2",
    "kovra_ShadowSplitSpheres3", "kovra_ShadowSplitSqRadii", "kovra_ShadowCascadeScales",
    "kovra_ShadowFadeCenterAndType", "kovra_ShadowColor", "kovra_LODFade", "kovra_RenderingLayer",
    "kovra_LightmapST", "kovra_DynamicLightmapST", "kovra_SHAr", "kovra_SHAg", "kovra_SHAb", "kovra_SHBr",
    "kovra_SHBg", "kovra_SHBb", "kovra_SHC", "_Time", "_LastTime", "_SinTime", "_CosTime", "_PiTime",
    "kovra_DeltaTime", "kovra_4LightPosX0", "kovra_4LightPosY0", "kovra_4LightPosZ0", "kovra_4LightAtten0",
    "kovra_FogStart", "kovra_FogEnd", "kovra_FogDensity", "kovra_FogColor", "kovra_FogParams",
    "kovra_CameraWorldClipPlanes0", "kovra_CameraWorldClipPlanes1", "kovra_CameraWorldClipPlanes2",
    "kovra_CameraWorldClipPlanes3", "kovra_CameraWorldClipPlanes4", "kovra_CameraWorldClipPlanes5",
    "kovra_AmbientSky", "kovra_AmbientEquator", "kovra_AmbientGround", "kovra_IndirectSpecColor",
    "kovra_SpecCube0_HDR", "kovra_SpecCube0_BoxMax", "kovra_SpecCube0_BoxMin", "kovra_SpecCube0_ProbePosition",
    "kovra_SpecCube1_HDR", "kovra_SpecCube1_BoxMax", "kovra_SpecCube1_BoxMin", "kovra_SpecCube1_ProbePosition",
    "kovra_BillboardNormal", "kovra_BillboardTangent", "kovra_BillboardCameraParams", "kovra_ProbeVolumeMin",
    "kovra_ProbeVolumeSizeInv", "kovra_ProbeVolumeParams", "kovra_StereoEyeIndex",
    "kovra_LightIndicesOffsetAndCount", "kovra_4LightIndices0", "kovra_4LightIndices1",
    "kovra_ReflectionProbeIndicesOffsetAndCount", "kovra_MotionVectorsParams", "kovra_HalfStereoSeparation"};
const BuiltinAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19}};
const BuiltinArray kVectorArrays[] = {{"kovra_LightColor", 0, 8},          {"kovra_LightPosition", 8, 8},
                                      {"kovra_SpotDirection", 16, 8},      {"kovra_LightAtten", 24, 8},
                                      {"_ShadowOffsets", 48, 4},           {"kovra_ShadowSplitSpheres", 56, 4},
                                      {"kovra_CameraWorldClipPlanes", 90, 6}};

const char* const kMatrixNames[kBuiltinMatrixParamCount] = {
    "glstate_matrix_projection", "kovra_MatrixV", "kovra_MatrixInvV", "kovra_MatrixVP", "kovra_WorldToCamera",
    "kovra_CameraToWorld", "kovra_WorldToShadow0", "kovra_WorldToShadow1", "kovra_WorldToShadow2",
    "kovra_WorldToShadow3", "kovra_LightmapMatrix", "kovra_Projector", "kovra_ProjectorDistance",
    "kovra_ProjectorClip", "kovra_GUIClipTextureMatrix", "kovra_WorldToLight", "kovra_CameraProjection",
    "kovra_CameraInvProjection", "kovra_ProbeVolumeWorldToObject", "kovra_MatrixPreviousM",
    "kovra_MatrixPreviousMI"};
const BuiltinAlias kMatrixAliases[] = {
    {"_World2Shadow", 6},        {"_World2Shadow0", 6},        {"_World2Shadow1", 7},         {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},       {"kovra_World2Shadow", 6},    {"kovra_World2Shadow0", 6},    {"kovra_World2Shadow1", 7},
    {"kovra_World2Shadow2", 8},  {"kovra_World2Shadow3", 9},   {"_WorldToCamera", 4},         {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},      {"_Projector", 11},            {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13}};
const BuiltinArray kMatrixArrays[] = {{"kovra_WorldToShadow", 6, 4}};

const char* const kTextureNames[kBuiltinTextureParamCount] = {
    "white", "black", "red", "gray", "grey", "linearGray", "linearGrey", "grayscaleRamp", "greyscaleRamp", "bump",
    "blackCube", "lightmap", "kovra_Lightmap", "kovra_LightmapInd", "kovra_ShadowMask", "kovra_DynamicLightmap",
    "kovra_DynamicDirectionality", "kovra_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D",
    "kovra_RandomRotation16", "kovra_NHxRoughness", "kovra_SpecCube0", "kovra_SpecCube1", "kovra_ProbeVolumeSH"};

struct BuiltinNameTable
{
    std::vector<BuiltinNameEntry> sorted;
    std::vector<UInt16> arrayLengths; // per ID; empty for tables without arrays

    void Build(const char* const* names, int count, const BuiltinAlias* aliases, size_t aliasCount,
               const BuiltinArray* arrays, size_t arrayCount, bool hasArrays)
    {
        sorted.clear();
        for (int i = 0; i < count; ++i)
            sorted.push_back({names[i], i});
        for (size_t i = 0; i < aliasCount; ++i)
            sorted.push_back({aliases[i].name, aliases[i].id});
        if (hasArrays)
            arrayLengths.assign(static_cast<size_t>(count), 1);
        for (size_t i = 0; i < arrayCount; ++i)
        {
            sorted.push_back({arrays[i].name, arrays[i].firstId});
            arrayLengths[static_cast<size_t>(arrays[i].firstId)] = static_cast<UInt16>(arrays[i].length);
        }
        std::sort(sorted.begin(), sorted.end(), [](const BuiltinNameEntry& a, const BuiltinNameEntry& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
    }

    bool Find(const char* name, int* outId) const
    {
        if (name == nullptr)
            return false;
        auto it = std::lower_bound(sorted.begin(), sorted.end(), name, [](const BuiltinNameEntry& e, const char* n) {
            return std::strcmp(e.name, n) < 0;
        });
        if (it == sorted.end() || std::strcmp(it->name, name) != 0)
            return false;
        *outId = it->id;
        return true;
    }

    int ArrayLength(int id) const
    {
        if (id < 0 || static_cast<size_t>(id) >= arrayLengths.size())
            return 1;
        return arrayLengths[static_cast<size_t>(id)];
    }
};

struct BuiltinNameTables
{
    BuiltinNameTable transforms, vectors, matrices, textures;
};

BuiltinNameTables* s_builtinTables = nullptr;

template <size_t N>
const char* BuiltinNameOf(const char* const (&names)[N], int id)
{
    return id >= 0 && static_cast<size_t>(id) < N ? names[id] : kBuiltinParamNoName;
}
} // namespace

void InitBuiltinShaderParamNames()
{
    if (s_builtinTables != nullptr)
        return;
    s_builtinTables = KOVRA_NEW(BuiltinNameTables, kMemGfxDevice)();
    s_builtinTables->transforms.Build(kTransformNames, kBuiltinTransformParamCount, kTransformAliases,
                                      std::size(kTransformAliases), nullptr, 0, false);
    s_builtinTables->vectors.Build(kVectorNames, kBuiltinVectorParamCount, kVectorAliases, std::size(kVectorAliases),
                                   kVectorArrays, std::size(kVectorArrays), true);
    s_builtinTables->matrices.Build(kMatrixNames, kBuiltinMatrixParamCount, kMatrixAliases, std::size(kMatrixAliases),
                                    kMatrixArrays, std::size(kMatrixArrays), true);
    s_builtinTables->textures.Build(kTextureNames, kBuiltinTextureParamCount, nullptr, 0, nullptr, 0, false);
}

void CleanupBuiltinShaderParamNames()
{
    KOVRA_DELETE(s_builtinTables, kMemGfxDevice);
    s_builtinTables = nullptr;
}

bool FindBuiltinTransformParam(const char* name, int* outId)
{
    return s_builtinTables != nullptr && s_builtinTables->transforms.Find(name, outId);
}
bool FindBuiltinVectorParam(const char* name, int* outId)
{
    return s_builtinTables != nullptr && s_builtinTables->vectors.Find(name, outId);
}
bool FindBuiltinMatrixParam(const char* name, int* outId)
{
    return s_builtinTables != nullptr && s_builtinTables->matrices.Find(name, outId);
}
bool FindBuiltinTextureParam(const char* name, int* outId)
{
    return s_builtinTables != nullptr && s_builtinTables->textures.Find(name, outId);
}

const char* GetBuiltinTransformParamName(int id) { return BuiltinNameOf(kTransformNames, id); }
const char* GetBuiltinVectorParamName(int id) { return BuiltinNameOf(kVectorNames, id); }
const char* GetBuiltinMatrixParamName(int id) { return BuiltinNameOf(kMatrixNames, id); }
const char* GetBuiltinTextureParamName(int id) { return BuiltinNameOf(kTextureNames, id); }

int GetBuiltinVectorArrayLength(int id)
{
    return s_builtinTables != nullptr ? s_builtinTables->vectors.ArrayLength(id) : 1;
}
int GetBuiltinMatrixArrayLength(int id)
{
    return s_builtinTables != nullptr ? s_builtinTables->matrices.ArrayLength(id) : 1;
}
