/*
 * Splits the text at its last colon and yields an address only when both halves pass their checks,
 * without looking the host up.
 */
#include "engine/net/address.h"

#include <charconv>

namespace engine::net {

std::optional<ServerAddress> parseServerAddress(std::string_view text) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 253) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    std::string_view port = text.substr(colon + 1);
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-'))
            return std::nullopt;
    unsigned value = 0;
    // from_chars skips no spaces and stops at the first non-digit, so "80a" leaves end short of
    // the text and "99999999999" sets ec.
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535)
        return std::nullopt;
    return ServerAddress{std::string(host), static_cast<std::uint16_t>(value)};
}

}  // namespace engine::net
