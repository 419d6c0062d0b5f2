#pragma once
// The image service: RGBA images as handles of the page (for menu and tray
// icons), made from pixels, from encoded bytes, or from a file the user
// handed over (the file-system scope applies: an image path is a way to read
// a file like any other).

#include <cstdint>
#include <memory>
#include <string>

#include "calls/command.h"
#include "shell/file_scope.h"
#include "shell/image_decoding.h"

namespace zorva::services {

// An image held for a page.
struct ImageResource final : calls::Resource {
  explicit ImageResource(shell::RgbaImage image) : image(std::make_shared<const shell::RgbaImage>(std::move(image))) {}
  // Shared with the menus and tray icons that show it, which may outlive the handle.
  const std::shared_ptr<const shell::RgbaImage> image;
};

// The pixels of one page's images together (4 bytes each): one image of the
// largest size one may have, or a thousand icons of 256 x 256.
inline constexpr std::uint64_t kMaxImagePixelsPerPage = 64ull * 1000 * 1000;

inline constexpr calls::PageLimit kImagePixelsLimit{
    [](const calls::Resource& resource) -> std::uint64_t {
      const auto* held = dynamic_cast<const ImageResource*>(&resource);
      return held ? std::uint64_t{held->image->width} * held->image->height : 0;
    },
    kMaxImagePixelsPerPage,
    [](std::uint64_t held, std::uint64_t adding, std::uint64_t most) {
      return "this page's images already hold " + std::to_string(held) + " pixels; " + std::to_string(adding) +
             " more would pass the most one page may hold (" + std::to_string(most) + "); close some first";
    }};

calls::Service image_service(std::shared_ptr<const shell::FileScope> scope);

}  // namespace zorva::services
