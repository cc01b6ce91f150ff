#pragma once
// A game server's address as players write it: "HOST:PORT".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

struct ServerAddress {
    std::string host;  // a host name or an IPv4 address
    std::uint16_t port = 0;
    std::string text() const { return host + ":" + std::to_string(port); }
};

// The address in text, or nullopt when it is not HOST:PORT with a host of
// letters, digits, '.' and '-' (at most 253) and a port from 1 to 65535.
std::optional<ServerAddress> parseServerAddress(std::string_view text);

}  // namespace engine::net
