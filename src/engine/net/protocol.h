#pragma once
// The messages between the game and its game server. Each message is one ENet
// packet: a version byte, a type byte, then the type's fields in a fixed
// order. Integers are big-endian; a text is a length byte and that many bytes
// of UTF-8. decode() takes any bytes at all and either gives back exactly one
// well-formed message or refuses them; encode(decode(b)) == b for every b it
// accepts.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace engine::net {

// Bumped whenever a message changes shape; a peer of another version is refused.
inline constexpr std::uint8_t kVersion = 3;
// Largest race message a game may send through the server, in bytes.
inline constexpr std::size_t kMaxRelayPayload = 256;
// Largest message either side writes, in bytes (a full leaderboard page fits).
inline constexpr std::size_t kMaxPlain = 640;
// Bytes a sealed message adds to the one inside: the authentication tag.
inline constexpr std::size_t kSealTag = 16;
// Largest packet either side accepts, in bytes: a sealed message of kMaxPlain.
inline constexpr std::size_t kMaxPacket = kMaxPlain + kSealTag + 6;
// Longest display name, in bytes of UTF-8.
inline constexpr std::size_t kMaxName = 24;
// Longest participant identifier, in bytes.
inline constexpr std::size_t kMaxId = 16;
// Longest error or refusal text, in bytes.
inline constexpr std::size_t kMaxText = 160;
// Players in one room at most.
inline constexpr std::size_t kMaxRoom = 4;
// Leaderboards: one per level.
inline constexpr int kBoards = 20;
// Entries in one leaderboard page at most.
inline constexpr std::size_t kMaxPageEntries = 10;
// A replay that goes with a posted time, or comes back for a ghost, travels in pieces of
// at most this many bytes, and is at most kMaxRunBytes whole: an hour of riding that changes
// the pedals every 0.3 s is about 32 KB.
inline constexpr std::size_t kMaxRunPiece = 512;
inline constexpr std::size_t kMaxRunBytes = 64 * 1024;
// Bytes of an account token (256 random bits).
inline constexpr std::size_t kTokenBytes = 32;
// Bytes of a key-exchange public key and of the server's challenge.
inline constexpr std::size_t kKeyBytes = 32;

// ENet channels: control messages go reliable and in order on one, race
// messages unreliable on the other, so a lost position never holds up a room event.
inline constexpr std::uint8_t kControlChannel = 0;
inline constexpr std::uint8_t kRaceChannel = 1;
inline constexpr std::size_t kChannels = 2;

// Players' own levels, shared through the server: the longest name (bytes of UTF-8), the
// largest level file and author's or racer's replay taken (bytes), the bytes of one upload
// or download chunk and the levels of one page of a browse.
inline constexpr std::size_t kMaxLevelName = 32;
inline constexpr std::size_t kMaxLevelFile = 256 * 1024;
inline constexpr std::size_t kMaxLevelReplay = 256 * 1024;
inline constexpr std::size_t kMaxChunk = 512;
inline constexpr std::size_t kMaxListEntries = 5;

using Token = std::array<std::uint8_t, kTokenBytes>;
// A player's level is known by the SHA-256 of its file's bytes.
using LevelDigest = std::array<std::uint8_t, 32>;
using PublicKey = std::array<std::uint8_t, kKeyBytes>;
using Challenge = std::array<std::uint8_t, kKeyBytes>;

struct Member {
    std::string id;    // the server's identifier, unique within the room
    std::string name;  // the account's display name
    bool operator==(const Member&) const = default;
};

struct BoardEntry {
    std::uint32_t rank = 0;  // 1 is best; equal scores share a rank
    std::string name;
    std::int64_t score = 0;  // milliseconds
    bool operator==(const BoardEntry&) const = default;
};

// --- game to server ---------------------------------------------------------
// First message of a connection, in the clear: the game's key for this
// connection alone. The server answers with a KeyReply, and from then on
// every control message either way travels inside a Sealed one.
struct KeyOffer {
    PublicKey key{};
    bool operator==(const KeyOffer&) const = default;
};
// A control message encrypted and authenticated with the connection's keys
// (see secure_channel.h); either side sends it.
struct Sealed {
    std::vector<std::uint8_t> box;
    bool operator==(const Sealed&) const = default;
};
// First sealed message of a connection. Without a token the server opens a
// new account and sends its token back; with one it signs in to that
// account. The name becomes the account's display name.
struct Hello {
    std::optional<Token> token;
    std::string name;
    bool operator==(const Hello&) const = default;
};
// Asks to be matched with minOpponents..maxOpponents players of the same variant.
struct QuickGame {
    std::uint8_t minOpponents = 1;
    std::uint8_t maxOpponents = 3;
    std::int32_t variant = 0;
    bool operator==(const QuickGame&) const = default;
};
// Leaves the pending request or the open room.
struct Leave {
    bool operator==(const Leave&) const = default;
};
// A race message for the other members of the sender's room.
struct Send {
    std::vector<std::uint8_t> payload;
    bool operator==(const Send&) const = default;
};
// A time on a level's leaderboard; the account keeps its best.
struct PostScore {
    std::uint8_t board = 0;  // level 1..kBoards
    std::int64_t score = 0;  // milliseconds
    bool operator==(const PostScore&) const = default;
};
// A time on a level's leaderboard with the replay that rode it, one piece of the replay a
// message, in order on the control channel (the first at offset 0 starts the post). The
// server rides the replay again and keeps the time only if the replay finishes at it; its
// ScoreTaken answers when the whole replay is in and proved.
struct PostRun {
    std::uint8_t board = 0;
    std::int64_t score = 0;           // milliseconds
    std::uint32_t total = 0;          // bytes of the whole replay, 1..kMaxRunBytes
    std::uint32_t offset = 0;         // where this piece starts in it
    std::vector<std::uint8_t> piece;  // 1..kMaxRunPiece bytes, within total
    bool operator==(const PostRun&) const = default;
};
// Asks for the replay of the entry at `place` (0 the best) of a board's top ten: the ghost
// of another player to race against. The server answers with RunPieces.
struct AskRun {
    std::uint8_t board = 0;
    std::uint8_t place = 0;  // 0..kMaxPageEntries-1
    bool operator==(const AskRun&) const = default;
};
// Asks for a leaderboard's best entries and the account's own.
struct QueryBoard {
    std::uint8_t board = 0;
    bool operator==(const QueryBoard&) const = default;
};

// The game's level is loaded and its racer stands at the start; the server
// opens the gate when every member has said so.
struct Ready {
    bool operator==(const Ready&) const = default;
};
// The game's racer crossed the finish in this race time (milliseconds from
// the end of its countdown); the server checks it against its own clock of
// the race before the room hears of it.
struct Finish {
    std::int64_t ms = 0;
    bool operator==(const Finish&) const = default;
};

// Takes the place a room on another server kept for this account: the
// one-time ticket that server's Redirect carried, sent once signed in here.
struct Join {
    Token ticket{};
    bool operator==(const Join&) const = default;
};

// Offers a level to the server's players: its file's bytes and then its author's replay follow
// in UploadChunks. The server rides the replay on the level and takes the level only when it
// finishes in ms (the race clock at the finish, in whole milliseconds as the clock shows it).
struct PublishLevel {
    std::string name;
    std::int64_t ms = 0;
    std::uint32_t levelBytes = 0;
    std::uint32_t replayBytes = 0;
    bool operator==(const PublishLevel&) const = default;
};
// A time on a published level's board, proved as a publish is: its replay follows in UploadChunks.
struct PostLevelTime {
    LevelDigest level{};
    std::int64_t ms = 0;
    std::uint32_t replayBytes = 0;
    bool operator==(const PostLevelTime&) const = default;
};
// The next bytes of the upload under way (one at a time per connection).
struct UploadChunk {
    std::vector<std::uint8_t> bytes;
    bool operator==(const UploadChunk&) const = default;
};
enum class LevelOrder : std::uint8_t { kNewest, kMostPlayed, kName };
inline constexpr std::uint8_t kLevelOrders = 3;
// Asks for a page (from 0) of the server's levels in an order.
struct BrowseLevels {
    LevelOrder order = LevelOrder::kNewest;
    std::uint32_t page = 0;
    bool operator==(const BrowseLevels&) const = default;
};
// Asks for a level's file; it comes back in LevelChunks and counts as played once.
struct DownloadLevel {
    LevelDigest level{};
    bool operator==(const DownloadLevel&) const = default;
};
// Asks for a published level's board.
struct QueryLevelBoard {
    LevelDigest level{};
    bool operator==(const QueryLevelBoard&) const = default;
};

// --- server to game ---------------------------------------------------------
// The server's lasting public key (the game pins it at first contact) and a
// fresh challenge that makes this connection's keys its own: a sign-in
// captured from another connection does not open under them.
struct KeyReply {
    PublicKey key{};
    Challenge challenge{};
    bool operator==(const KeyReply&) const = default;
};
// Signed in. The token is present only when the account was just opened.
struct Welcome {
    std::optional<Token> token;
    std::string name;
    bool operator==(const Welcome&) const = default;
};
// A request was refused or failed; the text is for the player.
struct Refused {
    // kLimited: a leaderboard asked for too often; the request is dropped, nothing else.
    enum class Code : std::uint8_t {
        kVersion = 1,
        kUnknownAccount,
        kBadRequest,
        kBusy,
        kAbuse,
        kLimited,
        kElsewhere,  // the account signed in from another game; this connection ends
        kNotReady,   // taken out of the room: not ready in time
        kFinish,     // a finish the server's clock of the race does not allow; not relayed
    };
    Code code = Code::kBadRequest;
    std::string text;
    bool operator==(const Refused&) const = default;
};
// Matchmaking goes on: the players found so far, self included.
struct Progress {
    std::uint8_t percent = 0;  // 0..100
    std::vector<std::string> found;
    bool operator==(const Progress&) const = default;
};
// The room is connected: every member gets the same list in the same order.
struct RoomReady {
    std::string self;  // the receiver's own identifier, one of the members
    std::vector<Member> members;
    bool operator==(const RoomReady&) const = default;
};
// A member left the room or its connection timed out.
struct MemberLeft {
    Member member;
    bool operator==(const MemberLeft&) const = default;
};
// A race message from another member; the server sets the sender.
struct Relayed {
    std::string sender;
    std::vector<std::uint8_t> payload;
    bool operator==(const Relayed&) const = default;
};
// Whether a posted score was taken, and why not.
struct ScoreTaken {
    std::uint8_t board = 0;
    bool ok = false;
    std::string reason;  // for the player; empty when taken
    bool operator==(const ScoreTaken&) const = default;
};
// The start gate of the room opens this long after the message left the
// server (milliseconds). It goes once reliably and in copies on the race
// channel: a game opens its gate at the earliest moment any copy gives.
struct Gate {
    std::uint32_t inMs = 0;
    bool operator==(const Gate&) const = default;
};
// A member's finish as the server took it; every member gets it, the
// finisher too, so every game places the same times. A finish the server
// refused reaches the other members as kDidNotFinish: that racer is out.
struct Finished {
    static constexpr std::int64_t kDidNotFinish = -1;
    std::string member;   // identifier
    std::int64_t ms = 0;  // race time, or kDidNotFinish
    bool operator==(const Finished&) const = default;
};
// The quick game was matched into a room that another server of the same
// database hosts: connect there ("HOST:PORT", whose lasting key this is),
// sign in with the same account and Join with the ticket.
struct Redirect {
    std::string server;
    PublicKey key{};
    Token ticket{};
    bool operator==(const Redirect&) const = default;
};
// A piece of the replay an AskRun asked for, in order; total 0 (and no piece) when the
// board keeps none there, with the reason in words.
struct RunPiece {
    std::uint8_t board = 0;
    std::uint8_t place = 0;
    std::string name;                 // whose run it is (empty when none)
    std::int64_t score = 0;           // its time, milliseconds
    std::uint32_t total = 0;          // bytes of the whole replay, 0..kMaxRunBytes
    std::uint32_t offset = 0;         // where this piece starts
    std::vector<std::uint8_t> piece;  // up to kMaxRunPiece bytes, within total
    std::string reason;               // why there is none (total 0)
    bool operator==(const RunPiece&) const = default;
};
// A leaderboard's best entries (best first) and the account's own, if any.
struct BoardPage {
    std::uint8_t board = 0;
    std::vector<BoardEntry> top;
    std::optional<BoardEntry> mine;
    bool operator==(const BoardPage&) const = default;
};

// What an upload was: a level published, or a time on its board.
enum class Upload : std::uint8_t { kPublish = 1, kTime };
// The server's word on an upload: taken, or refused and why (for the player).
struct LevelTaken {
    Upload what = Upload::kPublish;
    LevelDigest level{};  // the level's digest as the server computed it (zero when unknown)
    bool ok = false;
    std::string reason;
    bool operator==(const LevelTaken&) const = default;
};
// One published level as a browse lists it.
struct LevelInfo {
    LevelDigest level{};
    std::string name;
    std::string author;         // the publishing account's display name
    std::int64_t authorMs = 0;  // the author's proved time, the level's medals are set from
    std::uint32_t plays = 0;    // downloads
    std::uint32_t bytes = 0;    // the file's size
    bool operator==(const LevelInfo&) const = default;
};
struct LevelList {
    LevelOrder order = LevelOrder::kNewest;
    std::uint32_t page = 0;
    bool more = false;  // a later page has levels
    std::vector<LevelInfo> levels;
    bool operator==(const LevelList&) const = default;
};
// A piece of a downloaded level's file, in order from offset 0. total 0: the server has no such
// level (and no bytes).
struct LevelChunk {
    LevelDigest level{};
    std::uint32_t total = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const LevelChunk&) const = default;
};
// A published level's best entries (best first) and the account's own, if any.
struct LevelBoard {
    LevelDigest level{};
    std::vector<BoardEntry> top;
    std::optional<BoardEntry> mine;
    bool operator==(const LevelBoard&) const = default;
};

enum class Type : std::uint8_t {
    kHello = 1,
    kQuickGame,
    kLeave,
    kSend,
    kPostScore,
    kQueryBoard,
    kKeyOffer,
    kSealed,
    kReady,
    kFinish,
    kJoin,
    kPostRun,
    kAskRun,
    kWelcome = 32,
    kRefused,
    kProgress,
    kRoomReady,
    kMemberLeft,
    kRelayed,
    kScoreTaken,
    kBoardPage,
    kKeyReply,
    kGate,
    kFinished,
    kRedirect,
    kRunPiece,
    // Players' levels, numbered apart from the messages above.
    kPublishLevel = 20,
    kPostLevelTime,
    kUploadChunk,
    kBrowseLevels,
    kDownloadLevel,
    kQueryLevelBoard,
    kLevelTaken = 64,
    kLevelList,
    kLevelChunk,
    kLevelBoard,
};

using Message =
    std::variant<Hello, QuickGame, Leave, Send, PostScore, QueryBoard, KeyOffer, Sealed, Ready,
                 Finish, Welcome, Refused, Progress, RoomReady, MemberLeft, Relayed, ScoreTaken,
                 BoardPage, KeyReply, Gate, Finished, Join, Redirect, PublishLevel, PostLevelTime,
                 UploadChunk, BrowseLevels, DownloadLevel, QueryLevelBoard, LevelTaken, LevelList,
                 LevelChunk, LevelBoard, PostRun, AskRun, RunPiece>;

// Why decode() refused a packet.
enum class Fault : std::uint8_t {
    kNone,
    kEmpty,      // no bytes, or only the version
    kVersion,    // another protocol version
    kType,       // unknown type byte
    kTruncated,  // a field runs past the end
    kTrailing,   // bytes left over after the last field
    kValue,      // a field is out of its range (a name too long, bad UTF-8, ...)
    kTooLong,    // longer than kMaxPacket
};

struct Decoded {
    std::optional<Message> message;
    Fault fault = Fault::kNone;
};

// The packet's bytes for a message. Fields out of range (too long a name,
// too many members) are a programming error of the sender: encode() cuts
// nothing, it returns an empty packet, which no peer accepts.
std::vector<std::uint8_t> encode(const Message& message);
Decoded decode(std::span<const std::uint8_t> packet);

// True for a display name the server accepts: 1..kMaxName bytes of valid
// UTF-8 with something visible in it, and none of the characters that hide
// or disguise a name: controls (C0 and C1), direction overrides and
// isolates, zero-width and other invisible characters, line separators.
bool validName(std::string_view name);
// The same rules for a level's name, of 1..kMaxLevelName bytes.
bool validLevelName(std::string_view name);
// Visits a Message with one lambda per type: std::visit(Overload{...}, m).
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// The type of a message, for logs and counters.
Type typeOf(const Message& message);
const char* faultName(Fault fault);

}  // namespace engine::net
