// Load on the game server: rooms of four games each sending 60 position
// messages a second, relayed by the real server (a process of its own,
// pinned to one core). For each number of rooms it prints the delay the
// relay adds (send to receipt, through the server, on loopback: p50, p99,
// max), the messages lost, and the bytes a player sends and receives a
// second. The largest room count whose p99 stays under 1 ms is what one core
// carries. "sock p50/p99" is the same delay up to the kernel's receipt of the
// relayed datagram at the game's socket (its receive time stamp): the delay
// less the load thread's own wait before it reads its socket.
//
//   relay_load [--rooms 50,100,200,250,300,400] [--seconds 4] [--server-cpu 2]
//              [--client-cpus 4,5,6,7] [--server PATH] [--fifo]
//              [--proof-load 0,16 --replay FILE --replay-ms MS --poster-cpu 3] [--rounds N]
//              [--level LEVELFILE]
//
// --proof-load gives for each room count a run with that many players
// posting the replay FILE (a level 1 finish) to its leaderboard over and
// over, each its next once the last is answered, so the server proves times
// all the while it relays; the runs of one room count go in turn, --rounds
// times, for figures of one run side by side. --server-cpu takes a list
// ("2,3") to give the server's proof worker a core beside its loop. With --level the
// posters publish LEVELFILE as a player's level with the replay (one ridden on that file, as
// scooter --level-file records it) and then post it as their time there, so each proof reads,
// builds and loads the level file before it rides.
//
//              [--store-every S] [--store-delay 0,100]
//
// --store-every S has every game post a score and read a board once every S
// seconds while it races, and --store-delay MS makes each of the server's
// store calls take that long more (a list: the runs of each go in turn with
// the proof loads): the relay's figures beside a slow, busy database, with
// the store's answers a second (answered, and refused as busy).
//
// --fifo runs the server and the load threads at a real-time priority
// (SCHED_FIFO, needs the right to), so that on a machine busy with other
// work the figures show the relay, not the waits for a core.

#include <enet/enet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/protocol.h"
#include "engine/net/secure_channel.h"

namespace net = engine::net;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 60;             // position messages a second per game
constexpr int kRoom = 4;              // games per room
constexpr double kWarmUpSeconds = 1;  // left out of the figures

// "50,100" gives {50, 100} and an empty string an empty list. An item without a leading number, as
// in "50,,100", makes std::stoi throw.
std::vector<int> numbers(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::stoi(item));
    return out;
}

// A steady clock, so a change of the wall clock can't bend a delay. Send and receipt are both
// stamped in this process, which makes the two times comparable.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

bool gFifo = false;
double gStoreEvery = 0;  // seconds between a game's store requests; 0: none
int gStoreDelayMs = 0;   // of the run under way
constexpr int kFifoPriority = 20;

// Acts on the calling thread alone, so each load thread calls it for itself. If real-time priority
// is refused, the run goes on at normal priority after the message.
void pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    if (gFifo) {
        sched_param p{};
        p.sched_priority = kFifoPriority;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) != 0)
            std::fprintf(stderr, "no real-time priority\n");
    }
}

// Without a proof load the server takes posted times as posted, so the games' scores of
// --store-every (posted without a replay) reach its store; with one, every run proves.
bool gTrustTimes = false;
// A player's level (its file) the posters' times go to, published by them first; empty: the
// posts go to level 1's board.
std::vector<std::uint8_t> gLevelFile;

// The server, started by this program on one core and stopped at the end.
struct Server {
    Server(const std::string& path, const std::string& cpu, const std::filesystem::path& data,
           int clients) {
        std::string most = std::to_string(clients);
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> args;
        if (gFifo) args = {"chrt", "-f", std::to_string(kFifoPriority)};
        args.insert(args.end(), {"taskset", "-c", cpu, path, "--port", "0", "--data", data.string(),
                                 "--match-wait", "30", "--max-clients", most, "--per-address",
                                 "4095", "--accounts-per-minute", "1000000", "--store-delay",
                                 std::to_string(gStoreDelayMs)});
        if (gTrustTimes) args.push_back("--trust-times");
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char buf[256];
        auto end = Clock::now() + std::chrono::seconds(5);
        // The first start in a data folder makes the server's key and says so before it listens.
        while (Clock::now() < end &&
               (text.find("listening on") == std::string::npos ||
                text.find('\n', text.find("listening on")) == std::string::npos)) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        // The rest of its log goes unread: keep the pipe drained by a thread.
        drain = std::thread([fd = out[0]] {
            char b[4096];
            while (read(fd, b, sizeof b) > 0) {
            }
            close(fd);
        });
        auto colon = text.rfind(':');
        if (colon != std::string::npos)
            port = static_cast<std::uint16_t>(std::atoi(text.c_str() + colon + 1));
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (drain.joinable()) drain.join();
    }
    pid_t pid = -1;
    std::uint16_t port = 0;
    std::thread drain;
};

// Games on one thread, all on one ENet host (one socket), as peers of the server.
struct Shard {
    struct Game {
        ENetPeer* peer = nullptr;
        net::KeyPair keys;
        std::optional<net::SecureChannel> channel;
        bool welcomed = false, inRoom = false;
        std::int64_t nextSend = 0;   // ns
        std::int64_t nextStore = 0;  // ns
        bool postNext = true;        // a score next, else a board read
        bool helloAgain = false;     // its sign-in was refused as busy: ask again
    };
    std::vector<Game> games;
    ENetHost* host = nullptr;
    std::vector<std::int64_t> delays;  // ns, after the warm-up
    // The part of each delay up to the kernel's receipt of the relayed datagram at this shard's
    // socket (ns): the sender's side, the server and loopback, without this thread's own wait
    // before it reads its socket.
    std::vector<std::int64_t> toSocket;
    std::uint64_t sent = 0, received = 0;
    std::uint64_t sentBytes = 0, receivedBytes = 0;
    std::int64_t measureFrom = 0;
    std::uint64_t storeAsked = 0, storeTaken = 0, storeBusy = 0;  // after the warm-up
};

// A control message goes sealed once the game's keys are exchanged.
void send(Shard::Game& g, const net::Message& m, bool race) {
    ENetPeer* peer = g.peer;
    auto bytes = race || !g.channel ? net::encode(m) : g.channel->seal(m);
    ENetPacket* p =
        enet_packet_create(bytes.data(), bytes.size(),
                           race ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, race ? net::kRaceChannel : net::kControlChannel, p) != 0)
        enet_packet_destroy(p);
}

Shard::Game* gameOf(ENetPeer* peer) {
    return static_cast<Shard::Game*>(peer->data);
}

void pump(Shard& s, int waitMs) {
    ENetEvent e;
    int got = enet_host_service(s.host, &e, static_cast<enet_uint32>(waitMs));
    while (got > 0) {
        Shard::Game* g = gameOf(e.peer);
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            std::int64_t now = nowNs();
            auto d = net::decode({e.packet->data, e.packet->dataLength});
            std::optional<net::Message> m;
            if (d.message) {
                if (auto* reply = std::get_if<net::KeyReply>(&*d.message))
                    g->channel =
                        net::SecureChannel::forClient(g->keys, reply->key, reply->challenge);
                else if (auto* sealed = std::get_if<net::Sealed>(&*d.message))
                    m = g->channel ? g->channel->open(sealed->box) : std::nullopt;
                else
                    m = std::move(d.message);
            }
            if (m) {
                if (std::holds_alternative<net::Welcome>(*m)) g->welcomed = true;
                if (std::holds_alternative<net::Refused>(*m) && !g->welcomed) g->helloAgain = true;
                bool measured = s.measureFrom > 0 && now >= s.measureFrom;
                if (auto* t = std::get_if<net::ScoreTaken>(&*m); t && measured)
                    ++(t->ok ? s.storeTaken : s.storeBusy);
                if (std::holds_alternative<net::BoardPage>(*m) && measured) ++s.storeTaken;
                if (std::holds_alternative<net::Refused>(*m) && measured) ++s.storeBusy;
                if (std::holds_alternative<net::RoomReady>(*m)) {
                    // Ready at once: a room whose members never say so is ended after its wait.
                    g->inRoom = true;
                    send(*g, net::Ready{}, false);
                }
                if (auto* r = std::get_if<net::Relayed>(&*m); r && r->payload.size() >= 8) {
                    std::int64_t sentAt = 0;
                    std::memcpy(&sentAt, r->payload.data(), 8);
                    if (sentAt >= s.measureFrom && s.measureFrom > 0) {
                        s.delays.push_back(now - sentAt);
                        ++s.received;
                    }
                }
            }
            enet_packet_destroy(e.packet);
        }
        got = enet_host_check_events(s.host, &e);
    }
}

// The kernel's receive time of each datagram (SIOCGSTAMPNS, the realtime clock) set against
// the send times of the race messages inside it: ENet calls this for each datagram it reads.
thread_local Shard* tStamping = nullptr;
std::int64_t gRealMinusSteady = 0;  // ns

int ENET_CALLBACK stampDatagram(ENetHost* host, ENetEvent*) {
    Shard* s = tStamping;
    if (!s || s->measureFrom == 0) return 0;
    timespec ts{};
    if (ioctl(host->socket, SIOCGSTAMPNS, &ts) != 0) return 0;
    const std::int64_t at = ts.tv_sec * 1000000000LL + ts.tv_nsec - gRealMinusSteady;
    const std::uint8_t* d = host->receivedData;
    const size_t n = host->receivedDataLength;
    static constexpr char kMark[] = "player2:123.4567";
    const size_t mark = sizeof kMark - 1;
    for (size_t i = 8; i + mark <= n; ++i) {
        if (std::memcmp(d + i, kMark, mark) != 0) continue;
        std::int64_t sentAt = 0;
        std::memcpy(&sentAt, d + i - 8, 8);
        if (sentAt >= s->measureFrom) s->toSocket.push_back(at - sentAt);
        i += mark;
    }
    return 0;
}

struct Figures {
    double p50 = 0, p99 = 0, max = 0;     // ms
    double socketP50 = 0, socketP99 = 0;  // ms, up to the kernel's receipt at the game's socket
    double lost = 0;                      // fraction of the relayed copies expected
    double upBytes = 0, downBytes = 0;    // per player a second, UDP payload
    double storeAsked = 0, storeTaken = 0, storeBusy = 0;  // a second
    bool ok = false;
};

// Players posting a replay to board 1 over and over, on one thread of their own.
struct Posters {
    std::vector<Shard::Game> games;
    ENetHost* host = nullptr;
    std::atomic<std::uint64_t> answered{0}, taken{0}, busy{0};
};

void postOnce(Shard::Game& g, const std::vector<std::uint8_t>& replay, std::int64_t ms) {
    const auto total = static_cast<std::uint32_t>(replay.size());
    for (std::uint32_t at = 0; at < total; at += net::kMaxRunPiece) {
        const auto n = std::min<std::uint32_t>(net::kMaxRunPiece, total - at);
        send(g,
             net::PostRun{1, ms, total, at,
                          std::vector<std::uint8_t>(replay.begin() + at, replay.begin() + at + n)},
             false);
    }
}

// The level published with the replay: the first publish is proved and kept, the rest are
// told it is there already.
void publishOnce(Shard::Game& g, const std::vector<std::uint8_t>& replay, std::int64_t ms) {
    send(g,
         net::PublishLevel{"Bench", ms, static_cast<std::uint32_t>(gLevelFile.size()),
                           static_cast<std::uint32_t>(replay.size())},
         false);
    std::vector<std::uint8_t> all = gLevelFile;
    all.insert(all.end(), replay.begin(), replay.end());
    for (size_t at = 0; at < all.size(); at += net::kMaxChunk)
        send(g,
             net::UploadChunk{std::vector<std::uint8_t>(
                 all.begin() + static_cast<std::ptrdiff_t>(at),
                 all.begin() +
                     static_cast<std::ptrdiff_t>(std::min(all.size(), at + net::kMaxChunk)))},
             false);
}

// The replay posted as a time on the published level.
void postLevelOnce(Shard::Game& g, const std::vector<std::uint8_t>& replay, std::int64_t ms) {
    send(g,
         net::PostLevelTime{net::sha256(gLevelFile), ms, static_cast<std::uint32_t>(replay.size())},
         false);
    for (size_t at = 0; at < replay.size(); at += net::kMaxChunk)
        send(g,
             net::UploadChunk{std::vector<std::uint8_t>(
                 replay.begin() + static_cast<std::ptrdiff_t>(at),
                 replay.begin() +
                     static_cast<std::ptrdiff_t>(std::min(replay.size(), at + net::kMaxChunk)))},
             false);
}

void runPosters(Posters& p, std::uint16_t port, int cpu, const std::vector<std::uint8_t>& replay,
                std::int64_t ms, std::atomic<bool>& stop) {
    pin(cpu);
    p.host = enet_host_create(nullptr, p.games.size(), net::kChannels, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    for (auto& g : p.games) {
        g.peer = enet_host_connect(p.host, &a, net::kChannels, 0);
        g.peer->data = &g;
        enet_peer_timeout(g.peer, 0, 10000, 10000);
    }
    std::vector<int> stage(p.games.size());  // 0 connecting, 1 offered, 2 hello, 3 posting
    while (!stop) {
        ENetEvent e;
        int got = enet_host_service(p.host, &e, 1);
        while (got > 0) {
            auto* g = gameOf(e.peer);
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                auto d = net::decode({e.packet->data, e.packet->dataLength});
                std::optional<net::Message> m;
                if (d.message) {
                    if (auto* reply = std::get_if<net::KeyReply>(&*d.message))
                        g->channel =
                            net::SecureChannel::forClient(g->keys, reply->key, reply->challenge);
                    else if (auto* sealed = std::get_if<net::Sealed>(&*d.message))
                        m = g->channel ? g->channel->open(sealed->box) : std::nullopt;
                }
                if (m && std::holds_alternative<net::Welcome>(*m)) {
                    g->welcomed = true;
                    if (gLevelFile.empty())
                        postOnce(*g, replay, ms);
                    else
                        publishOnce(*g, replay, ms);
                }
                if (auto* t = m ? std::get_if<net::LevelTaken>(&*m) : nullptr) {
                    if (t->what == net::Upload::kTime || t->ok) {
                        ++p.answered;
                        if (t->reason.find("many times at once") != std::string::npos) ++p.busy;
                        if (t->ok || t->reason.find("another player") != std::string::npos)
                            ++p.taken;
                    }
                    postLevelOnce(*g, replay, ms);
                }
                if (auto* t = m ? std::get_if<net::ScoreTaken>(&*m) : nullptr) {
                    ++p.answered;
                    if (t->reason.find("many times at once") != std::string::npos) ++p.busy;
                    if (t->ok || t->reason.find("another player") != std::string::npos) ++p.taken;
                    postOnce(*g, replay, ms);
                }
                enet_packet_destroy(e.packet);
            }
            got = enet_host_check_events(p.host, &e);
        }
        for (size_t i = 0; i < p.games.size(); ++i) {
            auto& g = p.games[i];
            if (stage[i] == 0 && g.peer->state == ENET_PEER_STATE_CONNECTED) {
                g.keys = net::newKeyPair();
                send(g, net::KeyOffer{g.keys.publicKey}, false);
                stage[i] = 1;
            }
            if (stage[i] == 1 && g.channel) {
                send(g, net::Hello{std::nullopt, "Poster" + std::to_string(i)}, false);
                stage[i] = 2;
            }
        }
        enet_host_flush(p.host);
    }
    for (auto& g : p.games) enet_peer_disconnect_now(g.peer, 0);
    enet_host_destroy(p.host);
}

struct ProofLoad {
    int posters = 0;
    int cpu = 3;
    std::vector<std::uint8_t> replay;
    std::int64_t ms = 0;
    double proofsASecond = 0;  // posts answered after a ride (kept or refused as copies)
};

Figures runRooms(const std::string& serverPath, const std::string& serverCpu,
                 const std::vector<int>& clientCpus, int rooms, double seconds,
                 ProofLoad* load = nullptr) {
    Figures f;
    std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("relay-load-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    // A host as large as the load: ENet passes over every peer slot it has.
    const int posters = load ? load->posters : 0;
    // Room to spare past the players: a server within a twentieth of its places of full
    // closes connections that have not signed in yet, and the players still joining are those.
    const int joining = rooms * kRoom + posters;
    Server server(serverPath, serverCpu, data, std::min(4095, joining + joining / 16 + 32));
    if (!server.port) {
        std::fprintf(stderr, "the server did not start\n");
        return f;
    }
    const size_t shards = clientCpus.size();
    std::vector<Shard> all(shards);
    // Rooms go whole to one shard, so the four games of a room connect together.
    for (int r = 0; r < rooms; ++r)
        all[static_cast<size_t>(r) % shards].games.resize(
            all[static_cast<size_t>(r) % shards].games.size() + kRoom);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, stop{false};
    std::atomic<std::int64_t> measureFrom{0};
    std::vector<std::thread> threads;
    for (size_t k = 0; k < shards; ++k) {
        threads.emplace_back([&, k] {
            pin(clientCpus[k]);
            Shard& s = all[k];
            s.host = enet_host_create(nullptr, s.games.size(), net::kChannels, 0, 0);
            ENetAddress a{};
            enet_address_set_host_ip(&a, "127.0.0.1");
            a.port = server.port;
            for (auto& g : s.games) {
                g.peer = enet_host_connect(s.host, &a, net::kChannels, 0);
                g.peer->data = &g;
                enet_peer_timeout(g.peer, 0, 10000, 10000);
            }
            tStamping = &s;
            s.host->intercept = stampDatagram;
            timespec ts{};
            ioctl(s.host->socket, SIOCGSTAMPNS, &ts);  // the first asks the kernel to stamp
            // Connect, sign in, and ask for a room of this shard's own variants.
            // A slow store (--store-delay) signs a thousand games in over many seconds.
            auto deadline = Clock::now() + std::chrono::seconds(90);
            std::vector<bool> offered(s.games.size()), hello(s.games.size()), asked(s.games.size());
            int variantBase = static_cast<int>(k) * 100000;
            while (Clock::now() < deadline) {
                pump(s, 1);
                size_t inRoom = 0;
                for (size_t i = 0; i < s.games.size(); ++i) {
                    auto& g = s.games[i];
                    if (!offered[i] && g.peer->state == ENET_PEER_STATE_CONNECTED) {
                        g.keys = net::newKeyPair();
                        send(g, net::KeyOffer{g.keys.publicKey}, false);
                        offered[i] = true;
                    }
                    if (g.helloAgain) {
                        g.helloAgain = false;
                        hello[i] = false;
                    }
                    if (!hello[i] && g.channel) {
                        send(g, net::Hello{std::nullopt, "Load" + std::to_string(i)}, false);
                        hello[i] = true;
                    }
                    if (g.welcomed && !asked[i]) {
                        send(g, net::QuickGame{1, 3, variantBase + static_cast<int>(i / kRoom)},
                             false);
                        asked[i] = true;
                    }
                    inRoom += g.inRoom;
                }
                enet_host_flush(s.host);
                if (inRoom == s.games.size()) break;
            }
            ++ready;
            while (!go) pump(s, 1);
            // Each game sends 60 a second, spread over the frame.
            std::int64_t start = nowNs();
            std::int64_t period = 1000000000LL / kRate;
            std::int64_t storePeriod = static_cast<std::int64_t>(gStoreEvery * 1e9);
            for (size_t i = 0; i < s.games.size(); ++i) {
                auto n = static_cast<std::int64_t>(s.games.size());
                auto k = static_cast<std::int64_t>(i);
                s.games[i].nextSend = start + k * period / n;
                s.games[i].nextStore = start + k * storePeriod / n;
            }
            std::uint32_t sentBase = 0, recvBase = 0;
            bool measuring = false;
            std::vector<std::uint8_t> payload(8);
            const char* text = "player2:123.4567:-3.456789:0.01234567";
            payload.insert(payload.end(), text, text + std::strlen(text));
            while (!stop) {
                std::int64_t now = nowNs();
                if (!measuring && measureFrom.load() > 0 && now >= measureFrom.load()) {
                    measuring = true;
                    s.measureFrom = measureFrom.load();
                    sentBase = s.host->totalSentData;
                    recvBase = s.host->totalReceivedData;
                }
                for (auto& g : s.games)
                    while (g.nextSend <= now) {
                        std::int64_t t = nowNs();
                        std::memcpy(payload.data(), &t, 8);
                        send(g, net::Send{payload}, true);
                        if (measuring) ++s.sent;
                        g.nextSend += period;
                    }
                // A score and a board read in turn, each a visit to the store.
                for (auto& g : s.games)
                    while (storePeriod > 0 && g.nextStore <= now) {
                        g.postNext = !g.postNext;
                        if (!g.postNext)
                            send(g,
                                 net::PostScore{1, 60000 + static_cast<std::int64_t>(s.sent % 977)},
                                 false);
                        else
                            send(g, net::QueryBoard{1}, false);
                        if (measuring) ++s.storeAsked;
                        g.nextStore += storePeriod / 2;
                    }
                enet_host_flush(s.host);
                pump(s, 0);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            s.sentBytes = s.host->totalSentData - sentBase;
            s.receivedBytes = s.host->totalReceivedData - recvBase;
            for (auto& g : s.games) enet_peer_disconnect_now(g.peer, 0);
            enet_host_destroy(s.host);
        });
    }
    while (ready < static_cast<int>(shards))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The posters start with the relay's warm-up: their sign-ins and first proofs are under way
    // before the figures are taken.
    Posters posting;
    std::atomic<bool> stopPosting{false};
    std::thread poster;
    if (posters > 0) {
        posting.games.resize(static_cast<size_t>(posters));
        poster = std::thread([&] {
            runPosters(posting, server.port, load->cpu, load->replay, load->ms, stopPosting);
        });
    }
    go = true;
    measureFrom = nowNs() + static_cast<std::int64_t>(kWarmUpSeconds * 1e9);
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
    const std::uint64_t answeredBefore = posting.answered, busyBefore = posting.busy;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::uint64_t ridden = (posting.answered - answeredBefore) - (posting.busy - busyBefore);
    stop = true;
    stopPosting = true;
    for (auto& t : threads) t.join();
    if (poster.joinable()) poster.join();
    if (load) load->proofsASecond = static_cast<double>(ridden) / seconds;

    std::vector<std::int64_t> delays, toSocket;
    std::uint64_t sent = 0, received = 0, up = 0, down = 0;
    for (auto& s : all) {
        f.storeAsked += static_cast<double>(s.storeAsked) / seconds;
        f.storeTaken += static_cast<double>(s.storeTaken) / seconds;
        f.storeBusy += static_cast<double>(s.storeBusy) / seconds;
        delays.insert(delays.end(), s.delays.begin(), s.delays.end());
        toSocket.insert(toSocket.end(), s.toSocket.begin(), s.toSocket.end());
        sent += s.sent;
        received += s.received;
        up += s.sentBytes;
        down += s.receivedBytes;
    }
    std::filesystem::remove_all(data);
    if (delays.empty()) return f;
    std::sort(delays.begin(), delays.end());
    auto at = [&](double q) {
        return delays[std::min(delays.size() - 1, static_cast<size_t>(q * delays.size()))] / 1e6;
    };
    f.p50 = at(0.50);
    f.p99 = at(0.99);
    f.max = delays.back() / 1e6;
    if (!toSocket.empty()) {
        std::sort(toSocket.begin(), toSocket.end());
        auto of = [&](double q) {
            return toSocket[std::min(toSocket.size() - 1,
                                     static_cast<size_t>(q * toSocket.size()))] /
                   1e6;
        };
        f.socketP50 = of(0.50);
        f.socketP99 = of(0.99);
    }
    double expected = static_cast<double>(sent) * (kRoom - 1);
    f.lost = expected > 0 ? 1 - static_cast<double>(received) / expected : 0;
    double players = rooms * kRoom;
    f.upBytes = static_cast<double>(up) / seconds / players;
    f.downBytes = static_cast<double>(down) / seconds / players;
    f.ok = true;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::string serverPath = SCOOTER_SERVER_PATH;
    std::vector<int> rooms = {50, 100, 200, 250, 300, 400};
    std::vector<int> clientCpus = {4, 5, 6, 7};
    std::string serverCpu = "2";
    double seconds = 4;
    std::vector<int> proofLoads = {0};
    std::vector<int> storeDelays = {0};
    std::string replayPath;
    int posterCpu = 3, rounds = 1;
    ProofLoad load;
    for (int i = 1; i < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--fifo") {
            gFifo = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", a.c_str());
            return 2;
        }
        std::string v = argv[i + 1];
        if (a == "--rooms")
            rooms = numbers(v);
        else if (a == "--seconds")
            seconds = std::stod(v);
        else if (a == "--server-cpu")
            serverCpu = v;
        else if (a == "--client-cpus")
            clientCpus = numbers(v);
        else if (a == "--server")
            serverPath = v;
        else if (a == "--proof-load")
            proofLoads = numbers(v);
        else if (a == "--replay")
            replayPath = v;
        else if (a == "--replay-ms")
            load.ms = std::stoll(v);
        else if (a == "--poster-cpu")
            posterCpu = std::stoi(v);
        else if (a == "--rounds")
            rounds = std::stoi(v);
        else if (a == "--store-every")
            gStoreEvery = std::stod(v);
        else if (a == "--store-delay")
            storeDelays = numbers(v);
        else if (a == "--level") {
            std::ifstream in(v, std::ios::binary);
            gLevelFile.assign(std::istreambuf_iterator<char>(in), {});
            if (gLevelFile.empty()) {
                std::fprintf(stderr, "--level %s: no such level file\n", v.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    load.cpu = posterCpu;
    gTrustTimes = std::none_of(proofLoads.begin(), proofLoads.end(), [](int n) { return n > 0; });
    if (std::any_of(proofLoads.begin(), proofLoads.end(), [](int n) { return n > 0; })) {
        std::ifstream in(replayPath, std::ios::binary);
        load.replay.assign(std::istreambuf_iterator<char>(in), {});
        if (load.replay.empty() || load.ms <= 0) {
            std::fprintf(stderr,
                         "--proof-load needs --replay FILE and --replay-ms MS (the finish time "
                         "the game posts with it: scooter --verify-replay FILE tells it)\n");
            return 2;
        }
    }
    if (enet_initialize() != 0 || !net::secureInit()) return 1;
    {
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        gRealMinusSteady = real.tv_sec * 1000000000LL + real.tv_nsec - nowNs();
    }
    std::printf("server on cores %s; %zu generator threads; %d s measured per step%s\n",
                serverCpu.c_str(), clientCpus.size(), static_cast<int>(seconds),
                gFifo ? "; real-time priority" : "");
    if (gStoreEvery > 0)
        std::printf("each game asks the store every %.2f s (a score, then a board)\n",
                    gStoreEvery / 2);
    std::printf("%6s %8s %7s %10s %10s %10s %8s %12s %12s %9s %10s %10s", "rooms", "players",
                "posters", "p50 ms", "p99 ms", "max ms", "lost", "up B/s/pl", "down B/s/pl",
                "proofs/s", "sock p50", "sock p99");
    if (gStoreEvery > 0)
        std::printf(" %8s %9s %8s %8s", "delay ms", "asked/s", "answer/s", "busy/s");
    std::printf("\n");
    int best = 0;
    for (int r : rooms)
        for (int round = 0; round < rounds; ++round)
            for (int posters : proofLoads)
                for (int delay : storeDelays) {
                    load.posters = posters;
                    gStoreDelayMs = delay;
                    Figures f = runRooms(serverPath, serverCpu, clientCpus, r, seconds, &load);
                    if (!f.ok) {
                        std::printf("%6d   (no figures)\n", r);
                        continue;
                    }
                    std::printf(
                        "%6d %8d %7d %10.3f %10.3f %10.3f %7.2f%% %12.0f %12.0f %9.1f %10.3f "
                        "%10.3f",
                        r, r * kRoom, posters, f.p50, f.p99, f.max, 100 * f.lost, f.upBytes,
                        f.downBytes, load.proofsASecond, f.socketP50, f.socketP99);
                    if (gStoreEvery > 0)
                        std::printf(" %8d %9.0f %8.0f %8.0f", delay, f.storeAsked, f.storeTaken,
                                    f.storeBusy);
                    std::printf("\n");
                    std::fflush(stdout);
                    if (posters == 0 && f.p99 < 1.0 && f.lost < 0.01) best = std::max(best, r);
                }
    std::printf("largest room count with p99 under 1 ms and under 1%% lost: %d (%d players)\n",
                best, best * kRoom);
    enet_deinitialize();
    return 0;
}
