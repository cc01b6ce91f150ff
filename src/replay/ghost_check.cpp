/*
 * Checks a downloaded run before it may serve as a ghost, by having a second process of the game
 * ride it again. The constructor screens the replay's decoded data, writes it to the setup folder
 * and spawns the rider; poll() is then called repeatedly and never blocks on a ride still within
 * its time limit. Once the child exits, finish() turns its verdict and track files into a Result.
 * A refusal at any stage sets the same result_, which later polls return unchanged. The destructor
 * ends a child still running and removes the folder.
 */
#include "replay/ghost_check.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

extern char** environ;

namespace replay {

namespace {

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the callers then meet as
    // unreadable JSON or as a track to decode.
    return {std::istreambuf_iterator<char>(in), {}};
}

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out a write error, such as a full disk, that buffering would otherwise
    // hide until after the return.
    return static_cast<bool>(out.flush());
}

std::int64_t roundedMs(double s) {
    // Times are compared as whole milliseconds, since the board keeps integers: 61.2344 s becomes
    // 61234.
    return std::llround(s * 1000);
}

}  // namespace

GhostCheck::GhostCheck(Setup setup, std::string name, std::int64_t boardMs,
                       std::vector<std::uint8_t> replayBytes)
    : setup_(std::move(setup)),
      name_(std::move(name)),
      boardMs_(boardMs),
      bytes_(std::move(replayBytes)),
      started_(std::chrono::steady_clock::now()) {
    // What the header alone gives away is refused before anything rides.
    if (std::string why = screen(); !why.empty()) {
        // child_ is not set on this path, so the first poll() hands back the refusal at once.
        refuse(std::move(why));
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(setup_.folder, ec);
    const auto replayPath = setup_.folder / "run.rpl";
    if (ec || !writeBytes(replayPath, bytes_)) {
        refuse("the run cannot be kept to check it in " + setup_.folder.string());
        return;
    }
    const std::string outPath = (setup_.folder / "verdict.json").string();
    std::vector<std::string> args = {setup_.rider.string(),
                                     "--verify-replay",
                                     replayPath.string(),
                                     "--ghost-track",
                                     (setup_.folder / "run.track").string(),
                                     "--assets",
                                     setup_.assets.string()};
    // These pointers reach into the strings of args, so args must stay unchanged until the spawn.
    // The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The verdict comes as JSON on the child's standard output; nothing of it reaches the game's
    // terminal. Spawned, not forked: the game's network keeper thread holds locks a fork would
    // copy held.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of the game's (its data folder's lock, its databases, its sockets) goes with it.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns the error number itself, and pid means nothing unless it returned 0.
    if (rc != 0) {
        refuse("the check could not start " + setup_.rider.string());
        return;
    }
    child_ = pid;
}

GhostCheck::~GhostCheck() {
    // The test matters: kill() with 0 or -1 would signal a whole group of processes instead of one
    // child.
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        int status = 0;
        // Waiting reaps the child, so no zombie is left and nothing writes into the folder while
        // it is removed. A signal can interrupt the wait, hence the retry.
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ec;
    if (!setup_.folder.empty()) std::filesystem::remove_all(setup_.folder, ec);
}

// Returns the reason to refuse, or an empty string when the run may be ridden. The missing rider
// is tested last, so a bad run is refused for its own fault first.
std::string GhostCheck::screen() const {
    auto decoded = decode(bytes_);
    if (!decoded.replay) return "the run cannot be read: " + decoded.error;
    const Replay& r = *decoded.replay;
    if (r.scene != setup_.scene)
        return "the run is of " + r.scene + ", not of this level (" + setup_.scene + ")";
    if (r.ending != Ending::Finish)
        return std::string("the run does not finish the level (it ends in a ") +
               endingName(r.ending) + ")";
    // The finite test comes first because rounding a NaN or an infinity has no defined result.
    if (!std::isfinite(r.finishTime) || roundedMs(r.finishTime) != boardMs_)
        return "the run's replay finishes in " + seconds(r.finishTime) + ", not in its " +
               seconds(static_cast<double>(boardMs_) / 1000) + " on the board";
    // The countdown, pauses and a fall's slow motion take frames the clock does not count: five
    // minutes of them, as a server's proof allows, bound what a hostile run can make us ride.
    constexpr std::int64_t kSpareFrames = 60 * 300;
    // A board time of 60000 ms allows 3600 frames of riding plus 18000 spare, 21600 in all.
    if (r.frames > boardMs_ * 60 / 1000 + kSpareFrames)
        return "the run's replay runs " + std::to_string(r.frames) +
               " frames, far more than a ride of " + seconds(static_cast<double>(boardMs_) / 1000) +
               " takes";
    if (setup_.rider.empty()) return "this game has no program to ride a downloaded run";
    return "";
}

void GhostCheck::refuse(std::string why) {
    result_ = Result{false, std::move(why), {}};
}

std::optional<GhostCheck::Result> GhostCheck::poll() {
    // A settled result is repeated here without touching the child again.
    if (result_ || child_ <= 0) return result_;
    int status = 0;
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == 0) {
        // Still riding: an empty optional tells the caller to ask again later, until the limit has
        // passed.
        if (std::chrono::steady_clock::now() - started_ < setup_.limit) return std::nullopt;
        ::kill(child_, SIGKILL);
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        // The process is reaped and its id may be reused, so it is forgotten before the destructor
        // could signal it.
        child_ = -1;
        refuse("riding the run again took longer than " +
               std::to_string(setup_.limit.count() / 1000) + " s");
        return result_;
    }
    child_ = -1;
    if (done < 0) {
        refuse("the check of the run was lost");
        return result_;
    }
    result_ = finish(status);
    return result_;
}

// Expects the wait status of a reaped child, and fills out.run only after every check has passed;
// earlier returns leave ok unset and give the reason in why.
GhostCheck::Result GhostCheck::finish(int status) {
    Result out;
    // Statuses 0 and 1 both go on to the verdict file, which holds the reason; a higher status or
    // death by a signal counts as a failed check.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        out.why = "the check of the run failed (the game riding it " +
                  std::string(WIFEXITED(status)
                                  ? "stopped with status " + std::to_string(WEXITSTATUS(status))
                                  : "crashed") +
                  ")";
        return out;
    }
    const std::vector<std::uint8_t> text = readBytes(setup_.folder / "verdict.json");
    // With exceptions off, malformed or empty text yields a discarded value instead of a throw.
    const nlohmann::json v = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (v.is_discarded() || !v.is_object()) {
        out.why = "the check of the run said nothing readable";
        return out;
    }
    // The contains test must come first, as indexing a const object with a missing key is
    // undefined.
    if (v.contains("refused") && v["refused"].is_string()) {
        out.why = v["refused"].get<std::string>();
        return out;
    }
    const nlohmann::json& again = v.value("reproduced", nlohmann::json::object());
    const std::string ending = again.value("ending", std::string("none"));
    const double finishTime = again.value("finishTime", 0.0);
    if (!v.value("matches", false) || ending != "finish") {
        const double recorded =
            v.value("recorded", nlohmann::json::object()).value("finishTime", 0.0);
        out.why = ending == "finish"
                      ? "ridden again here, the run finishes in " + seconds(finishTime) +
                            ", not in its recorded " + seconds(recorded)
                      : "ridden again here, the run does not reach the finish (" +
                            (ending == "none" ? std::string("it runs out") : ending) + ")";
        return out;
    }
    // The rider is never given the board time, so agreement with the recording is not enough: the
    // time ridden here must round to the board's milliseconds too.
    if (roundedMs(finishTime) != boardMs_) {
        out.why = "ridden again here, the run finishes in " + seconds(finishTime) +
                  ", not in its " + seconds(static_cast<double>(boardMs_) / 1000) + " on the board";
        return out;
    }
    std::string why;
    auto track = decodeTrack(readBytes(setup_.folder / "run.track"), bytes_, &why);
    if (!track) {
        out.why = "the check of the run gave no ghost: " + why;
        return out;
    }
    out.run.name = name_;
    out.run.finishTime = static_cast<float>(finishTime);
    // The splits as ridden here, not as the file claims them.
    for (const auto& s : again.value("splits", nlohmann::json::array()))
        if (s.is_number()) out.run.splits.push_back(s.get<float>());
    out.run.track = std::move(*track);
    out.ok = true;
    return out;
}

}  // namespace replay
