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

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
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

int main(int argc, char** argv) {
    if (argc > 1 && !std::strcmp(argv[1], "--ceiling")) return ceiling::run(argc - 1, argv + 1);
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
