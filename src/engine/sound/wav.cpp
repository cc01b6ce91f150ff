/*
 * Converts clips to and from little-endian 16-bit PCM. writeWav() builds the whole file in memory,
 * a 44-byte header followed by the samples, and writes it at once. readWav() loads the whole file
 * and walks its chunks until it reaches the sample data, checking each size before using it. The
 * byte helpers work one byte at a time, so the result does not depend on the machine's byte order.
 */
#include "engine/sound/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine::sound {

namespace {

void put16(std::vector<char>& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::vector<char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void putTag(std::vector<char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::uint32_t get32(const unsigned char* p) {
    // The top byte is made unsigned before its shift, since 0x80 << 24 does not fit in an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool writeWav(const std::string& path, const Clip& clip) {
    if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate <= 0) return false;
    const auto dataBytes = static_cast<std::uint32_t>(clip.frames() * clip.channels * 2);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // Counts what follows this field: 4 for the WAVE tag, 24 for the format chunk and 8 for the
    // data chunk's header, plus the samples.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // integer PCM
    put16(out, static_cast<std::uint16_t>(clip.channels));
    put32(out, static_cast<std::uint32_t>(clip.sampleRate));
    // Bytes per second: 48000 stereo frames give 192000. The next field is the bytes per frame.
    put32(out, static_cast<std::uint32_t>(clip.sampleRate * clip.channels * 2));
    put16(out, static_cast<std::uint16_t>(clip.channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::size_t i = 0; i < dataBytes / 2; ++i) {
        const float v = std::clamp(clip.sample(static_cast<std::int64_t>(i)), -1.0f, 1.0f);
        // Going through int16 keeps the two's complement bits: -1.0 becomes -32767, stored as
        // 0x8001.
        put16(out,
              static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0f))));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

std::optional<Clip> readWav(const std::string& path, const std::string& name) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    Clip clip;
    clip.name = name;
    bool haveFormat = false;
    // Walk the chunks; anything besides the format and the data is skipped.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const std::uint32_t size = get32(chunk + 4);
        const std::size_t body = at + 8;
        // Subtracting from the file size, rather than adding size to body, cannot overflow; the
        // loop condition ensures body is within the file.
        if (size > bytes.size() - body) return std::nullopt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return std::nullopt;
            const unsigned char* f = bytes.data() + body;
            if (get16(f) != 1 || get16(f + 14) != 16) return std::nullopt;
            clip.channels = get16(f + 2);
            clip.sampleRate = static_cast<int>(get32(f + 4));
            if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate <= 0) return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The channel count used below comes from the format chunk, so that must come first.
            if (!haveFormat) return std::nullopt;
            // Keeps whole frames only: 11 bytes of stereo hold 5 values, of which 4 are read.
            const std::size_t count = size / 2 / clip.channels * clip.channels;
            clip.samples.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const auto v = static_cast<std::int16_t>(get16(bytes.data() + body + 2 * i));
                // Uses the writer's factor, so 32767 comes back as exactly 1.
                clip.samples[i] = static_cast<float>(v) / 32767.0f;
            }
            return clip;
        }
        // A 5-byte chunk at 12 has its body at 20 and the next chunk at 26.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

}  // namespace engine::sound
