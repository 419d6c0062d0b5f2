/*
 * Turns the remembered rendering into JSON and back, and settles what a start draws with. A
 * problem with the user's word or the kept text becomes a complaint in the result, never a
 * failure, so a start gets a rendering either way.
 */
#include "shell/rendering_choice.h"

#include <simdjson.h>

namespace zorva::shell {

std::string rendering_memory_json(Rendering rendering) {
  return std::string(R"({"rendering":")") + (rendering == Rendering::software ? "software" : "hardware") + "\"}\n";
}

Result<Rendering> parse_rendering_memory(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  // The strings of the parsed document live in the parser, so the padded copy may go at the end of
  // this line while `rendering` below stays valid.
  if (parser.parse(simdjson::padded_string(text)).get(object)) return fail("not a JSON object");
  std::string_view rendering;
  if (object["rendering"].get(rendering)) return fail("no rendering");
  if (rendering == "software") return Rendering::software;
  if (rendering == "hardware") return Rendering::hardware;
  return fail("an unknown rendering");
}

RenderingChoice choose_rendering(std::optional<std::string_view> asked, const Result<std::optional<std::string>>& kept,
                                 std::string_view path) {
  RenderingChoice choice;
  if (asked && !asked->empty()) {
    if (*asked == "on" || *asked == "off") {
      choice.rendering = *asked == "on" ? Rendering::hardware : Rendering::software;
      choice.forced = true;
      return choice;
    }
    // The match is exact, so "ON" lands here too, and the kept choice then decides.
    choice.complaints.push_back(std::string(kHardwareAccelerationVariable) + "=" + std::string(*asked) +
                                " is neither on nor off: ignored");
  }
  // Three cases: a read error is passed on, no text means hardware without a complaint, and text
  // is parsed, which can fail too.
  Result<Rendering> remembered =
      kept ? (*kept ? parse_rendering_memory(**kept) : Rendering::hardware) : std::unexpected(kept.error());
  if (remembered) {
    choice.rendering = *remembered;
  } else {
    choice.complaints.push_back("the rendering kept from an earlier run (" + std::string(path) +
                                ") cannot be read: " + remembered.error().text + "; drawing with the GPU");
  }
  return choice;
}

}  // namespace zorva::shell
