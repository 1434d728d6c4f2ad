// Image files through FreeImage: textures in any format it reads (PNG, JPEG, TGA, DDS among
// them) and screenshots written as PNG. Images are 8-bit RGBA, rows from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4 bytes, first row at the top
};

// Larger textures are refused rather than allocated: a renderer for small devices has no use
// for them, and a hostile header must not size a huge buffer.
constexpr uint32_t kMaxImageSide = 8192;

// Reads an image file; false when it cannot be read, is not an image, or is too large.
[[nodiscard]] bool readImage(const std::string& path, Image& image);
// Writes `image` as an 8-bit RGB PNG (alpha dropped); false when it cannot be written.
[[nodiscard]] bool writePng(const std::string& path, const Image& image);

}  // namespace viewer
