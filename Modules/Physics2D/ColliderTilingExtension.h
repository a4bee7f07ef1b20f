// ColliderTilingExtension: the part box and polygon colliders share for following the tiling of the
// sprite drawn on their game object. Auto-tiling is in effect when it is switched on and the sprite
// is drawn in a tiled mode (draw mode not 0).
#pragma once
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"

struct SpriteTilingProperty
{
    Vector4f border;
    Vector2f pivot;
    Vector2f oldSize;
    Vector2f newSize;
    float adaptiveTilingThreshold = 0.0f;
    int drawMode = 0;
    bool adaptiveTiling = false;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }

    bool operator==(const SpriteTilingProperty& o) const
    {
        return border == o.border && pivot == o.pivot && oldSize == o.oldSize && newSize == o.newSize &&
               adaptiveTilingThreshold == o.adaptiveTilingThreshold && drawMode == o.drawMode &&
               adaptiveTiling == o.adaptiveTiling;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(border, "border");
        transfer.Transfer(pivot, "pivot");
        transfer.Transfer(oldSize, "oldSize");
        transfer.Transfer(newSize, "newSize");
        transfer.Transfer(adaptiveTilingThreshold, "adaptiveTilingThreshold");
        transfer.Transfer(drawMode, "drawMode");
        transfer.Transfer(adaptiveTiling, "adaptiveTiling");
        transfer.Align();
    }
};

class ColliderTilingExtension
{
public:
    virtual ~ColliderTilingExtension() = default;
    virtual void Reset() { m_AutoTiling = false; }
    // The subclass rebuilds its shapes.
    virtual void OnTilingChanged() = 0;

    bool IsAutoTilingActive() const { return m_AutoTiling && m_SpriteTilingProperty.drawMode != 0; }
    bool GetAutoTiling() const { return m_AutoTiling; }
    void SetAutoTiling(bool autoTiling) { m_AutoTiling = autoTiling; }
    const SpriteTilingProperty& GetSpriteTilingProperty() const { return m_SpriteTilingProperty; }

    // Stores a property that differs (null clears the draw mode) and, with auto-tiling on, rebuilds.
    // Answers whether it changed.
    bool SetSpriteTilingProperty(const SpriteTilingProperty* property)
    {
        SpriteTilingProperty next = m_SpriteTilingProperty;
        if (property != nullptr)
            next = *property;
        else
            next.drawMode = 0;
        if (next == m_SpriteTilingProperty)
            return false;
        m_SpriteTilingProperty = next;
        if (m_AutoTiling)
            OnTilingChanged();
        return true;
    }

    template <class TransferFunction>
    void TransferTiling(TransferFunction& transfer)
    {
        transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty", 0x800011);
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
        transfer.Align();
    }

protected:
    SpriteTilingProperty m_SpriteTilingProperty;
    bool m_AutoTiling = false;
};
