#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skev {

struct Picture {
    std::string jpeg;
    int width = 0;
    int height = 0;
};

// Generated demo pictures; the same seed always gives the same picture.
Picture drawPortrait(uint32_t seed, int width, int height);
Picture drawScene(uint32_t seed, int width, int height);

// Decodes a JPEG far enough to know it is one, and its size.
std::optional<Picture> probeJpeg(std::string_view bytes);

} // namespace skev
