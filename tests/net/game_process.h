#pragma once
// A headless game as a process, launched into level 1 online against a game
// server on 127.0.0.1 with a ride script, and what its trace shows: its last
// frame and its results table.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/server_fixture.h"

namespace nettest {

// Games run at this many times real time: the race's 40 s take 2 s.
constexpr const char* kFastPace = "20";
// The accelerator let go and pressed again every 5 s of game time from frame
// `from` to `to`. A pedal pressed before the start gate opens is held but
// drives nothing, and pressing a held pedal again does nothing: so each press
// comes a frame after a release. The first press after the gate drives the
// scooter (a frame's gap at each later one), those before it wait for the
// level's pedal or do nothing. So a ride does not depend on how long the
// games take to find each other.
inline std::string ride(int from, int to) {
    std::string out = "[";
    for (int f = from; f <= to; f += 300)
        out += (f == from ? "" : ",") + std::string("{\"frame\": ") + std::to_string(f - 1) +
               ", \"release\": \"accelerator\"}, {\"frame\": " + std::to_string(f) +
               ", \"press\": \"accelerator\"}";
    return out + "]";
}

using Results = std::map<std::string, float>;  // racer name -> race time, seconds

class Game {
  public:
    Game(const std::filesystem::path& dir, int n, std::uint16_t port, int frames, const char* pace)
        : trace_(dir / ("game" + std::to_string(n) + ".jsonl")),
          out_(dir / ("data" + std::to_string(n) + ".out")) {
        std::filesystem::path data = dir / ("data" + std::to_string(n));
        std::vector<std::string> args = {SCOOTER_PATH,
                                         "--headless",
                                         "--level",
                                         "1",
                                         "--online",
                                         "--server",
                                         "127.0.0.1:" + std::to_string(port),
                                         "--data",
                                         data.string(),
                                         "--pace",
                                         pace,
                                         "--frames",
                                         std::to_string(frames),
                                         "--script",
                                         (dir / "ride.json").string(),
                                         "--trace",
                                         trace_.string()};
        std::string user = "USER=Rider" + std::to_string(n);
        pid_ = fork();
        if (pid_ == 0) {
            int log = open((data.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 1);
            dup2(log, 2);
            putenv(user.data());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Game() { kill(); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Waits for the game to end by itself; false past the limit (then it is killed).
    bool wait(Clock::time_point until) {
        while (pid_ > 0 && Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(Ms(20));
        }
        kill();
        return pid_ < 0 && Clock::now() < until;
    }
    // Waits until the game's results are final (every racer finished or left), then ends it,
    // or until it ends by itself; false past the limit (then it is killed). A game waiting for
    // its room spends frames as fast as its pace allows, so how many a race needs depends on
    // how long the other games take to start: the games get frames to spare and are stopped
    // here once their tables can change no more.
    bool waitFinal(Clock::time_point until) {
        while (pid_ > 0 && Clock::now() < until) {
            if (readFinal()) {
                kill();
                return true;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(Ms(20));
        }
        kill();
        return pid_ < 0 && Clock::now() < until;
    }
    // What the game wrote to its standard output and error (its log).
    std::string output() const {
        std::ifstream in(out_);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The game's last frame of its trace.
    nlohmann::json last() const {
        std::ifstream in(trace_);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        auto j = nlohmann::json::parse(last, nullptr, false);
        return j.is_discarded() ? nlohmann::json::object() : j;
    }
    // The first frame of the game's trace that matches; null when none does (yet).
    template <class F>
    nlohmann::json first(F matches) const {
        std::ifstream in(trace_);
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_discarded() && matches(j)) return j;
        }
        return nullptr;
    }
    // The results table on the game's last frame; empty when it never finished.
    Results results() const {
        std::ifstream in(trace_);
        std::string line, last;
        while (std::getline(in, line))
            if (line.find("\"results\"") != std::string::npos) last = line;
        Results out;
        if (last.empty()) return out;
        auto frame = nlohmann::json::parse(last);
        for (const auto& place : frame["results"])
            out[place[0].get<std::string>()] = place[1].get<float>();
        return out;
    }

  private:
    // True once a whole line of the trace written so far shows final results; reads only what
    // was added since the last call.
    bool readFinal() {
        std::ifstream in(trace_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(readTo_));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        size_t end = text.rfind('\n');
        if (end == std::string::npos) return false;
        readTo_ += end + 1;
        return text.find("\"final\":true", 0) < end;
    }
    std::filesystem::path trace_, out_;
    size_t readTo_ = 0;
    pid_t pid_ = -1;
};

}  // namespace nettest
