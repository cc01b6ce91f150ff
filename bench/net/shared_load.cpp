// Load on game servers that share one PostgreSQL database (a server of the
// program's own, as the tests start it): N clients spread over S server
// processes on 127.0.0.1 sign in (each a new account), post a score and ask
// for a quick game. It prints the sign-in and score-post
// latency (request sent to answer received, p50, p99, max), and the rooms
// of two the servers matched a second, with how many of their players were
// sent to another server. The clients run in this one thread, each looked
// at in turn: a latency includes up to one turn over all of them (printed).
//
//   shared_load [--clients 1000] [--servers 3]
//   shared_load --ceiling ...   (below: one PostgreSQL's ceiling)
//   shared_load --front ...     (below: the same through the servers)

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"
#include "tests/net/postgres_fixture.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

constexpr size_t kGroup = 100;

struct Figures {
    double p50 = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))];
    };
    return {at(0.5), at(0.99), ms.back()};
}

// Sends one request from every client at once and waits for each one's answer of kind T;
// the latencies in milliseconds, and the longest turn over all clients.
template <class T, class Request>
std::vector<double> burst(std::vector<std::unique_ptr<Client>>& cs, Request request, double& turnMs,
                          size_t& missing) {
    std::vector<Clock::time_point> sent(cs.size());
    std::vector<double> out(cs.size(), -1);
    for (size_t i = 0; i < cs.size(); ++i) {
        sent[i] = Clock::now();
        cs[i]->send(request(i));
    }
    size_t left = cs.size();
    auto end = Clock::now() + Ms(60000);
    while (left > 0 && Clock::now() < end) {
        auto turn = Clock::now();
        for (size_t i = 0; i < cs.size(); ++i) {
            if (out[i] >= 0) continue;
            cs[i]->pump(0);
            if (cs[i]->waitFor<T>(Ms(0))) {
                out[i] = std::chrono::duration<double, std::milli>(Clock::now() - sent[i]).count();
                --left;
            }
        }
        turnMs = std::max(turnMs,
                          std::chrono::duration<double, std::milli>(Clock::now() - turn).count());
    }
    missing = left;
    std::erase(out, -1);
    return out;
}

void print(const char* what, const std::vector<double>& ms, size_t missing) {
    auto f = figures(ms);
    std::printf("%-10s %6zu answered %4zu missing   p50 %7.2f ms   p99 %7.2f ms   max %7.2f ms\n",
                what, ms.size(), missing, f.p50, f.p99, f.max);
}

// The ceiling of one PostgreSQL under the calls the game servers make, with
// no game server in front: K connections (as K workers of the servers' pools:
// 3 servers of 4 by default) take sign-ins (an account found by its token
// and its game marked as on a server) and score posts, at a rate set ahead
// of time, open loop: each call has its moment, and its latency counts from
// that moment to its answer, so a database that falls behind shows it. Each
// step raises the rate until a call's p99 passes 100 ms.
//
//   shared_load --ceiling [--connections 12] [--rates 500,1000,2000,4000,8000]
//               [--step-seconds 3] [--fsync on|off]

}  // namespace

namespace ceiling {

struct Step {
    std::vector<double> signIn, post;  // ms
};

int run(int argc, char** argv) {
    size_t connections = 12;
    std::vector<double> rates = {500, 1000, 2000, 4000, 8000, 16000};
    double stepSeconds = 3;
    std::string fsync = "off";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--connections") connections = std::stoul(v);
        if (a == "--step-seconds") stepSeconds = std::stod(v);
        if (a == "--fsync") fsync = v;
        if (a == "--rates") {
            rates.clear();
            std::stringstream in(v);
            std::string item;
            while (std::getline(in, item, ',')) rates.push_back(std::stod(item));
        }
    }
    auto& cluster = pgtest::Cluster::shared();
    if (!cluster.running()) {
        std::printf("skipped: PostgreSQL: %s\n", cluster.skip().c_str());
        return 0;
    }
    // The tests' server writes without fsync; a deployment's would not.
    if (fsync == "on") {
        cluster.exec("ALTER SYSTEM SET fsync = on");
        cluster.exec("ALTER SYSTEM SET full_page_writes = on");
        cluster.exec("SELECT pg_reload_conf()");
    }
    auto db = cluster.newDatabase();
    std::string error;
    std::vector<std::unique_ptr<server::Store>> stores;
    for (size_t i = 0; i < connections; ++i) {
        stores.push_back(server::openPostgres(db, error));
        if (!stores.back()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // Three servers' entries, and accounts to sign in, before the clock starts.
    std::vector<std::int64_t> serverIds;
    for (int s = 0; s < 3; ++s)
        serverIds.push_back(
            *stores[0]->enlist("127.0.0.1:" + std::to_string(7000 + s), engine::net::PublicKey{}));
    constexpr size_t kAccounts = 5000;
    std::vector<engine::net::Token> tokens(kAccounts);
    std::vector<std::int64_t> ids(kAccounts);
    for (size_t i = 0; i < kAccounts; ++i) {
        tokens[i] = *server::newToken();
        ids[i] = stores[0]->create(tokens[i], "Load" + std::to_string(i))->id;
    }
    std::printf(
        "one PostgreSQL on a Unix socket (fsync %s), %zu connections (the workers of the "
        "servers' pools), %zu accounts; half the calls sign-ins (find + claim), half posts\n",
        fsync.c_str(), connections, kAccounts);
    std::printf("%9s %9s %10s %10s %10s %10s\n", "calls/s", "made/s", "in p50 ms", "in p99 ms",
                "post p50", "post p99");
    double held = 0;
    for (double rate : rates) {
        Step step;
        std::mutex m;
        std::atomic<std::uint64_t> next{0};
        const auto total = static_cast<std::uint64_t>(rate * stepSeconds);
        const auto start = Clock::now() + Ms(50);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < connections; ++t)
            threads.emplace_back([&, t] {
                std::vector<double> in, posts;
                for (std::uint64_t i; (i = next++) < total;) {
                    auto at = start + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(i / rate));
                    std::this_thread::sleep_until(at);
                    size_t k = static_cast<size_t>(i * 7919 % kAccounts);
                    if (i % 2 == 0) {
                        std::optional<server::Account> a;
                        bool ok = stores[t]->find(tokens[k], a) && a &&
                                  stores[t]->claim(serverIds[i % 3], a->id);
                        if (!ok) std::fprintf(stderr, "%s\n", stores[t]->error().c_str());
                    } else if (!stores[t]->post(ids[k], static_cast<int>(1 + i % 20),
                                                static_cast<std::int64_t>(60000 + i % 50000))) {
                        std::fprintf(stderr, "%s\n", stores[t]->error().c_str());
                    }
                    double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - at).count();
                    (i % 2 == 0 ? in : posts).push_back(ms);
                }
                std::lock_guard lock(m);
                step.signIn.insert(step.signIn.end(), in.begin(), in.end());
                step.post.insert(step.post.end(), posts.begin(), posts.end());
            });
        for (auto& t : threads) t.join();
        double took = std::chrono::duration<double>(Clock::now() - start).count();
        auto in = figures(step.signIn), post = figures(step.post);
        std::printf("%9.0f %9.0f %10.2f %10.2f %10.2f %10.2f\n", rate,
                    static_cast<double>(total) / took, in.p50, in.p99, post.p50, post.p99);
        std::fflush(stdout);
        if (in.p99 > 100 || post.p99 > 100) break;
        held = rate;
    }
    std::printf(
        "highest rate with both p99 under 100 ms: %.0f calls a second (%.0f sign-ins and "
        "%.0f posts)\n",
        held, held / 2, held / 2);
    return 0;
}

}  // namespace ceiling

namespace front {

// What one PostgreSQL holds through the game servers' network front: S servers on one
// database and load threads of their own (each one ENet host of many connections, as many
// games on one machine), making sign-ins and score posts at a rate set ahead of time, open
// loop: a sign-in is a Hello with an account's token on a new connection whose keys were
// exchanged beforehand (answered by a Welcome), a post is a score of a signed-in game
// (answered by ScoreTaken); each latency counts from the call's moment to its answer, so a
// front or database that falls behind shows it. Each step raises the rate until a p99 passes
// the bound.
//
//   shared_load --front [--servers 3] [--workers 4] [--threads 4]
//               [--rates 1000,2000,4000,8000,16000] [--step-seconds 3] [--bound-ms 100]
//               [--load-cpus 8,9,10,11]

struct Conn {
    ENetPeer* peer = nullptr;
    net::KeyPair keys;
    std::optional<net::SecureChannel> channel;
    enum class Stage {
        kConnecting,
        kReady,
        kSigningIn,
        kSignedIn,
        kGone
    } stage = Stage::kConnecting;
    Clock::time_point askedAt;            // the sign-in's moment
    std::deque<Clock::time_point> posts;  // moments of the posts not answered yet
    Clock::time_point signedInAt;
};

struct Step {
    std::vector<double> signIn, post;  // ms
    std::uint64_t busy = 0, refused = 0, unanswered = 0;
};

constexpr size_t kLiveMost = 1500;  // a thread's connections at once (3 servers of 4095 hold all)
constexpr size_t kReadyAhead = 48;  // keyed connections kept waiting for their sign-in

struct Shard {
    ENetHost* host = nullptr;
    std::vector<ENetAddress> servers;
    std::vector<std::unique_ptr<Conn>> conns;
    std::deque<Conn*> ready, signedIn;
    size_t connecting = 0, signingIn = 0, nextServer = 0, postAt = 0;
    std::atomic<std::uint64_t>* nextAccount = nullptr;
    const std::vector<engine::net::Token>* tokens = nullptr;
    Step* step = nullptr;  // where answers are counted; null while warming up

    void send(Conn& c, const net::Message& m) {
        auto bytes = c.channel ? c.channel->seal(m) : net::encode(m);
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(c.peer, net::kControlChannel, p) != 0) enet_packet_destroy(p);
    }
    size_t live() const { return connecting + signingIn + ready.size() + signedIn.size(); }
    // False when the host has no free place (ENet still holds those of connections closing).
    bool open() {
        auto c = std::make_unique<Conn>();
        c->peer =
            enet_host_connect(host, &servers[nextServer++ % servers.size()], net::kChannels, 0);
        if (!c->peer) return false;
        c->peer->data = c.get();
        enet_peer_timeout(c->peer, 0, 10000, 10000);
        ++connecting;
        conns.push_back(std::move(c));
        return true;
    }
    void retire(Conn& c) {
        if (c.stage == Conn::Stage::kGone) return;
        if (c.stage == Conn::Stage::kConnecting) --connecting;
        if (c.stage == Conn::Stage::kSigningIn) --signingIn;
        std::erase(ready, &c);
        std::erase(signedIn, &c);
        if (step) step->unanswered += c.posts.size() + (c.stage == Conn::Stage::kSigningIn);
        c.stage = Conn::Stage::kGone;
        if (c.peer) enet_peer_disconnect_now(c.peer, 0);
        c.peer = nullptr;
    }
    // Keeps keyed connections coming and the oldest signed-in games leaving.
    void tend() {
        while (ready.size() + connecting < kReadyAhead && live() < kLiveMost && open()) {
        }
        while (live() >= kLiveMost && !signedIn.empty() && signedIn.front()->posts.empty())
            retire(*signedIn.front());
        std::erase_if(conns, [](const auto& c) { return c->stage == Conn::Stage::kGone; });
    }
    bool signIn(Clock::time_point at) {
        if (ready.empty()) return false;
        Conn* c = ready.front();
        ready.pop_front();
        c->stage = Conn::Stage::kSigningIn;
        ++signingIn;
        c->askedAt = at;
        auto k = static_cast<size_t>((*nextAccount)++ % tokens->size());
        send(*c, net::Hello{(*tokens)[k], "Front" + std::to_string(k)});
        return true;
    }
    bool post(Clock::time_point at, std::uint64_t i) {
        if (signedIn.empty()) return false;
        Conn* c = signedIn[postAt++ % signedIn.size()];
        c->posts.push_back(at);
        send(*c, net::PostScore{static_cast<std::uint8_t>(1 + i % 20),
                                static_cast<std::int64_t>(60000 + i % 50000)});
        return true;
    }
    void pump() {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            auto* c = static_cast<Conn*>(e.peer->data);
            if (!c) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
                continue;
            }
            if (e.type == ENET_EVENT_TYPE_CONNECT && c->stage == Conn::Stage::kConnecting) {
                c->keys = net::newKeyPair();
                send(*c, net::KeyOffer{c->keys.publicKey});
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                e.peer->data = nullptr;
                c->peer = nullptr;
                retire(*c);
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                auto d = net::decode({e.packet->data, e.packet->dataLength});
                enet_packet_destroy(e.packet);
                if (!d.message) continue;
                if (auto* reply = std::get_if<net::KeyReply>(&*d.message)) {
                    c->channel =
                        net::SecureChannel::forClient(c->keys, reply->key, reply->challenge);
                    if (c->channel && c->stage == Conn::Stage::kConnecting) {
                        --connecting;
                        c->stage = Conn::Stage::kReady;
                        ready.push_back(c);
                    }
                    continue;
                }
                auto* sealed = std::get_if<net::Sealed>(&*d.message);
                auto m = sealed && c->channel ? c->channel->open(sealed->box) : std::nullopt;
                if (!m) continue;
                auto now = Clock::now();
                auto ms = [&](Clock::time_point at) {
                    return std::chrono::duration<double, std::milli>(now - at).count();
                };
                if (std::holds_alternative<net::Welcome>(*m) &&
                    c->stage == Conn::Stage::kSigningIn) {
                    if (step) step->signIn.push_back(ms(c->askedAt));
                    --signingIn;
                    c->stage = Conn::Stage::kSignedIn;
                    c->signedInAt = now;
                    signedIn.push_back(c);
                } else if (auto* r = std::get_if<net::Refused>(&*m)) {
                    if (step) ++(r->code == net::Refused::Code::kBusy ? step->busy : step->refused);
                    if (c->stage == Conn::Stage::kSigningIn) retire(*c);
                } else if (auto* t = std::get_if<net::ScoreTaken>(&*m); t && !c->posts.empty()) {
                    if (step && t->ok) step->post.push_back(ms(c->posts.front()));
                    if (step && !t->ok)
                        ++(t->reason.find("busy") != std::string::npos ? step->busy
                                                                       : step->refused);
                    c->posts.pop_front();
                }
            }
        }
        enet_host_flush(host);
    }
};

int run(int argc, char** argv) {
    int servers = 3;
    std::string workers = "4";
    size_t threads = 4;
    std::vector<double> rates = {1000, 2000, 4000, 8000, 16000};
    std::vector<int> cpus;
    double stepSeconds = 3, boundMs = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        auto list = [&v] {
            std::vector<double> out;
            std::stringstream in(v);
            std::string item;
            while (std::getline(in, item, ',')) out.push_back(std::stod(item));
            return out;
        };
        if (a == "--servers") servers = std::stoi(v);
        if (a == "--workers") workers = v;
        if (a == "--threads") threads = std::stoul(v);
        if (a == "--step-seconds") stepSeconds = std::stod(v);
        if (a == "--bound-ms") boundMs = std::stod(v);
        if (a == "--rates") rates = list();
        if (a == "--load-cpus")
            for (double c : list()) cpus.push_back(static_cast<int>(c));
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (enet_initialize() != 0 || !net::secureInit()) return 1;
    auto& cluster = pgtest::Cluster::shared();
    if (!cluster.running()) {
        std::printf("skipped: PostgreSQL: %s\n", cluster.skip().c_str());
        return 0;
    }
    auto db = cluster.newDatabase();
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<ServerProcess>> procs;
    for (int s = 0; s < servers; ++s) {
        dirs.push_back(std::make_unique<TempDir>());
        procs.push_back(std::make_unique<ServerProcess>(
            dirs.back()->path(),
            std::vector<std::string>{"--db", db, "--max-clients", "4095", "--per-address", "4095",
                                     "--accounts-per-minute", "1000000", "--trust-times",
                                     "--workers", workers}));
        if (procs.back()->port() == 0) {
            std::fprintf(stderr, "server %d did not start\n", s + 1);
            return 1;
        }
    }
    // Accounts for every sign-in of every step, made ahead on connections of their own.
    double signIns = 0;
    for (double r : rates) signIns += r * stepSeconds / 2;
    const size_t accounts = static_cast<size_t>(signIns) + threads * kLiveMost + 1000;
    std::vector<engine::net::Token> tokens(accounts);
    {
        std::vector<std::thread> makers;
        std::atomic<bool> failed{false};
        for (size_t t = 0; t < 12; ++t)
            makers.emplace_back([&, t] {
                std::string error;
                auto store = server::openPostgres(db, error);
                if (!store) {
                    failed = true;
                    return;
                }
                for (size_t i = t; i < accounts; i += 12) {
                    tokens[i] = *server::newToken();
                    if (!store->create(tokens[i], "Front" + std::to_string(i))) failed = true;
                }
            });
        for (auto& m : makers) m.join();
        if (failed) {
            std::fprintf(stderr, "the accounts were not made\n");
            return 1;
        }
    }
    std::atomic<std::uint64_t> nextAccount{0};
    std::vector<std::unique_ptr<Shard>> shards;
    for (size_t t = 0; t < threads; ++t) {
        auto s = std::make_unique<Shard>();
        s->host = enet_host_create(nullptr, kLiveMost + kReadyAhead + 64, net::kChannels, 0, 0);
        for (auto& p : procs) {
            ENetAddress a{};
            enet_address_set_host_ip(&a, "127.0.0.1");
            a.port = p->port();
            s->servers.push_back(a);
        }
        s->nextServer = t;
        s->nextAccount = &nextAccount;
        s->tokens = &tokens;
        shards.push_back(std::move(s));
    }
    std::printf(
        "%d servers (%s store workers each) on one PostgreSQL 15 on a Unix socket (fsync off); "
        "%zu load threads; half the calls sign-ins (a Hello with a token on a keyed "
        "connection), half score posts of signed-in games; open loop, %.0f s a step\n",
        servers, workers.c_str(), threads, stepSeconds);
    std::printf("%9s %9s %10s %10s %10s %10s %8s %8s %8s\n", "calls/s", "answered/s", "in p50 ms",
                "in p99 ms", "post p50", "post p99", "busy", "refused", "lost");
    double held = 0;
    bool first = true;
    for (double rate : rates) {
        std::vector<Step> steps(threads);
        std::vector<std::thread> run;
        const double each = rate / static_cast<double>(threads);
        const auto total = static_cast<std::uint64_t>(each * stepSeconds);
        // The first step begins once each thread holds signed-in games to post from.
        const auto warm = first ? Ms(3000) : Ms(0);
        const auto start = Clock::now() + warm + Ms(100);
        for (size_t t = 0; t < threads; ++t)
            run.emplace_back([&, t] {
                if (!cpus.empty()) {
                    cpu_set_t set;
                    CPU_ZERO(&set);
                    CPU_SET(cpus[t % cpus.size()], &set);
                    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
                }
                Shard& s = *shards[t];
                std::deque<std::pair<Clock::time_point, std::uint64_t>> waiting;
                std::uint64_t i = 0;
                while (Clock::now() < start) {
                    s.tend();
                    s.pump();
                    if (!s.ready.empty() && s.signedIn.size() < 300) s.signIn(Clock::now());
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                s.step = &steps[t];
                auto end = start + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(stepSeconds));
                while (Clock::now() < end + Ms(2000)) {
                    auto now = Clock::now();
                    for (; i < total; ++i) {
                        auto at = start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(i / each));
                        if (at > now) break;
                        waiting.emplace_back(at, i);
                    }
                    // Calls whose moment came, each as soon as a connection can take it.
                    while (!waiting.empty()) {
                        auto [at, k] = waiting.front();
                        if (!(k % 2 == 0 ? s.signIn(at) : s.post(at, k))) break;
                        waiting.pop_front();
                    }
                    s.tend();
                    s.pump();
                    bool answered = true;
                    for (const Conn* c : s.signedIn) answered = answered && c->posts.empty();
                    if (i >= total && waiting.empty() && answered &&
                        std::none_of(s.conns.begin(), s.conns.end(), [](const auto& c) {
                            return c->stage == Conn::Stage::kSigningIn;
                        }))
                        break;
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                s.step->unanswered += waiting.size();
                s.step = nullptr;
            });
        for (auto& t : run) t.join();
        first = false;
        Step all;
        for (auto& s : steps) {
            all.signIn.insert(all.signIn.end(), s.signIn.begin(), s.signIn.end());
            all.post.insert(all.post.end(), s.post.begin(), s.post.end());
            all.busy += s.busy;
            all.refused += s.refused;
            all.unanswered += s.unanswered;
        }
        auto in = figures(all.signIn), post = figures(all.post);
        double made = static_cast<double>(all.signIn.size() + all.post.size()) / stepSeconds;
        std::printf("%9.0f %9.0f %10.2f %10.2f %10.2f %10.2f %8llu %8llu %8llu\n", rate, made,
                    in.p50, in.p99, post.p50, post.p99, static_cast<unsigned long long>(all.busy),
                    static_cast<unsigned long long>(all.refused),
                    static_cast<unsigned long long>(all.unanswered));
        std::fflush(stdout);
        if (in.p99 > boundMs || post.p99 > boundMs || all.busy + all.unanswered > 0) break;
        held = rate;
    }
    std::printf(
        "highest rate with both p99 under %.0f ms and every call answered: %.0f calls a second "
        "(%.0f sign-ins and %.0f posts) through %d servers\n",
        boundMs, held, held / 2, held / 2, servers);
    for (auto& s : shards) {
        for (auto& c : s->conns)
            if (c->peer) enet_peer_disconnect_now(c->peer, 0);
        enet_host_destroy(s->host);
    }
    enet_deinitialize();
    return 0;
}

}  // namespace front

int main(int argc, char** argv) {
    if (argc > 1 && !std::strcmp(argv[1], "--ceiling")) return ceiling::run(argc - 1, argv + 1);
    if (argc > 1 && !std::strcmp(argv[1], "--front")) return front::run(argc - 1, argv + 1);
    size_t clients = 1000;
    int servers = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients")) clients = std::stoul(argv[i + 1]);
        if (!std::strcmp(argv[i], "--servers")) servers = std::stoi(argv[i + 1]);
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (enet_initialize() != 0) return 1;
    auto& cluster = pgtest::Cluster::shared();
    if (!cluster.running()) {
        std::printf("skipped: PostgreSQL: %s\n", cluster.skip().c_str());
        return 0;
    }
    auto db = cluster.newDatabase();
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<ServerProcess>> procs;
    for (int s = 0; s < servers; ++s) {
        dirs.push_back(std::make_unique<TempDir>());
        procs.push_back(std::make_unique<ServerProcess>(
            dirs.back()->path(),
            std::vector<std::string>{"--db", db, "--max-clients", "4095", "--per-address", "4095",
                                     "--accounts-per-minute", "1000000", "--room-size", "2",
                                     "--match-wait", "600", "--trust-times"}));
        if (procs.back()->port() == 0) {
            std::fprintf(stderr, "server %d did not start\n", s + 1);
            return 1;
        }
    }
    // The clients come in groups, each group signing in at once and then posting at once: a
    // connection must sign in within 5 s, and a turn over a hundred clients is short enough not to
    // hide the servers' time.
    std::vector<std::unique_ptr<Client>> cs;
    std::vector<double> signIn, post;
    size_t missingIn = 0, missingPost = 0;
    double turn = 0;
    for (size_t first = 0; first < clients; first += kGroup) {
        std::vector<std::unique_ptr<Client>> group;
        for (size_t i = first; i < std::min(clients, first + kGroup); ++i) {
            // The clients already in keep answering the servers' pings, or they count as gone.
            if (i % 20 == 0)
                for (auto& c : cs) c->pump(0);
            group.push_back(std::make_unique<Client>(procs[i % procs.size()]->port()));
            if (!group.back()->connected()) {
                std::fprintf(stderr, "client %zu did not connect\n", i);
                return 1;
            }
        }
        size_t missing = 0;
        auto in = burst<net::Welcome>(
            group,
            [first](size_t i) {
                return net::Hello{std::nullopt, "Load" + std::to_string(first + i)};
            },
            turn, missing);
        signIn.insert(signIn.end(), in.begin(), in.end());
        missingIn += missing;
        auto posted = burst<net::ScoreTaken>(
            group,
            [first](size_t i) {
                return net::PostScore{static_cast<std::uint8_t>(1 + (first + i) % 20),
                                      static_cast<std::int64_t>(60000 + first + i)};
            },
            turn, missing);
        post.insert(post.end(), posted.begin(), posted.end());
        missingPost += missing;
        for (auto& c : group) cs.push_back(std::move(c));
    }
    std::printf(
        "%zu clients on %d servers, one PostgreSQL 15 on a Unix socket (fsync off), in "
        "groups of %zu at once\n",
        clients, servers, kGroup);
    print("sign-in", signIn, missingIn);
    print("post", post, missingPost);

    // Quick games of ten levels: every two waiting players of a level make a room, wherever they
    // are connected.
    auto begun = Clock::now();
    std::vector<int> answered(cs.size(), 0);
    for (size_t i = 0; i < cs.size(); ++i)
        cs[i]->send(net::QuickGame{1, 3, static_cast<std::int32_t>(1 + i % 10)});
    size_t left = cs.size(), redirected = 0;
    auto end = Clock::now() + Ms(60000);
    Clock::time_point last = begun;
    while (left > 0 && Clock::now() < end) {
        for (size_t i = 0; i < cs.size(); ++i) {
            if (answered[i]) continue;
            cs[i]->pump(0);
            bool room = cs[i]->waitFor<net::RoomReady>(Ms(0)).has_value();
            bool sent = !room && cs[i]->waitFor<net::Redirect>(Ms(0)).has_value();
            if (room || sent) {
                answered[i] = 1;
                redirected += sent;
                --left;
                last = Clock::now();
            }
        }
    }
    size_t rooms = 0;
    for (auto& p : procs)
        for (const auto& l : p->lines()) rooms += l.find(": connected, ") != std::string::npos;
    double seconds = std::chrono::duration<double>(last - begun).count();
    std::printf(
        "matching   %zu rooms in %.2f s: %.0f rooms a second; %zu of %zu players sent to "
        "another server, %zu unanswered\n",
        rooms, seconds, static_cast<double>(rooms) / seconds, redirected, cs.size() - left, left);
    std::printf("longest turn over all clients: %.2f ms\n", turn);
    cs.clear();
    enet_deinitialize();
    return 0;
}
