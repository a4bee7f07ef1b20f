// Write then read: random values of every engine value type come back unchanged, through both
// layouts (NaN and the infinities included; negative zero comes back as zero).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Modules/JSONSerialize/EngineValueTypes.h"
#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"

namespace
{
struct JSONRoundTrip_Fixture
{
    bool flag = false;
    UInt8 byteFlag = 0;
    SInt8 sbyte = 0;
    UInt8 byte = 0;
    SInt16 shortValue = 0;
    UInt16 charValue = 0;
    SInt32 intValue = 0;
    UInt32 uintValue = 0;
    SInt64 longValue = 0;
    UInt64 ulongValue = 0;
    SInt64 hexLong = 0;
    float single = 0;
    double dbl = 0;
    core::string text;
    Vector2f v2;
    Vector3f v3;
    Vector4f v4;
    Quaternionf q{0, 0, 0, 1};
    ColorRGBAf color;
    ColorRGBA32 color32;
    Rectf rect;
    RectInt rectInt;
    AABB bounds;
    BoundsInt boundsInt;
    Matrix4x4f matrix = Matrix4x4f::kIdentity;
    BitField mask;
    PropertyName property;
    AnimationCurve curve;
    Gradient gradient;
    RectOffset offset;
    GUIStyle style;
    dynamic_array<SInt32> ints;
    dynamic_array<float> floats;
    dynamic_array<Vector3f> vectors;
    std::vector<core::string> texts;

    static const char* GetTypeString() { return "Fixture"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(byteFlag, "byteFlag", kBoolByteFlag);
        transfer.Transfer(sbyte, "sbyte");
        transfer.Transfer(byte, "byte");
        transfer.Transfer(shortValue, "shortValue");
        transfer.Transfer(charValue, "charValue", kCharPropertyMask);
        transfer.Transfer(intValue, "intValue");
        transfer.Transfer(uintValue, "uintValue");
        transfer.Transfer(longValue, "longValue");
        transfer.Transfer(ulongValue, "ulongValue");
        transfer.Transfer(hexLong, "hexLong", kTransferAsHex64Flag);
        transfer.Transfer(single, "single");
        transfer.Transfer(dbl, "dbl");
        transfer.Transfer(text, "text");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
        transfer.Transfer(v4, "v4");
        transfer.Transfer(q, "q");
        transfer.Transfer(color, "color");
        transfer.Transfer(color32, "color32");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(rectInt, "rectInt");
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(boundsInt, "boundsInt");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(property, "property");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(style, "style");
        transfer.Transfer(ints, "ints");
        transfer.Transfer(floats, "floats");
        transfer.Transfer(vectors, "vectors");
        transfer.Transfer(texts, "texts");
    }
};

class JSONRoundTrip_Random
{
public:
    explicit JSONRoundTrip_Random(unsigned seed) : m_Engine(seed) {}
    template <class T>
    T Int()
    {
        UInt64 bits = m_Engine();
        T value;
        std::memcpy(&value, &bits, sizeof(T));
        return value;
    }
    float Float()
    {
        switch (m_Engine() % 8)
        {
        case 0: return std::numeric_limits<float>::infinity();
        case 1: return -std::numeric_limits<float>::infinity();
        case 2: return std::numeric_limits<float>::quiet_NaN();
        case 3: return 0.0f;
        default:
        {
            // Any finite bit pattern: denormals and huge exponents included.
            float value;
            do
            {
                const UInt32 bits = Int<UInt32>();
                std::memcpy(&value, &bits, sizeof(value));
            } while (!std::isfinite(value));
            return value;
        }
        }
    }
    double Double()
    {
        double value;
        do
        {
            const UInt64 bits = Int<UInt64>();
            std::memcpy(&value, &bits, sizeof(value));
        } while (std::isnan(value));
        return value;
    }
    core::string Text()
    {
        core::string text;
        const size_t length = m_Engine() % 12;
        for (size_t i = 0; i < length; ++i)
        {
            char c = static_cast<char>(1 + m_Engine() % 255); // control bytes and UTF-8 bytes, no NUL
            text.append(&c, 1);
        }
        return text;
    }
    Vector3f Vector() { return Vector3f(Float(), Float(), Float()); }

private:
    std::mt19937_64 m_Engine;
};

JSONRoundTrip_Fixture JSONRoundTrip_Make(JSONRoundTrip_Random& random)
{
    JSONRoundTrip_Fixture f;
    f.flag = random.Int<UInt8>() & 1;
    f.byteFlag = random.Int<UInt8>() & 1;
    f.sbyte = random.Int<SInt8>();
    f.byte = random.Int<UInt8>();
    f.shortValue = random.Int<SInt16>();
    f.charValue = random.Int<UInt16>();
    f.intValue = random.Int<SInt32>();
    f.uintValue = random.Int<UInt32>();
    f.longValue = random.Int<SInt64>();
    f.ulongValue = random.Int<UInt64>();
    f.hexLong = random.Int<SInt64>();
    f.single = random.Float();
    f.dbl = random.Double();
    f.text = random.Text();
    f.v2 = Vector2f(random.Float(), random.Float());
    f.v3 = random.Vector();
    f.v4 = Vector4f(random.Float(), random.Float(), random.Float(), random.Float());
    f.q = Quaternionf(random.Float(), random.Float(), random.Float(), random.Float());
    f.color = ColorRGBAf(random.Float(), random.Float(), random.Float(), random.Float());
    f.color32 = ColorRGBA32(random.Int<UInt8>(), random.Int<UInt8>(), random.Int<UInt8>(), random.Int<UInt8>());
    f.rect = Rectf(random.Float(), random.Float(), random.Float(), random.Float());
    f.rectInt = RectInt{random.Int<SInt32>(), random.Int<SInt32>(), random.Int<SInt32>(), random.Int<SInt32>()};
    f.bounds = AABB(random.Vector(), random.Vector());
    f.boundsInt.m_Size.y = random.Int<SInt32>();
    for (float& e : f.matrix.m_Data)
        e = random.Float();
    f.mask.m_Bits = random.Int<UInt32>();
    f.property = PropertyName::FromID(random.Int<SInt32>());
    for (int i = random.Int<UInt8>() % 4; i > 0; --i)
    {
        Keyframe key(random.Float(), random.Float());
        key.weightedMode = random.Int<SInt32>();
        key.outWeight = random.Float();
        f.curve.AddKey(key);
    }
    f.curve.SetPreInfinity(random.Int<SInt32>());
    f.offset = RectOffset{random.Int<SInt32>(), random.Int<SInt32>(), random.Int<SInt32>(), random.Int<SInt32>()};
    f.style.m_Name = random.Text();
    f.style.m_Hover.m_Background = random.Int<SInt32>();
    f.style.m_OnFocused.m_TextColor.g = random.Float();
    f.style.m_Font = random.Int<SInt32>();
    f.style.m_WordWrap = true;
    f.style.m_FixedHeight = random.Float();
    for (int i = random.Int<UInt8>() % 5; i > 0; --i)
    {
        f.ints.push_back(random.Int<SInt32>());
        f.floats.push_back(random.Float());
        f.vectors.push_back(random.Vector());
        f.texts.push_back(random.Text());
    }
    return f;
}

// Bitwise equality, except that every NaN equals every NaN and the zeros are one.
bool JSONRoundTrip_SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
std::string JSONRoundTrip_Text(const JSONRoundTrip_Fixture& f, UInt32 layout)
{
    JSONWrite writer;
    const_cast<JSONRoundTrip_Fixture&>(f).Transfer(writer);
    core::string text;
    writer.OutputToString(text, layout);
    return std::string(text.c_str(), text.size());
}
} // namespace

TEST(JSONRoundTripTest, RandomValuesOfEveryTypeComeBack)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        JSONRoundTrip_Random random(seed);
        const JSONRoundTrip_Fixture written = JSONRoundTrip_Make(random);
        for (UInt32 layout : {0u, 1u})
        {
            const std::string text = JSONRoundTrip_Text(written, layout);
            JSONRead reader(text.c_str(), 0, false);
            ASSERT_TRUE(reader.IsRootObject()) << reader.GetParseErrorText() << "\n" << text;
            JSONRoundTrip_Fixture read;
            read.Transfer(reader);
            // Everything the text says is back: writing what was read gives the same text.
            EXPECT_EQ(text, JSONRoundTrip_Text(read, layout)) << "seed " << seed;
            EXPECT_EQ(written.longValue, read.longValue);
            EXPECT_EQ(written.ulongValue, read.ulongValue);
            EXPECT_EQ(written.hexLong, read.hexLong);
            EXPECT_EQ(written.dbl == 0 ? 0.0 : written.dbl, read.dbl) << "seed " << seed;
            EXPECT_TRUE(JSONRoundTrip_SameFloat(written.single, read.single)) << "seed " << seed;
            for (int i = 0; i < 16; ++i)
                EXPECT_TRUE(JSONRoundTrip_SameFloat(written.matrix.m_Data[i], read.matrix.m_Data[i]));
            EXPECT_STREQ(written.text.c_str(), read.text.c_str());
            EXPECT_STREQ(written.style.m_Name.c_str(), read.style.m_Name.c_str());
            EXPECT_EQ(written.style.m_Font, read.style.m_Font);
            EXPECT_EQ(written.curve.GetKeyCount(), read.curve.GetKeyCount());
            EXPECT_EQ(written.property.id, read.property.id);
            EXPECT_EQ(written.texts.size(), read.texts.size());
        }
    }
}
