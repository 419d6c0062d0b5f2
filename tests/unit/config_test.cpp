/*
 * Checks the values the program starts with, from their parsers up to the finished context.
 * Versions and addresses are tested alone first, then build_context, which takes both as text and
 * fails as a whole if one is malformed. The default icon and the script that marks the page as
 * running in the desktop shell are compared with fixed expected results.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include "app/icon.h"
#include "app/assemble.h"
#include "app/semver.h"

namespace zorva {
namespace {

TEST(SemVer, ParsesAndRejects) {
  const auto v = parse_semver("0.1.0").value();
  EXPECT_EQ(std::tie(v.major, v.minor, v.patch), std::make_tuple(0ull, 1ull, 0ull));
  const auto pre = parse_semver("1.2.3-rc.1+build.5").value();
  EXPECT_EQ(pre.pre_release, "rc.1");
  EXPECT_EQ(pre.build, "build.5");
  // Besides a wrong number of parts, this covers leading zeros in a number ("01.2.3") and in a
  // numeric pre-release part ("1.2.3-01"), and a dash with nothing after it.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "v1.2.3", "1.2.3-", "1.2.3-01", "1..3"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

TEST(Url, ParsesOriginsAndResolvesThePagePath) {
  const auto dev = shell::parse_absolute_url("http://127.0.0.1:3000/").value();
  EXPECT_EQ(dev.origin(), "http://127.0.0.1:3000");
  EXPECT_EQ(shell::resolve_page_url(dev, "index.html").text(), "http://127.0.0.1:3000/");
  // Scheme and host are lowered and 443 is dropped as the default port of https, while 3000 above
  // stays in the origin. The page index.html resolves to the bare root; another page keeps its
  // path.
  const auto prod = shell::parse_absolute_url("HTTPS://Workspace.Example:443").value();
  EXPECT_EQ(prod.origin(), "https://workspace.example");
  EXPECT_EQ(shell::resolve_page_url(prod, "index.html").text(), "https://workspace.example/");
  EXPECT_EQ(shell::resolve_page_url(dev, "app/page.html").text(), "http://127.0.0.1:3000/app/page.html");
  for (const char* bad : {"", "/relative", "localhost:3000", "http://", "http://host:99999/", "http://:80/"})
    EXPECT_FALSE(shell::parse_absolute_url(bad)) << bad;
}

TEST(Config, CompiledValues) {
  auto context = build_context({"0.1.0", "http://127.0.0.1:3000/", "https://workspace.example/", false});
  ASSERT_TRUE(context);
  EXPECT_EQ(context->identity.product_name, "ZORVA Workspace");
  EXPECT_EQ(context->identity.identifier, "com.zorva.workspace");
  ASSERT_EQ(context->windows.size(), 1u);
  const shell::WindowConfig& main = context->windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, context->identity.product_name);
  EXPECT_EQ(std::make_tuple(main.width, main.height, *main.min_width, *main.min_height),
            std::make_tuple(1400.0, 900.0, 1000.0, 600.0));
  EXPECT_EQ(context->start_url.text(), "http://127.0.0.1:3000/");
  // The last field alone differs from the first call, and it picks which of the two addresses
  // becomes the start URL.
  auto production = build_context({"0.1.0", "http://127.0.0.1:3000/", "https://workspace.example/", true});
  EXPECT_EQ(production->start_url.text(), "https://workspace.example/");
}

// The inspector's console has the page's whole native access: only the
// development build offers it unless the user asks.
TEST(Config, TheWebInspectorIsForDevelopmentBuildsAndWhoeverAsks) {
  struct Case {
    bool production, offline, asked, inspector;
  };
  // The five rows amount to: asked, or neither production nor offline. Working offline therefore
  // turns the inspector off even in a build that is not for production.
  const Case cases[] = {
      {false, false, false, true}, {false, true, false, false}, {true, false, false, false},
      {false, true, true, true},   {true, false, true, true},
  };
  for (const Case& c : cases) {
    ConfigSource source{"0.1.0", "http://127.0.0.1:3000/", "https://workspace.example/", c.production, c.offline};
    source.inspector = c.asked;
    EXPECT_EQ(build_context(source)->development, c.inspector)
        << "production " << c.production << ", offline " << c.offline << ", asked " << c.asked;
  }
}

TEST(Config, AnyValueThatDoesNotParseFailsTheWhole) {
  EXPECT_FALSE(build_context({"0.1", "http://127.0.0.1:3000/", "https://w.example/", false}));
  // Both addresses must parse whichever one is used: here the development address is bad in a
  // production build, and in the next line it is the other way round.
  EXPECT_FALSE(build_context({"0.1.0", "not a url", "https://w.example/", true}));
  EXPECT_FALSE(build_context({"0.1.0", "http://127.0.0.1:3000/", "w.example", false}));
}

TEST(Icon, SizeColoursAndMark) {
  const shell::Icon icon = make_default_icon();
  // 1024 by 1024 pixels of four bytes each make 4194304.
  ASSERT_EQ(icon.rgba.size(), 4194304u);
  std::size_t mark = 0;
  // The box starts inside out, so the first mark pixel found sets all four edges.
  int left = 1024, right = -1, top = 1024, bottom = -1;
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) {
      // Rows follow each other without padding: pixel (1, 1) starts at byte (1024 + 1) * 4 = 4100.
      const std::uint8_t* p = &icon.rgba[(std::size_t(y) * 1024 + x) * 4];
      ASSERT_EQ(p[3], 255);
      if (p[0] == 249 && p[1] == 249 && p[2] == 249) {
        ++mark;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      } else {
        // A pixel is either the exact mark colour or the exact background, so a mark with smoothed
        // edges would fail here.
        ASSERT_TRUE(p[0] == 26 && p[1] == 23 && p[2] == 20);
      }
    }
  }
  // The box below is 663 by 323 pixels, about 20% of the image, so a share near 14% also shows
  // that the mark does not fill its box.
  EXPECT_NEAR(double(mark) / (1024.0 * 1024.0), 0.14, 0.01);
  EXPECT_EQ(std::make_tuple(left, right, top, bottom), std::make_tuple(180, 842, 330, 652));
}

TEST(MarkerScript, ExactTextWithTheIdentifierAsData) {
  EXPECT_EQ(desktop_marker_script(kShellIdentifier),
            R"(window.__ZORVA_DESKTOP__ = true; window.__ZORVA_NATIVE__ = true; window.__ZORVA_PLATFORM__ = "zorva";)");
  // Quotes, a closing script tag and a line separator stay inside the string.
  EXPECT_EQ(desktop_marker_script("a'\"</script>\u2028b"),
            "window.__ZORVA_DESKTOP__ = true; window.__ZORVA_NATIVE__ = true; "
            "window.__ZORVA_PLATFORM__ = \"a'\\\"</script>\u2028b\";");
}

}  // namespace
}  // namespace zorva
