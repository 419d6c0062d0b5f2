#include "shell/window_title.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "shell/url.h"

namespace zorva::shell {
namespace {

// Long enough for any real title; a page's title bar is one line.
constexpr std::size_t kOwnLimit = 200;
// Short enough that the origin after it stays in sight.
constexpr std::size_t kForeignLimit = 60;

// Marks and overrides of the writing direction, and characters that show
// nothing (a title of them would seem to end early).
constexpr std::string_view kDropped[] = {"\u200E", "\u200F", "\u061C", "\u202A", "\u202B", "\u202C",
                                         "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069",
                                         "\u200B", "\u200C", "\u200D", "\u2060", "\uFEFF"};

// A control character of either set (C0, DEL or C1), as UTF-8.
bool control(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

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
    if (control(character) || c == ' ' || character == "\u2028" || character == "\u2029" || character == "\u00A0") {
      spaced = !out.empty();
      continue;
    }
    if (std::ranges::find(kDropped, character) != std::end(kDropped)) continue;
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

std::string document_origin(std::string_view address, std::string_view before) {
  std::string_view own = address;
  if (own.starts_with("blob:")) own.remove_prefix(5);
  if (const auto parsed = parse_absolute_url(own)) return parsed->origin();
  if (!before.empty()) return std::string(before);
  return std::string(address.substr(0, address.find(':') + 1));
}

std::string window_title(const TitleFacts& facts) {
  const std::string page = one_line(facts.page, facts.own_page ? kOwnLimit : kForeignLimit);
  if (facts.own_page) return page.empty() ? std::string(facts.product) : page;
  std::string out = page.empty() ? std::string() : page + " \u2014 ";
  out += one_line(facts.origin, kOwnLimit);
  out += " (" + std::string(kGoHomeKey) + ": back to " + std::string(facts.product) + ")";
  return out;
}

}  // namespace zorva::shell
