/*
 * Turns a save record into one .NET binary serialization stream, built in memory and returned as
 * bytes. The order is fixed: header, library, class description, member values, then the score
 * array if there is one, and an end mark. A small writer appends every piece to the same output
 * vector, so the order of calls is the file layout. Values carry no names, so they must follow the
 * order of the member table.
 */
#include <bit>
#include <string_view>

#include "save/codec.h"
#include "save/nrbf.h"

#ifndef SCOOTER_GAME_NAME
#error "SCOOTER_GAME_NAME must name the game (set by the build)"
#endif

namespace save {

std::string libraryname() {
    return std::string(SCOOTER_GAME_NAME) +
           ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

namespace {

class bytewriter {
  public:
    explicit bytewriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void byte(std::uint8_t b) { out_.push_back(b); }
    void rec(nrbf::record r) { byte(static_cast<std::uint8_t>(r)); }
    // Low byte first, whatever the machine's own byte order: 1 becomes 01 00 00 00 and -1 becomes
    // FF FF FF FF.
    void i32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void f32(float v) { i32(std::bit_cast<std::int32_t>(v)); }
    // Length in bytes, 7 bits a byte with the low group first, then the UTF-8 bytes.
    void str(std::string_view s) {
        // A size of 300 goes out as AC 02: the low 7 bits (2C) with the high bit set for "more
        // follows", then 300 >> 7 = 2. An empty string is a single 0 byte.
        auto n = static_cast<std::uint32_t>(s.size());
        while (n >= 0x80) {
            byte(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        byte(static_cast<std::uint8_t>(n));
        out_.insert(out_.end(), s.begin(), s.end());
    }

  private:
    std::vector<std::uint8_t>& out_;
};

constexpr std::int32_t kRecordId = 1;
constexpr std::int32_t kLibraryId = 2;

// Adding or moving a name means changing the type tables and the value writes in encode() to
// match.
constexpr std::string_view kMembers[] = {"coins", "name",   "energy",   "pins",
                                         "siren", "engine", "maxspeed", "suspension",
                                         "score", "music",  "sound"};

}  // namespace

std::vector<std::uint8_t> encode(const SaveRecord& record) {
    using nrbf::binarytype;
    using nrbf::primitive;
    std::vector<std::uint8_t> out;
    out.reserve(400 + (record.name ? record.name->size() : 0));
    bytewriter w(out);

    w.rec(nrbf::record::header);
    w.i32(kRecordId);  // root object
    w.i32(-1);         // header id
    w.i32(1);          // major version
    w.i32(0);          // minor version

    w.rec(nrbf::record::library);
    w.i32(kLibraryId);
    w.str(libraryname());

    w.rec(nrbf::record::classwithmembersandtypes);
    w.i32(kRecordId);
    w.str("warehouse");
    w.i32(static_cast<std::int32_t>(std::size(kMembers)));
    for (auto m : kMembers) w.str(m);
    // One entry per name in kMembers, in the same order; a missing one would shift every byte
    // after it.
    const binarytype types[] = {
        binarytype::primitive, binarytype::string,    binarytype::primitive,
        binarytype::primitive, binarytype::primitive, binarytype::primitive,
        binarytype::primitive, binarytype::primitive, binarytype::primitivearray,
        binarytype::primitive, binarytype::primitive};
    for (auto t : types) w.byte(static_cast<std::uint8_t>(t));
    // Extra type information: the primitive type of every member but the string.
    const primitive extra[] = {primitive::int32, primitive::int32,  primitive::int32,
                               primitive::int32, primitive::int32,  primitive::int32,
                               primitive::int32, primitive::single, primitive::single,
                               primitive::single};
    for (auto p : extra) w.byte(static_cast<std::uint8_t>(p));
    w.i32(kLibraryId);

    // Ids go to objects in the order they are met: the name first, then the array.
    std::int32_t nextid = kLibraryId + 1;
    // The values start here. With a name, it takes id 3 and the array 4; without one, the array
    // takes 3.
    w.i32(record.coins);
    if (record.name) {
        w.rec(nrbf::record::objectstring);
        w.i32(nextid++);
        w.str(*record.name);
    } else {
        w.rec(nrbf::record::objectnull);
    }
    // Must write exactly six values, energy to suspension.
    for (int line = 0; line < Upgrades::kLineCount; ++line) w.i32(record.upgrades[line]);
    const auto score = record.bestTimes();
    const std::int32_t arrayid = nextid;
    if (score) {
        // Only a reference stands among the members; the array itself follows the last value under
        // the same id.
        w.rec(nrbf::record::memberreference);
        w.i32(arrayid);
    } else {
        w.rec(nrbf::record::objectnull);
    }
    w.f32(record.music);
    w.f32(record.sound);

    if (score) {
        w.rec(nrbf::record::arraysingleprimitive);
        w.i32(arrayid);
        w.i32(SaveRecord::kLevelCount);
        w.byte(static_cast<std::uint8_t>(primitive::single));
        for (float t : *score) w.f32(t);
    }
    w.rec(nrbf::record::messageend);
    return out;
}

}  // namespace save
