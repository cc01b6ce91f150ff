/*
 * Connects the game to a game server over ENet, with a LocalServices beside it for profiles, local
 * scores and the leaderboard screen. Requests wait in members such as request_, scores_, runs_ and
 * share_; connect() opens the link and onReady() sends what is waiting once the server has
 * welcomed the player. The link goes through connecting, keying and signing in to ready, moved on
 * by poll(), which drains ENet's events on the frame thread into onPacket() and onMessage(). A
 * keeper thread services the same ENet host when frames stall, so wire_ guards the host, the peer
 * and the stored events. onLinkLost() is the common way down: it answers what was queued with a
 * failure, goes back to the configured server and ends an open room.
 */
#include "engine/services/net_services.h"

#include <enet/enet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/game.h"
#include "engine/net/peer.h"

namespace engine::services {

namespace {

using Clock = std::chrono::steady_clock;
// The server-key functions below reuse the token reader and writer, so the build has to stop if
// the two types ever part.
static_assert(std::is_same_v<net::Token, net::PublicKey>, "one file format holds both");

// Two lowercase digits a byte, high half first: 0xa7 gives index 10, then 7, hence "a7".
std::string hex(const net::Token& t) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : t) out += {kHex[b >> 4], kHex[b & 15]};
    return out;
}

// The strict inverse of hex(): a wrong length, an uppercase digit or a foreign character gives
// nullopt and no partial token.
std::optional<net::Token> unhex(const std::string& s) {
    if (s.size() != 2 * net::kTokenBytes) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    net::Token t{};
    for (size_t i = 0; i < t.size(); ++i) {
        int hi = digit(s[2 * i]), lo = digit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "a7" gives hi 10 and lo 7, so 10 * 16 + 7 = 167.
        t[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return t;
}

// Every server's token in the file; lines that do not read are left out.
std::map<std::string, net::Token> readTokens(const std::filesystem::path& file) {
    // A file that cannot be opened reads as an empty map, which is the normal state before the
    // first token is kept.
    std::map<std::string, net::Token> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string server, token;
        if (!(words >> server >> token)) continue;
        // Words after the second are ignored, and a later line for the same server replaces an
        // earlier one.
        if (auto t = unhex(token); t && net::parseServerAddress(server)) out[server] = *t;
    }
    return out;
}

}  // namespace

// Reads the file afresh at each call. A missing file, a line that does not read and an unknown
// server all give nullopt.
std::optional<net::Token> loadToken(const std::filesystem::path& file, const std::string& server) {
    auto all = readTokens(file);
    auto it = all.find(server);
    if (it == all.end()) return std::nullopt;
    return it->second;
}

namespace {

// Writes the whole map to a temporary file and renames it over the old one, so a failure on the
// way leaves the old file in place.
bool writeTokens(const std::filesystem::path& file, const std::map<std::string, net::Token>& all) {
    std::string text;
    for (const auto& [s, t] : all) text += s + " " + hex(t) + "\n";
    // Created 0600 from the start, so the token is never readable by others,
    // not even for a moment; the rename replaces the old file whole.
    auto temp = file;
    // The process id keeps two running games from writing into the same temporary file. It lies
    // beside the target because a rename works only within one file system.
    temp += ".tmp-" + std::to_string(getpid());
    // O_TRUNC empties a leftover of the same name, and O_NOFOLLOW makes the call fail if a
    // symbolic link stands there.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open() applies only when the file is created; a leftover would keep its
    // old one.
    bool ok = fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        // write() may take less than it was given. Of 300 bytes with 200 taken, the next round
        // starts at offset 200 with 100 left.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The data is on the disk before the rename, so a crash in between cannot leave the final name
    // on an incomplete file.
    ok = ok && fsync(fd) == 0;
    // close() stands first so that it runs even when an earlier step has failed; the other way
    // round, the descriptor would leak.
    ok = close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

// Reads, changes one entry and writes everything back, so other servers keep their lines. No token
// removes the server's entry. Lines that readTokens() could not read are gone after the rewrite.
bool storeToken(const std::filesystem::path& file, const std::string& server,
                const std::optional<net::Token>& token) {
    auto all = readTokens(file);
    if (token)
        all[server] = *token;
    else
        all.erase(server);
    return writeTokens(file, all);
}

// The key file has the same line format as the token file, with a public key in place of the
// token.
std::optional<net::PublicKey> loadServerKey(const std::filesystem::path& file,
                                            const std::string& server) {
    return loadToken(file, server);
}

bool storeServerKey(const std::filesystem::path& file, const std::string& server,
                    const net::PublicKey& key) {
    auto all = readTokens(file);
    all[server] = key;
    return writeTokens(file, all);
}

// Takes over the local services. An address that does not parse is logged and leaves address_
// empty, which connect() and the online requests take to mean there is no server.
NetServices::NetServices(Game& game, std::unique_ptr<LocalServices> local, NetOptions options)
    : game_(game), local_(std::move(local)), options_(std::move(options)) {
    if (!options_.server.empty()) {
        address_ = net::parseServerAddress(options_.server);
        // home_ keeps the configured server, while address_ may move to a room's server and back.
        home_ = address_;
        if (!address_)
            game_.log().line("services: the game server address is not HOST:PORT: " +
                             options_.server);
    }
    // Comes before any use of ENet and is paired with enet_deinitialize() in the destructor.
    enet_initialize();
    net::secureInit();
    room_ =
        std::make_unique<WaitingRoomScreen>(*this, [this] { game_.removeOverlay(room_.get()); });
    // Started last, because the thread reads options_, wire_ and host_ as soon as it runs.
    keeper_ = std::jthread([this](std::stop_token stop) { keep(stop); });
}

// Keeps the connection alive while the frame thread is busy, for example loading a level. It
// receives and acknowledges but handles nothing, since the handlers belong to the frame thread.
void NetServices::keep(std::stop_token stop) {
    const auto stall = std::chrono::milliseconds(options_.stallMs);
    // The wait needs some lock to release; this one is local because nothing else is protected by
    // it.
    std::mutex sleep;
    while (!stop.stop_requested()) {
        {
            std::unique_lock<std::mutex> lock(sleep);
            // The predicate stays false, so the wait ends by time or by the stop request. With a
            // stall of 200 ms it wakes about every 100 ms and steps in between 200 and 300 ms
            // after the last poll.
            keeperWake_.wait_for(lock, stop, stall / 2, [] { return false; });
        }
        std::lock_guard<std::recursive_mutex> hold(wire_);
        // poll() renews polled_, so as long as frames come in time the keeper leaves the host to
        // it.
        if (!host_ || Clock::now() - polled_ < stall) continue;
        // Events are put aside for poll() in the order they came. At 4096 of them the host is no
        // longer serviced here until poll() has taken them.
        ENetEvent e;
        while (stalled_.size() < 4096 && enet_host_service(host_, &e, 0) > 0) stalled_.push_back(e);
        net::shortenResendWaits(host_);
        enet_host_flush(host_);
    }
}

// Sends queued packets now instead of with the next poll(). wire_ is recursive, so callers that
// already hold it may use the functions that lock it.
void NetServices::flush() {
    std::lock_guard<std::recursive_mutex> hold(wire_);
    if (host_) enet_host_flush(host_);
}

const WaitingRoomScreen* NetServices::waitingRoom() const {
    const auto& all = game_.overlays();
    return std::find(all.begin(), all.end(), room_.get()) != all.end() ? room_.get() : nullptr;
}

void NetServices::showWaitingRoom() {
    if (waitingRoom()) return;
    room_->reset();
    game_.addOverlay(room_.get());
}

// The keeper is stopped and joined before disconnect() destroys the host it uses. The stop request
// also ends its wait, so join() does not sit out the interval. Requests still queued are not
// answered.
NetServices::~NetServices() {
    keeper_.request_stop();
    keeper_.join();
    disconnect();
    enet_deinitialize();
}

void NetServices::later(FrameTask task) {
    // A task that outlives this object finds alive_ expired and does nothing, so the captured this
    // is not used.
    game_.post([alive = std::weak_ptr<int>(alive_), task = std::move(task)] {
        if (!alive.expired()) task();
    });
}

void NetServices::schedulePoll() {
    if (pollPosted_) return;
    pollPosted_ = true;
    later([this] {
        // Cleared before poll() runs, because poll() calls schedulePoll() again while there is
        // something to watch.
        pollPosted_ = false;
        poll();
    });
}

// Builds the name one whole character at a time: characters the protocol does not allow are left
// out, and the first that does not fit ends it. A name with nothing usable becomes "Player".
std::string NetServices::helloName() const {
    std::string name = local_->displayName();
    // The server takes a short printable name; a longer one is cut at a character.
    std::string out;
    for (size_t i = 0; i < name.size();) {
        size_t len = 1;
        auto c = static_cast<unsigned char>(name[i]);
        // The first byte of a UTF-8 character tells its length: 0xC3 is at least 0xC0 but below
        // 0xE0, so the character takes two bytes.
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        std::string piece = name.substr(i, len);
        i += len;
        // Stops instead of skipping, so that a shorter character further on is not pulled forward.
        // With one byte left, a two-byte character ends the name.
        if (out.size() + piece.size() > net::kMaxName) break;
        if (net::validName(out + piece)) out += piece;
    }
    return out.empty() ? "Player" : out;
}

// The local sign-in decides the result. The server connection is only started here, so done may
// get true while the server is still unreachable.
void NetServices::signIn(Completion done) {
    local_->signIn([this, alive = std::weak_ptr<int>(alive_), done = std::move(done)](bool ok) {
        // done is called even if this object has gone; only the part that uses members depends on
        // alive_.
        if (!alive.expired() && ok && address_) connect();
        if (done) done(ok);
    });
}

// Does nothing when a connection exists or a lookup is running, so callers can ask for it before
// each request without checking.
void NetServices::connect() {
    if (host_ || !address_ || link_ == Link::kResolving) return;
    ENetAddress a{};
    // Succeeds for an address written in digits, which needs no lookup and can be used at once.
    if (enet_address_set_host_ip(&a, address_->host.c_str()) == 0) {
        connectTo(a.host);
        return;
    }
    // A name is looked up on a thread of its own: the game runs on, the waiting room says it is
    // connecting, and poll() takes the answer.
    link_ = Link::kResolving;
    connectStarted_ = Clock::now();
    // Shared with the thread, so an answer that comes after poll() or disconnect() let go of it
    // still has somewhere valid to be written.
    lookup_ = std::make_shared<Lookup>();
    // Detached, because a lookup under way cannot be called off. The closure holds copies and no
    // this, so the thread may outlive the services.
    std::thread([lookup = lookup_, name = address_->host] {
        addrinfo hints{};
        // ENet's address holds a 32-bit IPv4 host, so other families are not asked for.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        // Stays 0 when the lookup fails, which is how poll() recognises a failure.
        std::uint32_t host = 0;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found)
            host = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        if (found) freeaddrinfo(found);
        // Locked only once the lookup is over, so poll() does not wait for the network when it
        // takes the same mutex.
        std::lock_guard<std::mutex> done(lookup->mutex);
        lookup->host = host;
        lookup->done = true;
    }).detach();
    schedulePoll();
}

// Opens the ENet host and the first attempt to connect. The numeric address is kept in
// serverHost_, so knock() can try again without another lookup.
void NetServices::connectTo(std::uint32_t host) {
    std::lock_guard<std::recursive_mutex> hold(wire_);
    serverHost_ = host;
    // A client host: no address to listen on, room for one peer and no bandwidth limits.
    host_ = enet_host_create(nullptr, 1, net::kChannels, 0, 0);
    ++session_;
    // The host is tested first because knock() uses it. On failure onLinkLost() clears up what was
    // opened and answers the requests that were waiting.
    if (!host_ || !knock()) {
        onLinkLost("cannot open a connection");
        return;
    }
    host_->maximumPacketSize = net::kMaxPacket;
    net::countDatagrams(host_);
    link_ = Link::kConnecting;
    // A new connection first tries the account kept in the token file.
    freshAccount_ = false;
    // Starts the clock again, so the time spent on the name lookup is not taken from the time to
    // connect.
    connectStarted_ = Clock::now();
    schedulePoll();
}

// Starts an attempt on the existing host, at first and again after a failed one. connectStarted_
// is left alone, so repeated attempts share one time limit.
bool NetServices::knock() {
    std::lock_guard<std::recursive_mutex> hold(wire_);
    // The host has a single peer slot, which the old attempt has to give up before a new one can
    // have it.
    if (peer_) enet_peer_reset(peer_);
    ENetAddress a{};
    a.host = serverHost_;
    a.port = address_->port;
    peer_ = enet_host_connect(host_, &a, net::kChannels, 0);
    if (!peer_) return false;
    net::guessFirstRoundTrip(peer_);
    // A channel's keys belong to one connection; the new attempt exchanges its own.
    channel_.reset();
    net::keepAlive(peer_);
    live_.begin(Clock::now());
    // ENet's peer now points into live_. disconnect() takes the pointer out before it closes the
    // peer.
    peer_->data = &live_.hearing;
    return true;
}

// Closes the link and drops its state. Waiting scores, runs and the room are left to the caller:
// onLinkLost() fails them, while onRedirect() carries them over to the next server.
void NetServices::disconnect() {
    std::lock_guard<std::recursive_mutex> hold(wire_);
    lookup_.reset();  // its answer, if it ever comes, goes nowhere
    for (auto& e : stalled_)
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    // The packets of stored receive events belong to us, so they are destroyed before the list is
    // emptied.
    stalled_.clear();
    // Makes the events poll() still has in its batch count as belonging to an old connection.
    ++session_;
    if (peer_) {
        peer_->data = nullptr;
        // Tells the server at once and waits for no reply, since the host is destroyed right
        // after.
        enet_peer_disconnect_now(peer_, 0);
    }
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    channel_.reset();
    link_ = Link::kNone;
}

// Runs once a frame while there is a lookup or a host to watch. It takes the lookup's answer if
// one is awaited; otherwise it handles the events and then looks at the time limits. With neither
// left it does not post itself again, and connect() starts it anew.
void NetServices::poll() {
    if (link_ == Link::kResolving && lookup_) {
        // No value means the thread is still looking; a value of 0 means it found nothing.
        std::optional<std::uint32_t> host;
        {
            std::lock_guard<std::mutex> done(lookup_->mutex);
            if (lookup_->done) host = lookup_->host;
        }
        if (host) {
            lookup_.reset();
            link_ = Link::kNone;
            if (*host == 0) {
                onLinkLost("cannot find the game server " + address_->host);
                return;
            }
            connectTo(*host);
            return;
        }
        // Giving up does not stop the lookup thread; onLinkLost() drops our share of its result.
        if (Clock::now() - connectStarted_ > std::chrono::milliseconds(options_.connectTimeoutMs)) {
            onLinkLost("its name " + address_->host + " did not resolve in time");
            return;
        }
        schedulePoll();
        return;
    }
    if (!host_) return;
    // What the keeper took in while the last frame ran long comes first, then what is new; the
    // wire is held only to take them, not while they are handled (a handler may load a level).
    std::vector<ENetEvent> events;
    std::uint64_t session = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(wire_);
        // Tells the keeper that frames are running again.
        polled_ = Clock::now();
        // The older events end up in front, so messages are handled in the order they arrived.
        events.swap(stalled_);
        ENetEvent e;
        while (enet_host_service(host_, &e, 0) > 0) events.push_back(e);
        session = session_;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        ENetEvent& e = events[i];
        // A handler earlier in the batch may have closed the connection or moved to another
        // server. If the second of five events does so, the other three are discarded here and do
        // not reach the new connection.
        if (session != session_) {
            // The connection these came on is gone: what is left of them goes with it.
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            continue;
        }
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                onConnected();
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                // A connection that timed out before the server signed it in
                // (after a frame that took long, say) is asked again while
                // there is time left.
                if (link_ != Link::kReady &&
                    Clock::now() - connectStarted_ <
                        std::chrono::milliseconds(options_.connectTimeoutMs) &&
                    knock()) {
                    // Back to the first stage, from which keys and sign-in are gone through again.
                    link_ = Link::kConnecting;
                    break;
                }
                onLinkLost(link_ == Link::kConnecting ? "no answer"
                                                      : "the server closed the connection");
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                // Copied and freed before handling, because the handler may close the connection
                // and destroy the host while the message is still in use.
                std::vector<std::uint8_t> bytes(e.packet->data,
                                                e.packet->data + e.packet->dataLength);
                enet_packet_destroy(e.packet);
                onPacket(bytes);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    // Held again for the time limits. onLinkLost() ends in disconnect(), which takes the same
    // recursive lock.
    std::lock_guard<std::recursive_mutex> hold(wire_);
    if (link_ != Link::kNone && link_ != Link::kReady &&
        Clock::now() - connectStarted_ > std::chrono::milliseconds(options_.connectTimeoutMs))
        onLinkLost("no answer");
    // Once it answered, a server that falls silent is gone, whatever ENet still waits for.
    if (host_ && link_ != Link::kConnecting &&
        live_.silent(Clock::now(), std::chrono::milliseconds(options_.linkTimeoutMs)))
        onLinkLost("nothing heard from it in " + std::to_string(options_.linkTimeoutMs) + " ms");
    net::shortenResendWaits(host_);
    // The boards have a limit of their own: the link can be alive while an answer to the query
    // stays out, and then this machine's boards are shown.
    if (pagesMissing_ > 0 &&
        Clock::now() - pagesAsked_ > std::chrono::milliseconds(options_.timeoutMs))
        boardsFailed("no answer");
    share_.expire();
    // The host may have gone during the checks above; then polling ends here.
    if (host_) {
        enet_host_flush(host_);
        schedulePoll();
    }
}

// Queues a message on the reliable, ordered control channel, sealed once the keys are exchanged.
// What cannot be sent is dropped without a report, so callers that need delivery keep their
// request until the link is ready. Packets go out with the next flush.
void NetServices::sendControl(const net::Message& message) {
    std::lock_guard<std::recursive_mutex> hold(wire_);
    if (!peer_) return;
    // Nothing but the key offer goes in the clear.
    if (!channel_ && !std::holds_alternative<net::KeyOffer>(message)) return;
    auto bytes = channel_ ? channel_->seal(message) : net::encode(message);
    // No bytes means the message could not be encoded or sealed.
    if (bytes.empty()) return;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet once it has accepted it; a refused one is still ours to destroy.
    if (p && enet_peer_send(peer_, net::kControlChannel, p) != 0) enet_packet_destroy(p);
}

void NetServices::onConnected() {
    link_ = Link::kKeying;
    // A new pair for each connection, kept only until onKeyReply() has derived the channel from
    // it.
    connectionKeys_ = net::newKeyPair();
    sendControl(net::KeyOffer{connectionKeys_.publicKey});
}

// Decides by link state and by how a message came whether it may be handled. Inside the channel
// whatever opens is passed on; in the clear a key reply counts while keys are exchanged, and race
// messages and gate times count after that. The rest is logged and dropped.
void NetServices::onPacket(std::span<const std::uint8_t> bytes) {
    auto decoded = net::decode(bytes);
    // Tested before the missing message below, because the player gets a different text for it and
    // the link ends.
    if (decoded.fault == net::Fault::kVersion) {
        onLinkLost("it speaks another protocol version",
                   "the game server at " + address_->text() +
                       " runs another version of the game: update the game");
        return;
    }
    // A packet that does not decode is dropped, and the connection goes on.
    if (!decoded.message) {
        game_.log().line(std::string("services: a malformed packet from the game server (") +
                         net::faultName(decoded.fault) + ")");
        return;
    }
    if (auto* sealed = std::get_if<net::Sealed>(&*decoded.message)) {
        // A sealed message before there is a channel and one that does not open both give nothing,
        // and both end the link.
        auto inner = channel_ ? channel_->open(sealed->box) : std::nullopt;
        if (!inner) {
            onLinkLost("a sealed message that does not open");
            return;
        }
        onMessage(*inner);
        return;
    }
    // A second reply later on no longer meets this condition and ends up in the log line at the
    // bottom.
    if (auto* reply = std::get_if<net::KeyReply>(&*decoded.message);
        reply && link_ == Link::kKeying) {
        onKeyReply(*reply);
        return;
    }
    // Race messages and the copies of the gate's time alone come in the clear once the keys are
    // exchanged.
    if (channel_ && (std::holds_alternative<net::Relayed>(*decoded.message) ||
                     std::holds_alternative<net::Gate>(*decoded.message))) {
        onMessage(*decoded.message);
        return;
    }
    game_.log().line("services: a message from the game server out of place, dropped");
}

// Checks who the server is before anything is sealed for it. A key known from the room entry or
// from the key file has to match; at first contact with the configured server the key is accepted
// and kept for the next time.
void NetServices::onKeyReply(const net::KeyReply& reply) {
    const std::string server = address_->text();
    // A room's server is known by the key its own entry in the database gives, which came from
    // the configured server through its sealed channel.
    auto pinned = hostKey_ ? hostKey_ : loadServerKey(options_.keyFile, server);
    // A room's server gets its own message, since the advice about the key file below does not
    // apply to a key that came with the redirect.
    if (hostKey_ && *hostKey_ != reply.key) {
        onLinkLost("the room's server shows another key than the one it was known by",
                   "the game server at " + server + " is not the one the room is on");
        return;
    }
    if (pinned && *pinned != reply.key) {
        onLinkLost("its key is not the one it showed before",
                   "the game server at " + server +
                       " shows another key than at first contact: it may not be that server. "
                       "If it was set up anew, remove its line from " +
                       options_.keyFile.filename().string());
        return;
    }
    // A room's key is not written to the file. If a first key cannot be kept, that is logged and
    // the connection goes on.
    if (!pinned && !hostKey_ && !storeServerKey(options_.keyFile, server, reply.key))
        game_.log().line("services: cannot keep the game server's key in " +
                         options_.keyFile.string());
    channel_ = net::SecureChannel::forClient(connectionKeys_, reply.key, reply.challenge);
    // The private half is not needed once the channel is derived, so it is not kept.
    connectionKeys_ = {};
    if (!channel_) {
        onLinkLost("its key does not exchange");
        return;
    }
    // Set before the hello, because a refusal counts as a refused sign-in only in this state.
    link_ = Link::kSigningIn;
    sendHello();
}

// A hello without a token asks the server for a new account. That happens when the file holds
// none, or when freshAccount_ says the old one was refused.
void NetServices::sendHello() {
    std::optional<net::Token> token;
    if (!freshAccount_) token = loadToken(options_.tokenFile, accountServer());
    sendControl(net::Hello{token, helloName()});
}

// Acts on one decoded message from the server. Level sharing looks at it first and keeps its own
// answers; the rest is handled by type, and types without a handler are ignored.
void NetServices::onMessage(const net::Message& message) {
    if (share_.take(message)) {
        shareNow();  // an upload answered: the next one goes
        return;
    }
    std::visit(
        net::Overload{
            [&](const net::Welcome& m) {
                // A token comes along with a new account. If it cannot be stored the session still
                // goes on.
                if (m.token && !storeToken(options_.tokenFile, accountServer(), m.token))
                    game_.log().line("services: cannot keep the game server account in " +
                                     options_.tokenFile.string());
                // Set before onReady(), whose call to shareNow() sends only when the link is
                // ready.
                link_ = Link::kReady;
                game_.log().line("services: signed in to the game server at " + address_->text() +
                                 (m.token ? " (a new account)" : ""));
                onReady();
            },
            [&](const net::Refused& m) {
                // freshAccount_ limits this to one try per connection, so a second refusal falls
                // through to the handling below and does not go round again. A room's server
                // cannot cause the kept account to be erased.
                if (m.code == net::Refused::Code::kUnknownAccount && link_ == Link::kSigningIn &&
                    !freshAccount_ && !away()) {
                    // The server lost or never had the account: open a new one there.
                    freshAccount_ = true;
                    storeToken(options_.tokenFile, accountServer(), std::nullopt);
                    sendHello();
                    return;
                }
                game_.log().line("services: the game server refused: " + m.text);
                if (m.code == net::Refused::Code::kElsewhere ||
                    m.code == net::Refused::Code::kVersion) {
                    onLinkLost(m.text,
                               m.code == net::Refused::Code::kVersion
                                   ? "the game server at " + address_->text() +
                                         " runs another version of the game: update the game"
                                   : m.text);
                    return;
                }
                // Has an effect only while board pages are awaited, so it can be called for
                // refusals that concern something else.
                boardsFailed(m.text);
                if (m.code == net::Refused::Code::kLimited || m.code == net::Refused::Code::kBusy)
                    share_.refused(m.text);
                if (m.code == net::Refused::Code::kLimited)
                    return;  // a board request, not the room
                // Concerns one finish time, so the room stays open.
                if (m.code == net::Refused::Code::kFinish) {
                    if (listener_) listener_->finishrefused(m.text);
                    return;
                }
                // The room is failed before the link is dropped, so onLinkLost() finds no open
                // room and does not fail it a second time.
                if (roomOpen()) failRoom(m.text);
                if (link_ == Link::kSigningIn) onLinkLost("it refused the sign-in", m.text);
            },
            [&](const net::Progress& m) {
                // Progress that was on its way when the player withdrew is ignored.
                if (!listener_ || status_.phase != RoomStatus::Phase::kSearching) return;
                status_.percent = m.percent;
                status_.found = m.found;
                listener_->roomsetupprogress(m.percent);
            },
            [&](const net::RoomReady& m) {
                // The request may have been withdrawn while the server was filling the room; the
                // answer then gives the seat back.
                if (!listener_ || status_.phase != RoomStatus::Phase::kSearching) {
                    sendControl(net::Leave{});  // nobody waits for this room any more
                    return;
                }
                members_.clear();
                status_.found.clear();
                for (const auto& p : m.members) {
                    members_.push_back({p.id, p.name});
                    status_.found.push_back(p.name);
                    // The server names our own id, and the entry with that id becomes self_.
                    if (p.id == m.self) self_ = members_.back();
                }
                // Set before the listener is told, so that it can send to the room from within
                // roomconnected().
                status_.phase = RoomStatus::Phase::kConnected;
                status_.percent = 100;
                listener_->roomconnected(true);
            },
            [&](const net::MemberLeft& m) {
                auto it = std::find_if(members_.begin(), members_.end(),
                                       [&](const Participant& p) { return p.id == m.member.id; });
                if (it == members_.end()) return;
                // Copied, because the erase below destroys the entry the iterator points to.
                Participant gone = *it;
                members_.erase(it);
                if (!listener_) return;
                listener_->participantleft(gone);
                // Tested again, since the first call may have made the game clear its listener.
                if (listener_) listener_->peersdisconnected({gone.id});
            },
            [&](const net::Relayed& m) {
                if (listener_ && status_.phase == RoomStatus::Phase::kConnected)
                    listener_->messagereceived(false, m.sender, m.payload);
            },
            [&](const net::Gate& m) {
                if (!listener_ || status_.phase != RoomStatus::Phase::kConnected) return;
                // Received between frames at most a frame after it arrived: a game's gate is
                // that much late at worst, which every game of the room shares.
                listener_->gateopens(Clock::now() + std::chrono::milliseconds(m.inMs));
            },
            [&](const net::Finished& m) {
                // The wire carries whole milliseconds and the listener gets seconds: 83450 becomes
                // 83.45. A mark for not finishing is turned into the game's own value instead of
                // being divided.
                if (listener_ && status_.phase == RoomStatus::Phase::kConnected)
                    listener_->racerfinished(m.member, m.ms == net::Finished::kDidNotFinish
                                                           ? kDidNotFinishSeconds
                                                           : static_cast<double>(m.ms) / 1000);
            },
            [&](const net::ScoreTaken& m) {
                // Takes the oldest score sent for that board, so two scores for one board are
                // matched to their answers in the order they were sent.
                auto it = std::find_if(scores_.begin(), scores_.end(), [&](const PendingScore& s) {
                    return s.sent && s.board == m.board;
                });
                if (it == scores_.end()) return;
                scoreRefusal_ = m.ok ? std::string() : m.reason;
                if (!m.ok && !m.reason.empty())
                    game_.log().line("services: the game server did not take the time on board " +
                                     std::to_string(m.board) + ": " + m.reason);
                // Moved out and erased before the call, because the completion may report another
                // score and so change scores_.
                Completion done = std::move(it->done);
                scores_.erase(it);
                if (done) done(m.ok);
            },
            [&](const net::RunPiece& m) {
                auto it = std::find_if(runs_.begin(), runs_.end(), [&](const PendingRun& r) {
                    return r.sent && r.board == m.board && r.place == m.place;
                });
                if (it == runs_.end()) return;
                BoardRun& run = it->run;
                const bool none = m.total == 0;
                // A total of 0 means there is no run to give. Otherwise the offset has to equal
                // what has been collected: after 3000 bytes the next piece must start at 3000, or
                // the download fails.
                if (none || m.offset != run.replay.size()) {
                    run.why = none ? m.reason : "the run came in out of order";
                } else {
                    run.name = m.name;
                    run.score = m.score;
                    run.replay.insert(run.replay.end(), m.piece.begin(), m.piece.end());
                    // More pieces are to come, so the entry stays in runs_ and done waits.
                    if (run.replay.size() < m.total) return;
                    run.ok = true;
                }
                // A failed download hands over no partial replay.
                if (!run.ok) run.replay.clear();
                PendingRun done = std::move(*it);
                runs_.erase(it);
                if (done.done) done.done(std::move(done.run));
            },
            [&](const net::BoardPage& m) {
                // Boards count from 1 on the wire. A board 0 wraps round to a very large index
                // here, which the range test below rejects.
                size_t i = m.board - 1u;
                // A page that is already there is ignored, so a duplicate does not lower the count
                // and leave another page empty.
                if (pagesMissing_ == 0 || i >= pages_.size() || pages_[i]) return;
                BoardView view;
                for (const auto& e : m.top)
                    view.top.push_back({static_cast<int>(e.rank), e.name, e.score});
                if (m.mine)
                    view.mine = Entry{static_cast<int>(m.mine->rank), m.mine->name, m.mine->score};
                pages_[i] = std::move(view);
                if (--pagesMissing_ > 0) return;
                std::vector<BoardView> views;
                // The count has reached zero, so each place holds a page and can be taken without
                // a test.
                for (auto& p : pages_) views.push_back(std::move(*p));
                pages_.clear();
                local_->showBoards(std::move(views));
            },
            [&](const net::Redirect& m) { onRedirect(m); },
            [&](const auto&) {},
        },
        message);
}

// Asks the server for one page per board and shows nothing until they are in. Without a link or
// without boards this machine's screen comes up instead, and while a query is running another call
// does nothing.
void NetServices::showLeaderboards() {
    if (!online() || options_.leaderboards.empty() || pagesMissing_ > 0) {
        if (pagesMissing_ == 0) local_->showLeaderboards();
        return;
    }
    // The list gets its full size first, so that a page can be put in its place in whatever order
    // the answers come.
    pages_.assign(options_.leaderboards.size(), std::nullopt);
    pagesMissing_ = pages_.size();
    pagesAsked_ = Clock::now();
    for (size_t i = 0; i < pages_.size(); ++i)
        sendControl(net::QueryBoard{static_cast<std::uint8_t>(i + 1)});
    flush();
}

// Falls back to this machine's boards as a whole; pages that did arrive are dropped, so the two
// sources are not mixed. Without a query under way it returns at once.
void NetServices::boardsFailed(const std::string& why) {
    if (pagesMissing_ == 0) return;
    game_.log().line("services: the game server's leaderboards did not come (" + why +
                     "); showing this machine's");
    pagesMissing_ = 0;
    pages_.clear();
    local_->showLeaderboards();
}

// Sends what is waiting. It runs after sign-in and again when a run or a score is queued on a
// ready link; the sent flags and the resets keep an item from going out twice on one connection.
void NetServices::onReady() {
    // A ticket means the room is already arranged and this is its server, so it is joined instead
    // of asking for a new game.
    if (ticket_) {
        sendControl(net::Join{*ticket_});
        ticket_.reset();
    } else if (request_) {
        sendRequest();
    }
    for (auto& r : runs_)
        if (!r.sent) {
            sendControl(net::AskRun{r.board, r.place});
            r.sent = true;
        }
    for (auto& s : scores_)
        if (!s.sent) {
            if (s.replay.empty()) {
                sendControl(net::PostScore{s.board, s.score});
            } else {
                // In order on the control channel: the server answers once the last is in.
                const auto total = static_cast<std::uint32_t>(s.replay.size());
                // With pieces of 1000 bytes, say, a replay of 2500 goes as offsets 0, 1000 and
                // 2000, the last with 500 bytes. Each carries the total, so the server can tell
                // when it has them all.
                for (std::uint32_t at = 0; at < total; at += net::kMaxRunPiece) {
                    const auto n = std::min<std::uint32_t>(net::kMaxRunPiece, total - at);
                    sendControl(net::PostRun{s.board,
                                             s.score,
                                             total,
                                             at,
                                             {s.replay.begin() + at, s.replay.begin() + at + n}});
                }
            }
            s.sent = true;
        }
    shareNow();
}

// Moves to the server that holds the room. It does not go through onLinkLost(), which would fail
// the room and the waiting scores; the phase stays at searching, and the ticket is used once the
// new server has signed the player in.
void NetServices::onRedirect(const net::Redirect& m) {
    if (!listener_ || status_.phase != RoomStatus::Phase::kSearching) {
        sendControl(net::Leave{});  // nobody waits for this room any more
        return;
    }
    auto host = net::parseServerAddress(m.server);
    if (!host) {
        failRoom("the game server sent this game to an address that is not HOST:PORT");
        return;
    }
    game_.log().line("services: the room is on the game server at " + host->text());
    // What the configured server had not answered yet goes to the room's server, which keeps the
    // same accounts and boards.
    for (auto& s : scores_) s.sent = false;
    // Marked as not sent, so onReady() asks for them again on the new connection.
    for (auto& r : runs_) r.sent = false;
    boardsFailed("the game moved to the room's server");
    // Has to come before connect(), which returns at once while a host exists.
    disconnect();
    address_ = host;
    // The key the new server must show, checked in onKeyReply() in place of the key file.
    hostKey_ = m.key;
    ticket_ = m.ticket;
    connect();
}

// Leaves a room's server so that the next connect() goes to the configured one. Without hostKey_
// the key file decides again, and an unused ticket is dropped.
void NetServices::goHome() {
    if (!away()) return;
    disconnect();
    address_ = home_;
    hostKey_.reset();
    ticket_.reset();
}

// The reason goes to the log, and the text for the player, where one is given, to the failed room.
// Waiting scores, runs, boards and level requests each get their failure here.
void NetServices::onLinkLost(const std::string& why, const std::string& shown) {
    // Read first, because disconnect() resets the link state and the wording below depends on it.
    bool wasReady = link_ == Link::kReady;
    disconnect();
    // Taken before the address goes back to the configured server, so the messages name the one
    // that was lost.
    std::string where = address_ ? address_->text() : options_.server;
    game_.log().line("services: game server " + where + ": " + why);
    // The next connection is to the configured server again.
    if (away()) {
        address_ = home_;
        hostKey_.reset();
        ticket_.reset();
    }
    // Scores the server did not take stay on this machine only.
    auto unsent = std::move(scores_);
    scores_.clear();
    for (auto& s : unsent)
        if (s.done) later([done = std::move(s.done)] { done(false); });
    auto asked = std::move(runs_);
    runs_.clear();
    for (auto& r : asked)
        if (r.done)
            later([done = std::move(r.done), why] {
                BoardRun failed;
                failed.why = "the run did not come: " + why;
                done(std::move(failed));
            });
    boardsFailed(why);
    share_.failAll(wasReady ? "lost the connection to the game server"
                            : "cannot reach the game server at " + where);
    if (roomOpen())
        failRoom(!shown.empty() ? shown
                 : wasReady     ? "lost the connection to the game server"
                                : "cannot reach the game server at " + where);
}

bool NetServices::roomOpen() const {
    return status_.phase == RoomStatus::Phase::kConnecting ||
           status_.phase == RoomStatus::Phase::kSearching ||
           status_.phase == RoomStatus::Phase::kConnected;
}

// Ends the room with a reason, which goes to the log and into error_.
void NetServices::failRoom(std::string why) {
    game_.log().line("services: quick game failed: " + why);
    // Read before the phase changes, because it decides when the screen may come up.
    bool racing = status_.phase == RoomStatus::Phase::kConnected;
    error_ = std::move(why);
    status_.phase = RoomStatus::Phase::kFailed;
    endRoom();
    // The player hears why, also when the request failed before the screen came up (a server
    // name that does not resolve fails at once). A race that was on goes back to the level
    // select first: the screen suspends the game, and with it the scene load of the left-room
    // notification, so it comes up only once that load is done (two frames on).
    if (!racing) return showWaitingRoom();
    later([this] { later([this] { showWaitingRoom(); }); });
}

// The listener is let go at once, so nothing more about the room reaches it, and it hears
// leftroom() from a posted task. Setting the phase is the caller's part.
void NetServices::endRoom() {
    request_.reset();
    members_.clear();
    self_ = {};
    // Kept in a member and not in the closure, so that clearRoomListener() can still call the
    // notification off.
    leftFor_ = listener_;
    listener_ = nullptr;
    later([this] {
        RoomListener* l = leftFor_;
        // Cleared before the call, since leftroom() may ask for a new game.
        leftFor_ = nullptr;
        if (l) l->leftroom();
    });
}

// A false return means the request was refused on the spot, and the listener is not kept. After
// true it hears what follows, including a connection that fails at once.
bool NetServices::requestQuickGame(int minOpponents, int maxOpponents, int variant,
                                   RoomListener* listener) {
    if (!address_) {
        error_ = options_.server.empty()
                     ? "no game server is configured"
                     : "the game server address is not HOST:PORT: " + options_.server;
        status_ = {};
        status_.phase = RoomStatus::Phase::kFailed;
        return false;
    }
    if (roomOpen()) {
        error_ = "a game is already being arranged";
        return false;
    }
    // A new game is asked of the configured server, not of the last room's.
    goHome();
    // The player takes one seat. If a room held 4, top would be 3, and a request for 0 to 9
    // opponents would become 1 to 3.
    int top = static_cast<int>(net::kMaxRoom) - 1;
    int lo = std::clamp(minOpponents, 1, top);
    // The lower bound is lo, so a maximum below the minimum is raised to it.
    int hi = std::clamp(maxOpponents, lo, top);
    request_ =
        net::QuickGame{static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi), variant};
    error_.clear();
    status_ = {};
    // Phase and listener are set before connect(), which can fail inside the call; onLinkLost()
    // fails a room only if it is open by then.
    status_.phase = RoomStatus::Phase::kConnecting;
    members_.clear();
    self_ = {};
    listener_ = listener;
    connect();
    // On a link that is already up no welcome will follow, so the request goes out here.
    if (link_ == Link::kReady) sendRequest();
    // Gives the listener a first progress value after this call has returned. By then the room may
    // have failed or been left, hence the test.
    later([this] {
        if (listener_ && status_.phase != RoomStatus::Phase::kConnected)
            listener_->roomsetupprogress(status_.percent);
    });
    return true;
}

void NetServices::sendRequest() {
    if (!request_) return;
    sendControl(*request_);
    // Dropped once sent, so the next onReady() does not ask for a second game.
    request_.reset();
    status_.phase = RoomStatus::Phase::kSearching;
    flush();
}

// Covers the three members that hold a listener: the current one, one about to hear leftroom() and
// one about to hear racecomputers(). After this a task already posted does not call it.
void NetServices::clearRoomListener(RoomListener* listener) {
    if (listener_ == listener) listener_ = nullptr;
    if (leftFor_ == listener) leftFor_ = nullptr;
    if (offeredTo_ == listener) offeredTo_ = nullptr;
}

// The server is told only on a ready link; before that it has not been sent the request. The
// listener hears leftroom() through endRoom().
void NetServices::leaveRoom() {
    if (!roomOpen()) return;  // nothing to leave
    if (link_ == Link::kReady) {
        sendControl(net::Leave{});
        flush();
    }
    status_ = {};
    endRoom();
}

// Withdraws a game that is still being arranged. It differs from leaveRoom() in that the listener
// hears racecomputers() and not leftroom(), and it does nothing once the room is connected.
void NetServices::raceComputersInstead() {
    if (status_.phase != RoomStatus::Phase::kSearching &&
        status_.phase != RoomStatus::Phase::kConnecting)
        return;
    if (link_ == Link::kReady) {
        sendControl(net::Leave{});
        flush();
    }
    game_.log().line("services: the quick game is withdrawn for a race against the computer");
    RoomListener* l = listener_;
    status_ = {};
    request_.reset();
    members_.clear();
    self_ = {};
    listener_ = nullptr;
    later([this, l] {
        // Unless the game forgot that listener in the meantime.
        if (l && l == offeredTo_) l->racecomputers();
        offeredTo_ = nullptr;
    });
    // Set after the task is posted, which works because the task runs later and compares the two
    // then.
    offeredTo_ = l;
}

// Sends race data that is soon out of date. Without a connected room, or with a payload above the
// limit, it sends nothing.
void NetServices::sendUnreliableToAll(std::span<const std::uint8_t> payload) {
    std::lock_guard<std::recursive_mutex> hold(wire_);
    if (status_.phase != RoomStatus::Phase::kConnected || !peer_ ||
        payload.size() > net::kMaxRelayPayload)
        return;
    auto bytes = net::encode(net::Send{{payload.begin(), payload.end()}});
    // Unsequenced: a lost packet is not sent again, and a late one does not hold up those behind
    // it.
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
    if (!p) return;
    if (enet_peer_send(peer_, net::kRaceChannel, p) != 0) {
        enet_packet_destroy(p);
        return;
    }
    // Out at once: a position waits for no later frame.
    enet_host_flush(host_);
    // Counts the packets ENet accepted, not the calls.
    ++sent_;
}

void NetServices::reportReady() {
    if (status_.phase != RoomStatus::Phase::kConnected) return;
    sendControl(net::Ready{});
    flush();
}

void NetServices::reportFinish(double seconds) {
    // Written as a negation so that NaN, for which each comparison is false, is turned away along
    // with negative times.
    if (status_.phase != RoomStatus::Phase::kConnected || !(seconds >= 0)) return;
    // Rounded to the nearest millisecond: 83.4567 seconds go out as 83457.
    sendControl(net::Finish{static_cast<std::int64_t>(std::llround(seconds * 1000))});
    flush();
}

void NetServices::reportScore(std::int64_t score, const std::string& leaderboardId,
                              Completion done) {
    reportProvedScore(score, leaderboardId, {}, std::move(done));
}

// A false return means done is not called. Places count from 0, and the run is handed over once
// its pieces are in.
bool NetServices::downloadRun(const std::string& leaderboardId, int place, RunDone done) {
    auto it = std::find(options_.leaderboards.begin(), options_.leaderboards.end(), leaderboardId);
    if (!address_ || it == options_.leaderboards.end() || place < 0 ||
        place >= static_cast<int>(net::kMaxPageEntries))
        return false;
    PendingRun r;
    // The first leaderboard has index 0 and goes out as board 1, which onMessage() turns back for
    // pages.
    r.board = static_cast<std::uint8_t>(it - options_.leaderboards.begin() + 1);
    r.place = static_cast<std::uint8_t>(place);
    r.done = std::move(done);
    // Queued before connect(), so a connection that fails at once still answers it through
    // onLinkLost().
    runs_.push_back(std::move(r));
    connect();
    if (link_ == Link::kReady) onReady();
    return true;
}

// Stores the score on this machine and also sends it to the server, with the replay as proof when
// there is one.
void NetServices::reportProvedScore(std::int64_t score, const std::string& leaderboardId,
                                    std::vector<std::uint8_t> replay, Completion done) {
    auto it = std::find(options_.leaderboards.begin(), options_.leaderboards.end(), leaderboardId);
    if (!address_ || it == options_.leaderboards.end() || score < 0) {
        // With no server, an unknown board or a negative score, the local services alone take it
        // and answer done.
        local_->reportScore(score, leaderboardId, std::move(done));
        return;
    }
    // Goes without a completion, because done waits for the server's answer and should be called
    // once.
    local_->reportScore(score, leaderboardId, {});
    auto board = static_cast<std::uint8_t>(it - options_.leaderboards.begin() + 1);
    // A replay the server could not take whole goes as no replay: the server says why in words.
    if (replay.size() > net::kMaxRunBytes) replay.clear();
    scores_.push_back({board, score, std::move(done), false, std::move(replay)});
    connect();
    if (link_ == Link::kReady) onReady();
}

// Opens the connection only if a level request is waiting. If the link is not ready the requests
// stay in share_, and onReady() comes back here.
void NetServices::shareNow() {
    if (share_.idle()) return;
    connect();
    if (link_ == Link::kReady) share_.flush([this](const net::Message& m) { sendControl(m); });
}

// This and the level requests below work alike: false means there is no server address and done is
// not taken over; otherwise the request waits in share_, and the answer comes later.
bool NetServices::publishLevel(const std::string& name, std::vector<std::uint8_t> file,
                               std::int64_t ms, std::vector<std::uint8_t> replay,
                               std::function<void(ShareAnswer, LevelKey)> done) {
    if (!address_) return false;
    share_.publish(name, std::move(file), ms, std::move(replay), std::move(done));
    shareNow();
    return true;
}

bool NetServices::postLevelTime(const LevelKey& level, std::int64_t ms,
                                std::vector<std::uint8_t> replay,
                                std::function<void(ShareAnswer)> done) {
    if (!address_) return false;
    share_.postTime(level, ms, std::move(replay), std::move(done));
    shareNow();
    return true;
}

bool NetServices::browseLevels(LevelOrder order, std::uint32_t page,
                               std::function<void(ShareAnswer, LevelShelf)> done) {
    if (!address_) return false;
    share_.browse(order, page, std::move(done));
    shareNow();
    return true;
}

bool NetServices::downloadLevel(const LevelKey& level,
                                std::function<void(ShareAnswer, std::vector<std::uint8_t>)> done) {
    if (!address_) return false;
    share_.download(level, std::move(done));
    shareNow();
    return true;
}

bool NetServices::levelBoard(const LevelKey& level,
                             std::function<void(ShareAnswer, LevelBoardPage)> done) {
    if (!address_) return false;
    share_.board(level, std::move(done));
    shareNow();
    return true;
}

}  // namespace engine::services
