/*
 * Turns pixels, encoded bytes or a file into an image held in the page's resource table, and
 * answers later calls about it by its `rid`. The creating commands all end in `keep`, which adds
 * the image under the page's pixel limit; those that start from encoded data pass through
 * `decode_within` first. The reading commands find the image again through `held_image`. The
 * resource table is the only state they share.
 */
#include "services/image_service.h"

#include "common/try.h"
#include "services/fs_operations.h"
#include "services/fs_path.h"
#include "services/page_handles.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

// The image as a handle of the page, within the page's pixels in all.
Result<std::string> keep(Request& request, shell::RgbaImage image) {
  if (!request.context.resources) return fail("this page cannot hold resources");
  // Raw pixels from `new` meet the page's total only here. Decoded images were measured against it
  // once already, before their pixels were allocated.
  ZORVA_TRY(const calls::ResourceId rid,
            request.context.resources->add_within(
                request.context.page, std::make_unique<ImageResource>(std::move(image)), kImagePixelsLimit));
  return std::to_string(rid);
}

// Decodes `bytes` unless the image would not fit beside the page's others,
// which is known from its size before any pixel is allocated.
Result<shell::RgbaImage> decode_within(Request& request, std::string_view bytes) {
  if (!request.context.resources) return fail("this page cannot hold resources");
  const calls::ResourceTable& table = *request.context.resources;
  const calls::PageRef& page = request.context.page;
  return shell::decode_image(bytes, [&](std::uint64_t pixels) -> Result<void> {
    // Reaching the limit exactly is allowed: with 60,000,000 pixels held, a 2000 x 2000 image
    // makes 64,000,000 and passes, while one pixel more is refused.
    const std::uint64_t held = table.held(page, kImagePixelsLimit);
    if (held + pixels > kImagePixelsLimit.most)
      return fail(kImagePixelsLimit.refusal(held, pixels, kImagePixelsLimit.most));
    return {};
  });
}

// The shared pointer keeps the image alive while an answer is built from it, even if its handle is
// closed meanwhile.
Result<std::shared_ptr<ImageResource>> held_image(Request& request) {
  ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
  return page_handle<ImageResource>(request, rid, "an image");
}

}  // namespace

calls::Service image_service(std::shared_ptr<const shell::FileScope> scope) {
  using Form = calls::Answer::Form;
  constexpr auto worker = calls::Command::Runs::file_worker;  // decoding can take a while
  return {
      "image",
      {
          {"new", Form::json,
           [](Request& request) -> Reply {
             ZORVA_TRY(const auto rgba, request.args.bytes("rgba"));
             ZORVA_TRY(const std::int64_t width, request.args.integer("width"));
             ZORVA_TRY(const std::int64_t height, request.args.integer("height"));
             // Tested while the numbers are still signed: the casts below would turn -1 into a
             // huge size.
             if (width <= 0 || height <= 0) return fail("image size must be positive");
             if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > shell::kMaxImagePixels)
               return fail("image too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
             // Four bytes a pixel, so 16 x 16 needs exactly 1024 bytes; shorter or longer data is
             // refused.
             if (rgba.size() != static_cast<std::size_t>(width * height * 4))
               return fail("expected " + std::to_string(width * height * 4) + " bytes of RGBA for " +
                           std::to_string(width) + " x " + std::to_string(height) + " pixels, got " +
                           std::to_string(rgba.size()));
             return keep(request, {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                   shell::PixelBytes(std::string(rgba.begin(), rgba.end()))});
           },
           worker},
          {"from_bytes", Form::json,
           [](Request& request) -> Reply {
             ZORVA_TRY(const auto bytes, request.args.bytes("bytes"));
             // A view of the argument's bytes, not a copy, so `bytes` has to stay in place until
             // decoding returns.
             ZORVA_TRY(shell::RgbaImage image,
                       decode_within(request, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
             return keep(request, std::move(image));
           },
           worker},
          {"from_path", Form::json,
           [scope](Request& request) -> Reply {
             ZORVA_TRY(const std::string text, request.args.text("path"));
             auto path = path_from_argument(text);
             if (!path) return std::unexpected(request.args.invalid("path", path.error().text));
             // The scope must admit the path before the file is opened. There is no `baseDir`
             // here, so the path is checked just as `path_from_argument` returned it.
             ZORVA_TRY(RootedPath rooted, scope->check(*path));
             ZORVA_TRY(const std::string bytes, fs_read_file({std::move(rooted), *path}));
             ZORVA_TRY(shell::RgbaImage image, decode_within(request, bytes));
             return keep(request, std::move(image));
           },
           worker},
          {"rgba", Form::raw_bytes,
           [](Request& request) -> Reply {
             ZORVA_TRY(const auto image, held_image(request));
             // Only the pixels go out, with no dimensions; the page needs `size` to lay them out
             // in rows.
             return std::string(image->image->rgba.view());
           },
           worker},
          {"size", Form::json,
           [](Request& request) -> Reply {
             ZORVA_TRY(const auto image, held_image(request));
             // Both values are numbers, so the JSON needs no escaping.
             return "{\"width\":" + std::to_string(image->image->width) +
                    ",\"height\":" + std::to_string(image->image->height) + "}";
           },
           worker},
      }};
}

}  // namespace zorva::services
