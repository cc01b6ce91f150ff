#pragma once
// ENet sends every datagram with a sendmsg of its own and reads every one
// with a recvmsg. A relay of 250 rooms of four is some 60,000 datagrams in
// and 180,000 out a second, and on a virtual machine's kernel a system call's
// entry and exit alone are a quarter of each one's cost. While a Scope is
// open on the server's thread, the datagrams ENet sends on the server's
// socket are gathered and go out together with sendmmsg, at the latest when
// the scope closes and before anything more is read, and its reads take what
// waits in the socket with one recvmmsg, 32 datagrams at a time.
//
// This works by giving the program its own enet_socket_send and
// enet_socket_receive, which ENet calls through the dynamic linker: any
// other socket (a test's ENet clients in the same process) and any call
// outside a scope go to ENet's own functions unchanged. Where the library
// binds them to itself, its own calls go straight out and the batch stays
// empty: the server works the same, one system call a datagram.

#include <enet/enet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace server {

class DatagramBatch {
  public:
    explicit DatagramBatch(ENetSocket socket);
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // ENet's calls on this thread go through the batch while the scope is open (scopes do not
    // nest); closing it sends what waits.
    class Scope {
      public:
        explicit Scope(DatagramBatch& batch);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Sends every datagram gathered so far.
    void flush();
    // Datagrams read from the socket that ENet has not taken yet: the socket may look empty
    // while these wait, so its owner services the host again before it sleeps on the socket.
    bool holdsReceived() const { return taken_ < received_; }

    // Since the batch was made.
    struct Counts {
        std::uint64_t sent = 0, sendCalls = 0;  // datagrams, and sendmmsg calls
        std::uint64_t unsent = 0;               // datagrams the kernel refused (a full send buffer)
        std::uint64_t received = 0, receiveCalls = 0;
        std::uint64_t oversized = 0;               // datagrams longer than ENet reads, dropped
        std::uint64_t mostSent = 0, mostRead = 0;  // the most datagrams one call took
    };
    const Counts& counts() const { return counts_; }

    // The batch of the scope open on this thread, if any, and the halves of the interposed
    // functions (datagram_batch.cpp) that serve its socket.
    static DatagramBatch* current();
    int send(const ENetAddress* address, const ENetBuffer* buffers, size_t count);
    int receive(ENetAddress* address, ENetBuffer* buffer);
    ENetSocket socket() const { return socket_; }

  private:
    // Gathered before a flush: the most ENet sends in one pass over a few dozen peers, and as
    // many as sendmmsg takes in one call without a second pass.
    static constexpr size_t kSendSlots = 64;
    static constexpr size_t kReceiveSlots = 32;
    static constexpr size_t kSlotBytes = ENET_PROTOCOL_MAXIMUM_MTU;

    ENetSocket socket_;
    std::vector<std::uint8_t> outBytes_;  // kSendSlots of kSlotBytes
    std::vector<sockaddr_in> outTo_;      // where each goes
    std::vector<size_t> outLength_;
    size_t outCount_ = 0;
    std::vector<std::uint8_t> inBytes_;  // kReceiveSlots of kSlotBytes
    std::vector<sockaddr_in> inFrom_;
    std::vector<size_t> inLength_;
    std::vector<std::uint8_t> inCut_;  // 1: longer than its slot
    size_t received_ = 0, taken_ = 0;
    // The last read found the socket empty before its slots were full: ENet's next read in the
    // same pass would find it empty too, and is told so without a system call.
    bool drained_ = false;
    Counts counts_;
};

}  // namespace server
