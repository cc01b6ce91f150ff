#include "server/datagram_batch.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace server {

namespace {

// The scope open on this thread: ENet's calls carry no user data, and several servers may run
// side by side in one process, each on its own thread.
thread_local DatagramBatch* tCurrent = nullptr;

using SendFn = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using ReceiveFn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);

// ENet's own functions, behind the program's (resolved once; the library's address, no state).
template <typename Fn>
Fn next(const char* name) {
    static_assert(sizeof(Fn) == sizeof(void*));
    void* fn = dlsym(RTLD_NEXT, name);
    if (!fn) std::fprintf(stderr, "ENet's %s is not found: %s\n", name, dlerror());
    Fn out = nullptr;
    std::memcpy(&out, &fn, sizeof out);
    return out;
}

SendFn enetSend() {
    static const SendFn fn = next<SendFn>("enet_socket_send");
    return fn;
}

ReceiveFn enetReceive() {
    static const ReceiveFn fn = next<ReceiveFn>("enet_socket_receive");
    return fn;
}

}  // namespace

DatagramBatch::DatagramBatch(ENetSocket socket)
    : socket_(socket),
      outBytes_(kSendSlots * kSlotBytes),
      outTo_(kSendSlots),
      outLength_(kSendSlots),
      inBytes_(kReceiveSlots * kSlotBytes),
      inFrom_(kReceiveSlots),
      inLength_(kReceiveSlots),
      inCut_(kReceiveSlots) {}

DatagramBatch::Scope::Scope(DatagramBatch& batch) {
    tCurrent = &batch;
}

DatagramBatch::Scope::~Scope() {
    if (tCurrent) tCurrent->flush();
    tCurrent = nullptr;
}

DatagramBatch* DatagramBatch::current() {
    return tCurrent;
}

int DatagramBatch::send(const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += buffers[i].dataLength;
    // ENet's datagrams fit its largest MTU; anything else goes as ENet would send it.
    if (!address || total > kSlotBytes) {
        flush();
        SendFn fn = enetSend();
        return fn ? fn(socket_, address, buffers, count) : -1;
    }
    std::uint8_t* slot = outBytes_.data() + outCount_ * kSlotBytes;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(slot, buffers[i].data, buffers[i].dataLength);
        slot += buffers[i].dataLength;
    }
    sockaddr_in& to = outTo_[outCount_];
    to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(address->port);
    to.sin_addr.s_addr = address->host;  // ENet keeps it in network order
    outLength_[outCount_] = total;
    if (++outCount_ == kSendSlots) flush();
    return static_cast<int>(total);
}

void DatagramBatch::flush() {
    if (outCount_ == 0) return;
    std::array<mmsghdr, kSendSlots> messages{};
    std::array<iovec, kSendSlots> pieces{};
    for (size_t i = 0; i < outCount_; ++i) {
        pieces[i] = {outBytes_.data() + i * kSlotBytes, outLength_[i]};
        messages[i].msg_hdr.msg_name = &outTo_[i];
        messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        messages[i].msg_hdr.msg_iov = &pieces[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    size_t at = 0;
    while (at < outCount_) {
        int n = sendmmsg(socket_, messages.data() + at, static_cast<unsigned>(outCount_ - at),
                         MSG_NOSIGNAL);
        ++counts_.sendCalls;
        if (n > 0) {
            at += static_cast<size_t>(n);
            counts_.sent += static_cast<std::uint64_t>(n);
            counts_.mostSent = std::max(counts_.mostSent, static_cast<std::uint64_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The one at the front is refused (a full send buffer): it is lost as a datagram
            // the network dropped, and ENet sends a reliable one again as it would then.
            ++counts_.unsent;
            ++at;
        }
    }
    outCount_ = 0;
}

int DatagramBatch::receive(ENetAddress* address, ENetBuffer* buffer) {
    for (;;) {
        while (taken_ < received_) {
            size_t i = taken_++;
            if (inCut_[i] || inLength_[i] > buffer->dataLength) {
                // No ENet packet is this long: dropped here, where ENet's own read would have
                // failed the whole service call.
                ++counts_.oversized;
                continue;
            }
            std::memcpy(buffer->data, inBytes_.data() + i * kSlotBytes, inLength_[i]);
            if (address) {
                address->host = inFrom_[i].sin_addr.s_addr;
                address->port = ntohs(inFrom_[i].sin_port);
            }
            return static_cast<int>(inLength_[i]);
        }
        if (drained_) {
            drained_ = false;
            return 0;
        }
        // What ENet sent in this pass goes out before anything more is read.
        flush();
        std::array<mmsghdr, kReceiveSlots> messages{};
        std::array<iovec, kReceiveSlots> pieces{};
        for (size_t i = 0; i < kReceiveSlots; ++i) {
            pieces[i] = {inBytes_.data() + i * kSlotBytes, kSlotBytes};
            messages[i].msg_hdr.msg_name = &inFrom_[i];
            messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            messages[i].msg_hdr.msg_iov = &pieces[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        received_ = taken_ = 0;
        int n = recvmmsg(socket_, messages.data(), kReceiveSlots, MSG_DONTWAIT, nullptr);
        ++counts_.receiveCalls;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        if (n == 0) return 0;
        received_ = static_cast<size_t>(n);
        counts_.received += received_;
        counts_.mostRead = std::max(counts_.mostRead, static_cast<std::uint64_t>(received_));
        drained_ = received_ < kReceiveSlots;
        for (size_t i = 0; i < received_; ++i) {
            inLength_[i] = messages[i].msg_len;
            inCut_[i] = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0 ||
                        messages[i].msg_hdr.msg_namelen != sizeof(sockaddr_in);
        }
    }
}

}  // namespace server

// The program's own ENet socket calls (see datagram_batch.h): a call on the open scope's socket
// goes through its batch, any other to ENet.
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address,
                                const ENetBuffer* buffers, size_t count) {
    server::DatagramBatch* batch = server::DatagramBatch::current();
    if (batch && batch->socket() == socket) return batch->send(address, buffers, count);
    server::SendFn fn = server::enetSend();
    return fn ? fn(socket, address, buffers, count) : -1;
}

extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers,
                                   size_t count) {
    server::DatagramBatch* batch = server::DatagramBatch::current();
    if (batch && batch->socket() == socket && count == 1) return batch->receive(address, buffers);
    server::ReceiveFn fn = server::enetReceive();
    return fn ? fn(socket, address, buffers, count) : -1;
}
