// libFuzzer entry for the save tool's JSON reader. Any input must either be refused with a
// reason or give a record that the JSON writer and reader carry through unchanged, and that
// the save file's writer and reader carry through unchanged too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "save/codec.h"
#include "save/tool/jsonrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto j = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    std::string error;
    const auto record = save::fromjson(j, &error);
    if (!record) {
        if (error.empty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    std::string again;
    const auto back = save::fromjson(save::tojson(*record), &again);
    if (!back || !(*back == *record)) {
        std::fprintf(stderr, "JSON round trip changed the record: %s\n", again.c_str());
        std::abort();
    }
    const auto decoded = save::decode(save::encode(*record));
    if (!decoded.record || !(*decoded.record == *record)) {
        std::fprintf(stderr, "save file round trip changed the record: %s\n",
                     decoded.error.c_str());
        std::abort();
    }
    return 0;
}
