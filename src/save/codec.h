#pragma once
// The save file's byte layout: one warehouse record in the .NET binary serialization
// format ([MS-NRBF]), as written by the game and as read from older or other writers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "save/save_record.h"

namespace save {

// The library (assembly) display name written into every save file.
std::string libraryname();

// The complete file content for one record: header, library, class, member values,
// best-time array, message end.
std::vector<std::uint8_t> encode(const SaveRecord& record);

struct DecodeResult {
    std::optional<SaveRecord> record;  // the decoded record; empty when the bytes are unusable
    std::string error;       // what is wrong and where, e.g. "... at byte 42"; empty on success
    std::size_t offset = 0;  // byte offset the error refers to, from the file's start
};

// Reads one warehouse record from the start of bytes; anything after the message end is
// ignored. Never reads outside bytes, and allocates at most a small multiple of its size.
DecodeResult decode(std::span<const std::uint8_t> bytes);

}  // namespace save
