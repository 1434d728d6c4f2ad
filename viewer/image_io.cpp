/*
 * Reads image files into top-row-first RGBA bytes and writes such pictures as PNG, both through
 * FreeImage. Reading finds the format, checks the size, decodes and converts to 32 bits; writing
 * copies the colours into a 24-bit bitmap. Both flip the rows, as FreeImage stores them bottom up,
 * and report failure only through their result.
 */
#include "viewer/image_io.h"

#include <FreeImage.h>

#include <memory>

namespace viewer {
namespace {

// Lets every early return free its bitmap without further code.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// The library prints its complaints to nowhere by default; a broken texture is the caller's
// message to give.
void quietOutput(FREE_IMAGE_FORMAT, const char*) {}

FREE_IMAGE_FORMAT formatOf(const std::string& path) {
    // Set before the first call that could complain; the handler applies to the whole library, not
    // just to this file.
    FreeImage_SetOutputMessage(quietOutput);
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());  // TGA has no signature
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return FIF_UNKNOWN;
    return format;
}

bool sizeAllowed(unsigned width, unsigned height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

}  // namespace

bool readImage(const std::string& path, Image& image) {
    image = Image{};
    const FREE_IMAGE_FORMAT format = formatOf(path);
    if (format == FIF_UNKNOWN) return false;
    // Where the format allows it, only the header is read first, so an oversized image is refused
    // before memory is spent on its pixels. Other formats are checked after decoding.
    if (FreeImage_FIFSupportsNoPixels(format)) {
        const Bitmap header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
        if (!header || !sizeAllowed(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()))) return false;
    }
    const Bitmap loaded(FreeImage_Load(format, path.c_str(), 0));
    if (!loaded || !FreeImage_HasPixels(loaded.get())) return false;
    if (!sizeAllowed(FreeImage_GetWidth(loaded.get()), FreeImage_GetHeight(loaded.get()))) return false;
    // Brings palette, grey and 24-bit images to one layout, so the copy below handles a single
    // case.
    const Bitmap rgba(FreeImage_ConvertTo32Bits(loaded.get()));
    if (!rgba) return false;

    image.width = FreeImage_GetWidth(rgba.get());
    image.height = FreeImage_GetHeight(rgba.get());
    // Widened to size_t before multiplying, so the product is not computed in 32 bits. The image
    // was emptied on entry and is filled only from here on, so a failed read leaves it empty.
    image.rgba.resize(size_t{image.width} * image.height * 4);
    for (uint32_t y = 0; y < image.height; ++y) {
        // FreeImage keeps the bottom row first.
        const BYTE* row = FreeImage_GetScanLine(rgba.get(), static_cast<int>(image.height - 1 - y));
        uint8_t* out = image.rgba.data() + size_t{y} * image.width * 4;
        for (uint32_t x = 0; x < image.width; ++x, row += 4, out += 4) {
            // The channel constants follow the platform's byte order, which is often blue first.
            out[0] = row[FI_RGBA_RED];
            out[1] = row[FI_RGBA_GREEN];
            out[2] = row[FI_RGBA_BLUE];
            out[3] = row[FI_RGBA_ALPHA];
        }
    }
    return true;
}

bool writePng(const std::string& path, const Image& image) {
    // The copy below trusts the sides, so the pixel count has to match them exactly.
    if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t{image.width} * image.height * 4)
        return false;
    FreeImage_SetOutputMessage(quietOutput);
    // 24 bits hold no alpha, so the written picture is opaque whatever the source says.
    const Bitmap bitmap(FreeImage_Allocate(static_cast<int>(image.width), static_cast<int>(image.height), 24));
    if (!bitmap) return false;
    for (uint32_t y = 0; y < image.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(image.height - 1 - y));
        const uint8_t* in = image.rgba.data() + size_t{y} * image.width * 4;
        for (uint32_t x = 0; x < image.width; ++x, row += 3, in += 4) {
            row[FI_RGBA_RED] = in[0];
            row[FI_RGBA_GREEN] = in[1];
            row[FI_RGBA_BLUE] = in[2];
        }
    }
    return FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), PNG_DEFAULT) != 0;
}

}  // namespace viewer
