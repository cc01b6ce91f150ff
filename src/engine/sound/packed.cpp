/*
 * Turns 16-bit PCM into independently readable blocks and back. Appended frames gather until a
 * block is full; each channel of the block then becomes prediction residuals, mapped to unsigned
 * numbers and written as Rice codes with a parameter chosen for that channel and block. finish()
 * packs the short remainder and hands the bytes and block offsets to an immutable stream, whose
 * reader undoes the same steps. The format carries no description of itself, so the constants, the
 * prediction and the field order must change on both sides together.
 */
#include "engine/sound/packed.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace engine::sound {

namespace {

// A residual whose Rice quotient reaches this is written as kEscape one bits
// and then its zigzag value in kRawBits: a spike costs 41 bits, not thousands.
constexpr std::uint32_t kEscape = 24;
constexpr int kRawBits = 19;  // residuals of int16 input stay within +-2^17
// Holds a Rice parameter; packBlock() tries none above 16, so five bits are enough.
constexpr int kParamBits = 5;

// Interleaves signs so that small residuals of either sign give small codes: 0, -1, 1, -2 become
// 0, 1, 2, 3. The extreme second difference of int16 samples, 131070, becomes 262140, which still
// fits the raw field.
std::uint32_t zigzag(std::int32_t r) {
    return (static_cast<std::uint32_t>(r) << 1) ^ static_cast<std::uint32_t>(r >> 31);
}
// Inverse of zigzag(): 3 is odd, so 1 is xored with -1 and gives -2.
std::int32_t unzigzag(std::uint32_t u) {
    return static_cast<std::int32_t>(u >> 1) ^ -static_cast<std::int32_t>(u & 1);
}

// Bits are written most significant first into whole bytes.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // The low `bits` of value (at most 40).
    void put(std::uint64_t value, int bits) {
        // value is ored in unmasked, so it must have no bits set above `bits`. At most 7 bits wait
        // from the call before, so even a 40-bit value leaves room in the 64.
        acc_ = (acc_ << bits) | value;
        used_ += bits;
        while (used_ >= 8) {
            used_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> used_));
        }
        acc_ &= (std::uint64_t{1} << used_) - 1;
    }
    // Pads the last byte with zeros.
    void flush() {
        if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - used_)));
        acc_ = 0;
        used_ = 0;
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int used_ = 0;
};

class BitReader {
  public:
    BitReader(const std::uint8_t* at, const std::uint8_t* end) : at_(at), end_(end) {}
    // The next `bits` bits (at most 32) as a number.
    std::uint32_t get(int bits) {
        // A Rice parameter of 0 asks for no bits, and the shift by 64 below would be undefined.
        if (bits == 0) return 0;
        refill();
        const auto v = static_cast<std::uint32_t>(buf_ >> (64 - bits));
        buf_ <<= bits;
        held_ -= bits;
        return v;
    }
    // Counts one bits up to a zero (consumed) or `limit` ones (no zero follows).
    std::uint32_t ones(std::uint32_t limit) {
        refill();
        const auto run = static_cast<std::uint32_t>(std::countl_one(buf_));
        // The closing zero is consumed with a shorter run, but an escape has none: its raw value
        // starts right after the last one bit.
        const int used = run >= limit ? static_cast<int>(limit) : static_cast<int>(run) + 1;
        buf_ <<= used;
        held_ -= used;
        return std::min(run, limit);
    }

  private:
    // At least 57 bits held afterwards; past the end come zeros, never a read out of bounds.
    void refill() {
        while (held_ <= 56) {
            // Each byte lands just below the bits already held; with 56 held the shift is 0, so
            // the loop cannot shift by a negative count.
            buf_ |= static_cast<std::uint64_t>(at_ < end_ ? *at_++ : 0) << (56 - held_);
            held_ += 8;
        }
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
    std::uint64_t buf_ = 0;  // the next bits, from the top
    int held_ = 0;
};

// Residual i of one channel: the sample less its prediction from the two
// before it within the block.
template <typename Get>
std::int32_t residual(Get s, int i) {
    // Samples 10, 13, 17 give 10, 3 and 17 - 26 + 10 = 1: a steady slope costs almost nothing. No
    // sample of an earlier block is used, which is what lets a block be read by itself.
    if (i == 0) return s(0);
    if (i == 1) return s(1) - s(0);
    return s(i) - 2 * s(i - 1) + s(i - 2);
}

// Nothing changes after construction and readBlock() works on locals, so reads may overlap. Each
// block but the last must hold exactly kBlockFrames, as a block's length is worked out from its
// index.
class PackedPcm16 final : public ClipStream {
  public:
    PackedPcm16(int channels, std::int64_t frames, std::vector<std::uint8_t> bytes,
                std::vector<std::uint32_t> blockStart)
        : channels_(channels),
          frames_(frames),
          bytes_(std::move(bytes)),
          blockStart_(std::move(blockStart)) {}

    std::int64_t frames() const override { return frames_; }
    int blockFrames() const override { return Pcm16Packer::kBlockFrames; }

    int readBlock(std::int64_t block, std::int16_t* out) const override {
        // A block outside the clip reads as 0 frames and leaves out untouched.
        if (block < 0 || block >= static_cast<std::int64_t>(blockStart_.size())) return 0;
        const auto b = static_cast<std::size_t>(block);
        // For 10000 frames, blocks 0 and 1 give 4096 each and block 2 the remaining 1808.
        const int n = static_cast<int>(std::min<std::int64_t>(
            Pcm16Packer::kBlockFrames, frames_ - block * Pcm16Packer::kBlockFrames));
        const std::uint8_t* end =
            bytes_.data() + (b + 1 < blockStart_.size() ? blockStart_[b + 1] : bytes_.size());
        BitReader in(bytes_.data() + blockStart_[b], end);
        // A block holds channel after channel, each with its own parameter in front, while out is
        // interleaved; hence the stride of channels_ when storing.
        for (int ch = 0; ch < channels_; ++ch) {
            const int k = static_cast<int>(in.get(kParamBits));
            std::int16_t* o = out + ch;
            auto s = [&](int i) { return static_cast<std::int32_t>(o[i * channels_]); };
            for (int i = 0; i < n; ++i) {
                const std::uint32_t q = in.ones(kEscape);
                // With k = 3, the bits 110 101 give q = 2 and low bits 5, so u = 2 * 8 + 5 = 21.
                const std::uint32_t u = q == kEscape ? in.get(kRawBits) : (q << k) | in.get(k);
                // Mirrors residual(), taking the two samples before from what this loop has
                // already stored in out, so frames have to be decoded in order.
                const std::int32_t predicted = i == 0 ? 0 : i == 1 ? s(0) : 2 * s(i - 1) - s(i - 2);
                o[i * channels_] = static_cast<std::int16_t>(predicted + unzigzag(u));
            }
        }
        return n;
    }

  private:
    int channels_;
    std::int64_t frames_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint32_t> blockStart_;
};

}  // namespace

Pcm16Packer::Pcm16Packer(int channels) : channels_(channels) {
    if (channels < 1) throw std::invalid_argument("Pcm16Packer: no channels");
}

void Pcm16Packer::append(const std::int16_t* interleaved, std::int64_t frames) {
    const auto values = static_cast<std::size_t>(channels_);
    while (frames > 0) {
        // Whole blocks are packed straight from the input, but just when nothing waits, or frames
        // would change order.
        if (pending_.empty() && frames >= kBlockFrames) {
            packBlock(interleaved, kBlockFrames);
            interleaved += kBlockFrames * values;
            frames -= kBlockFrames;
            continue;
        }
        // With 3000 frames waiting and 5000 given, 1096 complete the block and the other 3904 wait
        // in turn.
        const std::int64_t room =
            kBlockFrames - static_cast<std::int64_t>(pending_.size() / values);
        const std::int64_t take = std::min(room, frames);
        pending_.insert(pending_.end(), interleaved, interleaved + take * channels_);
        interleaved += take * channels_;
        frames -= take;
        if (pending_.size() == kBlockFrames * values) {
            packBlock(pending_.data(), kBlockFrames);
            pending_.clear();
        }
    }
}

// Needs at least one frame, since the mean divides by frames. The block starts on a fresh byte, so
// its byte offset alone is enough to find it.
void Pcm16Packer::packBlock(const std::int16_t* in, int frames) {
    blockStart_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    BitWriter out(bytes_);
    std::vector<std::uint32_t> u(static_cast<std::size_t>(frames));
    for (int ch = 0; ch < channels_; ++ch) {
        auto s = [&](int i) { return static_cast<std::int32_t>(in[i * channels_ + ch]); };
        std::uint64_t sum = 0;
        for (int i = 0; i < frames; ++i)
            sum += u[static_cast<std::size_t>(i)] = zigzag(residual(s, i));
        // The Rice parameter near log2 of the mean residual, the best of three around it.
        const std::uint64_t mean = sum / static_cast<std::uint64_t>(frames);
        // A mean of 20 has bit width 5, so the guess is 4 and 3, 4 and 5 are tried. The cap of 16
        // keeps the longest code at 23 + 1 + 16 = 40 bits, the most put() takes.
        const int guess = mean > 0 ? std::bit_width(mean) - 1 : 0;
        int k = guess;
        std::uint64_t best = UINT64_MAX;
        for (int c = std::max(0, guess - 1); c <= std::min(guess + 1, 16); ++c) {
            std::uint64_t bits = 0;
            for (std::uint32_t v : u) {
                const std::uint32_t q = v >> c;
                // Counts exactly the bits the loop below writes for v, so the two must stay in
                // step.
                bits += q >= kEscape ? kEscape + kRawBits : q + 1 + static_cast<std::uint64_t>(c);
            }
            if (bits < best) best = bits, k = c;
        }
        out.put(static_cast<std::uint32_t>(k), kParamBits);
        for (std::uint32_t v : u) {
            const std::uint32_t q = v >> k;
            if (q >= kEscape) {
                out.put((std::uint64_t{1} << kEscape) - 1, static_cast<int>(kEscape));
                out.put(v, kRawBits);
            } else {
                // q ones, a zero, then the low k bits.
                const std::uint64_t unary = ((std::uint64_t{1} << q) - 1) << 1;
                out.put((unary << k) | (v & ((1u << k) - 1u)), static_cast<int>(q) + 1 + k);
            }
        }
    }
    // Channels follow each other without padding; the end of the block alone is rounded up to a
    // byte.
    out.flush();
    frames_ += frames;
}

// The one place a short block is made, so it is the last of its stream. Without any frames the
// stream has no blocks.
std::shared_ptr<const ClipStream> Pcm16Packer::finish() {
    if (!pending_.empty())
        packBlock(pending_.data(),
                  static_cast<int>(pending_.size() / static_cast<std::size_t>(channels_)));
    pending_.clear();
    bytes_.shrink_to_fit();
    blockStart_.shrink_to_fit();
    auto packed = std::make_shared<PackedPcm16>(channels_, frames_, std::move(bytes_),
                                                std::move(blockStart_));
    // The buffers were moved from; resetting all three lets the packer start on another clip.
    frames_ = 0;
    bytes_.clear();
    blockStart_.clear();
    return packed;
}

std::shared_ptr<const ClipStream> packPcm16(const std::vector<std::int16_t>& interleaved,
                                            int channels) {
    Pcm16Packer packer(channels);
    // The constructor has already thrown for a channel count below 1, so this division is defined.
    // Values that do not fill a last frame are dropped.
    packer.append(interleaved.data(), static_cast<std::int64_t>(interleaved.size()) / channels);
    return packer.finish();
}

// Does nothing more if no 16-bit samples are left after compacting, as with a clip already packed.
// For a clip that sources hold, run it inside SoundSystem::exclusive().
void pack(Clip& clip) {
    clip.compact();
    if (clip.pcm16.empty() || clip.channels < 1) return;
    clip.stream = packPcm16(clip.pcm16, clip.channels);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // It comes after packing, so a throw there leaves the samples in place.
    std::vector<std::int16_t>().swap(clip.pcm16);
}

}  // namespace engine::sound
