// libFuzzer entry for the secure channel's reader: the sealed messages of the
// sign-in and every control message after it. A box nobody sealed with the
// connection's key never opens; a box the game sealed opens at the server
// exactly once and in turn, to what the plain bytes read as, and never to
// another sealed message; an altered or replayed box does not open.
//
// The first byte picks the case: even, the rest is a box given to both ends
// as it stands; odd, the rest is a run of plain messages (a length byte, then
// that many bytes) that the game's end seals and the server's end opens.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/net/protocol.h"
#include "engine/net/secure_channel.h"

namespace net = engine::net;

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

// Fixed keys, so a run replays: the connection's keys of a game and a server.
struct Keys {
    net::KeyPair game, server;
    net::Challenge challenge{};
    Keys() {
        if (!net::secureInit()) fail("no libsodium");
        for (size_t i = 0; i < net::kKeyBytes; ++i) {
            game.secretKey[i] = static_cast<std::uint8_t>(i + 1);
            server.secretKey[i] = static_cast<std::uint8_t>(200 - i);
            challenge[i] = static_cast<std::uint8_t>(7 * i);
        }
        game.publicKey = net::publicKeyOf(game.secretKey);
        server.publicKey = net::publicKeyOf(server.secretKey);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Keys keys;
    if (size == 0) return 0;
    auto game = net::SecureChannel::forClient(keys.game, keys.server.publicKey, keys.challenge);
    auto server = net::SecureChannel::forServer(keys.server, keys.game.publicKey, keys.challenge);
    if (!game || !server) fail("the fixed keys do not exchange");
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        // Forged: the fuzzer cannot know the keys.
        if (server->open(rest) || game->open(rest)) fail("a box nobody sealed opened");
        // The packet around a box reads as ever.
        auto packet = net::decode(rest);
        if (!packet.message && packet.fault == net::Fault::kNone) fail("refused without a reason");
        return 0;
    }
    std::vector<std::vector<std::uint8_t>> sent;
    size_t at = 0;
    while (at < rest.size()) {
        size_t n = std::min<size_t>(rest[at], rest.size() - at - 1);
        std::span<const std::uint8_t> plain = rest.subspan(at + 1, n);
        at += 1 + n;
        auto packet = game->sealBytes(plain);
        if (packet.empty()) {
            if (plain.size() >= 2 && plain.size() <= net::kMaxPlain)
                fail("plain bytes of a fitting size not sealed");
            continue;
        }
        auto outer = net::decode(packet);
        auto* sealed = outer.message ? std::get_if<net::Sealed>(&*outer.message) : nullptr;
        if (!sealed) fail("a sealed packet that does not read as one");
        // A copy with one bit changed is refused, and does not move the counter on.
        auto altered = sealed->box;
        altered[altered.size() / 2] ^= 1;
        if (server->open(altered)) fail("an altered box opened");
        auto opened = server->open(sealed->box);
        auto want = net::decode(plain);
        bool plainOk = want.message && !std::holds_alternative<net::Sealed>(*want.message);
        if (opened.has_value() != plainOk) fail("a sealed message opened to other than its bytes");
        if (opened && !(*opened == *want.message)) fail("a sealed message opened to another one");
        sent.push_back(sealed->box);
    }
    // Replayed, every box sealed so far is refused.
    for (const auto& box : sent)
        if (server->open(box)) fail("a replayed box opened");
    return 0;
}
