#pragma once
// A bounds-checked cursor over a byte buffer that remembers the first failure and where
// it happened, so a reader of untrusted files can stop with a precise message.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace save {

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool validutf8(std::span<const std::uint8_t> bytes);

class bytereader {
  public:
    explicit bytereader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Offset of the next byte to read, from the buffer's start.
    std::size_t pos() const { return pos_; }
    // Bytes not read yet.
    std::size_t left() const { return bytes_.size() - pos_; }
    // Whether a read has failed; every later read fails too.
    bool failed() const { return failed_; }
    // The first failure's message, naming what was read and the byte offset.
    const std::string& error() const { return error_; }
    // The byte offset of the first failure.
    std::size_t erroroffset() const { return erroroffset_; }

    // Records a failure at offset (the first one wins) and returns false.
    bool fail(std::size_t offset, const std::string& message);
    // Fails unless n more bytes are there; what names the data for the message.
    bool need(std::size_t n, const char* what);

    bool u8(std::uint8_t& out, const char* what);
    bool i32(std::int32_t& out, const char* what);
    bool u64(std::uint64_t& out, std::size_t size, const char* what);  // size 1 to 8, little-endian
    bool skip(std::size_t n, const char* what);
    // A length prefix: 7 bits a byte, low group first, at most five bytes, 0 to 2^31 - 1.
    bool length(std::int32_t& out, const char* what);
    // A length-prefixed UTF-8 string.
    bool lpstring(std::string& out, const char* what);

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
    std::string error_;
    std::size_t erroroffset_ = 0;
};

}  // namespace save
