#pragma once
// A level generated from level 1, for the benchmarks that check that a load
// and a frame cost what is near the scooter, not the size of the level: the
// road repeated (the stretch from x = 0 to 480 m, the finish moved to the
// end), a number of times the coins spread along it, the clouds repeated with
// the road, and idle coins out of view (a band 60 m under the road, along
// its whole length). Written as an asset folder of its own whose "level1" is
// the generated level; every other file links to the shipped ones.

#include <filesystem>

namespace game_bench {

struct LevelLayout {
    int roadRepeats = 4;  // copies of the 480 m stretch
    int coinFactor = 10;  // times level 1's coins, along the road
    int idleCoins = 0;    // coins out of view under the road
};

class LongLevel {
  public:
    // Writes the folder under the temporary directory; throws on failure.
    explicit LongLevel(LevelLayout layout = {});
    ~LongLevel();
    LongLevel(const LongLevel&) = delete;
    LongLevel& operator=(const LongLevel&) = delete;

    const std::filesystem::path& assets() const { return assets_; }
    int coins() const { return coins_; }  // along the road
    int idleCoins() const { return layout_.idleCoins; }
    float roadMetres() const { return roadMetres_; }

  private:
    LevelLayout layout_;
    std::filesystem::path root_;
    std::filesystem::path assets_;
    int coins_ = 0;
    float roadMetres_ = 0;
};

}  // namespace game_bench
