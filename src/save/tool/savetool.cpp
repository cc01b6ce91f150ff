// savetool: shows a save file as JSON and writes one from JSON, with the game's own codec.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "save/savefile.h"
#include "save/tool/jsonrecord.h"

namespace {

constexpr const char* kUsage =
    "usage: savetool show SAVEFILE\n"
    "       savetool write JSONFILE SAVEFILE\n"
    "       savetool --help\n"
    "\n"
    "  show   print the record in SAVEFILE (e.g. ~/.local/share/ScooterRush/save.dat)\n"
    "         as JSON: every field, times and volumes exact\n"
    "  write  replace SAVEFILE with the record in JSONFILE ('-' reads standard input),\n"
    "         in the form show prints; the old file stays whole if writing fails\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read, decoded or written (the reason\n"
    "goes to standard error), 2 wrong usage.\n";

int show(const std::string& path) {
    const auto r = save::readsavefile(path);
    switch (r.status) {
        case save::readstatus::ok:
            std::cout << save::tojson(*r.record).dump(2) << "\n";
            return 0;
        case save::readstatus::missing:
            std::cerr << "savetool: " << path << ": no such file\n";
            return 1;
        default:
            std::cerr << "savetool: " << r.error << "\n";
            return 1;
    }
}

int write(const std::string& jsonpath, const std::string& savepath) {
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
    if (!save::writesavefile(savepath, *record, &error)) {
        std::cerr << "savetool: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view cmd = argc > 1 ? argv[1] : "";
    if (cmd == "--help" || cmd == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (cmd == "show" && argc == 3) return show(argv[2]);
    if (cmd == "write" && argc == 4) return write(argv[2], argv[3]);
    std::cerr << kUsage;
    return 2;
}
