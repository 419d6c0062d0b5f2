/*
 * Parses a version by cutting parts off its end: the build after the first '+', the pre-release
 * after the first '-', then exactly three numbers. Every failure gives the same error, quoting the
 * whole text.
 */
#include "app/semver.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zorva {
namespace {

bool is_identifier_list(std::string_view text, bool numeric_no_leading_zero) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    // For the last part `dot` is npos, and the oversized count makes substr take the rest.
    const std::string_view part = text.substr(start, dot - start);
    if (part.empty()) return false;
    if (!std::ranges::all_of(part, [](unsigned char c) { return std::isalnum(c) || c == '-'; })) return false;
    const bool numeric = std::ranges::all_of(part, [](unsigned char c) { return std::isdigit(c); });
    // Pre-releases only: "rc.01" fails, while "rc.0" and "rc.01a" pass.
    if (numeric_no_leading_zero && numeric && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<shell::SemanticVersion> parse_semver(std::string_view text) {
  const auto bad = [&] { return fail("invalid semantic version `" + std::string(text) + "`"); };
  shell::SemanticVersion version;
  std::string_view rest = text;
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (!is_identifier_list(version.build, false)) return bad();
    rest = rest.substr(0, plus);
  }
  // The build must be gone by now, since it may hold dashes: "1.0.0+a-b" has no pre-release.
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (!is_identifier_list(version.pre_release, true)) return bad();
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return bad();
    const std::string_view number = rest.substr(0, dot);
    if (number.empty() || (number.size() > 1 && number[0] == '0')) return bad();
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), *parts[i]);
    // Catches a value over 64 bits, and a number with other characters after its digits, such as
    // "1x".
    if (ec != std::errc{} || end != number.data() + number.size()) return bad();
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return version;
}

}  // namespace zorva
