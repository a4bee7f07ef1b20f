// Offset-pointer blobs: relative offsets of the platform's width, null pointers append nothing.
#include <gtest/gtest.h>

#include "Runtime/serialization/BlobWrite.h"

namespace
{
struct Leaf
{
    SInt32 value;
    void BlobTransfer(BlobWrite& blob) const { blob.Transfer(value); }
};
struct Node
{
    SInt32 id;
    const Leaf* leaf;
    void BlobTransfer(BlobWrite& blob) const
    {
        blob.Transfer(id);
        blob.TransferOffsetPtr(leaf, [](BlobWrite& b, const Leaf& l) { b.TransferStruct(l); });
    }
};
} // namespace

TEST(BlobWrite, OffsetWidthFollowsTargetPlatformAndNullAppendsNothing)
{
    const Leaf leaf{0x5151};
    struct Case
    {
        SInt32 platform;
        bool withLeaf;
        size_t pointerBytes;
        size_t totalBytes;
    };
    const Case cases[] = {{-2, true, 8, 20}, {9, true, 4, 20}, {-2, false, 8, 16}, {9, false, 4, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.withLeaf);
        dynamic_array<UInt8> out;
        BlobWrite blob(out, 0, c.platform);
        const Node root{7, c.withLeaf ? &leaf : nullptr};
        blob.TransferStruct(root);
        EXPECT_EQ(blob.Uses64BitOffsets(), c.pointerBytes == 8);
        ASSERT_EQ(out.size(), c.totalBytes);
        SInt32 id;
        std::memcpy(&id, out.data(), 4);
        EXPECT_EQ(id, 7);
        SInt64 offset = 0;
        std::memcpy(&offset, out.data() + 8, c.pointerBytes);
        if (!c.withLeaf)
        {
            EXPECT_EQ(offset, 0);
            continue;
        }
        // The pointer at byte 8 leads to the leaf, which starts at the next 8-aligned byte.
        const size_t leafAt = size_t(8 + offset);
        ASSERT_LE(leafAt + 4, out.size());
        SInt32 value;
        std::memcpy(&value, out.data() + leafAt, 4);
        EXPECT_EQ(value, 0x5151);
        EXPECT_EQ(leafAt % 8, 0u);
    }
}
