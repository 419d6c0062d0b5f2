/*
 * Pins the exact output of three text helpers, byte for byte: repair of broken UTF-8, quoting for
 * diagnostics, and the wording of system errors.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace zorva {
namespace {

// U+FFFD encoded in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

TEST(RepairUtf8, ReplacesEachMaximalIllFormedSequence) {
  const std::string r(kReplacement);
  struct Case {
    std::string bytes, text;
  };
  // The count of marks follows how far a sequence could still be valid. E2 82 begins a real
  // character, so both bytes share one mark; C0 can never lead, and ED cannot be followed by A0,
  // so there each byte gets its own.
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},  // valid passes unchanged
      {"a\x80z", "a" + r + "z"},                                         // lone continuation byte
      {"a\xE2\x82z", "a" + r + "z"},                                     // truncated sequence: one
      {"\xF0\x9F\x98", r},                                               // truncated at the end
      {"\xC0\x80", r + r},                                               // never-valid lead bytes
      {"\xED\xA0\x80", r + r + r},                                       // surrogate
      {"\xFF\xFE", r + r},
      {"name.\xFF", "name." + r},
  };
  for (const Case& c : cases) EXPECT_EQ(repair_utf8(c.bytes), c.text) << c.bytes;
}

TEST(DebugQuoted, EscapesLikeADiagnostic) {
  struct Case {
    std::string_view text, quoted;
  };
  const Case cases[] = {
      {"/tmp/none", R"("/tmp/none")"},
      {"", R"("")"},
      {"say \"hi\" \\", R"("say \"hi\" \\")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string_view("a\0b", 3), R"("a\0b")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\xC2\x85", R"("\u{85}")"},                                   // C1 control
      {"\xE2\x80\xA8", R"("\u{2028}")"},                             // line separator
      {"caf\xC3\xA9 \xE2\x98\x83", "\"caf\xC3\xA9 \xE2\x98\x83\""},  // printable stays
  };
  for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.text), c.quoted);
}

TEST(SystemErrorText, DescriptionThenNumber) {
  EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(system_error_text(13), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace zorva
