/*
 * Tells a local top document from others, and strips a foreign caller's origin.
 */
#include "shell/transport/top_document.h"

#include "shell/url.h"

namespace zorva::shell::transport {

bool is_local_top(const AccessPolicy& access, const char* uri) {
  if (!uri || !*uri) return false;
  const auto url = parse_absolute_url(uri);
  return url && access.is_local(url->origin());
}

// Without a newline, find gives npos and the whole text becomes "null".
void speak_as_foreign(std::string& text) { text.replace(0, text.find('\n'), "null"); }

}  // namespace zorva::shell::transport
