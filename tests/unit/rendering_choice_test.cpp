// How a start draws: the user's word over the machine's remembered need over
// the GPU, and what is said of a word or a file that cannot be read.
#include "shell/rendering_choice.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

// Both values go out through rendering_memory_json and come back equal, so the writer's spelling
// and the parser's cannot drift apart.
TEST(RenderingChoice, TheFileReadsBackAsWrittenAndBadTextIsRefused) {
  for (const Rendering rendering : {Rendering::hardware, Rendering::software})
    EXPECT_EQ(parse_rendering_memory(rendering_memory_json(rendering)), rendering);
  // Three answers, by how far the text gets: not an object at all (empty, an array, cut short), an
  // object whose rendering is absent or not a string, as 0 is, and a string that is neither known
  // word.
  const std::pair<const char*, const char*> refused[] = {
      {"", "not a JSON object"},
      {R"(["software"])", "not a JSON object"},
      {R"({"rendering":"soft)", "not a JSON object"},
      {"{}", "no rendering"},
      {R"({"rendering":0})", "no rendering"},
      {R"({"rendering":"gpu"})", "an unknown rendering"},
  };
  for (const auto& [text, why] : refused) {
    const auto parsed = parse_rendering_memory(text);
    // error() below needs a failed result, so a text wrongly accepted ends the test here.
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().text, why) << text;
  }
}

TEST(RenderingChoice, TheUsersWordOverTheMachinesOverTheGpu) {
  const std::string path = "/state/rendering.json";
  const std::string software = rendering_memory_json(Rendering::software);
  const std::string unreadable_file = "the rendering kept from an earlier run (/state/rendering.json) cannot be read: ";
  using Kept = Result<std::optional<std::string>>;
  struct Case {
    std::optional<std::string_view> asked;
    // Three states: a failed read, a read that found no file (nullopt), or the file's text, still
    // unparsed.
    Kept kept;
    RenderingChoice chosen;
  };
  // Words are matched exactly, so Off is ignored where off forces. Its row then falls to the file,
  // whose bare software is no JSON, and ends at the GPU with two complaints, the word's before the
  // file's. A bad word alone leaves a good file in charge, as the yes row shows.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {.rendering = Rendering::hardware}},  // the first start
      {std::nullopt, software, {.rendering = Rendering::software}},
      {std::nullopt, rendering_memory_json(Rendering::hardware), {.rendering = Rendering::hardware}},
      {"", software, {.rendering = Rendering::software}},  // set but empty: unset
      {"on", software, {.rendering = Rendering::hardware, .forced = true}},
      {"off", std::nullopt, {.rendering = Rendering::software, .forced = true}},
      // Forced, the file is not read at all: nothing to say of it.
      {"on", fail("a FIFO"), {.rendering = Rendering::hardware, .forced = true}},
      {"yes",
       software,
       {.rendering = Rendering::software,
        .complaints = {"ZORVA_HARDWARE_ACCELERATION=yes is neither on nor off: ignored"}}},
      {std::nullopt,
       std::optional<std::string>("{\"rendering\":"),
       {.rendering = Rendering::hardware, .complaints = {unreadable_file + "not a JSON object; drawing with the GPU"}}},
      {std::nullopt,
       fail("larger than 256 bytes"),
       {.rendering = Rendering::hardware,
        .complaints = {unreadable_file + "larger than 256 bytes; drawing with the GPU"}}},
      {"Off",
       std::optional<std::string>("software"),
       {.rendering = Rendering::hardware,
        .complaints = {"ZORVA_HARDWARE_ACCELERATION=Off is neither on nor off: ignored",
                       unreadable_file + "not a JSON object; drawing with the GPU"}}},
  };
  for (const Case& c : cases) {
    // c.kept has a value only if the read succeeded; a failed one is labelled by its error text.
    SCOPED_TRACE(std::string(c.asked.value_or("(unset)")) + " / " +
                 (c.kept ? c.kept->value_or("(no file)") : c.kept.error().text));
    EXPECT_EQ(choose_rendering(c.asked, c.kept, path), c.chosen);
  }
}

}  // namespace
}  // namespace zorva::shell
