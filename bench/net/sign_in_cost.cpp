// Wall time of a sign-in on 127.0.0.1: a new connection, its key exchange and
// the sealed sign-in of an account the server knows, until its welcome, one
// after the other against the real server process. Prints p50, p99 and max.
//
//   sign_in_cost [--count 200] [--fresh]   (--fresh: each sign-in opens a new account)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/net/server_fixture.h"

using namespace nettest;

int main(int argc, char** argv) {
    int count = 200;
    bool fresh = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--fresh"))
            fresh = true;
        else {
            std::fprintf(stderr, "usage: sign_in_cost [--count N] [--fresh]\n");
            return 2;
        }
    }
    TempDir dir;
    ServerProcess server(dir.path(), {"--accounts-per-minute", "1000000"});
    if (server.port() == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    std::optional<net::Token> token;
    {
        Client first(server.port());
        auto welcome = first.hello("Bench");
        if (!welcome || !welcome->token) {
            std::fprintf(stderr, "no first account\n");
            return 1;
        }
        token = welcome->token;
    }
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        Client c(server.port());
        auto welcome = fresh ? c.hello("Bench") : c.hello("Bench", token);
        auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!welcome) {
            std::fprintf(stderr, "sign-in %d failed\n", i + 1);
            return 1;
        }
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
    };
    std::printf(
        "%d sign-ins (%s) on 127.0.0.1, connection to welcome: p50 %.2f ms, p99 %.2f ms, "
        "max %.2f ms\n",
        count, fresh ? "each a new account" : "a known account", at(0.5), at(0.99), ms.back());
    return 0;
}
