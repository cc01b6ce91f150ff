#include "replay/level_digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

namespace replay {

namespace {

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return s;
}

void prefabsOf(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("prefab"); it != j.end() && it->is_string())
            out.insert(it->get<std::string>());
        for (const auto& [key, value] : j.items()) prefabsOf(value, out);
    } else if (j.is_array()) {
        for (const auto& value : j) prefabsOf(value, out);
    }
}

}  // namespace

std::optional<Digest> levelDigest(const std::filesystem::path& assetFolder,
                                  const std::string& sceneFile, std::string* error,
                                  const SceneMaker& build, const KnownScene& known) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    // Each part goes in as its name, its length and its bytes, so no two
    // different sets of files can give the same stream.
    auto add = [&](const std::string& name, const std::string& text) {
        const std::string head = name + '\n' + std::to_string(text.size()) + '\n';
        EVP_DigestUpdate(ctx.get(), head.data(), head.size());
        EVP_DigestUpdate(ctx.get(), text.data(), text.size());
    };
    std::set<std::string> done, todo;
    auto take = [&](const std::string& name, const std::filesystem::path& path,
                    const SceneMaker& make, const KnownScene& held) -> std::optional<bool> {
        auto text = readText(path);
        if (!text) {
            if (error) *error = "cannot read " + path.string();
            return std::nullopt;
        }
        if (const nlohmann::json* doc = held ? held(*text, path.string()) : nullptr) {
            // The same bytes go in as from a fresh build or parse.
            add(name, make ? doc->dump() : *text);
            prefabsOf(*doc, todo);
            return true;
        }
        if (make) {
            nlohmann::json built;
            try {
                built = make(*text, path.string());
            } catch (const std::exception& e) {
                if (error) *error = e.what();
                return std::nullopt;
            }
            // The built scene's text: the same level always dumps the same.
            add(name, built.dump());
            prefabsOf(built, todo);
            return true;
        }
        const auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_discarded()) {
            if (error) *error = path.string() + " is not valid JSON";
            return std::nullopt;
        }
        add(name, *text);
        prefabsOf(parsed, todo);
        return true;
    };
    // A level file from outside the game's data (a player's, wherever it is kept) is named by
    // no path: the same level digests the same on every machine and in every folder.
    const std::string sceneName =
        std::filesystem::path(sceneFile).is_absolute() ? "level file" : sceneFile;
    if (!take(sceneName, assetFolder / sceneFile, build, known)) return std::nullopt;
    while (!todo.empty()) {
        const std::string name = *todo.begin();
        todo.erase(todo.begin());
        if (!done.insert(name).second) continue;
        // A prefab name is a file name in the prefab folder, never a path.
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
            if (error) *error = "a prefab name that is no file name: " + name;
            return std::nullopt;
        }
        if (!take("prefabs/" + name, assetFolder / "prefabs" / (name + ".json"), {}, {}))
            return std::nullopt;
    }
    Digest d{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx.get(), d.data(), &n);
    return d;
}

std::string hex(const Digest& d) {
    static const char* kDigits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : d) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

}  // namespace replay
