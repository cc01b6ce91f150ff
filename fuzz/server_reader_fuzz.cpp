// libFuzzer entry for the game server's reader of everything a client sends:
// the real server on 127.0.0.1 and a real ENet client in this process, past
// the key exchange and signed in, whose packets the input makes. Whatever it
// sends, the server neither crashes nor stops serving (the sanitizers watch).
//
// The input is a run of packets: a byte whose bit 0 picks the race channel
// and bit 1 the bytes as they stand (else sealed under the connection's keys,
// which only the control channel carries), a length byte, then the bytes.
// A client the server sends away or closes signs in again for the next input.

#include <enet/enet.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "engine/net/protocol.h"
#include "engine/net/secure_channel.h"
#include "server/server.h"

namespace net = engine::net;

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

class Rig {
  public:
    Rig() {
        // OpenSSL sets itself up on the first thread that uses it and keeps that thread's error
        // state where the leak checker cannot see it; done here, on the fuzzer's own thread, so
        // the server's store workers do not do it in the middle of an input.
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
        char dir[] = "/tmp/fuzz-server-XXXXXX";
        if (!mkdtemp(dir)) fail("no temporary folder");
        data_ = dir;
        server::Options o;
        o.address = "127.0.0.1";
        o.port = 0;
        o.data = data_;
        // Nothing the input does is held against it beyond what the reader itself decides.
        o.malformedLimit = 1 << 30;
        o.floodLimit = 1e9;
        o.racePerSecond = o.raceBurst = 1e9;
        o.controlPerSecond = o.controlBurst = 1e9;
        o.storePerSecond = o.storeBurst = 1e9;
        o.accountsPerMinute = o.accountsBurst = 1e9;
        o.perAddress = 4095;
        o.signInMs = 600000;
        o.peerTimeoutMs = 600000;
        server_ = std::make_unique<server::Server>(o, [](const std::string&) {});
        if (!server_->start()) fail("the server does not start");
    }
    ~Rig() {
        drop();
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }

    // Connected, keyed and signed in; false when the server does not let it.
    bool ready() {
        if (signedIn_) return true;
        drop();
        client_ = enet_host_create(nullptr, 1, net::kChannels, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = server_->port();
        peer_ = client_ ? enet_host_connect(client_, &a, net::kChannels, 0) : nullptr;
        if (!peer_) return false;
        if (!pumpUntil([&] { return connected_; })) return false;
        keys_ = net::newKeyPair();
        sendPlain(net::kControlChannel, net::encode(net::KeyOffer{keys_.publicKey}));
        if (!pumpUntil([&] { return channel_.has_value(); })) return false;
        sendPlain(net::kControlChannel, channel_->seal(net::Hello{token_, "Fuzz"}));
        return pumpUntil([&] { return signedIn_; });
    }

    void send(std::span<const std::uint8_t> input) {
        size_t at = 0;
        while (at < input.size() && peer_) {
            std::uint8_t how = input[at];
            size_t n =
                at + 1 < input.size() ? std::min<size_t>(input[at + 1], input.size() - at - 2) : 0;
            std::span<const std::uint8_t> bytes = input.subspan(std::min(at + 2, input.size()), n);
            at += 2 + n;
            std::uint8_t channel = (how & 1) ? net::kRaceChannel : net::kControlChannel;
            if ((how & 2) || channel == net::kRaceChannel)
                sendPlain(channel, {bytes.begin(), bytes.end()});
            else if (auto sealed = channel_->sealBytes(bytes); !sealed.empty())
                sendPlain(channel, sealed);
        }
        // Long enough for the server to read all of it and answer.
        for (int round = 0; round < 4 && peer_; ++round) pump();
    }

  private:
    void sendPlain(std::uint8_t channel, const std::vector<std::uint8_t>& bytes) {
        if (!peer_ || bytes.empty()) return;
        ENetPacket* p =
            enet_packet_create(bytes.data(), bytes.size(),
                               channel == net::kRaceChannel ? ENET_PACKET_FLAG_UNSEQUENCED
                                                            : ENET_PACKET_FLAG_RELIABLE);
        if (p && enet_peer_send(peer_, channel, p) != 0) enet_packet_destroy(p);
        enet_host_flush(client_);
    }
    void pump() {
        server_->serviceOnce(1);
        ENetEvent e;
        while (client_ && enet_host_service(client_, &e, 1) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                drop();
                return;
            }
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            auto d = net::decode({e.packet->data, e.packet->dataLength});
            enet_packet_destroy(e.packet);
            if (!d.message) continue;
            if (auto* reply = std::get_if<net::KeyReply>(&*d.message); reply && !channel_)
                channel_ = net::SecureChannel::forClient(keys_, reply->key, reply->challenge);
            auto* sealed = std::get_if<net::Sealed>(&*d.message);
            auto inner = sealed && channel_ ? channel_->open(sealed->box) : std::nullopt;
            if (auto* w = inner ? std::get_if<net::Welcome>(&*inner) : nullptr) {
                signedIn_ = true;
                if (w->token) token_ = w->token;
            }
        }
        server_->serviceOnce(0);
    }
    template <class F>
    bool pumpUntil(F done) {
        for (int round = 0; round < 200 && client_; ++round) {
            if (done()) return true;
            pump();
        }
        return client_ && done();
    }
    void drop() {
        // Told, so the server frees the connection's place at once.
        if (peer_) enet_peer_disconnect_now(peer_, 0);
        if (client_) enet_host_destroy(client_);
        peer_ = nullptr;
        client_ = nullptr;
        channel_.reset();
        connected_ = signedIn_ = false;
    }

    std::filesystem::path data_;
    std::unique_ptr<server::Server> server_;
    ENetHost* client_ = nullptr;
    ENetPeer* peer_ = nullptr;
    net::KeyPair keys_;
    std::optional<net::SecureChannel> channel_;
    std::optional<net::Token> token_;
    bool connected_ = false, signedIn_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (!rig.ready()) fail("the server no longer signs a client in");
    rig.send({data, size});
    return 0;
}
