/*
 * Derives a pair of one-way keys for a connection and uses them to encrypt and authenticate its
 * messages. Both ends run a key exchange, mix the challenge into each resulting key, and get a
 * channel whose sending key equals the peer's receiving key. Sealing encodes a message, encrypts
 * it and wraps the box in a Sealed message; opening takes the bare box and reverses this. Each
 * direction has its own counter starting at zero, so boxes must be opened in the order they were
 * sealed.
 */
#include "engine/net/secure_channel.h"

#include <sodium.h>

namespace engine::net {

namespace {

// libsodium writes through bare pointers using its own sizes, so a mismatch with these arrays
// would overrun them.
static_assert(crypto_kx_PUBLICKEYBYTES == kKeyBytes && crypto_kx_SECRETKEYBYTES == kKeyBytes &&
              crypto_kx_SESSIONKEYBYTES == kKeyBytes && crypto_secretbox_KEYBYTES == kKeyBytes &&
              crypto_secretbox_MACBYTES == kSealTag);

using Key = std::array<std::uint8_t, kKeyBytes>;

// A session key made this connection's own by the server's challenge.
Key bind(const Key& session, const Challenge& challenge) {
    Key out{};
    // The session key is the hash key and the challenge the input, so both ends need identical
    // challenges to reach the same result.
    crypto_generichash(out.data(), out.size(), challenge.data(), challenge.size(), session.data(),
                       session.size());
    return out;
}

std::array<std::uint8_t, crypto_secretbox_NONCEBYTES> nonce(std::uint64_t counter) {
    std::array<std::uint8_t, crypto_secretbox_NONCEBYTES> n{};
    // Low byte first, with the remaining bytes zero: counter 258 gives 2, 1, 0, 0 and so on.
    for (int k = 0; k < 8; ++k)
        n[static_cast<size_t>(k)] = static_cast<std::uint8_t>(counter >> (8 * k));
    return n;
}

}  // namespace

bool secureInit() {
    // sodium_init returns 1 when already initialised, so repeated calls also succeed.
    return sodium_init() >= 0;
}

KeyPair newKeyPair() {
    KeyPair k;
    crypto_kx_keypair(k.publicKey.data(), k.secretKey.data());
    return k;
}

PublicKey publicKeyOf(const std::array<std::uint8_t, kKeyBytes>& secretKey) {
    PublicKey p{};
    crypto_scalarmult_base(p.data(), secretKey.data());
    return p;
}

LevelDigest sha256(std::span<const std::uint8_t> bytes) {
    LevelDigest d{};
    crypto_hash_sha256(d.data(), bytes.data(), bytes.size());
    return d;
}

std::array<std::uint8_t, kKeyBytes> randomBytes32() {
    std::array<std::uint8_t, kKeyBytes> out{};
    randombytes_buf(out.data(), out.size());
    return out;
}

SecureChannel SecureChannel::fromSessionKeys(Key& rx, Key& tx, const Challenge& challenge) {
    SecureChannel c;
    c.send_ = bind(tx, challenge);
    c.receive_ = bind(rx, challenge);
    sodium_memzero(rx.data(), rx.size());
    sodium_memzero(tx.data(), tx.size());
    return c;
}

std::optional<SecureChannel> SecureChannel::forClient(const KeyPair& mine, const PublicKey& server,
                                                      const Challenge& challenge) {
    Key rx{}, tx{};
    // Fails when the peer's public key is unacceptable, and then no channel exists.
    if (crypto_kx_client_session_keys(rx.data(), tx.data(), mine.publicKey.data(),
                                      mine.secretKey.data(), server.data()) != 0)
        return std::nullopt;
    return fromSessionKeys(rx, tx, challenge);
}

std::optional<SecureChannel> SecureChannel::forServer(const KeyPair& server,
                                                      const PublicKey& client,
                                                      const Challenge& challenge) {
    Key rx{}, tx{};
    if (crypto_kx_server_session_keys(rx.data(), tx.data(), server.publicKey.data(),
                                      server.secretKey.data(), client.data()) != 0)
        return std::nullopt;
    return fromSessionKeys(rx, tx, challenge);
}

SecureChannel::~SecureChannel() {
    // Moving a channel copies its arrays, so a moved-from channel still holds keys until this
    // wipe.
    sodium_memzero(send_.data(), send_.size());
    sodium_memzero(receive_.data(), receive_.size());
}

std::vector<std::uint8_t> SecureChannel::seal(const Message& message) {
    if (std::holds_alternative<Sealed>(message)) return {};
    auto plain = encode(message);
    auto out = sealBytes(plain);
    sodium_memzero(plain.data(), plain.size());
    return out;
}

std::vector<std::uint8_t> SecureChannel::sealBytes(std::span<const std::uint8_t> plain) {
    // Refusing before the counter is taken keeps the two ends in step.
    if (plain.size() < 2 || plain.size() > kMaxPlain) return {};
    std::vector<std::uint8_t> box(plain.size() + kSealTag);
    // Each box takes a fresh counter, because a nonce must never repeat under one key.
    auto n = nonce(sent_++);
    crypto_secretbox_easy(box.data(), plain.data(), plain.size(), n.data(), send_.data());
    return encode(Sealed{std::move(box)});
}

std::optional<Message> SecureChannel::open(std::span<const std::uint8_t> box) {
    // The lower bound also keeps the subtraction below from wrapping.
    if (box.size() < kSealTag + 2 || box.size() > kMaxPlain + kSealTag) return std::nullopt;
    std::vector<std::uint8_t> plain(box.size() - kSealTag);
    auto n = nonce(received_);
    if (crypto_secretbox_open_easy(plain.data(), box.data(), box.size(), n.data(),
                                   receive_.data()) != 0)
        return std::nullopt;
    // Advances only after authentication, so a forged box does not use up the genuine one's turn.
    // An authentic box that fails to decode still counts, as the sender counted it too.
    ++received_;
    auto decoded = decode(plain);
    sodium_memzero(plain.data(), plain.size());
    if (!decoded.message || std::holds_alternative<Sealed>(*decoded.message)) return std::nullopt;
    return decoded.message;
}

}  // namespace engine::net
