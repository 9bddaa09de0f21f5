// The readers and slices that stand between hostile sizes and host memory.
#include "base/byte_reader.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Seven bytes shared by the tests, short enough that each overstep below runs past their end.
constexpr u8 file[] = {'I', 'D', 0x12, 0x34, 0x56, 0x78, 0x9A};

TEST(ByteReader, ReadsFieldsUpToTheLastByte) {
    ByteReader reader(file);
    // A failed match consumes nothing, so "ID" is still found at the start.
    EXPECT_FALSE(reader.match("IDLE"));
    EXPECT_TRUE(reader.match("ID"));
    EXPECT_EQ(reader.le16(), 0x3412);
    EXPECT_EQ(reader.be16(), 0x5678);
    EXPECT_THAT(reader.rest(), ElementsAre(0x9A));
    EXPECT_TRUE(reader.at_end() && reader.ok());
}

TEST(ByteReader, RemembersThatItRanShort) {
    void (*const oversteps[])(ByteReader&) = {
        [](ByteReader& reader) { EXPECT_EQ(reader.seek(4).le32(), 0u); },
        [](ByteReader& reader) { EXPECT_THAT(reader.skip(1).bytes(UINT64_MAX), IsEmpty()); },
        [](ByteReader& reader) { EXPECT_EQ(reader.seek(u64{1} << 32).remaining(), 0u); },
        [](ByteReader& reader) {
            u8 destination[] = {1, 2};
            // One byte remains for two, and the destination stays wholly untouched.
            reader.seek(6).read(destination);
            EXPECT_THAT(destination, ElementsAre(1, 2));
        },
    };
    for (const auto overstep : oversteps) {
        ByteReader reader(file);
        overstep(reader);
        // Seeking back makes reading work again, but the failure stays on record.
        EXPECT_EQ(reader.seek(0).byte(), 'I');
        EXPECT_FALSE(reader.ok());
    }
}

TEST(Slice, IsCutToItsBuffer) {
    EXPECT_THAT(slice(file, 5, 100), ElementsAre(0x78, 0x9A));
    EXPECT_THAT(slice(file, SIZE_MAX, 2), IsEmpty());
}

} // namespace
