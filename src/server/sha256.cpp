#include "server/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace server {

Digest sha256(std::span<const std::uint8_t> data) {
    Digest out{};
    unsigned int length = 0;
    // One-shot digest from the system's crypto library; it only fails when
    // the library itself cannot run, which no account may be stored through.
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != out.size())
        throw std::runtime_error("sha256: the crypto library failed");
    return out;
}

}  // namespace server
