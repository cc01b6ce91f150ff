#include "server/server.h"

#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>
#include <tuple>

#include "engine/net/peer.h"
#include "levels/level.h"
#include "server/fastest_rides.h"

namespace server {

namespace net = engine::net;

namespace {

constexpr size_t kRoomSize = net::kMaxRoom;
// Longest the loop sleeps, so a stop request is seen within this (milliseconds).
constexpr int kLongestWaitMs = 100;
constexpr const char* kAccountsFile = "accounts.db";
// The server's secret key, 64 hex digits; only the server's user may read it.
constexpr const char* kKeyFile = "server_key";
// Resend waits are held short this often (engine/net/peer.h), and unsigned-in
// connections looked at (milliseconds).
constexpr auto kSweepInterval = std::chrono::milliseconds(20);
// Passes over the host begin at least this far apart. Each pass looks at every peer (a thousand
// and more under load, whether they sent or not), so under load the loop takes what arrived in
// this time in one pass; a datagram that finds the loop idle is handled at once.
constexpr auto kPassSpacing = std::chrono::microseconds(50);
// A leaderboard time beyond an hour is no ride of a level (milliseconds).
constexpr std::int64_t kLongestScoreMs = 3'600'000;
// Bytes of posted replays still arriving that the server holds at once, of every client: a
// flood of posts is refused rather than held (at most net::kMaxRunBytes each).
constexpr std::size_t kUploadBudget = 8u << 20;
// The proof worker's niceness: on a core the loop also wants, the loop gets nearly all of it.
constexpr int kProofNice = 10;
// Rides of the last posts proved that the server remembers (far more than its proof queue holds).
constexpr std::size_t kRecentRides = 1024;
// The gate opens this long after the server sets it, so that its time reaches every game first
// (milliseconds); copies of it go this often on the race channel meanwhile, so a lost one costs
// nothing (milliseconds).
constexpr int kGateLeadMs = 800;
constexpr auto kGateCopyInterval = std::chrono::milliseconds(100);
// A game's race clock starts this long after its gate opens: its countdown from 3.4 shows GO
// and starts the clock at 0.5 (game seconds).
constexpr double kCountdownSeconds = 2.9;
// A finish may reach the server this much sooner than its claimed time allows: the gate's time
// reaches a game a little late or early, and a frame is 1/60 s (seconds).
constexpr double kFinishAllowanceSeconds = 0.25;
// Connections of one address that have said nothing (or are half-way through their handshake)
// at once, while the server is crowded, from which the address counts as crowding it: a game
// speaks as soon as it connects, so a household's players behind one NAT never hold as many.
constexpr size_t kCrowdingSilent = 4;
// With a shared database: the waiting list and the seats for this server's players are looked at
// this often, and the server tells the database it lives (with its load) this often.
constexpr auto kSharedMatchInterval = std::chrono::milliseconds(100);
constexpr auto kReportInterval = std::chrono::seconds(1);
// Keys of the pool's jobs that are the server's own, not a client's: clients' serials count up
// from 1 and never reach these.
constexpr std::uint64_t kMatchKey = ~std::uint64_t{0};
constexpr std::uint64_t kReportKey = kMatchKey - 1;

// Why the socket cannot be bound, from the kernel, for the log.
std::string bindError(const ENetAddress& address) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return std::strerror(errno);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address.host;
    in.sin_port = htons(address.port);
    std::string why = "the system refused";
    if (bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
        why = std::strerror(errno);
        if (errno == EADDRINUSE) why += " (another program, or another server, has this port)";
        if (errno == EADDRNOTAVAIL) why += " (no interface of this machine has that address)";
    }
    ::close(fd);
    return why;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) out += {kHex[b >> 4], kHex[b & 15]};
    return out;
}

std::string seconds(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ms) / 1000);
    return text;
}

// A reason for the player that may quote a replay's own text: printable ASCII, cut to fit.
std::string shown(const std::string& why) {
    std::string out;
    for (char ch : why) {
        if (out.size() >= net::kMaxText) break;
        out += ch >= 0x20 && ch < 0x7F ? ch : '?';
    }
    return out;
}

// Relies on the order of net::Type: kWelcome and all values after it count as server messages. A
// client message numbered above kWelcome would be dropped as malformed.
bool fromServer(const net::Message& m) {
    return static_cast<std::uint8_t>(net::typeOf(m)) >=
           static_cast<std::uint8_t>(net::Type::kWelcome);
}

std::string names(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ", ") + id;
    return out;
}

}  // namespace

// Token bucket: time passed adds tokens up to burst, and a message let through costs one. A bucket
// never used before starts full. At 10 a second, an empty bucket holds 2.5 tokens after 0.25 s,
// lets two messages through and keeps 0.5.
bool Server::Bucket::take(double perSecond, double burst, Clock::time_point now) {
    if (last == Clock::time_point{}) {
        tokens = burst;
    } else {
        double seconds = std::chrono::duration<double>(now - last).count();
        tokens = std::min(burst, tokens + seconds * perSecond);
    }
    // Moves on even when the message is refused, because the refill up to now is already in tokens
    // and would otherwise be counted twice.
    last = now;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

std::unique_ptr<Store> openStore(const std::string& db, const std::filesystem::path& data,
                                 std::string& error) {
    if (isPostgresUri(db)) return openPostgres(db, error);
    if (db.empty()) return openSqlite(data / kAccountsFile, error);
    error =
        "--db takes a postgresql:// connection string (without it the server keeps its SQLite "
        "file in the data folder)";
    return nullptr;
}

// The proof worker's prover, made there at the first post.
struct Server::ProverSlot {
    ProverMaker make;
    ProveFn prove;
    std::string broken;  // why none could be made
    ProofVerdict run(const ProofJob& job) {
        if (!prove && broken.empty()) {
            // The proof worker gives way to the network loop wherever they share a core: a ride
            // of a posted replay never holds up a relayed race message.
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kProofNice);
            try {
                prove = make();
            } catch (const std::exception& e) {
                broken = e.what();
            }
            if (!prove && broken.empty()) broken = "no prover was given";
        }
        ProofVerdict v;
        if (!broken.empty()) {
            v.why = "this server cannot ride replays now (" + broken + ")";
            return v;
        }
        try {
            return prove(job);
        } catch (const std::exception& e) {
            v.why = std::string("the server could not ride the replay: ") + e.what();
            return v;
        }
    }
};

Server::Server(Options options, LogLine log) : options_(std::move(options)), log_(std::move(log)) {}

// The host goes before ENet is shut down. Its peers go with it, so no Client::peer may be used
// from here on.
Server::~Server() {
    if (host_) enet_host_destroy(host_);
    enet_deinitialize();
}

bool Server::start() {
    if (enet_initialize() != 0) {
        log_("cannot start ENet");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(options_.data, ec);
    if (!options_.openStore && !options_.db.empty() && !isPostgresUri(options_.db)) {
        log_(
            "--db takes a postgresql:// connection string (without it the server keeps its "
            "SQLite file in the data folder)");
        return false;
    }
    auto reach = std::make_shared<DatabaseReach>();
    auto open = [&](std::string& error) {
        auto store = options_.openStore ? options_.openStore(error)
                     : isPostgresUri(options_.db)
                         ? openPostgres(options_.db, error, reach)
                         : openSqlite(options_.data / kAccountsFile, error);
        if (options_.storeDelayMs <= 0) return store;
        return delayed(std::move(store), [ms = options_.storeDelayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        });
    };
    std::string error;
    // The first connection makes or brings up to date the schema; the workers' find it current.
    store_ = open(error);
    for (size_t i = 0; store_ && i < std::max<size_t>(options_.workers, 1); ++i) {
        stores_.push_back(open(error));
        if (!stores_.back()) store_.reset();
    }
    if (!store_) {
        log_(error);
        return false;
    }
    pool_ = std::make_unique<WorkerPool>(stores_.size(), options_.storeQueue);
    if (options_.prover) {
        proofs_ = std::make_unique<WorkerPool>(1, options_.proofQueue);
        prover_ = std::make_shared<ProverSlot>();
        prover_->make = options_.prover;
        log_("posted times are proved by riding their replays again (" +
             std::to_string(options_.proofQueue) + " at most waiting)");
    } else {
        log_("posted times are taken as posted, not proved (--trust-times)");
    }
    log_("accounts and leaderboards in the " + store_->describe() + ", " +
         std::to_string(stores_.size()) + " connections for its workers");
    if (!loadKeys()) return false;
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, options_.address.c_str()) != 0) {
        log_("not an IPv4 address: " + options_.address);
        return false;
    }
    address.port = options_.port;
    host_ = enet_host_create(&address, options_.maxClients, net::kChannels, 0, 0);
    if (!host_) {
        log_("cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " +
             bindError(address));
        return false;
    }
    if (store_->shared()) {
        std::string shown =
            options_.publicAddress.empty() ? options_.address : options_.publicAddress;
        if (shown == "0.0.0.0")
            log_(
                "games of other servers are sent to 0.0.0.0, which reaches nothing: give "
                "--public-address");
        advertised_ = shown + ":" + std::to_string(port());
        auto id = store_->enlist(advertised_, keys_.publicKey);
        if (!id) {
            log_(store_->error());
            return false;
        }
        serverId_ = *id;
        log_("server " + std::to_string(serverId_) + " of the shared database; games of other " +
             "servers are sent here as " + advertised_);
    }
    // ENet's 256 KB hold a few hundred datagrams in the kernel: a burst of connection requests
    // (thousands of them, resent together) overflowed it, and the players' datagrams in it were
    // lost. The system may allow less than this (net.core.rmem_max).
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 4 << 20);
    // ENet refuses a connection beyond this many from one address in its handshake, before it
    // holds anything for it: one machine cannot fill the server.
    host_->duplicatePeers = options_.perAddress;
    // ENet refuses longer packets before it gathers their fragments.
    host_->maximumPacketSize = net::kMaxPacket;
    host_->maximumWaitingData = 64 * net::kMaxPacket;
    net::countDatagrams(host_);
    batch_ = std::make_unique<DatagramBatch>(host_->socket);
    return true;
}

bool Server::loadKeys() {
    if (!net::secureInit()) {
        log_("cannot start libsodium (no random source)");
        return false;
    }
    auto file = options_.data / kKeyFile;
    std::ifstream in(file);
    std::string text;
    if (in && std::getline(in, text)) {
        std::array<std::uint8_t, net::kKeyBytes> secret{};
        bool ok = text.size() == 2 * secret.size();
        for (size_t i = 0; ok && i < secret.size(); ++i) {
            unsigned v = 0;
            ok = std::sscanf(text.c_str() + 2 * i, "%2x", &v) == 1;
            secret[i] = static_cast<std::uint8_t>(v);
        }
        if (!ok) {
            log_("the server key in " + file.string() + " does not read; move it aside to make a " +
                 "new one (games that know this server will refuse the new key)");
            return false;
        }
        struct stat st {};
        if (stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            chmod(file.c_str(), 0600);
            log_("the server key was readable by others; its mode is now 0600");
        }
        keys_.secretKey = secret;
        keys_.publicKey = net::publicKeyOf(secret);
        return true;
    }
    keys_ = net::newKeyPair();
    std::string line = hex(keys_.secretKey) + "\n";
    // Created 0600 from the start, never readable by others even for a moment.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
              fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) {
        log_("cannot write the server key " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    log_("made the server key " + file.string() + " (public key " + hex(keys_.publicKey) + ")");
    return true;
}

// Asks the socket, not options_, since the system picks the port when 0 was requested. Returns 0
// while there is no host.
std::uint16_t Server::port() const {
    ENetAddress bound{};
    if (!host_ || enet_socket_get_address(host_->socket, &bound) != 0) return 0;
    return bound.port;
}

void Server::run(const volatile std::sig_atomic_t* stop) {
    while (!*stop) serviceOnce(nextDeadlineMs(Clock::now()));
    // What the store has done is answered (a score taken is told); what it has not begun is
    // dropped unanswered, as the connection closes with it.
    if (proofs_) {
        // A proof that ended still reaches the board (its store call, drained below).
        proofs_->drain();
        proofs_->runCompletions();
    }
    pool_->drain();
    pool_->runCompletions();
    for (auto& [peer, c] : clients_) enet_peer_disconnect(peer, 0);
    enet_host_flush(host_);
    // Its players' requests and the seats kept for them go with it.
    if (serverId_) store_->retire(serverId_);
    const auto& io = batch_->counts();
    log_("stopped: " + std::to_string(counters_.relayed) + " race messages relayed, " +
         std::to_string(counters_.malformed) + " malformed packets dropped, " +
         std::to_string(counters_.rateDropped) + " over the rate, " +
         std::to_string(counters_.expelled) + " clients sent away; datagrams: " +
         std::to_string(io.sent) + " sent in " + std::to_string(io.sendCalls) + " calls (" +
         std::to_string(io.unsent) + " refused by the kernel, at most " +
         std::to_string(io.mostSent) + " a call), " + std::to_string(io.received) + " read in " +
         std::to_string(io.receiveCalls) + " calls (" + std::to_string(io.oversized) +
         " too long for ENet, dropped; at most " + std::to_string(io.mostRead) + " a call)");
}

int Server::nextDeadlineMs(Clock::time_point now) const {
    int wait = kLongestWaitMs;
    // Resend waits, sign-in deadlines and the copies of a gate's time are looked at this often.
    wait = std::min(wait, static_cast<int>(kSweepInterval.count()));
    auto span = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options_.matchWait));
    for (const auto& [variant, queue] : queues_) {
        if (queue.size() < 2) continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(queue.front()->queued +
                                                                          span - now);
        wait = std::clamp(static_cast<int>(left.count()) + 1, 0, wait);
    }
    return wait;
}

void Server::serviceOnce(int waitMs) {
    ENetEvent event;
    if (auto now = Clock::now(); now < nextPass_) std::this_thread::sleep_until(nextPass_);
    nextPass_ = Clock::now() + kPassSpacing;
    DatagramBatch::Scope batched(*batch_);
    // Everything that has arrived is handled before anything is sent, so a
    // burst of packets costs one pass over the peers, not one per packet. The
    // first call sends what the last pass queued; with nothing arrived, the
    // loop sleeps on the socket and on the store's finished calls together.
    int got = enet_host_service(host_, &event, 0);
    if (got == 0 && waitMs > 0 && !batch_->holdsReceived()) {
        batch_->flush();
        pollfd fds[] = {{host_->socket, POLLIN, 0},
                        {pool_->readyFd(), POLLIN, 0},
                        {proofs_ ? proofs_->readyFd() : -1, POLLIN, 0}};
        if (poll(fds, 3, waitMs) > 0 && (fds[0].revents & POLLIN))
            got = enet_host_service(host_, &event, 0);
    }
    while (got > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                onConnect(event.peer);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                onDisconnect(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                auto it = clients_.find(event.peer);
                if (it != clients_.end() && !it->second->expelled)
                    onPacket(*it->second, event.channelID,
                             {event.packet->data, event.packet->dataLength});
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
        got = enet_host_check_events(host_, &event);
    }
    if (proofs_) proofs_->runCompletions();
    pool_->runCompletions();
    auto now = Clock::now();
    if (!serverId_)
        matchmake(now);
    else if (now - matched_ >= kSharedMatchInterval)
        matchShared(now);
    if (now - swept_ >= kSweepInterval) sweep(now);
    if (now - reported_ >= kReportInterval) report(now);
    // No flush here: the next enet_host_service sends what is queued before
    // it waits, and each pass over the peers costs as many peers as the host holds.
}

void Server::sweep(Clock::time_point now) {
    swept_ = now;
    net::shortenResendWaits(host_);
    std::vector<Client*> late;
    auto limit = std::chrono::milliseconds(options_.signInMs);
    auto mute = std::chrono::milliseconds(options_.silentMs);
    auto silence = std::chrono::milliseconds(options_.peerTimeoutMs);
    std::vector<Client*> silent;
    for (auto& [peer, c] : clients_) {
        if (c->account == 0 && !c->signingIn &&
            (now - c->connected > limit || (!c->spoke && now - c->connected > mute)))
            late.push_back(c.get());
        else if (c->live.silent(now, silence))
            silent.push_back(c.get());
    }
    // A flood of silent connections is told in one line, not one a connection.
    bool each = late.size() <= 8;
    for (Client* c : late) close(*c, "not signed in within its time", each);
    if (!each)
        log_(std::to_string(late.size()) + " connections closed: not signed in within their time");
    for (Client* c : silent) close(*c, "nothing heard from it in time");
    runHeld(now);
    makeRoom(now);
    // Rooms whose gate waits for a member that never said it is ready go on without it.
    auto readyWait = std::chrono::milliseconds(options_.readyWaitMs);
    std::vector<std::uint64_t> ids;
    for (auto& [id, room] : rooms_) ids.push_back(id);
    for (std::uint64_t id : ids) {
        auto it = rooms_.find(id);
        if (it == rooms_.end()) continue;
        Room& room = it->second;
        if (room.gated) {
            sendGateCopies(room, now);
            continue;
        }
        if (now - room.connected < readyWait) continue;
        std::vector<Client*> slow;
        for (Client* m : room.members)
            if (!m->ready) slow.push_back(m);
        for (Client* m : slow) {
            refuse(*m, net::Refused::Code::kNotReady,
                   "taken out of the race: the game was not ready in time");
            leave(*m, m->peer ? "not ready in time" : "did not come from its server in time");
            if (!m->peer) std::erase_if(expected_, [m](const auto& e) { return e.get() == m; });
        }
        it = rooms_.find(id);
        if (it != rooms_.end()) openGateIfReady(id, it->second, now);
    }
}

void Server::makeRoom(Clock::time_point now) {
    if (halfOpen_.size() != host_->peerCount) halfOpen_.assign(host_->peerCount, {});
    std::erase_if(crowded_, [now](const auto& a) { return a.second <= now; });
    // A handshake takes a round trip or a few resends of it; one left half done for longer holds
    // its peer for nothing (ENet would wait its own time-out of seconds more).
    constexpr auto kHalfOpenLimit = std::chrono::seconds(3);
    size_t used = 0;
    std::vector<std::pair<Clock::time_point, ENetPeer*>> halfOpen;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        bool handshake = peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
                         peer->state == ENET_PEER_STATE_CONNECTION_PENDING ||
                         peer->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
        if (!handshake) {
            halfOpen_[i] = {};
        } else {
            if (halfOpen_[i] == Clock::time_point{}) halfOpen_[i] = now;
            if (now - halfOpen_[i] > kHalfOpenLimit || crowded_.count(peer->address.host)) {
                enet_peer_reset(peer);
                halfOpen_[i] = {};
                continue;
            }
            halfOpen.push_back({halfOpen_[i], peer});
        }
        if (peer->state != ENET_PEER_STATE_DISCONNECTED) ++used;
    }
    size_t reserve =
        options_.reserve ? options_.reserve : std::max<size_t>(16, host_->peerCount / 20);
    reserve = std::min(reserve, host_->peerCount / 2);
    if (host_->peerCount - used >= reserve) return;
    // Crowded: the connections that have not signed in make room, those that never spoke (and
    // half-done handshakes) first, the oldest first; a player who has spoken is the last to go.
    std::vector<std::tuple<bool, Clock::time_point, Client*, ENetPeer*>> out;
    for (auto& [peer, c] : clients_)
        if (c->account == 0 && !c->signingIn)
            out.push_back({c->spoke, c->connected, c.get(), nullptr});
    for (auto& [since, peer] : halfOpen) out.push_back({false, since, nullptr, peer});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    // Only an address that holds several silent connections at once waits before it may connect
    // again: players behind one NAT, each of whom speaks at once, do not share a flooder's wait.
    std::unordered_map<std::uint32_t, size_t> silent;
    for (auto& [spoke, since, c, peer] : out)
        if (!spoke) ++silent[c ? c->host : peer->address.host];
    size_t freed = 0, need = reserve - (host_->peerCount - used);
    auto until = now + std::chrono::milliseconds(options_.crowdBanMs);
    for (auto& [spoke, since, c, peer] : out) {
        if (freed >= need) break;
        const std::uint32_t host = c ? c->host : peer->address.host;
        if (silent[host] >= kCrowdingSilent) crowded_[host] = until;
        if (c)
            close(*c, "the server is crowded and it had not signed in", false);
        else
            enet_peer_reset(peer);
        ++freed;
    }
    if (freed > 0)
        log_("crowded: " + std::to_string(freed) + " connections that had not signed in closed, " +
             std::to_string(crowded_.size()) + " addresses refused for a while");
}

void Server::sendRace(Client& c, const net::Message& m) {
    auto bytes = net::encode(m);
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet && (!c.peer || enet_peer_send(c.peer, net::kRaceChannel, packet) != 0))
        enet_packet_destroy(packet);
}

void Server::onReady(Client& c) {
    if (c.room == 0) return;
    c.ready = true;
    auto it = rooms_.find(c.room);
    if (it != rooms_.end()) openGateIfReady(it->first, it->second, Clock::now());
}

void Server::openGateIfReady(std::uint64_t id, Room& room, Clock::time_point now) {
    if (room.gated || room.members.empty()) return;
    for (Client* m : room.members)
        if (!m->ready) return;
    room.gated = true;
    room.gate = now + std::chrono::milliseconds(kGateLeadMs);
    room.copied = now;
    for (Client* m : room.members) send(*m, net::Gate{static_cast<std::uint32_t>(kGateLeadMs)});
    sendGateCopies(room, now, true);
    log_("room " + std::to_string(id) + ": gate opens in " + std::to_string(kGateLeadMs) +
         " ms for " + std::to_string(room.members.size()) + " players");
}

void Server::sendGateCopies(Room& room, Clock::time_point now, bool first) {
    if (now >= room.gate || (!first && now - room.copied < kGateCopyInterval)) return;
    room.copied = now;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(room.gate - now).count();
    if (left <= 0) return;
    for (Client* m : room.members) sendRace(*m, net::Gate{static_cast<std::uint32_t>(left)});
}

void Server::onFinish(Client& c, const net::Finish& m, Clock::time_point now) {
    auto it = c.room ? rooms_.find(c.room) : rooms_.end();
    if (it == rooms_.end()) return;  // a late finish after leaving: nobody to tell
    Room& room = it->second;
    std::string why;
    double claimed = static_cast<double>(m.ms) / 1000;
    double since = room.gated ? std::chrono::duration<double>(now - room.gate).count() : 0;
    // The earliest a finish of the claimed time can arrive, on the server's clock.
    double earliest = (kCountdownSeconds + claimed) / options_.racePace - kFinishAllowanceSeconds;
    std::int64_t fastest = fastestRideMs(room.variant);
    if (c.finished)
        why = "the race already has this game's finish";
    else if (!room.gated || now < room.gate)
        why = "a finish before the start";
    else if (m.ms < fastest)
        why = "level " + std::to_string(room.variant) + " cannot be ridden in " + seconds(m.ms) +
              " (the fastest possible is " + seconds(fastest) + ")";
    else if (m.ms > kLongestScoreMs)
        why = "a race time beyond an hour";
    else if (since < earliest)
        why = "a finish in " + seconds(m.ms) + " came " +
              seconds(static_cast<std::int64_t>((earliest - since) * 1000)) +
              " sooner than the race allows";
    if (!why.empty()) {
        log_("room " + std::to_string(it->first) + ": " + c.id + "'s finish refused: " + why);
        refuse(c, net::Refused::Code::kFinish, "finish not taken: " + why);
        // Its race is over without a time: the others place it so at once, rather than showing
        // it riding on until its game leaves.
        if (!c.finished) {
            c.finished = true;
            for (Client* other : room.members)
                if (other != &c) send(*other, net::Finished{c.id, net::Finished::kDidNotFinish});
        }
        return;
    }
    c.finished = true;
    log_("room " + std::to_string(it->first) + ": " + c.id + " finished in " + seconds(m.ms));
    for (Client* other : room.members) send(*other, net::Finished{c.id, m.ms});
}

// Ends a connection at once and forgets it (ENet tells nothing more of it).
void Server::close(Client& c, const char* why, bool logIt) {
    if (logIt) log_("client " + c.id + " closed: " + why);
    ENetPeer* peer = c.peer;
    peer->data = nullptr;
    dropUpload(c);
    leave(c, why);
    if (c.account != 0) {
        auto it = online_.find(c.account);
        if (it != online_.end() && it->second == &c) online_.erase(it);
    }
    enet_peer_disconnect_now(peer, 0);
    bySerial_.erase(c.serial);
    clients_.erase(peer);
}

void Server::onConnect(ENetPeer* peer) {
    // An address that crowded the server waits its turn: its new connections end at once.
    if (auto it = crowded_.find(peer->address.host);
        it != crowded_.end() && Clock::now() < it->second) {
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    auto c = std::make_unique<Client>();
    c->peer = peer;
    c->host = peer->address.host;
    c->connected = Clock::now();
    c->serial = nextClient_++;
    c->id = "p" + std::to_string(c->serial);
    c->live.begin(c->connected);
    bySerial_[c->serial] = c.get();
    peer->data = &c->live.hearing;
    net::keepAlive(peer);
    net::holdThrottleOpen(peer);
    clients_[peer] = std::move(c);
}

void Server::onDisconnect(ENetPeer* peer) {
    auto it = clients_.find(peer);
    peer->data = nullptr;
    if (it == clients_.end()) return;
    Client& c = *it->second;
    dropUpload(c);
    leave(c, "disconnected");
    if (c.upload && !c.upload->dropped) uploading_ -= c.upload->total;
    if (c.account != 0) {
        auto on = online_.find(c.account);
        if (on != online_.end() && on->second == &c) online_.erase(on);
    }
    bySerial_.erase(c.serial);
    clients_.erase(it);
}

Server::Client* Server::clientOf(std::uint64_t serial) const {
    auto it = bySerial_.find(serial);
    return it == bySerial_.end() ? nullptr : it->second;
}

void Server::busy(Client& c, const char* what) {
    ++counters_.storeBusy;
    log_(std::string("client ") + c.id + ": " + what + " refused: the store's queue is full");
    refuse(c, net::Refused::Code::kBusy, "the server is busy; try again in a moment");
}

void Server::send(Client& c, const net::Message& m) {
    // Past the key exchange every control message goes sealed.
    auto bytes = c.channel ? c.channel->seal(m) : net::encode(m);
    if (bytes.empty()) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && (!c.peer || enet_peer_send(c.peer, net::kControlChannel, packet) != 0))
        enet_packet_destroy(packet);
}

void Server::refuse(Client& c, net::Refused::Code code, std::string text) {
    send(c, net::Refused{code, std::move(text)});
}

void Server::malformed(Client& c, const char* what) {
    ++counters_.malformed;
    // The count lasts for the whole connection and never goes down: with a limit of 16, the 17th
    // malformed packet expels.
    if (++c.malformed > options_.malformedLimit) expel(c, what);
}

void Server::expel(Client& c, const char* why) {
    if (c.expelled) return;
    c.expelled = true;
    ++counters_.expelled;
    log_("client " + c.id + " sent away: " + why);
    dropUpload(c);  // nothing more of it is read: its budget is free at once
    refuse(c, net::Refused::Code::kAbuse, "too many bad or too many messages");
    leave(c, "sent away");
    enet_peer_disconnect_later(c.peer, 0);
}

void Server::onPacket(Client& c, std::uint8_t channel, std::span<const std::uint8_t> bytes) {
    auto now = Clock::now();
    c.spoke = true;
    bool race = channel == net::kRaceChannel;
    // Control messages keep their order: one behind held ones waits its turn too.
    bool within = race ? c.race.take(options_.racePerSecond, options_.raceBurst, now)
                       : c.held.empty() &&
                             c.control.take(options_.controlPerSecond, options_.controlBurst, now);
    // Past the key exchange an over-rate control message is held, not dropped: each sealed one
    // moves the channel's counter, so one dropped unread would leave every later one unopenable.
    if (!within && (race || !c.channel)) {
        ++counters_.rateDropped;
        if (!c.flood.take(options_.floodLimit / 10, options_.floodLimit, now)) expel(c, "flooding");
        return;
    }
    auto decoded = net::decode(bytes);
    if (decoded.fault == net::Fault::kVersion) {
        // An older or newer game is no abuse: it is told to update, in the words of this version.
        log_("client " + c.id + " closed: it speaks another protocol version");
        refuse(c, net::Refused::Code::kVersion,
               "this game is of another version than the server: update the game");
        enet_peer_disconnect_later(c.peer, 0);
        c.expelled = true;
        return;
    }
    if (!decoded.message) {
        malformed(c, net::faultName(decoded.fault));
        return;
    }
    if (race) {
        if (!std::holds_alternative<net::Send>(*decoded.message)) {
            malformed(c, "a message out of place");
            return;
        }
        if (c.account == 0) {
            malformed(c, "a request before sign-in");
            return;
        }
        onRelay(c, std::get<net::Send>(*decoded.message));
        return;
    }
    if (!c.channel) {
        auto* offer = std::get_if<net::KeyOffer>(&*decoded.message);
        if (!offer) {
            malformed(c, "a request before the key exchange");
            return;
        }
        net::Challenge challenge = net::randomBytes32();
        auto channel = net::SecureChannel::forServer(keys_, offer->key, challenge);
        if (!channel) {
            malformed(c, "a key that does not exchange");
            return;
        }
        send(c, net::KeyReply{keys_.publicKey, challenge});
        c.channel = std::move(channel);
        return;
    }
    auto* sealed = std::get_if<net::Sealed>(&*decoded.message);
    std::optional<net::Message> inner;
    if (sealed) inner = c.channel->open(sealed->box);
    if (!inner) {
        // Counters cannot be brought back in step: the connection is done.
        ++counters_.malformed;
        expel(c, sealed ? "a sealed message that does not open" : "a message in the clear");
        return;
    }
    if (!within) {
        ++counters_.rateDropped;
        if (c.held.size() >= static_cast<size_t>(options_.controlBurst)) {
            expel(c, "flooding");
            return;
        }
        c.held.push_back(std::move(*inner));
        return;
    }
    onControl(c, *inner, now);
}

void Server::runHeld(Clock::time_point now) {
    std::vector<std::uint64_t> holding;
    for (auto& [peer, c] : clients_)
        if (!c->held.empty()) holding.push_back(c->serial);
    for (std::uint64_t serial : holding) {
        // A message handled may close its client: it is looked up again each time.
        for (Client* c = clientOf(serial);
             c && !c->expelled && !c->held.empty() &&
             c->control.take(options_.controlPerSecond, options_.controlBurst, now);
             c = clientOf(serial)) {
            net::Message m = std::move(c->held.front());
            c->held.pop_front();
            onControl(*c, m, now);
        }
    }
}

void Server::onControl(Client& c, const net::Message& m, Clock::time_point now) {
    if (fromServer(m) || std::holds_alternative<net::Send>(m) ||
        std::holds_alternative<net::KeyOffer>(m)) {
        malformed(c, "a message out of place");
        return;
    }
    if (c.account == 0 && !std::holds_alternative<net::Hello>(m)) {
        malformed(c, "a request before sign-in");
        return;
    }
    // The database is the one thing here that takes time: no client keeps it busy. A replay's
    // later pieces belong to the post its first one started: only that one counts.
    auto* run = std::get_if<net::PostRun>(&m);
    if (run && run->offset > 0)
        c.control.tokens = std::min(options_.controlBurst, c.control.tokens + 1);
    // An upload's chunks belong to the publish or post that announced it, which paid for them.
    if (std::holds_alternative<net::UploadChunk>(m) && c.levelUpload)
        c.control.tokens = std::min(options_.controlBurst, c.control.tokens + 1);
    bool store = std::holds_alternative<net::PostScore>(m) ||
                 std::holds_alternative<net::QueryBoard>(m) ||
                 std::holds_alternative<net::AskRun>(m) || (run && run->offset == 0) ||
                 std::holds_alternative<net::PublishLevel>(m) ||
                 std::holds_alternative<net::PostLevelTime>(m) ||
                 std::holds_alternative<net::BrowseLevels>(m) ||
                 std::holds_alternative<net::DownloadLevel>(m) ||
                 std::holds_alternative<net::QueryLevelBoard>(m);
    if (store && !c.store.take(options_.storePerSecond, options_.storeBurst, now)) {
        ++counters_.rateDropped;
        if (auto* post = std::get_if<net::PostScore>(&m)) {
            send(c, net::ScoreTaken{post->board, false, "too many scores at once; try again soon"});
        } else if (run) {
            // The rest of its replay is let go as it comes.
            if (c.upload && !c.upload->dropped) uploading_ -= c.upload->total;
            c.upload = Upload{run->board, run->score, run->total, {}, true};
            if (run->piece.size() == run->total) c.upload.reset();
            send(c, net::ScoreTaken{run->board, false, "too many scores at once; try again soon"});
        } else if (std::holds_alternative<net::PublishLevel>(m) ||
                   std::holds_alternative<net::PostLevelTime>(m)) {
            bool time = std::holds_alternative<net::PostLevelTime>(m);
            skipUpload(c, time ? std::get<net::PostLevelTime>(m).replayBytes
                               : std::get<net::PublishLevel>(m).levelBytes +
                                     std::get<net::PublishLevel>(m).replayBytes);
            send(c, net::LevelTaken{time ? net::Upload::kTime : net::Upload::kPublish,
                                    time ? std::get<net::PostLevelTime>(m).level : Digest{}, false,
                                    "too many uploads at once; try again in a moment"});
        } else {
            refuse(c, net::Refused::Code::kLimited,
                   "too many leaderboard requests; try again in a moment");
        }
        return;
    }
    std::visit(net::Overload{[&](const net::Hello& h) { onHello(c, h); },
                             [&](const net::QuickGame& q) { onQuickGame(c, q); },
                             [&](const net::Leave&) { leave(c, "left"); },
                             [&](const net::Send& s) { onRelay(c, s); },
                             [&](const net::Ready&) { onReady(c); },
                             [&](const net::Finish& f) { onFinish(c, f, now); },
                             [&](const net::PostScore& p) { onPostScore(c, p); },
                             [&](const net::QueryBoard& q) { onQueryBoard(c, q); },
                             [&](const net::PostRun& p) { onPostRun(c, p); },
                             [&](const net::AskRun& a) { onAskRun(c, a); },

                             [&](const net::Join& j) { onJoin(c, j); },
                             [&](const net::PublishLevel& p) { onPublishLevel(c, p); },
                             [&](const net::PostLevelTime& p) { onPostLevelTime(c, p); },
                             [&](const net::UploadChunk& u) { onUploadChunk(c, u); },
                             [&](const net::BrowseLevels& b) { onBrowseLevels(c, b); },
                             [&](const net::DownloadLevel& d) { onDownloadLevel(c, d); },
                             [&](const net::QueryLevelBoard& q) { onQueryLevelBoard(c, q); },
                             [&](const auto&) {}},
               m);
}

void Server::onHello(Client& c, const net::Hello& m) {
    if (c.account != 0 || c.signingIn) {
        malformed(c, "a second sign-in");
        return;
    }
    if (!m.token && !newAccounts_[c.host].take(options_.accountsPerMinute / 60,
                                               options_.accountsBurst, Clock::now())) {
        log_("client " + c.id + ": no new account, too many from its address");
        refuse(c, net::Refused::Code::kLimited,
               "too many new accounts from this address; try again in a minute");
        return;
    }
    struct SignIn {
        bool answered = false;  // false: the store could not answer (error)
        std::optional<Account> account;
        std::optional<net::Token> issued;
        std::int64_t claim = 0;
        std::string error;
    };
    auto token = m.token;
    std::string name = m.name;
    auto work = [token, name, server = serverId_](Store& store) {
        SignIn r;
        if (token) {
            r.answered = store.find(*token, r.account);
            if (r.account && r.account->name != name && !store.rename(r.account->id, name))
                r.error = store.error();  // the account stands; only its name is old
        } else if ((r.issued = newToken())) {
            r.account = store.create(*r.issued, name);
            r.answered = r.account.has_value();
        }
        if (!r.answered)
            r.error = token || r.issued ? store.error() : "no random source for a new account";
        // The account's game is this one now, on every server of the database. A new account
        // has no other game to end: its token is given even if the mark is not made.
        if (r.account && server) {
            auto claim = store.claim(server, r.account->id);
            if (claim)
                r.claim = *claim;
            else if (token)
                r = {false, {}, {}, 0, store.error()};
        }
        return r;
    };
    auto done = [this, serial = c.serial, known = token.has_value(), name](SignIn r) {
        Client* c = clientOf(serial);
        if (!c) return;
        c->signingIn = false;
        if (!r.error.empty()) log_("client " + c->id + ": sign-in: " + r.error);
        if (!r.answered) {
            // Never "unknown": the game would give its account up for a new one.
            refuse(*c, net::Refused::Code::kBusy,
                   known ? "the server cannot reach its accounts now; try again in a moment"
                         : "the server cannot open an account now; try again in a moment");
            return;
        }
        if (!r.account) {
            refuse(*c, net::Refused::Code::kUnknownAccount,
                   "this server does not know the account");
            return;
        }
        welcome(*c, name, *r.account, r.issued, r.claim);
    };
    c.signingIn = true;
    if (!storeCall<SignIn>(c.serial, work, done)) {
        c.signingIn = false;
        busy(c, "sign-in");
    }
}

void Server::welcome(Client& c, const std::string& name, const Account& account,
                     std::optional<net::Token> issued, std::int64_t claim) {
    // One game per account: the newer sign-in is the player's, the older one is ended. One on
    // another server hears of it from the database within a second.
    if (auto it = online_.find(account.id); it != online_.end() && it->second != &c)
        signedInElsewhere(*it->second);
    c.account = account.id;
    c.claim = claim;
    online_[c.account] = &c;
    c.name = name;
    send(c, net::Welcome{issued, c.name});
}

void Server::signedInElsewhere(Client& old) {
    if (auto it = online_.find(old.account); it != online_.end() && it->second == &old)
        online_.erase(it);
    log_("client " + old.id + " closed: its account signed in from another game");
    refuse(old, net::Refused::Code::kElsewhere, "this account signed in from another game");
    leave(old, "signed in elsewhere");
    old.expelled = true;
    enet_peer_disconnect_later(old.peer, 0);
}

void Server::onQuickGame(Client& c, const net::QuickGame& m) {
    if (c.waiting || c.room != 0 || c.joining) {
        refuse(c, net::Refused::Code::kBusy, "already in a game");
        return;
    }
    if (serverId_) {
        // The request is on this server's list at once; the database's list, which the other
        // servers match from, has it when the call returns.
        auto enqueue = [id = serverId_, account = c.account, variant = m.variant,
                        name = c.name](Store& store) {
            return store.enqueue(id, account, variant, name) ? std::string() : store.error();
        };
        auto done = [this, serial = c.serial, request = c.request + 1](std::string error) {
            Client* c = clientOf(serial);
            if (error.empty() || !c || !c->waiting || c->request != request) return;
            log_("client " + c->id + ": quick game refused: " + error);
            leave(*c, "not on the shared waiting list");
            refuse(*c, net::Refused::Code::kBusy,
                   "the server cannot reach its matchmaking now; try again in a moment");
        };
        if (!storeCall<std::string>(c.serial, enqueue, done)) {
            busy(c, "quick game");
            return;
        }
    }
    ++c.request;
    c.waiting = true;
    c.variant = m.variant;
    c.queued = Clock::now();
    auto& queue = queues_[m.variant];
    queue.push_back(&c);
    log_("variant " + std::to_string(m.variant) + ": " + c.id + " waiting, " +
         std::to_string(queue.size()) + " found");
    progress(m.variant);
    if (!serverId_) matchmake(c.queued);
}

void Server::progress(std::int32_t variant) {
    auto it = queues_.find(variant);
    if (it == queues_.end()) return;
    net::Progress p;
    // With rooms of four, one waiting player gives 25 and three give 75.
    p.percent = static_cast<std::uint8_t>(100 * it->second.size() / kRoomSize);
    for (Client* c : it->second) p.found.push_back(c->name);
    for (Client* c : it->second) send(*c, p);
}

void Server::matchmake(Clock::time_point now) {
    auto span = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options_.matchWait));
    for (auto it = queues_.begin(); it != queues_.end();) {
        auto& queue = it->second;
        while (queue.size() >= options_.roomSize) connectRoom(it->first, options_.roomSize);
        if (queue.size() >= 2 && now - queue.front()->queued >= span)
            connectRoom(it->first, queue.size());
        it = queue.empty() ? queues_.erase(it) : std::next(it);
    }
}

void Server::connectRoom(std::int32_t variant, size_t count) {
    auto& queue = queues_[variant];
    std::uint64_t id = nextRoom_++;
    Room& room = rooms_[id];
    room.variant = variant;
    room.connected = Clock::now();
    net::RoomReady ready;
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; ++i) {
        Client* c = queue.front();
        queue.pop_front();
        c->waiting = false;
        c->room = id;
        c->ready = c->finished = false;
        room.members.push_back(c);
        ready.members.push_back({c->id, c->name});
        ids.push_back(c->id);
    }
    for (Client* c : room.members) {
        ready.self = c->id;
        send(*c, ready);
    }
    log_("room " + std::to_string(id) + " variant " + std::to_string(variant) + ": connected, " +
         std::to_string(count) + " players (" + names(ids) + ")");
    progress(variant);
}

void Server::leave(Client& c, const char* why) {
    if (c.waiting) {
        c.waiting = false;
        auto& queue = queues_[c.variant];
        queue.erase(std::remove(queue.begin(), queue.end(), &c), queue.end());
        log_("variant " + std::to_string(c.variant) + ": " + c.id + " stopped waiting (" + why +
             ")");
        // Ordered after its enqueue: both go by the client's serial.
        auto dequeue = [id = serverId_, account = c.account](Store& store) {
            return store.dequeue(id, account) ? std::string() : store.error();
        };
        auto done = [this](std::string error) {
            if (!error.empty()) log_(error);
        };
        if (serverId_ && !storeCall<std::string>(c.serial, dequeue, done))
            log_("client " + c.id +
                 ": its request stays on the shared waiting list (the store's queue is full)");
        progress(c.variant);
        if (queue.empty()) queues_.erase(c.variant);
    }
    if (c.room == 0) return;
    auto it = rooms_.find(c.room);
    c.room = 0;
    if (it == rooms_.end()) return;
    Room& room = it->second;
    room.members.erase(std::remove(room.members.begin(), room.members.end(), &c),
                       room.members.end());
    log_("room " + std::to_string(it->first) + ": " + c.id + " " + why + ", " +
         std::to_string(room.members.size()) + " left in it");
    for (Client* other : room.members) send(*other, net::MemberLeft{{c.id, c.name}});
    if (room.members.empty()) {
        log_("room " + std::to_string(it->first) + ": closed");
        rooms_.erase(it);
        return;
    }
    // The one member the gate waited for may be the one that left.
    openGateIfReady(it->first, room, Clock::now());
}

void Server::onRelay(Client& c, const net::Send& m) {
    // Late messages after leaving are normal on an unreliable channel.
    if (c.room == 0) return;
    auto it = rooms_.find(c.room);
    if (it == rooms_.end() || it->second.members.size() < 2) return;
    auto bytes = net::encode(net::Relayed{c.id, m.payload});
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet) return;
    bool sent = false;
    for (Client* other : it->second.members) {
        if (other == &c || !other->peer) continue;
        if (enet_peer_send(other->peer, net::kRaceChannel, packet) == 0) {
            sent = true;
            ++counters_.relayed;
        }
    }
    if (!sent) enet_packet_destroy(packet);
}

std::string Server::implausible(int board, std::int64_t score) const {
    std::int64_t fastest = fastestRideMs(board);
    if (score > kLongestScoreMs) return "a time beyond an hour is no ride of a level";
    if (score < fastest)
        return "level " + std::to_string(board) + " cannot be ridden in " + seconds(score) +
               " (the fastest possible is " + seconds(fastest) + ")";
    return "";
}

void Server::onPostScore(Client& c, const net::PostScore& m) {
    std::string why = implausible(m.board, m.score);
    if (why.empty() && proofs_)
        why =
            "the server takes a time only with the replay that rode it, and none came with "
            "this one";
    if (!why.empty()) {
        log_("client " + c.id + ": score " + std::to_string(m.score) + " ms on board " +
             std::to_string(m.board) + " refused");
        send(c, net::ScoreTaken{m.board, false, why});
        return;
    }
    auto post = [account = c.account, board = m.board, score = m.score](Store& store) {
        return store.post(account, board, score) ? std::string() : store.error();
    };
    // The game hears "taken" only once the store holds the time.
    auto done = [this, serial = c.serial, board = m.board](std::string error) {
        if (!error.empty()) log_(error);
        if (Client* c = clientOf(serial))
            send(*c, net::ScoreTaken{board, error.empty(),
                                     error.empty() ? "" : "the leaderboard cannot be written now"});
    };
    if (!storeCall<std::string>(c.serial, post, done)) {
        ++counters_.storeBusy;
        send(c, net::ScoreTaken{m.board, false, "the server is busy; try again in a moment"});
        return;
    }
    ++counters_.posts;
}

void Server::onPostRun(Client& c, const net::PostRun& m) {
    if (m.offset == 0) {
        // A new post; one still arriving before it is given up.
        if (c.upload && !c.upload->dropped) uploading_ -= c.upload->total;
        c.upload = Upload{m.board, m.score, m.total, {}, false};
        std::string why = implausible(m.board, m.score);
        if (why.empty() && proving_.count(c.account))
            why = "the last time posted is still being proved; post again once it is answered";
        if (why.empty() && uploading_ + m.total > kUploadBudget)
            why = "the server is taking many times at once; post again in a minute";
        if (!why.empty()) {
            log_("client " + c.id + ": time " + std::to_string(m.score) + " ms on board " +
                 std::to_string(m.board) + " refused: " + why);
            ++counters_.disproved;
            c.upload->dropped = true;
            send(c, net::ScoreTaken{m.board, false, why});
        } else {
            uploading_ += m.total;
            c.upload->bytes.reserve(m.total);
        }
    }
    Upload* u = c.upload ? &*c.upload : nullptr;
    const size_t at = u ? (u->dropped ? m.offset : u->bytes.size()) : 0;
    if (!u || u->board != m.board || u->score != m.score || u->total != m.total || m.offset != at) {
        // Pieces of another post, or out of order on a channel that keeps order: the post is off.
        if (u && !u->dropped) uploading_ -= u->total;
        c.upload.reset();
        malformed(c, "a replay piece out of place");
        return;
    }
    if (u->dropped) {
        if (m.offset + m.piece.size() == m.total) c.upload.reset();
        return;
    }
    u->bytes.insert(u->bytes.end(), m.piece.begin(), m.piece.end());
    if (u->bytes.size() < u->total) return;
    Upload whole = std::move(*u);
    c.upload.reset();
    uploading_ -= whole.total;
    postRun(c, std::move(whole));
}

void Server::postRun(Client& c, Upload upload) {
    auto job = std::make_shared<ProofJob>();
    job->account = c.account;
    job->board = upload.board;
    job->score = upload.score;
    job->replay = std::move(upload.bytes);
    ++counters_.posts;
    if (!proofs_) {
        proving_.insert(c.account);
        keep(job);
        return;
    }
    // One post of an account on its way at a time: the next is refused until this one is answered.
    proving_.insert(c.account);
    struct Others {
        std::optional<std::vector<KeptRun>> runs;
        std::string error;
    };
    auto read = [job](Store& store) {
        Others o{store.runsAt(job->board, job->score, job->account), {}};
        if (!o.runs) o.error = store.error();
        return o;
    };
    auto done = [this, job](Others o) {
        if (!o.runs) {
            log_(o.error);
            answer(job->account, job->board, false, "the leaderboard cannot be read now");
            return;
        }
        for (auto& run : *o.runs) job->others.push_back(std::move(run.replay));
        prove(job);
    };
    if (!storeCall<Others>(c.serial, read, done)) {
        ++counters_.storeBusy;
        answer(c.account, upload.board, false, "the server is busy; try again in a moment");
    }
}

void Server::prove(std::shared_ptr<ProofJob> job) {
    auto work = [slot = prover_, job](size_t) { return slot->run(*job); };
    auto done = [this, job](ProofVerdict v) { proved(job, std::move(v)); };
    if (!proofs_->run<ProofVerdict>(static_cast<std::uint64_t>(job->account), work, done)) {
        ++counters_.proofsBusy;
        log_("account " + std::to_string(job->account) + ": time on board " +
             std::to_string(job->board) + " refused: the proof queue is full");
        answer(job->account, job->board, false,
               "the server is proving many times at once; post again in a minute");
    }
}

void Server::proved(std::shared_ptr<ProofJob> job, ProofVerdict verdict) {
    bool ok = verdict.proved;
    std::string why = verdict.why;
    const std::string ride = std::to_string(job->board) + ":" + verdict.ride;
    auto seen = std::find_if(recentRides_.begin(), recentRides_.end(),
                             [&](const auto& r) { return r.first == ride; });
    if (ok && !verdict.ride.empty() && seen != recentRides_.end() && seen->second != job->account) {
        ok = false;
        why = "this replay is another player's run, on the board already";
    }
    if (!ok) {
        ++counters_.disproved;
        log_("account " + std::to_string(job->account) + ": time " + std::to_string(job->score) +
             " ms on board " + std::to_string(job->board) + " not proved: " + why);
        answer(job->account, job->board, false, why);
        return;
    }
    ++counters_.proved;
    if (seen == recentRides_.end() && !verdict.ride.empty()) {
        recentRides_.emplace_back(ride, job->account);
        if (recentRides_.size() > kRecentRides) recentRides_.pop_front();
    }
    keep(job);
}

void Server::keep(std::shared_ptr<ProofJob> job) {
    auto write = [job](Store& store) {
        bool ok = store.post(job->account, job->board, job->score) &&
                  (job->replay.empty() ||
                   store.keepRun(job->account, job->board, job->score, job->replay));
        return ok ? std::string() : store.error();
    };
    // The game hears "taken" only once the store holds the time and its replay.
    auto done = [this, job](std::string error) {
        if (!error.empty()) log_(error);
        answer(job->account, job->board, error.empty(),
               error.empty() ? "" : "the leaderboard cannot be written now");
    };
    if (!storeCall<std::string>(WorkerPool::kNoKey, write, done)) {
        ++counters_.storeBusy;
        answer(job->account, job->board, false, "the server is busy; try again in a moment");
    }
}

void Server::answer(std::int64_t account, int board, bool ok, const std::string& why) {
    proving_.erase(account);
    // A proved time stands whether or not anyone hears of it; the answer goes to the game the
    // account plays on now.
    if (auto it = online_.find(account); it != online_.end())
        send(*it->second,
             net::ScoreTaken{static_cast<std::uint8_t>(board), ok, ok ? "" : shown(why)});
}

void Server::onAskRun(Client& c, const net::AskRun& m) {
    struct Read {
        std::optional<std::vector<KeptRun>> runs;
        std::string error;
    };
    auto read = [board = m.board](Store& store) {
        Read r{store.runs(board, net::kMaxPageEntries), {}};
        if (!r.runs) r.error = store.error();
        return r;
    };
    auto done = [this, serial = c.serial, board = m.board, place = m.place](Read r) {
        if (!r.runs) log_(r.error);
        Client* c = clientOf(serial);
        if (!c) return;
        auto none = [&](std::string name, std::int64_t score, const char* why) {
            send(*c, net::RunPiece{board, place, std::move(name), score, 0, 0, {}, why});
        };
        if (!r.runs) return none("", 0, "the leaderboard cannot be read now");
        if (place >= r.runs->size()) return none("", 0, "the board has no time there");
        const KeptRun& run = (*r.runs)[place];
        if (run.replay.empty() || run.replay.size() > net::kMaxRunBytes)
            return none(run.name, run.score, "the server keeps no replay of that time");
        const auto total = static_cast<std::uint32_t>(run.replay.size());
        for (std::uint32_t at = 0; at < total; at += net::kMaxRunPiece) {
            const auto n = std::min<std::uint32_t>(net::kMaxRunPiece, total - at);
            send(*c, net::RunPiece{board,
                                   place,
                                   run.name,
                                   run.score,
                                   total,
                                   at,
                                   {run.replay.begin() + at, run.replay.begin() + at + n},
                                   ""});
        }
    };
    if (!storeCall<Read>(c.serial, read, done)) busy(c, "leaderboard");
}

void Server::onQueryBoard(Client& c, const net::QueryBoard& m) {
    struct Read {
        std::optional<net::BoardPage> page;
        std::string error;
    };
    auto read = [account = c.account, board = m.board](Store& store) {
        Read r{store.page(account, board, net::kMaxPageEntries), {}};
        if (!r.page) r.error = store.error();
        return r;
    };
    auto done = [this, serial = c.serial](Read r) {
        if (!r.page) log_(r.error);
        Client* c = clientOf(serial);
        if (!c) return;
        if (r.page)
            send(*c, *r.page);
        else
            refuse(*c, net::Refused::Code::kBusy, "the leaderboard cannot be read now");
    };
    if (!storeCall<Read>(c.serial, read, done)) busy(c, "leaderboard");
}

void Server::dropUpload(Client& c) {
    if (!c.levelUpload) return;
    if (!c.levelUpload->skipped)
        levelUploading_ -= c.levelUpload->fileBytes + c.levelUpload->replayBytes;
    c.levelUpload.reset();
}

void Server::skipUpload(Client& c, std::uint32_t bytes) {
    dropUpload(c);
    LevelUpload u;
    u.skipped = true;
    u.fileBytes = bytes;
    c.levelUpload = std::move(u);
}

bool Server::beginUpload(Client& c, LevelUpload upload) {
    // One upload at a time: a new one replaces what was still arriving.
    dropUpload(c);
    const size_t size = upload.fileBytes + upload.replayBytes;
    if (levelUploading_ + size > options_.uploadBudget) {
        log_("client " + c.id + ": upload of " + std::to_string(size) +
             " bytes refused: the upload budget is spent");
        refuseUpload(c, upload, upload.level, "the server is busy; try again in a moment");
        skipUpload(c, upload.fileBytes + upload.replayBytes);
        return false;
    }
    levelUploading_ += size;
    upload.bytes.reserve(size);
    c.levelUpload = std::move(upload);
    return true;
}

void Server::refuseUpload(Client& c, const LevelUpload& upload, const Digest& level,
                          std::string why) {
    ++counters_.levelsRefused;
    send(c, net::LevelTaken{upload.what, level, false, std::move(why)});
}

void Server::onPublishLevel(Client& c, const net::PublishLevel& m) {
    LevelUpload u;
    u.what = net::Upload::kPublish;
    u.name = m.name;
    u.ms = m.ms;
    u.fileBytes = m.levelBytes;
    u.replayBytes = m.replayBytes;
    beginUpload(c, std::move(u));
}

void Server::onPostLevelTime(Client& c, const net::PostLevelTime& m) {
    LevelUpload u;
    u.what = net::Upload::kTime;
    u.level = m.level;
    u.ms = m.ms;
    u.replayBytes = m.replayBytes;
    beginUpload(c, std::move(u));
}

void Server::onUploadChunk(Client& c, const net::UploadChunk& m) {
    // Chunks with no upload announced are let go, and so are those of an upload refused at its
    // start: a game sends them before it hears of the refusal, which is no abuse. Sending past
    // an upload's announced size is.
    if (!c.levelUpload) return;
    LevelUpload& u = *c.levelUpload;
    if (u.skipped) {
        u.seen += static_cast<std::uint32_t>(m.bytes.size());
        if (u.seen > u.fileBytes) malformed(c, "an upload past its announced size");
        if (u.seen >= u.fileBytes) c.levelUpload.reset();
        return;
    }
    const size_t size = u.fileBytes + u.replayBytes;
    if (u.bytes.size() + m.bytes.size() > size) {
        dropUpload(c);
        malformed(c, "an upload past its announced size");
        return;
    }
    u.bytes.insert(u.bytes.end(), m.bytes.begin(), m.bytes.end());
    if (u.bytes.size() < size) return;
    LevelUpload whole = std::move(u);
    dropUpload(c);
    uploaded(c, std::move(whole));
}

void Server::uploaded(Client& c, LevelUpload upload) {
    if (levelProving_.count(c.account)) {
        refuseUpload(c, upload, upload.level,
                     "the last level sent is still being proved; send it again once it is "
                     "answered");
        return;
    }
    // Whether the level may be published (or timed) at all, off the loop: the file read as the
    // game reads it, the account's count of levels, the level already there or not.
    struct Check {
        Digest level{};
        std::vector<std::uint8_t> file;  // the level's: the one published, or the one kept
        std::vector<std::vector<std::uint8_t>> others;  // replays of others at this very time
        std::string refusal;  // for the player; empty when the replay may be ridden
        std::string error;    // the store's, for the log
    };
    auto file = std::make_shared<std::vector<std::uint8_t>>(
        upload.bytes.begin(), upload.bytes.begin() + upload.fileBytes);
    auto replay = std::make_shared<std::vector<std::uint8_t>>(
        upload.bytes.begin() + upload.fileBytes, upload.bytes.end());
    auto check = [file, what = upload.what, level = upload.level, account = c.account,
                  ms = upload.ms, most = options_.levelsPerAccount](Store& store) {
        Check out;
        out.level = what == net::Upload::kPublish ? sha256(*file) : level;
        std::optional<std::vector<std::uint8_t>> kept;
        net::LevelInfo info;
        if (!store.levelFile(out.level, false, kept, info)) {
            out.error = store.error();
            out.refusal = "the server cannot keep levels now; try again in a moment";
            return out;
        }
        if (what == net::Upload::kTime) {
            if (!kept || kept->empty()) {
                out.refusal = "the server has no such level";
                return out;
            }
            out.file = std::move(*kept);
            auto others = store.levelRunsAt(out.level, ms, account);
            if (!others) {
                out.error = store.error();
                out.refusal = "the level's board cannot be read now";
                return out;
            }
            for (auto& run : *others) out.others.push_back(std::move(run.replay));
            return out;
        }
        if (kept) {
            out.refusal =
                "this level is published already, as \"" + info.name + "\" by " + info.author;
            return out;
        }
        auto count = store.levelCount(account);
        if (!count) {
            out.error = store.error();
            out.refusal = "the server cannot keep levels now; try again in a moment";
            return out;
        }
        if (static_cast<size_t>(*count) >= most) {
            out.refusal = "this account has published " + std::to_string(*count) +
                          " levels, as many as the server takes from one player";
            return out;
        }
        // A file the game could not build is refused before anything rides it.
        try {
            levels::parse(
                std::string_view(reinterpret_cast<const char*>(file->data()), file->size()),
                "the level");
        } catch (const levels::LevelError& e) {
            out.refusal = e.what();
        }
        out.file = *file;
        return out;
    };
    LevelProof proof;
    proof.job = std::make_shared<ProofJob>();
    proof.job->account = c.account;
    proof.job->score = upload.ms;
    proof.what = upload.what;
    proof.name = upload.name;
    auto done = [this, proof, replay](Check r) mutable {
        if (!r.error.empty()) log_(r.error);
        proof.level = r.level;
        if (!r.refusal.empty()) {
            answerLevel(proof, false, r.refusal);
            return;
        }
        // Nothing is taken on the word of a game: the replay must ride the level's own file to
        // its finish in the time claimed.
        proof.job->replay = std::move(*replay);
        proof.job->level = std::move(r.file);
        proof.job->others = std::move(r.others);
        proveLevel(std::move(proof));
    };
    levelProving_.insert(c.account);
    if (!storeCall<Check>(c.serial, check, done)) {
        ++counters_.storeBusy;
        log_("client " + c.id + ": level upload refused: the store's queue is full");
        answerLevel(proof, false, "the server is busy; try again in a moment");
    }
}

void Server::proveLevel(LevelProof proof) {
    ++counters_.posts;
    if (!proofs_) {
        keepLevel(std::move(proof));  // --trust-times: taken as sent
        return;
    }
    auto job = proof.job;
    auto work = [slot = prover_, job](size_t) { return slot->run(*job); };
    auto done = [this, proof](ProofVerdict v) { levelProved(proof, std::move(v)); };
    if (!proofs_->run<ProofVerdict>(static_cast<std::uint64_t>(job->account), work, done)) {
        ++counters_.proofsBusy;
        log_("account " + std::to_string(job->account) +
             ": level upload refused: the proof queue is full");
        answerLevel(proof, false,
                    "the server is proving many times at once; send it again in a "
                    "minute");
    }
}

void Server::levelProved(LevelProof proof, ProofVerdict verdict) {
    const ProofJob& job = *proof.job;
    bool ok = verdict.proved;
    std::string why = verdict.why;
    // Boards of players' levels are known apart from the game's by their level's digest.
    const std::string ride =
        "level " + std::string(proof.level.begin(), proof.level.end()) + ":" + verdict.ride;
    auto seen = std::find_if(recentRides_.begin(), recentRides_.end(),
                             [&](const auto& r) { return r.first == ride; });
    if (ok && !verdict.ride.empty() && seen != recentRides_.end() && seen->second != job.account) {
        ok = false;
        why = "this replay is another player's run, on the board already";
    }
    if (!ok) {
        log_("account " + std::to_string(job.account) + ": " +
             (proof.what == net::Upload::kPublish ? "level" : "level time") +
             " not proved: " + why);
        answerLevel(proof, false, why);
        return;
    }
    ++counters_.proved;
    if (seen == recentRides_.end() && !verdict.ride.empty()) {
        recentRides_.emplace_back(ride, job.account);
        if (recentRides_.size() > kRecentRides) recentRides_.pop_front();
    }
    keepLevel(std::move(proof));
}

void Server::keepLevel(LevelProof proof) {
    struct Kept {
        std::string refusal, error;
    };
    auto write = [proof](Store& store) {
        Kept k;
        const ProofJob& job = *proof.job;
        bool fresh = true;
        const bool ok = proof.what == net::Upload::kPublish
                            ? store.publish(job.account, proof.level, proof.name, job.score,
                                            job.level, job.replay, fresh)
                            : store.postLevel(job.account, proof.level, job.score, job.replay);
        if (!ok) {
            k.error = store.error();
            k.refusal = proof.what == net::Upload::kPublish
                            ? "the server cannot keep levels now; try again in a moment"
                            : "the level's board cannot be written now";
        } else if (!fresh) {
            k.refusal = "this level was published by another player a moment ago";
        }
        return k;
    };
    // The game hears "taken" only once the store holds the level (or the time) and its replay.
    auto done = [this, proof](Kept k) {
        if (!k.error.empty()) log_(k.error);
        if (k.refusal.empty() && proof.what == net::Upload::kPublish) ++counters_.levelsPublished;
        answerLevel(proof, k.refusal.empty(), k.refusal);
    };
    if (!storeCall<Kept>(WorkerPool::kNoKey, write, done)) {
        ++counters_.storeBusy;
        answerLevel(proof, false, "the server is busy; try again in a moment");
    }
}

void Server::answerLevel(const LevelProof& proof, bool ok, const std::string& why) {
    levelProving_.erase(proof.job->account);
    if (!ok) ++counters_.levelsRefused;
    if (auto it = online_.find(proof.job->account); it != online_.end())
        send(*it->second, net::LevelTaken{proof.what, proof.level, ok, ok ? "" : shown(why)});
}

void Server::onBrowseLevels(Client& c, const net::BrowseLevels& m) {
    // A page past every level there could be is no request of a real game.
    if (m.page > (1u << 24)) {
        malformed(c, "a page of levels out of range");
        return;
    }
    struct Read {
        std::optional<LevelPage> page;
        std::string error;
    };
    auto read = [order = m.order, page = m.page](Store& store) {
        const size_t rows = net::kMaxListEntries;
        Read r{store.browse(order, size_t{page} * rows, rows), {}};
        if (!r.page) r.error = store.error();
        return r;
    };
    auto done = [this, serial = c.serial, order = m.order, page = m.page](Read r) {
        if (!r.page) log_(r.error);
        Client* c = clientOf(serial);
        if (!c) return;
        if (!r.page) {
            refuse(*c, net::Refused::Code::kBusy, "the levels cannot be listed now");
            return;
        }
        send(*c, net::LevelList{order, page, r.page->more, std::move(r.page->levels)});
    };
    if (!storeCall<Read>(c.serial, read, done)) busy(c, "level list");
}

void Server::onDownloadLevel(Client& c, const net::DownloadLevel& m) {
    struct Read {
        bool ok = false;
        std::optional<std::vector<std::uint8_t>> file;
        std::string error;
    };
    auto read = [level = m.level](Store& store) {
        Read r;
        net::LevelInfo info;
        r.ok = store.levelFile(level, true, r.file, info);
        if (!r.ok) r.error = store.error();
        return r;
    };
    auto done = [this, serial = c.serial, level = m.level](Read r) {
        if (!r.ok) log_(r.error);
        Client* c = clientOf(serial);
        if (!c) return;
        if (!r.ok) {
            refuse(*c, net::Refused::Code::kBusy, "the level cannot be read now");
            return;
        }
        if (!r.file || r.file->empty()) {
            send(*c, net::LevelChunk{level, 0, 0, {}});
            return;
        }
        const auto total = static_cast<std::uint32_t>(r.file->size());
        for (std::uint32_t at = 0; at < total; at += net::kMaxChunk) {
            const auto n = std::min<std::uint32_t>(net::kMaxChunk, total - at);
            send(*c, net::LevelChunk{level, total, at,
                                     std::vector<std::uint8_t>(r.file->begin() + at,
                                                               r.file->begin() + at + n)});
        }
    };
    if (!storeCall<Read>(c.serial, read, done)) busy(c, "level download");
}

void Server::onQueryLevelBoard(Client& c, const net::QueryLevelBoard& m) {
    struct Read {
        std::optional<net::LevelBoard> board;
        std::string error;
    };
    auto read = [account = c.account, level = m.level](Store& store) {
        Read r{store.levelPage(account, level, net::kMaxPageEntries), {}};
        if (!r.board) r.error = store.error();
        return r;
    };
    auto done = [this, serial = c.serial](Read r) {
        if (!r.board) log_(r.error);
        Client* c = clientOf(serial);
        if (!c) return;
        if (r.board)
            send(*c, *r.board);
        else
            refuse(*c, net::Refused::Code::kBusy, "the level's board cannot be read now");
    };
    if (!storeCall<Read>(c.serial, read, done)) busy(c, "level board");
}

void Server::matchShared(Clock::time_point now) {
    matched_ = now;
    if (queues_.empty() || matching_) return;
    struct Round {
        struct Variant {
            std::int32_t variant = 0;
            std::uint64_t room = 0;  // the id a room formed here takes
            std::optional<Match> match;
        };
        std::vector<Variant> variants;
        std::vector<std::pair<Seat, net::Token>> seats;  // seats elsewhere, their tickets issued
        std::string error;
    };
    Round round;
    for (const auto& [variant, queue] : queues_)
        round.variants.push_back({variant, nextRoom_++, std::nullopt});
    auto work = [round, id = serverId_, size = options_.roomSize,
                 wait = options_.matchWait](Store& store) mutable {
        for (auto& v : round.variants)
            if (!(v.match = store.match(id, v.variant, size, wait, v.room))) {
                round.error = store.error();  // the database is away: the players keep waiting
                return round;
            }
        auto seats = store.seats(id);
        if (!seats) {
            round.error = store.error();
            return round;
        }
        for (const auto& seat : *seats) {
            auto ticket = newToken();
            // The ticket itself goes only to the player, through its sealed channel; the
            // database keeps its digest, which the host checks once.
            if (ticket && store.issue(seat.account, sha256(*ticket)))
                round.seats.emplace_back(seat, *ticket);
        }
        return round;
    };
    auto done = [this](Round r) {
        matching_ = false;
        if (!r.error.empty()) log_(r.error);
        for (const auto& v : r.variants) {
            if (!v.match) break;
            if (v.match->formed) {
                openSharedRoom(v.variant, *v.match, v.room);
                continue;
            }
            // The players waiting on every server, self included.
            std::vector<std::string> found;
            for (const auto& w : v.match->members) found.push_back(w.name);
            auto q = queues_.find(v.variant);
            if (q == queues_.end() || found.empty() || shownFound_[v.variant] == found) continue;
            shownFound_[v.variant] = found;
            net::Progress p;
            p.percent = static_cast<std::uint8_t>(100 * found.size() / kRoomSize);
            p.found = found;
            for (Client* c : q->second) send(*c, p);
        }
        for (const auto& [seat, ticket] : r.seats) handOutSeat(seat, ticket);
    };
    matching_ = storeCall<Round>(kMatchKey, work, done);
}

void Server::openSharedRoom(std::int32_t variant, const Match& match, std::uint64_t id) {
    Room& room = rooms_[id];
    room.variant = variant;
    room.connected = Clock::now();
    auto& queue = queues_[variant];
    std::vector<std::string> ids;
    for (const auto& w : match.members) {
        Client* c = nullptr;
        if (w.server == serverId_) {
            auto on = online_.find(w.account);
            // A player who left in the meantime took its request off the list itself; one still
            // listed here but gone, or waiting for another level now, is no member.
            if (on == online_.end() || !on->second->waiting || on->second->variant != variant)
                continue;
            c = on->second;
            queue.erase(std::remove(queue.begin(), queue.end(), c), queue.end());
            c->waiting = false;
        } else {
            // A seat for a player of another server, kept until it arrives or the room's
            // ready wait ends.
            auto seat = std::make_unique<Client>();
            seat->id = "p" + std::to_string(nextClient_++);
            seat->account = w.account;
            seat->name = w.name;
            c = seat.get();
            expected_.push_back(std::move(seat));
        }
        c->room = id;
        c->ready = c->finished = false;
        room.members.push_back(c);
        ids.push_back(c->id + (c->peer ? "" : " from server " + std::to_string(w.server)));
    }
    if (queue.empty()) queues_.erase(variant);
    shownFound_.erase(variant);
    net::RoomReady ready;
    for (Client* c : room.members) ready.members.push_back({c->id, c->name});
    for (Client* c : room.members) {
        if (!c->peer) continue;
        ready.self = c->id;
        send(*c, ready);
    }
    log_("room " + std::to_string(id) + " variant " + std::to_string(variant) + ": connected, " +
         std::to_string(room.members.size()) + " players (" + names(ids) + ")");
    if (room.members.size() < 2) {
        // Everyone else here left as the room formed: what is left of it waits for nobody.
        std::vector<Client*> members = room.members;
        for (Client* c : members) {
            refuse(*c, net::Refused::Code::kBusy, "the room fell apart; ask for a game again");
            leave(*c, "alone in the room");
        }
        std::erase_if(expected_, [](const auto& e) { return e->room == 0; });
    }
}

void Server::handOutSeat(const Seat& seat, const net::Token& ticket) {
    auto on = online_.find(seat.account);
    if (on == online_.end() || !on->second->waiting) {
        log_("a seat at " + seat.host + " goes unused: its player no longer waits here");
        return;
    }
    Client& c = *on->second;
    auto& queue = queues_[c.variant];
    queue.erase(std::remove(queue.begin(), queue.end(), &c), queue.end());
    if (queue.empty()) queues_.erase(c.variant);
    c.waiting = false;
    log_("variant " + std::to_string(c.variant) + ": " + c.id + " sent to its room at " +
         seat.host);
    send(c, net::Redirect{seat.host, seat.key, ticket});
}

void Server::onJoin(Client& c, const net::Join& m) {
    if (c.waiting || c.room != 0 || c.joining) {
        refuse(c, net::Refused::Code::kBusy, "already in a game");
        return;
    }
    auto refused = [this](Client& c) {
        log_("client " + c.id + ": no seat for its ticket");
        refuse(c, net::Refused::Code::kBadRequest,
               "the room is gone or the seat is not yours; ask for a game again");
    };
    if (!serverId_) return refused(c);
    auto redeem = [id = serverId_, account = c.account, digest = sha256(m.ticket)](Store& store) {
        return store.redeem(id, account, digest);
    };
    auto done = [this, serial = c.serial, refused](std::optional<std::uint64_t> id) {
        Client* c = clientOf(serial);
        if (!c) return;
        c->joining = false;
        auto it = id ? rooms_.find(*id) : rooms_.end();
        Client* seat = nullptr;
        if (it != rooms_.end())
            for (Client* member : it->second.members)
                if (!member->peer && member->account == c->account) seat = member;
        if (!seat) return refused(*c);
        Room& room = it->second;
        log_("room " + std::to_string(it->first) + ": " + c->id + " came from its server as " +
             seat->id);
        c->id = seat->id;
        c->room = it->first;
        c->ready = c->finished = false;
        std::replace(room.members.begin(), room.members.end(), seat, c);
        std::erase_if(expected_, [seat](const auto& e) { return e.get() == seat; });
        net::RoomReady ready;
        for (Client* member : room.members) ready.members.push_back({member->id, member->name});
        ready.self = c->id;
        send(*c, ready);
    };
    c.joining = true;
    if (!storeCall<std::optional<std::uint64_t>>(c.serial, redeem, done)) {
        c.joining = false;
        busy(c, "join");
    }
}

void Server::report(Clock::time_point now) {
    bool first = reported_ == Clock::time_point{};
    reported_ = now;
    if (first) statusShown_ = now;
    load_.players = static_cast<std::int64_t>(online_.size());
    load_.rooms = static_cast<std::int64_t>(rooms_.size());
    double shownFor = std::chrono::duration<double>(now - statusShown_).count();
    if (serverId_ && !first && !reporting_) {
        // The id the server goes by after its word: a new one when it was taken for dead while
        // the database was away and entered again. With it, the games here whose accounts
        // signed in on another server.
        struct Told {
            std::int64_t id = 0;
            std::vector<Eviction> evicted;
        };
        auto tell = [id = serverId_, load = load_, address = advertised_,
                     key = keys_.publicKey](Store& store) {
            Told t{id, {}};
            if (!store.report(id, load) && store.error().find("gone") != std::string::npos)
                t.id = store.enlist(address, key).value_or(id);
            else if (auto evicted = store.evictions(id))
                t.evicted = std::move(*evicted);
            return t;
        };
        auto done = [this](Told t) {
            reporting_ = false;
            // A game that signed in here again since is newer than the claim that ended the
            // one before it.
            for (const auto& e : t.evicted) {
                auto it = online_.find(e.account);
                if (it != online_.end() && it->second->claim < e.claim)
                    signedInElsewhere(*it->second);
            }
            if (t.id == serverId_) return;
            serverId_ = t.id;
            log_("entered the shared database again as server " + std::to_string(serverId_));
        };
        reporting_ = storeCall<Told>(kReportKey, tell, done);
    }
    if (shownFor < options_.statusSeconds) return;
    load_.postsPerSecond = static_cast<double>(counters_.posts - postsShown_) / shownFor;
    load_.databaseMs = dbCalls_ ? dbMs_ / static_cast<double>(dbCalls_) : 0;
    char line[240];
    std::snprintf(line, sizeof line,
                  "status: %lld players, %lld rooms, %.1f posts a second, database %.2f ms a call "
                  "(%llu calls, %zu with the store)",
                  static_cast<long long>(load_.players), static_cast<long long>(load_.rooms),
                  load_.postsPerSecond, load_.databaseMs, static_cast<unsigned long long>(dbCalls_),
                  pool_->pending());
    log_(line);
    statusShown_ = now;
    postsShown_ = counters_.posts;
    dbMs_ = 0;
    dbCalls_ = 0;
}

int printStatus(const std::string& db) {
    if (!isPostgresUri(db)) {
        std::fprintf(stderr,
                     "scooter-server: --status reads the servers of a shared database: give "
                     "--db postgresql://...\n");
        return 1;
    }
    std::string error;
    auto store = openPostgres(db, error);
    auto servers = store ? store->servers() : std::nullopt;
    if (!servers) {
        std::fprintf(stderr, "scooter-server: %s\n",
                     store ? store->error().c_str() : error.c_str());
        return 1;
    }
    std::printf("%-7s %-22s %-12s %8s %6s %8s %9s\n", "server", "address", "last word", "players",
                "rooms", "posts/s", "db ms");
    for (const auto& s : *servers) {
        char heard[32];
        std::snprintf(heard, sizeof heard, "%.1f s ago", s.silentSeconds);
        std::printf("%-7lld %-22s %-12s %8lld %6lld %8.1f %9.2f%s\n", static_cast<long long>(s.id),
                    s.address.c_str(), heard, static_cast<long long>(s.load.players),
                    static_cast<long long>(s.load.rooms), s.load.postsPerSecond, s.load.databaseMs,
                    s.silentSeconds > kServerSilenceSeconds ? "  (silent: taken for dead)" : "");
    }
    if (servers->empty()) std::printf("no server runs on this database\n");
    return 0;
}

}  // namespace server
