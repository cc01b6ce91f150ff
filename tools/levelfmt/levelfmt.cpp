// levelfmt: reads level files and writes each back in the level writer's form
// (one road point, coin run or actor a line, defaults left out), so a level
// written or changed by hand diffs like one the editor saved.
//
//   levelfmt FILE...          rewrites every file that is not in that form
//   levelfmt --check FILE...  changes nothing; names each file not in that form
//
// Exit status 0 when all is well, 1 when --check found a file to rewrite, 2
// when a file is refused (the reason is printed: the file, the piece, why).

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "levels/level.h"

int main(int argc, char** argv) {
    bool check = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check") {
            check = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: levelfmt [--check] FILE...\n");
            return 0;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: levelfmt [--check] FILE...\n");
        return 2;
    }
    int status = 0;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", f.c_str());
            return 2;
        }
        std::string written;
        try {
            written = levels::write(levels::parse(text.str(), f));
        } catch (const levels::LevelError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        if (written == text.str()) continue;
        if (check) {
            std::printf("%s: not in the level writer's form (run levelfmt %s)\n", f.c_str(),
                        f.c_str());
            status = 1;
            continue;
        }
        // Beside it first, then over it: a failed write leaves the old file whole.
        const std::string next = f + ".new";
        {
            std::ofstream out(next, std::ios::binary | std::ios::trunc);
            out << written;
            if (!out.flush()) {
                std::fprintf(stderr, "%s: cannot be written\n", next.c_str());
                return 2;
            }
        }
        if (std::rename(next.c_str(), f.c_str()) != 0) {
            std::fprintf(stderr, "%s: cannot be replaced\n", f.c_str());
            return 2;
        }
    }
    return status;
}
