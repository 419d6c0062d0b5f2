#include "shell/unreachable_page.h"

#include "calls/json_writer.h"

namespace zorva::shell {

std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string script_string(std::string_view text) {
  // A JSON string is a script string; "<" escaped, it cannot end the script element.
  std::string out;
  for (const char c : json::quoted(text)) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out;
}

std::string unreachable_page(std::string_view address, std::string_view reason) {
  // Shown in place of the address; a reload would show this page again, so
  // a retry loads the address anew.
  return R"html(<!doctype html>
<html><head><meta charset="utf-8"><meta name="color-scheme" content="light dark">
<title>Not answering</title>
<style>
  body { font: 15px system-ui, sans-serif; max-width: 38em; margin: 14vh auto; padding: 0 1.5em; line-height: 1.5; }
  code { word-break: break-all; }
  button { font: inherit; padding: 0.35em 1.4em; }
</style></head>
<body>
<h1>The workspace does not answer</h1>
<p>Nothing answers at <code>)html" +
         html_escaped(address) + "</code>: " + html_escaped(reason) + R"html(.</p>
<p>Start its server; this window tries again every second and shows the workspace as soon as it answers.</p>
<p><button id="retry" autofocus>Retry</button></p>
<script>
  const retry = () => location.replace()html" +
         script_string(address) + R"html();
  document.getElementById('retry').onclick = retry;
  setTimeout(retry, )html" +
         std::to_string(kUnreachableRetryMs) + R"html();
</script>
</body></html>
)html";
}

}  // namespace zorva::shell
