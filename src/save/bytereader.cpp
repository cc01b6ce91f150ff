/*
 * Reads little-endian numbers, length prefixes and strings from a byte buffer, moving pos_ past
 * whatever was read. Each read checks the bytes left before it touches them and reports through
 * fail, which keeps the first error. Once failed, need refuses further reads, so callers may chain
 * reads and look at the error once at the end.
 */
#include "save/bytereader.h"

namespace save {

bool validutf8(std::span<const std::uint8_t> s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        std::uint32_t cp;
        if ((b & 0xE0) == 0xC0) {
            n = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (s.size() - i < n) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Least code point for each length, indexed by n. It refuses overlong forms: C1 81 decodes
        // to 0x41, below the 0x80 that a two-byte form must reach.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

bool bytereader::fail(std::size_t offset, const std::string& message) {
    if (!failed_) {
        failed_ = true;
        erroroffset_ = offset;
        error_ = message + " at byte " + std::to_string(offset);
    }
    return false;
}

bool bytereader::need(std::size_t n, const char* what) {
    if (failed_) return false;
    if (left() >= n) return true;
    return fail(pos_, std::string("truncated: ") + what + " needs " + std::to_string(n) +
                          " bytes, " + std::to_string(left()) + " left");
}

bool bytereader::u8(std::uint8_t& out, const char* what) {
    if (!need(1, what)) return false;
    out = bytes_[pos_++];
    return true;
}

bool bytereader::u64(std::uint64_t& out, std::size_t size, const char* what) {
    if (!need(size, what)) return false;
    out = 0;
    // The first byte is the lowest: 2C 01 gives 0x2C + 0x100 = 300.
    for (std::size_t i = 0; i < size; ++i) out |= std::uint64_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += size;
    return true;
}

bool bytereader::i32(std::int32_t& out, const char* what) {
    std::uint64_t v;
    if (!u64(v, 4, what)) return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

bool bytereader::skip(std::size_t n, const char* what) {
    if (!need(n, what)) return false;
    pos_ += n;
    return true;
}

bool bytereader::length(std::int32_t& out, const char* what) {
    const std::size_t start = pos_;
    std::uint32_t value = 0;
    // Example: AC 02 gives 0x2C from the first byte, whose high bit says that more follows, and 2
    // << 7 = 256 from the second, together 300.
    for (int i = 0; i < 5; ++i) {
        std::uint8_t b;
        if (!u8(b, what)) return false;
        if (i == 4) {
            // The fifth group carries bits 28 to 31; bit 31 would make the length negative.
            if (b & 0x80)
                return fail(start,
                            std::string("length prefix of ") + what + " is longer than five bytes");
            // Four groups fill bits 0 to 27, which leaves three bits here; 0x07 gives 2^31 - 1
            // when all lower bits are set.
            if (b > 0x07)
                return fail(start, std::string("length prefix of ") + what +
                                       " is negative or beyond 2^31 - 1");
        }
        value |= std::uint32_t{b & 0x7Fu} << (7 * i);
        if (!(b & 0x80)) break;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

bool bytereader::lpstring(std::string& out, const char* what) {
    const std::size_t start = pos_;
    std::int32_t n;
    if (!length(n, what)) return false;
    const auto size = static_cast<std::size_t>(n);
    // Checked before anything is copied, so a huge length cannot cause an allocation. This failure
    // points at the prefix, a badly encoded string at its first byte.
    if (size > left())
        return fail(start, std::string("truncated: ") + what + " is " + std::to_string(size) +
                               " bytes long, only " + std::to_string(left()) + " follow");
    const auto body = bytes_.subspan(pos_, size);
    if (!validutf8(body)) return fail(pos_, std::string(what) + " is not valid UTF-8");
    out.assign(body.begin(), body.end());
    pos_ += size;
    return true;
}

}  // namespace save
