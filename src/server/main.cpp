// scooter-server: the game server for online races and leaderboards.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "server/server.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) {
    gStop = 1;
}

const char* kUsage = R"(usage: scooter-server --data DIR [options]
  --data DIR           folder of the accounts and leaderboards file (created if missing)
  --port N             UDP port, 0 for any free one (default 7777)
  --bind ADDRESS       IPv4 address to listen on (default 127.0.0.1; 0.0.0.0 for all)
  --match-wait S       seconds a quick game waits for a fourth player (default 10)
  --room-size N        players at which a room connects at once, 2 to 4 (default 4)
  --peer-timeout MS    silence after which a client counts as gone (default 4000)
  --max-clients N      connections at once, 1 to 4095 (default 4000)
  --per-address N      connections at once from one IP address, 1 to 4095 (default 8)
  --accounts-per-minute N
                       new accounts one IP address may open a minute, and at once (default 5)
  --race-rate N        race messages a member may send a second, and at once
                       (default 120: a game sends 60)
  --help               this text
)";

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "scooter-server: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
}

double number(const std::string& option, const char* text, double lo, double hi) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (!*text || *end || !(v >= lo && v <= hi))
        usage(option + " wants a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
}

void logLine(const std::string& text) {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::printf("%s %s\n", stamp, text.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    server::Options options;
    bool haveData = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) usage("unknown option or missing value: " + a);
        const char* v = argv[++i];
        if (a == "--data") {
            options.data = v;
            haveData = true;
        } else if (a == "--port") {
            options.port = static_cast<std::uint16_t>(number(a, v, 0, 65535));
        } else if (a == "--bind") {
            options.address = v;
        } else if (a == "--match-wait") {
            options.matchWait = number(a, v, 0, 3600);
        } else if (a == "--peer-timeout") {
            options.peerTimeoutMs = static_cast<int>(number(a, v, 100, 600000));
        } else if (a == "--race-rate") {
            options.racePerSecond = options.raceBurst = number(a, v, 1, 1e6);
        } else if (a == "--room-size") {
            options.roomSize = static_cast<size_t>(number(a, v, 2, 4));
        } else if (a == "--per-address") {
            options.perAddress = static_cast<size_t>(number(a, v, 1, 4095));
        } else if (a == "--accounts-per-minute") {
            options.accountsPerMinute = options.accountsBurst = number(a, v, 1, 1e6);
        } else if (a == "--max-clients") {
            options.maxClients = static_cast<size_t>(number(a, v, 1, 4095));
        } else {
            usage("unknown option " + a);
        }
    }
    if (!haveData) usage("--data DIR is needed");

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    server::Server srv(options, logLine);
    if (!srv.start()) return 1;
    logLine("listening on " + options.address + ":" + std::to_string(srv.port()));
    srv.run(&gStop);
    return 0;
}
