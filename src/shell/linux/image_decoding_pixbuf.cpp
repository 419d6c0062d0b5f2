/*
 * Turns encoded image bytes into packed 8-bit RGBA and back into PNG through GdkPixbuf. Decoding
 * feeds a loader, which reports the dimensions through a signal before the pixels are allocated;
 * on_size_prepared() judges them there and leaves its verdict in a Size on decode_image()'s stack.
 * That verdict is read before the loader's own errors, and only then are the pixels passed on,
 * shared or converted.
 */
#include "shell/image_decoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell {
namespace {

// Shared between decode_image() and the signal handler. The load is synchronous, so the pointers
// to this and to the caller's check outlive their use.
struct Size {
  const PixelCheck* check = nullptr;
  bool known = false;  // the decoder has read the size
  int width = 0, height = 0;
  bool oversized = false;
  std::optional<Error> refused;  // what the check said
};

// Asking for a size of 0 x 0 makes the decoder stop before it allocates any
// pixel (as GdkPixbuf's own file-info query does).
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, Size* size) {
  // Widened before multiplying: 65536 x 65536 is 4294967296, which no longer fits 32 bits.
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  size->known = true, size->width = width, size->height = height;
  size->oversized = pixels > kMaxImagePixels;
  // The caller's check is asked only about images within the fixed limit, and an empty one admits
  // them all.
  if (!size->oversized && size->check && *size->check)
    if (auto admitted = (*size->check)(pixels); !admitted) size->refused = admitted.error();
  if (size->oversized || size->refused) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

std::string too_large(int width, int height) {
  return "image too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The decoder's pixels as packed 8-bit RGBA: its own buffer when they are
// already so (no copy), else converted.
PixelBytes packed_rgba(GdkPixbuf* decoded) {
  const int width = gdk_pixbuf_get_width(decoded), height = gdk_pixbuf_get_height(decoded);
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // All four must hold to share the buffer. A row of 100 pixels must be exactly 400 bytes apart
  // from the next, since the result has no room for padding.
  if (gdk_pixbuf_get_has_alpha(decoded) && gdk_pixbuf_get_n_channels(decoded) == 4 &&
      gdk_pixbuf_get_bits_per_sample(decoded) == 8 &&
      static_cast<std::size_t>(gdk_pixbuf_get_rowstride(decoded)) == row) {
    const auto* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(decoded));
    // A reference of our own keeps the pixels alive after the loader, which owns `decoded`, is
    // destroyed.
    std::shared_ptr<const void> owner(linux::retain(decoded));
    return PixelBytes(std::move(owner), {pixels, row * static_cast<std::size_t>(height)});
  }
  // Gives a new four-channel pixbuf, opaque where there was no alpha. With FALSE the three zeros,
  // a colour to make transparent, are ignored.
  const linux::GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  std::string packed;
  packed.reserve(row * static_cast<std::size_t>(height));
  // Rows are copied one by one because the stride may be wider than the pixels in it; only the
  // first `row` bytes of each are taken.
  for (int at = 0; at < height; ++at)
    packed.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(at) * stride, row);
  return PixelBytes(std::move(packed));
}

}  // namespace

Result<RgbaImage> decode_image(std::string_view bytes, const PixelCheck& check) {
  const linux::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  Size size{&check};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &size);
  linux::ErrorPtr error;
  // A failed write still needs the close, as a loader must be closed before its last reference
  // goes. That close is given no error to fill, so the write's message is the one kept.
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), linux::out(error));
  // An image stopped at its size has ended the load with an error, which is expected then.
  const bool closed = written ? gdk_pixbuf_loader_close(loader.get(), linux::out(error))
                              : gdk_pixbuf_loader_close(loader.get(), nullptr);
  // Comes before the load's own result: a stopped image also fails to load, and would otherwise be
  // reported as invalid data.
  if (size.oversized || size.refused) {
    if (size.refused) return std::unexpected(*size.refused);
    return fail(too_large(size.width, size.height));
  }
  if (!written || !closed) return fail("invalid image data: " + std::string(error ? error->message : "unknown format"));
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  // A load can end without an error and still have produced no pixbuf.
  if (!decoded) return fail("invalid image data: nothing decoded");
  return RgbaImage{static_cast<std::uint32_t>(gdk_pixbuf_get_width(decoded)),
                   static_cast<std::uint32_t>(gdk_pixbuf_get_height(decoded)), packed_rgba(decoded)};
}

Result<std::string> encode_png(const RgbaImage& image) {
  // Counted in size_t: a 2 x 3 image must bring exactly 24 bytes. GdkPixbuf is given the size
  // separately and would otherwise read past a short buffer.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4)
    return fail("invalid image data: the pixels do not match the size");
  // Copies the pixels, so the pixbuf does not depend on the caller's image.
  const linux::BytesPtr pixels(g_bytes_new(image.rgba.data(), image.rgba.size()));
  const linux::GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  linux::TextPtr buffer;
  gsize size = 0;
  linux::ErrorPtr error;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), linux::out(buffer), &size, "png", linux::out(error), nullptr))
    return fail("unable to encode the image as PNG: " + std::string(error ? error->message : "unknown"));
  // Built with the length, since PNG data contains zero bytes.
  return std::string(buffer.get(), size);
}

}  // namespace zorva::shell
