// Gradient defaults, key completion, evaluation and the particle colour table.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Curves/Gradient.h"

namespace
{
Gradient BlackToWhite(int mode)
{
    Gradient g;
    const GradientColorKey colors[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    g.SetColorKeys(colors, 2);
    g.SetMode(mode);
    return g;
}
} // namespace

TEST(Gradient, DefaultIsWhiteAndOpaque)
{
    const Gradient g;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetAlphaTime(0), 0);
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(g.Evaluate(t), ColorRGBAf(1, 1, 1, 1));
}

TEST(Gradient, EnforceMinimumKeysCopiesOnlyTheirOwnChannels)
{
    Gradient g;
    const GradientColorKey one[1] = {{ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f), 0.5f}};
    const GradientAlphaKey alphas[3] = {{0.1f, 0.0f}, {0.3f, 0.5f}, {0.9f, 1.0f}};
    g.SetAlphaKeys(alphas, 3);
    g.SetColorKeys(one, 1);
    ASSERT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetKey(1).r, 0.2f);
    EXPECT_EQ(g.GetKey(1).b, 0.6f);
    EXPECT_EQ(g.GetKey(1).a, 0.3f); // alpha key 1 untouched by the colour completion
    EXPECT_EQ(g.GetNumAlphaKeys(), 3);

    const GradientAlphaKey oneAlpha[1] = {{0.25f, 0.7f}};
    g.SetAlphaKeys(oneAlpha, 1);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetKey(1).a, 0.25f);
    EXPECT_EQ(g.GetKey(1).g, 0.4f); // colour of key 1 untouched by the alpha completion
    EXPECT_EQ(g.GetAlphaTime(1), 65535);
    EXPECT_EQ(g.Evaluate(0.5f), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.25f));
}

TEST(Gradient, BlendAndFixedEvaluation)
{
    const Gradient blend = BlackToWhite(kGradientModeBlend);
    EXPECT_NEAR(blend.Evaluate(0.5f).g, 0.5f, 1e-6f);
    EXPECT_EQ(blend.EvaluatePacked(0.5f), ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(blend.Evaluate(-1.0f).r, 0.0f);
    EXPECT_EQ(blend.Evaluate(2.0f).r, 1.0f);

    const Gradient fixed = BlackToWhite(kGradientModeFixed);
    EXPECT_EQ(fixed.Evaluate(0.0f).r, 0.0f);
    EXPECT_EQ(fixed.Evaluate(0.0001f).r, 1.0f);
    EXPECT_EQ(fixed.Evaluate(1.0f).r, 1.0f);

    // Unsorted input keys are sorted; more than 8 are cut.
    Gradient g;
    GradientColorKey many[10];
    for (int i = 0; i < 10; ++i)
        many[i] = {ColorRGBAf(i / 10.0f, 0, 0, 1), (9 - i) / 9.0f};
    g.SetColorKeys(many, 10);
    EXPECT_EQ(g.GetNumColorKeys(), 8);
    for (int i = 1; i < 8; ++i)
        EXPECT_LT(g.GetColorTime(i - 1), g.GetColorTime(i));
}

TEST(Gradient, ColorTableMergesTimesAndPadsWithOne)
{
    Gradient g;
    const GradientColorKey colors[3] = {
        {ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.0f, 0.25f}, {1.0f, 0.5f}};
    g.SetColorKeys(colors, 3);
    g.SetAlphaKeys(alphas, 3);

    GradientColorTable table;
    g.BuildColorTable(&table);
    // Unique times 0, 0.25, 0.5, 1 -> 4 entries, one appended -> 5; the last used is 1.0.
    ASSERT_EQ(table.count, 5u);
    EXPECT_EQ(table.times[0], 0.0f);
    EXPECT_NEAR(table.times[1], 0.25f, 1e-5f);
    EXPECT_NEAR(table.times[2], 0.5f, 1e-5f);
    EXPECT_EQ(table.times[3], 1.0f);
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(table.times[i], 1.0f) << i;
    EXPECT_EQ(table.inverseSpans[0], 0.0f);
    EXPECT_NEAR(table.inverseSpans[1], 4.0f, 1e-3f);
    EXPECT_NEAR(table.inverseSpans[4], 1e6f, 1.0f); // zero span counts as 1e-6
    EXPECT_EQ(table.colors[1], g.EvaluatePacked(table.times[1]));
    EXPECT_EQ(table.colors[3], ColorRGBA32(0, 0, 255, 255));

    GradientColorTable keyTable;
    g.BuildKeyTable(&keyTable);
    EXPECT_EQ(keyTable.count, table.count);
    EXPECT_EQ(keyTable.times[2], table.times[2]);

    // Fixed mode lowers each time by 1/65535, so the step lands just before the key.
    g.SetMode(kGradientModeFixed);
    g.BuildColorTable(&table);
    EXPECT_NEAR(table.times[1], (g.GetAlphaTime(1) - 1) / 65535.0f, 1e-7f); // 0.25 is stored as 16384
    EXPECT_EQ(table.times[table.count - 1], 1.0f);
}

TEST(Gradient, ColorTableWithSixteenDistinctTimesAppendsNothing)
{
    Gradient g;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        colors[i] = {ColorRGBAf(1, 1, 1, 1), i / 8.0f};
        alphas[i] = {1.0f, i / 8.0f + 1.0f / 16.0f};
    }
    g.SetColorKeys(colors, 8);
    g.SetAlphaKeys(alphas, 8);
    GradientColorTable table;
    g.BuildColorTable(&table);
    EXPECT_EQ(table.count, 16u);
    EXPECT_EQ(table.times[15], 1.0f); // 15/16 raised to 1.0
    EXPECT_NEAR(table.times[14], 14.0f / 16.0f, 1e-4f);

    // Two keys at time 0 only (both groups): one entry plus the appended 1.0.
    Gradient flat;
    const GradientColorKey c0[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 0.0f}};
    const GradientAlphaKey a0[2] = {{1.0f, 0.0f}, {1.0f, 0.0f}};
    flat.SetColorKeys(c0, 2);
    flat.SetAlphaKeys(a0, 2);
    flat.BuildColorTable(&table);
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(table.times[0], 0.0f);
    EXPECT_EQ(table.times[1], 1.0f);
    EXPECT_EQ(table.times[3], 1.0f);
}
