// What the pass files of the script-field library share: the wrapped native values' row functions
// (curve, gradient, rect offset, GUI style) each pass plugs into its table and the type-tree node
// helpers.
#pragma once
#include "Runtime/serialization/script-fields/ConverterTables.h"

class TypeTreeTransfer;

// Rows kRowAnimationCurve, kRowGradient, kRowRectOffset and kRowGUIStyle of each pass; empty
// functions for every other row.
ConverterRowFunctions StreamRead_WrapperRow(ConverterRowIndex row);
ConverterRowFunctions StreamWrite_WrapperRow(ConverterRowIndex row);
ConverterRowFunctions TypeTree_WrapperRow(ConverterRowIndex row);
ConverterRowFunctions SafeRead_WrapperRow(ConverterRowIndex row);
// The remap pass visits only the style's references (the other wrapped values hold none).
ConverterRowFunctions Remap_GUIStyleRow();

// The vector form around an element tree: "vector" node (flags), the array, the element emitted by
// element(transfer) as "data", align; 1- and 2-byte elements align once more after closing.
void TypeTreeEmitVector(TypeTreeTransfer& transfer, const char* name, UInt32 metaFlags,
                        void (*element)(TypeTreeTransfer& transfer, const void* context), const void* context,
                        bool smallElement);
// A node with a fixed byte size and no children.
void TypeTreeEmitLeaf(TypeTreeTransfer& transfer, const char* name, const char* typeName, const void* data,
                      UInt32 metaFlags, SInt32 byteSize);
