// The real files of the seed corpus, and a seeded random mutation run over them: the
// reader must either return a record that survives a round trip or a located error.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "bytes.h"
#include "save/codec.h"

namespace {

using savetest::bytes;

std::vector<std::pair<std::string, bytes>> corpus() {
    std::vector<std::pair<std::string, bytes>> files;
    for (const auto& e : std::filesystem::directory_iterator(SAVE_CORPUS_DIR)) {
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(e.path().filename().string(),
                           bytes(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Corpus, EveryFileReadsAndOwnFilesRewriteIdentically) {
    const auto files = corpus();
    ASSERT_GE(files.size(), 8u);
    for (const auto& [name, file] : files) {
        const auto r = save::decode(file);
        ASSERT_TRUE(r.record) << name << ": " << r.error;
        if (name.rfind("own-", 0) != 0) continue;
        // The library record carries the game's configured name; the rest must match.
        const std::size_t liblen = 6 + file.at(22);
        bytes expected(file.begin(), file.begin() + 17);
        const bytes lib = savetest::library(2, save::libraryname());
        expected.insert(expected.end(), lib.begin(), lib.end());
        expected.insert(expected.end(), file.begin() + 17 + static_cast<std::ptrdiff_t>(liblen),
                        file.end());
        EXPECT_EQ(save::encode(*r.record), expected) << name;
    }
}

bytes mutate(bytes b, std::mt19937& rng) {
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    static constexpr std::int32_t kInts[] = {0, 1, -1, 3, 4, 20, 0x7f, 0x80, 0x7fffffff, INT32_MIN};
    const int ops = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < ops && !b.empty(); ++i) {
        const std::size_t at = pick(b.size());
        switch (pick(7)) {
            case 0:
                b[at] ^= static_cast<std::uint8_t>(1u << pick(8));
                break;
            case 1:
                b[at] = static_cast<std::uint8_t>(pick(256));
                break;
            case 2:
                b[at] = static_cast<std::uint8_t>(pick(18));
                break;  // a record or type number
            case 3:
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<std::uint8_t>(pick(256)));
                break;
            case 4:
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 5:
                b.resize(at);
                break;
            case 6:
                if (at + 4 <= b.size()) {
                    const bytes v = savetest::i32(kInts[pick(std::size(kInts))]);
                    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
        }
    }
    return b;
}

TEST(Corpus, RandomMutationsNeverBreakTheReader) {
    const auto files = corpus();
    ASSERT_FALSE(files.empty());
    std::mt19937 rng(20240601);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const bytes b = mutate(files[static_cast<std::size_t>(i) % files.size()].second, rng);
        const auto r = save::decode(b);
        if (r.record) {
            ++accepted;
            const auto again = save::decode(save::encode(*r.record));
            ASSERT_TRUE(again.record) << again.error;
            ASSERT_EQ(*again.record, *r.record) << "mutation " << i;
        } else {
            ASSERT_FALSE(r.error.empty()) << "mutation " << i;
            ASSERT_LE(r.offset, b.size()) << r.error;
        }
    }
    // Most single-byte changes land in values and still read; a run with none means the
    // mutations never got past the reader's first checks.
    EXPECT_GT(accepted, 1000);
}

}  // namespace
