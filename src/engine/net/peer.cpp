#include "engine/net/peer.h"

#include <enet/protocol.h>
#include <enet/time.h>

#include <algorithm>

namespace engine::net {

namespace {

void shorten(ENetPeer& peer) {
    // The server's end of a new connection still holds ENet's guess while its
    // answer to the request is on the way; from the first acknowledgement on,
    // ENet measures the round trip itself.
    if (peer.roundTripTime == ENET_PEER_DEFAULT_ROUND_TRIP_TIME &&
        (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
         peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         peer.state == ENET_PEER_STATE_CONNECTING)) {
        peer.roundTripTime = kFirstRoundTripGuessMs;
        peer.roundTripTimeVariance = 0;
    }
    for (ENetListIterator it = enet_list_begin(&peer.sentReliableCommands);
         it != enet_list_end(&peer.sentReliableCommands); it = enet_list_next(it)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        command->roundTripTimeout = std::min(command->roundTripTimeout, kLongestResendWaitMs);
        // ENet looks at its sent packets again only at the time it set when the first of them
        // went, from the wait it had then: bring that moment forward to the shortened wait.
        enet_uint32 due = command->sentTime + command->roundTripTimeout;
        if (ENET_TIME_LESS(due, peer.nextTimeout)) peer.nextTimeout = due;
    }
}

int ENET_CALLBACK countDatagram(ENetHost* host, ENetEvent*) {
    if (host->receivedDataLength < sizeof(ENetProtocolHeader)) return 0;
    const std::uint8_t* d = host->receivedData;
    auto field = static_cast<std::uint16_t>((d[0] << 8) | d[1]);
    auto id = static_cast<std::uint16_t>(
        field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    if (id >= host->peerCount) return 0;  // a connection request, or no peer of this host
    ENetPeer& peer = host->peers[id];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE ||
        peer.address.host != host->receivedAddress.host ||
        peer.address.port != host->receivedAddress.port)
        return 0;
    // A datagram of an earlier session of that peer slot is not this connection's.
    auto session = static_cast<std::uint8_t>((field & ENET_PROTOCOL_HEADER_SESSION_MASK) >>
                                             ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    if (peer.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && session != peer.incomingSessionID)
        return 0;
    if (auto* hearing = static_cast<Hearing*>(peer.data)) ++hearing->datagrams;
    return 0;  // ENet reads it as ever
}

}  // namespace

void countDatagrams(ENetHost* host) {
    if (host) host->intercept = countDatagram;
}

void keepAlive(ENetPeer* peer) {
    if (!peer) return;
    enet_peer_timeout(peer, 0, kEnetTimeoutMs, kEnetTimeoutMs);
    enet_peer_ping_interval(peer, kPingIntervalMs);
}

void guessFirstRoundTrip(ENetPeer* peer) {
    if (!peer) return;
    peer->roundTripTime = kFirstRoundTripGuessMs;
    peer->roundTripTimeVariance = 0;
}

void shortenResendWaits(ENetHost* host) {
    if (!host) return;
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer& peer = host->peers[i];
        if (peer.state != ENET_PEER_STATE_DISCONNECTED) shorten(peer);
    }
}

}  // namespace engine::net
