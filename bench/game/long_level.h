#pragma once
// A long level generated from level 1, for the benchmarks that check a
// frame's cost follows what is near the scooter, not the size of the level:
// the road four times over (the stretch from x = 0 to 480 m repeated, the
// finish moved to the end), ten times the coins spread along it, the clouds
// repeated with the road. Written as an asset folder of its own whose
// "level1" is the long level; every other file links to the shipped ones.

#include <filesystem>

namespace game_bench {

class LongLevel {
  public:
    static constexpr int kRoadRepeats = 4;
    static constexpr int kCoinFactor = 10;

    // Writes the folder under the temporary directory; throws on failure.
    LongLevel();
    ~LongLevel();
    LongLevel(const LongLevel&) = delete;
    LongLevel& operator=(const LongLevel&) = delete;

    const std::filesystem::path& assets() const { return assets_; }
    int coins() const { return coins_; }
    float roadMetres() const { return roadMetres_; }

  private:
    std::filesystem::path root_;
    std::filesystem::path assets_;
    int coins_ = 0;
    float roadMetres_ = 0;
};

}  // namespace game_bench
