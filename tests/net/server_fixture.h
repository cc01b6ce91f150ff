#pragma once
// The game server run as a real process on 127.0.0.1 (a free port of its
// choosing), and bare ENet clients that speak its protocol, for tests.

#include <enet/enet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../services/temp_dir.h"
#include "engine/net/protocol.h"
#include "engine/net/secure_channel.h"

namespace nettest {

namespace net = engine::net;
using servicestest::TempDir;
using Ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// scooter-server with its standard output read line by line.
class ServerProcess {
  public:
    ServerProcess(const std::filesystem::path& data, std::vector<std::string> extra = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        // Every test game and client comes from 127.0.0.1: the limits per address are raised
        // here unless a test of them sets its own.
        std::vector<std::string> args = {SCOOTER_SERVER_PATH, "--port", "0", "--data",
                                         data.string()};
        for (const char* limit : {"--per-address", "--accounts-per-minute"})
            if (std::find(extra.begin(), extra.end(), limit) == extra.end())
                args.insert(args.end(), {limit, "1000"});
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
        auto line = waitLine("listening on 127.0.0.1:", Ms(5000));
        if (line) port_ = static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1)));
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    std::uint16_t port() const { return port_; }
    // Holds the process still (SIGSTOP) until resumed (SIGCONT), so datagrams pile up for it.
    void pause() const { kill(pid_, SIGSTOP); }
    void resume() const { kill(pid_, SIGCONT); }

    // Every line so far, read without waiting.
    const std::vector<std::string>& lines() {
        pump();
        return lines_;
    }
    // The first line (from the start) holding the text, waiting up to the limit.
    std::optional<std::string> waitLine(const std::string& text, Ms limit) {
        auto end = Clock::now() + limit;
        do {
            pump();
            for (const auto& l : lines_)
                if (l.find(text) != std::string::npos) return l;
            std::this_thread::sleep_for(Ms(5));
        } while (Clock::now() < end);
        return std::nullopt;
    }
    // Sends SIGTERM and waits for the exit; the exit status, or -1 past the limit.
    int stop(Ms limit = Ms(3000)) {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                pump();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(Ms(5));
        }
        return -1;
    }

  private:
    void pump() {
        char buf[4096];
        ssize_t n;
        while (out_ >= 0 && (n = read(out_, buf, sizeof buf)) > 0) {
            partial_.append(buf, static_cast<size_t>(n));
            size_t nl;
            while ((nl = partial_.find('\n')) != std::string::npos) {
                lines_.push_back(partial_.substr(0, nl));
                partial_.erase(0, nl + 1);
            }
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::uint16_t port_ = 0;
    std::string partial_;
    std::vector<std::string> lines_;
};

// One game's connection to the server, without the game: connected and its
// keys exchanged, unless asked to stay silent (from is the local address).
class Client {
  public:
    enum class Start { kKeyed, kConnected, kSilent };
    explicit Client(std::uint16_t port, Start start = Start::kKeyed, const char* from = nullptr) {
        net::secureInit();
        ENetAddress local{};
        if (from) enet_address_set_host_ip(&local, from);
        host_ = enet_host_create(from ? &local : nullptr, 1, net::kChannels, 0, 0);
        if (!host_) return;
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer_ = enet_host_connect(host_, &a, net::kChannels, 0);
        if (start == Start::kSilent) {
            enet_host_flush(host_);
            return;
        }
        auto end = Clock::now() + Ms(3000);
        while (!connected_ && !disconnected_ && Clock::now() < end) pump(10);
        if (connected_ && start == Start::kKeyed) exchangeKeys();
    }
    // Offers a key of this connection and takes the server's answer.
    bool exchangeKeys() {
        auto mine = net::newKeyPair();
        sendRaw(net::kControlChannel, net::encode(net::KeyOffer{mine.publicKey}));
        auto reply = waitFor<net::KeyReply>();
        if (!reply) return false;
        serverKey = reply->key;
        channel_ = net::SecureChannel::forClient(mine, reply->key, reply->challenge);
        return channel_.has_value();
    }
    net::PublicKey serverKey{};
    ~Client() {
        if (host_) enet_host_destroy(host_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    bool disconnected() const { return disconnected_; }

    void sendRaw(std::uint8_t channel, const std::vector<std::uint8_t>& bytes) {
        if (channel == net::kControlChannel) sent.push_back(bytes);
        auto flags =
            channel == net::kRaceChannel ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        // A peer that is not connected (refused, or sent away) refuses the packet and leaves
        // it to the sender.
        if (enet_peer_send(peer_, channel, packet) < 0) enet_packet_destroy(packet);
        enet_host_flush(host_);
    }
    // A race message goes in the clear, any other sealed once the keys are exchanged.
    void send(const net::Message& m) {
        bool race = std::holds_alternative<net::Send>(m);
        sendRaw(race ? net::kRaceChannel : net::kControlChannel,
                race || !channel_ ? net::encode(m) : channel_->seal(m));
    }
    // Bytes sealed as they stand, whatever they hold: a message no honest game could write.
    void sendPlain(const std::vector<std::uint8_t>& plain) {
        sendRaw(net::kControlChannel, channel_->sealBytes(plain));
    }
    // Every sealed packet this client sent, as it went (for replays).
    std::vector<std::vector<std::uint8_t>> sent;
    // Signs in (a new account without a token); the welcome, if one came.
    std::optional<net::Welcome> hello(const std::string& name,
                                      std::optional<net::Token> token = {}) {
        send(net::Hello{token, name});
        return waitFor<net::Welcome>();
    }

    // Services the connection for up to ms milliseconds, keeping what arrives.
    void pump(int ms) {
        ENetEvent e;
        auto end = Clock::now() + Ms(ms);
        do {
            int wait = static_cast<int>(std::chrono::duration_cast<Ms>(end - Clock::now()).count());
            if (enet_host_service(host_, &e, static_cast<enet_uint32>(std::max(wait, 0))) <= 0)
                continue;
            do {
                if (e.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
                if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected_ = true;
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    auto d = net::decode({e.packet->data, e.packet->dataLength});
                    if (d.message) {
                        auto* sealed = std::get_if<net::Sealed>(&*d.message);
                        if (sealed && channel_) {
                            if (auto inner = channel_->open(sealed->box)) inbox_.push_back(*inner);
                        } else {
                            inbox_.push_back(*d.message);
                        }
                    }
                    enet_packet_destroy(e.packet);
                }
            } while (enet_host_check_events(host_, &e) > 0);
        } while (Clock::now() < end);
    }
    // The first message of kind T that arrives (or has arrived) within the limit, taken out.
    template <class T>
    std::optional<T> waitFor(Ms limit = Ms(2000)) {
        auto end = Clock::now() + limit;
        while (true) {
            for (auto it = inbox_.begin(); it != inbox_.end(); ++it)
                if (auto* m = std::get_if<T>(&*it)) {
                    T out = *m;
                    inbox_.erase(it);
                    return out;
                }
            if (Clock::now() >= end) return std::nullopt;
            pump(5);
        }
    }
    template <class T>
    size_t count() {
        size_t n = 0;
        for (const auto& m : inbox_) n += std::holds_alternative<T>(m);
        return n;
    }
    // Drops the socket without a word, as a game that crashed or lost its network.
    void vanish() {
        enet_peer_reset(peer_);
        enet_host_destroy(host_);
        host_ = nullptr;
    }

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    std::optional<net::SecureChannel> channel_;
    bool connected_ = false;
    bool disconnected_ = false;
    std::deque<net::Message> inbox_;
};

}  // namespace nettest
