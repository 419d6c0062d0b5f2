#include "shell/window_title.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace zorva::shell {
namespace {

// Long enough for any real title; a page's title bar is one line.
constexpr std::size_t kOwnLimit = 200;
// Short enough that the origin after it stays in sight.
constexpr std::size_t kForeignLimit = 60;

// Marks and overrides of the writing direction.
constexpr std::string_view kDirectionMarks[] = {"\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D",
                                                "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"};

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One line of text: control characters and line separators become spaces,
// runs of spaces one, and the direction overrides that could reorder what
// follows (the origin) are dropped. Cut at `limit` characters, with an ellipsis.
std::string one_line(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  bool cut = false;
  // Characters are taken as they come; a space only once something follows it.
  bool spaced = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    while (i + length < text.size() && continuation(static_cast<unsigned char>(text[i + length]))) ++length;
    const std::string_view character = text.substr(i, length);
    i += length;
    if (c < 0x20 || c == 0x7F || c == ' ' || character == "\u2028" || character == "\u2029" || character == "\u00A0") {
      spaced = !out.empty();
      continue;
    }
    if (std::ranges::find(kDirectionMarks, character) != std::end(kDirectionMarks)) continue;
    if (characters + (spaced ? 2 : 1) > limit) {
      cut = true;
      break;
    }
    if (std::exchange(spaced, false)) {
      out += ' ';
      ++characters;
    }
    out += character;
    ++characters;
  }
  if (cut) out += "\u2026";
  return out;
}

}  // namespace

std::string window_title(const TitleFacts& facts) {
  const std::string page = one_line(facts.page, facts.own_page ? kOwnLimit : kForeignLimit);
  if (facts.own_page) return page.empty() ? std::string(facts.product) : page;
  std::string out = page.empty() ? std::string() : page + " \u2014 ";
  out += one_line(facts.origin, kOwnLimit);
  out += " (" + std::string(kGoHomeKey) + ": back to " + std::string(facts.product) + ")";
  return out;
}

}  // namespace zorva::shell
