/*
 * Checks how the JSON options a page sends for its dialogs become the shell's labels, answers and
 * file dialogs, and which error text comes back when they are malformed. Small helpers turn JSON
 * text into what the parsers take and build the expected labels, so most tests are tables of input
 * and result. Labels and answers are compared apart, because a button may show one text while the
 * page hears another. The last test goes the other way, from a drag event to the JSON payload and
 * event name made for the page. No state is shared between tests.
 */
#include "services/dialog_options.h"

#include <gtest/gtest.h>

#include "shell/drops.h"

namespace zorva::services {
namespace {

// A missing value stays nullopt, which is how "no buttons given" reaches parse_buttons. The tree
// owns its parser because a simdjson element points into the parser's memory; were the parser
// local, `root` would dangle after the return. value() throws on malformed JSON, so a mistyped
// case fails at once.
std::optional<calls::JsonTree> tree(const std::optional<std::string>& json) {
  if (!json) return std::nullopt;
  calls::JsonTree tree{std::make_shared<simdjson::dom::parser>(), {}};
  tree.root = tree.parser->parse(simdjson::padded_string(*json)).value();
  return tree;
}
// Labels in their marked form ("_Yes": Alt+Y); the default buttons are the
// standard ones, which the platform shows in its own words.
std::vector<shell::Label> marked(const std::vector<std::string>& written) {
  std::vector<shell::Label> labels;
  for (const std::string& label : written) {
    // Exactly these four texts count as standard; "Go" or "Keep" becomes a label of the page's
    // own.
    const bool standard = label == "_OK" || label == "_Cancel" || label == "_Yes" || label == "_No";
    labels.push_back(standard ? shell::standard_label(label) : shell::marked_label(label));
  }
  return labels;
}
// An error from either step, reading the JSON or reading the members, comes back in the same
// Result, so the table of bad options can hold both kinds.
Result<OpenRequest> open_options(std::optional<std::string> json) {
  auto options = JsonOptions::parse(json);
  if (!options) return std::unexpected(options.error());
  return parse_open_options(*options);
}

TEST(DialogOptions, ButtonSetsAndTheAnswersTheyGive) {
  struct Case {
    std::optional<std::string> json;
    std::vector<std::string> labels, answers;
    // Index into both `labels` and `answers` of the button that stands for cancelling. It is the
    // last one in each case here: 2 is "Cancel" for YesNoCancel, 1 is "No" for YesNo, and a lone
    // button is its own cancel at 0.
    std::size_t cancel;
  };
  const Case cases[] = {
      {std::nullopt, {"_OK"}, {"Ok"}, 0},
      {R"("Ok")", {"_OK"}, {"Ok"}, 0},
      {R"("OkCancel")", {"_OK", "_Cancel"}, {"Ok", "Cancel"}, 1},
      {R"("YesNo")", {"_Yes", "_No"}, {"Yes", "No"}, 1},
      {R"("YesNoCancel")", {"_Yes", "_No", "_Cancel"}, {"Yes", "No", "Cancel"}, 2},
      {R"({"OkCustom":"Got it"})", {"Got it"}, {"Got it"}, 0},
      {R"({"OkCancelCustom":["Keep","Drop"]})", {"Keep", "Drop"}, {"Keep", "Drop"}, 1},
      {R"({"YesNoCancelCustom":["a","b","c"]})", {"a", "b", "c"}, {"a", "b", "c"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.value_or("(none)"));
    const auto buttons = parse_buttons(tree(c.json), std::nullopt);
    ASSERT_TRUE(buttons) << buttons.error().text;
    EXPECT_EQ(buttons->labels, marked(c.labels));
    EXPECT_EQ(buttons->answers, c.answers);
    EXPECT_EQ(buttons->cancel, c.cancel);
  }
  // okButtonLabel relabels the OK button; the page still hears "Ok".
  const auto relabelled = parse_buttons(tree(R"("OkCancel")"), "Go");
  EXPECT_EQ(relabelled->labels, marked({"Go", "_Cancel"}));
  EXPECT_EQ(relabelled->answers, (std::vector<std::string>{"Ok", "Cancel"}));

  // A page's own label is shown as written, even when it reads like a standard one.
  const auto written = parse_buttons(tree(R"({"OkCancelCustom":["_Yes","_Cancel"]})"), std::nullopt);
  EXPECT_EQ(written->labels, (std::vector<shell::Label>{shell::marked_label("_Yes"), shell::marked_label("_Cancel")}));
  // Spelled out with marked_label, since marked() would turn "_OK" into the standard label, and an
  // okButtonLabel is the page's own even with that text.
  EXPECT_EQ(parse_buttons(tree(R"("Ok")"), "_OK")->labels, std::vector<shell::Label>{shell::marked_label("_OK")});

  // Set names are matched by case, so "ok" is refused, and an object must hold one known key: a
  // second key spoils a good one. A known key with a wrong value gets its own error, naming the
  // key.
  for (const char* bad : {R"("ok")", R"("Maybe")", "7", R"({"OkCustom":"a","YesNo":1})", R"({"Other":"a"})", "[]"})
    EXPECT_TRUE(parse_buttons(tree(bad), std::nullopt).error().text.starts_with("expected \"Ok\"")) << bad;
  EXPECT_EQ(parse_buttons(tree(R"({"OkCustom":3})"), std::nullopt).error().text, "`buttons.OkCustom` must be a string");
  EXPECT_EQ(parse_buttons(tree(R"({"YesNoCancelCustom":["a","b"]})"), std::nullopt).error().text,
            "`buttons.YesNoCancelCustom` must be a list of 3 strings");
}

TEST(DialogOptions, KindsCompareWithoutCase) {
  EXPECT_EQ(parse_kind("ERROR"), shell::MessageKind::error);
  EXPECT_EQ(parse_kind("Warning"), shell::MessageKind::warning);
  // An unknown kind is no error; it falls back to info, as a missing one does.
  EXPECT_EQ(parse_kind("critical"), shell::MessageKind::info);
  EXPECT_EQ(parse_kind(std::nullopt), shell::MessageKind::info);
}

TEST(DialogOptions, OpenAndSaveOptions) {
  const auto defaults = open_options(std::nullopt).value();
  EXPECT_EQ(defaults.dialog.mode, shell::FileDialog::Mode::open_files);
  EXPECT_FALSE(defaults.dialog.multiple || defaults.recursive);
  EXPECT_TRUE(defaults.dialog.can_create_directories);

  // Sets each option away from its default, and adds an unknown member, which must not make the
  // call fail.
  const auto full =
      open_options(R"({"title":"Pick","directory":true,"multiple":true,"recursive":true,"defaultPath":"/tmp",)"
                   R"("canCreateDirectories":false,"filters":[{"name":"Text","extensions":["txt","md"]}],)"
                   R"("pickerMode":"document","fileAccessMode":"scoped","unknown":1})")
          .value();
  EXPECT_EQ(full.dialog.mode, shell::FileDialog::Mode::open_folders);
  EXPECT_EQ(full.dialog.title, "Pick");
  EXPECT_TRUE(full.dialog.multiple && full.recursive);
  EXPECT_EQ(full.dialog.default_path, "/tmp");
  EXPECT_FALSE(full.dialog.can_create_directories);
  ASSERT_EQ(full.dialog.filters.size(), 1u);
  EXPECT_EQ(full.dialog.filters[0].extensions, (std::vector<std::string>{"txt", "md"}));

  // Each text names the member at fault; inside a list it is written `filters[]`, without the
  // index of the element.
  const std::pair<const char*, const char*> bad[] = {
      {"[]", "`options` must be an object"},
      {R"({"title":1})", "`title` must be a string"},
      {R"({"recursive":"yes"})", "`recursive` must be a boolean"},
      {R"({"filters":[{"name":"a","extensions":"txt"}]})", "`filters[].extensions` must be a list of strings"},
      {R"({"fileAccessMode":"move"})", "`fileAccessMode` must be one of \"copy\", \"scoped\""},
  };
  for (const auto& [json, text] : bad) EXPECT_EQ(open_options(std::string(json)).error().text, text) << json;

  // Saving yields the file dialog itself, with no request around it as for opening, where
  // `recursive` travels beside the dialog.
  const auto save =
      parse_save_options(JsonOptions::parse(R"({"defaultPath":"/tmp/a.txt","title":"Save"})").value()).value();
  EXPECT_EQ(save.mode, shell::FileDialog::Mode::save);
  EXPECT_EQ(save.default_path, "/tmp/a.txt");
}

TEST(DragEvents, PayloadsByKind) {
  using shell::DragEvent;
  // Quotes inside a path are escaped, and a whole coordinate is written without a fraction: 1.5
  // stays 1.5 while 2.0 becomes 2.
  EXPECT_EQ(shell::drag_payload({DragEvent::Kind::enter, {"/a b/\"c\""}, 1.5, 2}),
            R"({"paths":["/a b/\"c\""],"position":{"x":1.5,"y":2}})");
  EXPECT_EQ(shell::drag_payload({DragEvent::Kind::over, {}, 3, 4}), R"({"position":{"x":3,"y":4}})");
  EXPECT_EQ(shell::drag_payload({DragEvent::Kind::drop, {"/x", "/y"}, 0, 0}),
            R"({"paths":["/x","/y"],"position":{"x":0,"y":0}})");
  EXPECT_EQ(shell::drag_payload({DragEvent::Kind::leave, {}, 0, 0}), "null");
  EXPECT_STREQ(shell::drag_event_name(DragEvent::Kind::over), "drag-over");
}

}  // namespace
}  // namespace zorva::services
