// Broken files: each must fail with a message that names the fault and its byte offset.

#include <gtest/gtest.h>

#include <functional>

#include "bytes.h"
#include "save/codec.h"

namespace {

using namespace savetest;

save::SaveRecord named(std::string name) {
    save::SaveRecord w;
    w.name = std::move(name);
    return w;
}

// Offsets in the writer's file for a record named "TIB".
struct layout {
    std::size_t lib = 17;                                   // library record
    // The 6 is a type byte, a four-byte id and a one-byte length prefix, so this holds while the
    // library name is under 128 bytes. The initialisers run in declaration order: cls must stay
    // above val, and val above arr.
    std::size_t cls = 17 + 6 + save::libraryname().size();  // class record (118 bytes)
    // In the class record the class name ends at +14, the member count is at +15, the binary type
    // bytes start at +93, the extra type bytes at +104, and the library id at +114.
    std::size_t val = cls + 118;                            // member values (50 bytes)
    // In the values coins is at +0, the name's string record at +4 with its text at +10 to +12,
    // and the score reference at +37 with its id at +38. A name of another length would shift the
    // score reference and the array.
    std::size_t arr = val + 50;                             // score array (90 bytes)
};

// Overwrites four bytes in place, low byte first, so the file keeps its size and other offsets
// stay valid. There is no bounds check: at + 4 must not pass the end of b.
void put32(bytes& b, std::size_t at, std::int32_t v) {
    const bytes x = i32(v);
    std::copy(x.begin(), x.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Replaces drop bytes at position at with put, on a copy. at + drop must not pass the end of b.
// Offsets behind the cut move by put.size() - drop: a six-byte prefix in place of one byte moves
// them by 5.
bytes splice(const bytes& b, std::size_t at, std::size_t drop, const bytes& put) {
    bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at));
    out = out + put;
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at + drop), b.end());
    return out;
}

// A warehouse class record with the given members and values, in a minimal file.
bytes handmade(const std::vector<member>& ms, const bytes& values, const bytes& rest = {}) {
    // The class record starts at byte 24, after the 17-byte header and a 7-byte library record;
    // faults in the member list are expected at that offset. rest holds the records that the
    // values refer to.
    return header() + library(2, "L") + classrec(1, "warehouse", ms, 2) + values + rest + end();
}

bytes usualvalues(const bytes& coins = i32(0)) {
    // The null is the name, the 24 zero bytes are the six Int32 members from energy to suspension,
    // and the last 8 are music and sound. ref(3) needs an object with id 3, so the callers add
    // floats(3, ...).
    return coins + null() + bytes(24, 0) + ref(3) + bytes(8, 0);
}

// An extra object member nested depth deep through inline class records.
bytes nested(int depth, std::int32_t id) {
    if (depth == 0) return null();
    // Each level takes the next id, so nested(100, 10) uses 10 to 109 and stays clear of ids 1 to
    // 3 in the handmade file. The innermost member is null, which ends the chain.
    return classrec(id, "n", {objectm("c")}, 2) + nested(depth - 1, id + 1);
}

TEST(BadInput, EachFaultIsNamedWithItsOffset) {
    const layout at;
    const bytes good = save::encode(named("TIB"));
    const std::size_t handval = 17 + 7 + classrec(1, "warehouse", usualmembers(), 2).size();

    // make builds its file when the loop calls it. An offset of 0 turns off the exact offset
    // comparison.
    struct fault {
        const char* what;
        std::function<bytes()> make;
        const char* message;  // a part of the expected message
        std::size_t offset;
    };
    // f is copied into the returned lambda because the parameter is gone once edit returns; good
    // is held by reference and outlives the table. Each call edits a fresh copy, so faults don't
    // add up.
    auto edit = [&](std::function<void(bytes&)> f) {
        return [f, &good] {
            bytes b = good;
            f(b);
            return b;
        };
    };
    // In the array record the id is at +1, the count at +5, the element type at +9 and the first
    // float at +10. Length prefixes carry seven bits a byte, lowest first: ff ff ff ff 0f sets all
    // 32 bits, which is -1 as Int32, and ff ff ff ff 07 gives 2147483647.
    const std::vector<fault> faults = {
        {"empty file", [] { return bytes{}; }, "truncated: serialization header", 0},
        {"no header", edit([](bytes& b) { b[0] = 5; }), "expected the serialization header", 0},
        {"version 2.0", edit([](bytes& b) { put32(b, 9, 2); }), "format version 2.0", 9},
        {"unknown record type", edit([&](bytes& b) { b[at.lib] = 200; }),
         "record type 200 cannot stand here", at.lib},
        {"a reference standing alone", edit([&](bytes& b) { b[at.lib] = 9; }),
         "record type 9 cannot stand here", at.lib},
        {"length prefix of six bytes",
         [&] { return splice(good, at.lib + 5, 1, hex("80 80 80 80 80 01")); },
         "longer than five bytes", at.lib + 5},
        {"negative length", [&] { return splice(good, at.lib + 5, 1, hex("ff ff ff ff 0f")); },
         "negative or beyond 2^31 - 1", at.lib + 5},
        {"huge length", [&] { return splice(good, at.lib + 5, 1, hex("ff ff ff ff 07")); },
         "library name is 2147483647 bytes long", at.lib + 5},
        {"invalid UTF-8 in the name",
         edit([&](bytes& b) { b[at.val + 10] = 0xc3, b[at.val + 11] = 0x28; }),
         "string is not valid UTF-8", at.val + 10},
        {"overlong UTF-8 in the name",
         edit([&](bytes& b) { b[at.val + 10] = 0xc0, b[at.val + 11] = 0xaf; }),
         "string is not valid UTF-8", at.val + 10},
        {"UTF-16 surrogate in the name", edit([&](bytes& b) {
             b[at.val + 10] = 0xed, b[at.val + 11] = 0xa0, b[at.val + 12] = 0x80;
         }),
         "string is not valid UTF-8", at.val + 10},
        {"another class", edit([&](bytes& b) { b[at.cls + 14] = 'f'; }),
         "class 'warehousf' is not warehouse", at.cls},
        {"array of Int32", edit([&](bytes& b) { b[at.arr + 9] = 8; }),
         "member 'score' holds an array of Int32, expected an array of Single", at.val + 37},
        {"array of 19 entries",
         [&] {
             // One float goes and the count drops to match. With the count alone changed, four
             // stray bytes would stand where the next record type is read.
             bytes b = splice(good, at.arr + 10, 4, {});
             put32(b, at.arr + 5, 19);
             return b;
         },
         "score array has 19 entries, expected 20", at.arr},
        {"empty array",
         [&] {
             bytes b = splice(good, at.arr + 10, 80, {});
             put32(b, at.arr + 5, 0);
             return b;
         },
         "score array has 0 entries", at.arr},
        {"array too long for the file", edit([&](bytes& b) { put32(b, at.arr + 5, 0x7fffffff); }),
         "array of 2147483647 Single values does not fit", at.arr + 10},
        {"negative array length", edit([&](bytes& b) { put32(b, at.arr + 5, -20); }),
         "array length -20 is negative", at.arr + 5},
        {"duplicate object id",
         edit([&](bytes& b) { put32(b, at.arr + 1, 3), put32(b, at.val + 38, 3); }),
         "object id 3 is used twice", at.arr + 1},
        {"reference to nothing", edit([&](bytes& b) { put32(b, at.val + 38, 9); }),
         "member reference to object 9, which is not in the file", at.val + 37},
        {"score refers to the name", edit([&](bytes& b) { put32(b, at.val + 38, 3); }),
         "member 'score' holds a string", at.val + 37},
        {"negative member count", edit([&](bytes& b) { put32(b, at.cls + 15, -1); }),
         "member count -1 of class 'warehouse' is negative", at.cls + 15},
        {"huge member count", edit([&](bytes& b) { put32(b, at.cls + 15, 0x10000000); }),
         "member count 268435456", at.cls + 15},
        {"unknown binary type", edit([&](bytes& b) { b[at.cls + 93] = 9; }),
         "binary type 9 is unknown", at.cls + 93},
        {"unknown primitive type", edit([&](bytes& b) { b[at.cls + 104] = 4; }),
         "primitive type 4 is not allowed", at.cls + 104},
        {"undefined library", edit([&](bytes& b) { put32(b, at.cls + 114, 7); }),
         "names library 7, which is not defined", at.cls + 114},
        {"no message end", [&] { return bytes(good.begin(), good.end() - 1); },
         "truncated: next record (no message end)", good.size() - 1},
        {"coins stored as Int64",
         [&] {
             auto ms = usualmembers();
             ms[0].extra = hex("09");
             return handmade(ms, usualvalues(hex("0100000000000000")),
                             floats(3, std::vector<float>(20)));
         },
         "member 'coins' holds Int64, expected Int32", handval},
        {"a member missing",
         [&] {
             auto ms = usualmembers();
             ms.pop_back();
             bytes v = usualvalues();
             // Takes off the four bytes of sound, the last value, so that the next record still
             // starts right behind the values.
             v.resize(v.size() - 4);
             return handmade(ms, v, floats(3, std::vector<float>(20)));
         },
         "class warehouse has no member 'sound'", 24},
        {"a member twice",
         [&] {
             auto ms = usualmembers();
             ms.push_back(int32m("coins"));
             // The extra i32(5) keeps the values in step with the twelve declared members, leaving
             // the repeated name as the fault.
             return handmade(ms, usualvalues() + i32(5), floats(3, std::vector<float>(20)));
         },
         "two members named 'coins'", 24},
        {"null run among members",
         [&] { return handmade(usualmembers(), i32(0) + hex("0d 01") + bytes(24, 0)); },
         "a run of nulls stands outside an array", handval + 4},
        {"objects nested too deep",
         [&] {
             auto ms = usualmembers();
             ms.push_back(objectm("deep"));
             return handmade(ms, usualvalues() + nested(100, 10),
                             floats(3, std::vector<float>(20)));
         },
         "objects nested more than 64 deep", 0},
    };
    for (const auto& f : faults) {
        const bytes file = f.make();
        const auto r = save::decode(file);
        EXPECT_FALSE(r.record) << f.what;
        EXPECT_NE(r.error.find(f.message), std::string::npos) << f.what << ": " << r.error;
        if (f.offset) {
            EXPECT_EQ(r.offset, f.offset) << f.what << ": " << r.error;
        }
        EXPECT_NE(r.error.find("at byte " + std::to_string(r.offset)), std::string::npos)
            << r.error;
    }
}

TEST(BadInput, EveryTruncationFailsInsideTheBuffer) {
    const bytes good = save::encode(named("A name"));
    for (std::size_t n = 0; n < good.size(); ++n) {
        const auto r = save::decode(std::span(good.data(), n));
        ASSERT_FALSE(r.record) << n;
        // n itself is allowed, since a read that finds nothing left is reported at the end of the
        // buffer.
        EXPECT_LE(r.offset, n) << r.error;
        // A cut file reads as cut, or as a count too large for the bytes that are left.
        const bool cut = r.error.find("truncated") != std::string::npos ||
                         r.error.find("does not fit") != std::string::npos;
        EXPECT_TRUE(cut) << n << ": " << r.error;
    }
}

}  // namespace
