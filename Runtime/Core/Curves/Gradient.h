// Gradient: up to 8 colour keys and 8 alpha keys over the time range [0, 1]. Key j's red, green and
// blue are colour key j, its alpha is alpha key j; times are 16-bit (0..65535 = 0..1). Mode 0
// blends linearly between keys, mode 1 holds each key's value up to its time. Evaluation and the
// colour tables of the particle kernels assume at least two keys of each kind, which every read
// and every key setter enforces.
#pragma once
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/TransferFlags.h"

struct GradientColorKey
{
    ColorRGBAf color;  // alpha ignored
    float time = 0.0f; // [0, 1]
};

struct GradientAlphaKey
{
    float alpha = 1.0f;
    float time = 0.0f; // [0, 1]
};

enum GradientMode : SInt32
{
    kGradientModeBlend = 0,
    kGradientModeFixed = 1,
};

// The evaluation table of the particle colour kernels: `count` used entries (2..16) with ascending
// times, the last used one at 1.0; the entries past `count` repeat time 1.0 so four-wide loops can
// read whole groups. inverseSpans[j] = 1 / max(times[j] - times[j - 1], 1e-6); entry 0 holds 0.
struct GradientColorTable
{
    ColorRGBA32 colors[16];
    float times[16];
    float inverseSpans[16];
    UInt32 count;
};

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    // Two white colour keys and two opaque alpha keys at times 0 and 65535.
    Gradient();

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    const ColorRGBAf& GetKey(int index) const { return m_Keys[index]; }
    UInt16 GetColorTime(int index) const { return m_ColorTimes[index]; }
    UInt16 GetAlphaTime(int index) const { return m_AlphaTimes[index]; }

    // Replace the colour (or alpha) keys: at most 8 are taken, sorted by time, times clamped to
    // [0, 1] and stored as 16-bit; fewer than 2 are completed as EnforceMinimum* does.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);

    // With fewer than 2 colour keys: 2 keys, key 1 taking the rgb (not the alpha) of key 0, at
    // times 0 and 65535.
    void EnforceMinimumColorKeys();
    // With fewer than 2 alpha keys: 2 keys, key 1 taking the alpha of key 0, at times 0 and 65535.
    void EnforceMinimumAlphaKeys();

    // Colour at t (clamped to the key range). Blend: linear between the keys around t; fixed: the
    // first key whose time is at or after t. A group with fewer than 2 keys reads 1.0.
    ColorRGBAf Evaluate(float t) const;
    // Evaluate packed to bytes: per channel the integer part of clamp(c, 0, 1) * 255 + 0.5.
    ColorRGBA32 EvaluatePacked(float t) const;

    // Fills the particle kernels' table: the colour and alpha key times merged without repeats
    // (each lowered by 1/65535 in fixed mode so the step lands before the key), sorted; one entry
    // appended unless 16 are used; the last used time set to 1.0; colours from EvaluatePacked.
    void BuildColorTable(GradientColorTable* outTable) const;
    // The same table under the name the particle modules use.
    void BuildKeyTable(GradientColorTable* outTable) const { BuildColorTable(outTable); }

    // Field names of the keys and their times (a transfer that reads several layouts needs them too).
    static constexpr const char* kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                        "key4", "key5", "key6", "key7"};
    static constexpr const char* kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
    static constexpr const char* kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], kTransferHideInEditor);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kTransferHideInEditor);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kTransferHideInEditor);
        transfer.Transfer(m_Mode, "m_Mode", kTransferHideInEditor);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kTransferHideInEditor);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kTransferHideInEditor);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            ValidateKeys();
    }

private:
    // After a read: counts above 8 are cut to 8, then fewer than 2 keys are completed.
    void ValidateKeys();

    ColorRGBAf m_Keys[kMaxKeys];
    UInt16 m_ColorTimes[kMaxKeys];
    UInt16 m_AlphaTimes[kMaxKeys];
    SInt32 m_Mode;
    UInt8 m_NumColorKeys;
    UInt8 m_NumAlphaKeys;
};
static_assert(sizeof(Gradient) == 168);
