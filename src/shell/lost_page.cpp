/*
 * Builds the recovery page as one HTML string with its styles and script inline, so showing it
 * needs no further request. The caller first derives the two button addresses from its token, then
 * passes that pair to the page builder. The buttons only navigate to them, so the user's choice
 * reaches the window as a navigation.
 */
#include "shell/lost_page.h"

#include "common/texts.h"
#include "shell/unreachable_page.h"

namespace zorva::shell {

LostPageChoices lost_page_choices(std::string_view token) {
  // A host that can never resolve: were the window not to take the
  // navigation, it would go nowhere.
  const std::string base = "http://recovery.invalid/" + std::string(token) + "/";
  return {.reload = base + "reload", .quit = base + "quit"};
}

std::string lost_page(std::string_view address, const LostPageChoices& choices) {
  // The translated sentence is escaped before {address} is filled in, and the address is escaped
  // on its own: escaping the filled sentence would show the code tags as text.
  return R"html(<!doctype html>
<html><head><meta charset="utf-8"><meta name="color-scheme" content="light dark">
<title>)html" +
         html_escaped(tr("The workspace did not come back")) + R"html(</title>
<style>
  body { font: 15px system-ui, sans-serif; max-width: 38em; margin: 14vh auto; padding: 0 1.5em; line-height: 1.5; }
  code { word-break: break-all; }
  button { font: inherit; padding: 0.35em 1.4em; margin-right: 0.6em; }
</style></head>
<body>
<h1>)html" +
         html_escaped(tr("The workspace did not come back")) + "</h1>\n<p>" +
         // TRANSLATORS: {address} is the page's address, shown as code.
         filled(html_escaped(tr("The process of the page at {address} ended. The page was loaded again twice, the "
                                "second time past every cache, but its scripts never ran.")),
                "address", "<code>" + html_escaped(address) + "</code>") +
         "</p>\n<p>" + html_escaped(tr("What the page had not saved is lost.")) + "</p>\n" +
         R"html(<p><button id="reload" autofocus>)html" + html_escaped(tr("Reload")) +
         R"html(</button><button id="quit">)html" + html_escaped(tr("Quit")) + R"html(</button></p>
<script>
  document.getElementById('reload').onclick = () => location.assign()html" +
         script_string(choices.reload) + R"html();
  document.getElementById('quit').onclick = () => location.assign()html" +
         script_string(choices.quit) + R"html();
</script>
</body></html>
)html";
}

}  // namespace zorva::shell
