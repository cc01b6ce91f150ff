// Reading records back: round trips of the game's own files, and the forms other writers
// of the same format produce.

#include <gtest/gtest.h>

#include <limits>

#include "bytes.h"
#include "save/codec.h"

namespace {

using namespace savetest;

save::SaveRecord sample() {
    save::SaveRecord w;
    // The six upgrade values differ, so a reader that swaps two members is caught. The times below
    // run from 10.0 to 12.375 in eighths, which a float holds exactly.
    w.setProgress(321, std::string("Zoë"), {1, 2, 3, 4, 5, 0});
    w.setVolumes(-6.5f, -30.0f);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(w.setBestTime(10.0f + static_cast<float>(i) / 8, i));
    return w;
}

TEST(Decode, RoundTripsTheWritersOwnFiles) {
    std::vector<save::SaveRecord> cases;
    cases.push_back(save::SaveRecord{});  // no name
    cases.push_back(sample());
    {
        save::SaveRecord w = sample();
        w.name = std::string(300, 'x');  // two-byte prefix
        cases.push_back(w);
    }
    {
        save::SaveRecord w = sample();
        // An empty name has to come back as present, unlike the absent one of the first case.
        w.name = "";
        w.coins = std::numeric_limits<std::int32_t>::min();
        w.upgrades.suspension = std::numeric_limits<std::int32_t>::max();
        // As floats, NaN is unequal to itself and -0.0 equals 0.0, so comparing records with plain
        // float equality would fail on the first and miss a lost sign in the second.
        w.music = std::numeric_limits<float>::quiet_NaN();
        w.sound = -0.0f;
        EXPECT_TRUE(w.setBestTime(std::numeric_limits<float>::infinity(), 4));
        EXPECT_TRUE(w.setBestTime(std::numeric_limits<float>::denorm_min(), 5));
        cases.push_back(w);
    }
    for (const auto& w : cases) {
        const auto r = save::decode(save::encode(w));
        ASSERT_TRUE(r.record) << r.error;
        EXPECT_EQ(*r.record, w);
        EXPECT_TRUE(r.error.empty());
    }
}

// The member values of sample() in the usual order, given the name and score values.
bytes samplevalues(const bytes& name, const bytes& score) {
    // name and score are whole records, since either may be written inline, as a reference or as
    // null. Values carry no names, so their order must follow usualmembers(); the six upgrades
    // stand between the two.
    return i32(321) + name + i32(1) + i32(2) + i32(3) + i32(4) + i32(5) + i32(0) + score +
           f32(-6.5f) + f32(-30.0f);
}

std::vector<float> sampletimes() {
    std::vector<float> t;
    // Same formula as in sample(); the two must change together or the cases below no longer
    // match.
    for (int i = 0; i < 20; ++i) t.push_back(10.0f + static_cast<float>(i) / 8);
    return t;
}

bytes i64bytes() {
    // Eight different bytes, low one first: 0x0102030405060708. A reader that skips an unknown
    // Int64 by the wrong width misreads the suspension value behind it.
    return hex("0807060504030201");
}

// BinaryArray, one dimension, zero-based, of primitive Single.
bytes binaryfloats(std::int32_t id, const std::vector<float>& v) {
    // After the id come the array kind 0, the rank 1 and the one length, then binary type 0 and
    // primitive type 0b. This kind writes no lower bounds.
    bytes out = hex("07") + i32(id) + hex("00 01000000") +
                i32(static_cast<std::int32_t>(v.size())) + hex("00 0b");
    for (float f : v) out = out + f32(f);
    return out;
}

// The usual members with the name and the score declared as plain objects.
std::vector<member> objecttyped() {
    auto ms = usualmembers();
    // Positions 1 and 8 are name and score in usualmembers(). An object member has no extra type
    // byte, so the score's 0b goes too.
    ms[1] = objectm("name");
    ms[8] = objectm("score");
    return ms;
}

const std::string kLib = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

TEST(Decode, AcceptsOtherWritersForms) {
    const save::SaveRecord want = sample();
    save::SaveRecord nulls = sample();
    nulls.name.reset();

    // Members reversed, with unknown ones among them; the library is someone else's.
    const std::vector<member> usual = usualmembers();
    std::vector<member> reversed(usual.rbegin(), usual.rend());
    // Index 3 lies behind sound, music and score, which is why i64bytes() follows ref(4) in the
    // values.
    reversed.insert(reversed.begin() + 3, {"extra", 0, hex("09")});  // Int64
    reversed.push_back(stringm("note"));
    reversed.push_back(objectm("child"));
    reversed.push_back({"ints", 7, hex("08")});  // Int32 array
    // One value for each member of reversed, in the same order. ref(4) and ref(6) point forward to
    // records that follow the class record in the file.
    const bytes reversedvalues = f32(-30.0f) + f32(-6.5f) + ref(4) + i64bytes() + i32(0) + i32(5) +
                                 i32(4) + i32(3) + i32(2) + i32(1) + string(3, "Zoë") + i32(321) +
                                 string(5, "n") + ref(6) +
                                 hex("0f 07000000 02000000 08 01000000 02000000");
    const bytes childclass = classrec(6, "other", {int32m("x")}, 2) + i32(99);

    struct lenient {
        const char* what;
        bytes file;
        const save::SaveRecord* expected;
    };
    // Root, library and array ids differ between cases, so the reader has to follow the references
    // and can't rely on the numbering of the game's own files.
    const std::vector<lenient> cases = {
        {"members in another order, unknown members, another library",
         header() + library(2, kLib) + classrec(1, "warehouse", reversed, 2) + reversedvalues +
             floats(4, sampletimes()) + childclass + end(),
         &want},
        {"array stands before the record, under another id",
         header() + library(9, kLib) + floats(42, sampletimes()) +
             classrec(1, "warehouse", usualmembers(), 9) + samplevalues(string(3, "Zoë"), ref(42)) +
             end(),
         &want},
        {"array written inline in the member value",
         header() + library(2, kLib) + classrec(1, "warehouse", usualmembers(), 2) +
             samplevalues(string(3, "Zoë"), floats(4, sampletimes())) + end(),
         &want},
        {"name by reference to a string met earlier",
         header(5) + library(2, kLib) + string(3, "Zoë") +
             classrec(5, "warehouse", usualmembers(), 2) + samplevalues(ref(3), ref(4)) +
             floats(4, sampletimes()) + end(),
         &want},
        {"score as a general one-dimensional array of Single",
         header() + library(2, kLib) + classrec(1, "warehouse", usualmembers(), 2) +
             samplevalues(string(3, "Zoë"), ref(4)) + binaryfloats(4, sampletimes()) + end(),
         &want},
        {"object-typed members and a null name",
         header() + library(2, kLib) + classrec(1, "warehouse", objecttyped(), 2) +
             samplevalues(null(), ref(4)) + floats(4, sampletimes()) + end(),
         &nulls},
        {"stale bytes after the message end",
         save::encode(want) + hex("0f 04000000 ff 12 34 0b 0b"), &want},
    };
    for (const auto& c : cases) {
        const auto r = save::decode(c.file);
        ASSERT_TRUE(r.record) << c.what << ": " << r.error;
        EXPECT_EQ(*r.record, *c.expected) << c.what;
    }
}

TEST(Decode, NullArrayGivesARecordWithoutTimes) {
    const auto r =
        save::decode(header() + library(2, kLib) + classrec(1, "warehouse", usualmembers(), 2) +
                     samplevalues(string(3, "Zoë"), null()) + end());
    ASSERT_TRUE(r.record) << r.error;
    // A null score is not an error: the record has no times, and its other members are still read.
    EXPECT_EQ(r.record->bestTimes(), nullptr);
    EXPECT_EQ(r.record->name, "Zoë");
}

TEST(Decode, ShorterRecordWrittenInPlaceOverALongerOne) {
    save::SaveRecord longer = sample();
    // 150 bytes of name need a two-byte prefix and a one-letter name a single byte, so the longer
    // file has 152 - 2 = 150 bytes more. That many stale bytes remain behind the shorter file's
    // message end, where reading must stop.
    longer.name = std::string(150, 'L');
    save::SaveRecord shorter = sample();
    shorter.name = "S";
    bytes file = save::encode(longer);
    const bytes top = save::encode(shorter);
    std::copy(top.begin(), top.end(), file.begin());  // what an in-place writer leaves
    const auto r = save::decode(file);
    ASSERT_TRUE(r.record) << r.error;
    EXPECT_EQ(*r.record, shorter);
}

}  // namespace
