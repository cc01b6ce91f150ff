// libFuzzer entry for the save-file reader. Any input must either fail with a located
// message or give a record that the writer and reader carry through unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "save/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto r = save::decode(std::span<const std::uint8_t>(data, size));
    if (!r.record) {
        if (r.error.empty() || r.offset > size) {
            std::fprintf(stderr, "bad failure report: '%s' at %zu of %zu\n", r.error.c_str(),
                         r.offset, size);
            std::abort();
        }
        return 0;
    }
    const auto again = save::decode(save::encode(*r.record));
    if (!again.record || !(*again.record == *r.record)) {
        std::fprintf(stderr, "round trip changed the record: %s\n", again.error.c_str());
        std::abort();
    }
    return 0;
}
