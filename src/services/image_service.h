#pragma once
// The image service: RGBA images as handles of the page (for menu and tray
// icons), made from pixels, from encoded bytes, or from a file the user
// handed over (the file-system scope applies: an image path is a way to read
// a file like any other).

#include <memory>

#include "ipc/command.h"
#include "shell/chosen_paths.h"
#include "shell/image_decoding.h"

namespace zorva::services {

// An image held for a page.
struct ImageResource final : ipc::Resource {
  explicit ImageResource(shell::RgbaImage image) : image(std::make_shared<const shell::RgbaImage>(std::move(image))) {}
  std::uint64_t pixels() const override { return std::uint64_t{image->width} * image->height; }
  // Shared with the menus and tray icons that show it, which may outlive the handle.
  const std::shared_ptr<const shell::RgbaImage> image;
};

ipc::Service image_service(std::shared_ptr<const shell::ChosenPaths> scope);

}  // namespace zorva::services
