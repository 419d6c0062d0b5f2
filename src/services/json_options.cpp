/*
 * Turns single JSON values into strings and string lists for the options reader, and words the
 * shared error for a value of the wrong type.
 */
#include "services/json_options.h"

namespace zorva::services {

std::unexpected<Error> malformed(std::string_view member, std::string_view wanted) {
  return fail("`" + std::string(member) + "` must be " + std::string(wanted));
}

Result<std::string> text_of(element value, std::string_view member) {
  std::string_view text;
  if (value.get_string().get(text)) return malformed(member, "a string");
  return std::string(text);
}

// A `count` of 0 accepts a list of any length, the empty one included. With 2, a list of three
// strings is read in full and then refused.
Result<std::vector<std::string>> texts_of(element value, std::string_view member, std::size_t count) {
  simdjson::dom::array array;
  const std::string wanted = count ? "a list of " + std::to_string(count) + " strings" : "a list of strings";
  if (value.get_array().get(array)) return malformed(member, wanted);
  std::vector<std::string> out;
  for (element item : array) {
    std::string_view text;
    if (item.get_string().get(text)) return malformed(member, wanted);
    out.emplace_back(text);
  }
  if (count && out.size() != count) return malformed(member, wanted);
  return out;
}

}  // namespace zorva::services
