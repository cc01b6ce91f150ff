#pragma once
// The encrypted control channel between a game and its server (libsodium).
//
// The game makes a key pair for each connection and sends its public half
// (KeyOffer); the server answers with its lasting public key, which the game
// pins at first contact, and a random challenge (KeyReply). Each side then
// derives the two keys of the connection (crypto_kx, one per direction) and
// hashes the challenge into them, so the keys are this connection's alone: a
// packet captured on one connection opens on no other, and only the holder
// of the server's secret key can read what the game seals. Every control
// message after that travels sealed (XSalsa20-Poly1305 with a message
// counter as its nonce). The control channel is reliable and in order, so
// the receiver expects each counter exactly once and in turn: a packet
// replayed, dropped in or altered does not open.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/net/protocol.h"

namespace engine::net {

struct KeyPair {
    PublicKey publicKey{};
    std::array<std::uint8_t, kKeyBytes> secretKey{};
};

// False when libsodium cannot start (no random source); call before the rest.
bool secureInit();
KeyPair newKeyPair();
// The public key of a secret key (for a key pair read back from a file).
PublicKey publicKeyOf(const std::array<std::uint8_t, kKeyBytes>& secretKey);
// 32 random bytes (a challenge, an account token).
std::array<std::uint8_t, kKeyBytes> randomBytes32();
// SHA-256 of the bytes: a player's level is known by its file's.
LevelDigest sha256(std::span<const std::uint8_t> bytes);

class SecureChannel {
  public:
    // The game's end: its own key pair for this connection, and what the server sent.
    static std::optional<SecureChannel> forClient(const KeyPair& mine, const PublicKey& server,
                                                  const Challenge& challenge);
    // The server's end: its lasting key pair, the game's key and the challenge it sent.
    static std::optional<SecureChannel> forServer(const KeyPair& server, const PublicKey& client,
                                                  const Challenge& challenge);
    SecureChannel(SecureChannel&&) noexcept = default;
    SecureChannel& operator=(SecureChannel&&) noexcept = default;
    ~SecureChannel();

    // The next outgoing message, sealed; empty when the message cannot be written.
    std::vector<std::uint8_t> seal(const Message& message);
    // The next outgoing packet sealed around these very bytes, whatever they hold (a fuzzer's,
    // a hostile client's); empty when they cannot go: fewer than a message's two head bytes,
    // or more than kMaxPlain.
    std::vector<std::uint8_t> sealBytes(std::span<const std::uint8_t> plain);
    // The next incoming message, when the box opens under the next counter and
    // holds a message of its own (never another sealed one); the counter then
    // moves on.
    std::optional<Message> open(std::span<const std::uint8_t> box);

  private:
    SecureChannel() = default;
    // The channel both sides derive from the key exchange's session keys, which it wipes.
    static SecureChannel fromSessionKeys(std::array<std::uint8_t, kKeyBytes>& rx,
                                         std::array<std::uint8_t, kKeyBytes>& tx,
                                         const Challenge& challenge);
    std::array<std::uint8_t, kKeyBytes> send_{}, receive_{};
    std::uint64_t sent_ = 0, received_ = 0;
};

}  // namespace engine::net
