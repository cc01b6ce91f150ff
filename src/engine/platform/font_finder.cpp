/*
 * Asks fontconfig for the installed fonts ranked by closeness to a pattern and returns the path of
 * the first that is scalable and exists as a regular file. Each fontconfig object sits in a
 * unique_ptr whose deleter calls the matching destroy function, so a throw at any step frees what
 * was already built. uiFont runs this search once, under a once_flag, and keeps either the path or
 * the error text for later calls.
 */
#include "engine/platform/font_finder.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace engine::gfx {

namespace {

struct ConfigFree {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct SetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::runtime_error noFont(const std::string& pattern, const char* why) {
    return std::runtime_error("no font found for \"" + pattern + "\" (" + why +
                              "): install fonts-dejavu-core, or any TrueType font fontconfig "
                              "lists with fc-list");
}

}  // namespace

std::string findFont(const std::string& pattern) {
    // A configuration of our own rather than fontconfig's process-wide one, so
    // a lookup never races another game's in the same process.
    std::unique_ptr<FcConfig, ConfigFree> config(FcInitLoadConfigAndFonts());
    if (!config) throw noFont(pattern, "fontconfig has no configuration");
    std::unique_ptr<FcPattern, PatternFree> want(
        FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
    if (!want) throw noFont(pattern, "not a fontconfig pattern");
    // A wish that steers the ranking, not a filter: the sorted list can still hold bitmap fonts,
    // so the loop checks each one again.
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config.get(), want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());

    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, SetFree> ranked(
        FcFontSort(config.get(), want.get(), FcFalse, nullptr, &result));
    if (!ranked) throw noFont(pattern, "fontconfig lists no fonts");
    for (int i = 0; i < ranked->nfont; ++i) {
        FcPattern* font = ranked->fonts[i];
        FcBool scalable = FcFalse;
        FcChar8* file = nullptr;
        // Bitmap fonts cannot be drawn at the sizes the screens ask for.
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
            continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        std::error_code ec;
        // Copied because file points into a pattern owned by ranked, which is freed on return.
        const std::string path(reinterpret_cast<const char*>(file));
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    throw noFont(pattern, "fontconfig lists no scalable font file");
}

const std::string& uiFont() {
    static std::string path;
    static std::string error;
    static std::once_flag looked;
    std::call_once(looked, [] {
        // Caught inside the lambda because call_once leaves its flag unset when the function
        // throws, and the next call would then search again.
        try {
            path = findFont(kUiFontPattern);
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    if (path.empty()) throw std::runtime_error(error);
    return path;
}

}  // namespace engine::gfx
