// Byte-exact checks of the writer against vectors written out by hand.

#include <gtest/gtest.h>

#include "bytes.h"
#include "save/codec.h"

namespace {

using namespace savetest;

// Root object id 1, header id -1, then format version 1.0 as two Int32 values.
const bytes kHeader = hex("00 01000000 ffffffff 01000000 00000000");

bytes libraryrecord() {
    // Id 2 is the library id that ends kClass.
    return hex("0c 02000000") + lp(std::string(SCOOTER_GAME_NAME) +
                                   ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
}

// Does not depend on the record's values.
const bytes kClass =
    hex("05 01000000 09'warehouse' 0b000000"
        "05'coins' 04'name' 06'energy' 04'pins' 05'siren' 06'engine' 08'maxspeed' 0a'suspension'"
        "05'score' 05'music' 05'sound'"
        "00 01 00 00 00 00 00 00 07 00 00"
        "08 08 08 08 08 08 08 0b 0b 0b"
        "02000000");

bytes zeros(std::size_t n) {
    return bytes(n, 0);
}

TEST(Encode, FreshRecordNamedTIB) {
    // The name's string record takes id 3, so the array gets 4. A fresh record still writes its
    // twenty times (14000000), as 80 zero bytes.
    save::SaveRecord w;
    w.name = "TIB";
    const bytes values =
        hex("00000000 06 03000000 03'TIB' 00000000 00000000 00000000 00000000"
            "00000000 00000000 09 04000000 00000000 00000000");
    const bytes array = hex("0f 04000000 14000000 0b") + zeros(80);
    // Checks the hand-written vectors themselves, so that a slip in the hex shows up here and not
    // as a writer fault.
    ASSERT_EQ(kClass.size(), 118u);
    ASSERT_EQ(values.size(), 50u);
    ASSERT_EQ(array.size(), 90u);

    const bytes out = save::encode(w);
    EXPECT_EQ(out, kHeader + libraryrecord() + kClass + values + array + hex("0b"));
    // 276 is 17 for the header, 118 class, 50 values, 90 array and 1 message end. The library
    // record adds 5 for type and id, 1 for the length prefix and 55 for the text after the game
    // name; one prefix byte is enough for a game name of up to 72 bytes.
    EXPECT_EQ(out.size(), 276 + 5 + 1 + std::string_view(SCOOTER_GAME_NAME).size() + 55);
}

TEST(Encode, AbsentNameIsNullAndTheArrayTakesId3) {
    save::SaveRecord w;
    const bytes values = hex("00000000 0a") + zeros(24) + hex("09 03000000") + zeros(8);
    const bytes array = hex("0f 03000000 14000000 0b") + zeros(80);
    EXPECT_EQ(save::encode(w), kHeader + libraryrecord() + kClass + values + array + hex("0b"));
}

TEST(Encode, LongNameGetsTwoBytePrefixAndLeavesClassRecordAlone) {
    save::SaveRecord w;
    std::string name;
    // The prefix counts bytes: counting the 100 characters would give the single byte 64.
    for (int i = 0; i < 100; ++i) name += "\xc3\xa9";  // 100 x U+00E9: 200 UTF-8 bytes
    w.name = name;
    // 200 = 0b1'1001000: low seven bits with the top bit set, then 1.
    const bytes values = hex("00000000 06 03000000 c8 01") + bytes(name.begin(), name.end()) +
                         zeros(24) + hex("09 04000000") + zeros(8);
    const bytes array = hex("0f 04000000 14000000 0b") + zeros(80);
    EXPECT_EQ(save::encode(w), kHeader + libraryrecord() + kClass + values + array + hex("0b"));
}

TEST(Encode, RealisticValues) {
    save::SaveRecord w;
    w.setProgress(-1, std::string("Ana"), {5, 0, 2, 3, 4, 1});
    w.setVolumes(-10.0f, -80.0f);
    ASSERT_TRUE(w.setBestTime(12.5f, 0));
    ASSERT_TRUE(w.setBestTime(33.25f, 19));
    const bytes values =
        hex("ffffffff 06 03000000 03'Ana' 05000000 00000000 02000000 03000000 04000000 01000000"
            "09 04000000 000020c1 0000a0c2");
    // 12.5 is 0x41480000, stored low byte first as 00004841; 33.25 is 0x42050000. The 72 zero
    // bytes between them are levels 1 to 18.
    const bytes array = hex("0f 04000000 14000000 0b 00004841") + zeros(72) + hex("00000542");
    EXPECT_EQ(save::encode(w), kHeader + libraryrecord() + kClass + values + array + hex("0b"));
}

TEST(Encode, AbsentScoreIsNullWithNoArrayRecord) {
    // A fresh record is written with twenty times, so the one without any comes from decoding a
    // file whose score is null.
    save::SaveRecord w = save::decode(kHeader + libraryrecord() + kClass + hex("07000000 0a") +
                                      zeros(24) + hex("0a") + zeros(8) + hex("0b"))
                             .record.value();
    ASSERT_EQ(w.bestTimes(), nullptr);
    const bytes values = hex("07000000 0a") + zeros(24) + hex("0a") + zeros(8);
    EXPECT_EQ(save::encode(w), kHeader + libraryrecord() + kClass + values + hex("0b"));
}

}  // namespace
