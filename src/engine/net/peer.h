#pragma once
// Settings of the connections between the game and its server.

#include <enet/enet.h>

#include <chrono>
#include <cstdint>

namespace engine::net {

// ENet throttles unreliable packets by the swing of the round-trip time: on a
// busy machine or a jittery link it starts dropping race messages at the
// sender although nothing is congested. A race message is a few dozen bytes
// sixty times a second and the server limits each member's rate itself, so
// the throttle is held open: it never slows down and recovers at once. The
// server calls it when a client connects; ENet hands the setting to the
// client's end of the connection too (calling it before the handshake ends
// would disturb the handshake).
inline void holdThrottleOpen(ENetPeer* peer) {
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

// ENet knows nothing of a new connection's round trip until its first
// acknowledgement, and guesses 500 ms: a lost connection request, its answer
// or the sign-in behind them waits half a second before it goes again, then
// 1 s, 2 s, 4 s, so on a lossy network a sign-in took ten seconds and more.
// A player's round trip to a game server is well under this guess (ms); a
// longer one only costs a request sent twice, which ENet ignores.
inline constexpr std::uint32_t kFirstRoundTripGuessMs = 100;
// ENet doubles the wait before each resend of a reliable packet without end;
// a packet lost five times in a row then sat for seconds while the link was
// fine, and one lost more often outlasted the time-out. Waits are held to
// this (ms), so a packet is tried every quarter second at worst until the
// time-out decides.
inline constexpr std::uint32_t kLongestResendWaitMs = 250;

// ENet gives a connection up once one reliable packet stays unacknowledged
// for its time-out, whatever else arrives: with a third of the packets lost
// each way, a game racing along (sixty race messages a second) was dropped
// while only the acknowledgements of the server's packets were lost. Each
// end rather counts every datagram it hears from the other (a race message,
// an acknowledgement, a ping) and holds the other gone after a silence of its
// own choosing; ENet's own time-out is set far beyond it (ms).
inline constexpr std::uint32_t kEnetTimeoutMs = 30000;
// An idle connection pings this often (ms; ENet's default is 500), so a
// silence of a few seconds means the other end is gone, not that a few
// packets were lost: on a network that loses 30% each way, a live game is
// heard several times a second.
inline constexpr std::uint32_t kPingIntervalMs = 200;

// The datagrams heard from one connection; its ENetPeer's data points at it.
struct Hearing {
    std::uint64_t datagrams = 0;
};

// Makes the host count, on each of its peers whose data points at a Hearing,
// every datagram that comes from that peer's address for its session, before
// ENet reads it.
void countDatagrams(ENetHost* host);

// The liveness of one connection, looked at as often as its owner likes.
class Liveness {
  public:
    using Clock = std::chrono::steady_clock;
    // Heard just now (a connection that opens).
    void begin(Clock::time_point now) {
        seen_ = hearing.datagrams;
        heardAt_ = now;
    }
    // True when nothing at all came from the other end for longer than silence.
    bool silent(Clock::time_point now, Clock::duration silence) {
        if (hearing.datagrams != seen_) {
            seen_ = hearing.datagrams;
            heardAt_ = now;
        }
        return now - heardAt_ > silence;
    }
    Clock::time_point heardAt() const { return heardAt_; }
    Hearing hearing;

  private:
    std::uint64_t seen_ = 0;
    Clock::time_point heardAt_;
};

// Settles a connection's own time-out and ping interval (above) on ENet.
void keepAlive(ENetPeer* peer);

// For a connection just asked for (enet_host_connect), before its handshake.
void guessFirstRoundTrip(ENetPeer* peer);
// Holds every peer's resend waits to kLongestResendWaitMs and gives
// connections that have not measured their round trip yet (the server's end of
// a handshake) the first guess above. Call after each enet_host_service; it
// walks every peer of the host, so a server calls it a few dozen times a second.
void shortenResendWaits(ENetHost* host);

}  // namespace engine::net
