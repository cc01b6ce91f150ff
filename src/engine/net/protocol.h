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
inline constexpr std::uint8_t kVersion = 2;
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
// Bytes of an account token (256 random bits).
inline constexpr std::size_t kTokenBytes = 32;
// Bytes of a key-exchange public key and of the server's challenge.
inline constexpr std::size_t kKeyBytes = 32;

// ENet channels: control messages go reliable and in order on one, race
// messages unreliable on the other, so a lost position never holds up a room event.
inline constexpr std::uint8_t kControlChannel = 0;
inline constexpr std::uint8_t kRaceChannel = 1;
inline constexpr std::size_t kChannels = 2;

using Token = std::array<std::uint8_t, kTokenBytes>;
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
// finisher too, so every game places the same times.
struct Finished {
    std::string member;  // identifier
    std::int64_t ms = 0;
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
// A leaderboard's best entries (best first) and the account's own, if any.
struct BoardPage {
    std::uint8_t board = 0;
    std::vector<BoardEntry> top;
    std::optional<BoardEntry> mine;
    bool operator==(const BoardPage&) const = default;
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
};

using Message =
    std::variant<Hello, QuickGame, Leave, Send, PostScore, QueryBoard, KeyOffer, Sealed, Ready,
                 Finish, Welcome, Refused, Progress, RoomReady, MemberLeft, Relayed, ScoreTaken,
                 BoardPage, KeyReply, Gate, Finished, Join, Redirect>;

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
