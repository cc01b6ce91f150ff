#include "engine/net/peer.h"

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
    }
}

}  // namespace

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
