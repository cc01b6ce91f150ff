// savetool: shows a save file as JSON and writes one from JSON, with the game's own codec.

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "save/codec.h"
#include "save/savefile.h"
#include "save/tool/jsonrecord.h"

namespace {

// Shown for --help with exit status 0, and after a parse error with status 2, in place of the text
// CLI11 would generate.
constexpr const char* kUsage =
    "usage: savetool show SAVEFILE\n"
    "       savetool write [--force] JSONFILE SAVEFILE\n"
    "       savetool --help | --version\n"
    "\n"
    "  show   print the record in SAVEFILE (e.g. ~/.local/share/ScooterRush/save.dat)\n"
    "         as JSON: every field, times and volumes exact\n"
    "  write  replace SAVEFILE with the record in JSONFILE ('-' reads standard input),\n"
    "         in the form show prints; the old file stays whole if writing fails.\n"
    "         A record the game could not read is refused; values no game writes\n"
    "         (coins below 0, upgrade levels outside 0 to 5, times below 0 or not\n"
    "         finite, volumes outside -50 to 0 dB) are refused unless --force is given\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read, decoded or written (the reason\n"
    "goes to standard error), 2 wrong usage.\n";

// The JSON goes to standard output and messages to standard error, so the output can serve as
// input to write.
int show(const std::string& path) {
    const auto r = save::readsavefile(path);
    switch (r.status) {
        case save::readstatus::ok:
            std::cout << save::tojson(*r.record).dump(2) << "\n";
            return 0;
        case save::readstatus::missing:
            std::cerr << "savetool: " << path << ": no such file\n";
            return 1;
        // unreadable and ioerror both arrive with a message that already names the path.
        default:
            std::cerr << "savetool: " << r.error << "\n";
            return 1;
    }
}

// Values of the record that no game writes, one line each; empty when all are in range.
std::vector<std::string> outofrange(const save::SaveRecord& w) {
    std::vector<std::string> out;
    if (w.coins < 0) out.push_back("coins " + std::to_string(w.coins) + " is below 0");
    using save::Upgrades;
    // A level is in range when applicable() gives it back unchanged.
    for (int line = 0; line < Upgrades::kLineCount; ++line)
        if (const std::int32_t level = w.upgrades[line]; Upgrades::applicable(level) != level)
            out.push_back(std::string(Upgrades::kNames[line]) + " " + std::to_string(level) +
                          " is outside the upgrade levels 0 to " + std::to_string(Upgrades::kTop));
    // NaN fails each comparison, so the negated test catches it along with negative times, and
    // isfinite() catches infinity. A record without an array has nothing to check.
    if (auto score = w.bestTimes())
        for (std::size_t i = 0; i < score->size(); ++i)
            if (!((*score)[i] >= 0) || !std::isfinite((*score)[i]))
                out.push_back("score[" + std::to_string(i) + "] " + std::to_string((*score)[i]) +
                              " is no time (0 or more seconds)");
    // The volume sliders run from -50 to 0 dB.
    for (auto [name, v] : {std::pair<const char*, float>{"music", w.music}, {"sound", w.sound}})
        if (!(v >= -50 && v <= 0))
            out.push_back(std::string(name) + " " + std::to_string(v) + " is outside -50 to 0 dB");
    return out;
}

// Works in stages that each end with status 1 on failure: read the text, parse it, build the
// record, encode it and decode it again, check the ranges, write. SAVEFILE is not touched before
// the last stage, so a refusal leaves it as it was. --force lifts only the range check.
int write(const std::string& jsonpath, const std::string& savepath, bool force) {
    std::string text;
    if (jsonpath == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(jsonpath, std::ios::binary);
        if (!in) {
            std::cerr << "savetool: cannot open " << jsonpath << "\n";
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // With exceptions switched off, a syntax error gives a discarded value instead of a throw.
    const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        std::cerr << "savetool: " << jsonpath << ": not valid JSON\n";
        return 1;
    }
    std::string error;
    const auto record = save::fromjson(j, &error);
    if (!record) {
        std::cerr << "savetool: " << jsonpath << ": " << error << "\n";
        return 1;
    }
    // What the game's reader would refuse is never written.
    const auto bytes = save::encode(*record);
    // The same limit and the same comparison as in readsavefile(): a record of exactly 1048576
    // bytes passes both.
    if (bytes.size() > save::kMaxSaveFileBytes) {
        std::cerr << "savetool: " << jsonpath << ": the record takes " << bytes.size()
                  << " bytes; the game reads save files of at most " << save::kMaxSaveFileBytes
                  << " (is the name too long?)\n";
        return 1;
    }
    const auto back = save::decode(bytes);
    // The record's equality compares floats by bits, so a NaN that survives the round trip counts
    // as equal here and is left to outofrange().
    if (!back.record || !(*back.record == *record)) {
        std::cerr << "savetool: " << jsonpath << ": the game would not read this record back ("
                  << (back.record ? "it reads differently" : back.error) << ")\n";
        return 1;
    }
    const auto odd = outofrange(*record);
    // Listed even with --force, so the user sees which unusual values go into the file.
    for (const auto& line : odd) std::cerr << "savetool: " << jsonpath << ": " << line << "\n";
    if (!odd.empty() && !force) {
        std::cerr << "savetool: no game writes such values; nothing written (--force writes them "
                     "anyway)\n";
        return 1;
    }
    if (!save::writesavefile(savepath, *record, &error)) {
        std::cerr << "savetool: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli("Inspects or repairs a ScooterRush save file.", "savetool");
    cli.set_version_flag("--version", std::string("savetool ") + SCOOTER_VERSION);
    // Exactly one subcommand must be given, which lets the last line treat anything but show as
    // write.
    cli.require_subcommand(1);
    std::string savefile, jsonfile;
    bool force = false;
    CLI::App* show_ = cli.add_subcommand("show", "print the record as JSON");
    show_->add_option("SAVEFILE", savefile)->required();
    CLI::App* write_ = cli.add_subcommand("write", "replace SAVEFILE with the record in JSONFILE");
    write_->add_flag("--force", force, "write values no game writes");
    // Positional arguments are filled in the order they are added, so JSONFILE has to come before
    // SAVEFILE.
    write_->add_option("JSONFILE", jsonfile, "the record; - for standard input")->required();
    write_->add_option("SAVEFILE", savefile)->required();
    // CLI11 reports --help and --version as exceptions too. CallForHelp derives from Success and
    // Success from ParseError, so the catches must go from the most derived to the base; in
    // reverse order --help would end as a usage error.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << kUsage;
        return 0;
    } catch (const CLI::Success& e) {
        // --version lands here: exit() prints the version text and returns 0.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "savetool: " << e.what() << "\n" << kUsage;
        return 2;
    }
    return show_->parsed() ? show(savefile) : write(jsonfile, savefile, force);
}
