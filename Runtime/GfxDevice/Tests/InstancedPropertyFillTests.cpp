// The instanced property fill, byte for byte: array and renderer sources, fallbacks, half and
// integer conversion, merged groups, matrices and their inverses, and the warnings for shapes and
// built-ins the engine does not write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Half.h"
#include "Runtime/GfxDevice/InstancedPropertyFill.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr UInt8 kIfUntouched = 0xCD;

struct IfMember
{
    const char* name;
    UInt32 offset;
    UInt32 typeCode;
    UInt32 rows;
    UInt32 columns;
};

// One instanced buffer holding the members as a struct of the given size, pre-filled with 0xCD.
struct IfFixture
{
    InstancedPropertyLayout layout;
    std::vector<UInt8> buffer;
    UInt8* buffers[1] = {};
    UInt32 stride;

    IfFixture(std::initializer_list<IfMember> members, UInt32 structSize, UInt32 instances)
        : buffer(static_cast<size_t>(structSize) * instances, kIfUntouched), stride(structSize)
    {
        for (const IfMember& m : members)
            EXPECT_NE(nullptr, AddInstancedProperty(layout, FastPropertyName(m.name), 0, m.typeCode, m.rows,
                                                    m.columns, structSize, m.offset));
        MarkMergedBuiltinGroups(layout);
        buffers[0] = buffer.data();
    }
    const UInt8* At(UInt32 instance, UInt32 offset) const { return buffer.data() + instance * stride + offset; }
    float Float(UInt32 instance, UInt32 offset, UInt32 component = 0) const
    {
        float value;
        std::memcpy(&value, At(instance, offset) + 4 * component, 4);
        return value;
    }
    SInt32 Int(UInt32 instance, UInt32 offset) const
    {
        SInt32 value;
        std::memcpy(&value, At(instance, offset), 4);
        return value;
    }
    UInt16 Half(UInt32 instance, UInt32 offset, UInt32 component) const
    {
        UInt16 value;
        std::memcpy(&value, At(instance, offset) + 2 * component, 2);
        return value;
    }
    bool Untouched(UInt32 instance, UInt32 offset, UInt32 bytes) const
    {
        for (UInt32 b = 0; b < bytes; ++b)
            if (At(instance, offset)[b] != kIfUntouched)
                return false;
        return true;
    }
};

Matrix4x4f IfTranslation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 2.0f * x, 0.0f));
    return m;
}

void IfDrawNode(RenderNodeQueue&, UInt32, UInt32, UInt32) {}
void IfSpriteNode(RenderNodeQueue&, UInt32, UInt32, UInt32) {}

// A renderer batch with one slot per instance naming node i (material 0), plus extra slots.
struct IfBatch
{
    std::vector<RenderNode> nodes;
    std::vector<Vector4f> slots;
    InstancedRendererBatch batch;

    IfBatch(UInt32 count, UInt32 slotsPerInstance) : nodes(count), slots(count * slotsPerInstance)
    {
        for (UInt32 i = 0; i < count; ++i)
        {
            std::memcpy(&slots[i * slotsPerInstance].x, &i, 4);
            nodes[i].drawCallback = &IfDrawNode;
            nodes[i].rendererInstanceID = static_cast<SInt32>(1000 + i);
        }
        Refresh(slotsPerInstance);
    }
    void Refresh(UInt32 slotsPerInstance)
    {
        batch.slots = slots.data();
        batch.slotCount = static_cast<UInt32>(slots.size());
        batch.slotsPerInstance = slotsPerInstance;
        batch.nodes = nodes.data();
        batch.nodeCount = static_cast<UInt32>(nodes.size());
    }
};
} // namespace

TEST(InstancedFillFromArrays, ArrayElementsFromStartThenFallbackThenZeros)
{
    ShaderPropertySheet* draw = ShaderPropertySheet::CreateShared();
    std::vector<float> colours(40);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<float>(i);
    draw->SetArray(FastPropertyName("_IfColor"), kShaderPropertyVector, colours.data(), 10);
    ShaderPropertySheet fallback;
    const float fallbackValue[4] = {-1, -2, -3, -4};
    fallback.SetVector(FastPropertyName("_IfColor"), fallbackValue);

    IfFixture fx({{"_IfColor", 0, 0, 1, 4}, {"_IfMissing", 16, 0, 1, 2}}, 32, 4);
    InstancedDrawArgs args;
    args.Init(draw, nullptr, nullptr, nullptr, -1);
    draw->Release();
    FillInstancedPropertiesFromArrays(fx.layout, fx.buffers, 8, 4, fallback, args);

    // Buffer elements 0 and 1 are instances 8 and 9 of the array; 2 and 3 lie beyond it.
    EXPECT_EQ(32.0f, fx.Float(0, 0, 0));
    EXPECT_EQ(39.0f, fx.Float(1, 0, 3));
    EXPECT_EQ(-1.0f, fx.Float(2, 0, 0));
    EXPECT_EQ(-4.0f, fx.Float(3, 0, 3));
    for (UInt32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0.0f, fx.Float(i, 16, 0)) << "a property nobody holds is written as zeros";
        EXPECT_EQ(0.0f, fx.Float(i, 16, 1));
        EXPECT_TRUE(fx.Untouched(i, 24, 8)) << "bytes behind the element stay as they were";
    }
}

TEST(InstancedFillFromArrays, HalfAndIntegerStorageConvertEachComponent)
{
    ShaderPropertySheet draw;
    const float v[4] = {1.0f, -2.5f, 65536.0f, std::numeric_limits<float>::quiet_NaN()};
    draw.SetVector(FastPropertyName("_IfHalf"), v);
    const float ints[6] = {2.9f, -2.9f, 1e20f, -1e20f, std::numeric_limits<float>::quiet_NaN(), 7.0f};
    draw.SetArray(FastPropertyName("_IfInt"), kShaderPropertyFloat, ints, 6);
    ShaderPropertySheet fallback;
    IfFixture fx({{"_IfHalf", 0, 3, 1, 4}, {"_IfInt", 8, 1, 1, 1}}, 12, 6);
    InstancedDrawArgs args;
    args.sheet = &draw; // borrowed for this call: no reference taken, none released
    FillInstancedPropertiesFromArrays(fx.layout, fx.buffers, 0, 6, fallback, args);
    args.sheet = nullptr;

    EXPECT_EQ(0x3C00, fx.Half(0, 0, 0));
    EXPECT_EQ(0xC100, fx.Half(0, 0, 1));
    EXPECT_EQ(0x7C00, fx.Half(0, 0, 2)) << "beyond the half range: infinity";
    EXPECT_EQ(0x7C00, fx.Half(0, 0, 3) & 0x7C00);
    EXPECT_NE(0, fx.Half(0, 0, 3) & 0x03FF) << "NaN stays NaN";
    EXPECT_EQ(0.0f, HalfToFloat(fx.Half(1, 0, 0))) << "instances beyond a one-element array get the fallback: zeros";
    const SInt32 expected[6] = {2, -2, std::numeric_limits<SInt32>::max(), std::numeric_limits<SInt32>::min(), 0, 7};
    for (UInt32 i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], fx.Int(i, 8)) << i;
}

TEST(InstancedFillFromArrays, MatricesAndInversesWithZerosBeyondTheArray)
{
    ShaderPropertySheet draw;
    std::vector<Matrix4x4f> matrices;
    for (int i = 0; i < 5; ++i)
        matrices.push_back(IfTranslation(static_cast<float>(i + 1)));
    draw.SetArray(FastPropertyName("kovra_ObjectToWorldArray"), kShaderPropertyMatrix, matrices[0].GetPtr(), 5);
    ShaderPropertySheet fallback;
    for (bool merged : {false, true})
    {
        // Packed one behind the other the pair is one group; a gap keeps the members apart.
        const UInt32 inverseOffset = merged ? 64 : 80;
        IfFixture fx({{"kovra_ObjectToWorldArray", 0, 0, 4, 4}, {"kovra_WorldToObjectArray", inverseOffset, 0, 4, 4}},
                     160, 8);
        EXPECT_EQ(merged ? 0x4000u : 0u, fx.layout.mergedGroups);
        InstancedDrawArgs args;
        args.sheet = &draw;
        FillInstancedPropertiesFromArrays(fx.layout, fx.buffers, 0, 8, fallback, args);
        args.sheet = nullptr;
        for (UInt32 i = 0; i < 8; ++i)
        {
            const float x = i < 5 ? static_cast<float>(i + 1) : 0.0f;
            EXPECT_EQ(x, fx.Float(i, 0, 12)) << i;
            EXPECT_EQ(2.0f * x, fx.Float(i, 0, 13)) << i;
            EXPECT_EQ(i < 5 ? 1.0f : 0.0f, fx.Float(i, 0, 15)) << i;
            EXPECT_EQ(-x, fx.Float(i, inverseOffset, 12)) << i;
            EXPECT_EQ(i < 5 ? 1.0f : 0.0f, fx.Float(i, inverseOffset, 0)) << i;
        }
    }
}

TEST(InstancedFillFromArrays, SuppliedSecondOrderSHIsOneBlockPerInstance)
{
    IfFixture fx({{"kovra_SHBrArray", 0, 0, 1, 4},
                  {"kovra_SHBgArray", 16, 0, 1, 4},
                  {"kovra_SHBbArray", 32, 0, 1, 4},
                  {"kovra_SHCArray", 48, 0, 1, 4}},
                 64, 3);
    ASSERT_EQ(0x80u, fx.layout.mergedGroups);
    const Vector4f l2[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    InstancedDrawArgs args;
    args.Init(nullptr, nullptr, l2, nullptr, -1);
    ShaderPropertySheet fallback;
    FillInstancedPropertiesFromArrays(fx.layout, fx.buffers, 0, 3, fallback, args);
    for (UInt32 i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(l2, fx.At(i, 0), 64)) << i;
}

TEST(InstancedFillFromArrays, SHCTakesItsFourthComponentFromTheOcclusionArrayUnlessOcclusionIsSupplied)
{
    ShaderPropertySheet draw;
    const float shc[8] = {1, 1, 1, 100, 2, 2, 2, 200};
    draw.SetArray(FastPropertyName("kovra_SHC"), kShaderPropertyVector, shc, 2);
    const float occlusion[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    draw.SetArray(FastPropertyName("kovra_ProbesOcclusion"), kShaderPropertyVector, occlusion, 2);
    ShaderPropertySheet fallback;
    const Vector4f supplied = {9, 9, 9, 9};
    struct Case
    {
        const Vector4f* occlusion;
        float w0, w1;
    };
    const Case cases[] = {{nullptr, 0.3f, 0.7f}, {&supplied, 100.0f, 200.0f}};
    for (const Case& c : cases)
    {
        IfFixture fx({{"kovra_SHCArray", 0, 0, 1, 4}}, 16, 2);
        InstancedDrawArgs args;
        args.Init(nullptr, nullptr, nullptr, c.occlusion, 2);
        args.sheet = &draw;
        FillInstancedPropertiesFromArrays(fx.layout, fx.buffers, 0, 2, fallback, args);
        args.sheet = nullptr;
        EXPECT_EQ(1.0f, fx.Float(0, 0, 0));
        EXPECT_FLOAT_EQ(c.w0, fx.Float(0, 0, 3));
        EXPECT_FLOAT_EQ(c.w1, fx.Float(1, 0, 3));
    }
}

TEST(InstancedFillFromArrays, MissingProbeOcclusionIsOnesAndWideVectorsArePaddedWithZeros)
{
    ShaderPropertySheet draw;
    const float wide[4] = {1, 2, 3, 4};
    draw.SetVector(FastPropertyName("_IfWide"), wide);
    ShaderPropertySheet fallback;
    // A row-vector of 8 columns reads one 4-float vector: the rest is zeros, never the bytes behind.
    IfFixture fx({{"kovra_ProbesOcclusionArray", 0, 0, 1, 4}, {"_IfWide", 16, 0, 1, 8}}, 48, 1);
    InstancedDrawArgs args;
    args.sheet = &draw;
    FillInstancedPropertiesFromArrays(fx.layout, fx.buffers, 0, 1, fallback, args);
    args.sheet = nullptr;
    for (UInt32 c = 0; c < 4; ++c)
        EXPECT_EQ(1.0f, fx.Float(0, 0, c));
    const float expected[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, fx.At(0, 16), 32));
}

TEST(InstancedFill, ShapesNobodyWritesAreLoggedAndLeftAlone)
{
    struct Case
    {
        IfMember member;
        const char* message;
    };
    const Case cases[] = {
        {{"_IfMat3", 0, 0, 3, 3}, "Instancing: Ignore property '_IfMat3' because the data type is not supported. Values are undefined."},
        {{"_IfIntMat", 0, 1, 4, 4}, "Instancing: Ignore property '_IfIntMat' because the data type is not supported. Values are undefined."},
        {{"_IfFive", 0, 3, 1, 5}, "Instancing: Ignore property '_IfFive' because the data type is not supported. Values are undefined."},
    };
    for (const Case& c : cases)
    {
        IfFixture fx({c.member}, 64, 2);
        ShaderPropertySheet fallback;
        InstancedDrawArgs args;
        ScopedLogCapture capture;
        FillInstancedPropertiesFromArrays(fx.layout, fx.buffers, 0, 2, fallback, args);
        ASSERT_EQ(1u, capture.Count()) << c.message << ": once per record per call";
        EXPECT_EQ(c.message, capture.Records()[0].message);
        EXPECT_EQ(kLogModeScriptingWarning, capture.Records()[0].mode & kLogModeScriptingWarning);
        EXPECT_TRUE(fx.Untouched(0, 0, 64));
    }
}

TEST(InstancedFillFromRenderers, NodeBuiltinsLodFadeLayerAndMatrices)
{
    IfFixture fx({{"kovra_RenderingLayerArray", 0, 0, 1, 1},
                  {"kovra_LODFadeArray", 4, 0, 1, 2},
                  {"kovra_ObjectToWorldArray", 16, 0, 4, 4},
                  {"kovra_WorldToObjectArray", 80, 0, 4, 4}},
                 144, 2);
    ASSERT_EQ(0x4000u, fx.layout.mergedGroups);
    IfBatch b(2, 1);
    b.nodes[0].renderingLayerMask = 0x80000001u;
    b.nodes[0].lodFade = -0.5f;
    b.nodes[1].lodFade = 1.0f;
    b.nodes[0].localToWorld = IfTranslation(3.0f);
    b.nodes[1].localToWorld.SetZero(); // singular: the inverse is all zeros
    ShaderPropertySheet fallback;
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, 2, fallback, b.batch);

    EXPECT_EQ(static_cast<SInt32>(0x80000001u), fx.Int(0, 0)) << "the mask's bits are copied, not converted";
    EXPECT_EQ(0.5f, fx.Float(0, 4, 0));
    EXPECT_EQ(0.5f, fx.Float(0, 4, 1));
    EXPECT_EQ(1.0f, fx.Float(1, 4, 0));
    EXPECT_EQ(0.9375f, fx.Float(1, 4, 1));
    EXPECT_EQ(3.0f, fx.Float(0, 16, 12));
    EXPECT_EQ(-3.0f, fx.Float(0, 80, 12));
    for (UInt32 c = 0; c < 16; ++c)
        EXPECT_EQ(0.0f, fx.Float(1, 80, c));
}

TEST(InstancedFillFromRenderers, SlotsFeedSHOcclusionAndLightmapValues)
{
    // SH group packed (merged), probe occlusion and the lightmap pair at their slots.
    IfFixture fx({{"kovra_SHArArray", 0, 0, 1, 4},
                  {"kovra_SHAgArray", 16, 0, 1, 4},
                  {"kovra_SHAbArray", 32, 0, 1, 4},
                  {"kovra_ProbesOcclusionArray", 48, 0, 1, 4},
                  {"kovra_LightmapSTArray", 64, 0, 1, 4},
                  {"kovra_DynamicLightmapSTArray", 80, 0, 1, 4}},
                 96, 2);
    EXPECT_EQ(0x1010u, fx.layout.mergedGroups);
    const UInt32 spi = 1 + 7 + 1 + 2;
    IfBatch b(2, spi);
    b.batch.shSlot = 1;
    b.batch.occlusionSlot = 8;
    b.batch.lightmapSlot = 9;
    for (UInt32 i = 0; i < 2; ++i)
        for (UInt32 s = 1; s < spi; ++s)
            b.slots[i * spi + s] = Vector4f{float(i * 100 + s), 0, 0, float(s)};
    ShaderPropertySheet fallback;
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, 2, fallback, b.batch);
    for (UInt32 i = 0; i < 2; ++i)
    {
        EXPECT_EQ(float(i * 100 + 1), fx.Float(i, 0, 0));
        EXPECT_EQ(float(i * 100 + 3), fx.Float(i, 32, 0));
        EXPECT_EQ(float(i * 100 + 8), fx.Float(i, 48, 0));
        EXPECT_EQ(float(i * 100 + 9), fx.Float(i, 64, 0));
        EXPECT_EQ(float(i * 100 + 10), fx.Float(i, 80, 0));
    }
}

TEST(InstancedFillFromRenderers, SpriteValuesOnlyFromSpriteNodes)
{
    SetSpriteRendererDrawCallback(&IfSpriteNode);
    SpriteRenderData sprite;
    sprite.flipX = 1;
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::memcpy(sprite.color, colour, 16);
    IfFixture fx({{"kovra_SpriteFlipArray", 0, 0, 1, 2}, {"kovra_SpriteRendererColorArray", 8, 0, 1, 4}}, 32, 2);
    ASSERT_EQ(0x4u, fx.layout.mergedGroups);

    IfBatch sprites(2, 1);
    sprites.nodes[0].drawCallback = &IfSpriteNode;
    sprites.nodes[0].customData = &sprite;
    // The second node comes from another renderer: its data is never read as sprite data.
    ShaderPropertySheet fallback;
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, 2, fallback, sprites.batch);
    EXPECT_EQ(-1.0f, fx.Float(0, 0, 0));
    EXPECT_EQ(1.0f, fx.Float(0, 0, 1));
    EXPECT_EQ(0, std::memcmp(colour, fx.At(0, 8), 16));
    EXPECT_TRUE(fx.Untouched(1, 0, 24));

    IfFixture meshes({{"kovra_SpriteRendererColorArray", 0, 0, 1, 4}}, 16, 2);
    IfBatch plain(2, 1);
    ScopedLogCapture capture;
    FillInstancedPropertiesFromRenderers(meshes.layout, meshes.buffers, 0, 2, fallback, plain.batch);
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.",
              capture.Records()[0].message);
    EXPECT_EQ(1000, capture.Records()[0].instanceID);
    EXPECT_TRUE(meshes.Untouched(0, 0, 32));
    SetSpriteRendererDrawCallback(nullptr);
}

TEST(InstancedFillFromRenderers, BuiltinsTheRendererCannotSupplyAreUnhandled)
{
    struct Case
    {
        IfMember member;
        const char* name;
    };
    const Case cases[] = {
        {{"kovra_LODFadeArray", 0, 3, 1, 2}, "kovra_LODFade"},              // no half form
        {{"kovra_LightmapSTArray", 0, 1, 1, 4}, "kovra_LightmapST"},        // integer storage
        {{"kovra_RenderingLayerArray", 0, 0, 1, 3}, "kovra_RenderingLayer"}, // wrong shape
    };
    for (const Case& c : cases)
    {
        IfFixture fx({c.member}, 16, 1);
        IfBatch b(1, 1);
        ShaderPropertySheet fallback;
        ScopedLogCapture capture;
        FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, 1, fallback, b.batch);
        ASSERT_EQ(1u, capture.Count()) << c.name;
        EXPECT_EQ(std::string("Instancing: Unhandled property '") + c.name + "'. Values are undefined.",
                  capture.Records()[0].message);
        EXPECT_TRUE(fx.Untouched(0, 0, 16));
    }
}

TEST(InstancedFillFromRenderers, OrdinaryPropertiesPerBlockWithFallbackAndCollidingHashes)
{
    const FastPropertyName colour("_IfBlockColor");
    const UInt32 n = 100;
    std::vector<ShaderPropertySheet> blocks(n);
    IfBatch b(n, 1);
    for (UInt32 i = 0; i < n; ++i)
    {
        const float value[4] = {float(i), 0, 0, 1};
        if (i != 75)
            blocks[i].SetVector(colour, value);
        b.nodes[i].customProperties = {&blocks[i], 0, i < 50 ? 0xAAAAu : 0xBBBBu};
    }
    // Instance 75 has the same hash as its neighbours but its block lacks the property and holds
    // another one at that index: it must not be read at the shared offset.
    const float other[4] = {-7, -7, -7, -7};
    blocks[75].SetVector(FastPropertyName("_IfBlockOther"), other);
    ShaderPropertySheet fallback;
    const float fallbackValue[4] = {42, 42, 42, 42};
    fallback.SetVector(colour, fallbackValue);

    IfFixture fx({{"_IfBlockColor", 0, 0, 1, 4}, {"_IfNowhere", 16, 0, 1, 1}}, 32, n);
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, n, fallback, b.batch);
    for (UInt32 i = 0; i < n; ++i)
    {
        EXPECT_EQ(i == 75 ? 42.0f : float(i), fx.Float(i, 0, 0)) << i;
        EXPECT_EQ(0.0f, fx.Float(i, 16, 0)) << i;
    }
}

TEST(InstancedFillFromRenderers, BatchesWithTooFewSlotsOrForeignNodesWriteNothingUnsafe)
{
    IfFixture fx({{"kovra_RenderingLayerArray", 0, 0, 1, 1}}, 4, 4);
    IfBatch b(2, 1);
    ShaderPropertySheet fallback;
    ScopedLogCapture capture;
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, 4, fallback, b.batch);
    EXPECT_TRUE(capture.Contains("fewer than instances 0 to 3 need"));
    EXPECT_TRUE(fx.Untouched(0, 0, 16));

    const UInt32 outside = 9;
    std::memcpy(&b.slots[1].x, &outside, 4); // names a node the batch does not hold
    b.nodes[0].renderingLayerMask = 5;
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, 2, fallback, b.batch);
    EXPECT_EQ(5, fx.Int(0, 0));
    EXPECT_TRUE(fx.Untouched(1, 0, 4));
}

namespace
{
// Fills the same batch twice, once reading the nodes and once reading records gathered from them,
// into buffers pre-filled alike; returns both buffers.
struct IfGatheredPair
{
    std::vector<UInt8> fromNodes;
    std::vector<UInt8> fromRecords;
};

IfGatheredPair IfFillBothWays(std::initializer_list<IfMember> members, UInt32 structSize, IfBatch& b, UInt32 count,
                              const ShaderPropertySheet& fallback)
{
    IfFixture nodes(members, structSize, count);
    IfFixture records(members, structSize, count);
    FillInstancedPropertiesFromRenderers(nodes.layout, nodes.buffers, 0, count, fallback, b.batch);
    RenderNodeInstanceInputs inputs;
    for (const RenderNode& node : b.nodes)
        inputs.Add(node);
    InstancedRendererBatch gathered = b.batch;
    gathered.inputs = inputs.Records();
    gathered.inputValues = inputs.Values();
    FillInstancedPropertiesFromRenderers(records.layout, records.buffers, 0, count, fallback, gathered);
    return {nodes.buffer, records.buffer};
}
} // namespace

TEST(InstancedFillFromRenderers, GatheredRecordsWriteTheSameBytesAsTheNodes)
{
    SetSpriteRendererDrawCallback(&IfSpriteNode);
    const FastPropertyName colour("_IfGatherColor");
    const FastPropertyName scale("_IfGatherScale");
    // 150 instances: more than one tile, runs of blocks that change mid-tile, nodes without a block,
    // nodes with one block per material and a slot naming no node of the batch.
    const UInt32 n = 150;
    const UInt32 spi = 11;
    IfBatch b(n, spi);
    b.batch.shSlot = 1;
    b.batch.occlusionSlot = 8;
    b.batch.lightmapSlot = 9;
    std::vector<ShaderPropertySheet> blocks(n);
    std::vector<CustomPropertyReference> perMaterial(2 * n);
    SpriteRenderData sprite;
    sprite.flipY = 1;
    for (UInt32 i = 0; i < n; ++i)
    {
        const float value[4] = {float(i), float(i) * 0.5f, -1.0f, 2.0f};
        blocks[i].SetVector(colour, value);
        if (i % 3 == 0)
            blocks[i].SetFloat(scale, float(i) + 0.25f);
        RenderNode& node = b.nodes[i];
        node.localToWorld = IfTranslation(float(i));
        node.renderingLayerMask = 1u << (i % 32);
        node.lodFade = (i % 2 ? -1.0f : 1.0f) * float(i % 17) / 16.0f;
        node.drawCallback = &IfSpriteNode;
        node.customData = &sprite;
        if (i % 7 == 3)
            continue; // no block
        const UInt32 hash = i < 70 ? 0x1u : (i % 3 == 0 ? 0x2u : 0x3u);
        if (i % 11 == 5)
        {
            node.customProperties.flags = kCustomPropertiesPerMaterial;
            node.perMaterialProperties = &perMaterial[2 * i];
            node.perMaterialPropertyCount = 2;
            perMaterial[2 * i] = {&blocks[i], 0, hash};
            perMaterial[2 * i + 1] = {&blocks[(i + 1) % n], 0, hash};
        }
        else
            node.customProperties = {&blocks[i], 0, hash};
        for (UInt32 s = 1; s < spi; ++s)
            b.slots[i * spi + s] = Vector4f{float(i), float(s), 0.0f, 1.0f};
    }
    const UInt32 outside = n + 4;
    std::memcpy(&b.slots[40 * spi].x, &outside, 4);
    ShaderPropertySheet fallback;
    fallback.SetFloat(scale, -3.0f);

    struct Case
    {
        const char* what;
        std::initializer_list<IfMember> members;
        UInt32 structSize;
    };
    const Case cases[] = {
        {"matrix, inverse and block colour",
         {{"kovra_ObjectToWorldArray", 0, 0, 4, 4}, {"kovra_WorldToObjectArray", 64, 0, 4, 4}, {"_IfGatherColor", 128, 0, 1, 4}},
         144},
        {"merged matrices, layer, LOD fade, scale with fallback",
         {{"kovra_RenderingLayerArray", 0, 0, 1, 1},
          {"kovra_LODFadeArray", 4, 0, 1, 2},
          {"_IfGatherScale", 12, 0, 1, 1},
          {"kovra_ObjectToWorldArray", 16, 0, 4, 4},
          {"kovra_WorldToObjectArray", 80, 0, 4, 4}},
         144},
        {"sprites and slots in half storage, integer colour",
         {{"kovra_SpriteFlipArray", 0, 3, 1, 2},
          {"kovra_SpriteRendererColorArray", 4, 3, 1, 4},
          {"kovra_SHArArray", 12, 3, 1, 4},
          {"kovra_ProbesOcclusionArray", 20, 0, 1, 4},
          {"kovra_LightmapSTArray", 36, 0, 1, 4},
          {"_IfGatherColor", 52, 1, 1, 3}},
         64},
        {"wide vector padded, matrix-kind colour absent",
         {{"_IfGatherColor", 0, 0, 1, 6}, {"_IfGatherScale", 24, 0, 4, 4}}, 88},
    };
    for (const Case& c : cases)
    {
        const IfGatheredPair pair = IfFillBothWays(c.members, c.structSize, b, n, fallback);
        EXPECT_EQ(pair.fromNodes, pair.fromRecords) << c.what;
        EXPECT_NE(std::vector<UInt8>(pair.fromNodes.size(), kIfUntouched), pair.fromNodes) << c.what;
    }

    // A few values of the first case, so both ways are not merely equally wrong.
    IfFixture fx({{"kovra_ObjectToWorldArray", 0, 0, 4, 4}, {"_IfGatherColor", 64, 0, 1, 4}}, 80, n);
    RenderNodeInstanceInputs inputs;
    for (const RenderNode& node : b.nodes)
        inputs.Add(node);
    b.batch.inputs = inputs.Records();
    b.batch.inputValues = inputs.Values();
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, n, fallback, b.batch);
    b.batch.inputs = nullptr;
    b.batch.inputValues = nullptr;
    EXPECT_EQ(99.0f, fx.Float(99, 0, 12));
    EXPECT_EQ(99.0f, fx.Float(99, 64, 0));
    EXPECT_EQ(49.5f, fx.Float(99, 64, 1));
    EXPECT_EQ(0.0f, fx.Float(10, 64, 0)) << "no block and nothing in the fallback: zeros";
    EXPECT_EQ(16.0f, fx.Float(16, 64, 0)) << "per-material block of material 0";
    EXPECT_TRUE(fx.Untouched(40, 0, 64)) << "a slot naming no node writes no node value";
    SetSpriteRendererDrawCallback(nullptr);
}

TEST(InstancedFillFromRenderers, GatheredRecordsKeepTheBlockAsQueued)
{
    const FastPropertyName colour("_IfQueuedColor");
    const FastPropertyName extra("_IfQueuedExtra");
    IfBatch b(2, 1);
    ShaderPropertySheet blocks[2];
    const float before[4] = {1, 2, 3, 4};
    for (UInt32 i = 0; i < 2; ++i)
    {
        blocks[i].SetVector(colour, before);
        b.nodes[i].customProperties = {&blocks[i], 0, 0x77u};
    }
    RenderNodeInstanceInputs inputs;
    for (const RenderNode& node : b.nodes)
        inputs.Add(node);
    // The first block changes after queueing: its colour, and a property the copy does not reach.
    const float after[4] = {9, 9, 9, 9};
    blocks[0].SetVector(colour, after);
    blocks[0].SetVector(extra, after);
    b.batch.inputs = inputs.Records();
    b.batch.inputValues = inputs.Values();
    ShaderPropertySheet fallback;
    IfFixture fx({{"_IfQueuedColor", 0, 0, 1, 4}, {"_IfQueuedExtra", 16, 0, 1, 4}}, 32, 2);
    FillInstancedPropertiesFromRenderers(fx.layout, fx.buffers, 0, 2, fallback, b.batch);
    EXPECT_EQ(0, std::memcmp(before, fx.At(0, 0), 16)) << "the value as it was queued";
    EXPECT_EQ(0, std::memcmp(after, fx.At(0, 16), 16)) << "beyond the copy the block itself is read";
    EXPECT_EQ(0, std::memcmp(before, fx.At(1, 0), 16));
    for (UInt32 c = 0; c < 4; ++c)
        EXPECT_EQ(0.0f, fx.Float(1, 16, c)) << "the second block never held it: looked up again, zeros";
}

TEST(InstancedFillFromRenderers, OverlappingMembersAreWrittenInstanceByInstance)
{
    // A stride shorter than the wide member: instance j + 1's vector covers instance j's scalar,
    // and the later instance wins as it does when instances are written one after another.
    const FastPropertyName wide("_IfOverlapWide");
    const FastPropertyName narrow("_IfOverlapNarrow");
    const UInt32 n = 80;
    std::vector<ShaderPropertySheet> blocks(n);
    IfBatch b(n, 1);
    for (UInt32 i = 0; i < n; ++i)
    {
        const float value[4] = {float(i), float(i), float(i), float(i)};
        blocks[i].SetVector(wide, value);
        blocks[i].SetFloat(narrow, -float(i));
        b.nodes[i].customProperties = {&blocks[i], 0, 0x5u};
    }
    ShaderPropertySheet fallback;
    InstancedPropertyLayout layout;
    ASSERT_NE(nullptr, AddInstancedProperty(layout, wide, 0, 0, 1, 4, 8, 0));
    ASSERT_NE(nullptr, AddInstancedProperty(layout, narrow, 0, 0, 1, 1, 8, 8));
    std::vector<UInt8> buffer(8 * n + 16, kIfUntouched);
    UInt8* buffers[1] = {buffer.data()};
    FillInstancedPropertiesFromRenderers(layout, buffers, 0, n, fallback, b.batch);
    for (UInt32 j = 0; j + 1 < n; ++j)
    {
        float value;
        std::memcpy(&value, buffer.data() + 8 * j + 8, 4);
        EXPECT_EQ(float(j + 1), value) << j;
    }
    float last;
    std::memcpy(&last, buffer.data() + 8 * (n - 1) + 8, 4);
    EXPECT_EQ(-float(n - 1), last);
}
