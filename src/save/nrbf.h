#pragma once
// Record and type numbers of the .NET binary serialization format (enumerators are named
// after the format's own record and type names), shared by the save
// file's writer and reader.

#include <cstdint>

namespace save::nrbf {

enum class record : std::uint8_t {
    header = 0,                  // SerializedStreamHeader
    classwithid = 1,             // ClassWithId: an object reusing earlier class metadata
    systemclasswithmembers = 2,  // SystemClassWithMembers (no member types)
    classwithmembers = 3,        // ClassWithMembers (no member types)
    systemclasswithmembersandtypes = 4,
    classwithmembersandtypes = 5,
    objectstring = 6,  // BinaryObjectString
    binaryarray = 7,
    memberprimitivetyped = 8,
    memberreference = 9,
    objectnull = 10,
    messageend = 11,
    library = 12,  // BinaryLibrary
    objectnullmultiple256 = 13,
    objectnullmultiple = 14,
    arraysingleprimitive = 15,
    arraysingleobject = 16,
    arraysinglestring = 17,
};

enum class binarytype : std::uint8_t {
    primitive = 0,
    string = 1,
    object = 2,
    systemclass = 3,
    klass = 4,
    objectarray = 5,
    stringarray = 6,
    primitivearray = 7,
};

enum class primitive : std::uint8_t {
    boolean = 1,
    byte = 2,
    character = 3,
    decimal = 5,
    dbl = 6,
    int16 = 7,
    int32 = 8,
    int64 = 9,
    sbyte = 10,
    single = 11,
    timespan = 12,
    datetime = 13,
    uint16 = 14,
    uint32 = 15,
    uint64 = 16,
    null = 17,
    string = 18,
};

}  // namespace save::nrbf
