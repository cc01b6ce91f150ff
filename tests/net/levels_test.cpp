// Players' levels on the real server process: what a publish or a level time must carry before
// the server rides it, the limits a hostile game meets (names, sizes, counts, floods), and
// browsing, downloading and each level's board.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sha256.h"
#include "server/store.h"
#include "tests/net/enet_once.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A level of the game's level format, flat road to its finish.
const std::string kLevel =
    R"({"format": 1, "theme": "meadow", "finish": 100, "road": [[0, 0], [120, 0]]})";

// Sends a whole upload's bytes in chunks, as the game does.
void upload(Client& c, const Bytes& bytes) {
    for (size_t at = 0; at < bytes.size(); at += net::kMaxChunk)
        c.send(net::UploadChunk{Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                          bytes.size(), at + net::kMaxChunk)))});
}

std::optional<net::LevelTaken> publish(Client& c, const std::string& name, const Bytes& file,
                                       const Bytes& replay, std::int64_t ms = 41230) {
    c.send(net::PublishLevel{name, ms, static_cast<std::uint32_t>(file.size()),
                             static_cast<std::uint32_t>(replay.size())});
    Bytes all = file;
    all.insert(all.end(), replay.begin(), replay.end());
    upload(c, all);
    return c.waitFor<net::LevelTaken>(Ms(5000));
}

// Levels kept in the server's file before it starts, as a server that took them would have.
struct Seeded {
    std::vector<server::Digest> levels;  // in publishing order
    std::vector<net::Token> tokens;      // of their authors, Ann's then Bob's
};
Seeded seed(const std::filesystem::path& data, int count) {
    Seeded out;
    std::string error;
    auto store = server::openSqlite(data / "accounts.db", error);
    EXPECT_TRUE(store) << error;
    if (!store) return out;
    std::vector<std::int64_t> authors;
    for (const char* name : {"Ann", "Bob"}) {
        auto token = server::newToken();
        out.tokens.push_back(*token);
        authors.push_back(store->create(*token, name)->id);
    }
    for (int i = 0; i < count; ++i) {
        const std::string text = kLevel + std::string(static_cast<size_t>(i), ' ');
        const Bytes file = bytesOf(text);
        bool fresh = false;
        out.levels.push_back(server::sha256(file));
        EXPECT_TRUE(store->publish(authors[static_cast<size_t>(i % 2)], out.levels.back(),
                                   "Level " + std::string(1, static_cast<char>('A' + i)), 40000 + i,
                                   file, Bytes{1, 2, 3}, fresh))
            << store->error();
    }
    return out;
}

}  // namespace

TEST(PlayersLevels, AreBrowsedAPageAtATimeDownloadedWholeAndEachHasItsBoard) {
    TempDir dir;
    const Seeded seeded = seed(dir.path(), 7);
    ASSERT_EQ(seeded.levels.size(), 7u);
    ServerProcess server(dir.path());
    ASSERT_NE(server.port(), 0);
    Client cy(server.port());
    ASSERT_TRUE(cy.hello("Cy"));

    // Newest first, five a page; the second page has the rest and says no more follow.
    cy.send(net::BrowseLevels{net::LevelOrder::kNewest, 0});
    auto page = cy.waitFor<net::LevelList>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->levels.size(), net::kMaxListEntries);
    EXPECT_TRUE(page->more);
    EXPECT_EQ(page->levels[0].level, seeded.levels[6]);
    EXPECT_EQ(page->levels[0].name, "Level G");
    EXPECT_EQ(page->levels[0].author, "Ann");
    EXPECT_EQ(page->levels[0].authorMs, 40006);
    cy.send(net::BrowseLevels{net::LevelOrder::kNewest, 1});
    page = cy.waitFor<net::LevelList>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page, 1u);
    EXPECT_EQ(page->levels.size(), 2u);
    EXPECT_FALSE(page->more);

    // A download comes whole, in order, and counts as a play: the most played lead.
    for (int i = 0; i < 2; ++i) {
        cy.send(net::DownloadLevel{seeded.levels[2]});
        Bytes file;
        std::uint32_t total = 1;
        while (file.size() < total) {
            auto chunk = cy.waitFor<net::LevelChunk>();
            ASSERT_TRUE(chunk);
            EXPECT_EQ(chunk->level, seeded.levels[2]);
            EXPECT_EQ(chunk->offset, file.size());
            total = chunk->total;
            file.insert(file.end(), chunk->bytes.begin(), chunk->bytes.end());
        }
        EXPECT_EQ(server::sha256(file), seeded.levels[2]);
    }
    cy.send(net::BrowseLevels{net::LevelOrder::kMostPlayed, 0});
    page = cy.waitFor<net::LevelList>();
    ASSERT_TRUE(page && !page->levels.empty());
    EXPECT_EQ(page->levels[0].level, seeded.levels[2]);
    EXPECT_EQ(page->levels[0].plays, 2u);
    cy.send(net::BrowseLevels{net::LevelOrder::kName, 0});
    page = cy.waitFor<net::LevelList>();
    ASSERT_TRUE(page && !page->levels.empty());
    EXPECT_EQ(page->levels[0].name, "Level A");

    // A level the server does not have is said so; a board is the level's alone.
    server::Digest unknown{};
    cy.send(net::DownloadLevel{unknown});
    auto none = cy.waitFor<net::LevelChunk>();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->total, 0u);
    cy.send(net::QueryLevelBoard{seeded.levels[1]});
    auto board = cy.waitFor<net::LevelBoard>();
    ASSERT_TRUE(board);
    EXPECT_EQ(board->level, seeded.levels[1]);
    EXPECT_EQ(board->top, (std::vector<net::BoardEntry>{{1, "Bob", 40001}}));
    EXPECT_FALSE(board->mine);
    Client bob(server.port());
    ASSERT_TRUE(bob.hello("Bob", seeded.tokens[1]));
    bob.send(net::QueryLevelBoard{seeded.levels[1]});
    board = bob.waitFor<net::LevelBoard>();
    ASSERT_TRUE(board && board->mine);
    EXPECT_EQ(board->mine->score, 40001);
    cy.send(net::QueryLevelBoard{unknown});
    board = cy.waitFor<net::LevelBoard>();
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->top.empty());
}

TEST(PlayersLevels, APublishIsRefusedInWordsUnlessItsLevelAndItsReplayHold) {
    TempDir dir;
    const Seeded seeded = seed(dir.path(), 1);
    ServerProcess server(dir.path());
    ASSERT_NE(server.port(), 0);
    Client ann(server.port());
    ASSERT_TRUE(ann.hello("Ann", seeded.tokens[0]));

    struct Case {
        const char* what;
        std::string file;
        const char* says;
    } cases[] = {
        {"not a level", "{\"theme\": 7}", "the level"},
        {"a level published already", kLevel, "published already, as \"Level A\" by Ann"},
        // Nothing is taken on the game's word: the replay rides the level first.
        {"a level whose replay is no replay", kLevel + "\n", "the replay cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto taken = publish(ann, "Mine", bytesOf(c.file), Bytes{9, 9, 9});
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->what, net::Upload::kPublish);
        EXPECT_FALSE(taken->ok);
        EXPECT_NE(taken->reason.find(c.says), std::string::npos) << taken->reason;
    }
    // A time on a level is proved as a publish is.
    ann.send(net::PostLevelTime{seeded.levels[0], 30000, 3});
    upload(ann, Bytes{1, 2, 3});
    auto taken = ann.waitFor<net::LevelTaken>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->what, net::Upload::kTime);
    EXPECT_FALSE(taken->ok);
    ann.send(net::QueryLevelBoard{seeded.levels[0]});
    auto board = ann.waitFor<net::LevelBoard>();
    ASSERT_TRUE(board && board->mine);
    EXPECT_EQ(board->mine->score, 40000);  // the author's own, untouched
}

TEST(PlayersLevels, AHostileGameMeetsLimitsOfNameSizeCountAndRate) {
    TempDir dir;
    const Seeded seeded = seed(dir.path(), 3);
    // Ann has published 2 levels: the most this server takes from one account. One upload of
    // a megabyte in all may arrive at once.
    ServerProcess server(dir.path(), {"--levels-per-account", "2", "--upload-budget", "1"});
    ASSERT_NE(server.port(), 0);
    Client ann(server.port());
    ASSERT_TRUE(ann.hello("Ann", seeded.tokens[0]));
    auto taken = publish(ann, "Third", bytesOf(kLevel + "   "), Bytes{1});
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->ok);
    EXPECT_NE(taken->reason.find("as many as the server takes"), std::string::npos)
        << taken->reason;

    // Names with control bytes or hidden characters, and sizes past the limits, are packets
    // no game writes: the game that sends one is sent away, no upload begun.
    auto publishBytes = [](const std::string& name, std::uint32_t file, std::uint32_t replay) {
        Bytes b;
        b.reserve(64);
        b.push_back(net::kVersion);
        b.push_back(static_cast<std::uint8_t>(net::Type::kPublishLevel));
        b.push_back(static_cast<std::uint8_t>(name.size()));
        for (char ch : name) b.push_back(static_cast<std::uint8_t>(ch));
        for (int shift = 56; shift >= 0; shift -= 8)
            b.push_back(static_cast<std::uint8_t>((41230ull >> shift) & 0xFF));
        for (auto v : {file, replay})
            for (int shift = 24; shift >= 0; shift -= 8)
                b.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
        return b;
    };
    struct Hostile {
        const char* what;
        Bytes packet;
    } hostile[] = {
        {"a terminal escape in the name", publishBytes("Dune\x1b[2J", 100, 10)},
        {"a direction override in the name", publishBytes("A\xE2\x80\xAEnnA", 100, 10)},
        {"an oversize level file", publishBytes("Dune", net::kMaxLevelFile + 1, 10)},
        {"an oversize replay", publishBytes("Dune", 100, net::kMaxLevelReplay + 1)},
        {"the same, well formed, as a control", publishBytes("Dune", 100, 10)},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.what);
        Client eve(server.port());
        ASSERT_TRUE(eve.hello("Eve"));
        eve.sendPlain(h.packet);
        auto away = eve.waitFor<net::Refused>(Ms(500));
        const bool control = h.packet == publishBytes("Dune", 100, 10);
        EXPECT_EQ(away.has_value(), !control);
        if (away) {
            EXPECT_EQ(away->code, net::Refused::Code::kAbuse);
        }
        EXPECT_EQ(eve.count<net::LevelTaken>(), 0u);
    }

    // Bytes past an upload's announced size are abuse, and a game that keeps at it goes.
    Client eve(server.port());
    ASSERT_TRUE(eve.hello("Eve"));
    eve.send(net::PublishLevel{"Big", 41230, 10, 1});
    eve.send(net::UploadChunk{Bytes(12, 'x')});
    eve.pump(100);
    EXPECT_EQ(eve.count<net::LevelTaken>(), 0u);
    for (int i = 0; i < 20 && !eve.disconnected(); ++i) {
        eve.send(net::PublishLevel{"Big", 41230, 10, 1});
        eve.send(net::UploadChunk{Bytes(12, 'x')});
        eve.pump(20);
    }
    auto away = eve.waitFor<net::Refused>(Ms(2000));
    ASSERT_TRUE(away);
    EXPECT_EQ(away->code, net::Refused::Code::kAbuse);

    // Uploads that would hold more than the budget at once are refused busy, and the budget
    // comes back when an upload ends (here, its game going away).
    Client one(server.port()), two(server.port());
    ASSERT_TRUE(one.hello("One"));
    ASSERT_TRUE(two.hello("Two"));
    one.send(net::PublishLevel{"Half", 41230, net::kMaxLevelFile, net::kMaxLevelReplay});
    one.pump(100);
    // (4 KiB short of the rest: the control game above left a small upload behind it.)
    two.send(net::PublishLevel{"Half", 41230, net::kMaxLevelFile - 4096, net::kMaxLevelReplay});
    two.pump(100);
    Client three(server.port());
    ASSERT_TRUE(three.hello("Three"));
    three.send(net::PublishLevel{"More", 41230, 8192, 1});
    auto busy = three.waitFor<net::LevelTaken>();
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy->ok);
    EXPECT_NE(busy->reason.find("busy"), std::string::npos) << busy->reason;
    one.vanish();
    two.vanish();
    auto later = Clock::now() + Ms(8000);  // the server hears they are gone in 3.5 s
    std::optional<net::LevelTaken> ok;
    while (Clock::now() < later) {
        // A refusal comes at once; only an upload the server took gets its bytes.
        three.send(net::PublishLevel{"More", 41230, 8192, 1});
        ok = three.waitFor<net::LevelTaken>(Ms(300));
        if (ok) {
            three.pump(300);  // a game tries again in a moment, not at once
            continue;
        }
        upload(three, Bytes(8193, ' '));
        ok = three.waitFor<net::LevelTaken>();
        break;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->reason.find("busy"), std::string::npos) << ok->reason;

    // A flood of publishes is cut off at the store's rate, in words.
    Client flood(server.port());
    ASSERT_TRUE(flood.hello("Flood"));
    for (int i = 0; i < 60; ++i) flood.send(net::PublishLevel{"F", 41230, 100, 1});
    size_t limited = 0;
    for (auto t = flood.waitFor<net::LevelTaken>(); t; t = flood.waitFor<net::LevelTaken>(Ms(300)))
        limited += t->reason.find("too many uploads") != std::string::npos;
    EXPECT_GT(limited, 0u);
}
