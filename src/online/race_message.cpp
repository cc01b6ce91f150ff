#include "online/race_message.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "common/numfmt.h"

namespace race {

namespace {

// Positions the engine accepts for an object (metres).
constexpr float kWorldBound = 1e6f;
constexpr std::size_t kMaxPieces = 5;  // no message reads past its fifth piece
// The largest stamp a position may carry: every whole millisecond up to it is exact in a double.
constexpr std::int64_t kMaxStampMs = std::int64_t{1} << 53;

// The payload as UTF-8, each byte of a broken sequence replaced by U+FFFD.
std::string decode(std::span<const std::uint8_t> in) {
    // Room for the usual case only: a replaced byte grows from one byte to three, so the string
    // may still reallocate.
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    auto cont = [&](std::size_t at) { return at < in.size() && (in[at] & 0xC0) == 0x80; };
    while (i < in.size()) {
        std::uint8_t b = in[i];
        std::size_t len = 0;
        if (b < 0x80)
            len = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            len = cont(i + 1) ? 2 : 0;
        else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
            bool second = i + 1 < in.size() && (b == 0xE0   ? in[i + 1] >= 0xA0 && in[i + 1] <= 0xBF
                                                : b == 0xED ? in[i + 1] >= 0x80 && in[i + 1] <= 0x9F
                                                            : cont(i + 1));
            len = second && cont(i + 2) ? 3 : 0;
        } else if (b >= 0xF0 && b <= 0xF4) {
            bool second = i + 1 < in.size() && (b == 0xF0   ? in[i + 1] >= 0x90 && in[i + 1] <= 0xBF
                                                : b == 0xF4 ? in[i + 1] >= 0x80 && in[i + 1] <= 0x8F
                                                            : cont(i + 1));
            len = second && cont(i + 2) && cont(i + 3) ? 4 : 0;
        }
        // Only the first byte of a broken sequence is consumed, and the next one is tried afresh.
        // E2 82 41 thus gives two U+FFFD and then "A". A colon is never a continuation byte, so a
        // cut-off character cannot swallow a separator.
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(reinterpret_cast<const char*>(in.data() + i), len);
            i += len;
        }
    }
    return out;
}

// from_chars takes no leading plus, so one is stripped first. The end check makes the whole text
// count: "+3" reads as 3, "3x" is refused, and 70000 overflows the 16 bits and is refused too.
std::optional<std::int16_t> readSlot(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int16_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

std::optional<std::int64_t> readStamp(std::string_view text) {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > kMaxStampMs)
        return std::nullopt;
    return n;
}

}  // namespace

std::optional<float> readNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    // from_chars also takes "inf", "nan" and hexadecimal-free forms only;
    // the game never writes the first two, so a letter other than the
    // exponent's is refused here.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    float v = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The character filter lets signs through anywhere, so "1.5-2" gets this far; from_chars stops
    // after 1.5 and the end check refuses it. A value too large for a float, such as 1e99, comes
    // back as an error code.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Message> parse(std::span<const std::uint8_t> payload) {
    const std::string text = decode(payload);
    std::array<std::string_view, kMaxPieces> piece;
    std::size_t count = 0;
    std::string_view rest(text);
    while (!rest.empty() && count < kMaxPieces) {
        std::size_t colon = rest.find(':');
        std::string_view p = rest.substr(0, colon);
        if (!p.empty()) piece[count++] = p;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (count == 0) return std::nullopt;
    const std::string_view type = piece[0];
    Message m;
    if (type.size() == 7 && type.substr(0, 6) == "player" && type[6] >= '1' && type[6] <= '4') {
        if (count < 3) return std::nullopt;
        auto x = readNumber(piece[1]), y = readNumber(piece[2]);
        if (!x || !y || std::fabs(*x) > kWorldBound || std::fabs(*y) > kWorldBound)
            return std::nullopt;
        m.kind = Message::Kind::kPosition;
        m.slot = type[6] - '0';
        m.x = *x;
        m.y = *y;
        // The rotation is optional: a sender that leaves it out is drawn level.
        if (count >= 4) {
            auto r = readNumber(piece[3]);
            if (r && std::fabs(*r) <= 1) m.rotationZ = *r;
        }
        // So is the stamp: a position without one is timed by its arrival.
        if (count >= 5) m.sentMs = readStamp(piece[4]);
        return m;
    }
    if (type == "finish") {
        if (count < 3) return std::nullopt;
        auto t = readNumber(piece[2]);
        if (!t) return std::nullopt;
        m.kind = Message::Kind::kFinish;
        m.name = std::string(piece[1]);
        m.time = *t;
        return m;
    }
    if (type == "ready") {
        if (count < 2) return std::nullopt;
        auto n = readSlot(piece[1]);
        if (!n || *n < 1 || *n > 4) return std::nullopt;
        m.kind = Message::Kind::kReady;
        m.slot = *n;
        return m;
    }
    return std::nullopt;
}

std::string position(int slot, float x, float y, float rotationZ, std::int64_t sentMs) {
    return "player" + std::to_string(slot) + ":" + numfmt::messageNumber(x) + ":" +
           numfmt::messageNumber(y) + ":" + numfmt::messageNumber(rotationZ) + ":" +
           std::to_string(std::clamp<std::int64_t>(sentMs, 0, kMaxStampMs));
}

std::string ready(int slot) {
    return "ready:" + std::to_string(slot);
}

std::string finish(std::string_view name, float time) {
    return "finish:" + std::string(name) + ":" + numfmt::messageNumber(time);
}

}  // namespace race
