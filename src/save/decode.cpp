// Reader for the save file. Besides the game's own layout it accepts what other writers
// of the same serialization format produce: any library name, members in any order,
// members it does not know, references resolved wherever the object stands, and values
// written inline. Every count and length is checked against the bytes that remain before
// anything is allocated for it.

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "save/best_times_access.h"
#include "save/bytereader.h"
#include "save/codec.h"
#include "save/nrbf.h"

namespace save {

namespace {

using nrbf::binarytype;
using nrbf::primitive;
using nrbf::record;

// Objects inside objects inside ...: deeper than any real file, shallow enough for the stack.
constexpr int kMaxDepth = 64;
// The most dimensions a .NET array can have; it also bounds the loops over lengths and lower
// bounds in binaryarray.
constexpr std::int32_t kMaxRank = 32;

// The declared type of a member or array element. It decides how the value is read: a primitive
// stands as bare bytes, anything else starts with a record type byte.
struct membertype {
    binarytype type = binarytype::primitive;
    primitive prim = primitive::int32;  // for primitive members and primitive arrays
};

// The layout of a class, kept apart from its instances because a later record may name it by id
// instead of repeating it. members and types run in parallel, and so do the values of each
// instance.
struct classmeta {
    std::string name;
    std::vector<std::string> members;
    std::vector<membertype> types;
};

// One member value or array element as read.
struct value {
    // Null is the default, so a null record needs nothing set beyond a fresh value.
    enum class kind { null, prim, ref } k = kind::null;
    primitive prim = primitive::null;  // kind::prim: its type
    // Char, Decimal and String are checked and passed over, and leave this 0.
    std::uint64_t bits = 0;            // kind::prim: its raw little-endian bits (up to 8 bytes)
    std::int32_t ref = 0;              // kind::ref: the object id
    std::size_t offset = 0;            // where the value's bytes start
};

// One object from the file. Its slot is made before its contents are read and filled in
// afterwards, since the contents may add objects of their own.
struct object {
    enum class kind { klass, string, floats, otherarray } k = kind::otherarray;
    std::int32_t id = 0;        // its object id
    std::size_t offset = 0;     // where its record starts
    std::size_t meta = 0;       // kind::klass: index into the class metadata
    std::vector<value> values;  // kind::klass: member values in member order
    std::string text;           // kind::string
    std::vector<float> floats;  // kind::floats
    std::string what;           // kind::otherarray: a description for messages
    // Taken from the file's count, with nulls included. For the score array it is compared with
    // the number of levels.
    std::int32_t length = 0;    // arrays: element count
};

const char* primname(primitive p) {
    switch (p) {
        case primitive::boolean:
            return "Boolean";
        case primitive::byte:
            return "Byte";
        case primitive::character:
            return "Char";
        case primitive::decimal:
            return "Decimal";
        case primitive::dbl:
            return "Double";
        case primitive::int16:
            return "Int16";
        case primitive::int32:
            return "Int32";
        case primitive::int64:
            return "Int64";
        case primitive::sbyte:
            return "SByte";
        case primitive::single:
            return "Single";
        case primitive::timespan:
            return "TimeSpan";
        case primitive::datetime:
            return "DateTime";
        case primitive::uint16:
            return "UInt16";
        case primitive::uint32:
            return "UInt32";
        case primitive::uint64:
            return "UInt64";
        case primitive::null:
            return "Null";
        case primitive::string:
            return "String";
    }
    return "?";
}

// Fixed size of a primitive in bytes; 0 for the variable-size ones (Char, Decimal, String).
std::size_t primsize(primitive p) {
    switch (p) {
        case primitive::boolean:
        case primitive::byte:
        case primitive::sbyte:
            return 1;
        case primitive::int16:
        case primitive::uint16:
            return 2;
        case primitive::int32:
        case primitive::uint32:
        case primitive::single:
            return 4;
        case primitive::dbl:
        case primitive::int64:
        case primitive::uint64:
        case primitive::timespan:
        case primitive::datetime:
            return 8;
        // primvalue takes 0 as the sign to parse the value by its own rules, and primitives counts
        // such a value as at least one byte.
        default:
            return 0;
    }
}

// Works in two passes. readall walks the records in file order and fills the tables of classes,
// objects and references; resolve then follows ids through those tables to build the SaveRecord,
// so a reference may stand before its object. Failures go to the cursor, which keeps the first
// one, and the methods pass false or null up to run. The tables belong to one file, so a decoder
// serves one run.
class decoder {
  public:
    explicit decoder(std::span<const std::uint8_t> bytes) : in_(bytes) {}

    DecodeResult run() {
        DecodeResult result;
        if (readall()) result.record = resolve();
        // resolve reports its failures through the same cursor, so one check after both passes
        // covers reading and resolving.
        if (in_.failed()) {
            result.record.reset();
            result.error = in_.error();
            result.offset = in_.erroroffset();
        }
        return result;
    }

  private:
    bytereader in_;
    // Decides in resolve which warehouse is taken when the file holds several.
    std::int32_t root_ = 0;
    // The library ids met so far. A class record that names a library must find it here, so the
    // order in the file matters.
    std::unordered_set<std::int32_t> libraries_;
    // One entry for each class record that brings its own member list.
    std::vector<classmeta> metas_;
    std::unordered_map<std::int32_t, std::size_t> metabyid_;  // class object id -> metas_ index
    // In the order the records start, so a container stands before what is nested in it. Refer to
    // entries by index while reading: a nested object can make the vector move its storage.
    std::vector<object> objects_;
    std::unordered_map<std::int32_t, std::size_t> byid_;      // object id -> objects_ index
    std::vector<std::pair<std::int32_t, std::size_t>> refs_;  // every reference and its offset

    bool fail(std::size_t at, const std::string& msg) { return in_.fail(at, msg); }

    bool readall() {
        std::uint8_t type;
        if (!in_.u8(type, "serialization header")) return false;
        // The file has to begin with the header record; without it none of the later offsets would
        // mean anything.
        if (type != static_cast<std::uint8_t>(record::header))
            return fail(0, "expected the serialization header (record type 0), found record type " +
                               std::to_string(type));
        std::int32_t headerid, major, minor;
        if (!in_.i32(root_, "root id") || !in_.i32(headerid, "header id") ||
            !in_.i32(major, "major version") || !in_.i32(minor, "minor version"))
            return false;
        // The header is a type byte followed by four 4-byte integers: root id at 1, header id at
        // 5, major version at 9 and minor at 13. Offset 9 is thus where the version begins.
        if (major != 1 || minor != 0)
            return fail(9, "unsupported format version " + std::to_string(major) + "." +
                               std::to_string(minor) + " (expected 1.0)");
        for (;;) {
            // Taken before the type byte is read, so that messages point at the start of the
            // record.
            const std::size_t at = in_.pos();
            if (!in_.u8(type, "next record (no message end)")) return false;
            if (type == static_cast<std::uint8_t>(record::messageend)) return true;
            if (!toplevel(type, at)) return false;
        }
    }

    // A record standing on its own between the header and the message end.
    bool toplevel(std::uint8_t type, std::size_t at) {
        switch (static_cast<record>(type)) {
            case record::library:
            case record::classwithid:
            case record::systemclasswithmembersandtypes:
            case record::classwithmembersandtypes:
            case record::objectstring:
            case record::binaryarray:
            case record::arraysingleprimitive:
            case record::arraysingleobject:
            case record::arraysinglestring: {
                // The value is dropped: what matters is that the object is now in objects_ and
                // byid_, where resolve finds it. Depth starts at 0 here.
                value v;
                return referenceable(type, at, 0, v);
            }
            default:
                return fail(at, "record type " + std::to_string(type) + " cannot stand here");
        }
    }

    // Reads the value of a non-primitive member or an array element; library records in
    // front of it are taken in passing. nulls receives the count of a null run (arrays only).
    bool recordvalue(int depth, value& v, std::int32_t* nulls) {
        // Goes round again only after a library record; every other type returns a value or fails.
        for (;;) {
            const std::size_t at = in_.pos();
            std::uint8_t type;
            if (!in_.u8(type, "value record")) return false;
            // Cleared on each turn, so the offset ends up at the value itself and not at a library
            // record in front of it.
            v = value{};
            v.offset = at;
            if (type == static_cast<std::uint8_t>(record::library)) {
                if (!library(at)) return false;
                continue;
            }
            switch (static_cast<record>(type)) {
                case record::objectnull:
                    return true;
                case record::memberreference:
                    v.k = value::kind::ref;
                    if (!in_.i32(v.ref, "member reference id")) return false;
                    // Only noted here, since the object may come later in the file; resolve checks
                    // the whole list once everything has been read.
                    refs_.emplace_back(v.ref, at);
                    return true;
                case record::memberprimitivetyped: {
                    std::uint8_t p;
                    if (!in_.u8(p, "primitive type")) return false;
                    // The offset at + 1 is the primitive type byte, right behind the record type.
                    // A String is refused in this record.
                    if (!validprim(p, at + 1, false)) return false;
                    return primvalue(static_cast<primitive>(p), v);
                }
                case record::objectnullmultiple256:
                case record::objectnullmultiple: {
                    // Class members pass no nulls pointer: each member takes exactly one value, so
                    // a run covering several cannot be placed.
                    if (!nulls) return fail(at, "a run of nulls stands outside an array");
                    std::int32_t n;
                    if (type == static_cast<std::uint8_t>(record::objectnullmultiple256)) {
                        std::uint8_t b;
                        if (!in_.u8(b, "null count")) return false;
                        n = b;
                    } else if (!in_.i32(n, "null count")) {
                        return false;
                    }
                    // elements reads a count of 0 as "one ordinary value, no run", so an empty run
                    // must not get through.
                    if (n < 1)
                        return fail(at + 1, "null count " + std::to_string(n) + " is not positive");
                    *nulls = n;
                    return true;
                }
                case record::classwithid:
                case record::systemclasswithmembersandtypes:
                case record::classwithmembersandtypes:
                case record::objectstring:
                case record::binaryarray:
                case record::arraysingleprimitive:
                case record::arraysingleobject:
                case record::arraysinglestring: {
                    // One level below the container. An object at depth 64 is still read, one at
                    // 65 is refused, which bounds the recursion through classrecord and elements.
                    return referenceable(type, at, depth + 1, v);
                }
                default:
                    return fail(at,
                                "record type " + std::to_string(type) + " is not a value record");
            }
        }
    }

    bool library(std::size_t at) {
        std::int32_t id;
        std::string name;
        if (!in_.i32(id, "library id") || !in_.lpstring(name, "library name")) return false;
        // insert reports whether the id was new, so one lookup both records it and finds a
        // duplicate.
        if (!libraries_.insert(id).second)
            return fail(at, "library id " + std::to_string(id) + " is defined twice");
        return true;
    }

    // An object with an id: a class instance, a string or an array. On success v refers to it.
    bool referenceable(std::uint8_t type, std::size_t at, int depth, value& v) {
        // toplevel sends library records here too. They have no object id, so they leave before
        // one is read and v stays null.
        if (type == static_cast<std::uint8_t>(record::library)) return library(at);
        if (depth > kMaxDepth)
            return fail(at, "objects nested more than " + std::to_string(kMaxDepth) + " deep");
        std::int32_t id;
        if (!in_.i32(id, "object id")) return false;
        // Registers the id under the index that the next emplace_back will fill. Doing it before
        // the contents are read means that a nested object cannot take the same id. The id itself
        // stands at at + 1.
        if (!byid_.emplace(id, objects_.size()).second)
            return fail(at + 1, "object id " + std::to_string(id) + " is used twice");
        objects_.emplace_back();
        // An index and not a reference, because reading the contents can append to objects_ and
        // move every entry.
        const std::size_t index = objects_.size() - 1;
        objects_[index].offset = at;
        objects_[index].id = id;
        // An object written inline becomes a reference to its own id, so resolve treats inline and
        // referenced objects alike.
        v.k = value::kind::ref;
        v.ref = id;
        switch (static_cast<record>(type)) {
            case record::classwithid:
            case record::systemclasswithmembersandtypes:
            case record::classwithmembersandtypes:
                return classrecord(type, at, id, index, depth);
            case record::objectstring: {
                std::string text;
                if (!in_.lpstring(text, "string")) return false;
                objects_[index].k = object::kind::string;
                objects_[index].text = std::move(text);
                return true;
            }
            case record::arraysingleprimitive:
                return singleprimitive(index);
            case record::arraysingleobject:
            case record::arraysinglestring: {
                std::int32_t n;
                if (!in_.i32(n, "array length")) return false;
                // The length follows the type byte and the 4-byte id, hence at + 5.
                if (n < 0)
                    return fail(at + 5, "array length " + std::to_string(n) + " is negative");
                objects_[index].length = n;
                objects_[index].what = type == static_cast<std::uint8_t>(record::arraysingleobject)
                                           ? "an object array"
                                           : "a string array";
                // The elements are read and dropped, so a huge claimed length reserves no memory.
                // Objects and references among them are still recorded.
                return elements(n, depth);
            }
            case record::binaryarray:
                return binaryarray(at, index, depth);
            default:
                return fail(at, "record type " + std::to_string(type) + " is not an object");
        }
    }

    // Accepts the type numbers 1 to 18 except 4 and 17, and String only where the caller allows
    // it. Must run before the byte is cast to primitive, because primname and primsize rely on a
    // known enumerator.
    bool validprim(std::uint8_t p, std::size_t at, bool allowstring) {
        const bool known = (p >= 1 && p <= 18 && p != 4 && p != 17);
        if (!known || (!allowstring && p == static_cast<std::uint8_t>(primitive::string)))
            return fail(at, "primitive type " + std::to_string(p) + " is not allowed here");
        return true;
    }

    // Reads a value that has no record type byte. Fixed-size types keep their raw bits for
    // primfield to compare and fields to convert; the others are only checked and stepped over,
    // which keeps the cursor in place for the next value.
    bool primvalue(primitive p, value& v) {
        v.k = value::kind::prim;
        v.prim = p;
        if (const std::size_t size = primsize(p)) return in_.u64(v.bits, size, primname(p));
        if (p == primitive::character) {
            // One UTF-8 encoded character of up to three bytes (a UTF-16 unit).
            const std::size_t at = in_.pos();
            std::uint8_t lead;
            if (!in_.u8(lead, "Char")) return false;
            // The lead byte gives the length: 0x41 stands alone, 0xC3 starts two bytes and 0xE2
            // three. 0xF0 would start a four-byte character, which needs two UTF-16 units and
            // cannot be one Char; it gives 0, as does a stray continuation byte such as 0x80.
            const std::size_t n = lead < 0x80             ? 1
                                  : (lead & 0xE0) == 0xC0 ? 2
                                  : (lead & 0xF0) == 0xE0 ? 3
                                                          : 0;
            if (n == 0) return fail(at, "Char is not valid UTF-8");
            std::uint8_t buf[3] = {lead, 0, 0};
            for (std::size_t i = 1; i < n; ++i)
                if (!in_.u8(buf[i], "Char")) return false;
            // The lead byte settles only the length. This checks the bytes behind it and refuses
            // overlong forms such as C0 80, and surrogates.
            if (!validutf8(std::span<const std::uint8_t>(buf, n)))
                return fail(at, "Char is not valid UTF-8");
            return true;
        }
        std::string ignored;  // Decimal and String travel as text
        return in_.lpstring(ignored, primname(p));
    }

    // Two loops, because the format stores the type bytes of all members first and then, in the
    // same order, the extra details of those that have any. The caller must have bounded count,
    // since the resize trusts it; binaryarray passes 1 for its element type.
    bool membertypes(classmeta& m, std::int32_t count) {
        m.types.resize(static_cast<std::size_t>(count));
        for (auto& t : m.types) {
            const std::size_t at = in_.pos();
            std::uint8_t b;
            if (!in_.u8(b, "member binary type")) return false;
            if (b > 7) return fail(at, "binary type " + std::to_string(b) + " is unknown");
            t.type = static_cast<binarytype>(b);
        }
        for (auto& t : m.types) {
            const std::size_t at = in_.pos();
            switch (t.type) {
                case binarytype::primitive:
                case binarytype::primitivearray: {
                    std::uint8_t p;
                    if (!in_.u8(p, "member primitive type")) return false;
                    // A primitive member may be declared String, but an array of primitives may
                    // not.
                    if (!validprim(p, at, t.type == binarytype::primitive)) return false;
                    t.prim = static_cast<primitive>(p);
                    break;
                }
                case binarytype::systemclass: {
                    // Read only to move the cursor past it: the value's own record tells what it
                    // holds.
                    std::string cls;
                    if (!in_.lpstring(cls, "member class name")) return false;
                    break;
                }
                case binarytype::klass: {
                    std::string cls;
                    std::int32_t lib;
                    if (!in_.lpstring(cls, "member class name") ||
                        !in_.i32(lib, "member library id"))
                        return false;
                    break;
                }
                // The remaining types carry no details, so nothing is read for them.
                default:
                    break;
            }
        }
        return true;
    }

    // Reads a class instance in two steps: its layout, either looked up by id or read here and
    // stored, and then one value per member. The object's slot is filled last, so the values are
    // stored only once all of them have been read.
    bool classrecord(std::uint8_t type, std::size_t at, std::int32_t id, std::size_t index,
                     int depth) {
        std::size_t meta;
        if (type == static_cast<std::uint8_t>(record::classwithid)) {
            std::int32_t metaid;
            if (!in_.i32(metaid, "class metadata id")) return false;
            auto it = metabyid_.find(metaid);
            // Only records already read can be named. The metadata id follows the type byte and
            // the object id, hence at + 5.
            if (it == metabyid_.end())
                return fail(at + 5, "class metadata id " + std::to_string(metaid) +
                                        " names no earlier class record");
            meta = it->second;
        } else {
            classmeta m;
            std::int32_t count;
            if (!in_.lpstring(m.name, "class name")) return false;
            const std::size_t countat = in_.pos();
            if (!in_.i32(count, "member count")) return false;
            // Each member needs at least a name byte and a type byte.
            if (count < 0)
                return fail(countat, "member count " + std::to_string(count) + " of class '" +
                                         m.name + "' is negative");
            // Checked before the resize, so that a false count cannot reserve memory: with 21
            // bytes left, at most 10 members pass.
            if (static_cast<std::size_t>(count) > in_.left() / 2)
                return fail(countat, "member count " + std::to_string(count) + " of class '" +
                                         m.name + "' does not fit in the " +
                                         std::to_string(in_.left()) + " bytes left");
            m.members.resize(static_cast<std::size_t>(count));
            for (auto& name : m.members)
                if (!in_.lpstring(name, "member name")) return false;
            if (!membertypes(m, count)) return false;
            // System classes carry no library id, so reading one for them would swallow the first
            // bytes of their values.
            if (type == static_cast<std::uint8_t>(record::classwithmembersandtypes)) {
                const std::size_t libat = in_.pos();
                std::int32_t lib;
                if (!in_.i32(lib, "class library id")) return false;
                if (!libraries_.count(lib))
                    return fail(libat, "class '" + m.name + "' names library " +
                                           std::to_string(lib) +
                                           ", which is not defined before it");
            }
            // Stored before the values are read, so that an instance nested in this one can
            // already name this class by id. byid_ has refused repeated ids, so the emplace below
            // finds its key free.
            meta = metas_.size();
            metas_.push_back(std::move(m));
            metabyid_.emplace(id, meta);
        }
        // Kept in a local vector while reading, because a nested object may move the entries of
        // objects_.
        std::vector<value> values(metas_[meta].types.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // A copy for the same reason: a nested class record can grow metas_ in the middle of
            // this loop, and a reference would dangle.
            const membertype t = metas_[meta].types[i];
            // Holds for bare primitives; recordvalue sets the offset anew to the record it reads.
            values[i].offset = in_.pos();
            if (t.type == binarytype::primitive) {
                if (!primvalue(t.prim, values[i])) return false;
            } else if (!recordvalue(depth, values[i], nullptr)) {
                return false;
            }
        }
        objects_[index].k = object::kind::klass;
        objects_[index].meta = meta;
        objects_[index].values = std::move(values);
        return true;
    }

    // Behind the record's type byte and id come the length at at + 5 and the element type at at +
    // 9, which is where the two messages point.
    bool singleprimitive(std::size_t index) {
        const std::size_t at = objects_[index].offset;
        std::int32_t n;
        std::uint8_t p;
        if (!in_.i32(n, "array length") || !in_.u8(p, "array element type")) return false;
        if (n < 0) return fail(at + 5, "array length " + std::to_string(n) + " is negative");
        if (!validprim(p, at + 9, false)) return false;
        return primitives(index, n, static_cast<primitive>(p));
    }

    // n elements of primitive type p, each at least one byte: bounded by what remains.
    bool primitives(std::size_t index, std::int32_t n, primitive p) {
        const std::size_t size = primsize(p);
        const std::size_t least = size ? size : 1;
        const std::size_t at = in_.pos();
        // Divides the bytes left instead of multiplying n, so nothing can overflow: with 40 bytes
        // left, 10 Singles pass and 11 fail. Callers have already refused a negative n, which the
        // cast would turn into a huge number.
        if (static_cast<std::size_t>(n) > in_.left() / least)
            return fail(at, "array of " + std::to_string(n) + " " + primname(p) +
                                " values does not fit in the " + std::to_string(in_.left()) +
                                " bytes left");
        // A reference is enough here, because nothing below appends to objects_.
        object& o = objects_[index];
        o.length = n;
        // Single is the one element type whose values are kept, since the score array is the only
        // array that fields reads.
        if (p == primitive::single) {
            o.k = object::kind::floats;
            o.floats.resize(static_cast<std::size_t>(n));
            for (auto& f : o.floats) {
                std::uint64_t bits;
                // The result needs no check: the test above has shown that four bytes are there
                // for each of the n elements.
                in_.u64(bits, 4, "Single");
                f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            }
            return true;
        }
        o.what = std::string("an array of ") + primname(p);
        value ignored;
        // Goes value by value, because Char and Decimal have no fixed width to skip by. The object
        // keeps its default kind, otherarray.
        for (std::int32_t i = 0; i < n; ++i)
            if (!primvalue(p, ignored)) return false;
        return true;
    }

    // n record elements, where one null-run record may stand for several.
    bool elements(std::int64_t n, int depth) {
        std::int64_t done = 0;
        while (done < n) {
            value v;
            std::int32_t nulls = 0;
            // Marks the record that gets the blame if its run is too long.
            const std::size_t at = in_.pos();
            if (!recordvalue(depth, v, &nulls)) return false;
            // nulls stays 0 unless a null run was read, and any other record fills exactly one
            // element.
            const std::int64_t step = nulls ? nulls : 1;
            // With 10 elements, 8 of them done and a run of 5, only 2 places are left and the
            // message reports an overrun of 3.
            if (step > n - done)
                return fail(at, "null run of " + std::to_string(step) + " overruns the array by " +
                                    std::to_string(step - (n - done)));
            done += step;
        }
        return true;
    }

    // Reads the general array form in the order the file has it: shape, rank, a length for each
    // dimension, lower bounds for some shapes, element type, elements. All elements count as one
    // flat sequence, whatever the dimensions.
    bool binaryarray(std::size_t at, std::size_t index, int depth) {
        std::uint8_t shape;
        std::int32_t rank;
        if (!in_.u8(shape, "array shape")) return false;
        // The shape byte is at at + 5, behind the type byte and the id; the rank follows at at +
        // 6.
        if (shape > 5) return fail(at + 5, "array shape " + std::to_string(shape) + " is unknown");
        if (!in_.i32(rank, "array rank")) return false;
        if (rank < 1 || rank > kMaxRank)
            return fail(at + 6, "array rank " + std::to_string(rank) + " is out of range");
        std::int64_t total = 1;
        for (std::int32_t i = 0; i < rank; ++i) {
            const std::size_t lat = in_.pos();
            std::int32_t len;
            if (!in_.i32(len, "array dimension length")) return false;
            if (len < 0)
                return fail(lat, "array dimension length " + std::to_string(len) + " is negative");
            // total stays within 2^31 - 1 after each turn and len is no larger, so the 64-bit
            // product cannot overflow. Lengths 65536 and 32768 give 2^31, one too many, and fail.
            // A length of 0 makes the whole array empty.
            total *= len;
            if (total > INT32_MAX) return fail(lat, "array has more than 2^31 - 1 elements");
        }
        bool zerobased = true;
        if (shape >= 3) {  // the *Offset shapes carry a lower bound per dimension
            for (std::int32_t i = 0; i < rank; ++i) {
                std::int32_t lower;
                if (!in_.i32(lower, "array lower bound")) return false;
                // A single lower bound other than 0 is enough to mark the array as offset.
                zerobased = zerobased && lower == 0;
            }
        }
        // The element type is laid out like the type of one class member, so the same reader
        // serves with a count of 1.
        classmeta element;
        if (!membertypes(element, 1)) return false;
        const membertype t = element.types[0];
        const auto n = static_cast<std::int32_t>(total);
        if (t.type == binarytype::primitive) {
            if (!primitives(index, n, t.prim)) return false;
            // A one-dimensional array of Single that starts at 0 stays usable as the score, even
            // in this longer form. The elements of the others had to be read to reach the next
            // record, and are dropped now.
            if (rank != 1 || !zerobased || shape == 1 || shape == 4) {
                // Multi-dimensional or offset: not a list of times, whatever the element type.
                object& o = objects_[index];
                o.k = object::kind::otherarray;
                o.floats.clear();
                o.what = "a multi-dimensional or offset array";
            }
            return true;
        }
        objects_[index].length = n;
        objects_[index].what = "an array of non-primitive elements";
        return elements(n, depth);
    }

    // The pointer holds only while nothing is added to objects_, which is the case once readall is
    // done.
    const object* find(std::int32_t id) const {
        auto it = byid_.find(id);
        return it == byid_.end() ? nullptr : &objects_[it->second];
    }

    // The text may belong to the object itself, so use it while the object lives.
    static const char* describe(const object& o) {
        switch (o.k) {
            case object::kind::klass:
                return "a class instance";
            case object::kind::string:
                return "a string";
            case object::kind::floats:
                return "an array of Single";
            case object::kind::otherarray:
                return o.what.c_str();
        }
        return "?";
    }

    // Runs after the whole file has been read. Checks the references, picks the warehouse object
    // and hands it to fields.
    std::optional<SaveRecord> resolve() {
        // Covers all references, including those in objects that are never used. The code below
        // relies on it: it dereferences the result of find without a test.
        for (const auto& [id, at] : refs_)
            if (!find(id)) {
                fail(at, "member reference to object " + std::to_string(id) +
                             ", which is not in the file");
                return std::nullopt;
            }
        // The root object when it is a warehouse, else the first warehouse in the file.
        const object* record = nullptr;
        const object* otherclass = nullptr;
        for (const object& o : objects_) {
            if (o.k != object::kind::klass) continue;
            const bool iswarehouse = metas_[o.meta].name == "warehouse";
            // Picks which of the two candidates this object competes for, so one rule serves both.
            // The first object takes the slot and only the root can replace it: with warehouses 3
            // and 7 and root 7, 3 goes in first and 7 takes over; with root 1, 3 stays.
            const object*& slot = iswarehouse ? record : otherclass;
            if (!slot || o.id == root_) slot = &o;
        }
        if (!record) {
            // The class found instead is kept only for this message, which can then name it and
            // point at it.
            if (otherclass)
                fail(otherclass->offset,
                     "class '" + metas_[otherclass->meta].name + "' is not warehouse");
            else
                fail(in_.pos(), "no warehouse class record before the message end");
            return std::nullopt;
        }
        return fields(*record);
    }

    // Looks a member up by name, since other writers may order them differently. Returns null with
    // the failure recorded if the name is absent or doubled; otherwise the pointer leads into the
    // object's values.
    const value* member(const object& o, const char* name) {
        const classmeta& m = metas_[o.meta];
        const value* found = nullptr;
        for (std::size_t i = 0; i < m.members.size(); ++i) {
            // Goes on to the end even after a match, because a second member of the same name
            // would leave open which value counts.
            if (m.members[i] != name) continue;
            if (found) {
                fail(o.offset, std::string("class warehouse has two members named '") + name + "'");
                return nullptr;
            }
            found = &o.values[i];
        }
        if (!found) fail(o.offset, std::string("class warehouse has no member '") + name + "'");
        return found;
    }

    // Fetches the raw bits of a member that must have exactly the type want. Nothing is converted:
    // an Int64 is refused for coins even if its value would fit an Int32.
    bool primfield(const object& o, const char* name, primitive want, std::uint64_t& bits) {
        const value* v = member(o, name);
        if (!v) return false;
        if (v->k == value::kind::prim && v->prim == want) {
            bits = v->bits;
            return true;
        }
        // find cannot give null here, as resolve has checked each noted reference and inline
        // objects are entered under their own id.
        std::string has = v->k == value::kind::null  ? "null"
                          : v->k == value::kind::ref ? describe(*find(v->ref))
                                                     : primname(v->prim);
        return fail(v->offset, std::string("member '") + name + "' holds " + has + ", expected " +
                                   primname(want));
    }

    // Builds the record from the warehouse object. Members it does not ask for are ignored, while
    // each one it asks for must be present exactly once.
    std::optional<SaveRecord> fields(const object& o) {
        SaveRecord w;
        // Slot 0 holds the coins, the upgrade lines start at 1, and music and sound have 7 and 8.
        // The lines therefore have slots 1 to 6: a seventh would be overwritten by music before it
        // is copied out.
        std::uint64_t bits[10];
        // The ints in record order: the coins, then the upgrade lines.
        if (!primfield(o, "coins", primitive::int32, bits[0])) return std::nullopt;
        for (int line = 0; line < Upgrades::kLineCount; ++line)
            if (!primfield(o, Upgrades::kNames[line], primitive::int32, bits[1 + line]))
                return std::nullopt;
        if (!primfield(o, "music", primitive::single, bits[7]) ||
            !primfield(o, "sound", primitive::single, bits[8]))
            return std::nullopt;
        // Cuts to 32 bits before the sign is applied, so 0xFFFFFFFF becomes -1 and not 4294967295.
        auto i32 = [&](int i) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits[i]));
        };
        w.coins = i32(0);
        for (int line = 0; line < Upgrades::kLineCount; ++line) w.upgrades[line] = i32(1 + line);
        // The bits are the float's own pattern, so they are reinterpreted; a numeric conversion
        // would give a different value.
        w.music = std::bit_cast<float>(static_cast<std::uint32_t>(bits[7]));
        w.sound = std::bit_cast<float>(static_cast<std::uint32_t>(bits[8]));

        // A null name passes both branches below and leaves the name a new SaveRecord starts with.
        const value* name = member(o, "name");
        if (!name) return std::nullopt;
        // Covers a string written inline as well as one stored elsewhere, since both arrive as
        // references.
        if (name->k == value::kind::ref) {
            const object& s = *find(name->ref);
            if (s.k != object::kind::string) {
                fail(name->offset, std::string("member 'name' refers to ") + describe(s) +
                                       " at byte " + std::to_string(s.offset) +
                                       ", expected a string");
                return std::nullopt;
            }
            w.name = s.text;
        } else if (name->k == value::kind::prim) {
            fail(name->offset, std::string("member 'name' holds ") + primname(name->prim) +
                                   ", expected a string");
            return std::nullopt;
        }

        const value* score = member(o, "score");
        if (!score) return std::nullopt;
        // A null array is a valid state of a stored record and is kept as such, not replaced by an
        // array of zeros.
        if (score->k == value::kind::null) {
            BestTimesAccess::set(w, nullptr);
        } else {
            // Null here means that the member holds a primitive, because the null value was
            // handled above and references do resolve. The message below depends on that when it
            // picks its wording.
            const object* a = score->k == value::kind::ref ? find(score->ref) : nullptr;
            if (!a || a->k != object::kind::floats) {
                fail(score->offset, std::string("member 'score' holds ") +
                                        (a ? describe(*a) : primname(score->prim)) +
                                        ", expected an array of Single");
                return std::nullopt;
            }
            // The copy below writes as many times as the file holds, so a longer array would run
            // past the end of times and a shorter one would leave levels unset.
            if (a->length != SaveRecord::kLevelCount) {
                fail(a->offset, "the score array has " + std::to_string(a->length) +
                                    " entries, expected " +
                                    std::to_string(SaveRecord::kLevelCount));
                return std::nullopt;
            }
            auto times = std::make_shared<SaveRecord::BestTimes>();
            std::copy(a->floats.begin(), a->floats.end(), times->begin());
            BestTimesAccess::set(w, std::move(times));
        }
        return w;
    }
};

}  // namespace

// Makes a new decoder for each call, so no ids or failures carry over from one file to the next.
DecodeResult decode(std::span<const std::uint8_t> bytes) {
    return decoder(bytes).run();
}

}  // namespace save
