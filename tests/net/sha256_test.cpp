// The digest accounts are stored under, against the standard's test vectors.

#include <gtest/gtest.h>

#include <string>

#include "server/sha256.h"

namespace {
std::string hex(const server::Digest& d) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (auto b : d) out += {kHex[b >> 4], kHex[b & 15]};
    return out;
}
server::Digest of(const std::string& s) {
    return server::sha256({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}
}  // namespace

TEST(Sha256, MatchesTheStandardVectors) {
    EXPECT_EQ(hex(of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    EXPECT_EQ(hex(of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(of(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
