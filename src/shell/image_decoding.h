#pragma once
// Images as the image service holds them: RGBA pixels, rows from the top.
// Decoding is the platform's (gdk-pixbuf here); any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::shell {

// Larger images are refused before their pixels are allocated.
inline constexpr std::uint64_t kMaxImagePixels = 64ull * 1000 * 1000;

// Read-only pixel bytes: owned here, or kept alive by the decoder's own
// buffer, so a decoded image is never copied.
class PixelBytes {
 public:
  PixelBytes() = default;
  explicit PixelBytes(std::string owned) {
    auto held = std::make_shared<const std::string>(std::move(owned));
    view_ = *held;
    owner_ = std::move(held);
  }
  PixelBytes(std::shared_ptr<const void> owner, std::string_view bytes) : owner_(std::move(owner)), view_(bytes) {}

  const char* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  char operator[](std::size_t at) const { return view_[at]; }
  std::string_view view() const { return view_; }
  bool operator==(std::string_view other) const { return view_ == other; }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view view_;
};

struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  PixelBytes rgba;  // width * height * 4 bytes
};

// Whether an image of this many pixels may be decoded (beside the size limit
// above): its failure is the decoding's, before any pixel is allocated.
using PixelCheck = std::function<Result<void>(std::uint64_t pixels)>;

// PNG, JPEG, ICO, SVG and whatever else the platform's decoders know. Fails
// with "invalid image data: <why>", "image too large: W x H pixels" or
// what `check` says.
Result<RgbaImage> decode_image(std::string_view bytes, const PixelCheck& check = nullptr);

// The image as a PNG file's bytes (for icons that are handed over as files).
Result<std::string> encode_png(const RgbaImage& image);

}  // namespace zorva::shell
