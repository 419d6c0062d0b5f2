// URL parsing: whatever parses, written out again, parses to the same origin.
#include <cstdint>
#include <string>

#include "shell/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto url = zorva::shell::parse_absolute_url({reinterpret_cast<const char*>(data), size});
  if (!url) return 0;
  const auto again = zorva::shell::parse_absolute_url(url->text());
  if (!again || again->origin() != url->origin()) __builtin_trap();
  (void)zorva::shell::resolve_page_url(*url, "a/b.html");
  return 0;
}
