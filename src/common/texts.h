#pragma once
// The app's own texts in the user's language, from the program's catalogue
// (bound at start, see bind_texts). Untranslated texts, and the C locale, give
// the English msgid back.

#include <libintl.h>

#include <string>
#include <string_view>

namespace zorva {

// The catalogue's name: the program's.
inline constexpr const char* kTextDomain = "zorva-workspace";

inline const char* tr(const char* msgid) { return dgettext(kTextDomain, msgid); }

// `text` with each "{name}" replaced, so translations may reorder the parts.
inline std::string filled(std::string_view text, std::string_view name, std::string_view value) {
  std::string out(text);
  const std::string mark = "{" + std::string(name) + "}";
  for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size()))
    out.replace(at, mark.size(), value);
  return out;
}

}  // namespace zorva
