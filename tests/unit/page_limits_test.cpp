// What one page may hold: a limit counts only that page's resources of its
// measure, refuses with its own text, and leaves what the page holds alone.

#include <gtest/gtest.h>

#include "calls/resource_table.h"
#include "services/image_service.h"

namespace zorva::calls {
namespace {

struct Picture final : Resource {
  explicit Picture(std::uint64_t pixels) : count(pixels) {}
  std::uint64_t count;
};

// The images' limit, measuring the pictures here (an image service's images
// of this size would take gigabytes).
constexpr PageLimit kImagePixelsLimit{[](const Resource& resource) -> std::uint64_t {
                                        const auto* picture = dynamic_cast<const Picture*>(&resource);
                                        return picture ? picture->count : 0;
                                      },
                                      services::kImagePixelsLimit.most, services::kImagePixelsLimit.refusal};

TEST(PageLimits, ImagesOfAPageHoldBoundedPixelsInAll) {
  const auto sessions = std::make_shared<PageSessions>();
  ResourceTable table(sessions);
  const PageRef main = sessions->begin("main"), other = sessions->begin("other");
  const std::uint64_t largest = 64ull * 1000 * 1000;  // the largest one image may be
  ASSERT_TRUE(table.add_within(main, std::make_unique<Picture>(largest / 2), kImagePixelsLimit));
  ASSERT_TRUE(table.add_within(main, std::make_unique<Picture>(largest / 2), kImagePixelsLimit));
  EXPECT_EQ(table.held(main, kImagePixelsLimit), largest);
  const auto refused = table.add_within(main, std::make_unique<Picture>(1), kImagePixelsLimit);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "this page's images already hold 64000000 pixels; 1 more would pass the most one page may hold "
            "(64000000); close some first");
  EXPECT_TRUE(table.add_within(other, std::make_unique<Picture>(largest), kImagePixelsLimit)) << "another page's own";
  EXPECT_TRUE(table.add_within(main, std::make_unique<Resource>(), kImagePixelsLimit)) << "what holds no pixels";
  EXPECT_EQ(table.size(), 4u) << "nothing the page held was lost";
  table.end_session(*sessions->end("main"));
  EXPECT_TRUE(table.add_within(sessions->begin("main"), std::make_unique<Picture>(largest), kImagePixelsLimit))
      << "a new document";
}

}  // namespace
}  // namespace zorva::calls
