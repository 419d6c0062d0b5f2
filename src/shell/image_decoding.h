#pragma once
// Images as the image service holds them: RGBA pixels, rows from the top.
// Decoding is the platform's (gdk-pixbuf here); any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::shell {

// Larger images are refused before their pixels are allocated.
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1000 * 1000;

struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::string rgba;  // width * height * 4 bytes
};

// PNG, JPEG, ICO, SVG and whatever else the platform's decoders know. Fails
// with "invalid image data: <why>" or "image too large: W x H pixels".
Result<RgbaImage> decode_image(std::string_view bytes);

// The image as a PNG file's bytes (for icons that are handed over as files).
Result<std::string> encode_png(const RgbaImage& image);

}  // namespace zorva::shell
