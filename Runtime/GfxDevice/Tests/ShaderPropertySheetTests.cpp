// Property names (built-in tags, stable IDs) and the property sheet layout that constant-buffer
// and parameter writers read: kind ranges, descriptors, value offsets, array caps, hashes and the
// shared reference count.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

TEST(FastPropertyName, BuiltinNamesAreTaggedByTableAndOthersGetStableIds)
{
    struct Case
    {
        const char* name;
        UInt32 tag;
    };
    const Case cases[] = {
        {"kovra_SHAr", kPropertyNameBuiltinVector},
        {"kovra_MatrixV", kPropertyNameBuiltinMatrix},
        {"_MainTexSomethingNotBuiltin", 0},
    };
    for (const Case& c : cases)
    {
        const FastPropertyName name(c.name);
        ASSERT_TRUE(name.IsValid()) << c.name;
        EXPECT_EQ(c.tag, static_cast<UInt32>(name.index) & kPropertyNameTagMask) << c.name;
        EXPECT_STREQ(c.name, name.GetName());
        EXPECT_EQ(name, FastPropertyName(c.name)) << "a second Init gives the same ID";
    }
    EXPECT_NE(FastPropertyName("_SheetA"), FastPropertyName("_SheetB"));
    EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
    EXPECT_STREQ("<noninit>", FastPropertyName::FromIndex(0x3FFFFFF0).GetName());
}

TEST(ShaderPropertySheet, KindsStayGroupedAndDescriptorsAddressTheValues)
{
    ShaderPropertySheet sheet;
    const FastPropertyName vec("_SheetVec"), flt("_SheetFloat"), mat("_SheetMat"), arr("_SheetArr");
    const float v[4] = {1, 2, 3, 4};
    sheet.SetVector(vec, v);
    sheet.SetFloat(flt, 7.5f);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(5, 6, 7));
    sheet.SetMatrix(mat, m);
    const float elements[8] = {10, 11, 12, 13, 20, 21, 22, 23};
    sheet.SetArray(arr, kShaderPropertyVector, elements, 2);
    sheet.SetTexture(FastPropertyName("_SheetTex"), 42, 2);

    ASSERT_EQ(5, sheet.GetPropertyCount());
    EXPECT_EQ(0, sheet.GetKindBegin(kShaderPropertyFloat));
    EXPECT_EQ(1, sheet.GetKindBegin(kShaderPropertyVector));
    EXPECT_EQ(3, sheet.GetKindBegin(kShaderPropertyMatrix));
    EXPECT_EQ(4, sheet.GetKindBegin(kShaderPropertyTexture));
    EXPECT_EQ(5, sheet.GetKindEnd(kShaderPropertyBuffer));
    EXPECT_EQ(-1, sheet.Find(flt, kShaderPropertyVector)) << "a search stays within its kind";

    const int a = sheet.Find(arr, kShaderPropertyVector);
    ASSERT_GE(a, 0);
    EXPECT_EQ(2, ShaderPropertyArraySize(sheet.GetDescriptor(a)));
    EXPECT_EQ(0, std::memcmp(elements, sheet.GetValueAt(ShaderPropertyValueOffset(sheet.GetDescriptor(a))), 32));
    const int f = sheet.Find(flt, kShaderPropertyFloat);
    EXPECT_EQ(7.5f, *sheet.GetValueAt(ShaderPropertyValueOffset(sheet.GetDescriptor(f))));
    const int mi = sheet.Find(mat, kShaderPropertyMatrix);
    EXPECT_EQ(6.0f, sheet.GetValueAt(ShaderPropertyValueOffset(sheet.GetDescriptor(mi)))[13]);

    // Overwriting keeps the layout; a new element count changes the layout hash.
    const UInt32 layoutHash = sheet.GetLayoutHash();
    const UInt32 fullHash = sheet.GetHash();
    sheet.SetFloat(flt, 8.0f);
    EXPECT_EQ(layoutHash, sheet.GetLayoutHash());
    EXPECT_NE(fullHash, sheet.GetHash());
    sheet.SetArray(arr, kShaderPropertyVector, elements, 1);
    EXPECT_NE(layoutHash, sheet.GetLayoutHash());
    EXPECT_EQ(1, ShaderPropertyArraySize(sheet.GetDescriptor(sheet.Find(arr, kShaderPropertyVector))));
}

TEST(ShaderPropertySheet, ArraysAboveTheLimitAreCappedWithAWarning)
{
    ShaderPropertySheet sheet;
    std::vector<float> values(2000, 1.0f);
    ScopedLogCapture capture;
    sheet.SetArray(FastPropertyName("_SheetBig"), kShaderPropertyFloat, values.data(), 2000);
    EXPECT_TRUE(capture.Contains("Property (_SheetBig) exceeds maximum allowed array size (2000). Cap to (1023)."));
    EXPECT_EQ(1023, ShaderPropertyArraySize(sheet.GetDescriptor(0)));
}

TEST(ShaderPropertySheet, ValuesBeyondTheAddressableBufferAreRefused)
{
    ShaderPropertySheet sheet;
    std::vector<float> matrices(1023 * 16, 0.0f);
    ScopedLogCapture capture;
    // 16 arrays of 1023 matrices fill the 1 MiB the 20-bit offsets address; the next one fails.
    for (int i = 0; i < 17; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "_SheetFull%d", i);
        sheet.SetArray(FastPropertyName(name), kShaderPropertyMatrix, matrices.data(), 1023);
    }
    EXPECT_EQ(16, sheet.GetPropertyCount());
    EXPECT_TRUE(capture.Contains("does not fit into its property sheet"));
}

TEST(ShaderPropertySheet, SharedSheetIsDestroyedByTheLastRelease)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::CreateShared();
    sheet->AddRef();
    EXPECT_EQ(2, sheet->GetRefCount());
    sheet->Release();
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->Release(); // frees it; the leak checks of the sanitizer build see a missing release
}
