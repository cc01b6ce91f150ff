/*
 * Turns messages into packets and packets back into messages. encode writes a version byte, a type
 * byte and then the fields through a Writer; decode checks that header and lets read take the same
 * fields, in the same order, off a Reader. Both helpers remember a failure instead of stopping, so
 * the outcome is looked at once, at the end. encode also decodes what it has just written, so the
 * limits checked in read bind the sender as well as the receiver. A new message therefore needs
 * matching entries in typeOf, encode, read and the ranges of knownType.
 */
#include "engine/net/protocol.h"

#include <type_traits>

namespace engine::net {

namespace {

// Takes one sequence at a time: the lead byte gives the number of bytes that follow and the top
// bits, and each following byte adds six bits. For E2 82 AC, more is 2 and cp goes 0x2, 0x82,
// 0x20AC. An empty string is valid.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t more = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Compares with the bytes left after the lead, so s[i + k] below stays inside the string.
        // The subtraction can't wrap, because i is below s.size() here.
        if (more > s.size() - i - 1) return false;
        for (size_t k = 1; k <= more; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by the number of following bytes. C0 80 decodes to 0 with more at 1,
        // which is under 0x80, so this longer spelling of zero is refused.
        if (cp < kLeast[more] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += more + 1;
    }
    return true;
}

// The code point at s[i] of valid UTF-8, and its length in bytes.
std::uint32_t codePoint(std::string_view s, size_t i, size_t& len) {
    // Checks nothing itself: it reads up to three bytes past i and trusts the lead byte, so the
    // string must have passed validUtf8 first. visibleText sees to that by calling validText
    // before its loop.
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        len = 1;
        return c;
    }
    len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    std::uint32_t cp = c & (0x3F >> (len - 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// Characters that draw nothing or reorder what follows: a name made with them
// can pass for another player's, or hide that it is empty.
bool hiding(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) ||                      // C1 controls
           cp == 0xAD || cp == 0x34F || cp == 0x61C ||        // soft hyphen, joiner, Arabic mark
           cp == 0x115F || cp == 0x1160 || cp == 0x3164 ||    // Hangul fillers
           (cp >= 0x17B4 && cp <= 0x17B5) || cp == 0x180E ||  // Khmer vowels, Mongolian separator
           (cp >= 0x200B && cp <= 0x200F) ||                  // zero widths, direction marks
           (cp >= 0x2028 && cp <= 0x202E) ||                  // separators, embeddings, overrides
           (cp >= 0x2060 && cp <= 0x206F) ||                  // word joiner, isolates, invisibles
           cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFB) ||  // byte order mark, annotations
           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0000 && cp <= 0xE0FFF);  // selectors, tags
}

// Spaces of various widths, and the empty braille pattern 0x2800. Unlike the characters in hiding,
// they may stand in a name, but they don't count as something to see: "A B" passes visibleText and
// a name of spaces alone does not.
bool blank(std::uint32_t cp) {
    return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0x2800;
}

// max counts bytes, not characters: ten letters of two bytes each need a max of 20. An empty
// string passes, so callers that need some text must check for that themselves.
bool validText(std::string_view s, size_t max) {
    if (s.size() > max || !validUtf8(s)) return false;
    // Looks at bytes, which is enough for the ASCII controls, since every byte of a longer
    // sequence is 0x80 or above. The C1 controls therefore pass here and are refused for names by
    // hiding.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// One or more ASCII letters or digits. The ranges are spelled out, so the answer doesn't depend on
// the locale as isalnum would.
bool validId(std::string_view s) {
    if (s.empty() || s.size() > kMaxId) return false;
    for (unsigned char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// Appends fields to a growing buffer. A field over its limit is still appended, but it sets bad_,
// which nothing clears, and take then gives back nothing.
class Writer {
  public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u32(std::uint32_t v) {
        // Highest byte first, whatever the machine's own order: 0x01020304 goes out as 01 02 03
        // 04. Reader::u32 rebuilds it by shifting left as it reads.
        for (int shift = 24; shift >= 0; shift -= 8)
            out_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void u64(std::uint64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    // A negative number travels as its two's complement bits: -1 becomes FF FF FF FF, and
    // Reader::i32 casts it back to -1.
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    // One length byte, then the bytes with no terminator: "abc" becomes 03 61 62 63. A max passed
    // here must be 255 at most, or a permitted length would no longer fit its byte.
    void text(std::string_view s, size_t max) {
        if (s.size() > max) bad_ = true;
        u8(static_cast<std::uint8_t>(s.size() & 0xFF));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    // Like text but with a four-byte length, so a payload may be longer than 255 bytes. The
    // content is raw and is not checked.
    void bytes(std::span<const std::uint8_t> b, size_t max) {
        if (b.size() > max) bad_ = true;
        u32(static_cast<std::uint32_t>(b.size()));
        out_.insert(out_.end(), b.begin(), b.end());
    }
    // A flag byte, then the token's bytes if there is one. They need no length, because the reader
    // takes exactly kTokenBytes.
    void token(const std::optional<Token>& t) {
        u8(t ? 1 : 0);
        if (t) out_.insert(out_.end(), t->begin(), t->end());
    }
    void key(const std::array<std::uint8_t, kKeyBytes>& k) {
        out_.insert(out_.end(), k.begin(), k.end());
    }
    void entry(const BoardEntry& e) {
        u32(e.rank);
        text(e.name, kMaxName);
        i64(e.score);
    }
    void digest(const LevelDigest& d) { out_.insert(out_.end(), d.begin(), d.end()); }
    void fail() { bad_ = true; }
    // Moves the buffer out, so the writer is finished after this call. An empty result can only
    // mean failure when used from encode, which has by then written the two header bytes.
    std::vector<std::uint8_t> take() {
        if (bad_ || out_.size() > kMaxPacket) return {};
        return std::move(out_);
    }

  private:
    std::vector<std::uint8_t> out_;
    bool bad_ = false;
};

// Reads fields off the front of a packet. The first fault sticks: every
// later read gives a zero value, and the caller checks once at the end.
class Reader {
  public:
    // Holds a view and not a copy, so the packet's bytes must outlive the reader. The strings,
    // vectors and arrays it returns are copies and may outlive both.
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

    std::uint8_t u8() {
        if (!need(1)) return 0;
        return in_[pos_++];
    }
    std::uint32_t u32() {
        // Asks for all four bytes before taking the first, so a number cut short gives 0 and
        // leaves pos_ where it was, not a value made of half its bytes.
        if (!need(4)) return 0;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 8) | in_[pos_++];
        return v;
    }
    std::uint64_t u64() {
        if (!need(8)) return 0;
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 8) | in_[pos_++];
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    // Accepts 0 and 1 and nothing else, so a yes has a single spelling on the wire. On a packet
    // that is too short u8 gives 0, which reads as false with the fault set.
    bool flag() {
        std::uint8_t v = u8();
        if (v > 1) value();
        return v == 1;
    }
    std::string text(size_t max) {
        size_t n = u8();
        // The limit is tested before the bytes are looked for, so an overlong length is reported
        // as kValue even when the packet ends early.
        if (n > max) {
            value();
            return {};
        }
        if (!need(n)) return {};
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), n);
        pos_ += n;
        if (!validText(s, max)) value();
        return s;
    }
    std::string name() {
        std::string s = text(kMaxName);
        // After an earlier fault s is empty and there is nothing to judge. Without one, an empty
        // text does reach validName and is refused, so a name read here has something visible in
        // it.
        if (ok() && !validName(s)) value();
        return s;
    }
    std::string id() {
        std::string s = text(kMaxId);
        if (ok() && !validId(s)) value();
        return s;
    }
    std::vector<std::uint8_t> bytes(size_t max) {
        std::uint32_t n = u32();
        // Both this test and need come before the vector is made, so a packet of a few bytes that
        // claims a length of four billion costs no memory.
        if (n > max) {
            value();
            return {};
        }
        if (!need(n)) return {};
        std::vector<std::uint8_t> b(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                    in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return b;
    }
    // nullopt has two meanings: the sender had no token, which is fine, or the packet ended early.
    // They look alike to the caller, and the fault in the reader tells them apart.
    std::optional<Token> token() {
        if (!flag()) return std::nullopt;
        if (!need(kTokenBytes)) return std::nullopt;
        Token t{};
        for (auto& b : t) b = in_[pos_++];
        return t;
    }
    std::array<std::uint8_t, kKeyBytes> key() {
        std::array<std::uint8_t, kKeyBytes> k{};
        if (!need(kKeyBytes)) return k;
        for (auto& b : k) b = in_[pos_++];
        return k;
    }
    // A list's length byte, refused above max.
    size_t count(size_t max) {
        size_t n = u8();
        if (n > max) {
            value();
            // Zero keeps the caller's loop from running at all after a refused length.
            return 0;
        }
        return n;
    }
    BoardEntry entry() {
        BoardEntry e;
        e.rank = u32();
        e.name = name();
        e.score = i64();
        // Ranks start at 1. An entry cut short also reads as rank 0, but value then keeps the
        // kTruncated that was recorded first.
        if (e.rank == 0) value();
        return e;
    }
    LevelDigest digest() {
        LevelDigest d{};
        if (!need(d.size())) return d;
        for (auto& b : d) b = in_[pos_++];
        return d;
    }
    std::string levelName() {
        std::string s = text(kMaxLevelName);
        if (ok() && !validLevelName(s)) value();
        return s;
    }
    LevelOrder order() {
        std::uint8_t o = u8();
        // An out-of-range number is still cast and returned; the fault is what makes decode drop
        // the message. The test relies on the orders running from 0 without gaps, with
        // kLevelOrders one past the last.
        if (o >= kLevelOrders) value();
        return static_cast<LevelOrder>(o);
    }
    std::uint8_t board() {
        std::uint8_t b = u8();
        // Boards count from 1 up to and including kBoards, unlike places on a page, which count
        // from 0.
        if (b < 1 || b > kBoards) value();
        return b;
    }

    // Keeps the first fault. A score message cut short leaves zeros in its later fields, and the
    // range checks that then fail must not turn kTruncated into kValue.
    void value() {
        if (fault_ == Fault::kNone) fault_ = Fault::kValue;
    }
    bool ok() const { return fault_ == Fault::kNone; }
    // Bytes left over after the last field are a fault too, so both ends must agree exactly on a
    // message's layout. They are looked at only if all went well, since after a fault the reader
    // stops early anyway.
    Fault finish() {
        if (ok() && pos_ != in_.size()) fault_ = Fault::kTrailing;
        return fault_;
    }

  private:
    // Every read passes through here, directly or by way of u8 and the other number reads. After a
    // fault it says no, so pos_ stands still for the rest of the message.
    bool need(size_t n) {
        if (!ok()) return false;
        // pos_ never passes the size, so this subtraction can't wrap; pos_ + n on the left could
        // overflow for a huge n.
        if (in_.size() - pos_ < n) {
            fault_ = Fault::kTruncated;
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> in_;
    size_t pos_ = 0;
    Fault fault_ = Fault::kNone;
};

// Each case takes the fields in the order encode writes them and then checks their ranges. A
// message is returned even after a fault, partly filled with zero values, so the result must not
// be used before finish has been asked. The type must have passed knownType.
std::optional<Message> read(Type type, Reader& r) {
    switch (type) {
        case Type::kHello: {
            Hello m;
            m.token = r.token();
            m.name = r.name();
            return m;
        }
        case Type::kQuickGame: {
            QuickGame m;
            m.minOpponents = r.u8();
            m.maxOpponents = r.u8();
            m.variant = r.i32();
            // The upper limit is one less than a room holds because the asking player takes a
            // place too. A minimum of 2 with a maximum of 1 is refused.
            if (m.minOpponents < 1 || m.minOpponents > m.maxOpponents ||
                m.maxOpponents > kMaxRoom - 1)
                r.value();
            return m;
        }
        case Type::kLeave:
            return Leave{};
        case Type::kSend:
            return Send{r.bytes(kMaxRelayPayload)};
        case Type::kPostScore: {
            PostScore m;
            m.board = r.board();
            m.score = r.i64();
            if (m.score < 0) r.value();
            return m;
        }
        case Type::kPostRun: {
            PostRun m;
            m.board = r.board();
            m.score = r.i64();
            m.total = r.u32();
            m.offset = r.u32();
            m.piece = r.bytes(kMaxRunPiece);
            // The piece must lie inside the run. With a total of 100 and an offset of 90, ten
            // bytes pass and eleven don't. The offset is tested before the subtraction, which
            // would wrap if the offset were the larger.
            if (m.score < 0 || m.total == 0 || m.total > kMaxRunBytes || m.piece.empty() ||
                m.offset >= m.total || m.piece.size() > m.total - m.offset)
                r.value();
            return m;
        }
        case Type::kAskRun: {
            AskRun m;
            m.board = r.board();
            m.place = r.u8();
            if (m.place >= kMaxPageEntries) r.value();
            return m;
        }
        case Type::kRunPiece: {
            RunPiece m;
            m.board = r.board();
            m.place = r.u8();
            // Read as plain text, so an empty name passes here where name would refuse it.
            m.name = r.text(kMaxName);
            m.score = r.i64();
            m.total = r.u32();
            m.offset = r.u32();
            m.piece = r.bytes(kMaxRunPiece);
            m.reason = r.text(kMaxText);
            // A total of 0 stands for no run at all, and then the offset must be 0 and the piece
            // empty. Any other total follows the same rules as PostRun, including at least one
            // byte in the piece.
            const bool none = m.total == 0;
            if (m.place >= kMaxPageEntries || m.score < 0 || m.total > kMaxRunBytes ||
                (none && (m.offset != 0 || !m.piece.empty())) ||
                (!none &&
                 (m.piece.empty() || m.offset >= m.total || m.piece.size() > m.total - m.offset)))
                r.value();
            return m;
        }
        case Type::kQueryBoard:
            return QueryBoard{r.board()};
        case Type::kKeyOffer:
            return KeyOffer{r.key()};
        case Type::kSealed: {
            Sealed m{r.bytes(kMaxPlain + kSealTag)};
            // Besides the tag, the box must hold at least two bytes, the same least size decode
            // asks of a packet.
            if (m.box.size() < kSealTag + 2) r.value();
            return m;
        }
        case Type::kReady:
            return Ready{};
        case Type::kFinish: {
            Finish m{r.i64()};
            // Zero milliseconds is accepted here; PublishLevel and PostLevelTime ask for more than
            // zero.
            if (m.ms < 0) r.value();
            return m;
        }
        case Type::kGate:
            return Gate{r.u32()};
        case Type::kJoin:
            return Join{r.key()};
        case Type::kRedirect: {
            Redirect m;
            m.server = r.text(kMaxText);
            if (r.ok() && m.server.empty()) r.value();
            m.key = r.key();
            // Tickets, and the challenge in KeyReply, are as long as a key, so key reads them as
            // well.
            m.ticket = r.key();
            return m;
        }
        case Type::kFinished: {
            Finished m;
            m.member = r.id();
            m.ms = r.i64();
            // kDidNotFinish is the lowest value let through, so a member without a time can be
            // reported in the same field.
            if (m.ms < Finished::kDidNotFinish) r.value();
            return m;
        }
        case Type::kKeyReply: {
            KeyReply m;
            m.key = r.key();
            m.challenge = r.key();
            return m;
        }
        case Type::kWelcome: {
            Welcome m;
            m.token = r.token();
            m.name = r.name();
            return m;
        }
        case Type::kRefused: {
            Refused m;
            std::uint8_t code = r.u8();
            // Codes run from 1 to kFinish. kFinish must stay the last one, or this bound has to
            // move with the enum.
            if (code < 1 || code > static_cast<std::uint8_t>(Refused::Code::kFinish)) r.value();
            m.code = static_cast<Refused::Code>(code);
            m.text = r.text(kMaxText);
            return m;
        }
        case Type::kProgress: {
            Progress m;
            m.percent = r.u8();
            if (m.percent > 100) r.value();
            size_t n = r.count(kMaxRoom);
            // Stopping at the first fault keeps a broken list from being filled up with empty
            // names.
            for (size_t i = 0; i < n && r.ok(); ++i) m.found.push_back(r.name());
            return m;
        }
        case Type::kRoomReady: {
            RoomReady m;
            m.self = r.id();
            size_t n = r.count(kMaxRoom);
            bool selfIn = false;
            for (size_t i = 0; i < n && r.ok(); ++i) {
                Member p;
                p.id = r.id();
                p.name = r.name();
                selfIn = selfIn || p.id == m.self;
                // The new member is compared with those before it and added afterwards, so it
                // never meets itself. The pairwise search stays small because count has capped the
                // list at kMaxRoom.
                for (const auto& q : m.members)
                    if (q.id == p.id) r.value();
                m.members.push_back(std::move(p));
            }
            // A room holds two players at least, the receiver one of them.
            if (r.ok() && (n < 2 || !selfIn)) r.value();
            return m;
        }
        case Type::kMemberLeft: {
            MemberLeft m;
            m.member.id = r.id();
            m.member.name = r.name();
            return m;
        }
        case Type::kRelayed: {
            Relayed m;
            m.sender = r.id();
            m.payload = r.bytes(kMaxRelayPayload);
            return m;
        }
        case Type::kScoreTaken: {
            ScoreTaken m;
            m.board = r.board();
            m.ok = r.flag();
            m.reason = r.text(kMaxText);
            return m;
        }
        case Type::kPublishLevel: {
            PublishLevel m;
            m.name = r.levelName();
            m.ms = r.i64();
            m.levelBytes = r.u32();
            m.replayBytes = r.u32();
            if (m.ms <= 0 || m.levelBytes == 0 || m.levelBytes > kMaxLevelFile ||
                m.replayBytes == 0 || m.replayBytes > kMaxLevelReplay)
                r.value();
            return m;
        }
        case Type::kPostLevelTime: {
            PostLevelTime m;
            m.level = r.digest();
            m.ms = r.i64();
            m.replayBytes = r.u32();
            if (m.ms <= 0 || m.replayBytes == 0 || m.replayBytes > kMaxLevelReplay) r.value();
            return m;
        }
        case Type::kUploadChunk: {
            // A chunk names neither its file nor its offset, unlike LevelChunk, so the receiver
            // has only its place in the sequence to go by. An empty one is refused.
            UploadChunk m{r.bytes(kMaxChunk)};
            if (m.bytes.empty()) r.value();
            return m;
        }
        case Type::kBrowseLevels: {
            BrowseLevels m;
            m.order = r.order();
            m.page = r.u32();
            return m;
        }
        case Type::kDownloadLevel:
            return DownloadLevel{r.digest()};
        case Type::kQueryLevelBoard:
            return QueryLevelBoard{r.digest()};
        case Type::kLevelTaken: {
            LevelTaken m;
            std::uint8_t what = r.u8();
            // The two numbers allowed are the only ones cast to a meaningful Upload; a third kind
            // of upload needs this bound raised.
            if (what < 1 || what > 2) r.value();
            m.what = static_cast<Upload>(what);
            m.level = r.digest();
            m.ok = r.flag();
            m.reason = r.text(kMaxText);
            return m;
        }
        case Type::kLevelList: {
            LevelList m;
            m.order = r.order();
            m.page = r.u32();
            m.more = r.flag();
            size_t n = r.count(kMaxListEntries);
            for (size_t i = 0; i < n && r.ok(); ++i) {
                LevelInfo e;
                e.level = r.digest();
                e.name = r.levelName();
                // Goes through the full name check, as levelName does, so one bad entry costs the
                // whole page: decode gives back all of a message or none of it.
                e.author = r.name();
                e.authorMs = r.i64();
                e.plays = r.u32();
                e.bytes = r.u32();
                m.levels.push_back(std::move(e));
            }
            return m;
        }
        case Type::kLevelChunk: {
            LevelChunk m;
            m.level = r.digest();
            m.total = r.u32();
            m.offset = r.u32();
            // An offset equal to a total above 0 passes the offset test but leaves no room for
            // bytes, and the last test then refuses the empty chunk. So a chunk of a real file has
            // at least one byte.
            m.bytes = r.bytes(kMaxChunk);
            // A chunk lies inside its file; only "no such level" comes without bytes.
            if (m.total > kMaxLevelFile || m.offset > m.total ||
                m.bytes.size() > m.total - m.offset || (m.bytes.empty() != (m.total == 0)))
                r.value();
            return m;
        }
        case Type::kLevelBoard: {
            LevelBoard m;
            m.level = r.digest();
            size_t n = r.count(kMaxPageEntries);
            for (size_t i = 0; i < n && r.ok(); ++i) m.top.push_back(r.entry());
            // The flag says whether the asker's own entry follows. If the packet ends here, flag
            // gives false and the fault is kept.
            if (r.flag()) m.mine = r.entry();
            return m;
        }
        case Type::kBoardPage: {
            BoardPage m;
            m.board = r.board();
            size_t n = r.count(kMaxPageEntries);
            for (size_t i = 0; i < n && r.ok(); ++i) m.top.push_back(r.entry());
            if (r.flag()) m.mine = r.entry();
            return m;
        }
    }
    return std::nullopt;
}

// Four separate ranges, each named by its first and last type. A type added at the end of a range
// must replace the name used here, and every number inside a range needs its case in read, which
// otherwise returns nullopt without setting a fault.
bool knownType(std::uint8_t t) {
    return (t >= static_cast<std::uint8_t>(Type::kHello) &&
            t <= static_cast<std::uint8_t>(Type::kAskRun)) ||
           (t >= static_cast<std::uint8_t>(Type::kWelcome) &&
            t <= static_cast<std::uint8_t>(Type::kRunPiece)) ||
           (t >= static_cast<std::uint8_t>(Type::kPublishLevel) &&
            t <= static_cast<std::uint8_t>(Type::kQueryLevelBoard)) ||
           (t >= static_cast<std::uint8_t>(Type::kLevelTaken) &&
            t <= static_cast<std::uint8_t>(Type::kLevelBoard));
}

}  // namespace

namespace {
// Needs at least one character that is neither blank nor hidden, and a single hidden one spoils
// the whole name. validText has to come first, because codePoint relies on valid UTF-8. Each call
// sets len, which carries the loop to the next character.
bool visibleText(std::string_view name, size_t max) {
    if (name.empty() || !validText(name, max)) return false;
    bool visible = false;
    for (size_t i = 0, len = 0; i < name.size(); i += len) {
        std::uint32_t cp = codePoint(name, i, len);
        if (hiding(cp)) return false;
        visible = visible || !blank(cp);
    }
    return visible;
}
}  // namespace

bool validName(std::string_view name) {
    return visibleText(name, kMaxName);
}

bool validLevelName(std::string_view name) {
    return visibleText(name, kMaxLevelName);
}

// std::visit must find a handler for each alternative, so a message added to the variant doesn't
// compile until it has its line here and in encode.
Type typeOf(const Message& message) {
    return std::visit(Overload{[](const Hello&) { return Type::kHello; },
                               [](const QuickGame&) { return Type::kQuickGame; },
                               [](const Leave&) { return Type::kLeave; },
                               [](const Send&) { return Type::kSend; },
                               [](const PostScore&) { return Type::kPostScore; },
                               [](const QueryBoard&) { return Type::kQueryBoard; },
                               [](const KeyOffer&) { return Type::kKeyOffer; },
                               [](const Sealed&) { return Type::kSealed; },
                               [](const KeyReply&) { return Type::kKeyReply; },
                               [](const Ready&) { return Type::kReady; },
                               [](const Finish&) { return Type::kFinish; },
                               [](const Gate&) { return Type::kGate; },
                               [](const Finished&) { return Type::kFinished; },
                               [](const Join&) { return Type::kJoin; },
                               [](const Redirect&) { return Type::kRedirect; },
                               [](const Welcome&) { return Type::kWelcome; },
                               [](const Refused&) { return Type::kRefused; },
                               [](const Progress&) { return Type::kProgress; },
                               [](const RoomReady&) { return Type::kRoomReady; },
                               [](const MemberLeft&) { return Type::kMemberLeft; },
                               [](const Relayed&) { return Type::kRelayed; },
                               [](const ScoreTaken&) { return Type::kScoreTaken; },
                               [](const BoardPage&) { return Type::kBoardPage; },
                               [](const PublishLevel&) { return Type::kPublishLevel; },
                               [](const PostLevelTime&) { return Type::kPostLevelTime; },
                               [](const UploadChunk&) { return Type::kUploadChunk; },
                               [](const BrowseLevels&) { return Type::kBrowseLevels; },
                               [](const DownloadLevel&) { return Type::kDownloadLevel; },
                               [](const QueryLevelBoard&) { return Type::kQueryLevelBoard; },
                               [](const LevelTaken&) { return Type::kLevelTaken; },
                               [](const LevelList&) { return Type::kLevelList; },
                               [](const LevelChunk&) { return Type::kLevelChunk; },
                               [](const LevelBoard&) { return Type::kLevelBoard; },
                               [](const PostRun&) { return Type::kPostRun; },
                               [](const AskRun&) { return Type::kAskRun; },
                               [](const RunPiece&) { return Type::kRunPiece; }},
                      message);
}

// Returns string literals, so the caller has nothing to free and may keep the pointer. The "?" is
// for a number outside the enum.
const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::kNone:
            return "none";
        case Fault::kEmpty:
            return "empty";
        case Fault::kVersion:
            return "version";
        case Fault::kType:
            return "type";
        case Fault::kTruncated:
            return "truncated";
        case Fault::kTrailing:
            return "trailing bytes";
        case Fault::kValue:
            return "value";
        case Fault::kTooLong:
            return "too long";
    }
    return "?";
}

// Returns an empty vector when the message can't be sent, so callers must check for that. A Gate
// with inMs at 1000 becomes six bytes: the version, the type and 00 00 03 E8.
std::vector<std::uint8_t> encode(const Message& message) {
    Writer w;
    w.u8(kVersion);
    w.u8(static_cast<std::uint8_t>(typeOf(message)));
    std::visit(Overload{
                   [&](const Hello& m) {
                       w.token(m.token);
                       if (!validName(m.name)) w.fail();
                       w.text(m.name, kMaxName);
                   },
                   [&](const QuickGame& m) {
                       w.u8(m.minOpponents);
                       w.u8(m.maxOpponents);
                       w.i32(m.variant);
                   },
                   [&](const Leave&) {},
                   [&](const Send& m) { w.bytes(m.payload, kMaxRelayPayload); },
                   [&](const PostScore& m) {
                       w.u8(m.board);
                       w.i64(m.score);
                   },
                   [&](const QueryBoard& m) { w.u8(m.board); },
                   [&](const PostRun& m) {
                       w.u8(m.board);
                       w.i64(m.score);
                       w.u32(m.total);
                       w.u32(m.offset);
                       w.bytes(m.piece, kMaxRunPiece);
                   },
                   [&](const AskRun& m) {
                       w.u8(m.board);
                       w.u8(m.place);
                   },
                   [&](const RunPiece& m) {
                       w.u8(m.board);
                       w.u8(m.place);
                       w.text(m.name, kMaxName);
                       w.i64(m.score);
                       w.u32(m.total);
                       w.u32(m.offset);
                       w.bytes(m.piece, kMaxRunPiece);
                       w.text(m.reason, kMaxText);
                   },
                   [&](const KeyOffer& m) { w.key(m.key); },
                   [&](const Sealed& m) { w.bytes(m.box, kMaxPlain + kSealTag); },
                   [&](const KeyReply& m) {
                       w.key(m.key);
                       w.key(m.challenge);
                   },
                   [&](const Ready&) {},
                   [&](const Finish& m) { w.i64(m.ms); },
                   [&](const Gate& m) { w.u32(m.inMs); },
                   [&](const Join& m) { w.key(m.ticket); },
                   [&](const Redirect& m) {
                       if (m.server.empty()) w.fail();
                       w.text(m.server, kMaxText);
                       w.key(m.key);
                       w.key(m.ticket);
                   },
                   [&](const Finished& m) {
                       w.text(m.member, kMaxId);
                       w.i64(m.ms);
                   },
                   [&](const Welcome& m) {
                       w.token(m.token);
                       // The name isn't checked on the way out here; the read back at the end of
                       // encode runs it through Reader::name and turns a bad one into an empty
                       // result.
                       w.text(m.name, kMaxName);
                   },
                   [&](const Refused& m) {
                       w.u8(static_cast<std::uint8_t>(m.code));
                       w.text(m.text, kMaxText);
                   },
                   [&](const Progress& m) {
                       // Must look at the full size, since the count below is cut to one byte: 256
                       // names would be announced as 0.
                       if (m.found.size() > kMaxRoom) w.fail();
                       w.u8(m.percent);
                       w.u8(static_cast<std::uint8_t>(m.found.size()));
                       for (const auto& n : m.found) w.text(n, kMaxName);
                   },
                   [&](const RoomReady& m) {
                       if (m.members.size() > kMaxRoom) w.fail();
                       w.text(m.self, kMaxId);
                       w.u8(static_cast<std::uint8_t>(m.members.size()));
                       for (const auto& p : m.members) {
                           w.text(p.id, kMaxId);
                           w.text(p.name, kMaxName);
                       }
                   },
                   [&](const MemberLeft& m) {
                       w.text(m.member.id, kMaxId);
                       w.text(m.member.name, kMaxName);
                   },
                   [&](const Relayed& m) {
                       w.text(m.sender, kMaxId);
                       w.bytes(m.payload, kMaxRelayPayload);
                   },
                   [&](const ScoreTaken& m) {
                       w.u8(m.board);
                       w.u8(m.ok ? 1 : 0);
                       w.text(m.reason, kMaxText);
                   },
                   [&](const PublishLevel& m) {
                       w.text(m.name, kMaxLevelName);
                       w.i64(m.ms);
                       w.u32(m.levelBytes);
                       w.u32(m.replayBytes);
                   },
                   [&](const PostLevelTime& m) {
                       w.digest(m.level);
                       w.i64(m.ms);
                       w.u32(m.replayBytes);
                   },
                   [&](const UploadChunk& m) { w.bytes(m.bytes, kMaxChunk); },
                   [&](const BrowseLevels& m) {
                       w.u8(static_cast<std::uint8_t>(m.order));
                       w.u32(m.page);
                   },
                   [&](const DownloadLevel& m) { w.digest(m.level); },
                   [&](const QueryLevelBoard& m) { w.digest(m.level); },
                   [&](const LevelTaken& m) {
                       w.u8(static_cast<std::uint8_t>(m.what));
                       w.digest(m.level);
                       w.u8(m.ok ? 1 : 0);
                       w.text(m.reason, kMaxText);
                   },
                   [&](const LevelList& m) {
                       if (m.levels.size() > kMaxListEntries) w.fail();
                       w.u8(static_cast<std::uint8_t>(m.order));
                       w.u32(m.page);
                       w.u8(m.more ? 1 : 0);
                       w.u8(static_cast<std::uint8_t>(m.levels.size()));
                       for (const auto& e : m.levels) {
                           w.digest(e.level);
                           w.text(e.name, kMaxLevelName);
                           w.text(e.author, kMaxName);
                           w.i64(e.authorMs);
                           w.u32(e.plays);
                           w.u32(e.bytes);
                       }
                   },
                   [&](const LevelChunk& m) {
                       w.digest(m.level);
                       w.u32(m.total);
                       w.u32(m.offset);
                       w.bytes(m.bytes, kMaxChunk);
                   },
                   [&](const LevelBoard& m) {
                       // As with the other lists, the size is tested before it is narrowed to its
                       // length byte.
                       if (m.top.size() > kMaxPageEntries) w.fail();
                       w.digest(m.level);
                       w.u8(static_cast<std::uint8_t>(m.top.size()));
                       for (const auto& e : m.top) w.entry(e);
                       w.u8(m.mine ? 1 : 0);
                       if (m.mine) w.entry(*m.mine);
                   },
                   [&](const BoardPage& m) {
                       if (m.top.size() > kMaxPageEntries) w.fail();
                       w.u8(m.board);
                       w.u8(static_cast<std::uint8_t>(m.top.size()));
                       for (const auto& e : m.top) w.entry(e);
                       w.u8(m.mine ? 1 : 0);
                       if (m.mine) w.entry(*m.mine);
                   },
               },
               message);
    // The writer checks lengths but few values. A PostScore with a score of -1 is written without
    // complaint, and it is the decode below that refuses it, at the price of reading each outgoing
    // packet once.
    auto out = w.take();
    // What this side writes, the other side must read back: a message with a
    // field out of range never leaves.
    if (!out.empty() && !decode(out).message) return {};
    return out;
}

// Gives either a message with kNone or no message and the reason. The size comes first because the
// next tests read the first two bytes; a packet of a single byte counts as empty as well.
Decoded decode(std::span<const std::uint8_t> packet) {
    if (packet.size() < 2) return {std::nullopt, Fault::kEmpty};
    if (packet.size() > kMaxPacket) return {std::nullopt, Fault::kTooLong};
    // The version must match exactly, older or newer alike, and it is tested before the type
    // because another version may number its types differently.
    if (packet[0] != kVersion) return {std::nullopt, Fault::kVersion};
    if (!knownType(packet[1])) return {std::nullopt, Fault::kType};
    Reader r(packet.subspan(2));
    auto message = read(static_cast<Type>(packet[1]), r);
    // finish must be asked before the message is handed on: it reports faults met during the read
    // and also catches bytes left over after it.
    Fault fault = r.finish();
    if (fault != Fault::kNone) return {std::nullopt, fault};
    return {std::move(message), Fault::kNone};
}

}  // namespace engine::net
