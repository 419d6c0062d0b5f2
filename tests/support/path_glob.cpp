#include "support/path_glob.h"

#include <algorithm>
#include <ranges>
#include <vector>

namespace zorva::test {
namespace {

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  for (const auto part : std::views::split(path, '/')) parts.emplace_back(part.begin(), part.end());
  return parts;
}

char fold(char c, const MatchRules& rules) {
  return rules.fold_ascii_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Matches the class that starts at pattern[p] ("[") against `c`; moves `p`
// past it. A class without its "]" is taken as a literal "[".
bool class_matches(std::string_view pattern, std::size_t& p, char c, const MatchRules& rules) {
  std::size_t i = p + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    char low = pattern[i], high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 3;
    } else {
      ++i;
    }
    const char folded = fold(c, rules);
    if ((c >= low && c <= high) || (folded >= fold(low, rules) && folded <= fold(high, rules))) matched = true;
  }
  if (i >= pattern.size()) {  // no closing "]": a literal "["
    ++p;
    return fold(c, rules) == '[';
  }
  p = i + 1;
  return matched != negated;
}

// One path component against one pattern component (no "/" in either).
bool component_matches(std::string_view pattern, std::string_view name, const MatchRules& rules) {
  // A name that starts with "." is matched only by a pattern that starts with it.
  if (rules.literal_leading_dot && name.starts_with('.') && !pattern.starts_with('.')) return false;
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
      continue;
    }
    if (p < pattern.size()) {
      std::size_t next = p;
      bool ok;
      if (pattern[p] == '?') {
        ok = true;
        next = p + 1;
      } else if (pattern[p] == '[') {
        ok = class_matches(pattern, next, name[n], rules);
      } else {
        ok = fold(pattern[p], rules) == fold(name[n], rules);
        next = p + 1;
      }
      if (ok) {
        p = next;
        ++n;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    p = star + 1;
    n = ++resume;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Walks the pattern a component at a time, keeping the set of path positions
// reached so far: linear in each, however many "**" the pattern holds.
bool components_match(std::string_view pattern_text, std::string_view path_text, const MatchRules& rules) {
  const auto pattern = split_components(pattern_text);
  const auto path = split_components(path_text);
  std::vector<bool> reached(path.size() + 1, false), next(path.size() + 1);
  reached[0] = true;
  for (const std::string_view part : pattern) {
    std::fill(next.begin(), next.end(), false);
    bool any = false;
    if (part == "**") {
      // No components, or any run of them (never a hidden one when that is the rule).
      bool carrying = false;
      for (std::size_t n = 0; n <= path.size(); ++n) {
        carrying = carrying || reached[n];
        next[n] = carrying;
        any = any || carrying;
        if (n < path.size() && rules.literal_leading_dot && path[n].starts_with('.')) carrying = false;
      }
    } else {
      for (std::size_t n = 0; n < path.size(); ++n) {
        if (reached[n] && component_matches(part, path[n], rules)) {
          next[n + 1] = true;
          any = true;
        }
      }
    }
    if (!any) return false;
    reached.swap(next);
  }
  return reached[path.size()];
}

}  // namespace

bool path_matches(std::string_view pattern, std::string_view path, const MatchRules& rules) {
  return components_match(pattern, path, rules);
}

std::string escape_pattern(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zorva::test
