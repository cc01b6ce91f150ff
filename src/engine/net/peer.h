#pragma once
// Settings of the connections between the game and its server.

#include <enet/enet.h>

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

}  // namespace engine::net
