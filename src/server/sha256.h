#pragma once
// SHA-256, for storing account tokens as digests only (OpenSSL's libcrypto).

#include <array>
#include <cstdint>
#include <span>

namespace server {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::span<const std::uint8_t> data);

}  // namespace server
