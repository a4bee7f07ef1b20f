// Small engine values that script fields hold and the JSON form carries, with their transfer
// bodies: integer vectors, integer rectangles and bounds (the rectangle offset and the native GUI
// style with its eight states come from the IMGUI value types). Each body names its members
// exactly as the JSON text does, in the order the text lists them; readers find members by name,
// so the same body serves both ways.
#pragma once
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/IMGUI/GUIStyleTypes.h"

struct int2_storage
{
    SInt32 x = 0;
    SInt32 y = 0;
    static const char* GetTypeString() { return "int2_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct int3_storage
{
    SInt32 x = 0;
    SInt32 y = 0;
    SInt32 z = 0;
    static const char* GetTypeString() { return "int3_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct RectInt
{
    SInt32 x = 0;
    SInt32 y = 0;
    SInt32 width = 0;
    SInt32 height = 0;
    static const char* GetTypeString() { return "RectInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

struct BoundsInt
{
    int3_storage m_Position;
    int3_storage m_Size;
    static const char* GetTypeString() { return "BoundsInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
    }
};
