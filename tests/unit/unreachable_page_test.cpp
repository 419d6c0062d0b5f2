/*
 * Checks the HTML built for an address that could not be reached: the address and the reason shown
 * as text, a timed retry, and a Retry button.
 */
#include "shell/unreachable_page.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

TEST(UnreachablePage, SaysWhereAndWhyEscapedAndRetries) {
  EXPECT_EQ(html_escaped(R"(<a href="x" title='y'>&</a>)"), "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
  const std::string page =
      unreachable_page("http://127.0.0.1:3000/?q=<script>alert(1)</script>", "Could not connect: Connection refused");
  EXPECT_NE(page.find("<code>http://127.0.0.1:3000/?q=&lt;script&gt;alert(1)&lt;/script&gt;</code>"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos) << "the address never becomes markup";
  EXPECT_NE(page.find("Could not connect: Connection refused"), std::string::npos);
  EXPECT_NE(page.find(R"x(location.replace("http://127.0.0.1:3000/?q=\u003cscript>alert(1)\u003c/script>"))x"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("setTimeout(retry, 1000)"), std::string::npos);
  EXPECT_NE(page.find(">Retry</button>"), std::string::npos);
  EXPECT_EQ(script_string("a\"</script>"), R"("a\"\u003c/script>")");
}

}  // namespace
}  // namespace zorva::shell
