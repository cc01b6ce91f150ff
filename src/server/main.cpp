// scooter-server: the game server for online races and leaderboards.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "server/game_prover.h"
#include "server/server.h"

namespace {

// Set by onSignal() and passed by address to srv.run(), which is how a signal reaches the running
// server. sig_atomic_t keeps the write whole when the handler interrupts other code, and volatile
// makes the flag be read from memory again at each look.
volatile std::sig_atomic_t gStop = 0;

// Nothing but the flag is touched here: a handler can interrupt code that holds the lock of stdout
// or of the allocator, so printing or allocating could hang the process.
void onSignal(int) {
    gStop = 1;
}

// Passed to the server as its log function, and used by main() for the first line. The text goes
// through "%s", so a percent sign in it is printed as it stands.
void logLine(const std::string& text) {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    // gmtime_r fills a local buffer where gmtime would share a static one, so calls from several
    // threads do not mix their times.
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    // The stamp takes 20 characters and its closing zero, so 32 leaves room to spare.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::printf("%s %s\n", stamp, text.c_str());
    // Into a pipe or a file stdout is buffered in blocks; without the flush, lines would show late
    // and be lost if the process were killed.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // CLI11 writes into these fields during parse(), and only for options that were given, so the
    // defaults of Options hold for the rest.
    server::Options options;
    // CLI11 reads every option the same way as the game's: whole numbers where a
    // count is meant ("--port 1.5" is refused), a range for each, the reason on
    // standard error with status 2.
    CLI::App cli("The game server for ScooterRush's online races and leaderboards.",
                 "scooter-server");
    cli.set_version_flag("--version", std::string("scooter-server ") + SCOOTER_VERSION);
    std::string data;
    cli.add_option("--data", data,
                   "folder of the server's key and, without --db, of its accounts and "
                   "leaderboards file (made if missing)");
    bool status = false;
    cli.add_flag("--status", status,
                 "print every server of the --db database with its players, rooms, posts a "
                 "second and database latency, then exit");
    cli.add_option("--public-address", options.publicAddress,
                   "with a shared --db: the address games of other servers are sent to for a "
                   "room here (default: the --bind address)");
    cli.add_option("--status-every", options.statusSeconds,
                   "seconds between the status lines in the log (default 60)")
        ->check(CLI::Range(1.0, 86400.0));
    cli.add_option("--db", options.db,
                   "a PostgreSQL database that several servers share, as a libpq connection "
                   "string (postgresql://USER@HOST:PORT/NAME; a password belongs in PGPASSFILE, "
                   "not here); default: the SQLite file in the data folder");
    cli.add_option("--port", options.port, "UDP port, 0 for any free one (default 7777)")
        ->check(CLI::Range(0, 65535));
    cli.add_option("--bind", options.address,
                   "IPv4 address to listen on (default 127.0.0.1; 0.0.0.0 for all)");
    cli.add_option("--match-wait", options.matchWait,
                   "seconds a quick game waits for a fourth player (default 10)")
        ->check(CLI::Range(0.0, 3600.0));
    cli.add_option("--room-size", options.roomSize,
                   "players at which a room connects at once, 2 to 4 (default 4)")
        ->check(CLI::Range(2, 4));
    cli.add_option(
           "--peer-timeout", options.peerTimeoutMs,
           "milliseconds in which nothing at all heard from a client makes it count as gone "
           "(default 3500)")
        ->check(CLI::Range(100, 600000));
    cli.add_option("--ready-wait", options.readyWaitMs,
                   "milliseconds after which a room member that is not ready is taken out "
                   "(default 15000)")
        ->check(CLI::Range(100, 600000));
    cli.add_option("--race-pace", options.racePace,
                   "games race at this many times real time, for the server's clock of the race "
                   "(headless tests; default 1)")
        ->check(CLI::Range(0.1, 1000.0));
    cli.add_option("--max-clients", options.maxClients,
                   "connections at once, 1 to 4095 (default 4000)")
        ->check(CLI::Range(1, 4095));
    cli.add_option("--per-address", options.perAddress,
                   "connections at once from one IP address, 1 to 4095 (default 8)")
        ->check(CLI::Range(1, 4095));
    cli.add_option("--workers", options.workers,
                   "threads for the store's calls, each with its own connection (default 4)")
        ->check(CLI::Range(1, 64));
    cli.add_option("--store-delay", options.storeDelayMs,
                   "milliseconds every store call waits first: the server under a slow database "
                   "(load tests; default 0)")
        ->check(CLI::Range(0, 60000));
    cli.add_option("--levels-per-account", options.levelsPerAccount,
                   "players' levels one account may publish (default 50)")
        ->check(CLI::Range(0, 100000));
    // The option counts MiB while the field counts bytes: the default is shifted down here and the
    // result is shifted back up after parsing, so 64 MiB becomes 64 << 20 = 67108864 bytes.
    size_t uploadMiB = options.uploadBudget >> 20;
    cli.add_option("--upload-budget", uploadMiB,
                   "MiB of level files and replays arriving at once, of every client (default 64)")
        ->check(CLI::Range(1, 65536));
    // Zero means "not given": both ranges start at 1, so a parsed value cannot be 0, and the
    // defaults in Options are then left alone.
    double accounts = 0, race = 0;
    cli.add_option("--accounts-per-minute", accounts,
                   "new accounts one IP address may open a minute, and at once (default 5)")
        ->check(CLI::Range(1.0, 1e6));
    cli.add_option("--race-rate", race,
                   "race messages a member may send a second, and at once (default 120)")
        ->check(CLI::Range(1.0, 1e6));
    std::string assets;
    cli.add_option("--assets", assets,
                   "the game's data folder whose levels ride posted replays again (default: the "
                   "game's own)");
    bool trust = false;
    cli.add_flag("--trust-times", trust,
                 "take posted times as posted, without riding their replays (a server without "
                 "the game's data)");
    cli.add_option("--proof-queue", options.proofQueue,
                   "posted times waiting for their proof at once, 1 to 10000 (default 32)")
        ->check(CLI::Range(1, 10000));
    std::string verifyBoard;
    cli.add_option("--verify-board", verifyBoard,
                   "ride again the replay of every time kept on level LEVEL's board (1 to 20; "
                   "'levels': every player's level's; 'all': both), print a line for each and "
                   "exit 0 when every one is proved, else 1")
        ->check([](const std::string& v) -> std::string {
            if (v == "all" || v == "levels") return "";
            try {
                // stoi stops at the first character that is no digit, so the whole text must have
                // been used: "12x" gives 12 with used = 2 of 3 and is refused. Text without a
                // number, or one too large for int, throws and falls through to the refusal below.
                size_t used = 0;
                int n = std::stoi(v, &used);
                if (used == v.size() && n >= 1 && n <= 20) return "";
            } catch (const std::exception&) {
            }
            return "LEVEL is 1 to 20, 'levels' or 'all'";
        });
    try {
        // Nothing above has run yet but declarations: the variables take their values here, so
        // code that reads them belongs below this block.
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // --help and --version end parsing by throwing a Success, which exit() prints with status
        // 0. Success derives from ParseError, so this handler has to come first or help would be
        // reported as an error.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "scooter-server: %s\n(try --help)\n", e.what());
        return 2;
    }
    // Comes before the check of --data, since the status is read from the --db database and needs
    // no data folder.
    if (status) return server::printStatus(options.db);
    if (data.empty()) {
        std::fprintf(stderr, "scooter-server: --data is required\n(try --help)\n");
        return 2;
    }
    options.data = data;
    // The check on the option has already limited the text to "all", "levels" or a whole number
    // from 1 to 20, so stoi cannot throw here. The process ends with the result of the proof,
    // without starting a server.
    if (!verifyBoard.empty())
        return server::verifyBoards(options.db, options.data,
                                    verifyBoard == "all"      ? server::kEveryBoard
                                    : verifyBoard == "levels" ? server::kPlayersLevels
                                                              : std::stoi(verifyBoard),
                                    assets, std::cout, std::cerr);
    // With --trust-times the prover keeps its default from Options, and no maker of headless games
    // is handed to the server.
    if (!trust) options.prover = server::gameProver(assets);
    options.uploadBudget = uploadMiB << 20;
    // One number sets both the steady rate and the burst: with 5, an address may open five
    // accounts at once and then five a minute.
    if (accounts > 0) options.accountsPerMinute = options.accountsBurst = accounts;
    if (race > 0) options.racePerSecond = options.raceBurst = race;

    // Zeroed, so sa_flags lacks SA_RESTART: a blocking system call that a signal interrupts can
    // return early instead of being resumed. The handlers are in place before start(), so a signal
    // during startup is kept in gStop.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    server::Server srv(options, logLine);
    if (!srv.start()) return 1;
    // The port is asked of the server rather than taken from the options, because --port 0 leaves
    // the choice open until start().
    logLine("listening on " + options.address + ":" + std::to_string(srv.port()));
    srv.run(&gStop);
    return 0;
}
