// The game-server protocol: every message survives a round trip, every cut
// or damaged packet is refused with the reason, and nothing out of range is
// ever written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/net/address.h"
#include "engine/net/protocol.h"

namespace net = engine::net;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Fills the token with a run that starts at the seed, so token(7) is 7, 8, 9 and on, wrapping past
// 255. Neighbouring bytes differ, so a field written shifted, reversed or swapped with another
// seed's token fails the comparison after decoding.
net::Token token(std::uint8_t seed) {
    net::Token t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(seed + i);
    return t;
}

// Works like token(), but the starts of neighbouring seeds lie 31 apart. The cast keeps the low
// byte: digest(9) starts at 9 * 31 = 279, stored as 23.
net::LevelDigest digest(std::uint8_t seed) {
    net::LevelDigest d{};
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(seed * 31 + i);
    return d;
}

// Gives the round-trip test its input, and that test covers just what is listed here, so a new
// message kind needs an entry of its own. Every entry must be one that encode() accepts.
std::vector<net::Message> everyKind() {
    // Several kinds appear more than once, to take both sides of an optional or a flag and both
    // ends of a size: Send goes out empty and at kMaxRelayPayload. The pieces of 188 bytes at
    // offset 512 belong to a replay of 700 bytes, so they stop exactly at its end, 512 + 188 =
    // 700.
    return {
        net::Hello{std::nullopt, "Rider"},
        net::Hello{token(7), "Zoë"},
        net::QuickGame{1, 3, 17},
        net::QuickGame{2, 2, -5},
        net::Leave{},
        net::Send{Bytes{'r', 'e', 'a', 'd', 'y', ':', '3'}},
        net::Send{Bytes(net::kMaxRelayPayload, 0xFF)},
        net::Send{{}},
        net::PostScore{20, 38900},
        net::QueryBoard{1},
        net::Welcome{token(1), "Rider"},
        net::Welcome{std::nullopt, "Rider"},
        net::Refused{net::Refused::Code::kUnknownAccount, "no such account"},
        net::Progress{50, {"Rider", "Ann"}},
        net::Progress{0, {}},
        net::RoomReady{"p7", {{"p3", "Ann"}, {"p7", "Rider"}, {"p9", "Bob"}, {"p1", "Cy"}}},
        net::MemberLeft{{"p3", "Ann"}},
        net::Relayed{"p9", Bytes{'p', 'l', 'a', 'y', 'e', 'r', '2', ':', '1'}},
        net::ScoreTaken{4, true, ""},
        net::ScoreTaken{4, false, "level 4 cannot be ridden in 0.00 s"},
        net::KeyOffer{token(3)},
        net::Ready{},
        net::Finish{38900},
        net::Gate{800},
        net::Finished{"p4", 38900},
        net::Finished{"p4", net::Finished::kDidNotFinish},
        net::Join{token(6)},
        net::Redirect{"127.0.0.1:7778", token(8), token(9)},
        net::KeyReply{token(4), token(5)},
        net::Sealed{Bytes(net::kSealTag + 2, 9)},
        net::Sealed{Bytes(net::kMaxPlain, 9)},
        net::Refused{net::Refused::Code::kElsewhere, "signed in from another game"},
        net::BoardPage{
            3, {{1, "Ann", 30000}, {1, "Bob", 30000}, {3, "Cy", 31000}}, {{3, "Cy", 31000}}},
        net::BoardPage{3, {}, std::nullopt},
        net::PostRun{7, 41230, 700, 0, Bytes(net::kMaxRunPiece, 3)},
        net::PostRun{7, 41230, 700, 512, Bytes(188, 4)},
        net::AskRun{7, 9},
        net::RunPiece{7, 0, "Ann", 41230, 700, 512, Bytes(188, 4), ""},
        net::RunPiece{7, 3, "", 0, 0, 0, {}, "no replay is kept there"},
        net::PublishLevel{"Dune Run", 41230, 18000, 700},
        net::PostLevelTime{digest(2), 39990, 650},
        net::UploadChunk{Bytes(net::kMaxChunk, 0x5A)},
        net::BrowseLevels{net::LevelOrder::kMostPlayed, 3},
        net::DownloadLevel{digest(4)},
        net::QueryLevelBoard{digest(5)},
        net::LevelTaken{net::Upload::kPublish, digest(6), true, ""},
        net::LevelTaken{net::Upload::kTime, {}, false, "the replay does not finish the level"},
        net::LevelList{net::LevelOrder::kName, 0, true,
                       std::vector<net::LevelInfo>(net::kMaxListEntries,
                                                   {digest(7), std::string(32, 'n'),
                                                    std::string(24, 'a'), 41230, 12, 18000})},
        net::LevelList{net::LevelOrder::kNewest, 9, false, {}},
        net::LevelChunk{digest(8), 1024, 512, Bytes(net::kMaxChunk, 1)},
        net::LevelChunk{digest(8), 0, 0, {}},
        net::LevelBoard{digest(9), {{1, "Ann", 30000}}, {{1, "Ann", 30000}}},
    };
}

}  // namespace

TEST(Protocol, EveryMessageRoundTripsAndEveryCutOfItIsRefused) {
    for (const auto& m : everyKind()) {
        Bytes wire = net::encode(m);
        // encode() answers an unacceptable message with an empty vector. The assertion ends the
        // test there, before wire[0] and wire[1] are read.
        ASSERT_GE(wire.size(), 2u) << static_cast<int>(net::typeOf(m));
        EXPECT_EQ(wire[0], net::kVersion);
        auto back = net::decode(wire);
        // Must be an assertion that stops the test, since the next check dereferences the message.
        ASSERT_TRUE(back.message) << net::faultName(back.fault);
        EXPECT_EQ(*back.message, m);
        // Runs from no bytes up to one less than the whole packet. Just the absence of a message
        // is checked, because the fault depends on where the cut falls: kEmpty for the first two
        // lengths, something else further on. A format with an optional tail would break this, as
        // a shorter prefix would then be complete.
        for (size_t cut = 0; cut < wire.size(); ++cut)
            EXPECT_FALSE(net::decode(std::span(wire).first(cut)).message)
                << "type " << static_cast<int>(wire[1]) << " cut at " << cut;
        // The decoder has to use up the packet to its last byte. The longest message listed, plus
        // this one byte, must also stay within kMaxPacket, past which the fault is kTooLong
        // instead.
        Bytes longer = wire;
        longer.push_back(0);
        EXPECT_EQ(net::decode(longer).fault, net::Fault::kTrailing);
    }
}

// The packets are put together byte by byte, since encode() refuses the values they need. Many
// type numbers and field layouts are therefore written out here, and a change of the wire format
// must be carried over by hand.
TEST(Protocol, DamagedPacketsAreRefusedWithTheirReason) {
    // Type 1 with token flag 0, then a length byte and the name. The length matches the name
    // given, so a refusal comes from the name's content or size and not from a short packet.
    auto hello = [](std::string name) {
        Bytes b{net::kVersion, 1, 0, static_cast<std::uint8_t>(name.size())};
        b.insert(b.end(), name.begin(), name.end());
        return b;
    };
    // The last four bytes hold a plain 5, which leaves the two opponent counts as the one thing
    // that can be wrong.
    auto quick = [](std::uint8_t lo, std::uint8_t hi) {
        return Bytes{net::kVersion, 2, lo, hi, 0, 0, 0, 5};
    };
    // Type 35: the receiver's identifier, the number of members, then each member's identifier and
    // the one-letter name N, all texts with a length byte in front. room("p1", {"p1"}) becomes,
    // after the version, 35, 2, p, 1, 1, 2, p, 1, 1, N.
    auto room = [](std::string self, std::vector<std::string> ids) {
        Bytes b{net::kVersion, 35, static_cast<std::uint8_t>(self.size())};
        b.insert(b.end(), self.begin(), self.end());
        b.push_back(static_cast<std::uint8_t>(ids.size()));
        for (const auto& id : ids) {
            b.push_back(static_cast<std::uint8_t>(id.size()));
            b.insert(b.end(), id.begin(), id.end());
            b.insert(b.end(), {1, 'N'});
        }
        return b;
    };
    Bytes bigSend{net::kVersion, 4, 0, 0, 1, 1};  // 257 bytes announced
    // All the announced bytes do follow, so the size limit is the only thing broken. The 4 GB case
    // below has no payload at all and still expects kValue, not kTruncated: the limit must be
    // checked before the bytes are looked for.
    bigSend.resize(bigSend.size() + 257, 'x');
    struct Case {
        const char* what;
        Bytes packet;
        net::Fault fault;
    };
    // The two type cases take the number after kAskRun and after kRunPiece, so a type added at the
    // end of either range has to replace the name used here. In the finish case the eight bytes
    // read as -2. The oversized packet is filled with kVersion, so its first byte would pass the
    // version check and the length alone decides.
    const std::vector<Case> cases = {
        {"nothing", {}, net::Fault::kEmpty},
        {"the version alone", {net::kVersion}, net::Fault::kEmpty},
        {"another version", {net::kVersion + 1, 3}, net::Fault::kVersion},
        {"type 0", {net::kVersion, 0}, net::Fault::kType},
        {"type between the two ranges",
         {net::kVersion, static_cast<std::uint8_t>(net::Type::kAskRun) + 1},
         net::Fault::kType},
        {"type past the last",
         {net::kVersion, static_cast<std::uint8_t>(net::Type::kRunPiece) + 1},
         net::Fault::kType},
        {"a negative race time",
         {net::kVersion, 10, 0xFF, 0, 0, 0, 0, 0, 0, 0},
         net::Fault::kValue},
        {"a finish below did-not-finish",
         {net::kVersion, static_cast<std::uint8_t>(net::Type::kFinished), 2, 'p', '4', 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         net::Fault::kValue},
        {"a sealed box shorter than its tag",
         {net::kVersion, 8, 0, 0, 0, 1, 0},
         net::Fault::kValue},
        {"a name past its length", {net::kVersion, 1, 0, 5, 'a', 'b'}, net::Fault::kTruncated},
        {"an empty name", hello(""), net::Fault::kValue},
        {"a name of 25 bytes", hello(std::string(25, 'a')), net::Fault::kValue},
        {"a name with a newline", hello("a\nb"), net::Fault::kValue},
        {"a name cut inside a character", hello("Zo\xC3"), net::Fault::kValue},
        {"an overlong slash", hello("\xC0\xAF"), net::Fault::kValue},
        {"a surrogate", hello("\xED\xA0\x80"), net::Fault::kValue},
        {"a token flag of 2", {net::kVersion, 1, 2, 1, 'a'}, net::Fault::kValue},
        {"no opponents", quick(0, 3), net::Fault::kValue},
        {"fewer at most than at least", quick(2, 1), net::Fault::kValue},
        {"four opponents", quick(1, 4), net::Fault::kValue},
        {"a race message of 257 bytes", bigSend, net::Fault::kValue},
        {"a length of 4 GB", {net::kVersion, 4, 0xFF, 0xFF, 0xFF, 0xFF}, net::Fault::kValue},
        {"board 0", {net::kVersion, 6, 0}, net::Fault::kValue},
        {"board 21", {net::kVersion, 6, 21}, net::Fault::kValue},
        {"a negative time", {net::kVersion, 5, 1, 0x80, 0, 0, 0, 0, 0, 0, 0}, net::Fault::kValue},
        {"a room of one", room("p1", {"p1"}), net::Fault::kValue},
        {"a room without the receiver", room("p1", {"p2", "p3"}), net::Fault::kValue},
        {"a member twice", room("p1", {"p1", "p1"}), net::Fault::kValue},
        {"an identifier with a colon", room("p:1", {"p:1", "p2"}), net::Fault::kValue},
        {"five members", room("p1", {"p1", "p2", "p3", "p4", "p5"}), net::Fault::kValue},
        {"progress past 100", {net::kVersion, 34, 101, 0}, net::Fault::kValue},
        {"a refusal of code 0", {net::kVersion, 33, 0, 0}, net::Fault::kValue},
        {"a refusal of code 10", {net::kVersion, 33, 10, 0}, net::Fault::kValue},
        {"a packet past the limit", Bytes(net::kMaxPacket + 1, net::kVersion),
         net::Fault::kTooLong},
    };
    // These checks let the loop go on after a failure, so one run reports all the wrong cases,
    // each by its description.
    for (const auto& c : cases) {
        auto d = net::decode(c.packet);
        EXPECT_FALSE(d.message) << c.what;
        EXPECT_EQ(d.fault, c.fault) << c.what << ": " << net::faultName(d.fault);
    }
}

// Names that hide what they are, or that a player cannot tell from another's.
TEST(Protocol, NamesAreVisibleAndCannotDisguiseThemselves) {
    // Letters outside ASCII, a space between words and a single character are all allowed.
    for (const char* good : {"Rider", "Zoë", "Ann Lee", "李雷", "Ωmega_2", "a"})
        EXPECT_TRUE(net::validName(good)) << good;
    struct Case {
        const char* what;
        const char* name;
    };
    // These strings are well-formed UTF-8, so the refusal has to come from the characters
    // themselves; broken encodings are among the damaged packets above. Two literals are split
    // before "Ann" because a hex escape takes in every hex digit that follows, and A is one.
    for (const Case& c : std::vector<Case>{
             {"spaces only", "   "},
             {"no-break spaces only", "\xC2\xA0\xC2\xA0"},
             {"an ideographic space only", "\xE3\x80\x80"},
             {"a tab", "a\tb"},
             {"a C1 control", "a\xC2\x85"},
             {"a right-to-left override", "abc\xE2\x80\xAEgpj.exe"},
             {"a left-to-right isolate",
              "\xE2\x81\xA6"
              "Ann"},
             {"a zero-width space", "An\xE2\x80\x8Bn"},
             {"a zero-width joiner", "An\xE2\x80\x8Dn"},
             {"a byte order mark",
              "\xEF\xBB\xBF"
              "Ann"},
             {"a soft hyphen", "An\xC2\xADn"},
             {"a Hangul filler only", "\xE3\x85\xA4"},
             {"a tag character", "Ann\xF3\xA0\x80\x81"},
             {"a line separator", "Ann\xE2\x80\xA8"},
         })
        EXPECT_FALSE(net::validName(c.name)) << c.what;
}

TEST(Protocol, NothingOutOfRangeIsWritten) {
    // Many entries miss a limit by one: 51 bytes at offset 50 of a 100-byte replay end at 101, and
    // 3 bytes at offset 8 of a 10-byte file end at 11. AskRun's second value has to stay below
    // kMaxPageEntries, so the constant itself is already too large.
    const std::vector<net::Message> bad = {
        net::Hello{std::nullopt, ""},
        net::Hello{std::nullopt, "  "},
        net::Sealed{Bytes(net::kMaxPlain + net::kSealTag + 1, 0)},
        net::Hello{std::nullopt, std::string(net::kMaxName + 1, 'a')},
        net::Send{Bytes(net::kMaxRelayPayload + 1, 0)},
        net::QuickGame{0, 3, 1},
        net::PostScore{21, 1000},
        net::RoomReady{"p1", {{"p1", "A"}}},
        net::RoomReady{"p1", {{"p1", "A"}, {"p2", "B"}, {"p3", "C"}, {"p4", "D"}, {"p5", "E"}}},
        net::Relayed{"", Bytes{1}},
        net::BoardPage{1, std::vector<net::BoardEntry>(net::kMaxPageEntries + 1, {1, "A", 1}), {}},
        // Replay pieces past their replay's end, of an empty or too large replay, or empty.
        net::PostRun{1, 40000, 100, 50, Bytes(51, 0)},
        net::PostRun{1, 40000, 0, 0, Bytes(1, 0)},
        net::PostRun{1, 40000, net::kMaxRunBytes + 1, 0, Bytes(10, 0)},
        net::PostRun{1, 40000, 100, 0, {}},
        net::PostRun{1, 40000, 600, 0, Bytes(net::kMaxRunPiece + 1, 0)},
        net::AskRun{1, net::kMaxPageEntries},
        net::RunPiece{1, 0, "", 0, 0, 0, Bytes(1, 0), ""},
        net::RunPiece{1, 0, "Ann", 1, 10, 10, Bytes(1, 0), ""},
        // Players' levels: names that hide or run long, sizes past the limits, empty uploads,
        // chunks outside their file, orders that do not exist.
        net::PublishLevel{"Dune\x1b[2J", 1000, 10, 10},
        net::PublishLevel{std::string(net::kMaxLevelName + 1, 'a'), 1000, 10, 10},
        net::PublishLevel{"Dune", 0, 10, 10},
        net::PublishLevel{"Dune", 1000, net::kMaxLevelFile + 1, 10},
        net::PublishLevel{"Dune", 1000, 10, 0},
        net::PostLevelTime{digest(1), 1000, net::kMaxLevelReplay + 1},
        net::UploadChunk{{}},
        net::UploadChunk{Bytes(net::kMaxChunk + 1, 0)},
        net::BrowseLevels{static_cast<net::LevelOrder>(net::kLevelOrders), 0},
        net::LevelChunk{digest(1), 10, 8, Bytes(3, 0)},
        net::LevelChunk{digest(1), 0, 0, Bytes(1, 0)},
        net::LevelList{net::LevelOrder::kNewest, 0, false,
                       std::vector<net::LevelInfo>(net::kMaxListEntries + 1,
                                                   {digest(1), "Dune", "Ann", 1, 0, 1})},
    };
    // An empty result is the sign of refusal and cannot be mistaken for a packet, which has at
    // least a version and a type byte.
    for (const auto& m : bad)
        EXPECT_TRUE(net::encode(m).empty()) << static_cast<int>(net::typeOf(m));
}

TEST(ServerAddress, HostAndPortOrNothing) {
    auto a = engine::net::parseServerAddress("games.example.org:7777");
    // Stops the test if nothing was parsed, since the lines below read through the result.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "games.example.org");
    EXPECT_EQ(a->port, 7777);
    EXPECT_EQ(engine::net::parseServerAddress("127.0.0.1:1")->text(), "127.0.0.1:1");
    // Ports 0 and 65536 lie just outside the range of 1 to 65535. A sign or a trailing letter is
    // refused too, so the port has to be digits from end to end.
    for (const char* bad : {"", "7777", ":7777", "host:", "host:0", "host:65536", "host:77a",
                            "host:-1", "ho st:7777", "host;rm:7777", "a/b:7777", "host:+7"})
        EXPECT_FALSE(engine::net::parseServerAddress(bad)) << bad;
}

// The packet fuzzers start from seeds of this protocol version: a seed of another stops at the
// version check and teaches the fuzzer nothing of the messages behind it.
TEST(Protocol, TheFuzzersSeedsSpeakThisVersion) {
    namespace fs = std::filesystem;
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // vector, which decode() reports as kEmpty.
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path corpus = SCOOTER_FUZZ_CORPUS;
    // Counted over all three folders, so that empty ones cannot let the test pass without checking
    // anything.
    size_t seeds = 0;
    // Whole packets.
    std::set<net::Type> seeded;
    for (const auto& f : fs::directory_iterator(corpus / "server")) {
        auto d = net::decode(read(f.path()));
        EXPECT_TRUE(d.message) << f.path().filename() << ": " << net::faultName(d.fault);
        if (d.message) seeded.insert(net::typeOf(*d.message));
        ++seeds;
    }
    // Every message of the players' levels and of the replays (a time posted with its replay,
    // a board's run asked for and sent in pieces), both ways, has a seed of its own.
    for (net::Type t :
         {net::Type::kPublishLevel, net::Type::kPostLevelTime, net::Type::kUploadChunk,
          net::Type::kBrowseLevels, net::Type::kDownloadLevel, net::Type::kQueryLevelBoard,
          net::Type::kLevelTaken, net::Type::kLevelList, net::Type::kLevelChunk,
          net::Type::kLevelBoard, net::Type::kPostRun, net::Type::kAskRun, net::Type::kRunPiece})
        EXPECT_TRUE(seeded.count(t)) << "no seed of message type " << static_cast<int>(t);
    // Runs of messages: a length byte before each (the secure channel's, after a first odd
    // byte), or a byte of flags and a length byte (the server reader's).
    auto eachMessage = [&](const fs::path& dir, size_t start, size_t head) {
        for (const auto& f : fs::directory_iterator(dir)) {
            Bytes b = read(f.path());
            // The empty check has to come first, as b[0] needs a byte to read.
            if (start == 1 && (b.empty() || b[0] % 2 == 0)) continue;  // a box as it stands
            // start skips what precedes the first message; head is the number of bytes before each
            // message, the last of them its length. Going on only while a whole head fits also
            // keeps the subtraction below from wrapping round.
            for (size_t at = start; at + head <= b.size();) {
                // A length that promises more than the file holds is cut to what is left. With a
                // head of 2 and the five bytes 0, 5, a, b, c, the length says 5 but 5 - 0 - 2 = 3
                // remain, so n is 3 and the run ends there.
                size_t n = std::min<size_t>(b[at + head - 1], b.size() - at - head);
                // A message of length 0 has no version byte, and at the end of the file the index
                // would lie past the last byte. For the others only the version is compared; the
                // body is not decoded.
                if (n > 0) {
                    EXPECT_EQ(b[at + head], net::kVersion) << f.path().filename() << " at " << at;
                }
                // Moves on by at least the head, so messages of length 0 cannot hold the loop in
                // place.
                at += head + n;
                ++seeds;
            }
        }
    };
    eachMessage(corpus / "sealed", 1, 1);
    eachMessage(corpus / "server_reader", 0, 2);
    EXPECT_GT(seeds, 20u);
}
