#pragma once
// Finding the UI font on the system through fontconfig, so the game draws its
// text with whatever font file the distribution installed wherever it put it.

#include <string>

namespace engine::gfx {

// The family the screens are laid out with: their panels are sized to its
// widths, so another family is only a fallback.
inline constexpr const char* kUiFontPattern = "DejaVu Sans:bold";

// The file of the scalable font fontconfig ranks first for `pattern` (a
// fontconfig pattern such as "DejaVu Sans:bold"): that family where it is
// installed, otherwise fontconfig's closest substitute. Throws
// std::runtime_error saying what to install when fontconfig knows no
// scalable font at all.
std::string findFont(const std::string& pattern);

// findFont(kUiFontPattern), looked up once per process: the answer is a fact of
// the installed system, and each lookup reads fontconfig's caches from disk.
const std::string& uiFont();

}  // namespace engine::gfx
