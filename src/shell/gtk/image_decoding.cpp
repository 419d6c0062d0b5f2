/*
 * Turns encoded image bytes into packed RGBA pixels, and RGBA pixels into PNG, both through
 * GdkPixbuf. Decoding feeds the whole input to a loader, whose size signal arrives before the
 * pixels are allocated; an image over the pixel limit is stopped there. Both directions report a
 * failure as a result with a message.
 */
#include "shell/image_decoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/gtk/gobject_ptr.h"

namespace zorva::shell {
namespace {

struct Size {
  bool known = false;  // the decoder has read the size
  int width = 0, height = 0;
  bool oversized = false;
};

// Asking for a size of 0 x 0 makes the decoder stop before it allocates any
// pixel (as GdkPixbuf's own file-info query does).
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, Size* size) {
  *size = {true, width, height,
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels};
  if (size->oversized) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

std::string too_large(int width, int height) {
  return "image too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

Result<RgbaImage> decode_image(std::string_view bytes) {
  const gtk::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  Size size;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &size);
  // Set by the write or, when that worked, by the close: GLib wants an empty error on entry, so
  // after a failed write the close is given none and the first error is kept.
  GError* error = nullptr;
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // An oversized image has ended the load with an error, which is expected then.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  // Checked before the general failure below, so that the caller reads the image's dimensions and
  // not the decoder's complaint about the load that was cut short.
  if (size.oversized) {
    if (error) g_error_free(error);
    return fail(too_large(size.width, size.height));
  }
  if (!written || !closed) {
    const std::string why = error ? error->message : "unknown format";
    if (error) g_error_free(error);
    return fail("invalid image data: " + why);
  }
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded) return fail("invalid image data: nothing decoded");
  // Always 8-bit RGBA, rows packed.
  const gtk::GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  const int width = gdk_pixbuf_get_width(rgba.get()), height = gdk_pixbuf_get_height(rgba.get());
  // A pixbuf's rows may be padded, so the copy steps by the stride but takes width * 4 bytes of
  // each row: 3 x 2 pixels give 24 bytes whatever the stride.
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  image.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row)
    image.rgba.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(row) * stride,
                      static_cast<std::size_t>(width) * 4);
  return image;
}

Result<std::string> encode_png(const RgbaImage& image) {
  // The pixbuf below is laid out from width and height alone, so the buffer has to agree with
  // them: 2 x 2 pixels need exactly 16 bytes.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4)
    return fail("invalid image data: the pixels do not match the size");
  const gtk::GLibPtr<GBytes, g_bytes_unref> pixels(g_bytes_new(image.rgba.data(), image.rgba.size()));
  const gtk::GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &error, nullptr)) {
    const std::string why = error ? error->message : "unknown";
    if (error) g_error_free(error);
    return fail("unable to encode the image as PNG: " + why);
  }
  // PNG data holds zero bytes, so the string is made with the length; GLib's buffer is freed once
  // copied.
  std::string png(buffer, size);
  g_free(buffer);
  return png;
}

}  // namespace zorva::shell
