/*
 * Turns a race recording into a compact byte string and back, and moves that string to and from
 * disk. Writer and Reader are mirror images: encode and decode must make matching calls in the
 * same order, because the bytes carry no field names. encode closes the data with the start of its
 * SHA-256. decode tests size, magic, version and that hash before it parses a field, then hands
 * back either a Replay or an error. readFile wraps decode, and writeFile puts the output of encode
 * under a temporary name before renaming it.
 */
#include "replay/replay_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace replay {

namespace {

constexpr std::uint8_t kMagic[4] = {'S', 'R', 'R', 'P'};
constexpr std::size_t kCheckBytes = 8;  // of the SHA-256: a torn or altered file, not a forger

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 32> out{};
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr);
    return out;
}

class Writer {
  public:
    void byte(std::uint8_t b) { out_.push_back(b); }
    // Seven bits go in each byte, lowest group first, and a set top bit says another byte follows.
    // 300 becomes 0xAC 0x02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7 leaves 2.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<std::uint8_t>(v));
    }
    // Lowest byte first whatever the machine's own order, so files move between machines. At most
    // 8 bytes, since a shift of 64 or more is undefined.
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Stores the float's bit pattern, so it comes back exactly. 1.0f is 0x3F800000 and is written
    // 00 00 80 3F.
    void real(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        fixed(bits, 4);
    }
    void text(const std::string& s) {
        varint(s.size());
        out_.insert(out_.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t>& bytes() { return out_; }

  private:
    std::vector<std::uint8_t> out_;
};

// Reads forward; the first fault is kept and every later read returns zeros.
class Reader {
  public:
    // Holds a view and not a copy: the bytes must outlive the reader.
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The position counts from the start of the reader's span. decode starts that span after the
    // magic and version, so byte 0 in a message is byte 5 of the file.
    void fail(const std::string& why) {
        if (error_.empty()) error_ = why + " (at byte " + std::to_string(at_) + ")";
    }
    std::uint8_t byte() {
        if (!need(1)) return 0;
        return in_[at_++];
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Shifts run 0, 7, ... 63, so ten bytes are the most a number may take. A tenth byte that
        // still announces another ends in the failure below.
        for (int shift = 0; shift < 64; shift += 7) {
            if (!need(1)) return 0;
            const std::uint8_t b = in_[at_++];
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number runs past 64 bits");
        return 0;
    }
    std::uint64_t fixed(int bytes) {
        if (!need(static_cast<std::size_t>(bytes))) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(in_[at_++]) << (8 * i);
        return v;
    }
    float real() {
        const auto bits = static_cast<std::uint32_t>(fixed(4));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::string text(const char* what) {
        const std::uint64_t n = varint();
        if (n > kMaxText) {
            fail(std::string(what) + " is longer than " + std::to_string(kMaxText) + " bytes");
            return {};
        }
        if (!need(n)) return {};
        std::string s(reinterpret_cast<const char*>(in_.data() + at_), n);
        at_ += n;
        return s;
    }
    // A count of at most `limit` items.
    std::size_t count(std::uint64_t limit, const char* what) {
        const std::uint64_t n = varint();
        // Returning 0 on a fault leaves the caller with an empty list, so a bad count never
        // reaches resize.
        if (n > limit) {
            fail(std::string("more ") + what + " than " + std::to_string(limit));
            return 0;
        }
        return static_cast<std::size_t>(n);
    }
    // Cannot wrap below zero, because at_ only advances after need() has agreed.
    std::size_t left() const { return in_.size() - at_; }

  private:
    bool need(std::uint64_t n) {
        if (!ok()) return false;
        // Compares with what is left instead of adding n to at_, since a huge n could overflow
        // that sum.
        if (n > left()) {
            fail("the file is cut off");
            return false;
        }
        return true;
    }
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace

const char* endingName(Ending e) {
    switch (e) {
        case Ending::Finish:
            return "finish";
        case Ending::Fall:
            return "fall";
        case Ending::Quit:
            return "quit";
        case Ending::Restart:
            return "restart";
    }
    // Reached only by a value cast from outside the enumerators.
    return "?";
}

std::vector<std::uint8_t> encode(const Replay& r) {
    Writer w;
    for (std::uint8_t b : kMagic) w.byte(b);
    w.byte(kFormatVersion);
    w.text(r.gameVersion);
    w.text(r.scene);
    for (std::uint8_t b : r.levelDigest) w.byte(b);
    for (int i = 0; i < save::Upgrades::kLineCount; ++i)
        w.byte(static_cast<std::uint8_t>(save::Upgrades::applicable(r.upgrades[i])));
    // A negative balance is stored as 0. As an unsigned varint, -1 would turn into 2^64 - 1, which
    // decode refuses as above a billion.
    w.varint(static_cast<std::uint64_t>(std::max<std::int64_t>(r.coins, 0)));
    w.fixed(r.seed, 8);
    w.text(r.player);
    w.byte(static_cast<std::uint8_t>(r.ending));
    w.real(r.finishTime);
    w.varint(static_cast<std::uint64_t>(r.frames));
    w.varint(r.splits.size());
    for (float s : r.splits) w.real(s);
    w.varint(r.controls.size());
    for (const auto& c : r.controls) w.text(c);
    w.varint(r.events.size());
    std::int64_t last = 0;
    for (const Event& e : r.events) {
        // Events must be in frame order. Frames 100 and 130 are stored as 100 and 30, while a step
        // backwards would wrap to a huge delta that decode refuses.
        w.varint(static_cast<std::uint64_t>(e.frame - last));
        // Packs button and change into one number: control 2 with Click (2) gives 2 * 3 + 2 = 8,
        // and decode gets them back as 8 / 3 = 2 and 8 % 3 = 2. Controls up to 41 stay below 128
        // and so fit one byte. A different kChangeCount would change the meaning of existing
        // files.
        w.varint(static_cast<std::uint64_t>(e.control) * kChangeCount +
                 static_cast<std::uint64_t>(e.change));
        last = e.frame;
    }
    const auto check = sha256(w.bytes());
    w.bytes().insert(w.bytes().end(), check.begin(), check.begin() + kCheckBytes);
    // bytes() returns a reference, so without the move the whole buffer would be copied.
    return std::move(w.bytes());
}

Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded out;
    auto refuse = [&](std::string why) {
        out.error = std::move(why);
        return out;
    };
    if (bytes.size() > kMaxFileBytes)
        return refuse("the file is larger than a replay can be (" + std::to_string(bytes.size()) +
                      " bytes)");
    if (bytes.size() < sizeof kMagic) return refuse("the file is too short to be a replay");
    // Magic and version come before the hash so that a foreign file or another format gets its own
    // message instead of being called damaged.
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return refuse("not a replay file");
    if (bytes.size() < sizeof kMagic + 1) return refuse("the file is cut off");
    if (bytes[sizeof kMagic] != kFormatVersion)
        return refuse("a replay of format " + std::to_string(bytes[sizeof kMagic]) +
                      "; this game reads format " + std::to_string(kFormatVersion));
    // At least 4 + 1 + 8 = 13 bytes, which also keeps the subtraction below from wrapping.
    if (bytes.size() < sizeof kMagic + 1 + kCheckBytes) return refuse("the file is cut off");
    const auto body = bytes.first(bytes.size() - kCheckBytes);
    const auto check = sha256(body);
    if (std::memcmp(check.data(), bytes.data() + body.size(), kCheckBytes) != 0)
        return refuse("the file is cut off or damaged (its check does not match)");

    Reader in(body.subspan(sizeof kMagic + 1));
    Replay r;
    r.gameVersion = in.text("the game version");
    r.scene = in.text("the level name");
    for (auto& b : r.levelDigest) b = in.byte();
    for (int i = 0; i < save::Upgrades::kLineCount; ++i) {
        r.upgrades[i] = in.byte();
        if (r.upgrades[i] > save::Upgrades::kTop) in.fail("an upgrade level above 5");
    }
    const std::uint64_t coins = in.varint();
    if (coins > 1'000'000'000) in.fail("a coin balance above a billion");
    r.coins = static_cast<std::int64_t>(coins);
    r.seed = in.fixed(8);
    r.player = in.text("the player's name");
    const std::uint8_t ending = in.byte();
    // A fault does not stop the parsing. The cast below may hold a meaningless value for a while,
    // but r is dropped at the ok() test near the end.
    if (ending >= kEndingCount) in.fail("an unknown ending");
    r.ending = static_cast<Ending>(ending);
    r.finishTime = in.real();
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // upper limit is 5,184,000 / 60 = 86,400 seconds.
    if (!(r.finishTime >= 0 && r.finishTime <= kMaxFrames / 60.0f))
        in.fail("a finish time out of range");
    const std::uint64_t frames = in.varint();
    if (frames > static_cast<std::uint64_t>(kMaxFrames)) in.fail("more frames than a day");
    r.frames = static_cast<std::int64_t>(frames);
    r.splits.resize(in.count(kMaxSplits, "splits"));
    for (float& s : r.splits) {
        s = in.real();
        if (!(s >= 0 && s <= kMaxFrames / 60.0f)) in.fail("a split time out of range");
    }
    r.controls.resize(in.count(kMaxControls, "buttons"));
    for (auto& c : r.controls) {
        c = in.text("a button name");
        if (c.empty()) in.fail("a button without a name");
    }
    // Each event takes at least two bytes, so a count beyond that is a lie.
    r.events.resize(in.count(in.left() / 2, "events than the file holds"));
    std::int64_t frame = 0;
    for (Event& e : r.events) {
        const std::uint64_t delta = in.varint();
        // frame never passes r.frames, so the difference is not negative. With 200 frames and the
        // last event at 130, a delta of 70 is accepted and 71 refused.
        if (delta > static_cast<std::uint64_t>(r.frames - frame)) {
            in.fail("an event after the end of the race");
            break;
        }
        frame += static_cast<std::int64_t>(delta);
        const std::uint64_t code = in.varint();
        // Also refuses any event when the button list is empty, and keeps the index small enough
        // for the 16-bit field.
        if (code / kChangeCount >= r.controls.size()) {
            in.fail("an event names no button of the race");
            break;
        }
        e.frame = frame;
        e.control = static_cast<std::uint16_t>(code / kChangeCount);
        e.change = static_cast<Change>(code % kChangeCount);
    }
    if (in.ok() && in.left() != 0) in.fail("bytes after the last event");
    if (!in.ok()) return refuse(in.error());
    out.replay = std::move(r);
    return out;
}

Decoded readFile(const std::string& path) {
    Decoded out;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        out.error = path + ": no such file";
        return out;
    }
    // Tested before reading so that an oversized file is not loaded into memory.
    if (std::filesystem::file_size(path, ec) > kMaxFileBytes) {
        out.error = path + ": the file is larger than a replay can be";
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        out.error = path + ": cannot read it";
        return out;
    }
    out = decode(bytes);
    if (!out.replay) out.error = path + ": " + out.error;
    return out;
}

bool writeFile(const std::string& path, const Replay& r, std::string* error) {
    // Takes the error number as an argument because the close and unlink before most calls may
    // change errno. A null error pointer is allowed.
    auto fail = [&](const std::string& what, const std::string& where, int err) {
        if (error) *error = what + " " + where + ": " + std::strerror(err);
        return false;
    };
    const std::vector<std::uint8_t> bytes = encode(r);
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name that already exists, and the next suffix is then tried, from 0 up to
    // 100. Any other error ends the loop at once.
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            return fail("cannot create", temp, errno);
    }
    // write may take only part of the data, so the loop goes on from done; an interrupted call is
    // simply repeated.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write", temp, err);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. close runs even if fsync failed, and the fsync error is reported first.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced || closed) {
        const int err = synced ? synced : closed;
        ::unlink(temp.c_str());
        return fail("cannot write", temp, err);
    }
    // Until this succeeds, an earlier file at path stays untouched.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail("cannot replace", path, err);
    }
    // Syncing the directory makes the rename itself last through a crash. Its result is not
    // reported, as the file is already in place. A bare file name has an empty parent, hence ".".
    const std::string dir = std::filesystem::path(path).parent_path().string();
    if (int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return true;
}

}  // namespace replay
