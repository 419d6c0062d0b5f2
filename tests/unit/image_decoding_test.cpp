/*
 * Checks decode_image() on images made in memory. encode() has GdkPixbuf write a small 3 x 2
 * picture, while png_header() assembles by hand a PNG that claims a size without holding its
 * pixels, using crc32() and big_endian() for the chunk fields. The tests compare exact pixels for
 * lossless formats, the buffer size and opaque alpha for JPEG, the error texts for bad or
 * oversized input, and the callback that can refuse an image by its pixel count.
 */
#include "shell/image_decoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>

namespace zorva::shell {
namespace {

// A 3 x 2 image with distinct pixels, partly transparent.
constexpr std::array<unsigned char, 24> kPixels = {255, 0,  0,  255, 0,  255, 0,  255, 0,   0,   255, 255,
                                                   10,  20, 30, 128, 40, 50,  60, 0,   250, 240, 230, 255};

std::string encode(const char* type) {
  // A row is 12 bytes: 3 pixels of 4 channels. The pixbuf borrows kPixels and gets no release
  // function, which works because the array has static storage.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(kPixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, 3, 2, 12, nullptr, nullptr);
  GdkPixbuf* source = std::string_view(type) == "jpeg" ? gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0) : pixbuf;
  gchar* buffer = nullptr;
  gsize size = 0;
  GdkPixbuf* saved = source;
  // JPEG has no alpha channel, so a plain opaque grey of the same size is saved instead; its test
  // checks size and alpha, not colours.
  if (std::string_view(type) == "jpeg") {
    saved = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
    gdk_pixbuf_fill(saved, 0x808080ff);
  }
  const gboolean ok = gdk_pixbuf_save_to_buffer(saved, &buffer, &size, type, nullptr, nullptr);
  // The size is passed because image bytes contain zeros. A failed save becomes an empty string,
  // which the lossless test rejects before decoding.
  std::string out = ok ? std::string(buffer, size) : "";
  g_free(buffer);
  // For PNG and ICO all three names hold one object, and these comparisons keep it from being
  // released more than once.
  if (saved != source) g_object_unref(saved);
  if (source != pixbuf) g_object_unref(source);
  g_object_unref(pixbuf);
  return out;
}

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string big_endian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// A PNG that claims width x height pixels (and holds almost no data).
std::string png_header(std::uint32_t width, std::uint32_t height) {
  // The explicit length keeps the zero bytes, which would otherwise end the literal. Type and data
  // are joined because a PNG chunk's CRC covers both, while its length counts the data alone: 4 +
  // 4 + 5 = 13.
  const std::string header = "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5);
  const std::string data = "IDAT" + std::string("\x78\x9c", 2);
  return std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13) + header + big_endian(crc32(header)) + big_endian(2) +
         data + big_endian(crc32(data));
}

TEST(ImageDecoding, LosslessFormatsGiveTheSourcePixels) {
  for (const char* type : {"png", "ico"}) {
    SCOPED_TRACE(type);
    const std::string bytes = encode(type);
    ASSERT_FALSE(bytes.empty());
    const auto image = decode_image(bytes);
    ASSERT_TRUE(image) << image.error().text;
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->rgba, std::string(reinterpret_cast<const char*>(kPixels.data()), kPixels.size()));
  }
  const auto jpeg = decode_image(encode("jpeg"));
  ASSERT_TRUE(jpeg) << jpeg.error().text;
  EXPECT_EQ(jpeg->rgba.size(), 24u) << "opaque RGBA";
  EXPECT_EQ(static_cast<unsigned char>(jpeg->rgba[3]), 255);
}

TEST(ImageDecoding, BadDataAndHugeImagesAreRefused) {
  EXPECT_TRUE(decode_image("not an image").error().text.starts_with("invalid image data: "));
  // The signature and the header chunk take 8 + 25 = 33 bytes, so the cut at 40 leaves a readable
  // size but falls inside the next chunk.
  EXPECT_TRUE(decode_image(encode("png").substr(0, 40)).error().text.starts_with("invalid image data: "));
  EXPECT_EQ(decode_image(png_header(10000, 10000)).error().text, "image too large: 10000 x 10000 pixels");
}

// A page with no room for the image learns so from its size, before any of
// its pixels is decoded.
TEST(ImageDecoding, ThePixelCheckSeesTheSizeBeforeDecoding) {
  std::uint64_t asked = 0;
  const auto refused = decode_image(png_header(5000, 4000), [&](std::uint64_t pixels) -> Result<void> {
    asked = pixels;
    return fail("no room for it");
  });
  // 5000 x 4000 is the count the header claims, so the callback got it without any pixel data
  // being there.
  EXPECT_EQ(asked, 20'000'000u);
  EXPECT_EQ(refused.error().text, "no room for it");
  const auto admitted = decode_image(encode("png"), [](std::uint64_t pixels) -> Result<void> {
    if (pixels != 6) return fail("wrong size");
    return {};
  });
  EXPECT_TRUE(admitted) << admitted.error().text;
}

}  // namespace
}  // namespace zorva::shell
