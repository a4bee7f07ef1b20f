// The native values of immediate-mode GUI styling that script fields wrap: the rectangle offset,
// the per-state look and the style itself, with their transfer bodies. They sit below every
// serializer so the binary and JSON passes share one definition.
#pragma once
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/String.h"

struct RectOffset
{
    SInt32 m_Left = 0;
    SInt32 m_Right = 0;
    SInt32 m_Top = 0;
    SInt32 m_Bottom = 0;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

// A native reference field in the instance-ID form: the one member "instanceID". A read starts
// from 0, so an object without the member stores no reference. The ID is taken as it stands: it
// names an object only for as long as that object lives, and nothing here resolves it.
template <class Names>
struct InstanceIDReference
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return Names::kTypeName; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        SInt32 value = TransferFunction::IsReading() ? 0 : instanceID;
        transfer.Transfer(value, "instanceID");
        instanceID = value;
    }
};
struct FontReferenceNames
{
    static constexpr const char* kTypeName = "PPtr<Font>";
};
struct TextureReferenceNames
{
    static constexpr const char* kTypeName = "PPtr<Texture2D>";
};

// Transfers a reference held as a bare instance ID; a reader changes it only when the member is there.
template <class Names, class TransferFunction>
void TransferInstanceIDReference(TransferFunction& transfer, SInt32& instanceID, const char* name)
{
    InstanceIDReference<Names> reference;
    reference.instanceID = instanceID;
    transfer.Transfer(reference, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastField())
            instanceID = reference.instanceID;
    }
}

struct GUIStyleState
{
    SInt32 m_Background = 0; // texture instance ID, 0 = none
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDReference<TextureReferenceNames>(transfer, m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

// The native style a script GUIStyle points to. Field order is the order in memory; the JSON
// carries 26 members in its own order (see Transfer). m_ClipOffset is not carried at all, so a
// style read into a default-constructed temporary always ends with it at (0, 0).
struct GUIStyle
{
    core::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused;
    GUIStyleState m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    SInt32 m_Font = 0; // font instance ID, 0 = none
    SInt32 m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    SInt32 m_TextClipping = 0;
    SInt32 m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    Vector2f m_ClipOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    SInt32 m_FontSize = 0;
    SInt32 m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        GUIStyleState* const states[8] = {&m_Normal,   &m_Hover,   &m_Active,   &m_Focused,
                                          &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
        static const char* const kStateNames[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                   "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(*states[i], kStateNames[i]);
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_Margin, "m_Margin");
        transfer.Transfer(m_Padding, "m_Padding");
        transfer.Transfer(m_Overflow, "m_Overflow");
        TransferInstanceIDReference<FontReferenceNames>(transfer, m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    }
};
